/*
 * Drives the built lodpatch executable as a child process against a throwaway game folder,
 * checking how apply keeps originals and how restore puts them back. The fixture writes three
 * archives and a patch whose two sections name two of them in another letter case than on disk.
 * Each test runs command lines through Lodpatch and compares bytes: the archives through Archives
 * against m_original, the backup through Backup and BackupFiles, and stdout and stderr text
 * exactly. Hand-made backups go through WriteBackup and ManifestLine, so a test can write or
 * damage a manifest in the same format the program writes. Runs that fail are expected to leave
 * every archive and the data folder's listing as they were.
 */
#include "CommandRun.h"
#include "Fixtures.h"
#include "GameFolder.h"
#include "JsonReport.h"
#include "Sha256.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <fcntl.h>
#include <sys/file.h>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Path of the built executable, given to the build as a macro; every command line starts with it.
const std::string kLodpatch = LODPATCH_EXE;

// A game with two archives the patch names (one in a subfolder, both named in
// another letter case than on disk) and one it leaves alone.
class BackupRestoreTest : public testing::Test {
protected:
    // The sub folder must exist before sub/b.lod can be written into it. The sections "a.LOD" and
    // "SUB\\B.lod" differ from the disk names in case and use a backslash, so every test also goes
    // through case-insensitive lookup of Windows-style paths. c.lod is named by no section, and
    // the tests expect apply and restore to leave it alone.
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

    // Runs with the game root as working directory, so relative arguments such as "game" and
    // "backup" resolve inside the fixture's folder.
    Outcome Lodpatch(const std::string& args) const { return RunIn(m_game.Root(), kLodpatch + " " + args); }

    // Reads every archive under the names of m_original, c.lod included, so one map comparison
    // checks both the patched pair and the archive the patch leaves alone.
    std::map<std::string, std::string> Archives() const
    {
        std::map<std::string, std::string> archives;
        for (const auto& [name, bytes] : m_original)
            archives[name] = m_game.ReadArchive(name);
        return archives;
    }

    // Relative to the root, not the game folder, matching how "--backup backup" resolves from the
    // working directory.
    std::string Backup(const std::string& name) const { return ReadWholeFile(m_game.Root() + "backup/" + name); }

    // A backup made by hand: each file, and a manifest that names them all.
    void WriteBackup(const std::map<std::string, std::string>& files) const
    {
        // The header comes first, then one line per file in map order, that is sorted by name.
        std::string manifest = "lodpatch backup 1\n";
        for (const auto& [name, bytes] : files) {
            // Names with slashes such as "SUB/B.LOD" land in subfolders, which are created first.
            const fs::path path = m_game.Root() + "backup/" + name;
            fs::create_directories(path.parent_path());
            // An ASSERT failing here returns only from this helper; the calling test goes on.
            ASSERT_TRUE(WriteWholeFile(path.string(), bytes));
            manifest += ManifestLine(name, bytes);
        }
        ASSERT_TRUE(WriteWholeFile(m_game.Root() + "backup/lodpatch-backup.txt", manifest));
    }

    // One manifest line: the hex SHA-256 of the bytes, their size in bytes, the name and a
    // newline; a 3-byte file named x.lod gives its 64 hex digits followed by " 3 x.lod\n".
    static std::string ManifestLine(const std::string& name, const std::string& bytes)
    {
        CSha256 sha;
        sha.Update(bytes.data(), bytes.size());
        return sha.HexDigest() + " " + std::to_string(bytes.size()) + " " + name + "\n";
    }

    // Lists folders as well as files, as forward-slash paths relative to the backup, sorted; so
    // "sub" appears beside "sub/b.lod", and a leftover .partial or .new file would fail any
    // comparison with the expected list.
    std::vector<std::string> BackupFiles() const
    {
        std::vector<std::string> names;
        for (const auto& item : fs::recursive_directory_iterator(m_game.Root() + "backup"))
            names.push_back(item.path().lexically_relative(m_game.Root() + "backup").generic_string());
        std::sort(names.begin(), names.end());
        return names;
    }

