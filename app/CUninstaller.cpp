/*
 * Runs the uninstall that the Programs and Features entry starts: IsRequested recognises the
 * switch on the command line, and Run reads the game's folder from the entry, asks the player, and
 * hands the work to CUninstall over a CWin32System. Ask and Tell are the only user interface,
 * message boxes with no owner window that come to the foreground. The entry and the program's copy
 * are removed only after PutBack succeeds and no archive is left kept; every earlier return leaves
 * both in place.
 */
#include <windows.h>

#include "CUninstaller.h"

#include "CUninstallEntry.h"
#include "TextBox.h"
#include "Texts.h"
#include "Utf16.h"
#include "Uninstall.h"
#include "Win32System.h"

#include <cstring>
#include <string>

namespace {

// The rest of the command line after the program's own path, quoted or not.
const char* Arguments(const char* commandLine)
{
    // A quoted path ends at its closing quote; with no closing quote the whole line is taken as
    // the path and the arguments are empty.
    const char* rest = commandLine;
    if (*rest == '"') {
        rest = std::strchr(rest + 1, '"');
        rest = rest ? rest + 1 : commandLine + std::strlen(commandLine);
    } else {
        while (*rest && *rest != ' ' && *rest != '\t')
            ++rest;
    }
    while (*rest == ' ' || *rest == '\t')
        ++rest;
    return rest;
}

std::string TrimmedRight(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

} // namespace

bool CUninstaller::IsRequested(const char* commandLine)
{
    // Trailing blanks are dropped before a case-insensitive comparison, so "/UNINSTALL " matches
    // but "/uninstall x" does not; a null command line is never a request.
    return commandLine && ::lstrcmpiA(TrimmedRight(Arguments(commandLine)).c_str(), CUninstallEntry::kSwitch) == 0;
}

void CUninstaller::Run()
{
    // The entry lies where only an administrator writes; the folder this copy
    // lies in says nothing.
    const std::string gameDir = CUninstallEntry::GameDir();
    if (gameDir.empty())
        return Tell(std::string(texts::kNoInstallationEntry) + texts::kNothingChanged, true);
    if (!Ask(texts::kUninstallQuestion, MB_DEFBUTTON1))
        return;
    CWin32System system;
    CUninstall uninstall(system, gameDir);
    if (!uninstall.Check())
        return Tell(uninstall.Message(), true);
    bool changedToo = false;
    if (!uninstall.Changed().empty()) {
        std::string text = texts::kArchivesChanged;
        for (const std::string& archive : uninstall.Changed())
            text += archive + "\n";
        // MB_DEFBUTTON2 makes No the default, so changed archives are put back only on an explicit
        // Yes.
        changedToo = Ask(text + texts::kPutBackChanged, MB_DEFBUTTON2);
    }
    if (!uninstall.PutBack(changedToo))
        return Tell(uninstall.Message(), true);
    // Ne: those archives keep their originals, and the entry stays to put
    // them back later.
    if (!uninstall.Kept().empty()) {
        std::string text = texts::kUninstalledExcept;
        for (const std::string& archive : uninstall.Kept())
            text += archive + "\n";
        return Tell(text + texts::kTakeBackLater, false);
    }
    CUninstallEntry::Remove();
    // Runs last because the copy it takes away is the program running now; Remove's result does
    // not stop it.
    CUninstallEntry::RemoveProgram(gameDir);
    Tell(texts::kUninstalled, false);
}

bool CUninstaller::Ask(const std::string& text, unsigned defaultButton)
{
    return TextBox(nullptr, text.c_str(), texts::kCaptionUninstall,
                   MB_YESNO | MB_ICONQUESTION | defaultButton | MB_SETFOREGROUND) == IDYES;
}

void CUninstaller::Tell(const std::string& text, bool error)
{
    TextBox(nullptr, text.c_str(), error ? texts::kCaptionError : texts::kCaptionUninstall,
            MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION) | MB_SETFOREGROUND);
}
