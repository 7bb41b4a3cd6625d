#include "CallFault.h"
#include "FakeSystem.h"
#include "GameFolder.h"
#include "LodWriter.h"
#include "ReplaceJournal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Three archives, one in a subfolder; each run replaces them with new bytes,
// with links or (as on FAT) with copies as the kept originals.
class ReplaceJournal : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        fs::create_directory(m_game.DataDir() + "sub");
        for (const std::string& name : Names())
            m_game.WriteArchive(name, "old " + name);
        if (!GetParam())
            m_system.SetNoHardLinks();
    }

    static std::vector<std::string> Names()
    {
        return {"a.lod", "b.lod", std::string("sub") + kPathSeparator + "c.lod"};
    }
    std::string Folder() const { return m_game.DataDir(); }

    // Writes the new bytes aside and replaces the archive through the journal.
    bool ReplaceWithNew(CReplaceJournal& journal, const std::string& name, const std::string& bytes)
    {
        const std::string temp = Folder() + "$$$temp.lod";
        return WriteWholeFile(temp, bytes) && journal.Replace(temp, Folder() + name);
    }

    std::map<std::string, std::string> Archives() const
    {
        std::map<std::string, std::string> bytes;
        for (const std::string& name : Names())
            bytes[name] = m_game.ReadArchive(name);
        return bytes;
    }

    std::map<std::string, std::string> All(const std::string& prefix) const
    {
        std::map<std::string, std::string> bytes;
        for (const std::string& name : Names())
            bytes[name] = prefix + name;
        return bytes;
    }

    // Only the archives and the subfolder: nothing kept, no list.
    void ExpectNothingLeft() const
    {
        EXPECT_EQ(m_game.DataFiles(), (std::vector<std::string>{"a.lod", "b.lod", "sub"}));
    }

    CGameFolder m_game;
    std::vector<std::string> m_log;
    CFakeSystem m_system{m_log};
};

TEST_P(ReplaceJournal, CommitKeepsTheNewArchivesAndLeavesNothing)
{
    CReplaceJournal journal(m_system);
    ASSERT_TRUE(journal.Recover(Folder()));
    journal.Begin(Folder());
    for (const std::string& name : Names())
        ASSERT_TRUE(ReplaceWithNew(journal, name, "new " + name));
    ASSERT_TRUE(ReplaceWithNew(journal, "a.lod", "newer a.lod")); // a second section for one archive
    ASSERT_TRUE(journal.Commit());
    auto expected = All("new ");
    expected["a.lod"] = "newer a.lod";
    EXPECT_EQ(Archives(), expected);
    ExpectNothingLeft();
}

TEST_P(ReplaceJournal, RollBackPutsBackEveryArchiveThatWasReplaced)
{
    {
        CReplaceJournal journal(m_system);
        journal.Begin(Folder());
        ASSERT_TRUE(ReplaceWithNew(journal, "a.lod", "new a"));
        ASSERT_TRUE(ReplaceWithNew(journal, "a.lod", "newer a"));
        ASSERT_TRUE(ReplaceWithNew(journal, Names()[2], "new c"));
        ASSERT_TRUE(journal.RollBack());
        EXPECT_EQ(Archives(), All("old "));
        ExpectNothingLeft();
        journal.Begin(Folder());
        ASSERT_TRUE(ReplaceWithNew(journal, "b.lod", "new b"));
    } // the destructor ends a run left open by rolling it back
    EXPECT_EQ(Archives(), All("old "));
    ExpectNothingLeft();
}

TEST_P(ReplaceJournal, AFailedPutBackIsFinishedByTheNextRecover)
{
    CReplaceJournal journal(m_system);
    journal.Begin(Folder());
    ASSERT_TRUE(ReplaceWithNew(journal, "a.lod", "new a"));
    ASSERT_TRUE(ReplaceWithNew(journal, "b.lod", "new b"));
    m_system.FailMoveNumber(2); // latest first: b goes back, a does not
    EXPECT_FALSE(journal.RollBack());
    EXPECT_EQ(journal.FailedPath(), Folder() + "a.lod");
    EXPECT_EQ(m_game.ReadArchive("b.lod"), "old b.lod");

    CReplaceJournal next(m_system);
    ASSERT_TRUE(next.Recover(Folder()));
    EXPECT_EQ(Archives(), All("old "));
    ExpectNothingLeft();
}

#ifndef _WIN32
// A real crash: the process dies between replacements, with no destructor run.
TEST_P(ReplaceJournal, RecoverPutsBackWhatACrashedRunReplaced)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CReplaceJournal journal(m_system);
        journal.Begin(Folder());
        const bool replaced = ReplaceWithNew(journal, "a.lod", "new a") && ReplaceWithNew(journal, "b.lod", "new b");
        ::_exit(replaced ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(m_game.ReadArchive("b.lod"), "new b");

    CReplaceJournal next(m_system);
    ASSERT_TRUE(next.Recover(Folder()));
    EXPECT_EQ(Archives(), All("old "));
    ExpectNothingLeft();
}
#endif

TEST_P(ReplaceJournal, ARecordNamingAFileOutsideTheFolderIsNotFollowed)
{
    ASSERT_TRUE(WriteWholeFile(m_game.GameDir() + "outside.lod", "outside"));
    const std::string name = std::string("..") + kPathSeparator + "outside.lod";
    ASSERT_TRUE(WriteWholeFile(Folder() + "$$$keep.lst", BytesOfU32(static_cast<std::uint32_t>(name.size())) + name));
    ASSERT_TRUE(WriteWholeFile(Folder() + "$$$keep0.lod", "planted"));
    CReplaceJournal journal(m_system);
    EXPECT_TRUE(journal.Recover(Folder()));
    EXPECT_EQ(ReadWholeFile(m_game.GameDir() + "outside.lod"), "outside");
    ExpectNothingLeft();
}