    CGameFolder m_game;
    // A.lod and c.lod use the MMVI layout and sub/b.lod the MMVIII one, so both layouts the
    // program rewrites go through apply and restore.
    const std::map<std::string, std::string> m_original = {
        {"A.lod", LodOf(LodVariant::MMVI, {LodEntryOf("x", "old x", 1), LodEntryOf("z", "z", 2)})},
        {"sub/b.lod", LodOf(LodVariant::MMVIII, {LodEntryOf("y", "old y", 3)})},
        {"c.lod", LodOf(LodVariant::MMVI, {LodEntryOf("x", "old x", 4)})},
    };
};

// apply keeps the originals as the installer does, in the game's NaVU/original;
// restore takes them back from there, finding the game from the folder, and
// refuses an original that changed since it was kept.
TEST_F(BackupRestoreTest, ApplyKeepsTheOriginalsThatRestoreTakesBack)
{
    const Outcome applied = Lodpatch("apply --game-dir game");
    ASSERT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(applied.err, "");
    // Kept under their names on disk, not the patch's spelling; c.lod, which no section names, is
    // not kept.
    const std::string kept = m_game.GameDir() + "NaVU/original/";
    EXPECT_EQ(ReadWholeFile(kept + "A.lod"), m_original.at("A.lod"));
    EXPECT_EQ(ReadWholeFile(kept + "sub/b.lod"), m_original.at("sub/b.lod"));
    EXPECT_FALSE(fs::exists(kept + "c.lod"));

    // Only the modification time moves, one hour ahead, with the bytes unchanged; that alone must
    // make restore treat the kept original as changed and refuse.
    const fs::file_time_type keptAt = fs::last_write_time(kept + "A.lod");
    fs::last_write_time(kept + "A.lod", keptAt + std::chrono::hours(1));
    // No --game-dir here: restore has to find the game from the originals' folder itself.
    const Outcome refused = Lodpatch("restore game/NaVU/original");
    EXPECT_EQ(refused.status, 1);
    // The uninstall's own message, naming the original.
    EXPECT_NE(refused.err.find("\"" + fs::canonical(kept).string() + "/A.lod\""), std::string::npos) << refused.err;
    // Refused means untouched: the archives are still the patched ones.
    EXPECT_NE(Archives(), m_original);

    // With the time put back the same original is accepted; the trailing slash must not change how
    // the folder is recognised.
    fs::last_write_time(kept + "A.lod", keptAt);
    const Outcome restored = Lodpatch("restore game/NaVU/original/");
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(Archives(), m_original);
    EXPECT_FALSE(fs::exists(kept)) << "a full restore takes the originals' folder away, as the uninstall does";
}

// The originals' folder is known by what it is, however it is spelt: from
// inside it, "." restores its own game, not one a Wine prefix registers.
TEST_F(BackupRestoreTest, RestoreFindsTheGameOfTheOriginalsHoweverTheFolderIsSpelt)
{
    // Four spellings of the same folder, each relative to it. Every round applies again, since the
    // previous round's full restore removed the kept originals.
    for (const char* spelt : {".", "./", "../original", "../original/."}) {
        SCOPED_TRACE(spelt);
        ASSERT_EQ(Lodpatch("apply --game-dir game").status, 0);
        // A WINEPREFIX pointing nowhere makes sure the game comes from the originals' folder and
        // not from a Wine prefix.
        const Outcome restored =
            RunIn(m_game.GameDir() + "NaVU/original", "WINEPREFIX=/nonexistent " + kLodpatch + " restore " + spelt);
        EXPECT_EQ(restored.status, 0) << restored.err;
        EXPECT_EQ(Archives(), m_original);
    }
}

