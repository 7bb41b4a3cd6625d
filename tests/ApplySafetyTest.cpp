#include "CommandRun.h"
#include "GameFolder.h"
#include "PosixSystem.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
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

    // Starts lodpatch with the arguments in the demo folder, its output in files.
    pid_t Start(const std::vector<std::string>& args, bool termPending = false) const
    {
        const pid_t child = ::fork();
        if (child != 0)
            return child;
        if (termPending) { // a SIGTERM that arrives as soon as lodpatch takes it
            sigset_t term;
            sigemptyset(&term);
            sigaddset(&term, SIGTERM);
            sigprocmask(SIG_BLOCK, &term, nullptr);
            ::raise(SIGTERM);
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

TEST_F(ApplySafety, SigtermStopsTheRunAndLeavesTheGameAsItWas)
{
    EXPECT_EQ(ExitOf(Start({"apply", "--game-dir", "game"}, true)), 143);
    EXPECT_EQ(StartedErr(), "lodpatch: interrupted; every archive is as it was\n");
    EXPECT_EQ(DataFolder(), m_before);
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
