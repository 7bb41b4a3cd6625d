#include "CommandRun.h"
#include "Fixtures.h"
#include "GameFolder.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace fs = std::filesystem;

namespace {

const std::string kLodpatch = LODPATCH_EXE;

// A game with two archives the patch names (one in a subfolder, both named in
// another letter case than on disk) and one it leaves alone.
class BackupRestoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_game.DataDir() + "sub");
        for (const auto& [name, bytes] : m_original)
            m_game.WriteArchive(name, bytes);
        CPatchWriter patch;
        patch.AddSection("a.LOD");
        patch.Add(PatchEntryOf("x", "new x"));
        patch.AddSection("SUB\\B.lod");
        patch.Add(PatchEntryOf("y", "new y"));
        m_game.WritePatch(patch.Build());
    }

    Outcome Lodpatch(const std::string& args) const { return RunIn(m_game.Root(), kLodpatch + " " + args); }

    std::map<std::string, std::string> Archives() const
    {
        std::map<std::string, std::string> archives;
        for (const auto& [name, bytes] : m_original)
            archives[name] = m_game.ReadArchive(name);
        return archives;
    }

    std::string Backup(const std::string& name) const { return ReadWholeFile(m_game.Root() + "backup/" + name); }

    CGameFolder m_game;
    const std::map<std::string, std::string> m_original = {
        {"A.lod", LodOf(LodVariant::MMVI, {LodEntryOf("x", "old x", 1), LodEntryOf("z", "z", 2)})},
        {"sub/b.lod", LodOf(LodVariant::MMVIII, {LodEntryOf("y", "old y", 3)})},
        {"c.lod", LodOf(LodVariant::MMVI, {LodEntryOf("x", "old x", 4)})},
    };
};

TEST_F(BackupRestoreTest, RestoreUndoesAnApplyWithBackup)
{
    const Outcome applied = Lodpatch("apply --game-dir game --backup backup");
    ASSERT_EQ(applied.status, 0) << applied.err;
    EXPECT_NE(applied.out.find("Backed up 2 archive(s) to backup\n"), std::string::npos) << applied.out;
    EXPECT_NE(m_game.ReadArchive("A.lod"), m_original.at("A.lod"));
    EXPECT_NE(m_game.ReadArchive("sub/b.lod"), m_original.at("sub/b.lod"));
    EXPECT_EQ(Backup("A.lod"), m_original.at("A.lod"));
    EXPECT_EQ(Backup("sub/b.lod"), m_original.at("sub/b.lod"));
    EXPECT_FALSE(FileExists(m_game.Root() + "backup/c.lod"));

    const Outcome restored = Lodpatch("restore backup --game-dir game");
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(restored.out, "Restored game/data/A.lod\nRestored game/data/sub/b.lod\n");
    EXPECT_EQ(Archives(), m_original);
    EXPECT_EQ(m_game.DataFiles(), (std::vector<std::string>{"A.lod", "c.lod", "sub"})) << "no temporary file left";
}

TEST_F(BackupRestoreTest, ASecondApplyKeepsThePristineBackup)
{
    ASSERT_EQ(Lodpatch("apply --game-dir game --backup backup").status, 0);
    const auto patched = Archives();

    const Outcome again = Lodpatch("apply --game-dir game --backup backup");
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("backup failed, nothing changed"), std::string::npos) << again.err;
    EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
    EXPECT_EQ(Backup("A.lod"), m_original.at("A.lod"));
    EXPECT_EQ(Backup("sub/b.lod"), m_original.at("sub/b.lod"));
    EXPECT_EQ(Archives(), patched);

    // Once restored, the archives equal the backup again, which may then be used again.
    ASSERT_EQ(Lodpatch("restore backup --game-dir game").status, 0);
    EXPECT_EQ(Lodpatch("apply --game-dir game --backup backup").status, 0);
    EXPECT_EQ(Archives(), patched);
    EXPECT_EQ(Backup("A.lod"), m_original.at("A.lod"));
}

