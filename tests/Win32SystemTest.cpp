#include "GameFolder.h"
#include "InstallSequence.h"
#include "LodWriter.h"
#include "FileStream.h"
#include "RecordingSink.h"
#include "Utf16.h"
#include "Win32System.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// The real replacement, on files of a folder of the test's own.
class Win32MoveOver : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteWholeFile(m_from, "new bytes"));
        ASSERT_TRUE(WriteWholeFile(m_to, "old"));
    }

    CGameFolder m_folder;
    const std::string m_from = m_folder.DataDir() + "$$$temp.lod";
    const std::string m_to = m_folder.DataDir() + "events.lod";
    CWin32System m_system;
};

TEST_F(Win32MoveOver, ReplacesTheTargetAndTheSourceIsGone)
{
    EXPECT_TRUE(m_system.MoveOver(m_from, m_to));
    EXPECT_EQ(ReadWholeFile(m_to), "new bytes");
    EXPECT_FALSE(FileExists(m_from));
}

// A failure keeps the system's reason for the terminal, in English where
// Windows has that language and without the line break FormatMessage ends with.
TEST_F(Win32MoveOver, AFailureKeepsTheSystemsReason)
{
    EXPECT_FALSE(m_system.MoveOver(m_folder.DataDir() + "missing.lod", m_to));
    const std::string reason = m_system.LastErrorText();
    EXPECT_EQ(reason, CWin32System::ErrorMessage(ERROR_FILE_NOT_FOUND));
    ASSERT_FALSE(reason.empty());
    EXPECT_EQ(reason.find("system error"), std::string::npos) << reason;
    EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << reason;
    EXPECT_NE(reason.back(), '.');
    EXPECT_EQ(ReadWholeFile(m_to), "old");
}

