/*
 * Tests the path helpers: separators in native form, the data folder under a game folder, the
 * length limit of a joined path, which archive names stay inside the data folder, and conversion
 * between UTF-8 and UTF-16.
 */
#include "GamePaths.h"
#include "Utf16.h"

#include <gtest/gtest.h>

namespace {

#ifdef _WIN32
TEST(GamePaths, WindowsPathsStayAsTheyAre)
{
    // The Windows build leaves mixed separators exactly as given.
    EXPECT_EQ(NativePath("C:\\Games\\MM7\\data/sub\\x.lod"), "C:\\Games\\MM7\\data/sub\\x.lod");
    EXPECT_EQ(DataFolderOf("C:\\Games\\MM7\\"), "C:\\Games\\MM7\\data\\");
}
#else
TEST(GamePaths, BackslashesSeparateInThePosixBuild)
{
    // The POSIX build turns each backslash into a slash and keeps the drive text.
    EXPECT_EQ(NativePath("C:\\Games\\MM7\\data/sub\\x.lod"), "C:/Games/MM7/data/sub/x.lod");
    EXPECT_EQ(DataFolderOf("/games/mm7/"), "/games/mm7/data/");
}
#endif

TEST(GamePaths, APathMustFitItsBuffer)
{
    const std::string folder(250, 'f');
    // 250 plus 9 makes 259 characters, which still fit; one more gives nullopt.
    EXPECT_EQ(JoinPath(folder, std::string(9, 'n')), folder + std::string(9, 'n'));
    EXPECT_EQ(JoinPath(folder, std::string(10, 'n')), std::nullopt) << "260 characters leave no room for the NUL";
}

TEST(GamePaths, SafeNamesStayInsideTheDataFolder)
{
    // Dots inside a name are allowed; parent parts, parts of only dots or spaces, leading
    // separators and any colon are refused below.
    for (const char* name : {"events.lod", "sub\\x.lod", "sub/x.lod", "..x.lod", "x..lod", ".\\x.lod", "a.b.c"})
        EXPECT_TRUE(IsSafeArchiveName(name)) << name;
    for (const char* name : {"..", "../x", "a\\..\\..\\x", "...", ". .\\x", "\\x", "/x", "C:x", "x:y"})
        EXPECT_FALSE(IsSafeArchiveName(name)) << name;
}

} // namespace

// Paths live as UTF-8 and meet Windows as UTF-16: every name round-trips, a
// letter past the first plane takes a surrogate pair, and bytes that are no
// UTF-8 become U+FFFD, which names no file.
TEST(Utf16, PathsRoundTripAndDamagedBytesNameNoFile)
{
    const std::string names[] = {"C:\\Hry\\Hr\xC3\xA1\xC4\x8D \xC5\x99\xC3\xAD\xC5\xA1\x65", "\xE6\x97\xA5",
                                 "\xF0\x9F\x8E\xB2", "plain"};
    for (const std::string& name : names)
        EXPECT_EQ(Utf8OfWide(WideOfUtf8(name)), name);
    // A letter past the first plane becomes two units, the high surrogate first.
    EXPECT_EQ(WideOfUtf8("\xF0\x9F\x8E\xB2"), (std::wstring{wchar_t(0xD83C), wchar_t(0xDFB2)}));
    // Counts UTF-16 units rather than bytes or letters: these six bytes give 3.
    EXPECT_EQ(Utf16Length("\xC5\x99\xF0\x9F\x8E\xB2"), 3u);
    // Each damaged sequence must convert to U+FFFD first; the message prints its size because the
    // bytes themselves are unprintable.
    for (const std::string& damaged : {"\xC5", "\xC0\xAF", "\xED\xA0\x80", "\xF5\x80\x80\x80", "\x9A"})
        EXPECT_EQ(WideOfUtf8(damaged).find(wchar_t(0xFFFD)), 0u) << damaged.size();
    // A lone high surrogate becomes the replacement character's UTF-8, and the letter after it
    // survives.
    EXPECT_EQ(Utf8OfWide(std::wstring{wchar_t(0xD800), L'a'}),
              "\xEF\xBF\xBD"
              "a");
}
