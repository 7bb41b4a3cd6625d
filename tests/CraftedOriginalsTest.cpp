#include "CommandRun.h"
#include "Fixtures.h"
#include "GameFolder.h"
#include "NativeSystem.h"
#include "Uninstall.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const std::string kLodpatch = LODPATCH_EXE;

// Every file, folder and link under a folder, none followed: a link by its
// target, a file by its bytes (hashed, to keep a failure readable) and write
// time.
std::map<std::string, std::string> Tree(const std::string& root)
{
    std::map<std::string, std::string> tree;
    for (auto item = fs::recursive_directory_iterator(root); item != fs::recursive_directory_iterator(); ++item) {
        const std::string name = item->path().lexically_relative(root).generic_string();
        if (item->path().filename() == "$$$lock")
            continue;
        struct stat info;
        ::lstat(item->path().c_str(), &info);
        if (S_ISLNK(info.st_mode))
            tree[name] = "link to " + fs::read_symlink(item->path()).string();
        else if (S_ISDIR(info.st_mode))
            tree[name] = "folder";
        else
            tree[name] = std::to_string(std::hash<std::string>()(ReadWholeFile(item->path().string()))) +
                         " written " + std::to_string(info.st_mtime);
    }
    return tree;
}

// An installation whose originals someone has been at: a manifest naming what
// is no archive of the data folder, or a folder on either side that is a link
// out of the game. `lodpatch restore GAME/NaVU/original` and the program's
// uninstall (CUninstall) each refuse it with a message, change nothing in the
// game or outside it, and say so in their result.
class CraftedOriginalsTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_game.DataDir() + "sub");
        m_game.WriteArchive("A.lod", LodOf(LodVariant::MMVI, {LodEntryOf("x", "old x", 1)}));
        m_game.WriteArchive("sub/b.lod", LodOf(LodVariant::MMVIII, {LodEntryOf("y", "old y", 2)}));
        m_game.WriteArchive("c.lod", LodOf(LodVariant::MMVI, {LodEntryOf("x", "c", 3)}));
        ASSERT_TRUE(WriteWholeFile(m_game.DataDir() + "readme.txt", "the player's notes"));
        CPatchWriter patch;
        patch.AddSection("A.lod");
        patch.Add(PatchEntryOf("x", "new x"));
        patch.AddSection("sub\\b.lod");
        patch.Add(PatchEntryOf("y", "new y"));
        m_game.WritePatch(patch.Build());
        fs::create_directory(Outside());
        ASSERT_TRUE(WriteWholeFile(Outside() + "/x.lod", LodOf(LodVariant::MMVI, {LodEntryOf("x", "outside", 4)})));
    }

    std::string Kept() const { return m_game.GameDir() + "NaVU/original/"; }
    std::string Manifest() const { return Kept() + "lodpatch-backup.txt"; }
    std::string Outside() const { return m_game.Root() + "outside"; }

    // The manifest's fields of its first original (A.lod): its write time,
    // and its archive's as the installation left it, in whatever times the
    // manifest's version counts.
    std::pair<std::string, std::string> TimesOfFirst() const
    {
        const std::string text = ReadWholeFile(Manifest());
        std::istringstream line(text.substr(text.find('\n') + 1));
        std::string hash, size, kept, installed;
        line >> hash >> size >> kept >> installed;
        return {kept, installed.substr(installed.find(':') + 1)};
    }

    // A manifest line for `name`: an archive kept under that name where the
    // folder can hold it, its size and times those of A.lod's true record (the
    // files given A.lod's times), so that the name alone is wrong.
    void AddOriginal(const std::string& name)
    {
        const auto [keptTime, installedTime] = TimesOfFirst();
        const std::string planted = LodOf(LodVariant::MMVI, {LodEntryOf("x", "planted", 5)});
        std::error_code error;
        if (name[0] != '/') { // nothing written outside the test's folder
            const fs::path kept = fs::path(Kept()) / name;
            fs::create_directories(kept.parent_path(), error);
            WriteWholeFile(kept.string(), planted);
            fs::last_write_time(kept, fs::last_write_time(Kept() + "A.lod", error), error);
        }
        const fs::path archive = fs::path(m_game.DataDir()) / name;
        const std::string installed =
            fs::is_regular_file(archive, error) ? std::to_string(fs::file_size(archive)) + ":" + installedTime : "-";
        if (installed != "-")
            fs::last_write_time(archive, fs::last_write_time(m_game.DataDir() + "A.lod", error), error);
        AddLine("- " + std::to_string(planted.size()) + " " + keptTime + " " + installed + " " + name + "\n");
    }

    void AddLine(const std::string& line) const
    {
        ASSERT_TRUE(WriteWholeFile(Manifest(), ReadWholeFile(Manifest()) + line));
    }

    // The manifest's first original with its size field replaced.
    void SetFirstSize(const std::string& size) const
    {
        std::string text = ReadWholeFile(Manifest());
        const std::size_t line = text.find('\n') + 1;
        const std::size_t begin = text.find(' ', line) + 1;
        text.replace(begin, text.find(' ', begin) - begin, size);
        ASSERT_TRUE(WriteWholeFile(Manifest(), text));
    }

    // `path` moved out of the game and a link to it left in its place.
    void LinkOut(const std::string& path, const std::string& name) const
    {
        fs::rename(path, Outside() + "/" + name);
        fs::create_symlink(Outside() + "/" + name, path);
    }

    CGameFolder m_game;
};

