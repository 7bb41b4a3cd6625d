#pragma once

#include <cstdint>
#include <string>

// One MMVIII archive and a patch that replaces every `replaceStride`-th entry
// with a payload of the same size, so that applying it again redoes the same
// work on an archive of the same bytes.
struct GameShape {
    std::uint32_t entryCount = 0;
    std::uint32_t replaceStride = 1;
    std::uint32_t payloadBytes = 0;
    std::uint32_t largeEntry = UINT32_MAX; // the index of one entry of another size, if any
    std::uint32_t largePayloadBytes = 0;

    std::uint32_t ReplacedCount() const { return (entryCount + replaceStride - 1) / replaceStride; }
    std::uint64_t ArchiveBytes() const;
};

// The large game of the speed goals: 3,000 entries, one of 48 MiB (copied, not
// replaced), every tenth replaced, the rest of equal size filling the archive
// to 450 MiB.
GameShape LargeGameShape();

// A game folder with that archive and patch, written and applied once when it
// is made, removed with the object unless kept. The data are pseudo-random so
// that no file system can shrink them.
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

    // The patch step as the installer runs it, in this process.
    bool ApplyInProcess() const;
    // Leaves the folder on the disk when the object ends.
    void Keep() { m_keep = true; }

private:
    static constexpr char kArchiveName[] = "games.lod";

    bool WriteArchive() const;
    bool WritePatch() const;
    bool CheckApplied() const;

    GameShape m_shape;
    std::string m_root;
    std::string m_error;
    bool m_keep = false;
};