// A list that ends in a commit mark it cannot prove (zeros a crash left at
// its end, or a mark a rollback cleared) is a run to roll back; one with the
// proven mark, a run to finish.
TEST_P(ReplaceJournal, OnlyAProvenCommitMarkKeepsTheNewArchives)
{
    const std::string record = BytesOfU32(5) + "a.lod";
    for (const std::string& mark :
         {BytesOfU32(0), BytesOfU32(0) + BytesOfU32(0) + BytesOfU32(1), BytesOfU32(0) + "DONE" + BytesOfU32(2)}) {
        m_game.WriteArchive("a.lod", "new a.lod");
        ASSERT_TRUE(WriteWholeFile(Folder() + "$$$keep0.lod", "old a.lod"));
        ASSERT_TRUE(WriteWholeFile(Folder() + "$$$keep.lst", record + mark));
        CReplaceJournal journal(m_system);
        ASSERT_TRUE(journal.Recover(Folder()));
        EXPECT_EQ(Archives(), All("old "));
        ExpectNothingLeft();
    }
    m_game.WriteArchive("a.lod", "new a.lod");
    ASSERT_TRUE(WriteWholeFile(Folder() + "$$$keep0.lod", "old a.lod"));
    ASSERT_TRUE(WriteWholeFile(Folder() + "$$$keep.lst", record + BytesOfU32(0) + "DONE" + BytesOfU32(1)));
    CReplaceJournal journal(m_system);
    ASSERT_TRUE(journal.Recover(Folder()));
    EXPECT_EQ(m_game.ReadArchive("a.lod"), "new a.lod");
    ExpectNothingLeft();
}

// The commit mark written but its sync failed, then a put-back refused: the
// mark, which may well be on the disk, was cleared before anything went back,
// so the next run rolls back the rest instead of keeping a mixed game.
TEST_P(ReplaceJournal, AFailedCommitIsNeverTakenForAFinishedOne)
{
    CReplaceJournal journal(m_system);
    journal.Begin(Folder());
    ASSERT_TRUE(ReplaceWithNew(journal, "a.lod", "new a"));
    ASSERT_TRUE(ReplaceWithNew(journal, "b.lod", "new b"));
    {
        const CCallFault fault(5); // three words written, flushed, then the sync
        EXPECT_FALSE(journal.Commit());
    }
    m_system.FailMoveNumber(1); // latest first: b cannot go back, a does
    EXPECT_FALSE(journal.RollBack());
    EXPECT_EQ(m_game.ReadArchive("b.lod"), "new b");

    CReplaceJournal next(m_system);
    ASSERT_TRUE(next.Recover(Folder()));
    EXPECT_EQ(Archives(), All("old "));
    ExpectNothingLeft();
}

// Kept originals are found by listing the folder: one that an earlier
// tidying could not remove leaves a gap that counting would stop at.
TEST_P(ReplaceJournal, RecoverRemovesEveryFileOfOursWhateverItsNumber)
{
    for (const char* name : {"$$$keep3.lod", "$$$keep7.lod", "$$$temp.lod"})
        ASSERT_TRUE(WriteWholeFile(Folder() + name, "left"));
    CReplaceJournal journal(m_system);
    ASSERT_TRUE(journal.Recover(Folder()));
    EXPECT_EQ(Archives(), All("old "));
    ExpectNothingLeft();
}

#ifndef _WIN32
// A folder below the data folder that is a link may lead anywhere: no
// archive is replaced through it, and no original is put back through it;
// recovery then leaves the original kept and says it could not.
TEST_P(ReplaceJournal, NothingIsReplacedThroughALinkedFolder)
{
    const std::string outside = m_game.Root() + "outside";
    fs::create_directory(outside);
    ASSERT_TRUE(WriteWholeFile(outside + "/x.lod", "outside"));
    fs::create_directory_symlink(outside, Folder() + "linked");
    {
        CReplaceJournal journal(m_system);
        journal.Begin(Folder());
        EXPECT_FALSE(ReplaceWithNew(journal, "linked/x.lod", "new"));
        EXPECT_TRUE(journal.RollBack());
    }
    const std::string name = "linked/x.lod";
    ASSERT_TRUE(WriteWholeFile(Folder() + "$$$keep.lst", BytesOfU32(static_cast<std::uint32_t>(name.size())) + name));
    ASSERT_TRUE(WriteWholeFile(Folder() + "$$$keep0.lod", "planted"));
    CReplaceJournal journal(m_system);
    EXPECT_FALSE(journal.Recover(Folder()));
    EXPECT_EQ(journal.FailedPath(), Folder() + "linked/x.lod");
    EXPECT_EQ(ReadWholeFile(outside + "/x.lod"), "outside");
    EXPECT_EQ(ReadWholeFile(Folder() + "$$$keep0.lod"), "planted");
}

// Put back, an original is the player's file again: its mode, whether it was
// kept as a link or (as on FAT) a copy.
TEST_P(ReplaceJournal, RollBackKeepsTheOriginalsMode)
{
    ASSERT_EQ(::chmod((Folder() + "a.lod").c_str(), 0640), 0);
    CReplaceJournal journal(m_system);
    journal.Begin(Folder());
    ASSERT_TRUE(ReplaceWithNew(journal, "a.lod", "new a"));
    ASSERT_TRUE(journal.RollBack());
    struct stat info;
    ASSERT_EQ(::stat((Folder() + "a.lod").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Archives(), All("old "));
}
#endif

INSTANTIATE_TEST_SUITE_P(, ReplaceJournal, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Links" : "Copies"; });

} // namespace
