#include "Uninstall.h"

#include "GamePaths.h"
#include "Originals.h"
#include "ReplaceJournal.h"
#include "Texts.h"

#include <algorithm>

namespace {

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string SystemName(std::string name)
{
    std::replace(name.begin(), name.end(), '/', kPathSeparator);
    return name;
}

// A name from the manifest must name an archive inside the data folder, and
// none of the installer's own files there.
bool IsArchiveName(const std::string& name)
{
    const std::string last = name.substr(name.find_last_of('/') + 1);
    return IsSafeArchiveName(name) && name.find('\\') == std::string::npos && !last.empty() &&
           !CReplaceJournal::IsOwnName(last) &&
           std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

} // namespace

CUninstall::CUninstall(ISystem& system, const std::string& gameDir)
    : m_system(system), m_gameDir(gameDir), m_folder(COriginals::FolderOf(gameDir))
{
}

bool CUninstall::Check()
{
    m_originals.clear();
    m_changed.clear();
    m_dataFolder = m_system.FindPath(NativePath(DataFolderOf(m_gameDir)), m_gameDir.size());
    const ISystem::LockState state = m_system.LockFolder(m_dataFolder, m_lock);
    if (state == ISystem::LockState::Busy)
        return Fail(texts::kInstallRunning);
    if (state == ISystem::LockState::NotWritable)
        return Fail(texts::kCannotCreateTemp + std::string(texts::kNothingChanged));
    CReplaceJournal journal(m_system);
    if (!journal.Recover(m_dataFolder))
        return Fail("Nelze nahradit LOD soubor " + Quoted(journal.FailedPath()) + "." + texts::kNothingChanged);

    CBackupManifest manifest;
    std::string error;
    const std::string manifestPath = m_folder + CBackupManifest::kFileName;
    if (!manifest.Load(m_system, manifestPath, error) || manifest.Files().empty())
        return Fail("Uschované původní soubory hry chybí nebo jsou poškozené: " + Quoted(manifestPath) + "." +
                    texts::kNothingChanged);
    for (const CBackupManifest::File& file : manifest.Files())
        if (!CheckOriginal(file))
            return false;
    return true;
}

// The original as it was kept, and the archive it goes back over.
bool CUninstall::CheckOriginal(const CBackupManifest::File& file)
{
    const std::string kept = m_folder + SystemName(file.name);
    if (!IsArchiveName(file.name) || !file.writeTime ||
        FileStamp(m_system, kept) != CBackupManifest::Stamp{file.size, *file.writeTime})
        return Fail("Původní soubor " + Quoted(kept) + " chybí nebo se od instalace změnil." +
                    texts::kNothingChanged);
    const std::string archive = m_system.FindPath(m_dataFolder + SystemName(file.name), m_dataFolder.size());
    const std::optional<CBackupManifest::Stamp> now = FileStamp(m_system, archive);
    if (!now)
        return Fail("Nelze otevřít LOD soubor " + Quoted(archive) + "." + texts::kNothingChanged);
    const bool changed = !file.installed || *now != *file.installed;
    if (changed)
        m_changed.push_back(archive);
    m_originals.push_back({kept, archive, changed});
    return true;
}

bool CUninstall::PutBack(bool changedToo)
{
    CReplaceJournal journal(m_system);
    journal.Begin(m_dataFolder);
    for (const Original& original : m_originals)
        if ((!original.changed || changedToo) && !PutBackOne(journal, original)) {
            journal.RollBack();
            return false;
        }
    if (!journal.Commit()) {
        journal.RollBack();
        return Fail(texts::kCannotWriteTemp + std::string(texts::kNothingChanged));
    }
    RemoveFolder();
    return true;
}

// The original goes in place of the archive as the temporary file: a second
// hard link to it where the file system has them, else a copy.
bool CUninstall::PutBackOne(CReplaceJournal& journal, const Original& original)
{
    const std::string temp = m_dataFolder + texts::kTempFileName;
    m_system.RemoveFile(temp); // whatever had its name, unfollowed
    if ((m_system.LinkFile(original.kept, temp) || COriginals::CopyFile(original.kept, temp)) &&
        journal.Replace(temp, original.archive))
        return true;
    m_system.RemoveFile(temp);
    return Fail("Nelze nahradit LOD soubor " + Quoted(original.archive) + "." + texts::kNothingChanged);
}

// The originals, the manifest and the folder, which then holds nothing of
// ours; the folder above it holds the program's copy, which goes last of all.
void CUninstall::RemoveFolder()
{
    for (const Original& original : m_originals)
        m_system.RemoveFile(original.kept);
    m_system.RemoveFile(m_folder + CBackupManifest::kFileName);
    m_system.RemoveFolder(m_folder);
}

bool CUninstall::Fail(const std::string& text)
{
    m_message = text;
    return false;
}
