#pragma once

#include "BackupManifest.h"
#include "ISystem.h"

#include <memory>
#include <string>
#include <vector>

// Takes an installation back: puts the originals that COriginals kept back in
// place of the archives, all or nothing, through the replacement journal and
// under the installation lock, then removes the originals' folder. Nothing
// changes before every original has been found as it was kept.
//
//   CUninstall uninstall(system, gameDir);
//   if (!uninstall.Check()) ...            // show Message(): nothing changed
//   uninstall.Changed()                    // archives changed since: ask
//   if (!uninstall.PutBack(changedToo)) ... // show Message(): every archive as it was
//   uninstall.Kept()                       // archives left as they are, originals still kept
//
// The lock is held from Check until the object is gone. 'lodpatch restore'
// of an installation's originals is this same object: one check of the
// manifest and of the links on both sides, and the same choice for archives
// changed since.
class CUninstall {
public:
    CUninstall(ISystem& system, const std::string& gameDir);

    // Takes the lock, finishes what a crashed run left, then loads the
    // manifest and checks every original (its size and write time as kept)
    // and every archive (there, a file). Every name of the manifest must name
    // an archive of the data folder (CBackupManifest::IsArchiveName), checked
    // before anything is opened; NaVU, NaVU/original, the folders below it and
    // each original must be no link, as the data folder and the folders below
    // it. False,
    // with Message(), on any failure.
    bool Check();

    // The archives (paths) that are no longer what the installation left.
    const std::vector<std::string>& Changed() const { return m_changed; }

    // Puts every original back, those of Changed() only with changedToo. The
    // manifest then names only the originals of the archives left as they
    // are (Kept()), which a later uninstall can still put back; once none is
    // left, the originals' folder goes. False, with Message(), when they
    // cannot all go back: every archive is then as it was (or goes back on
    // the next run, where the system refused even that).
    bool PutBack(bool changedToo);

    // After PutBack: the archives left as they are, and those put back.
    const std::vector<std::string>& Kept() const { return m_kept; }
    const std::vector<std::string>& PutBackArchives() const { return m_putBack; }

    // The path the last failure was about.
    const std::string& FailedPath() const { return m_failedPath; }

    // The Czech text of the last failure.
    const std::string& Message() const { return m_message; }

private:
    struct Original {
        std::string name;    // in the manifest
        std::string kept;    // in the originals' folder
        std::string archive; // in the data folder
        std::uint64_t size = 0;
        bool changed = false;
    };

    bool CheckOriginal(const CBackupManifest::File& file);
    bool PassesLinkOnOurSide(const std::string& name) const;
    bool PutBackOne(class CReplaceJournal& journal, const Original& original);
    void Forget(const std::vector<const Original*>& putBack);
    bool Fail(const std::string& text, const std::string& path);

    ISystem& m_system;
    std::string m_gameDir;
    std::string m_folder;     // of the originals
    std::string m_dataFolder; // as spelt on the disk
    std::unique_ptr<ISystem::Lock> m_lock;
    std::vector<Original> m_originals;
    CBackupManifest m_manifest;
    std::vector<std::string> m_changed;
    std::vector<std::string> m_kept;
    std::vector<std::string> m_putBack;
    std::string m_message;
    std::string m_failedPath;
};
