#pragma once

#include "CommandLine.h"

#include <optional>
#include <string>

class IStatusSink;

// What is wrong with --game-dir and --wine-prefix as given (both, or an empty
// folder), a usage error; empty when nothing is. LocateGameDir needs them right.
std::string GameDirProblem(const CCommandLine& line);

// The game folder a command works on, ending in a separator: --game-dir as
// given (a folder that holds the data folder), else found as the installer finds it: in the registry on Windows, in
// a Wine prefix's registry elsewhere (--wine-prefix, $WINEPREFIX, ~/.wine).
// A download store's folder counts only when it holds the first archive of the
// patch at patchPath (any folder, when the patch cannot be read). Failures are
// shown through the sink.
std::optional<std::string> LocateGameDir(const CCommandLine& line, IStatusSink& sink, const std::string& patchPath);

// The patch apply takes without --patch: RO7ZO.PTC in the current folder, else
// beside the game folder (in its parent, where a translation is usually
// unpacked next to the game). When neither is there, says where it looked and
// to give --patch, and returns nothing.
std::optional<std::string> LocatePatch(const std::string& gameDir);

// The options LocateGameDir reads, for a command's option set.
inline const char* const kGameDirOption = "--game-dir";
inline const char* const kWinePrefixOption = "--wine-prefix";