// A game updated after the installation: restore names the archive and
// leaves it, its original still kept, unless --changed-too; a new
// installation then keeps the updated archive's original, not the stale one.
TEST_F(BackupRestoreTest, RestoreLeavesAnArchiveTheGameUpdatedUnlessTold)
{
    ASSERT_EQ(Lodpatch("apply --game-dir game").status, 0);
    const std::string update = LodOf(LodVariant::MMVI, {LodEntryOf("x", "updated x", 7)});
    // Changes A.lod after the installation, so its bytes no longer match what apply wrote.
    m_game.WriteArchive("A.lod", update);
    // Status 0 although A.lod is skipped: a changed archive is reported, not treated as an error.
    const Outcome kept = Lodpatch("restore game/NaVU/original");
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_NE(kept.err.find("A.lod\" has changed since the installation; it stays as it is"), std::string::npos)
        << kept.err;
    EXPECT_EQ(m_game.ReadArchive("A.lod"), update);
    EXPECT_EQ(m_game.ReadArchive("sub/b.lod"), m_original.at("sub/b.lod"));
    // The skipped archive's original stays kept, so a later restore can still use it.
    EXPECT_EQ(ReadWholeFile(m_game.GameDir() + "NaVU/original/A.lod"), m_original.at("A.lod"));

    // Installed again over the update: the update is the original now.
    ASSERT_EQ(Lodpatch("apply --game-dir game").status, 0);
    // A.lod has not changed since the second install, so restore puts back its kept original,
    // which is the update; with every archive restored, the folder of originals is removed.
    const Outcome restored = Lodpatch("restore game/NaVU/original");
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(m_game.ReadArchive("A.lod"), update);
    EXPECT_EQ(m_game.ReadArchive("sub/b.lod"), m_original.at("sub/b.lod"));
    EXPECT_FALSE(fs::exists(m_game.GameDir() + "NaVU/original"));

    ASSERT_EQ(Lodpatch("apply --game-dir game").status, 0);
    // Appending a single byte is enough for A.lod to count as changed.
    m_game.WriteArchive("A.lod", update + "!");
    // --changed-too restores even the changed A.lod, taking it back to its kept original, the
    // update.
    const Outcome all = Lodpatch("restore game/NaVU/original --changed-too");
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(m_game.ReadArchive("A.lod"), update);
}

TEST_F(BackupRestoreTest, RestoreUndoesAnApplyWithBackup)
{
    const Outcome applied = Lodpatch("apply --game-dir game --backup backup");
    ASSERT_EQ(applied.status, 0) << applied.err;
    // Two, not three: only archives that a patch section names are backed up.
    EXPECT_NE(applied.out.find("Backed up 2 archive(s) to backup\n"), std::string::npos) << applied.out;
    EXPECT_NE(m_game.ReadArchive("A.lod"), m_original.at("A.lod"));
    EXPECT_NE(m_game.ReadArchive("sub/b.lod"), m_original.at("sub/b.lod"));
    EXPECT_EQ(Backup("A.lod"), m_original.at("A.lod"));
    EXPECT_EQ(Backup("sub/b.lod"), m_original.at("sub/b.lod"));
    // Only the final names remain, folders included; no partial or temporary file is left in the
    // backup.
    EXPECT_EQ(BackupFiles(), (std::vector<std::string>{"A.lod", "lodpatch-backup.txt", "sub", "sub/b.lod"}));
    // A.lod's line comes before sub/b.lod's, each carrying the hash and size of the untouched
    // original.
    EXPECT_EQ(Backup("lodpatch-backup.txt"), "lodpatch backup 1\n" + ManifestLine("A.lod", m_original.at("A.lod")) +
                                                 ManifestLine("sub/b.lod", m_original.at("sub/b.lod")));

    // Only what the manifest names is restored; anything else lying there is not.
    ASSERT_TRUE(WriteWholeFile(m_game.Root() + "backup/notes.txt", "my notes"));
    // An empty but well-formed archive that the manifest does not name; the game's c.lod must keep
    // its bytes.
    ASSERT_TRUE(WriteWholeFile(m_game.Root() + "backup/c.lod", LodOf(LodVariant::MMVI, {})));
    const Outcome restored = Lodpatch("restore backup --game-dir game");
    EXPECT_EQ(restored.status, 0) << restored.err;
    // Each restored archive is reported by its path on disk, relative to the working directory.
    EXPECT_EQ(restored.out, "Restored game/data/A.lod\nRestored game/data/sub/b.lod\n");
    EXPECT_EQ(Archives(), m_original);
    // The listing has no extra name, so restore left no temporary file in the data folder.
    EXPECT_EQ(m_game.DataFiles(), (std::vector<std::string>{"A.lod", "c.lod", "sub"})) << "no temporary file left";
}

