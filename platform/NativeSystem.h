#pragma once

// The system of the platform the program is built for.
#ifdef _WIN32
#include "Win32System.h"
using CNativeSystem = CWin32System;
#else
#include "PosixSystem.h"
using CNativeSystem = CPosixSystem;
#endif
