#include "Originals.h"

#include "AsciiCase.h"
#include "FileStream.h"
#include "GamePaths.h"
#include "ISystem.h"
#include "StreamChunks.h"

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
        if (m_manifest.Find(name))
            continue;
        if (!KeepOne(archive, name, needed))
            return Forget(), false;
    }
    if (!m_added.empty() && !Save())
        return Forget(), false;
    return true;
}

// Whatever lies under the kept name is a leftover of a keeping cut short: the
// manifest does not name it. It goes, unfollowed, before the original is kept.
bool COriginals::KeepOne(const std::string& archive, const std::string& name, std::uint64_t needed)
{
    if (!MakeFolders(name))
        return false;
    const std::string kept = KeptPath(name);
    m_system.RemoveFile(kept);
    bool linked = m_system.LinkFile(archive, kept);
    if (!linked) {
        const std::optional<CBackupManifest::Stamp> original = FileStamp(m_system, archive);
        if (!original || m_system.FreeSpace(m_folder) < needed + m_copied + original->size ||
            !CopyFile(archive, kept))
            return false;
        m_copied += original->size;
    }
    m_added.push_back(name);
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

bool COriginals::CopyFile(const std::string& from, const std::string& to)
{
    CFileStream in;
    CFileStream out;
    if (!in.Open(from, "rb") || !out.Create(to) || !CopyRest(in, out))
        return false;
    return out.Commit() && out.Close();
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

void COriginals::Forget()
{
    for (const std::string& name : m_added) {
        m_system.RemoveFile(KeptPath(name));
        m_manifest.Remove(name);
    }
    m_added.clear();
    m_copied = 0;
    if (!m_manifest.Files().empty()) {
        Save();
        return;
    }
    m_system.RemoveFile(ManifestPath());
    m_system.RemoveFolder(m_folder); // each only when empty
    m_system.RemoveFolder(ProgramFolderOf(m_gameDir));
}
