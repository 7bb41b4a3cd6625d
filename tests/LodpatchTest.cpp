#include "CommandRun.h"
#include "Cp1250.h"
#include "Fixtures.h"
#include "GameFolder.h"
#include "JsonReport.h"
#include "PathText.h"
#include "TerminalSink.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

const std::string kLodpatch = LODPATCH_EXE;

TEST(Lodpatch, AppliesTheDemoPatchAndSpeaksUtf8)
{
    CGameFolder folder;
    ASSERT_EQ(RunIn(folder.Root(), std::string(MAKE_DEMO_EXE) + " demo").status, 0);
    const std::string events = folder.Root() + "demo/game/Data/events.lod";
    const std::string before = ReadWholeFile(events);

    const Outcome applied = RunIn(folder.Root() + "demo", kLodpatch + " apply --game-dir game");
    EXPECT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(applied.out, "Patch: RO7ZO.PTC\nUpravuje se soubor \"EVENTS.LOD\"...\nUpravuje se soubor \"icons.lod\"...\n");
    EXPECT_EQ(applied.err, "") << "no progress bar off a terminal";
    const std::string after = ReadWholeFile(events);
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("Vítejte na Smaragdovém ostrově!"), std::string::npos) << "stored as Windows-1250";
}

// Without --patch: the current folder's RO7ZO.PTC, else the one beside the
// game folder, where the demo (and a translation) puts it.
TEST(Lodpatch, ApplyFindsThePatchHereOrBesideTheGameFolder)
{
    CGameFolder folder;
    ASSERT_EQ(RunIn(folder.Root(), std::string(MAKE_DEMO_EXE) + " demo").status, 0);
    const Outcome beside = RunIn(folder.Root(), kLodpatch + " apply --game-dir demo/game --dry-run");
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_EQ(beside.out.substr(0, beside.out.find('\n')), "Patch: demo/RO7ZO.PTC");

    ASSERT_TRUE(WriteWholeFile(folder.Root() + "RO7ZO.PTC", "not a patch, but here"));
    const Outcome here = RunIn(folder.Root(), kLodpatch + " apply --game-dir demo/game");
    EXPECT_EQ(here.status, 1);
    EXPECT_EQ(here.out, "Patch: RO7ZO.PTC\n");
    EXPECT_EQ(here.err, u8"Chyba: Soubor \"RO7ZO.PTC\" není platný patch soubor.\n"
                        "lodpatch: cannot read " + folder.Root() + "RO7ZO.PTC: no patch signature\n");
}

TEST(Lodpatch, AFailureGoesToStderrWithStatusOne)
{
    CGameFolder folder;
    const Outcome missing = RunIn(folder.Root(), kLodpatch + " apply --game-dir=game");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, u8"Chyba: Nelze otevřít soubor \"RO7ZO.PTC\".\n"
                           "lodpatch: cannot open " + folder.Root() + "RO7ZO.PTC: No such file or directory\n");

    const Outcome notAnArchive =
        RunIn(folder.Root(), kLodpatch + " apply --game-dir game --patch /dev/null");
    EXPECT_EQ(notAnArchive.status, 1);
    EXPECT_EQ(notAnArchive.err, u8"Chyba: Soubor \"/dev/null\" není platný patch soubor.\n"
                                "lodpatch: cannot read /dev/null: no patch signature\n");
}

// Beside the installer's Czech line: what could not be done to which file
// (its full path) and why, in English. The tests run as root, whom a folder's
// mode does not stop: each case is a condition that binds root too.
TEST(Lodpatch, AFailureNamesTheFullPathAndTheReason)
{
    CGameFolder folder;
    ASSERT_EQ(RunIn(folder.Root(), std::string(MAKE_DEMO_EXE) + " demo").status, 0);
    const std::string demo = folder.Root() + "demo/";
    const std::string data = demo + "game/Data/";
    const std::string events = ReadWholeFile(data + "events.lod");
    const std::string icons = ReadWholeFile(data + "icons.lod");
    ASSERT_TRUE(WriteWholeFile(demo + "afile", ""));
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* limit;
        std::string args;
        std::string err;
    };
    const Case cases[] = {
        {"a folder in the temporary file's place", [&] { fs::create_directory(data + "$$$temp.lod"); }, "",
         "--game-dir game",
         u8"Chyba: Nelze vytvořit dočasný soubor.\nlodpatch: cannot create " + data + "$$$temp.lod: File exists\n"},
        {"a file-size limit", [&] { fs::remove(data + "$$$temp.lod"); }, "trap '' XFSZ && ulimit -f 1 && ",
         "--game-dir game",
         u8"Chyba: Nelze zapsat dočasný soubor.\nlodpatch: cannot write " + data + "$$$temp.lod: File too large\n"},
        {"a file where a folder is expected", [] {}, "", "--game-dir game --patch afile/RO7ZO.PTC",
         u8"Chyba: Nelze otevřít soubor \"afile/RO7ZO.PTC\".\nlodpatch: cannot open " + demo +
             "afile/RO7ZO.PTC: Not a directory\n"},
        {"a damaged archive",
         [&] { ASSERT_TRUE(WriteWholeFile(data + "events.lod", std::string(events).replace(272, 4, BytesOfU32(300)))); },
         "", "--game-dir game",
         u8"Chyba: LOD soubor \"game/data/EVENTS.LOD\" je poškozený.\nlodpatch: cannot read " + data +
             "events.lod: directory not at 288\n"},
    };
    for (const Case& c : cases) {
        c.arrange();
        const Outcome outcome = RunIn(demo, std::string(c.limit) + kLodpatch + " apply " + c.args);
        EXPECT_EQ(outcome.status, 1) << c.what;
        EXPECT_EQ(outcome.err, c.err) << c.what;
        EXPECT_FALSE(FileExists(data + "$$$temp.lod") && !fs::is_directory(data + "$$$temp.lod")) << c.what;
    }
    EXPECT_EQ(ReadWholeFile(data + "icons.lod"), icons) << "nothing applied";
}

