/*
 * Checks that CFileStream::Create, finding something already under its name, makes a new regular
 * file of its own and writes nothing through the old entry. Each test plants an entry at the
 * temporary archive name, then ExpectCreatedThroughNothing creates, writes and closes the stream
 * and checks both that name and a file outside the data folder.
 */
#include "FileStream.h"
#include "GameFolder.h"
#include "LodWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Whatever was planted under the name, Create makes a new regular file of its
// own there and never writes through the planted entry.
class FileStreamCreate : public testing::Test {
protected:
    std::string Name() const { return m_folder.DataDir() + "$$$temp.lod"; }
    std::string Outside() const { return m_folder.Root() + "outside.txt"; }

    void ExpectCreatedThroughNothing()
    {
        CFileStream stream;
        ASSERT_TRUE(stream.Create(Name()));
        ASSERT_TRUE(stream.Write("new", 3));
        ASSERT_TRUE(stream.Close());
        // symlink_status looks at the entry itself, so a link still lying at the name fails here
        // even when its target is a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Name())));
        EXPECT_EQ(ReadWholeFile(Name()), "new");
        // The outside file is what a planted link points to or shares data with; its unchanged
        // bytes show no write went through.
        EXPECT_EQ(ReadWholeFile(Outside()), "precious");
    }

    CGameFolder m_folder;
};

TEST_F(FileStreamCreate, ReplacesAFileOfThatName)
{
    ASSERT_TRUE(WriteWholeFile(Outside(), "precious"));
    // Longer than "new", so a file reopened without truncation would keep a tail and fail the
    // comparison of its bytes.
    ASSERT_TRUE(WriteWholeFile(Name(), "a longer old file"));
    ExpectCreatedThroughNothing();
}

TEST_F(FileStreamCreate, RefusesAFolderAndCreatesNothing)
{
    ASSERT_TRUE(fs::create_directory(Name()));
    ASSERT_TRUE(WriteWholeFile(Name() + kPathSeparator + "inside", "kept"));
    CFileStream stream;
    // A folder under the name is refused, not removed: it and its contents must survive.
    EXPECT_FALSE(stream.Create(Name()));
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_TRUE(fs::is_directory(Name()));
    EXPECT_EQ(ReadWholeFile(Name() + kPathSeparator + "inside"), "kept");
}

#ifndef _WIN32
TEST_F(FileStreamCreate, NeverWritesThroughAPlantedLink)
{
    enum Plant { Symlink, DanglingSymlink, HardLink };
    for (const Plant plant : {Symlink, DanglingSymlink, HardLink}) {
        ASSERT_TRUE(WriteWholeFile(Outside(), "precious"));
        const std::string target = plant == DanglingSymlink ? Outside() + ".gone" : Outside();
        // A hard link shares the outside file's data, so any write through it would change
        // "precious".
        ASSERT_EQ(plant == HardLink ? ::link(target.c_str(), Name().c_str())
                                    : ::symlink(target.c_str(), Name().c_str()),
                  0);
        ExpectCreatedThroughNothing();
        // Create must not follow the dangling link and bring its target into being.
        EXPECT_FALSE(fs::exists(Outside() + ".gone")) << "a dangling link's target is not created";
        // Frees the name, or the next round's link or symlink call fails and its assertion stops
        // the test.
        fs::remove(Name());
    }
}
#endif

} // namespace
