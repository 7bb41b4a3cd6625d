#include "WineRegistry.h"

CWineRegistry::CWineRegistry(std::string prefix) : m_prefix(std::move(prefix)) {}
long CWineRegistry::OpenKey(RegRoot, const char*, unsigned, unsigned, RegKey&) { return 2; }
long CWineRegistry::QueryValue(RegKey, const char*, unsigned char*, std::uint32_t&) { return 2; }
void CWineRegistry::CloseKey(RegKey) {}
