/*
 * Tests the ways applying a patch to the game's archives can fail. Each case plants a broken
 * patch, archive, name or temporary file, or a system state. ExpectFailure then runs Apply and
 * checks the logged state rows, that the single error message comes last, and that the data
 * folder's files are unchanged byte for byte. PatchRun supplies the game folders, the log and the
 * fake system. The fixture's archive holds two entries, and the patch replaces one of them.
 */
#include "Fixtures.h"
#include "PatchRun.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// One section for the named archive with one entry replacing a; the unsafe-name cases pass their
// names through here to reach the name check.
std::string PatchFor(const std::string& archiveName)
{
    CPatchWriter patch;
    patch.AddSection(archiveName);
    patch.Add(PatchEntryOf("a", "new a"));
    return patch.Build();
}

// Every failure: the row goes Running then Failed, the one message follows
// Failed, and the data folder holds the same files with the same bytes.
class ApplyPatchFailure : public PatchRun {
protected:
    void SetUp() override
    {
        m_archive = LodOf(LodVariant::MMVIII, {LodEntryOf("a", "old a", 1), LodEntryOf("b", "old b", 2)});
        m_game.WriteArchive("x.lod", m_archive);
        m_game.WritePatch(PatchFor("x.lod"));
    }

    std::map<std::string, std::string> Snapshot() const
    {
        std::map<std::string, std::string> files;
        // Entries that are not regular files map to "?" instead of being read, so a folder left in
        // the data folder still counts by name.
        for (const std::string& name : m_game.DataFiles())
            files[name] = std::filesystem::is_regular_file(m_game.DataDir() + name) ? m_game.ReadArchive(name) : "?";
        return files;
    }

    void ExpectFailure(const std::string& message)
    {
        const auto before = Snapshot();
        EXPECT_FALSE(Apply());
        EXPECT_EQ(Only(m_log, "state "), (std::vector<std::string>{"state 1 Running", "state 1 Failed"}));
        // Checked before indexing size() - 2, so a short log stops the test instead of reading
        // outside the vector.
        ASSERT_GE(m_log.size(), 2u);
        // Failed must come just before the message, not only somewhere in the log.
        EXPECT_EQ(m_log[m_log.size() - 2], "state 1 Failed");
        EXPECT_EQ(m_log.back(), "message Chyba|error|" + message);
        // The whole data folder must match the snapshot, so a failure may neither alter an archive
        // nor leave any new file behind.
        EXPECT_EQ(Snapshot(), before);
    }

    std::string PatchDamaged() const { return "Soubor \"" + m_game.PatchPath() + "\" je poškozený."; }
    std::string ArchiveDamaged() const { return "LOD soubor \"" + m_game.DataDir() + "x.lod\" je poškozený."; }
    std::string Patched(std::size_t at, std::uint32_t value) const
    {
        // Overwrites four bytes at offset at with the value's bytes, in a copy, so m_archive
        // itself keeps the well-formed archive.
        return std::string(m_archive).replace(at, 4, BytesOfU32(value));
    }

    std::string m_archive;
};

TEST_F(ApplyPatchFailure, PatchFileMissing)
{
    // With no patch to open, the failure comes before any archive is reached, which is why no
    // status line is expected.
    std::remove(m_game.PatchPath().c_str());
    ExpectFailure("Nelze otevřít soubor \"" + m_game.PatchPath() + "\".");
    EXPECT_EQ(Only(m_log, "status "), std::vector<std::string>{});
}

TEST_F(ApplyPatchFailure, PatchMagicWrong)
{
    CPatchWriter patch;
    patch.SetMagicField("NaVU Patch Might&Magic VII");
    m_game.WritePatch(patch.Build());
    ExpectFailure("Soubor \"" + m_game.PatchPath() + "\" není platný patch soubor.");
}

TEST_F(ApplyPatchFailure, DamagedPatch)
{
    const std::string whole = PatchFor("x.lod");
    const std::string cases[] = {
        whole.substr(0, 34),                                      // inside the section count
        whole.substr(0, whole.size() - 1),                        // inside the last payload
        whole.substr(0, 36) + "\5x.lod" + BytesOfU32(0x7FFFFFFF), // more entries than bytes
    };
    // Each truncated or inflated copy must be reported as a damaged patch; clearing the log judges
    // every case on its own.
    for (const std::string& bytes : cases) {
        m_log.clear();
        m_game.WritePatch(bytes);
        ExpectFailure(PatchDamaged());
    }
}

TEST_F(ApplyPatchFailure, ArchiveMissing)
{
    m_game.WritePatch(PatchFor("missing.lod"));
    ExpectFailure("Nelze otevřít LOD soubor \"" + m_game.DataDir() + "missing.lod\".");
    // The status line for the archive is shown before its open fails.
    EXPECT_EQ(Only(m_log, "status "), std::vector<std::string>{"status Upravuje se soubor \"missing.lod\"..."});
}

