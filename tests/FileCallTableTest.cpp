#include "CallFault.h"
#include "Fixtures.h"
#include "PatchRun.h"
#include "Originals.h"
#include "ReplaceJournal.h"
#include "Uninstall.h"

#include <filesystem>
#include <functional>
#include <set>

#ifndef _WIN32
#include "PowerCut.h"

#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Every file-system call of an installation (the program's own path: the
// patch step, its journal, the platform's system) failed in turn, and the
// process killed in turn just before it; then every call of the next run's
// recovery failed in turn from each state a kill can leave. After each, and
// after the next run, every archive is old or new, byte for byte, and the
// result says which; nothing of the run's is left. With hard links and, as on
// FAT, without (the originals kept as copies).
class FileCallTable : public PatchRun, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        if (!GetParam())
            m_system.SetNoHardLinks();
        m_game.WriteArchive("a.lod",
                            LodOf(LodVariant::MMVIII, {LodEntryOf("x", "old x", 1), LodEntryOf("y", "y", 2)}));
        m_game.WriteArchive("b.lod", LodOf(LodVariant::MMVI, {LodEntryOf("x", "old x", 3), LodEntryOf("z", "z", 4)}));
        m_game.WriteArchive("c.lod", LodOf(LodVariant::MMVIII, {LodEntryOf("w", "w", 5), LodEntryOf("x", "old", 6)}));
        CPatchWriter patch;
        for (const char* name : {"a.lod", "b.lod", "c.lod"}) {
            patch.AddSection(name);
            patch.Add(PatchEntryOf("x", std::string("new x of ") + name));
        }
        m_game.WritePatch(patch.Build());
        m_old = Folder();
        ASSERT_TRUE(Apply());
        m_new = Folder();
        ASSERT_NE(m_new, m_old);
    }

    FolderBytes Folder() const { return ReadFolder(m_game.DataDir()); }

    // The next run's first step, under its lock.
    bool Recover()
    {
        CReplaceJournal journal(m_system);
        return journal.Recover(m_game.DataDir());
    }

    // Old or new as a whole, and nothing else in the folder.
    void ExpectOldOrNew(const std::string& when)
    {
        const FolderBytes now = Folder();
        EXPECT_TRUE(now == m_old || now == m_new) << when;
    }

    // Every archive old or new on its own, whatever else lies beside them.
    void ExpectEachOldOrNew(const std::string& when)
    {
        const FolderBytes now = Folder();
        for (const auto& [name, bytes] : m_old)
            EXPECT_TRUE(now.count(name) && (now.at(name) == bytes || now.at(name) == m_new.at(name)))
                << name << " " << when;
    }

    // Recovery from this state failed at each of its calls, then run whole;
    // and, when no call is left to fail, run whole at once.
    void RecoverFailingEachCall(const FolderBytes& state, const std::string& when)
    {
        for (int k = 1;; ++k) {
            WriteFolder(m_game.DataDir(), state);
            int calls = 0;
            {
                const CCallFault fault(k);
                Recover();
                calls = fault.Calls();
            }
            ExpectEachOldOrNew(when + ", recovery failed at call " + std::to_string(k));
            EXPECT_TRUE(Recover());
            ExpectOldOrNew(when + ", recovery failed at call " + std::to_string(k) + ", then the next");
            if (calls < k)
                break;
        }
    }

    // The game as it was, with no originals kept.
    void StartOld()
    {
        WriteFolder(m_game.DataDir(), m_old);
        std::error_code error;
        std::filesystem::remove_all(COriginals::ProgramFolderOf(m_game.GameDir()), error);
    }

    // A game left new with its originals kept (a run that could not keep
    // them goes on without): the uninstall brings the old one back.
    // With a power cut alone nothing keeps them from being kept: they must be there.
    void ExpectUninstallGivesOld(const std::string& when, bool mustBeKept = false)
    {
        const bool kept = FileExists(COriginals::FolderOf(m_game.GameDir()) + CBackupManifest::kFileName);
        EXPECT_TRUE(kept || !mustBeKept) << "the originals are lost, " << when;
        if (!kept)
            return;
        {
            CUninstall uninstall(m_system, m_game.GameDir());
            ASSERT_TRUE(uninstall.Check()) << uninstall.Message() << " " << when;
            ASSERT_TRUE(uninstall.PutBack(true)) << uninstall.Message() << " " << when;
        }
        EXPECT_EQ(Folder(), m_old) << when;
    }

