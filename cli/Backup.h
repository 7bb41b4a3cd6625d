#pragma once

#include <cstdint>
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

// Streams `from` into `to`, created new (never written through what is there),
// with `from`'s mode and, where the process may, owner, and pushes it to the
// disk; a failed copy is removed. With sha256, also gives
// the hex SHA-256 of the bytes copied; with why, on false, the system's reason.
bool CopyFileDurably(const std::string& from, const std::string& to, std::string* sha256 = nullptr,
                     std::string* why = nullptr);

// The size and hex SHA-256 of a file's bytes.
bool DigestOfFile(const std::string& path, std::uint64_t& size, std::string& sha256);