TEST(Lodpatch, UsageErrorsExitWithTwo)
{
    CGameFolder folder;
    struct Case {
        const char* args;
        const char* usage;
    };
    const Case cases[] = {
        {"", "Usage: lodpatch COMMAND"},
        {"install", "Usage: lodpatch COMMAND"},
        {"apply --game-dir", "Usage: lodpatch apply"},
        {"apply --game-dir g --bogus", "Usage: lodpatch apply"},
        {"apply g", "Usage: lodpatch apply"},
        {"apply --game-dir g --json=yes", "Usage: lodpatch apply"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = RunIn(folder.Root(), kLodpatch + " " + c.args);
        EXPECT_EQ(outcome.status, 2) << c.args;
        EXPECT_NE(outcome.err.find(c.usage), std::string::npos) << c.args << "\n" << outcome.err;
    }
    const Outcome help = RunIn(folder.Root(), kLodpatch + " apply --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--game-dir DIR"), std::string::npos);
}

// A game folder typed in UTF-8 keeps its bytes; the engine's Czech and the
// patch's Windows-1250 names are converted; a control byte from the patch is
// escaped, on the terminal and in JSON alike.
TEST(Lodpatch, ShowsTheUsersPathAsGivenAndEscapesThePatchsBytes)
{
    CGameFolder folder;
    const std::string game = u8"čeština";
    std::filesystem::create_directories(folder.Root() + game + "/data");
    CPatchWriter patch;
    patch.AddSection("ikony\x9A\x1B.lod");
    ASSERT_TRUE(WriteWholeFile(folder.Root() + "p.ptc", patch.Build()));

    const Outcome applied = RunIn(folder.Root(), kLodpatch + " apply --patch p.ptc --game-dir " + game);
    EXPECT_EQ(applied.status, 1);
    EXPECT_EQ(applied.out, u8"Upravuje se soubor \"ikonyš\\x1B.lod\"...\n");
    EXPECT_EQ(applied.err, u8"Chyba: Nelze otevřít LOD soubor \"čeština/data/ikonyš\\x1B.lod\".\n"
                           "lodpatch: cannot open " + folder.Root() + u8"čeština/data/ikonyš\\x1B.lod: No such file or directory\n");

    const Outcome json = RunIn(folder.Root(), kLodpatch + " apply --patch p.ptc --dry-run --json --game-dir " + game);
    const nlohmann::json report = ParsedReport(json);
    EXPECT_EQ(report["gameDir"], u8"čeština/");
    EXPECT_EQ(report["error"]["message"], u8"Nelze otevřít LOD soubor \"čeština/data/ikonyš\x1B.lod\".");
    EXPECT_NE(json.out.find("\\u001b"), std::string::npos) << "the control byte escaped in JSON:\n" << json.out;
}

// A directory of 40 million entries fits a sparse 3 GiB archive but not a
// 400 MB address space. AddressSanitizer needs far more address space itself.
TEST(Lodpatch, RunningOutOfMemoryIsAFailureNotAnAbort)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer cannot run under a memory limit";
#endif
    CGameFolder folder;
    const std::uint32_t count = (3u << 30) / 76;
    std::string head(272, '\0');
    head.replace(4, 6, "MMVIII");
    const std::string path = folder.Root() + "big.lod";
    ASSERT_TRUE(WriteWholeFile(path, head + BytesOfU32(288) + BytesOfU32(count * 76) + BytesOfU32(0) +
                                         BytesOfU32(count)));
    std::filesystem::resize_file(path, 288 + std::uint64_t{count} * 76);

    const Outcome listed = RunIn(folder.Root(), "ulimit -v 400000 && " + kLodpatch + " list big.lod");
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(listed.err, "lodpatch: out of memory; list stopped\n");
}

