// A program that imports what Windows XP lacks although MinGW-w64's headers
// declare it for XP: the import check must refuse it. Never run.
#include <windows.h>

int main()
{
    ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    const DLL_DIRECTORY_COOKIE cookie = ::AddDllDirectory(L"C:\\");
    return ::RemoveDllDirectory(cookie) ? 0 : 1;
}
