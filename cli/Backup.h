#pragma once

#include <string>
#include <vector>

// Copies each archive to backupDir/<its path relative to dataFolder>, creating
// folders as needed, and flushes the copies to the disk. False, with what went
// wrong in error, when any copy fails.
bool BackUpArchives(const std::vector<std::string>& archivePaths, const std::string& dataFolder,
                    const std::string& backupDir, std::string& error);