TEST_F(BackupRestoreTest, RestoreReplacesArchivesFoundIgnoringCase)
{
    fs::create_directories(m_game.Root() + "backup/SUB");
    ASSERT_TRUE(WriteWholeFile(m_game.Root() + "backup/SUB/B.LOD", "saved"));
    // A second name of the old file keeps its bytes only when the archive is
    // replaced by another file rather than overwritten where it lies.
    fs::create_hard_link(m_game.DataDir() + "sub/b.lod", m_game.Root() + "old-b.lod");

    const Outcome restored = Lodpatch("restore backup --game-dir game");
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(restored.out, "Restored game/data/sub/b.lod\n");
    EXPECT_EQ(m_game.ReadArchive("sub/b.lod"), "saved");
    EXPECT_EQ(ReadWholeFile(m_game.Root() + "old-b.lod"), m_original.at("sub/b.lod"));
    EXPECT_EQ(m_game.DataFiles(), (std::vector<std::string>{"A.lod", "c.lod", "sub"}));
}

TEST_F(BackupRestoreTest, RestoreRefusesWhatIsNotAPlainFile)
{
    const std::string backup = m_game.Root() + "backup/";
    const std::string outside = m_game.Root() + "outside/";
    fs::create_directories(outside);
    ASSERT_TRUE(WriteWholeFile(outside + "c.lod", "not the game's"));
    const std::function<void()> cases[] = {
        [&] { fs::create_symlink(outside + "c.lod", backup + "c.lod"); },
        [&] { fs::create_directory_symlink(outside, backup + "sub"); },
        [&] { ASSERT_TRUE(WriteWholeFile(backup + "$$$temp.lod", "temp")); },
        [&] { ASSERT_TRUE(WriteWholeFile(backup + "..\\c.lod", "a separator to the engine")); },
    };
    for (const auto& make : cases) {
        fs::remove_all(backup);
        fs::create_directories(backup);
        ASSERT_TRUE(WriteWholeFile(backup + "A.lod", "saved"));
        make();
        const Outcome restored = Lodpatch("restore backup --game-dir game");
        EXPECT_EQ(restored.status, 1);
        EXPECT_NE(restored.err.find("nothing restored"), std::string::npos) << restored.err;
        EXPECT_EQ(Archives(), m_original);
        EXPECT_EQ(m_game.DataFiles(), (std::vector<std::string>{"A.lod", "c.lod", "sub"}));
    }
}

TEST_F(BackupRestoreTest, RestoreUsage)
{
    const std::pair<const char*, int> cases[] = {
        {"restore", 2},
        {"restore backup other --game-dir game", 2},
        {"restore backup --game-dir", 2},
        {"restore backup --game-dir=", 2},
        {"restore missing --game-dir game", 1},
    };
    for (const auto& [args, status] : cases) {
        const Outcome outcome = Lodpatch(args);
        EXPECT_EQ(outcome.status, status) << args;
        if (status == 2) {
            EXPECT_NE(outcome.err.find("Usage: lodpatch restore DIR"), std::string::npos) << args;
        }
    }
    EXPECT_EQ(Archives(), m_original);
}

TEST_F(BackupRestoreTest, DryRunWritesNothing)
{
    const std::vector<std::string> files = m_game.DataFiles();
    const Outcome dry = Lodpatch("apply --game-dir game --backup backup --dry-run");
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, "Patch: RO7ZO.PTC\n"
                       "game/data/A.lod: 1 of 2 entries to replace\n"
                       "game/data/sub/b.lod: 1 of 1 entries to replace\n"
                       "Dry run: the patch applies; nothing was written.\n");
    EXPECT_EQ(Archives(), m_original);
    EXPECT_EQ(m_game.DataFiles(), files);
    EXPECT_FALSE(FileExists(m_game.Root() + "backup"));
}

TEST_F(BackupRestoreTest, DryRunJsonReportsADamagedArchive)
{
    const std::string& b = m_original.at("sub/b.lod");
    m_game.WriteArchive("sub/b.lod", b.substr(0, b.size() - 1));
    const Outcome dry = Lodpatch("apply --game-dir game --dry-run --json");
    EXPECT_EQ(dry.status, 1);
    EXPECT_EQ(dry.err, "");
    EXPECT_EQ(dry.out, u8R"({
  "patch": "RO7ZO.PTC",
  "gameDir": "game/",
  "ok": false,
  "error": "LOD soubor \"game/data/SUB/B.lod\" je poškozený.",
  "sections": [
    {
      "archive": "a.LOD",
      "path": "game/data/A.lod",
      "entries": 2,
      "replaced": 1,
      "ok": true
    },
    {
      "archive": "SUB\\B.lod",
      "path": "game/data/sub/b.lod",
      "entries": 1,
      "replaced": 0,
      "ok": false
    }
  ]
}
)");
}

} // namespace
