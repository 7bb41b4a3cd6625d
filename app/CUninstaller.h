#pragma once

#include <string>

// "NaVUInstaller.exe /uninstall", the command of the program's entry in
// Programs and Features: the program's copy under Program Files takes the
// installation of the game that the entry names back, asking the player in
// message boxes, with no window of its own. CUninstall does the work; this
// adds the questions, the entry and the program's own copy.
class CUninstaller {
public:
    // True when the command line asks for this: the program's path, then the
    // switch alone (any letter case).
    static bool IsRequested(const char* commandLine);

    // Asks, and takes the installation back when the player agrees. Every
    // failure leaves the game as it was and the entry in place. The program's
    // copy goes as CUninstallEntry::RemoveProgram says.
    static void Run();

private:
    static bool Ask(const std::string& text, unsigned defaultButton);
    static void Tell(const std::string& text, bool error);
};