// The check before an installation must foresee the replacement: for every way
// the archive can be held, the probe says Locked exactly when MoveOver fails.
// (Wine replaces a read-only file, which Windows refuses: there only the probe
// is compared.)
TEST_F(Win32MoveOver, TheProbeForeseesWhetherTheReplacementWorks)
{
    struct Case {
        const char* what;
        DWORD share; // of a handle held open, as the game would; none when 0xFFFFFFFF
        bool readOnly;
        ISystem::FileState expected;
    };
    const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const Case cases[] = {
        {"not held", 0xFFFFFFFF, false, ISystem::FileState::Replaceable},
        {"held sharing read and write", FILE_SHARE_READ | FILE_SHARE_WRITE, false, ISystem::FileState::Locked},
        {"held sharing delete too", all, false, ISystem::FileState::Locked},
        {"read-only", 0xFFFFFFFF, true, ISystem::FileState::Locked},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteWholeFile(m_from, "new bytes"));
        SetFileAttributesA(m_to.c_str(), FILE_ATTRIBUTE_NORMAL);
        ASSERT_TRUE(WriteWholeFile(m_to, "old"));
        if (c.readOnly)
            SetFileAttributesA(m_to.c_str(), FILE_ATTRIBUTE_READONLY);
        const HANDLE held = c.share == 0xFFFFFFFF ? INVALID_HANDLE_VALUE
                                                  : CreateFileA(m_to.c_str(), GENERIC_READ, c.share, nullptr,
                                                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        const ISystem::FileState probed = m_system.ProbeFile(m_to);
        const bool moved = m_system.MoveOver(m_from, m_to);
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        EXPECT_EQ(probed, c.expected) << c.what;
        if (!c.readOnly) {
            EXPECT_EQ(moved, c.expected == ISystem::FileState::Replaceable) << c.what;
        }
    }
    SetFileAttributesA(m_to.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(m_system.ProbeFile(m_folder.DataDir()), ISystem::FileState::NotAFile);
    EXPECT_EQ(m_system.ProbeFile(m_folder.DataDir() + "missing.lod"), ISystem::FileState::Missing);
}

// One installation per data folder; the lock file goes with the lock.
TEST_F(Win32MoveOver, TheFolderLockIsHeldByOneAndLeavesNoFile)
{
    std::unique_ptr<ISystem::Lock> first;
    std::unique_ptr<ISystem::Lock> second;
    ASSERT_EQ(m_system.LockFolder(m_folder.DataDir(), first), ISystem::LockState::Locked);
    EXPECT_EQ(m_system.LockFolder(m_folder.DataDir(), second), ISystem::LockState::Busy);
    first.reset();
    EXPECT_FALSE(FileExists(m_folder.DataDir() + "$$$lock"));
    EXPECT_EQ(m_system.LockFolder(m_folder.DataDir(), second), ISystem::LockState::Locked);
    EXPECT_EQ(m_system.LockFolder(m_folder.Root() + "missing\\", first), ISystem::LockState::NotWritable);
}

TEST_F(Win32MoveOver, AHardLinkKeepsTheOriginalThroughTheReplacement)
{
    const std::string kept = m_folder.DataDir() + "$$$keep0.lod";
    ASSERT_TRUE(m_system.LinkFile(m_to, kept));
    ASSERT_TRUE(m_system.MoveOver(m_from, m_to));
    EXPECT_EQ(ReadWholeFile(kept), "old");
    EXPECT_EQ(ReadWholeFile(m_to), "new bytes");
}

// The running game holds its archives open, sharing read and write but not
// delete: the archive must stay whole, and the rewritten one stays for a retry.
TEST_F(Win32MoveOver, FailsWhileTheTargetIsOpenWithoutSharingDelete)
{
    const HANDLE held = CreateFileA(m_to.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const bool moved = m_system.MoveOver(m_from, m_to);
    CloseHandle(held);
    EXPECT_FALSE(moved);
    EXPECT_EQ(ReadWholeFile(m_to), "old");
    EXPECT_EQ(ReadWholeFile(m_from), "new bytes");
}

// Folder and file names the code page may not hold (Czech letters under 1252,
// Japanese under either), spaces, and a name near Windows' limit in UTF-16
// units though longer in UTF-8 bytes: made, written, read, examined, listed,
// linked, moved over and removed through the system's one door. The names are
// spelled as UTF-8 bytes, as the program keeps paths.
TEST(Win32Paths, EveryNameWindowsCanHoldWorksWhateverTheCodePage)
{
    const std::string hrac = "Hr\xC3\xA1\xC4\x8D \xC5\x99\xC3\xAD\xC5\xA1\x65"; // "Hráč říše"
    const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";        // "日本語"
    std::string longName;
    while (Utf16Length(longName) < 120)
        longName += "\xC5\xAF"; // "ů": two bytes, one unit
    CGameFolder folder;
    CWin32System system;
    for (const std::string& name : {hrac, japanese, std::string("a  b c"), longName}) {
        SCOPED_TRACE(name);
        const std::string dir = folder.Root() + name + "\\";
        ASSERT_TRUE(system.MakeFolder(dir)) << system.LastErrorText();
        EXPECT_EQ(system.Examine(dir).kind, ISystem::EntryKind::Folder);
        const std::string file = dir + name + ".lod";
        {
            CFileStream out;
            ASSERT_TRUE(out.Create(file)) << out.ErrorText();
            ASSERT_TRUE(out.Write("bytes", 5) && out.Close());
        }
        const ISystem::Entry entry = system.Examine(file);
        EXPECT_EQ(entry.kind, ISystem::EntryKind::File);
        EXPECT_EQ(entry.size, 5u);
        EXPECT_LT(std::llabs(entry.writeTime - static_cast<std::int64_t>(std::time(nullptr))), 60);
        std::vector<std::string> names;
        ASSERT_TRUE(system.ListFolder(dir, names));
        EXPECT_EQ(names, std::vector<std::string>{name + ".lod"});
        CFileStream in;
        ASSERT_TRUE(in.Open(file, "rb")) << in.ErrorText();
        in.Close();
        EXPECT_EQ(system.ProbeFile(file), ISystem::FileState::Replaceable);
        EXPECT_FALSE(system.PassesLink(folder.Root(), name + "\\" + name + ".lod"));
        const std::string second = dir + "2 " + name;
        ASSERT_TRUE(system.LinkFile(file, second)) << system.LastErrorText();
        EXPECT_TRUE(system.RemoveFile(second));
        ASSERT_TRUE(system.MoveOver(file, second)) << system.LastErrorText();
        EXPECT_EQ(system.Examine(file).kind, ISystem::EntryKind::Missing);
        EXPECT_NE(system.FreeSpace(dir), 0u);
        EXPECT_FALSE(system.RemoveFolder(dir));
        EXPECT_TRUE(system.RemoveFile(second));
        EXPECT_TRUE(system.RemoveFolder(dir));
    }
}

// A Unix symbolic link at PATH (a Windows path in the prefix) to TARGET,
// made the way a user of the prefix's drive makes one: Wine's kernel32
// names the Unix paths, and Wine runs a Unix program as it runs any other.
bool MakeUnixLink(const std::string& target, const std::string& path)
{
    using UnixName = char*(CDECL*)(LPCWSTR);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName)
        return false;
    std::wstring command = L"/bin/ln -s";
    for (const std::string& name : {target, path}) {
        char* const unix = unixName(WideOfUtf8(name).c_str());
        if (!unix)
            return false;
        command += L" \"" + WideOfUtf8(unix) + L"\"";
        HeapFree(GetProcessHeap(), 0, unix);
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Wine hands the Unix program over without a process to wait for: the
    // link shows when it is there.
    for (int i = 0; i < 100; ++i) {
        if (GetFileAttributesW(WideOfUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        Sleep(100);
    }
    return false;
}

// Each place the elevated program walks, made a link to a place outside the
// game: to the system, the link is what it is and no step passes through it.
// Wine 8 calls a link to a folder a reparse point, as Windows does, but a
// link to a file an ordinary file: those rows are checked where the system
// shows the link at all (on Windows, where every link is a reparse point).
TEST(Win32Links, ALinkAnywhereTheElevatedProgramWalksIsSeen)
{
    struct Case {
        const char* link; // below the game folder
        bool folder;
        const char* below; // a path through it, below the game folder
    };
    const Case cases[] = {
        {"data", true, "data\\events.lod"},
        {"NaVU", true, "NaVU\\original\\events.lod"},
        {"NaVU\\original", true, "NaVU\\original\\events.lod"},
        {"NaVU\\original\\events.lod", false, nullptr},
        {"data\\events.lod", false, nullptr},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.link);
        CGameFolder folder;
        CWin32System system;
        const std::string game = folder.GameDir();
        const std::string elsewhere = folder.Root() + "elsewhere";
        if (row.folder) {
            ASSERT_TRUE(system.MakeFolder(elsewhere) && system.MakeFolder(elsewhere + "\\original"));
            ASSERT_TRUE(WriteWholeFile(elsewhere + "\\events.lod", "") &&
                        WriteWholeFile(elsewhere + "\\original\\events.lod", ""));
        } else {
            ASSERT_TRUE(WriteWholeFile(elsewhere, "elsewhere"));
        }
        // The game's folders and files, the link in the place of one.
        const std::string link = game + row.link;
        ASSERT_TRUE(system.RemoveFolder(folder.DataDir()));
        for (const std::string& dir : {game + "data", game + "NaVU", game + "NaVU\\original"}) {
            if (dir == link) {
                ASSERT_TRUE(MakeUnixLink(elsewhere, link));
            } else if (system.Examine(dir).kind == ISystem::EntryKind::Missing) {
                ASSERT_TRUE(system.MakeFolder(dir));
            }
        }
        for (const std::string& file : {game + "data\\events.lod", game + "NaVU\\original\\events.lod"}) {
            if (file == link) {
                ASSERT_TRUE(MakeUnixLink(elsewhere, link));
            } else if (system.Examine(file).kind == ISystem::EntryKind::Missing) {
                ASSERT_TRUE(WriteWholeFile(file, "bytes"));
            }
        }
        if (!row.folder && !(GetFileAttributesW(WideOfUtf8(link).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT)) {
            std::printf("note: this Wine shows the link to a file %s as a file\n", row.link);
            continue;
        }
        EXPECT_EQ(system.Examine(link).kind, ISystem::EntryKind::Link);
        if (row.below) {
            EXPECT_TRUE(system.PassesLink(game, row.below));
        }
    }
}

constexpr char kGameKey[] = "Software\\New World Computing\\Might and Magic VII\\1.0";

// The game's key as its installer leaves it, made for the test in the real
// registry. Only the keys the test created are deleted after it; where the game
// is installed already, its key is left alone and the test is skipped.
class Win32Registry : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = kGameKey;
        for (std::size_t end = path.find('\\'); end != std::string::npos; end = path.find('\\', end + 1))
            ASSERT_TRUE(CreateKey(path.substr(0, end)));
        ASSERT_TRUE(CreateKey(path));
        if (m_created.empty() || m_created.back() != path)
            GTEST_SKIP() << "the game's key exists here already";
    }

    void TearDown() override
    {
        for (auto key = m_created.rbegin(); key != m_created.rend(); ++key)
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, key->c_str());
    }

    // The value as Windows keeps it, in UTF-16, from the UTF-8 given.
    void SetAppPath(const std::string& value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
        const std::wstring wide = WideOfUtf8(value);
        const LONG status = RegSetValueExW(key, L"AppPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                                           static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        ASSERT_EQ(status, ERROR_SUCCESS);
    }

private:
    bool CreateKey(const std::string& path)
    {
        HKEY key = nullptr;
        DWORD disposition = 0;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr,
                            &key, &disposition) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        if (disposition == REG_CREATED_NEW_KEY)
            m_created.push_back(path);
        return true;
    }

    std::vector<std::string> m_created;
};

// A folder name with letters of any code page comes as the program keeps
// paths, in UTF-8. (One test: the cases share the one key.)
TEST_F(Win32Registry, LocateGameReadsTheGameDirectory)
{
    for (const std::string folder :
         {"C:\\Games\\MM7\\", "C:\\Hry\\Hr\xC3\xA1\xC4\x8D \xC5\x99\xC3\xAD\xC5\xA1\x65 \xE6\x97\xA5\\"}) {
        SetAppPath(folder);
        std::vector<std::string> log;
        CRecordingSink sink(log);
        CWin32System system;
        CInstallSequence sequence(sink, system);

        EXPECT_TRUE(sequence.LocateGame(0));
        EXPECT_EQ(sequence.m_strGameDir, folder);
        EXPECT_EQ(log, (std::vector<std::string>{"state 0 Running", "pump", "state 0 Done"}));
    }
}

} // namespace
