#pragma once

#include <cstdint>
#include <string>

// The installation as Windows knows it: the program's copy in the game's
// NaVU folder, which takes the installation back, and its entry in Programs
// and Features, in the registry view where Windows lists the entries of
// 32-bit programs (KEY_WOW64_32KEY: the same key for the 32-bit program, the
// 32-bit view for the 64-bit build of the tests).
class CUninstallEntry {
public:
    static constexpr char kKey[] =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NaVU Might and Magic VII";
    static constexpr char kProgramName[] = "NaVUInstaller.exe";
    static constexpr char kSwitch[] = "/uninstall";

    // Copies the running program into `folder` (ending in a backslash) and
    // writes the entry whose uninstall command runs that copy. keptBytes: the
    // originals kept as copies, in the entry's estimated size. False, with
    // neither left, on any failure.
    static bool Register(const std::string& folder, std::uint64_t keptBytes);

    // Removes the entry; true when it is gone.
    static bool Remove();

    // The running program's path; empty when it does not fit a path buffer.
    static std::string ProgramPath();
};