TEST_F(BackupRestoreTest, ASecondApplyKeepsThePristineBackup)
{
    ASSERT_EQ(Lodpatch("apply --game-dir game --backup backup").status, 0);
    const auto patched = Archives();

    // A second backup into a used folder is refused before anything changes, so already patched
    // bytes never replace the pristine copy.
    const Outcome again = Lodpatch("apply --game-dir game --backup backup");
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("backup failed, nothing changed"), std::string::npos) << again.err;
    EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
    EXPECT_EQ(Backup("A.lod"), m_original.at("A.lod"));
    EXPECT_EQ(Backup("sub/b.lod"), m_original.at("sub/b.lod"));
    EXPECT_EQ(Archives(), patched);

    // Once restored, the archives equal the backup again, which may then be used again.
    ASSERT_EQ(Lodpatch("restore backup --game-dir game").status, 0);
    // Succeeds even though the backup files exist, because the archives now equal them; the backup
    // keeps the original bytes.
    EXPECT_EQ(Lodpatch("apply --game-dir game --backup backup").status, 0);
    EXPECT_EQ(Archives(), patched);
    EXPECT_EQ(Backup("A.lod"), m_original.at("A.lod"));
}

TEST_F(BackupRestoreTest, RestoreReplacesArchivesFoundIgnoringCase)
{
    const std::string saved = LodOf(LodVariant::MMVIII, {LodEntryOf("saved", "saved", 5)});
    // The manifest spells the name "SUB/B.LOD", yet it must find sub/b.lod on disk.
    WriteBackup({{"SUB/B.LOD", saved}});
    // A second name of the old file keeps its bytes only when the archive is
    // replaced by another file rather than overwritten where it lies.
    fs::create_hard_link(m_game.DataDir() + "sub/b.lod", m_game.Root() + "old-b.lod");

    const Outcome restored = Lodpatch("restore backup --game-dir game");
    EXPECT_EQ(restored.status, 0) << restored.err;
    // Reported under the name found on disk, not the manifest's spelling.
    EXPECT_EQ(restored.out, "Restored game/data/sub/b.lod\n");
    EXPECT_EQ(m_game.ReadArchive("sub/b.lod"), saved);
    // The hard link still holds the old bytes, which shows the archive was swapped for a new file
    // rather than overwritten in place.
    EXPECT_EQ(ReadWholeFile(m_game.Root() + "old-b.lod"), m_original.at("sub/b.lod"));
    EXPECT_EQ(m_game.DataFiles(), (std::vector<std::string>{"A.lod", "c.lod", "sub"}));
}

// A manifest naming sub/b.lod where sub has become a link out of the game:
// refused before anything is touched, the file out there untouched.
TEST_F(BackupRestoreTest, RestoreNeverReplacesAnArchiveBehindALinkedFolder)
{
    // Written while sub is still a real folder, so the backup itself is valid and only the link
    // can cause the refusal.
    WriteBackup({{"sub/b.lod", LodOf(LodVariant::MMVIII, {LodEntryOf("saved", "saved", 5)})}});
    const std::string outside = m_game.Root() + "outside";
    // The real sub moves out of the data folder, and a symlink to it takes its place.
    fs::rename(m_game.DataDir() + "sub", outside);
    fs::create_directory_symlink(outside, m_game.DataDir() + "sub");

    const Outcome restored = Lodpatch("restore backup --game-dir game");
    EXPECT_EQ(restored.status, 1);
    EXPECT_EQ(restored.err,
              "lodpatch: \"game/data/sub/b.lod\" lies behind a folder that is a link; nothing restored\n");
    // The file reached through the link keeps the bytes it had.
    EXPECT_EQ(ReadWholeFile(outside + "/b.lod"), m_original.at("sub/b.lod"));
}

