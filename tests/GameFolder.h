#pragma once

#include "GamePaths.h"

#include <string>
#include <vector>

// A game folder of its own for one test: <root>/game/data/ and a patch file
// beside the game, removed with the object. Paths use the separator the engine
// builds its own with, so that a test compares them as they come.
class CGameFolder {
public:
    CGameFolder();
    ~CGameFolder();
    CGameFolder(const CGameFolder&) = delete;
    CGameFolder& operator=(const CGameFolder&) = delete;

    const std::string& Root() const { return m_root; }
    std::string GameDir() const { return m_root + "game" + kPathSeparator; }
    std::string DataDir() const { return GameDir() + "data" + kPathSeparator; }
    std::string PatchPath() const { return m_root + "RO7ZO.PTC"; }
    std::string TempPath() const { return DataDir() + "$$$temp.lod"; }

    void WriteArchive(const std::string& name, const std::string& bytes) const;
    std::string ReadArchive(const std::string& name) const;
    void WritePatch(const std::string& bytes) const;
    // The names in the data folder, sorted.
    std::vector<std::string> DataFiles() const;

private:
    std::string m_root;
};

std::string ReadWholeFile(const std::string& path);
bool FileExists(const std::string& path);
