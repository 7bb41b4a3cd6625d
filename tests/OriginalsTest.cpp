#include "Fixtures.h"
#include "Originals.h"
#include "PatchRun.h"
#include "PatchStep.h"
#include "Texts.h"
#include "Uninstall.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Two archives of a game, a patch for both; the originals an installation
// keeps, and the uninstall that puts them back.
class OriginalsTest : public PatchRun {
protected:
    void SetUp() override
    {
        for (const char* name : {"a.lod", "b.lod"}) {
            m_game.WriteArchive(name, LodOf(LodVariant::MMVIII, {LodEntryOf("t", std::string("old ") + name, 1)}));
            m_original[name] = m_game.ReadArchive(name);
        }
        WritePatch("new");
    }

    // The first archive as the patch names it.
    void WritePatch(const std::string& text, const std::string& first = "a.lod")
    {
        CPatchWriter patch;
        for (const std::string& name : {first, std::string("b.lod")}) {
            patch.AddSection(name);
            patch.Add(PatchEntryOf("t", text + " " + name));
        }
        m_game.WritePatch(patch.Build());
    }

    // Applies as the installer does, and tells whether the originals are kept.
    bool Install()
    {
        CInstallSequence sequence(m_sink, m_system);
        sequence.m_strGameDir = m_game.GameDir();
        sequence.m_strPatchPath = m_game.PatchPath();
        EXPECT_TRUE(sequence.ApplyPatch(1));
        return sequence.m_originalsKept;
    }

    std::string Kept(const std::string& name) const
    {
        return ReadWholeFile(COriginals::FolderOf(m_game.GameDir()) + name);
    }
    bool FolderExists() const { return std::filesystem::exists(COriginals::ProgramFolderOf(m_game.GameDir())); }
    std::map<std::string, std::string> Archives() const
    {
        return {{"a.lod", m_game.ReadArchive("a.lod")}, {"b.lod", m_game.ReadArchive("b.lod")}};
    }

    std::map<std::string, std::string> m_original;
};

TEST_F(OriginalsTest, AnInstallationKeepsTheOriginalsAndRecordsTheArchivesItLeft)
{
    ASSERT_TRUE(Install());
    EXPECT_NE(Archives(), m_original);
    EXPECT_EQ(Kept("a.lod"), m_original["a.lod"]);
    EXPECT_EQ(Kept("b.lod"), m_original["b.lod"]);
    CBackupManifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.Load(m_system, COriginals::FolderOf(m_game.GameDir()) + CBackupManifest::kFileName, error))
        << error;
    ASSERT_EQ(manifest.Files().size(), 2u);
    for (const CBackupManifest::File& file : manifest.Files()) {
        EXPECT_EQ(file.size, m_original[file.name].size());
        EXPECT_EQ(file.installed, FileStamp(m_system, m_game.DataDir() + file.name)) << file.name;
    }
    EXPECT_EQ(m_game.DataFiles(), (std::vector<std::string>{"a.lod", "b.lod"}));
}

// Installed, then a newer patch over the translated game, which names an
// archive in another letter case: the first originals stay, and the uninstall
// brings back the game as it was before either.
TEST_F(OriginalsTest, ASecondInstallationKeepsTheFirstOriginals)
{
    ASSERT_TRUE(Install());
    WritePatch("newer", "A.LOD");
    ASSERT_TRUE(Install());
    EXPECT_EQ(Kept("a.lod"), m_original["a.lod"]);
    EXPECT_EQ(Kept("b.lod"), m_original["b.lod"]);

    {
        CUninstall uninstall(m_system, m_game.GameDir());
        ASSERT_TRUE(uninstall.Check()) << uninstall.Message();
        EXPECT_EQ(uninstall.Changed(), std::vector<std::string>{});
        ASSERT_TRUE(uninstall.PutBack(false)) << uninstall.Message();
    } // and with it the lock, a file of the data folder on Windows
    EXPECT_EQ(Archives(), m_original);
    EXPECT_FALSE(std::filesystem::exists(COriginals::FolderOf(m_game.GameDir())));
    EXPECT_EQ(m_game.DataFiles(), (std::vector<std::string>{"a.lod", "b.lod"}));
}

