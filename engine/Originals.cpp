#include "Originals.h"

#include "AsciiCase.h"
#include "DurableCopy.h"
#include "FileStream.h"
#include "GamePaths.h"
#include "ISystem.h"

#include <algorithm>

namespace {

constexpr char kProgramFolder[] = "NaVU";
constexpr char kOriginalFolder[] = "original";

// A name from the manifest as the platform spells a path.
std::string SystemName(std::string name)
{
    std::replace(name.begin(), name.end(), '/', kPathSeparator);
    return name;
}

} // namespace

COriginals::COriginals(ISystem& system, const std::string& gameDir, const std::string& dataFolder)
    : m_system(system), m_gameDir(gameDir), m_dataFolder(dataFolder), m_folder(FolderOf(gameDir))
{
}

std::string COriginals::ProgramFolderOf(const std::string& gameDir)
{
    return NativePath(gameDir + kProgramFolder + kPathSeparator);
}

std::string COriginals::FolderOf(const std::string& gameDir)
{
    return ProgramFolderOf(gameDir) + kOriginalFolder + kPathSeparator;
}

std::optional<std::string> COriginals::GameDirOf(const std::string& folder)
{
    const auto isSeparator = [](char c) { return c == '/' || c == kPathSeparator; };
    std::string path = folder;
    const auto lastComponent = [&]() {
        while (!path.empty() && isSeparator(path.back()))
            path.pop_back();
        const auto start = std::find_if(path.rbegin(), path.rend(), isSeparator).base();
        const std::string component(start, path.end());
        path.erase(start, path.end());
        return component;
    };
    if (!EqualsAsciiNoCase(lastComponent(), kOriginalFolder) || !EqualsAsciiNoCase(lastComponent(), kProgramFolder))
        return std::nullopt;
    return path.empty() ? std::string(".") + kPathSeparator : path;
}

std::string COriginals::ManifestName(const std::string& relative)
{
    std::string name = relative;
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

std::string COriginals::ManifestPath() const
{
    return m_folder + CBackupManifest::kFileName;
}

std::string COriginals::KeptPath(const std::string& name) const
{
    return m_folder + SystemName(name);
}

bool COriginals::Keep(const std::vector<std::string>& archives, std::uint64_t needed)
{
    std::string error;
    if (m_system.Examine(ManifestPath()).kind != ISystem::EntryKind::Missing &&
        !m_manifest.Load(m_system, ManifestPath(), error))
        return false; // a damaged manifest is never written over: its originals may be all there is
    for (const std::string& archive : archives) {
        if (archive.compare(0, m_dataFolder.size(), m_dataFolder) != 0)
            return Forget(), false;
        const std::string name = ManifestName(archive.substr(m_dataFolder.size()));
        if (const CBackupManifest::File* kept = m_manifest.Find(name); kept && StillHolds(*kept, archive))
            continue;
        if (!KeepOne(archive, name, needed))
            return Forget(), false;
    }
    // Every name made here on the disk before the first archive changes: the
    // kept originals' folders, then the manifest that names them.
    if (!m_added.empty() && (!SyncFolders() || !Save()))
        return Forget(), false;
    return true;
}

// A kept original serves again only while it is as it was kept and its
// archive is as the installation left it. An archive the game has updated
// since, or one a run that never ended well named, has its original kept
// anew: the old one would take the update back.
bool COriginals::StillHolds(const CBackupManifest::File& kept, const std::string& archive) const
{
    return kept.writeTime && kept.installed &&
           FileStamp(m_system, KeptPath(kept.name)) == CBackupManifest::Stamp{kept.size, *kept.writeTime} &&
           FileStamp(m_system, archive) == *kept.installed;
}

// Whatever lies under the kept name is a leftover of a keeping cut short, or
// an original that no longer holds: it goes, unfollowed, before the original
// is kept.
bool COriginals::KeepOne(const std::string& archive, const std::string& name, std::uint64_t needed)
{
    if (!MakeFolders(name))
        return false;
    const std::string kept = KeptPath(name);
    m_system.RemoveFile(kept);
    m_added.push_back(name);
    bool linked = m_system.LinkFile(archive, kept);
    if (!linked) {
        const std::optional<CBackupManifest::Stamp> original = FileStamp(m_system, archive);
        if (!original || m_system.FreeSpace(m_folder) < needed + m_copied + original->size ||
            !CopyFileDurably(archive, kept, {original->size, {}}))
            return false;
        m_copied += original->size;
    }
    const std::optional<CBackupManifest::Stamp> stamp = FileStamp(m_system, kept);
    if (!stamp)
        return false;
    CBackupManifest::File file;
    file.name = name;
    file.size = stamp->size;
    file.writeTime = stamp->writeTime;
    m_manifest.Put(file);
    return true;
}

// The originals' folder and every folder below it that holds one, then the
// folders above, which may have been made by this run.
bool COriginals::SyncFolders()
{
    std::vector<std::string> folders;
    for (const std::string& name : m_added) {
        const std::string path = SystemName(name);
        for (std::size_t end = path.find(kPathSeparator); end != std::string::npos;
             end = path.find(kPathSeparator, end + 1))
            folders.push_back(m_folder + path.substr(0, end + 1));
    }
    folders.insert(folders.end(), {m_folder, ProgramFolderOf(m_gameDir), NativePath(m_gameDir)});
    for (const std::string& folder : folders)
        if (!m_system.SyncFolder(folder))
            return false;
    return true;
}

bool COriginals::MakeFolders(const std::string& name) const
{
    // Each a folder itself, not a link that would carry the originals elsewhere.
    if (!m_system.MakeFolder(ProgramFolderOf(m_gameDir)) || !m_system.MakeFolder(m_folder))
        return false;
    const std::string path = SystemName(name);
    for (std::size_t end = path.find(kPathSeparator); end != std::string::npos;
         end = path.find(kPathSeparator, end + 1))
        if (!m_system.MakeFolder(m_folder + path.substr(0, end)))
            return false;
    return true;
}

bool COriginals::Save()
{
    return m_manifest.Save(m_system, ManifestPath());
}

bool COriginals::Record(const std::vector<std::string>& archives)
{
    for (const std::string& archive : archives) {
        const std::string name = ManifestName(archive.substr(m_dataFolder.size()));
        const CBackupManifest::File* kept = m_manifest.Find(name);
        const std::optional<CBackupManifest::Stamp> installed = FileStamp(m_system, archive);
        if (!kept || !installed)
            return false;
        CBackupManifest::File file = *kept;
        file.installed = installed;
        m_manifest.Put(file);
    }
    return Save();
}

// The manifest goes first, or on the disk without them, and only then the
// originals: cut off at any point, it never names one already removed.
void COriginals::Forget()
{
    for (const std::string& name : m_added)
        m_manifest.Remove(name);
    const bool empty = m_manifest.Files().empty();
    if (empty) {
        m_system.RemoveFile(ManifestPath());
        m_system.SyncFolder(m_folder);
    } else if (!m_added.empty() && !Save()) {
        m_added.clear(); // the manifest on the disk may still name them: they stay
        return;
    }
    for (const std::string& name : m_added)
        m_system.RemoveFile(KeptPath(name));
    m_added.clear();
    m_copied = 0;
    if (empty) {
        m_system.RemoveFolder(m_folder); // each only when empty
        m_system.RemoveFolder(ProgramFolderOf(m_gameDir));
    }
}
