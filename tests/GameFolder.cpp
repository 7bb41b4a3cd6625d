/*
 * Builds a folder tree of its own for each test under the system's temporary folder, and reads and
 * writes whole files in it. The constructor claims a random unique root and creates the game and
 * data folders inside it; the destructor removes the whole tree. Archive and patch writes throw
 * when they fail, while reads and listings return whatever they can.
 */
#include "GameFolder.h"

#include "LodWriter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A new, empty folder under the system's temporary folder ($TMPDIR on POSIX,
// %TEMP% on Windows); creating it is what claims the name.
std::string MakeUniqueFolder()
{
    const fs::path base = fs::temp_directory_path();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path folder = base / ("lodpatch-test-" + std::to_string(random()));
        std::error_code error;
        // create_directory returns false when the name already exists, so a taken name just moves
        // on to another random number, for up to 100 tries.
        if (fs::create_directory(folder, error))
            return folder.string() + kPathSeparator;
    }
    throw std::runtime_error("cannot create a test folder in " + base.string());
}

} // namespace

CGameFolder::CGameFolder() : m_root(MakeUniqueFolder())
{
    // The game folder comes first because create_directory makes no missing parents.
    fs::create_directory(GameDir());
    fs::create_directory(DataDir());
}

CGameFolder::~CGameFolder()
{
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(m_root, error);
}

void CGameFolder::WriteArchive(const std::string& name, const std::string& bytes) const
{
    if (!WriteWholeFile(DataDir() + name, bytes))
        throw std::runtime_error("cannot write " + name);
}

std::string CGameFolder::ReadArchive(const std::string& name) const
{
    return ReadWholeFile(DataDir() + name);
}

void CGameFolder::WritePatch(const std::string& bytes) const
{
    if (!WriteWholeFile(PatchPath(), bytes))
        throw std::runtime_error("cannot write the patch");
}

std::vector<std::string> CGameFolder::DataFiles() const
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error_code overload a missing data folder gives an empty list instead of an
    // exception.
    for (const fs::directory_entry& item : fs::directory_iterator(DataDir(), error))
        names.push_back(item.path().filename().string());
    // Sorted because a directory iterator's order is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // A file that cannot be opened reads as an empty string, just like an empty file.
    bytes << in.rdbuf();
    return bytes.str();
}

bool FileExists(const std::string& path)
{
    std::error_code error;
    // An error during the check also gives false.
    return fs::exists(path, error);
}
