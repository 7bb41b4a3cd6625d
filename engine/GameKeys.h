#pragma once

// Where the game's installations record its folder, under HKEY_LOCAL_MACHINE,
// in the order they are asked: the game's own setup first, then the download
// stores that sell it today. The installer and lodpatch both read this list.
struct GameKey {
    const char* subKey;
    const char* valueName; // any letter case: Windows compares value names so
};

inline constexpr GameKey kOriginalGameKey = {"Software\\New World Computing\\Might and Magic VII\\1.0", "AppPath"};

inline constexpr GameKey kDownloadGameKeys[] = {
    {"SOFTWARE\\GOG.com\\Games\\1207658916", "path"},
    {"SOFTWARE\\GOG.com\\GOGMM7", "PATH"},
};
