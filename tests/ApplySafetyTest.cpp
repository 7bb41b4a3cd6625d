#include "CommandRun.h"
#include "Fixtures.h"
#include "GameFolder.h"
#include "PosixSystem.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kLodpatch = LODPATCH_EXE;
const std::string kBusy = u8"Chyba: Instalace do této hry už probíhá. Počkejte, až skončí, a zkuste to znovu.\n";

// The demo game and its patch, made by make-demo; what its data folder holds.
class ApplySafety : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RunIn(m_folder.Root(), std::string(MAKE_DEMO_EXE) + " demo").status, 0);
        m_before = DataFolder();
    }

    std::string Demo() const { return m_folder.Root() + "demo"; }
    std::string Data() const { return Demo() + "/game/Data/"; }

    std::map<std::string, std::string> DataFolder() const
    {
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& item : fs::directory_iterator(Data()))
            files[item.path().filename().string()] =
                item.is_regular_file() ? ReadWholeFile(item.path().string()) : "?";
        return files;
    }

    // Starts lodpatch with the arguments in the demo folder, its errors in a
    // file; its output too, or, with closedOutput, into a pipe nobody reads.
    pid_t Start(const std::vector<std::string>& args, int pendingSignal = 0, bool closedOutput = false) const
    {
        const pid_t child = ::fork();
        if (child != 0)
            return child;
        if (pendingSignal != 0) { // a signal that arrives as soon as lodpatch takes it
            sigset_t pending;
            sigemptyset(&pending);
            sigaddset(&pending, pendingSignal);
            sigprocmask(SIG_BLOCK, &pending, nullptr);
            ::raise(pendingSignal);
        }
        if (closedOutput) {
            int ends[2];
            if (::pipe(ends) != 0)
                ::_exit(127);
            ::close(ends[0]);
            ::dup2(ends[1], 1);
            std::signal(SIGPIPE, SIG_DFL); // as a shell starts a pipeline
        }
        if (::chdir(Demo().c_str()) != 0)
            ::_exit(127);
        const int out = ::open((m_folder.Root() + "started.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 2);
        std::vector<char*> argv{const_cast<char*>(kLodpatch.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(kLodpatch.c_str(), argv.data());
        ::_exit(127);
    }

    static int ExitOf(pid_t child)
    {
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }

    std::string StartedErr() const { return ReadWholeFile(m_folder.Root() + "started.err"); }

    CGameFolder m_folder;
    std::map<std::string, std::string> m_before;
};

// Two real processes on one game: this one holds the game's lock, as a
// running installation would; lodpatch is refused at once and changes nothing,
// and runs once the holder has let go.
TEST_F(ApplySafety, ASecondInstallationOnTheSameGameIsRefusedAtOnce)
{
    CPosixSystem holder;
    std::unique_ptr<ISystem::Lock> lock;
    ASSERT_EQ(holder.LockFolder(Data(), lock), ISystem::LockState::Locked);

    const Outcome second = RunIn(Demo(), kLodpatch + " apply --game-dir game");
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, kBusy);
    EXPECT_EQ(second.out.find("Upravuje"), std::string::npos) << second.out;
    EXPECT_EQ(DataFolder(), m_before);

    lock.reset();
    const Outcome third = RunIn(Demo(), kLodpatch + " apply --game-dir game");
    EXPECT_EQ(third.status, 0) << third.err;
}

// Ctrl-C, SIGTERM and a closed terminal (SIGHUP) stop the run alike.
TEST_F(ApplySafety, AStopSignalLeavesTheGameAsItWas)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EQ(ExitOf(Start({"apply", "--game-dir", "game"}, signal)), 128 + signal);
        EXPECT_EQ(StartedErr(), "lodpatch: interrupted; every archive is as it was\n") << signal;
        EXPECT_EQ(DataFolder(), m_before) << signal;
    }
}

// lodpatch apply | head -n 0: the write fails instead of killing the run;
// the installation ends whole and the exit status tells that the output was
// lost.
TEST_F(ApplySafety, AClosedOutputPipeNeverLeavesTheGameMixed)
{
    ASSERT_EQ(RunIn(m_folder.Root(), std::string(MAKE_DEMO_EXE) + " reference").status, 0);
    const std::string reference = m_folder.Root() + "reference";
    ASSERT_EQ(RunIn(reference, kLodpatch + " apply --game-dir game").status, 0);

    EXPECT_EQ(ExitOf(Start({"apply", "--game-dir", "game"}, 0, true)), 1);
    EXPECT_EQ(StartedErr().rfind("lodpatch: cannot write the output", 0), 0u) << StartedErr();
    for (const char* name : {"events.lod", "icons.lod"})
        EXPECT_EQ(ReadWholeFile(Data() + name), ReadWholeFile(reference + "/game/Data/" + name)) << name;
    EXPECT_EQ(DataFolder().size(), m_before.size());
}