#ifndef _WIN32
    // `run` in a forked process with the power cut at call k: its outcome,
    // kDone or kFailed when it came to its end (and the cut just after).
    static constexpr int kDone = 90;
    static constexpr int kFailed = 91;
    int CutOffAt(int k, const std::function<bool()>& run, int failed = 0)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            CPowerCut cut(m_game.GameDir(), k, failed);
            const bool done = run();
            cut.CutAtTheEnd(done ? kDone : kFailed);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
#endif

    FolderBytes m_old;
    FolderBytes m_new;
};

TEST_P(FileCallTable, ApplyAtEveryCall)
{
    std::set<FolderBytes> killedStates;
    int k = 1;
    for (;; ++k) {
        WriteFolder(m_game.DataDir(), m_old);
        m_log.clear();
        FolderBytes killed;
        bool applied = false;
        int calls = 0;
        {
            const CCallFault fault(k, CCallFault::Mode::Fail, [&] { killed = Folder(); });
            applied = Apply();
            calls = fault.Calls();
        }
        if (calls < k) {
            EXPECT_TRUE(applied);
            break;
        }
        const std::string when = "call " + std::to_string(k) + " failed";
        ExpectEachOldOrNew(when);
        if (applied) { // new already, before any next run
            const FolderBytes now = Folder();
            for (const auto& [name, bytes] : m_new)
                EXPECT_TRUE(now.count(name) && now.at(name) == bytes) << name << " " << when;
        }
        EXPECT_TRUE(Recover()) << when;
        EXPECT_EQ(Folder(), applied ? m_new : m_old) << when;

        // Killed there instead: most calls leave a state an earlier one left.
        if (killedStates.insert(killed).second)
            RecoverFailingEachCall(killed, "killed at call " + std::to_string(k));
    }
    EXPECT_GT(k, 20) << "too few calls counted";
}

#ifndef _WIN32
// A real kill -9 at each call: the forked run ends there, with no destructor
// run and no buffer flushed.
TEST_P(FileCallTable, ApplyKilledAtEveryCall)
{
    constexpr int kPastTheEnd = 96;
    int k = 1;
    for (;; ++k) {
        WriteFolder(m_game.DataDir(), m_old);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const CCallFault fault(k, CCallFault::Mode::Kill);
            const bool applied = Apply();
            ::_exit(fault.Calls() < k ? kPastTheEnd : applied ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == kPastTheEnd)
            break;
        ASSERT_EQ(WEXITSTATUS(status), CCallFault::kKilled);
        EXPECT_TRUE(Recover()) << "killed at call " << k;
        ExpectOldOrNew("killed at call " + std::to_string(k));
    }
    EXPECT_GT(k, 20) << "too few calls counted";
}
#endif

#ifndef _WIN32
// A power cut at each call of an installation, and just after it: whatever
// the syncs had not yet put on the disk is lost. After the next run's
// recovery every archive is old or new as a whole, new when the run had
// ended well; and a game left new has its originals, which the uninstall
// puts back.
TEST_P(FileCallTable, ApplyCutOffAtEveryCall)
{
    for (int k = 1;; ++k) {
        StartOld();
        const int status = CutOffAt(k, [&] { return Apply(); });
        const std::string when = "cut off at call " + std::to_string(k) + ", status " + std::to_string(status);
        ASSERT_TRUE(status == CPowerCut::kCut || status == kDone) << when;
        EXPECT_TRUE(Recover()) << when;
        const FolderBytes now = Folder();
        EXPECT_TRUE(now == m_old || now == m_new) << when;
        if (status == kDone) {
            EXPECT_EQ(now, m_new) << when;
        }
        if (now == m_new)
            ExpectUninstallGivesOld(when, true);
        if (status == kDone)
            break;
    }
}

