#include "GamePaths.h"

#include <gtest/gtest.h>

namespace {

#ifdef _WIN32
TEST(GamePaths, WindowsPathsStayAsTheyAre)
{
    EXPECT_EQ(NativePath("C:\\Games\\MM7\\data/sub\\x.lod"), "C:\\Games\\MM7\\data/sub\\x.lod");
    EXPECT_EQ(DataFolderOf("C:\\Games\\MM7\\"), "C:\\Games\\MM7\\data\\");
}
#else
TEST(GamePaths, BackslashesSeparateInThePosixBuild)
{
    EXPECT_EQ(NativePath("C:\\Games\\MM7\\data/sub\\x.lod"), "C:/Games/MM7/data/sub/x.lod");
    EXPECT_EQ(DataFolderOf("/games/mm7/"), "/games/mm7/data/");
}
#endif

TEST(GamePaths, APathMustFitItsBuffer)
{
    const std::string folder(250, 'f');
    EXPECT_EQ(JoinPath(folder, std::string(9, 'n')), folder + std::string(9, 'n'));
    EXPECT_EQ(JoinPath(folder, std::string(10, 'n')), std::nullopt) << "260 characters leave no room for the NUL";
}

TEST(GamePaths, SafeNamesStayInsideTheDataFolder)
{
    for (const char* name : {"events.lod", "sub\\x.lod", "sub/x.lod", "..x.lod", "x..lod", ".\\x.lod", "a.b.c"})
        EXPECT_TRUE(IsSafeArchiveName(name)) << name;
    for (const char* name : {"..", "../x", "a\\..\\..\\x", "...", ". .\\x", "\\x", "/x", "C:x", "x:y"})
        EXPECT_FALSE(IsSafeArchiveName(name)) << name;
}

} // namespace