// A backup among the files it guards would be refused by the next check, or,
// in the data folder itself, would keep nothing.
TEST_F(ApplySafety, ABackupFolderInsideTheDataFolderIsRefused)
{
    for (const char* backup : {"game/Data", "game/Data/", "game/Data/backup", "game/Data/../Data/backup"}) {
        const Outcome outcome = RunIn(Demo(), kLodpatch + " apply --game-dir game --backup " + backup);
        EXPECT_EQ(outcome.status, 1) << backup;
        EXPECT_NE(outcome.err.find("lies inside the data folder"), std::string::npos) << outcome.err;
        EXPECT_EQ(DataFolder(), m_before) << backup;
    }
}

// A run killed after it replaced events.lod: the backup is taken once the
// next run has put the original back, never of the half-translated game.
TEST_F(ApplySafety, ABackupAfterACrashHoldsTheOriginals)
{
    fs::create_hard_link(Data() + "events.lod", Data() + "$$$keep0.lod");
    const std::string list = std::string(1, '\x0a') + std::string(3, '\0') + "events.lod";
    std::ofstream(Data() + "$$$keep.lst", std::ios::binary) << list;
    fs::remove(Data() + "events.lod");
    std::ofstream(Data() + "events.lod", std::ios::binary) << "half translated";

    const Outcome outcome = RunIn(Demo(), kLodpatch + " apply --game-dir game --backup backup");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    for (const char* name : {"events.lod", "icons.lod"})
        EXPECT_EQ(ReadWholeFile(Demo() + "/backup/" + name), m_before[name]) << name;
    EXPECT_EQ(RunIn(Demo(), kLodpatch + " restore backup --game-dir game").status, 0);
    EXPECT_EQ(DataFolder(), m_before);
}

// The backup copies and the restored archives are the player's files, as
// an installation's new archives are: mode and owner.
TEST_F(ApplySafety, BackupAndRestoreKeepModeAndOwner)
{
    const std::string events = Data() + "events.lod";
    ASSERT_EQ(::chmod(events.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(events.c_str(), 65534, 65534), 0);
    }
    const auto expectPlayers = [&](const std::string& path) {
        struct stat info;
        ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
        EXPECT_EQ(info.st_mode & 07777, 0640u) << path;
        if (root) {
            EXPECT_EQ(info.st_uid, 65534u) << path;
        }
    };
    ASSERT_EQ(RunIn(Demo(), kLodpatch + " apply --game-dir game --backup backup").status, 0);
    expectPlayers(Demo() + "/backup/events.lod");
    expectPlayers(events);
    ASSERT_EQ(RunIn(Demo(), kLodpatch + " restore backup --game-dir game").status, 0);
    expectPlayers(events);
    EXPECT_EQ(ReadWholeFile(events), m_before["events.lod"]);
}

// A patch naming an archive below a folder that is a link out of the game:
// refused before anything is written, and the file out there untouched.
TEST_F(ApplySafety, AnArchiveBehindALinkedFolderIsNeverReplaced)
{
    const std::string outside = m_folder.Root() + "outside";
    fs::create_directory(outside);
    fs::copy_file(Data() + "icons.lod", outside + "/icons.lod");
    fs::create_directory_symlink(outside, Data() + "sub");
    const std::string patch = ReadWholeFile(Demo() + "/RO7ZO.PTC");
    CPatchWriter linked;
    linked.AddSection("sub\\icons.lod");
    linked.Add(PatchEntryOf("anything", "new"));
    ASSERT_TRUE(WriteWholeFile(Demo() + "/linked.ptc", linked.Build()));

    const Outcome outcome = RunIn(Demo(), kLodpatch + " apply --game-dir game --patch linked.ptc");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("a folder on its way is a link"), std::string::npos) << outcome.err;
    EXPECT_EQ(ReadWholeFile(outside + "/icons.lod"), m_before["icons.lod"]);
}

TEST_F(ApplySafety, AFifoNamedLikeAnArchiveIsNeverOpened)
{
    const std::string icons = Data() + "icons.lod";
    ASSERT_EQ(std::remove(icons.c_str()), 0);
    ASSERT_EQ(::mkfifo(icons.c_str(), 0600), 0);
    m_before = DataFolder();
    for (const char* dryRun : {"", " --dry-run"}) {
        const Outcome outcome = RunIn(Demo(), kLodpatch + " apply --game-dir game" + dryRun);
        EXPECT_EQ(outcome.status, 1) << dryRun;
        EXPECT_NE(outcome.err.find(u8"Nelze otevřít LOD soubor"), std::string::npos) << outcome.err;
        EXPECT_EQ(DataFolder(), m_before);
    }
}

TEST_F(ApplySafety, TheNewArchiveKeepsTheOldOnesMode)
{
    const std::string events = Data() + "events.lod";
    ASSERT_EQ(::chmod(events.c_str(), 0640), 0);
    ASSERT_EQ(RunIn(Demo(), kLodpatch + " apply --game-dir game").status, 0);
    struct stat info;
    ASSERT_EQ(::stat(events.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_NE(ReadWholeFile(events), m_before["events.lod"]);
}

} // namespace
