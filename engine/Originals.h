#pragma once

#include "BackupManifest.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ISystem;

// The originals of the archives an installation replaces, kept in the game's
// folder as NaVU/original/<the archive's path under the data folder>: a hard
// link where the file system has them (no data copied, no room taken), else a
// copy pushed to the disk. A manifest (CBackupManifest, version 2) records
// each one's size and write time, and, once the installation has ended well,
// each archive as it left it: what an uninstall checks before it puts the
// originals back, and what 'lodpatch restore' reads. Nothing is hashed while
// installing: the rewrite reads no more than it did.
//
// An original once kept stays: a second installation, over a game already
// translated, keeps nothing new for an archive the manifest names, as long as
// that archive is as the installation left it. One the game has updated since
// has its original kept anew.
class COriginals {
public:
    // gameDir as the installation has it; dataFolder as spelt on the disk,
    // ending in a separator.
    COriginals(ISystem& system, const std::string& gameDir, const std::string& dataFolder);

    // The folder of the program's own files in the game: "NaVU" and a
    // separator; the originals lie in "original" under it.
    static std::string ProgramFolderOf(const std::string& gameDir);
    static std::string FolderOf(const std::string& gameDir);
    // The game's folder, ending in a separator, when `folder` is the
    // originals' folder of a game (".../NaVU/original", any letter case).
    static std::optional<std::string> GameDirOf(const std::string& folder);

    // Before the rewrite: keeps each archive (a path under the data folder)
    // that is not kept yet, and puts the manifest naming it on the disk before
    // the archive changes. `needed`: the bytes the new archives need, which
    // copies may not take. False when they cannot all be kept (no room for a
    // copy, any failure): what this call kept is removed again, the first
    // installation's originals stay, and the installation goes on without.
    bool Keep(const std::vector<std::string>& archives, std::uint64_t needed);

    // After a run that ended well: records each archive as it now is.
    bool Record(const std::vector<std::string>& archives);

    // After a run that failed: what Keep added goes again, the manifest first.
    void Forget();

    // Bytes this object copied (no hard link was possible).
    std::uint64_t CopiedSize() const { return m_copied; }

    // The name an archive has in the manifest: its path under the data
    // folder with '/' between folders.
    static std::string ManifestName(const std::string& relative);

private:
    std::string ManifestPath() const;
    std::string KeptPath(const std::string& name) const;
    bool MakeFolders(const std::string& name) const;
    bool StillHolds(const CBackupManifest::File& kept, const std::string& archive) const;
    bool SyncFolders();
    bool KeepOne(const std::string& archive, const std::string& name, std::uint64_t needed);
    bool Save();

    ISystem& m_system;
    std::string m_gameDir;
    std::string m_dataFolder;
    std::string m_folder;
    CBackupManifest m_manifest;
    std::vector<std::string> m_added; // manifest names kept by Keep
    std::uint64_t m_copied = 0;
};
