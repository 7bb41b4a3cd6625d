#pragma once

#include <optional>
#include <string>

// $WINEPREFIX, else ~/.wine.
std::string DefaultWinePrefix();

// Where a Windows path of the prefix lies on this machine: its drive through
// the prefix's dosdevices link ("C:\Games\MM7\" -> "<prefix>/dosdevices/c:/Games/MM7/"),
// its folders found ignoring ASCII case. Nothing when the drive is not mapped.
std::optional<std::string> UnixPathInPrefix(const std::string& prefix, const std::string& windowsPath);