// A name the manifest gives must stay in the data folder and not be one of the
// program's own files; the file must be a plain file, never a link or a FIFO.
TEST_F(BackupRestoreTest, RestoreRefusesNamesAndFilesItCannotTrust)
{
    const std::string backup = m_game.Root() + "backup/";
    const std::string outside = m_game.Root() + "outside.lod";
    const std::string lod = LodOf(LodVariant::MMVI, {LodEntryOf("x", "other x", 6)});
    ASSERT_TRUE(WriteWholeFile(outside, lod));
    // Each case pairs a manifest name with what to place at backup/<name> first. The symlink and
    // FIFO cases use c.lod; the $$$ names and lodpatch-backup.txt are names of the program's own
    // files; "../", a backslash path, a leading slash and a trailing carriage return each spell a
    // name that does not stay plainly inside the data folder.
    const std::pair<std::string, std::function<void()>> cases[] = {
        {"c.lod", [&] { fs::create_symlink(outside, backup + "c.lod"); }},
        {"c.lod", [&] { ASSERT_EQ(::mkfifo((backup + "c.lod").c_str(), 0600), 0); }},
        {"$$$temp.lod", [&] { ASSERT_TRUE(WriteWholeFile(backup + "$$$temp.lod", lod)); }},
        {"$$$keep.lst", [&] { ASSERT_TRUE(WriteWholeFile(backup + "$$$keep.lst", lod)); }},
        {"lodpatch-backup.txt", [] {}},
        {"../outside.lod", [] {}},
        {"..\\c.lod", [&] { ASSERT_TRUE(WriteWholeFile(backup + "..\\c.lod", lod)); }},
        {"/c.lod", [] {}},
        {"c.lod\r", [&] { ASSERT_TRUE(WriteWholeFile(backup + "c.lod\r", lod)); }},
    };
    // Every round starts from a valid one-file backup, applies its case, then appends a correct
    // manifest line for the lod bytes, so only the name or the kind of file can cause the refusal.
    for (const auto& [name, make] : cases) {
        fs::remove_all(backup);
        WriteBackup({{"A.lod", lod}});
        make();
        ASSERT_TRUE(
            WriteWholeFile(backup + "lodpatch-backup.txt", Backup("lodpatch-backup.txt") + ManifestLine(name, lod)));
        const Outcome restored = Lodpatch("restore backup --game-dir game");
        EXPECT_EQ(restored.status, 1) << name;
        EXPECT_NE(restored.err.find("nothing restored"), std::string::npos) << restored.err;
        // A.lod is valid in every round and still not restored: the refusal comes before any
        // archive is written.
        EXPECT_EQ(Archives(), m_original) << name;
        EXPECT_EQ(m_game.DataFiles(), (std::vector<std::string>{"A.lod", "c.lod", "sub"})) << name;
    }
    // The symlink case's target outside the game keeps its bytes.
    EXPECT_EQ(ReadWholeFile(outside), lod);
}

