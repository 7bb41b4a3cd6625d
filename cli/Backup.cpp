#include "Backup.h"

bool BackUpArchives(const std::vector<std::string>&, const std::string&, const std::string&, std::string& error)
{
    error = "not yet";
    return false;
}