TEST_F(ApplyPatchFailure, ArchiveOfAnotherFormat)
{
    // The replacement has the same length, so every later offset stays in place and only the
    // format check can fail.
    m_game.WriteArchive("x.lod", std::string(m_archive).replace(4, 6, "MMVII\0", 6));
    ExpectFailure("Nepodporovaný formát LOD souboru.");
}

TEST_F(ApplyPatchFailure, DamagedArchive)
{
    const std::size_t recordB = 288 + 76;
    const std::string cases[] = {
        Patched(272, 292),                 // directory not at 288
        Patched(284, 1000),                // more records than bytes
        Patched(recordB + 64, 0x10000000), // data beyond the end
        Patched(recordB + 68, 95),         // shorter than its prefix
        m_archive.substr(0, m_archive.size() - 1),
        m_archive.substr(0, 100),
    };
    // Every truncation or bad field must give the same damaged-archive message and leave the file
    // as planted.
    for (const std::string& bytes : cases) {
        m_log.clear();
        m_game.WriteArchive("x.lod", bytes);
        ExpectFailure(ArchiveDamaged());
    }
}

TEST_F(ApplyPatchFailure, TemporaryFileCannotBeCreated)
{
    // A folder already sitting at the temporary file's path makes creating the temporary file
    // fail.
    ASSERT_TRUE(std::filesystem::create_directory(m_game.TempPath()));
    ExpectFailure("Nelze vytvořit dočasný soubor.");
}

// A link planted as the temporary file is removed, never written through.
#ifndef _WIN32
TEST_F(ApplyPatchFailure, TemporaryFilePlantedAsALinkToADevice)
{
    // /dev/full fails every write, so a successful Apply shows nothing went through the link; the
    // last check shows neither the link nor a temporary file is left.
    ASSERT_EQ(::symlink("/dev/full", m_game.TempPath().c_str()), 0);
    EXPECT_TRUE(Apply());
    EXPECT_NE(m_game.ReadArchive("x.lod"), m_archive);
    EXPECT_EQ(m_game.DataFiles(), std::vector<std::string>{"x.lod"});
}
#endif

TEST_F(ApplyPatchFailure, ArchiveCannotBeReplaced)
{
    // The fake system's move fails, so the finished temporary file cannot take the archive's
    // place; the snapshot check also shows that file was removed.
    m_system.SetMoveFails();
    ExpectFailure("Nelze nahradit LOD soubor \"" + m_game.DataDir() + "x.lod\".");
}

TEST_F(ApplyPatchFailure, ArchiveNameLeavingTheDataFolder)
{
    // A real archive just outside the data folder, so a name that escaped would find something to
    // patch.
    ASSERT_TRUE(WriteWholeFile(m_game.GameDir() + "outside.lod", m_archive));
    // The names cover climbs with either separator, a spaced or extra-dotted climb, absolute and
    // drive-relative paths, a stream name, and two $$$ names differing in case, folder and a
    // trailing dot. The last name makes data folder plus name exactly 260 characters, so a
    // 60-character data folder gives 200 n's.
    const std::string names[] = {
        "../outside.lod",   "..\\outside.lod",   "sub/../../outside.lod",
        "...\\outside.lod", ".. /outside.lod",   "/" + m_game.GameDir() + "outside.lod",
        "\\outside.lod",    "C:outside.lod",     "x.lod:stream",
        "$$$temp.lod",      "sub\\$$$TEMP.LOD.", std::string(260 - m_game.DataDir().size(), 'n'),
    };
    for (const std::string& name : names) {
        m_log.clear();
        m_game.WritePatch(PatchFor(name));
        ExpectFailure("Neplatný název LOD souboru \"" + name + "\".");
        // Checked after every name, and the name is printed with any mismatch.
        EXPECT_EQ(ReadWholeFile(m_game.GameDir() + "outside.lod"), m_archive) << name;
    }
}