// A backup cut short (kill -9 while it was written), one with a file changed or
// missing, one without its manifest: each is refused, naming what is wrong,
// before any archive is touched.
TEST_F(BackupRestoreTest, RestoreRefusesATruncatedOrForeignBackup)
{
    ASSERT_EQ(Lodpatch("apply --game-dir game --backup backup").status, 0);
    const auto patched = Archives();
    const std::string backup = m_game.Root() + "backup/";
    // A copy of the good backup, put back before each case, so each case damages exactly one
    // thing.
    fs::copy(backup, m_game.Root() + "pristine", fs::copy_options::recursive);
    const std::string b = m_original.at("sub/b.lod");
    const std::string manifest = Backup("lodpatch-backup.txt");
    const std::string notAnArchive = "not an archive";
    // Each case pairs a damage with the exact reason expected. Cutting one byte is caught by the
    // size; changing the last byte at the same size is caught only by the hash. If b were 100
    // bytes, the first message would read "has 99 bytes, the manifest says 100".
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { ASSERT_TRUE(WriteWholeFile(backup + "sub/b.lod", b.substr(0, b.size() - 1))); },
         "\"backup/sub/b.lod\" has " + std::to_string(b.size() - 1) + " bytes, the manifest says " +
             std::to_string(b.size())},
        {[&] { ASSERT_TRUE(WriteWholeFile(backup + "sub/b.lod", b.substr(0, b.size() - 1) + "?")); },
         "\"backup/sub/b.lod\" does not match its SHA-256 in the manifest"},
        {[&] { fs::remove(backup + "sub/b.lod"); }, "\"backup/sub/b.lod\" is missing"},
        {[&] {
             ASSERT_TRUE(WriteWholeFile(backup + "x.lod", notAnArchive));
             ASSERT_TRUE(
                 WriteWholeFile(backup + "lodpatch-backup.txt", manifest + ManifestLine("x.lod", notAnArchive)));
         },
         "\"backup/x.lod\" is not an MMVI or MMVIII LOD archive"},
        {[&] { fs::remove(backup + "lodpatch-backup.txt"); },
         "\"backup/lodpatch-backup.txt\" is missing; only a backup that 'lodpatch apply --backup' completed can be restored"},
        {[&] {
             ASSERT_TRUE(WriteWholeFile(backup + "lodpatch-backup.txt", manifest.substr(0, manifest.size() - 10)));
         },
         "\"backup/lodpatch-backup.txt\" is damaged at line 3; only a backup that 'lodpatch apply --backup' completed "
         "can be restored"},
    };
    for (const auto& [damage, message] : cases) {
        fs::remove_all(backup);
        fs::copy(m_game.Root() + "pristine", backup, fs::copy_options::recursive);
        damage();
        const Outcome restored = Lodpatch("restore backup --game-dir game");
        EXPECT_EQ(restored.status, 1) << message;
        // Every case ends with exactly this one line on stderr and nothing on stdout.
        EXPECT_EQ(restored.err, "lodpatch: " + message + "; nothing restored\n");
        EXPECT_EQ(restored.out, "");
        EXPECT_EQ(Archives(), patched) << message;
        EXPECT_EQ(m_game.DataFiles(), (std::vector<std::string>{"A.lod", "c.lod", "sub"})) << message;
    }
}

// The second archive cannot be restored (a folder holds its temporary file's
// name): the first, already restored, is put back. An archive missing from the
// data folder is refused before anything is written.
TEST_F(BackupRestoreTest, RestoreIsAllOrNothing)
{
    ASSERT_EQ(Lodpatch("apply --game-dir game --backup backup").status, 0);
    const auto patched = Archives();
    // A folder occupying the name of the restore's temporary file makes creating that file fail
    // with "File exists".
    fs::create_directory(m_game.DataDir() + "$$$temp.lod");

    const Outcome restored = Lodpatch("restore backup --game-dir game");
    EXPECT_EQ(restored.status, 1);
    EXPECT_EQ(restored.out, "");
    // First the system's reason for the failed write, then the assurance that every archive is as
    // it was.
    EXPECT_EQ(restored.err,
              "lodpatch: cannot write \"game/data/$$$temp.lod\": File exists\n"
              "lodpatch: every archive is as it was; nothing restored\n");
    EXPECT_EQ(Archives(), patched);
    // The blocking folder is the only extra name; no temporary file was left behind.
    EXPECT_EQ(m_game.DataFiles(), (std::vector<std::string>{"$$$temp.lod", "A.lod", "c.lod", "sub"}));

    fs::remove(m_game.DataDir() + "$$$temp.lod");
    // With A.lod gone from the data folder, restore refuses before writing anything, so sub/b.lod
    // stays patched.
    fs::remove(m_game.DataDir() + "A.lod");
    const Outcome missing = Lodpatch("restore backup --game-dir game");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "lodpatch: \"game/data/A.lod\" is not an archive in the data folder; nothing restored\n");
    EXPECT_EQ(m_game.ReadArchive("sub/b.lod"), patched.at("sub/b.lod"));
}

