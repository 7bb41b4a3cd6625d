// The program's one application object, made during static initialisation;
// winlib's entry point runs it. Only the executable links this file, so the
// tests can make an application object of their own.
#include <windows.h>

#include "CInstallerApp.h"

CInstallerApp theApp;
