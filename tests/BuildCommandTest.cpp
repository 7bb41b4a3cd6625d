#include "CommandRun.h"
#include "GameFolder.h"
#include "FileStream.h"
#include "LodWriter.h"

#include <gtest/gtest.h>

namespace {

const std::string kLodpatch = LODPATCH_EXE;

Outcome Shell(const CGameFolder& folder, const std::string& command)
{
    return RunIn(folder.Root(), "PATH=" + std::string(LODPATCH_DIR) + ":$PATH && " + command);
}

// The first pixel of an 8-bit BMP given the next palette index.
void EditPixel(const std::string& path)
{
    std::string bmp = ReadWholeFile(path);
    ASSERT_GT(bmp.size(), 14u);
    const std::size_t pixels = LoadU32(reinterpret_cast<const std::uint8_t*>(bmp.data()) + 10);
    ASSERT_LT(pixels, bmp.size());
    bmp[pixels] = static_cast<char>(bmp[pixels] + 1);
    ASSERT_TRUE(WriteWholeFile(path, bmp));
}

} // namespace

// The loop on the demo game: every archive extracted, a text and a picture
// edited in place, the patch built in one command. It is the
// patch that pack and diff make of the same edits, byte for byte, and files
// left as extract wrote them cost nothing.
TEST(BuildCommand, GivesThePatchPackAndDiffGiveOfTheSameEdits)
{
    CGameFolder folder;
    ASSERT_EQ(RunIn(folder.Root(), std::string(MAKE_DEMO_EXE) + " demo").status, 0);
    ASSERT_EQ(Shell(folder, "lodpatch extract -q demo/game/Data -o edited && printf 'Ahoj' >edited/events/global.txt")
                  .status,
              0);
    EditPixel(folder.Root() + "edited/icons/title.bmp");
    const Outcome built = Shell(folder, "lodpatch build demo/game/Data edited -o built.ptc");
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_NE(built.out.find("events.lod: 1 of 4 entries to replace\nicons.lod: 1 of 7 entries to replace\n"
                             "sprites.lod: 1 file, none edited, no section\n"),
              std::string::npos)
        << built.out;

    const Outcome byHand =
        Shell(folder,
              "mkdir translated && cp demo/game/Data/sprites.lod translated/ && "
              "lodpatch pack -q demo/game/Data/events.lod edited/events/* -o translated/events.lod && "
              "lodpatch pack -q demo/game/Data/icons.lod edited/icons/* -o translated/icons.lod && "
              "lodpatch diff -q demo/game/Data translated -o diffed.ptc");
    ASSERT_EQ(byHand.status, 0) << byHand.err;
    EXPECT_EQ(ReadWholeFile(folder.Root() + "built.ptc"), ReadWholeFile(folder.Root() + "diffed.ptc"));

    const Outcome nothing = Shell(folder,
                                  "lodpatch extract -q demo/game/Data -o same && "
                                  "lodpatch build -q demo/game/Data same -o none.ptc");
    EXPECT_EQ(nothing.status, 0);
    EXPECT_EQ(nothing.err, "lodpatch: warning: no file differs from its entry; the patch changes nothing\n");
    EXPECT_EQ(ReadWholeFile(folder.Root() + "none.ptc").size(), 36u); // the magic and no section
}

// A file that is no longer of its entry's kind is refused with its name, and
// no patch is left, not even a part of one; every such file is named.
TEST(BuildCommand, RefusesAFileOfAnotherKindAndWritesNothing)
{
    CGameFolder folder;
    ASSERT_EQ(RunIn(folder.Root(), std::string(MAKE_DEMO_EXE) + " demo").status, 0);
    const Outcome refused =
        Shell(folder,
              "lodpatch extract -q demo/game/Data -o edited && echo words >edited/icons/title.bmp && "
              "printf 'BM' >edited/sprites/knight.bmp && printf 'Ahoj' >edited/events/global.txt && "
              "lodpatch build demo/game/Data edited -o RO7ZO.PTC");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("lodpatch: \"edited/icons/title.bmp\" for entry "), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("lodpatch: \"edited/sprites/knight.bmp\" for entry "), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("\nlodpatch: nothing written\n"), std::string::npos) << refused.err;
    EXPECT_FALSE(FileExists(folder.Root() + "RO7ZO.PTC"));
    EXPECT_FALSE(FileExists(folder.Root() + "RO7ZO.PTC.partial"));
}

// The game's data folder holds games.lod (GameMMVI) too, and extract writes it
// out with the rest: left as it was it costs nothing; an edit of it is refused,
// since the installer does not rewrite it.
TEST(BuildCommand, TakesTheGamesLodUneditedAndRefusesAnEditOfIt)
{
    CGameFolder folder;
    ASSERT_EQ(RunIn(folder.Root(), std::string(MAKE_DEMO_EXE) + " demo").status, 0);
    CLodWriter games(LodVariant::GameMMVI);
    for (const char* name : {"out01.odm", "d01.blv"}) {
        CLodWriter::Entry entry;
        entry.name = name;
        entry.payload = std::string("map ") + name;
        games.Add(entry);
    }
    ASSERT_TRUE(WriteWholeFile(folder.Root() + "demo/game/Data/games.lod", games.Build()));

    const Outcome unedited = Shell(folder,
                                   "lodpatch extract -q demo/game/Data -o edited && printf 'Ahoj' "
                                   ">edited/events/global.txt && lodpatch build demo/game/Data edited -o p.ptc");
    EXPECT_EQ(unedited.status, 0) << unedited.err;
    EXPECT_NE(unedited.out.find("games.lod: 2 files, none edited, no section\n"), std::string::npos) << unedited.out;

    const Outcome edited =
        Shell(folder, "printf 'changed' >edited/games/d01.blv && lodpatch build demo/game/Data edited -o q.ptc");
    EXPECT_EQ(edited.status, 1);
    EXPECT_EQ(edited.err,
              "lodpatch: \"edited/games/d01.blv\" for entry 2 \"d01.blv\" of \"demo/game/Data/games.lod\" "
              "was edited, but \"demo/game/Data/games.lod\" is a GameMMVI archive, which lodpatch reads "
              "(list, extract) but does not write: the installer and apply rewrite MMVI and MMVIII "
              "archives only, so no patch can carry a change to it; remove the file, or put back what "
              "'lodpatch extract' wrote\nlodpatch: nothing written\n");
    EXPECT_FALSE(FileExists(folder.Root() + "q.ptc"));
}