TEST_F(CraftedOriginalsTest, RestoreAndTheUninstallRefuseWhatTheyCannotTrust)
{
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"readme.txt", [&] { AddOriginal("readme.txt"); }},
        {"../x.lod", [&] { AddOriginal("../x.lod"); }},
        {"C:x.lod", [&] { AddOriginal("C:x.lod"); }},
        {"/abs.lod", [&] { AddOriginal("/abs.lod"); }},
        {"a:stream.lod", [&] { AddOriginal("a:stream.lod"); }},
        {"CON.lod", [&] { AddOriginal("CON.lod"); }},
        {"nul.lod", [&] { AddOriginal("nul.lod"); }},
        {"a.LOD beside A.lod", [&] { AddOriginal("a.LOD"); }},
        {"trailing dot", [&] { AddOriginal("c.lod."); }},
        {"trailing space", [&] { AddOriginal("c.lod "); }},
        {"CRLF",
         [&] {
             std::string text = ReadWholeFile(Manifest());
             for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
                 text.insert(at, "\r");
             ASSERT_TRUE(WriteWholeFile(Manifest(), text));
         }},
        {"truncated line",
         [&] {
             const std::string text = ReadWholeFile(Manifest());
             ASSERT_TRUE(WriteWholeFile(Manifest(), text.substr(0, text.size() - 4)));
         }},
        {"size not a number", [&] { SetFirstSize("12a"); }},
        {"negative size", [&] { SetFirstSize("-1"); }},
        {"size past 64 bits", [&] { SetFirstSize("99999999999999999999"); }},
        {"size one byte more", [&] { SetFirstSize(std::to_string(fs::file_size(Kept() + "A.lod") + 1)); }},
        {"NaVU a link", [&] { LinkOut(m_game.GameDir() + "NaVU", "NaVU"); }},
        {"NaVU/original a link", [&] { LinkOut(Kept().substr(0, Kept().size() - 1), "original"); }},
        {"NaVU/original/sub a link", [&] { LinkOut(Kept() + "sub", "sub"); }},
        {"an original a link", [&] { LinkOut(Kept() + "A.lod", "A.lod"); }},
        {"the data folder a link", [&] { LinkOut(m_game.DataDir().substr(0, m_game.DataDir().size() - 1), "data"); }},
    };
    for (const auto& [what, craft] : cases) {
        SCOPED_TRACE(what);
        fs::remove_all(m_game.GameDir() + "NaVU");
        fs::remove_all(Outside());
        SetUp();
        const Outcome applied = RunIn(m_game.Root(), kLodpatch + " apply --game-dir game");
        ASSERT_EQ(applied.status, 0) << applied.err;
        craft();
        const auto before = Tree(m_game.Root());

        const Outcome restored = RunIn(m_game.Root(), kLodpatch + " restore game/NaVU/original");
        EXPECT_NE(restored.status, 0);
        EXPECT_NE(restored.err, "");
        EXPECT_EQ(restored.out, "");
        EXPECT_EQ(Tree(m_game.Root()), before);

        CNativeSystem system;
        CUninstall uninstall(system, m_game.GameDir());
        const bool done = uninstall.Check() && uninstall.PutBack(true);
        EXPECT_FALSE(done);
        EXPECT_NE(uninstall.Message(), "");
        EXPECT_EQ(Tree(m_game.Root()), before);
    }
}

} // namespace
