#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ISystem;

// Copies each archive to backupDir/<its path relative to dataFolder>, creating
// folders as needed: each copy is written aside, pushed to the disk and renamed
// into place, and the manifest (CBackupManifest) that names them all is written
// last. A backup file that is already there is kept when it holds the
// archive's bytes and refused otherwise, so that a second run never replaces
// the pristine copy with a patched archive; nothing is copied then. False,
// with what went wrong in error, when any copy fails.
bool BackUpArchives(ISystem& system, const std::vector<std::string>& archivePaths, const std::string& dataFolder,
                    const std::string& backupDir, std::string& error);

// CopyFileDurably that also gives the hex SHA-256 of the bytes copied.
bool CopyFileHashing(const std::string& from, const std::string& to, std::string& sha256, std::string& why,
                     std::optional<std::uint64_t> expectedSize = {});

// The size and hex SHA-256 of a file's bytes.
bool DigestOfFile(const std::string& path, std::uint64_t& size, std::string& sha256);
