#pragma once

#include "GameFolder.h"

#include <string>
#include <vector>

// A game for one test: a folder with one archive, the patch beside the game
// or where the installer takes it from (beside the test program: the tests
// that run the main window run one at a time), and the game's registry key in
// this prefix pointing at it. Only the keys the object created are deleted
// with it; where the game's key exists already the test cannot own it, and
// Usable() says so.
class CInstalledGame {
public:
    enum class PatchPlace { BesideGame, BesideProgram };

    explicit CInstalledGame(PatchPlace place = PatchPlace::BesideGame);
    ~CInstalledGame();
    CInstalledGame(const CInstalledGame&) = delete;
    CInstalledGame& operator=(const CInstalledGame&) = delete;

    bool Usable() const { return m_ownsKey; }
    const CGameFolder& Folder() const { return m_folder; }

    void SetAppPath(const std::string& value) const;
    void DeleteKey();
    void WritePatch() const;
    void RemovePatch() const;
    std::string PatchPath() const;

    static constexpr char kArchive[] = "events.lod";
    std::string OriginalArchive() const;
    std::string PatchedArchive() const;

private:
    bool CreateKey(const std::string& path);

    CGameFolder m_folder;
    PatchPlace m_place;
    std::vector<std::string> m_created;
    bool m_ownsKey = false;
};

// The process's current directory for the object's life.
class CCurrentDirectory {
public:
    explicit CCurrentDirectory(const std::string& path);
    ~CCurrentDirectory();
    CCurrentDirectory(const CCurrentDirectory&) = delete;
    CCurrentDirectory& operator=(const CCurrentDirectory&) = delete;

private:
    std::string m_previous;
};
