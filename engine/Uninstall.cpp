#include "Uninstall.h"

#include "GamePaths.h"
#include "Originals.h"
#include "DurableCopy.h"
#include "ReplaceJournal.h"
#include "Texts.h"

#include <algorithm>

namespace {

constexpr char kOriginalsBelowGame[] = "NaVU/original/";

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string SystemName(std::string name)
{
    std::replace(name.begin(), name.end(), '/', kPathSeparator);
    return name;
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
    m_kept.clear();
    m_putBack.clear();
    m_dataFolder = m_system.FindPath(NativePath(DataFolderOf(m_gameDir)), m_gameDir.size());
    // The data folder itself a link: the originals would go wherever it leads.
    const std::string game = NativePath(m_gameDir);
    if (m_dataFolder.compare(0, game.size(), game) != 0 ||
        m_system.PassesLink(game, m_dataFolder.substr(game.size())))
        return Fail("Složka " + Quoted(m_dataFolder) + " je odkaz mimo složku hry." + texts::kNothingChanged,
                    m_dataFolder);
    const ISystem::LockState state = m_system.LockFolder(m_dataFolder, m_lock);
    if (state == ISystem::LockState::Busy)
        return Fail(texts::kInstallRunning, m_dataFolder);
    if (state == ISystem::LockState::NotWritable)
        return Fail(texts::kCannotCreateTemp + std::string(texts::kNothingChanged), m_dataFolder);
    CReplaceJournal journal(m_system);
    if (!journal.Recover(m_dataFolder))
        return Fail("Nelze nahradit LOD soubor " + Quoted(journal.FailedPath()) + "." + texts::kNothingChanged,
                    journal.FailedPath());

    std::string error;
    std::string bad;
    const std::string manifestPath = m_folder + CBackupManifest::kFileName;
    if (PassesLinkOnOurSide(CBackupManifest::kFileName) || !m_manifest.Load(m_system, manifestPath, error) ||
        m_manifest.Files().empty() || !m_manifest.HasOnlyArchiveNames(bad))
        return Fail("Uschované původní soubory hry chybí nebo jsou poškozené: " + Quoted(manifestPath) + "." +
                        texts::kNothingChanged,
                    manifestPath);
    for (const CBackupManifest::File& file : m_manifest.Files())
        if (!CheckOriginal(file))
            return false;
    return true;
}

// NaVU, NaVU/original and the folders below it: a link among them would bring
// in files from anywhere.
bool CUninstall::PassesLinkOnOurSide(const std::string& name) const
{
    return m_system.PassesLink(NativePath(m_gameDir), SystemName(kOriginalsBelowGame + name));
}

// The original as it was kept, and the archive it goes back over.
bool CUninstall::CheckOriginal(const CBackupManifest::File& file)
{
    const std::string kept = m_folder + SystemName(file.name);
    if (PassesLinkOnOurSide(file.name) || !file.writeTime ||
        FileStamp(m_system, kept) != CBackupManifest::Stamp{file.size, *file.writeTime})
        return Fail("Původní soubor " + Quoted(kept) + " chybí nebo se od instalace změnil." + texts::kNothingChanged,
                    kept);
    const std::string archive = m_system.FindPath(m_dataFolder + SystemName(file.name), m_dataFolder.size());
    const std::optional<CBackupManifest::Stamp> now = FileStamp(m_system, archive);
    if (m_system.PassesLink(m_dataFolder, archive.substr(m_dataFolder.size())) || !now)
        return Fail("Nelze otevřít LOD soubor " + Quoted(archive) + "." + texts::kNothingChanged, archive);
    const bool changed = !file.installed || *now != *file.installed;
    if (changed)
        m_changed.push_back(archive);
    m_originals.push_back({file.name, kept, archive, file.size, changed});
    return true;
}

bool CUninstall::PutBack(bool changedToo)
{
    CReplaceJournal journal(m_system);
    journal.Begin(m_dataFolder);
    std::vector<const Original*> putBack;
    for (const Original& original : m_originals) {
        if (original.changed && !changedToo)
            continue;
        if (!PutBackOne(journal, original)) {
            journal.RollBack();
            return false;
        }
        putBack.push_back(&original);
    }
    if (!journal.Commit()) {
        journal.RollBack();
        return Fail(texts::kCannotWriteTemp + std::string(texts::kNothingChanged), m_dataFolder);
    }
    Forget(putBack);
    return true;
}

// The original goes in place of the archive as the temporary file: a second
// hard link to it where the file system has them, else a copy of the size it
// was kept with.
bool CUninstall::PutBackOne(CReplaceJournal& journal, const Original& original)
{
    const std::string temp = m_dataFolder + texts::kTempFileName;
    m_system.RemoveFile(temp); // whatever had its name, unfollowed
    if ((m_system.LinkFile(original.kept, temp) || CopyFileDurably(original.kept, temp, {original.size, {}})) &&
        journal.Replace(temp, original.archive))
        return true;
    m_system.RemoveFile(temp);
    return Fail("Nelze nahradit LOD soubor " + Quoted(original.archive) + "." + texts::kNothingChanged,
                original.archive);
}

// The originals put back leave the manifest first, on the disk, and only then
// their folder: cut off anywhere, the manifest never names an original that
// is gone (a stray file is harmless; a manifest naming a missing original
// would refuse every later uninstall). The originals of archives left as they
// are stay, for a later uninstall; with none left, the folder goes too.
void CUninstall::Forget(const std::vector<const Original*>& putBack)
{
    for (const Original* original : putBack) {
        m_manifest.Remove(original->name);
        m_putBack.push_back(original->archive);
    }
    for (const Original& original : m_originals)
        if (std::find(putBack.begin(), putBack.end(), &original) == putBack.end())
            m_kept.push_back(original.archive);
    const std::string manifestPath = m_folder + CBackupManifest::kFileName;
    if (!m_kept.empty() ? !m_manifest.Save(m_system, manifestPath)
                        : !m_system.RemoveFile(manifestPath) || !m_system.SyncFolder(m_folder))
        return; // the originals stay with the manifest that names them
    for (const Original* original : putBack) {
        m_system.RemoveFile(original->kept);
        // The folders below the originals' folder, each only once empty.
        for (std::string folder = original->kept.substr(0, original->kept.find_last_of(kPathSeparator));
             folder.size() + 1 >= m_folder.size(); folder = folder.substr(0, folder.find_last_of(kPathSeparator)))
            if (!m_system.RemoveFolder(folder))
                break;
    }
    m_system.RemoveFolder(COriginals::ProgramFolderOf(m_gameDir)); // empty where lodpatch made it
}

bool CUninstall::Fail(const std::string& text, const std::string& path)
{
    m_message = text;
    m_failedPath = path;
    return false;
}