// The same for the uninstall: the game old or new after the next run, old
// when the uninstall had ended well, and the uninstall still possible while
// it is new.
TEST_P(FileCallTable, UninstallCutOffAtEveryCall)
{
    for (int k = 1;; ++k) {
        StartOld();
        ASSERT_TRUE(Apply());
        const int status = CutOffAt(k, [&] {
            CUninstall uninstall(m_system, m_game.GameDir());
            return uninstall.Check() && uninstall.PutBack(true);
        });
        const std::string when = "cut off at call " + std::to_string(k) + ", status " + std::to_string(status);
        ASSERT_TRUE(status == CPowerCut::kCut || status == kDone) << when;
        EXPECT_TRUE(Recover()) << when;
        const FolderBytes now = Folder();
        EXPECT_TRUE(now == m_old || now == m_new) << when;
        if (status == kDone) {
            EXPECT_EQ(now, m_old) << when;
        }
        if (now == m_new)
            ExpectUninstallGivesOld(when, true);
        if (status == kDone)
            break;
    }
}

// A call failed, then the power cut at each of the calls that undo it (a
// failed commit whose mark reached the disk: the mark must be cleared on the
// disk before the first archive goes back). After the next run's recovery
// the game is old or new as a whole, and a game left new keeps its
// originals. With hard links only: the copies' run has the same rollback.
TEST_P(FileCallTable, ApplyFailedThenCutOff)
{
    constexpr int kUndoingCalls = 16;
    if (!GetParam())
        GTEST_SKIP() << "the same rollback as with hard links";
    for (int m = 1;; ++m) {
        StartOld();
        int calls = 0;
        {
            const CCallFault fault(m);
            Apply();
            calls = fault.Calls();
        }
        if (calls < m)
            break;
        for (int k = m + 1; k <= std::min(calls, m + kUndoingCalls); ++k) {
            StartOld();
            const int status = CutOffAt(
                k, [&] { return Apply(); }, m);
            const std::string when = "call " + std::to_string(m) + " failed, cut off at call " + std::to_string(k) +
                                     ", status " + std::to_string(status);
            ASSERT_TRUE(status == CPowerCut::kCut || status == kDone || status == kFailed) << when;
            EXPECT_TRUE(Recover()) << when;
            const FolderBytes now = Folder();
            EXPECT_TRUE(now == m_old || now == m_new) << when;
            if (now == m_new)
                ExpectUninstallGivesOld(when);
        }
    }
}
#endif

#ifndef _WIN32
// A second failure while the first one's rollback runs (a put-back refused,
// the mark's clearing failed): every archive old or new, and after the next
// run's recovery the game old or new as a whole; a game left new keeps its
// originals. The second failure comes within the calls that follow the
// first, where its undoing runs: every pair would take minutes. With hard
// links only: the copies' run has the same rollback. Natively only: under
// 32-bit Wine it takes about 2.5 minutes, and the Win32 system's calls are
// failed one at a time by the tables above.
TEST_P(FileCallTable, ApplyFailingTwice)
{
    constexpr int kUndoingCalls = 16;
    if (!GetParam())
        GTEST_SKIP() << "the same rollback as with hard links";
    for (int k = 1;; ++k) {
        StartOld();
        int calls = 0;
        {
            const CCallFault fault(k);
            Apply();
            calls = fault.Calls();
        }
        if (calls < k)
            break;
        for (int m = k + 1; m <= std::min(calls, k + kUndoingCalls); ++m) {
            StartOld();
            {
                const CCallFault fault(k, CCallFault::Mode::Fail, {}, m);
                Apply();
            }
            const std::string when = "calls " + std::to_string(k) + " and " + std::to_string(m) + " failed";
            ExpectEachOldOrNew(when);
            EXPECT_TRUE(Recover()) << when;
            const FolderBytes now = Folder();
            EXPECT_TRUE(now == m_old || now == m_new) << when;
            if (now == m_new)
                ExpectUninstallGivesOld(when);
        }
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(, FileCallTable, testing::Values(true, false), [](const testing::TestParamInfo<bool>& info) {
    return info.param ? "HardLinks" : "Copies";
});

} // namespace
