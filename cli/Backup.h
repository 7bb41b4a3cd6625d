#pragma once

#include <string>
#include <vector>

// Copies each archive to backupDir/<its path relative to dataFolder>, creating
// folders as needed, and flushes the copies to the disk. A backup file that is
// already there is kept when it holds the archive's bytes and refused
// otherwise, so that a second run never replaces the pristine copy with a
// patched archive; nothing is copied then. False, with what went wrong in
// error, when any copy fails.
bool BackUpArchives(const std::vector<std::string>& archivePaths, const std::string& dataFolder,
                    const std::string& backupDir, std::string& error);

// Streams `from` into a new file `to` and pushes it to the disk; a failed copy
// is removed.
bool CopyFileDurably(const std::string& from, const std::string& to);
