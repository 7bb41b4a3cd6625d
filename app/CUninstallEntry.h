#pragma once

#include <cstdint>
#include <string>

// The installation as Windows knows it: the program's copy in its own folder
// under Program Files, which takes the installation back, and its entry in
// Programs and Features, in the registry view where Windows lists the entries
// of 32-bit programs (KEY_WOW64_32KEY: the same key for the 32-bit program,
// the 32-bit view for the 64-bit build of the tests). Both lie where only an
// administrator writes: the game's folder is often writable by every user,
// and whatever lies there runs with full rights when an administrator
// chooses Uninstall. The entry names the game's folder too; the copy learns
// it from there, never from where it lies.
class CUninstallEntry {
public:
    static constexpr wchar_t kKey[] =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NaVU Might and Magic VII";
    static constexpr wchar_t kFolderName[] = L"NaVU Installer"; // under Program Files
    static constexpr wchar_t kProgramName[] = L"NaVUInstaller.exe";
    static constexpr wchar_t kGameFolderValue[] = L"GameFolder";
    static constexpr char kSwitch[] = "/uninstall";

    // Copies the running program into CopyFolder() (a copy already there is
    // replaced) and writes the entry of the game in gameDir (ending in a
    // backslash), whose uninstall command runs that copy. keptBytes: the
    // originals kept as copies, in the entry's estimated size. False, with
    // neither left, on any failure.
    static bool Register(const std::string& gameDir, std::uint64_t keptBytes);

    // Removes the entry; true when it is gone.
    static bool Remove();

    // The game's folder as the entry names it, ending in a backslash; empty
    // when there is no entry or it names no absolute folder.
    static std::string GameDir();

    // <Program Files>\NaVU Installer\ (Program Files (x86) for the 32-bit
    // program on 64-bit Windows); empty when Windows names no such folder.
    static std::wstring CopyFolder();

    // Takes the program's copy and its folder away, and the game's folder of
    // the originals (gameDir\NaVU) when it is empty. The copy that runs this
    // cannot delete its own file: it renames it to a name of its own in its
    // folder and has that deleted at the next start of Windows
    // (MOVEFILE_DELAY_UNTIL_REBOOT), with the folder if it is empty then. An
    // installation before that start finds the copy's name free, and its
    // copy stays.
    static void RemoveProgram(const std::string& gameDir);

    // The running program's path; empty when it does not fit a path buffer.
    static std::wstring ProgramPath();
};
