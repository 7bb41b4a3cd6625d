#pragma once

#include "FileStream.h"

#include <string>
#include <vector>

class ISystem;

// Makes a run of archive replacements all or nothing, a crash or a power cut
// included.
//
// Before a run replaces an archive for the first time, the archive's original
// is kept in the run's folder as "$$$keep<N>.lod": a hard link where the file
// system has them (no data copied), else a complete copy pushed to the disk.
// Its record (the archive's name, with its length before it) is then
// appended to "$$$keep.lst" in the same folder and synced, and only then is
// the archive replaced (ISystem::MoveOver, which syncs the folder). Commit
// syncs the folders of the replaced archives again (a sync that failed after
// a rename must not let a mark reach the disk before it), then appends the
// commit mark (a zero length, the proof word "DONE" and the
// number of records) and syncs it: that mark is the run's end. Only then are
// the list and the kept originals removed. RollBack first clears a mark that
// may have reached the disk (the proof word zeroed and synced), then puts
// every archive the run replaced back with the same atomic replacement,
// latest first. A run that ends neither way (a crash, a kill -9, a power cut)
// leaves the list: Recover, on the next run and before anything else, keeps
// the new archives when the list ends in a proven mark, and puts the
// originals back otherwise (no mark, a cleared one, zeros a crash left), so
// that every archive is old or new and never a mixture.
//
//   CReplaceJournal journal(system);
//   journal.Recover(dataFolder);   // under the installation lock, first
//   journal.Begin(dataFolder);     // writes nothing yet
//   journal.Replace(temp, archive) // for each archive, as often as needed
//   journal.Commit();              // or, on any failure, journal.RollBack()
//
// The destructor rolls back a run that was begun and not ended.
class CReplaceJournal {
public:
    explicit CReplaceJournal(ISystem& system);
    ~CReplaceJournal();
    CReplaceJournal(const CReplaceJournal&) = delete;
    CReplaceJournal& operator=(const CReplaceJournal&) = delete;

    // Finishes whatever a run that never ended left in `folder` (which ends in
    // a separator): every archive it replaced is put back, the kept originals
    // and the list are removed. True when nothing was left or all of it is
    // done; false when an archive could not be put back (FailedPath names it):
    // what is left stays for the next try.
    bool Recover(const std::string& folder);

    // Starts a run whose originals are kept in `folder` (ending in a
    // separator); every archive it replaces lies under that folder.
    void Begin(const std::string& folder);

    // Puts the complete file `temp` in place of `archive`, first keeping the
    // archive's original unless this run has already replaced it. False, with
    // `archive` as it was and FailedPath naming it, when the original cannot
    // be kept or the replacement fails; the run stays open for RollBack.
    bool Replace(const std::string& temp, const std::string& archive);

    // Ends the run well: the archives stay new. False when its end cannot be
    // recorded; the run is then still open and should be rolled back.
    bool Commit();

    // Ends the run by putting back every archive it replaced, latest first.
    // False when one cannot be put back (FailedPath names it): the list and the
    // originals stay, and the next Recover finishes the work.
    bool RollBack();

    // The archive the last failure was about.
    const std::string& FailedPath() const { return m_failedPath; }

    // The names the journal uses in a folder, which no archive may have: they
    // all begin with "$$$", like the temporary archive.
    static bool IsOwnName(const std::string& fileName);

private:
    std::string ListPath(const std::string& folder) const;
    std::string KeptPath(const std::string& folder, std::size_t index) const;
    bool KeepOriginal(const std::string& archive, const std::string& kept);
    bool AddRecord(const std::string& archive);
    enum class ListState { Ended, Open, Unreadable };
    ListState ReadList(const std::string& folder, std::vector<std::string>& archives);
    bool PutBack(const std::string& folder, const std::vector<std::string>& archives, std::size_t skipFrom);
    void RemoveLeftovers(const std::string& folder);
    bool ClearMark();
    bool SyncReplacedFolders();
    bool Fail(const std::string& archive);

    static constexpr std::uint64_t kNoMark = ~std::uint64_t{0};

    ISystem& m_system;
    std::string m_folder;
    bool m_open = false;
    std::vector<std::string> m_replaced; // relative to the folder, in the order kept
    bool m_lastReplaced = true;          // false while the last one kept is still the original
    CFileStream m_list;
    std::uint64_t m_markAt = kNoMark; // where the list's commit mark may lie on the disk
    std::string m_failedPath;
};
