#pragma once

#include <optional>
#include <string>

// $WINEPREFIX, else ~/.wine.
std::string DefaultWinePrefix();

// Where a Windows path of the prefix lies on this machine: its drive through
// the prefix's dosdevices link ("C:\Games\MM7\" -> "<prefix>/dosdevices/c:/Games/MM7/"),
// its folders found ignoring ASCII case. The path is Windows-1250, as the
// registry gives it to the engine; Wine names the files in UTF-8. Nothing when
// the path has no drive letter or the drive is not mapped.
std::optional<std::string> UnixPathInPrefix(const std::string& prefix, const std::string& windowsPath);
