#include <windows.h>

#include "CUninstaller.h"

#include "CUninstallEntry.h"
#include "TextBox.h"
#include "Texts.h"
#include "Utf16.h"
#include "Uninstall.h"
#include "Win32System.h"

#include <cstring>

namespace {

// The rest of the command line after the program's own path, quoted or not.
const char* Arguments(const char* commandLine)
{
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
    return commandLine && ::lstrcmpiA(TrimmedRight(Arguments(commandLine)).c_str(), CUninstallEntry::kSwitch) == 0;
}

// The copy lies in <game>\NaVU\: the game's folder is the one above its own.
std::string CUninstaller::GameDirOf(const std::string& program)
{
    const std::size_t file = program.find_last_of('\\');
    const std::size_t folder = file == std::string::npos ? file : program.find_last_of('\\', file - 1);
    return folder == std::string::npos ? "" : program.substr(0, folder + 1);
}

void CUninstaller::Run()
{
    if (!Ask(texts::kUninstallQuestion, MB_DEFBUTTON1))
        return;
    const std::string program = CUninstallEntry::ProgramPath();
    CWin32System system;
    CUninstall uninstall(system, GameDirOf(program));
    if (!uninstall.Check())
        return Tell(uninstall.Message(), true);
    bool changedToo = false;
    if (!uninstall.Changed().empty()) {
        std::string text = texts::kArchivesChanged;
        for (const std::string& archive : uninstall.Changed())
            text += archive + "\n";
        changedToo = Ask(text + texts::kPutBackChanged, MB_DEFBUTTON2);
    }
    if (!uninstall.PutBack(changedToo))
        return Tell(uninstall.Message(), true);
    CUninstallEntry::Remove();
    ::MoveFileExW(WideOfUtf8(program).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    const std::string folder = program.substr(0, program.find_last_of('\\'));
    ::MoveFileExW(WideOfUtf8(folder).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT); // empty by then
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
