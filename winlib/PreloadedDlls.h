#pragma once

// The system DLLs that the program, its windows, the web browser control and
// the DLLs they import load by their bare name at run time. Where Windows
// cannot leave the program's folder out of the search
// (no SetDefaultDllDirectories: XP, Vista, 7 without KB2533623), each is
// loaded first by its full path in the system folder, and the loader then
// finds it already loaded. tests/e2e/planted-dlls.sh fails when the program
// loads a DLL under Wine that is neither here nor imported: one line per name.
// Those that a Windows lacks (dwmapi, propsys and cryptbase before Vista) are
// skipped there.
inline constexpr const wchar_t* kPreloadedDlls[] = {
    L"version.dll",
};
