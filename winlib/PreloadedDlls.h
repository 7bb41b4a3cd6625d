#pragma once

// The system DLLs that the program, its windows, the folder picker, the web
// browser control and the DLLs they import may load by their bare name at
// run time. Where Windows cannot leave the program's folder out of the search
// (no SetDefaultDllDirectories: XP, Vista, 7 without KB2533623), each is
// loaded first by its full path in the system folder, and the loader then
// finds it already loaded. One that this Windows lacks (dwmapi before Vista,
// ieframe before 7, shdocvw's browser after it...) is skipped. A DLL comes
// after those it loads: Wine, unlike Windows, looks for a dependency of a DLL
// loaded by its full path beside the program too.
//
// tests/e2e/planted-dlls.sh reads this list (one quoted name a line) and
// fails when the program, made to do without SetDefaultDllDirectories, loads
// a DLL under Wine that is neither here nor imported.
inline constexpr const wchar_t* kPreloadedDlls[] = {
    // Windows' own dependencies of what the program imports, where they are
    // no KnownDLLs on every version.
    L"kernelbase.dll",
    L"sechost.dll",
    L"rpcrt4.dll",
    L"combase.dll",
    L"shcore.dll",
    L"shlwapi.dll",
    L"version.dll",
    L"imm32.dll",
    L"msctf.dll",
    L"usp10.dll",
    L"lpk.dll",
    // The network, which security packages, the folder picker and the web
    // browser control may reach.
    L"nsi.dll",
    L"dnsapi.dll",
    L"iphlpapi.dll",
    L"ws2_32.dll",
    L"mswsock.dll",
    L"winhttp.dll",
    L"mpr.dll",
    L"srvcli.dll",
    L"netapi32.dll",
    L"wtsapi32.dll",
    L"winsta.dll",
    L"linkinfo.dll",
    L"cscapi.dll",
    L"ntshrui.dll",
    // Cryptography, security packages, profiles, devices, compatibility, COM.
    L"cryptbase.dll",
    L"bcrypt.dll",
    L"msasn1.dll",
    L"crypt32.dll",
    L"cryptsp.dll",
    L"rsaenh.dll",
    L"wintrust.dll",
    L"kerberos.dll",
    L"msv1_0.dll",
    L"sspicli.dll",
    L"secur32.dll",
    L"ntmarta.dll",
    L"profapi.dll",
    L"userenv.dll",
    L"cfgmgr32.dll",
    L"setupapi.dll",
    L"apphelp.dll",
    L"clbcatq.dll",
    // Windows' themes, drawing and accessibility.
    L"uxtheme.dll",
    L"dwmapi.dll",
    L"msimg32.dll",
    L"oleacc.dll",
    L"propsys.dll",
    // Loaded by the program itself (CSystemDll), and what they load.
    L"msacm32.dll",
    L"winmm.dll",
    L"comctl32.dll",
    L"msvfw32.dll",
    // The web browser control.
    L"iertutil.dll",
    L"mlang.dll",
    L"msls31.dll",
    L"jsproxy.dll",
    L"wininet.dll",
    L"urlmon.dll",
    L"mshtml.dll",
    L"ieframe.dll",
    L"shdocvw.dll",
    L"browseui.dll",
};