// A restore is one installation like any other: not while another runs.
TEST_F(BackupRestoreTest, RestoreChangesNothingWhileAnotherRunHoldsTheGame)
{
    ASSERT_EQ(Lodpatch("apply --game-dir game --backup backup").status, 0);
    const auto patched = Archives();
    // Takes an exclusive, non-blocking flock on the data folder, as another running installation
    // would hold it.
    const int folder = ::open(m_game.DataDir().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0);

    const Outcome restored = Lodpatch("restore backup --game-dir game");
    ::close(folder);
    EXPECT_EQ(restored.status, 1);
    // The program's own Czech message, compared byte for byte.
    EXPECT_EQ(restored.err, u8"Chyba: Instalace do této hry už probíhá. Počkejte, až skončí, a zkuste to znovu.\n");
    EXPECT_EQ(Archives(), patched);
}

// A SIGTERM that is pending when restore starts stops it before its first
// archive; it exits as a shell reports the signal, with nothing changed.
TEST_F(BackupRestoreTest, RestoreStopsOnSigtermWithNothingChanged)
{
    ASSERT_EQ(Lodpatch("apply --game-dir game --backup backup").status, 0);
    const auto patched = Archives();
    const std::string err = m_game.Root() + "restore.err";
    // The child blocks SIGTERM and then raises it, so the signal is pending but not delivered; the
    // blocked mask and pending signals carry across exec, so the program starts with SIGTERM
    // pending.
    const pid_t child = ::fork();
    if (child == 0) {
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        sigprocmask(SIG_BLOCK, &term, nullptr);
        ::raise(SIGTERM);
        // stderr goes to restore.err and the working directory becomes the root, so "backup" and
        // "game" resolve as in the other tests; 127 marks a failure of this setup.
        const int out = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (::chdir(m_game.Root().c_str()) != 0 || out < 0 || ::dup2(out, 2) < 0)
            ::_exit(127);
        ::execl(kLodpatch.c_str(), kLodpatch.c_str(), "restore", "backup", "--game-dir", "game", nullptr);
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // 143 is 128 + 15, the status a shell reports for SIGTERM; WIFEXITED must hold, so the program
    // exits with it itself rather than being killed by the signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 143) << status;
    EXPECT_EQ(ReadWholeFile(err), "lodpatch: interrupted\nlodpatch: every archive is as it was; nothing restored\n");
    EXPECT_EQ(Archives(), patched);
    EXPECT_EQ(m_game.DataFiles(), (std::vector<std::string>{"A.lod", "c.lod", "sub"}));
}

// Links planted where the backup writes are removed, never written through; a
// folder inside the backup that is a link is refused.
TEST_F(BackupRestoreTest, BackupIsNeverWrittenThroughALink)
{
    const std::string backup = m_game.Root() + "backup/";
    const std::string outside = m_game.Root() + "outside/";
    fs::create_directories(outside);
    fs::create_directories(backup + "sub");
    ASSERT_TRUE(WriteWholeFile(outside + "a", "outside a"));
    ASSERT_TRUE(WriteWholeFile(outside + "b", "outside b"));
    ASSERT_TRUE(WriteWholeFile(outside + "m", "outside m"));
    // Plants a symlink, a hard link and another symlink at the names the backup writes before its
    // final ones, each reaching a file outside the backup.
    fs::create_symlink(outside + "a", backup + "A.lod.partial");
    // A hard link looks like a plain file, so writing into it would change outside/b; it must be
    // removed like the symlinks.
    fs::create_hard_link(outside + "b", backup + "sub/b.lod.partial");
    fs::create_symlink(outside + "m", backup + "lodpatch-backup.txt.new");

    const Outcome applied = Lodpatch("apply --game-dir game --backup backup");
    EXPECT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(Backup("A.lod"), m_original.at("A.lod"));
    EXPECT_EQ(Backup("sub/b.lod"), m_original.at("sub/b.lod"));
    // Only the final names remain: every planted name was removed.
    EXPECT_EQ(BackupFiles(), (std::vector<std::string>{"A.lod", "lodpatch-backup.txt", "sub", "sub/b.lod"}));
    EXPECT_EQ(ReadWholeFile(outside + "a"), "outside a");
    EXPECT_EQ(ReadWholeFile(outside + "b"), "outside b");
    EXPECT_EQ(ReadWholeFile(outside + "m"), "outside m");

    ASSERT_EQ(Lodpatch("restore backup --game-dir game").status, 0);
    fs::remove_all(backup);
    fs::create_directories(backup);
    // Now sub inside the backup is itself a link to outside; apply must refuse and write neither
    // b.lod nor b.lod.partial there.
    fs::create_directory_symlink(outside, backup + "sub");
    const Outcome refused = Lodpatch("apply --game-dir game --backup backup");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("backup failed, nothing changed"), std::string::npos) << refused.err;
    EXPECT_EQ(Archives(), m_original);
    EXPECT_FALSE(FileExists(outside + "b.lod"));
    EXPECT_FALSE(FileExists(outside + "b.lod.partial"));
}

