#include "CallFault.h"
#include "FileStream.h"
#include "GameFolder.h"
#include "LodWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

// A write, flush, kernel copy or sync that failed once fails the stream for
// good, with the first failure's reason: the C library may have dropped the
// bytes it held, and anything written after them would land at the wrong
// offset.
TEST(FileStream, AFailedWriteFailsEveryLaterOneWithItsReason)
{
    CGameFolder folder;
    const std::string source = folder.Root() + "source";
    ASSERT_TRUE(WriteWholeFile(source, std::string(100000, 's')));
    for (int k = 1; k <= 3; ++k) { // the write, the flush, the sync
        CFileStream out;
        ASSERT_TRUE(out.Create(folder.Root() + "out"));
        ASSERT_TRUE(out.Write("head", 4));
        {
            const CCallFault fault(k);
            EXPECT_FALSE(out.Write("more", 4) && out.Commit()) << k;
        }
        CFileStream in;
        ASSERT_TRUE(in.Open(source, "rb"));
        std::uint64_t count = in.Size();
        out.CopyInKernel(in, count);
        EXPECT_EQ(count, in.Size()) << "nothing moved after the failure, call " << k;
        EXPECT_FALSE(out.Write("tail", 4)) << k;
        EXPECT_FALSE(out.Commit()) << k;
        EXPECT_FALSE(out.Close()) << k;
        EXPECT_EQ(out.ErrorText(), std::strerror(EIO)) << k;
    }
}

} // namespace
