#pragma once

#include "LodFormat.h"

#include <cstdint>
#include <string>
#include <vector>

// Where in the directory the replaced entries lie.
enum class Placement { Contiguous, Spread, Clustered };
// A replacement's payload against the payload it replaces.
enum class SizeChange { Smaller, Equal, Larger };

// One archive and the patch for it. Ordinary payloads have sizes spread
// between two bounds; one huge entry may stand among them.
struct GameShape {
    LodVariant variant = LodVariant::MMVIII;
    std::uint32_t entryCount = 0;
    std::uint32_t minPayloadBytes = 0;
    std::uint32_t maxPayloadBytes = 0;
    std::uint32_t replacedCount = 0; // of the ordinary entries
    Placement placement = Placement::Spread;
    SizeChange sizeChange = SizeChange::Equal;
    std::uint32_t hugeEntry = UINT32_MAX; // its index, if there is one
    std::uint32_t hugePayloadBytes = 0;
    bool hugeReplaced = false;
    // Entries stored as they are (header word 6 zero, word 1 the payload's
    // size), as the game keeps most data: what extract writes out as files.
    bool plainContent = false;

    // "MMVI/spread/smaller/huge_replaced"
    std::string Name() const;
    std::uint32_t PayloadBytes(std::uint32_t index) const;
    std::uint32_t NewPayloadBytes(std::uint32_t index) const;
    // The indices of the replaced entries, in directory order.
    std::vector<std::uint32_t> Replaced() const;
    std::uint64_t ArchiveBytes() const;
    std::uint64_t PatchedArchiveBytes() const;
};

// The large game of the speed goals, the first shape of the matrix: 2,700
// entries of 64 to 256 KiB and one of 48 MiB (kept), about 470 MiB of MMVIII,
// a tenth of the entries replaced by payloads of equal size, spread evenly.
GameShape LargeGameShape();

// A game folder with that archive and patch. The archive is kept aside as it
// was built, and ResetArchive puts it back in place, so that every apply does
// the same work as the first. The data are pseudo-random so that no file
// system can shrink them. Everything is removed with the object.
class CBenchGame {
public:
    CBenchGame(const std::string& parent, const GameShape& shape);
    ~CBenchGame();
    CBenchGame(const CBenchGame&) = delete;
    CBenchGame& operator=(const CBenchGame&) = delete;

    // Empty when the game is ready; else what went wrong.
    const std::string& Error() const { return m_error; }

    // The folder of the game, the patch and the run's other files.
    const std::string& Root() const { return m_root; }
    std::string GameDir() const { return m_root + "game/"; }
    std::string ArchivePath() const { return m_root + "game/data/" + kArchiveName; }
    std::string PatchPath() const { return m_root + "RO7ZO.PTC"; }
    std::string CopyPath() const { return m_root + "copy.lod"; }
    std::string LogPath() const { return m_root + "child.log"; }

    // The archive as built, in place again (a second name of the kept one);
    // the result of the last apply is removed.
    bool ResetArchive() const;
    // The last copy removed, so that no copy pays for freeing another.
    bool ResetCopy() const;

    // The patch step as the installer runs it, in this process.
    bool ApplyInProcess() const;
    // Leaves the folder on the disk when the object ends.
    void Keep() { m_keep = true; }

private:
    static constexpr char kArchiveName[] = "games.lod";

    std::string OriginalPath() const { return m_root + "original.lod"; }
    bool WriteArchive() const;
    bool WritePatch() const;
    bool CheckApplied() const;

    GameShape m_shape;
    std::string m_root;
    std::string m_error;
    bool m_keep = false;
};