// Only well-formed UTF-8 passes as it is; anything else is taken as
// Windows-1250, so that JSON and the terminal always get valid UTF-8.
TEST(Cp1250, PathsPassAsUtf8OnlyWhenWellFormed)
{
    const std::pair<std::string, bool> cases[] = {
        {"plain", true},
        {"\xC2\x80 \xDF\xBF", true},                 // two bytes, lowest and highest
        {"\xE0\xA0\x80 \xED\x9F\xBF \xEF\xBF\xBF", true}, // three bytes around the surrogates
        {"\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF", true},   // U+10000 and U+10FFFF
        {"\xC0\xAF", false},                            // overlong '/'
        {"\xC1\xBF", false},                            // overlong
        {"\xE0\x80\xAF", false},                        // overlong '/'
        {"\xE0\x9F\xBF", false},                        // overlong
        {"\xED\xA0\x80", false},                        // a surrogate
        {"\xF0\x80\x80\xAF", false},                    // overlong '/'
        {"\xF4\x90\x80\x80", false},                    // past U+10FFFF
        {"\xF5\x80\x80\x80", false},                    // no such lead byte
        {"\xF7\xBF\xBF\xBF", false},
        {"\xF8\x88\x80\x80\x80", false},
        {"\x80", false},                                 // a lone continuation
        {"\xC3", false},                                 // cut short
        {"\xE2\x82", false},
        {"\xC3\x28", false},                             // a continuation missing
    };
    for (const auto& [bytes, wellFormed] : cases) {
        EXPECT_EQ(IsUtf8(bytes), wellFormed) << testing::PrintToString(bytes);
        EXPECT_EQ(PathToUtf8(bytes), wellFormed ? bytes : Cp1250ToUtf8(bytes));
        EXPECT_TRUE(IsUtf8(PathToUtf8(bytes)));
    }
}

TEST(Cp1250, BecomesUtf8)
{
    EXPECT_EQ(Cp1250ToUtf8("Čeština byla úspěšně nainstalována."), u8"Čeština byla úspěšně nainstalována.");
    EXPECT_EQ(Cp1250ToUtf8("\x80\x81\x9A\xFF plain"), u8"€\uFFFDš˙ plain");
}

std::string ContentOf(std::FILE* file)
{
    std::string text(65536, '\0');
    std::rewind(file);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    return text;
}

// The detail follows the error it was given for, escaped as messages are,
// with the user's path as typed; it is kept for a report, and a later message
// without one clears it.
TEST(TerminalSink, ShowsAFailuresDetailAfterItsMessage)
{
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    CTerminalSink sink(out, err, false);
    sink.KeepAsGiven(u8"/hraš");
    sink.NoteFailure({"cannot create", u8"/hraš/data/a\x1B\x9A.lod", "Read-only file system"});
    sink.ShowMessage("Nelze vytvořit dočasný soubor.", "Chyba", MessageIcon::Error);
    EXPECT_EQ(ContentOf(err), u8"Chyba: Nelze vytvořit dočasný soubor.\n"
                              "lodpatch: cannot create /hraš/data/a\\x1Bš.lod: Read-only file system\n");
    EXPECT_EQ(sink.LastFailure().reason, "Read-only file system");
    EXPECT_EQ(ContentOf(out), "");

    sink.NoteFailure({"cannot open", "relative.lod", "No such file or directory"});
    sink.ShowMessage("x", "Chyba", MessageIcon::Error);
    EXPECT_NE(ContentOf(err).find("cannot open " + CurrentFolder() + "/relative.lod: No such"), std::string::npos)
        << "shown in full";
    EXPECT_EQ(sink.LastFailure().path, "relative.lod") << "kept as the engine gave it";
    sink.SetSilent(true);
    sink.ShowMessage("Hotovo.", "Hotovo", MessageIcon::Information);
    EXPECT_TRUE(sink.LastFailure().path.empty());
    std::fclose(out);
    std::fclose(err);
}

TEST(TerminalSink, DrawsOneBarPerArchiveOnATerminal)
{
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    CTerminalSink sink(out, err, true);
    sink.SetStatusText("Upravuje se soubor \"a.lod\"...");
    sink.SetProgressRange(1000);
    for (int pos = 0; pos < 1000; ++pos)
        sink.SetProgressPos(pos);
    sink.SetStepState(1, StepState::Done);

    std::string bar(65536, '\0');
    std::rewind(err);
    bar.resize(std::fread(bar.data(), 1, bar.size(), err));
    EXPECT_EQ(std::count(bar.begin(), bar.end(), '\r'), 101) << "redrawn once per percent, then completed";
    EXPECT_EQ(bar.substr(bar.size() - 8), "] 100 %\n");
    std::fclose(out);
    std::fclose(err);
}

} // namespace
