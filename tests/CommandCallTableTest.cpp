#include "CallFault.h"
#include "FileCalls.h"
#include "Command.h"
#include "Fixtures.h"
#include "GameFolder.h"
#include "NativeSystem.h"
#include "PowerCut.h"
#include "ReplaceJournal.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kPastTheEnd = 96;

// lodpatch apply --backup and lodpatch restore with every file-system call of
// the engine and the platform failed in turn, and killed in turn (a forked
// run, ended there as kill -9 would). After each, and after the next run's
// recovery, every archive is old or new, byte for byte; the exit status says
// which; nothing of the run's is left in the data folder.
class CommandCallTable : public testing::Test {
protected:
    void SetUp() override
    {
        m_game.WriteArchive("a.lod",
                            LodOf(LodVariant::MMVIII, {LodEntryOf("x", "old x", 1), LodEntryOf("y", "y", 2)}));
        m_game.WriteArchive("b.lod", LodOf(LodVariant::MMVI, {LodEntryOf("x", "old x", 3)}));
        CPatchWriter patch;
        for (const char* name : {"a.lod", "b.lod"}) {
            patch.AddSection(name);
            patch.Add(PatchEntryOf("x", std::string("new x of ") + name));
        }
        m_game.WritePatch(patch.Build());
        m_old = Data();
        ASSERT_EQ(Run(kApplyCommand, {"--backup", Backup()}, INT_MAX, CCallFault::Mode::Fail), kPastTheEnd);
        m_new = Data();
        m_backup = ReadFolder(Backup());
        ASSERT_NE(m_new, m_old);
    }

    FolderBytes Data() const { return ReadFolder(m_game.DataDir()); }
    std::string Backup() const { return m_game.Root() + "backup"; }
    std::string Originals() const { return m_game.GameDir() + "NaVU/original"; }