// Without hard links (FAT) the originals are copies, which need room beside
// the new archives; without it the installation goes on and keeps nothing.
TEST_F(OriginalsTest, CopiesWhereThereAreNoLinksAndNothingWithoutRoomForThem)
{
    m_system.SetNoHardLinks();
    const std::string gameDir = m_game.GameDir();
    const std::string patch = m_game.PatchPath();
    {
        CPatchStep step(m_sink, m_system, gameDir, patch);
        m_system.SetFreeSpace(3 * m_original["a.lod"].size()); // the new archives, and one copy
        ASSERT_TRUE(step.ApplyPatch(1));
        EXPECT_FALSE(step.OriginalsKept());
        EXPECT_FALSE(FolderExists()) << "the copy made goes again";
        EXPECT_NE(Archives(), m_original);
    }
    m_game.WriteArchive("a.lod", m_original["a.lod"]);
    m_game.WriteArchive("b.lod", m_original["b.lod"]);
    CPatchStep step(m_sink, m_system, gameDir, patch);
    m_system.SetFreeSpace(1 << 30);
    ASSERT_TRUE(step.ApplyPatch(1));
    EXPECT_TRUE(step.OriginalsKept());
    EXPECT_EQ(step.OriginalsCopied(), m_original["a.lod"].size() + m_original["b.lod"].size());
    EXPECT_EQ(Kept("b.lod"), m_original["b.lod"]);
}

TEST_F(OriginalsTest, TheSuccessBoxSaysWhenTheInstallationCannotBeTakenBack)
{
    m_system.SetNoHardLinks();
    m_system.SetFreeSpace(2 * m_original["a.lod"].size() + 1);
    m_system.SetAppPath(m_game.GameDir());
    CInstallSequence sequence(m_sink, m_system);
    sequence.m_strPatchPath = m_game.PatchPath();
    ASSERT_TRUE(sequence.RunInstall());
    EXPECT_EQ(Messages().back(),
              std::string("message Hotovo|information|") + texts::kInstalled + " " + texts::kOriginalsNotKept);
}

// An archive changed since the installation is named; the player chooses
// whether its original goes back too.
TEST_F(OriginalsTest, AnArchiveChangedSinceTheInstallationGoesBackOnlyWhenThePlayerSays)
{
    for (const bool changedToo : {false, true}) {
        SCOPED_TRACE(changedToo ? "put back too" : "kept");
        m_game.WriteArchive("a.lod", m_original["a.lod"]);
        m_game.WriteArchive("b.lod", m_original["b.lod"]);
        ASSERT_TRUE(Install());
        const std::string update = LodOf(LodVariant::MMVIII, {LodEntryOf("t", "a game update, longer", 1)});
        m_game.WriteArchive("b.lod", update);
        const std::string translated = m_game.ReadArchive("a.lod");

        {
            CUninstall uninstall(m_system, m_game.GameDir());
            ASSERT_TRUE(uninstall.Check()) << uninstall.Message();
            EXPECT_EQ(uninstall.Changed(), std::vector<std::string>{m_game.DataDir() + "b.lod"});
            ASSERT_TRUE(uninstall.PutBack(changedToo));
            EXPECT_EQ(uninstall.Kept(),
                      changedToo ? std::vector<std::string>{} : std::vector<std::string>{m_game.DataDir() + "b.lod"});
        } // and with it the lock
        EXPECT_EQ(m_game.ReadArchive("a.lod"), m_original["a.lod"]);
        EXPECT_EQ(m_game.ReadArchive("b.lod"), changedToo ? m_original["b.lod"] : update);
        if (changedToo) {
            EXPECT_FALSE(std::filesystem::exists(COriginals::FolderOf(m_game.GameDir())));
            continue;
        }
        // Ne: b.lod keeps its original, which a later uninstall still puts back.
        EXPECT_FALSE(std::filesystem::exists(COriginals::FolderOf(m_game.GameDir()) + "a.lod"));
        EXPECT_EQ(Kept("b.lod"), m_original["b.lod"]);
        CUninstall later(m_system, m_game.GameDir());
        ASSERT_TRUE(later.Check()) << later.Message();
        EXPECT_EQ(later.Changed(), std::vector<std::string>{m_game.DataDir() + "b.lod"});
        ASSERT_TRUE(later.PutBack(true));
        EXPECT_EQ(Archives(), m_original);
        EXPECT_FALSE(std::filesystem::exists(COriginals::FolderOf(m_game.GameDir())));
    }
}

