#include "FileCalls.h"

#include <cerrno>
#include <cstdlib>

bool CFileCalls::Allowed(const char* call)
{
    if (s_hook == nullptr || s_hook(call))
        return true;
    errno = EIO;
#ifdef _WIN32
    _doserrno = 0; // no system error: the C library's reason stands
#endif
    return false;
}