    // lodpatch restore `from` in a child process with its k-th seek failed:
    // its exit status (kPastTheEnd when seek k never came and it succeeded)
    // and what it wrote on stdout.
    int RunFailingSeek(const std::string& from, int k, std::string& out) const
    {
        static int s_seeks = 0;
        static int s_target = 0;
        s_seeks = 0;
        s_target = k;
        const std::string said = m_game.Root() + "said.txt";
        const pid_t child = ::fork();
        if (child == 0) {
            const int file = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(file, 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            CFileCalls::SetHook(
                [](const char* call) { return std::strcmp(call, "seek") != 0 || ++s_seeks != s_target; });
            const int status = kRestoreCommand.run({from, "--game-dir", m_game.GameDir()});
            std::fflush(stdout);
            ::_exit(s_seeks < k ? (status == 0 ? kPastTheEnd : 95) : status);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        out = ReadWholeFile(said);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The command in a child process, its output discarded, with call k
    // failed or killed: its exit status, or kPastTheEnd when call k never
    // came and the command succeeded.
    int Run(const Command& command, std::vector<std::string> args, int k, CCallFault::Mode mode) const
    {
        args.insert(args.end(), {"--game-dir", m_game.GameDir(), "-q"});
        if (&command == &kApplyCommand)
            args.insert(args.end(), {"--patch", m_game.PatchPath()});
        const pid_t child = ::fork();
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const CCallFault fault(k, mode);
            const int status = command.run(args);
            ::_exit(fault.Calls() < k ? (status == 0 ? kPastTheEnd : 95) : status);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The next run's first step.
    void Recover()
    {
        CNativeSystem system;
        CReplaceJournal journal(system);
        EXPECT_TRUE(journal.Recover(m_game.DataDir()));
    }

    // Runs the command failing, then killing, each call k from `start`: after
    // the next run's recovery the archives are `done` when the command
    // succeeded, `undone` when it failed, one or the other when it was
    // killed; `check` looks at whatever else a status promises.
    template <class Check>
    void EveryCall(const Command& command, const std::vector<std::string>& args, const FolderBytes& start,
                   const FolderBytes& backup, const FolderBytes& done, const FolderBytes& undone, Check&& check)
    {
        for (CCallFault::Mode mode : {CCallFault::Mode::Fail, CCallFault::Mode::Kill}) {
            int k = 1;
            for (;; ++k) {
                WriteFolder(m_game.DataDir(), start);
                fs::remove_all(Backup());
                if (!backup.empty()) {
                    fs::create_directory(Backup());
                    WriteFolder(Backup(), backup);
                }
                const int status = Run(command, args, k, mode);
                if (status == kPastTheEnd)
                    break;
                const std::string when = (mode == CCallFault::Mode::Fail ? "failed at call " : "killed at call ") +
                                         std::to_string(k) + ", status " + std::to_string(status);
                Recover();
                const FolderBytes after = Data();
                if (mode == CCallFault::Mode::Kill) {
                    EXPECT_TRUE(after == done || after == undone) << when;
                    continue;
                }
                EXPECT_TRUE(status == 0 || status == 1) << when;
                EXPECT_TRUE(after == (status == 0 ? done : undone)) << when;
                check(status, when);
            }
            EXPECT_GT(k, 20) << "too few calls counted";
        }
    }

    CGameFolder m_game;
    FolderBytes m_old;
    FolderBytes m_new;
    FolderBytes m_backup;
};

TEST_F(CommandCallTable, ApplyWithBackupAtEveryCall)
{
    EveryCall(kApplyCommand, {"--backup", Backup()}, m_old, {}, m_new, m_old,
              [&](int status, const std::string& when) {
                  // A backup is complete, its manifest written last, or has none; no
                  // copy is left half made.
                  const FolderBytes backup = ReadFolder(Backup());
                  EXPECT_TRUE(status != 0 || backup == m_backup) << when;
                  EXPECT_TRUE(backup.count("lodpatch-backup.txt") == 0 || backup == m_backup) << when;
                  for (const auto& [name, bytes] : backup)
                      EXPECT_EQ(name.find(".partial"), std::string::npos) << name << " " << when;
              });
}

TEST_F(CommandCallTable, RestoreAtEveryCall)
{
    EveryCall(kRestoreCommand, {Backup()}, m_new, m_backup, m_old, m_new, [](int, const std::string&) {});
}

// The seek that finds a file's size failed, each in turn, while a backup and
// an installation's originals are restored: a size the system does not give
// is never taken as 0. Restored means every archive as it was, byte for byte;
// else every one stays new and no line says "Restored".
TEST_F(CommandCallTable, RestoreWhoseSeekFails)
{
    ASSERT_EQ(ReadFolder(Originals()).size(), 3u) << "two originals and the manifest";
    for (const std::string& from : {Backup(), Originals()}) {
        int k = 1;
        for (;; ++k) {
            // The originals as an installation keeps them: their write times count.
            WriteFolder(m_game.DataDir(), m_old);
            fs::remove_all(m_game.GameDir() + "NaVU");
            ASSERT_EQ(Run(kApplyCommand, {}, INT_MAX, CCallFault::Mode::Fail), kPastTheEnd);
            WriteFolder(Backup(), m_backup);
            std::string out;
            const int status = RunFailingSeek(from, k, out);
            const std::string when =
                from + ", seek " + std::to_string(k) + " failed, status " + std::to_string(status) + ", said: " + out;
            if (status == kPastTheEnd)
                break;
            Recover();
            EXPECT_EQ(Data(), status == 0 ? m_old : m_new) << when;
            EXPECT_EQ(out.find("Restored") != std::string::npos, status == 0) << when;
        }
        EXPECT_GT(k, 2) << "too few seeks counted";
    }
}

// A power cut at each call of lodpatch restore, from a backup and from an
// installation's originals, and just after its last: whatever the syncs had
// not put on the disk is lost. After the next run's recovery the game is old
// or new as a whole, old when the restore had ended well; a game left new can
// still be restored from where it came.
TEST_F(CommandCallTable, RestoreCutOffAtEveryCall)
{
    constexpr int kDone = 90;
    constexpr int kFailed = 91;
    for (const std::string& from : {Backup(), Originals()}) {
        int k = 1;
        for (;; ++k) {
            WriteFolder(m_game.DataDir(), m_old);
            fs::remove_all(m_game.GameDir() + "NaVU");
            ASSERT_EQ(Run(kApplyCommand, {}, INT_MAX, CCallFault::Mode::Fail), kPastTheEnd);
            WriteFolder(Backup(), m_backup);
            const pid_t child = ::fork();
            if (child == 0) {
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 1);
                ::dup2(null, 2);
                CPowerCut cut(m_game.Root(), k);
                const int status = kRestoreCommand.run({from, "--game-dir", m_game.GameDir()});
                cut.CutAtTheEnd(status == 0 ? kDone : kFailed);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            const std::string when =
                from + ", cut off at call " + std::to_string(k) + ", status " + std::to_string(status);
            ASSERT_TRUE(status == CPowerCut::kCut || status == kDone) << when;
            Recover();
            const FolderBytes now = Data();
            EXPECT_TRUE(now == m_old || now == m_new) << when;
            if (status == kDone) {
                EXPECT_EQ(now, m_old) << when;
                break;
            }
            if (now == m_new) {
                EXPECT_EQ(Run(kRestoreCommand, {from}, INT_MAX, CCallFault::Mode::Fail), kPastTheEnd) << when;
                EXPECT_EQ(Data(), m_old) << when;
            }
        }
        EXPECT_GT(k, 20) << "too few calls counted";
    }
}

} // namespace
