// Posts a system command to a top-level window found by its title, as a click
// on an item of that window's system menu would. The installer's window has
// no caption, so no key or click opens its system menu under Wine.
// Usage: send-syscommand TITLE ID
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("Usage: send-syscommand TITLE ID\n", stderr);
        return 2;
    }
    const HWND window = FindWindowA(nullptr, argv[1]);
    if (!window) {
        std::fprintf(stderr, "send-syscommand: no window \"%s\"\n", argv[1]);
        return 1;
    }
    // Posted, not sent: the command runs a modal box, which would hold us.
    const WPARAM command = std::strtoul(argv[2], nullptr, 0);
    return PostMessageA(window, WM_SYSCOMMAND, command, 0) ? 0 : 1;
}
