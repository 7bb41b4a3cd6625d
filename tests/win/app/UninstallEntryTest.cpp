/*
 * Tests CUninstallEntry, which reads the game folder from a registry entry and keeps a copy of the
 * program under Program Files. The fixture removes the entry before and after each test, so every
 * test starts with none. The first test writes the game folder value directly and checks which
 * values GameDir accepts. The second registers a game folder, checks the copy's size against the
 * running program, and then removes the entry and the copy. The file helpers look at files only
 * through their attributes.
 */
#include <windows.h>

#include <shlobj.h>

#include "CUninstallEntry.h"
#include "Utf16.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Returns 0 when the attributes can't be read, so a missing file looks like an empty one.
std::uint64_t SizeOf(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    // Joins the two 32-bit halves into one 64-bit size.
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool Exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteFile(const std::wstring& path, const char* text)
{
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // A failed fatal assertion returns only from this helper, and the calling test goes on.
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    ::WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
    ::CloseHandle(file);
}

// Every test leaves no entry behind.
class UninstallEntryTest : public ::testing::Test {
protected:
    // The setup asserts that the removal succeeded, while the teardown ignores the result.
    void SetUp() override { ASSERT_TRUE(CUninstallEntry::Remove()); }
    void TearDown() override { CUninstallEntry::Remove(); }

    // The entry's game folder value as DATA of TYPE.
    static void SetGameFolder(DWORD type, const std::wstring& data)
    {
        HKEY key = nullptr;
        // Writes to the 32-bit registry view of the entry's key.
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, CUninstallEntry::kKey, 0, nullptr, 0,
                                                   KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr));
        ::RegSetValueExW(key, CUninstallEntry::kGameFolderValue, 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                         static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(key);
    }
};

// The uninstall learns the game only from its entry, which only an
// administrator writes; a value that names no absolute folder names none.
TEST_F(UninstallEntryTest, TheGameFolderComesFromTheEntry)
{
    // No entry exists here, because SetUp has just removed it.
    EXPECT_EQ("", CUninstallEntry::GameDir()) << "no entry";
    struct Case {
        DWORD type;
        const wchar_t* value;
        const char* gameDir;
    };
    // Only drive-rooted and UNC paths stored as REG_SZ are accepted, and a missing final backslash
    // is added: "D:\\MM7" becomes "D:\\MM7\\". Relative, drive-relative, root-relative and empty
    // values, as well as other value types, all give "".
    const Case cases[] = {
        {REG_SZ, L"C:\\Hry\\Might and Magic VII\\", "C:\\Hry\\Might and Magic VII\\"},
        {REG_SZ, L"D:\\MM7", "D:\\MM7\\"},
        {REG_SZ, L"\\\\server\\hry\\MM7\\", "\\\\server\\hry\\MM7\\"},
        {REG_SZ, L"Hry\\MM7\\", ""},
        {REG_SZ, L"C:MM7\\", ""},
        {REG_SZ, L"\\MM7\\", ""},
        {REG_SZ, L"", ""},
        {REG_EXPAND_SZ, L"C:\\Hry\\", ""},
        {REG_MULTI_SZ, L"C:\\Hry\\", ""},
    };
    // Each case overwrites the same value, so the cases don't depend on their order.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.gameDir);
        SetGameFolder(c.type, c.value);
        EXPECT_EQ(c.gameDir, CUninstallEntry::GameDir());
    }
}

// The copy lies under Program Files, is refreshed by every installation,
// and goes with the uninstall, with its folder and the game's emptied one.
TEST_F(UninstallEntryTest, TheCopyLiesUnderProgramFilesAndGoesWithTheUninstall)
{
    wchar_t programFiles[MAX_PATH] = L"";
    ASSERT_EQ(S_OK, ::SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programFiles));
    const std::wstring folder = std::wstring(programFiles) + L"\\NaVU Installer\\";
    EXPECT_EQ(folder, CUninstallEntry::CopyFolder());
    const std::wstring copy = folder + CUninstallEntry::kProgramName;
    // The copy is later recognised by this size. A size of 0 would mean the running program's file
    // could not be read.
    const std::uint64_t programSize = SizeOf(CUninstallEntry::ProgramPath());
    ASSERT_NE(0u, programSize);

    wchar_t temp[MAX_PATH] = L"";
    ::GetTempPathW(MAX_PATH, temp);
    // A non-ASCII folder name under the temp folder shows whether the UTF-8 and wide conversions
    // carry the path through.
    const std::string game = Utf8OfWide(temp) + u8"Hra s češtinou\\"; // paths are UTF-8 inside the program
    const std::wstring originals = WideOfUtf8(game) + L"NaVU";
    ::CreateDirectoryW(WideOfUtf8(game).c_str(), nullptr);
    ::CreateDirectoryW(originals.c_str(), nullptr);
    // A leftover from an earlier version, kept inside the game's folder. The first Register is
    // expected to delete it.
    WriteFile(originals + L"\\NaVUInstaller.exe", "the copy of an earlier version");

    ASSERT_TRUE(CUninstallEntry::Register(game, 0));
    EXPECT_EQ(programSize, SizeOf(copy));
    EXPECT_EQ(game, CUninstallEntry::GameDir());
    EXPECT_FALSE(Exists(originals + L"\\NaVUInstaller.exe")) << "the copy in the game's folder stays";

    // Overwriting the copy changes its size, so the next check proves that Register wrote it
    // again.
    WriteFile(copy, "replaced by someone");
    ASSERT_TRUE(CUninstallEntry::Register(game, 0));
    EXPECT_EQ(programSize, SizeOf(copy)) << "a second installation refreshes the copy";

    ASSERT_TRUE(CUninstallEntry::Remove());
    // Removal is checked together: the copy, its Program Files folder and the game's NaVU folder
    // are all expected to be gone, and GameDir is expected to read "".
    CUninstallEntry::RemoveProgram(game);
    EXPECT_FALSE(Exists(copy)) << "a copy that does not run is deleted at once";
    EXPECT_FALSE(Exists(folder));
    EXPECT_FALSE(Exists(originals));
    EXPECT_EQ("", CUninstallEntry::GameDir());
    ::RemoveDirectoryW(WideOfUtf8(game).c_str());
}

} // namespace