TEST_F(BackupRestoreTest, RestoreUsage)
{
    // Status 2 marks bad usage and comes with the usage line; 1 marks a run that fails, here
    // because the backup folder does not exist.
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
    // Each archive appears under its path on disk with how many of its entries the patch replaces,
    // e.g. 1 of A.lod's 2.
    EXPECT_EQ(dry.out,
              "Patch: RO7ZO.PTC\n"
              "game/data/A.lod: 1 of 2 entries to replace\n"
              "game/data/sub/b.lod: 1 of 1 entries to replace\n"
              "Dry run: the patch applies; nothing was written.\n");
    EXPECT_EQ(Archives(), m_original);
    EXPECT_EQ(m_game.DataFiles(), files);
    // The backup folder is not even created.
    EXPECT_FALSE(FileExists(m_game.Root() + "backup"));
}

TEST_F(BackupRestoreTest, DryRunJsonReportsADamagedArchive)
{
    const std::string& b = m_original.at("sub/b.lod");
    // Cutting one byte from sub/b.lod makes an entry reach past the end of the file.
    m_game.WriteArchive("sub/b.lod", b.substr(0, b.size() - 1));
    const Outcome dry = Lodpatch("apply --game-dir game --dry-run --json");
    EXPECT_EQ(dry.status, 1);
    // Two lines: a Czech message naming the archive in the patch's spelling, then the reason with
    // the full path on disk.
    EXPECT_EQ(dry.err,
              u8"Chyba: LOD soubor \"game/data/SUB/B.lod\" je poškozený.\n"
              "lodpatch: cannot read " +
                  m_game.Root() + "game/data/sub/b.lod: entry past the end of the file\n");
    // Both sections are listed; the damaged one has ok false and replacedCount 0, and backupDir is
    // null because no --backup was given.
    EXPECT_EQ(ParsedReport(dry), nlohmann::json::parse(u8R"({
  "ok": false,
  "command": "apply",
  "error": {
    "message": "LOD soubor \"game/data/SUB/B.lod\" je poškozený.",
    "path": "game/data/sub/b.lod",
    "reason": "entry past the end of the file"
  },
  "dryRun": true,
  "patch": "RO7ZO.PTC",
  "gameDir": "game/",
  "backupDir": null,
  "sections": [
    {
      "name": "a.LOD",
      "path": "game/data/A.lod",
      "entryCount": 2,
      "replacedCount": 1,
      "ok": true
    },
    {
      "name": "SUB\\B.lod",
      "path": "game/data/sub/b.lod",
      "entryCount": 1,
      "replacedCount": 0,
      "ok": false
    }
  ]
})"));
}

} // namespace
