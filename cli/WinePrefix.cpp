#include "WinePrefix.h"

std::string DefaultWinePrefix() { return {}; }
std::optional<std::string> UnixPathInPrefix(const std::string&, const std::string&) { return std::nullopt; }
