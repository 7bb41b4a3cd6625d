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
//
// The lock is held from Check until the object is gone.
class CUninstall {
public:
    CUninstall(ISystem& system, const std::string& gameDir);

    // Takes the lock, finishes what a crashed run left, then loads the
    // manifest and checks every original (its size and write time as kept)
    // and every archive (there, a file). False, with Message(), on any failure.
    bool Check();

    // The archives (paths) that are no longer what the installation left.
    const std::vector<std::string>& Changed() const { return m_changed; }

    // Puts every original back, those of Changed() only with changedToo, and
    // removes the originals' folder. False, with Message(), when they cannot
    // all go back: every archive is then as it was (or goes back on the next
    // run, where the system refused even that).
    bool PutBack(bool changedToo);

    // The Czech text of the last failure.
    const std::string& Message() const { return m_message; }

private:
    struct Original {
        std::string kept;    // in the originals' folder
        std::string archive; // in the data folder
        bool changed = false;
    };

    bool CheckOriginal(const CBackupManifest::File& file);
    bool PutBackOne(class CReplaceJournal& journal, const Original& original);
    void RemoveFolder();
    bool Fail(const std::string& text);

    ISystem& m_system;
    std::string m_gameDir;
    std::string m_folder;     // of the originals
    std::string m_dataFolder; // as spelt on the disk
    std::unique_ptr<ISystem::Lock> m_lock;
    std::vector<Original> m_originals;
    std::vector<std::string> m_changed;
    std::string m_message;
};