// Whatever fails leaves every archive as the installation left it, and the
// originals where they are, for the next try.
TEST_F(OriginalsTest, AnUninstallThatFailsChangesNothing)
{
    ASSERT_TRUE(Install());
    const std::map<std::string, std::string> installed = Archives();
    const std::string keptB = COriginals::FolderOf(m_game.GameDir()) + "b.lod";
    const std::filesystem::file_time_type keptAt = std::filesystem::last_write_time(keptB);
    {
        std::ofstream(keptB, std::ios::binary | std::ios::app) << "x";
        CUninstall uninstall(m_system, m_game.GameDir());
        EXPECT_FALSE(uninstall.Check());
        EXPECT_EQ(uninstall.Message(),
                  "Původní soubor \"" + keptB + "\" chybí nebo se od instalace změnil." + texts::kNothingChanged);
    }
    std::filesystem::resize_file(keptB, m_original["b.lod"].size());
    std::filesystem::last_write_time(keptB, keptAt);
    {
        CUninstall uninstall(m_system, m_game.GameDir());
        ASSERT_TRUE(uninstall.Check()) << uninstall.Message();
        m_system.FailMoveNumber(2); // the second archive's replacement
        EXPECT_FALSE(uninstall.PutBack(true));
        EXPECT_EQ(uninstall.Message(),
                  "Nelze nahradit LOD soubor \"" + m_game.DataDir() + "b.lod\"." + texts::kNothingChanged);
    } // and with it the lock, a file of the data folder on Windows
    EXPECT_EQ(Archives(), installed);
    EXPECT_EQ(m_game.DataFiles(), (std::vector<std::string>{"a.lod", "b.lod"}));
    EXPECT_EQ(Kept("a.lod"), m_original["a.lod"]);
}

TEST_F(OriginalsTest, NothingToPutBackWithoutAnInstallation)
{
    CUninstall uninstall(m_system, m_game.GameDir());
    EXPECT_FALSE(uninstall.Check());
    EXPECT_EQ(uninstall.Message(), "Uschované původní soubory hry chybí nebo jsou poškozené: \"" +
                                       COriginals::FolderOf(m_game.GameDir()) + "lodpatch-backup.txt\"." +
                                       texts::kNothingChanged);
    EXPECT_EQ(Archives(), m_original);
}

} // namespace

// Installed in winter, uninstalled in summer: a volume that keeps local times
// (FAT) then reads every time an hour off, which is no change; any other shift
// is one, and so is the hour where times are kept in UTC.
TEST_F(OriginalsTest, ADaylightSavingChangeOnFatChangesNothing)
{
    struct Case {
        bool localTimes;
        std::int64_t shift;
        bool same;
    };
    for (const Case& c :
         {Case{true, 3600, true}, Case{true, -3600, true}, Case{true, 3601, true}, Case{true, 1, true},
          Case{true, 7200, false}, Case{true, 1800, false}, Case{false, 3600, false}, Case{false, 1, false}}) {
        SCOPED_TRACE(std::to_string(c.shift) + (c.localTimes ? " local" : " UTC"));
        std::filesystem::remove_all(COriginals::ProgramFolderOf(m_game.GameDir()));
        for (const auto& [name, bytes] : m_original)
            m_game.WriteArchive(name, bytes);
        m_system.ShiftClock(0);
        m_system.SetLocalTimes(c.localTimes);
        ASSERT_TRUE(Install());
        m_system.ShiftClock(c.shift);
        CUninstall uninstall(m_system, m_game.GameDir());
        // The kept originals are checked first: a shift refuses the uninstall.
        EXPECT_EQ(uninstall.Check(), c.same) << uninstall.Message();
        if (c.same)
            EXPECT_EQ(uninstall.Changed(), std::vector<std::string>{});
    }
}

// An installation by an earlier version recorded its times on the C++
// library's file clock, which counts from 2174: its uninstall still works.
TEST_F(OriginalsTest, AVersion2ManifestIsReadInTheSameTimes)
{
    ASSERT_TRUE(Install());
    const std::string path = COriginals::FolderOf(m_game.GameDir()) + CBackupManifest::kFileName;
    std::string text = ReadWholeFile(path);
    ASSERT_EQ(text.compare(0, 18, "lodpatch backup 3\n"), 0) << text;
    std::string older = "lodpatch backup 2\n";
    std::istringstream lines(text.substr(18));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string sha, size, time, installed, name;
        fields >> sha >> size >> time >> installed >> name;
        const std::size_t colon = installed.find(':');
        const auto fromFileClock = [](const std::string& t) { return std::to_string(std::stoll(t) - 6437664000); };
        older += sha + " " + size + " " + fromFileClock(time) + " " + installed.substr(0, colon + 1) +
                 fromFileClock(installed.substr(colon + 1)) + " " + name + "\n";
    }
    std::ofstream(path, std::ios::binary) << older;
    CUninstall uninstall(m_system, m_game.GameDir());
    ASSERT_TRUE(uninstall.Check()) << uninstall.Message() << older;
    EXPECT_EQ(uninstall.Changed(), std::vector<std::string>{});
}