// The check before any write: a failure in a later section changes nothing,
// shows that section on the status line and its own message, and no archive's
// progress was ever shown.
TEST_F(ApplyPatchFailure, InALaterSectionIsFoundBeforeAnythingIsWritten)
{
    const std::string second = LodOf(LodVariant::MMVI, {LodEntryOf("a", "old", 3)});
    const std::string y = m_game.DataDir() + "y.lod";
    CPatchWriter patch;
    patch.AddSection("x.lod");
    patch.Add(PatchEntryOf("a", "new a"));
    patch.AddSection("y.lod");
    patch.Add(PatchEntryOf("a", "new a"));
    const std::string whole = patch.Build();
    struct Case {
        std::function<void()> plant;
        std::string message;
    };
    // Each case spoils only the second section's input: a truncated patch, or a y.lod that is
    // missing, of a foreign format, truncated, a folder, or a FIFO.
    const Case cases[] = {
        {[&] { m_game.WritePatch(whole.substr(0, whole.size() - 1)); }, PatchDamaged()},
        {[&] { std::remove(y.c_str()); }, "Nelze otevřít LOD soubor \"" + y + "\"."},
        {[&] { m_game.WriteArchive("y.lod", std::string(second).replace(4, 4, "MMV\0", 4)); },
         "Nepodporovaný formát LOD souboru."},
        {[&] { m_game.WriteArchive("y.lod", second.substr(0, second.size() - 1)); },
         "LOD soubor \"" + y + "\" je poškozený."},
        {[&] {
             std::filesystem::remove(y);
             std::filesystem::create_directory(y);
         },
         "Nelze otevřít LOD soubor \"" + y + "\"."},
#ifndef _WIN32
        {[&] {
             std::remove(y.c_str());
             ASSERT_EQ(::mkfifo(y.c_str(), 0600), 0);
         },
         "Nelze otevřít LOD soubor \"" + y + "\"."}, // never opened: it would block
#endif
    };
    for (const Case& c : cases) {
        m_log.clear();
        // y.lod and the whole patch are rebuilt before each plant, since earlier cases leave a
        // folder or FIFO at y.lod's path.
        std::filesystem::remove_all(y);
        m_game.WriteArchive("y.lod", second);
        m_game.WritePatch(whole);
        c.plant();
        ExpectFailure(c.message);
        EXPECT_EQ(Only(m_log, "status "), std::vector<std::string>{"status Upravuje se soubor \"y.lod\"..."})
            << c.message;
        EXPECT_EQ(Only(m_log, "range "), std::vector<std::string>{}) << c.message;
    }
}

TEST_F(ApplyPatchFailure, AnUnsafeLaterNameIsFoundBeforeAnythingIsWritten)
{
    CPatchWriter patch;
    patch.AddSection("x.lod");
    patch.Add(PatchEntryOf("a", "new a"));
    // The second section is unsafe by name alone and has no entries, yet it still fails the patch
    // before x.lod is written.
    patch.AddSection("../x.lod");
    m_game.WritePatch(patch.Build());
    ExpectFailure("Neplatný název LOD souboru \"../x.lod\".");
}

TEST_F(ApplyPatchFailure, AnArchiveThatWouldPassFourGigabytes)
{
    // One empty entry whose length then says almost 4 GiB, in a sparse file.
    const std::string head = PatchFor("x.lod").substr(0, 57);
    // 0xFFFFFF00 is 256 bytes short of 4 GiB, so any archive more than 256 bytes long passes 4 GiB
    // once the entry is this size.
    const std::uint32_t length = 0xFFFFFF00u;
    m_game.WritePatch(head + BytesOfU32(length));
    // Its last byte written through a 64-bit seek: the i686 C++ library cannot
    // resize a file past 2 GiB.
    CFileStream patch;
    ASSERT_TRUE(patch.Open(m_game.PatchPath(), "r+b"));
    // The head is 57 bytes and the length field 4 more, so one byte written at 60 + length ends
    // the file at 61 + length, just where the claimed payload ends.
    ASSERT_TRUE(patch.Seek(60 + std::uint64_t{length}));
    ASSERT_TRUE(patch.Write("", 1));
    ASSERT_TRUE(patch.Close());
    ExpectFailure("LOD soubor \"" + m_game.DataDir() + "x.lod\" by po úpravě přesáhl 4 GB.");
}

TEST_F(ApplyPatchFailure, AnotherInstallationHoldsTheGame)
{
    std::unique_ptr<ISystem::Lock> lock;
    CNativeSystem other;
    // A second system object takes the data folder's lock, as another running installation would
    // hold it.
    ASSERT_EQ(other.LockFolder(m_game.DataDir(), lock), ISystem::LockState::Locked);
    ExpectFailure("Instalace do této hry už probíhá. Počkejte, až skončí, a zkuste to znovu.");
    // The whole log is compared: exactly one pump entry between Running and Failed, and no status
    // line.
    EXPECT_EQ(m_log, (std::vector<std::string>{"state 1 Running", "pump", "state 1 Failed",
                                               "message Chyba|error|Instalace do této hry už probíhá. Počkejte, "
                                               "až skončí, a zkuste to znovu."}));
    // Dropping the lock frees the folder, so the same Apply now succeeds.
    lock.reset();
    m_log.clear();
    EXPECT_TRUE(Apply()) << "the lock goes with its holder";
}

} // namespace
