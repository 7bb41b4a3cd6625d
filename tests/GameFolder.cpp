#include "GameFolder.h"

#include "LodWriter.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

CGameFolder::CGameFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lodpatch-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_root = pattern + "/";
    ::mkdir((m_root + "game").c_str(), 0755);
    ::mkdir(DataDir().c_str(), 0755);
}

CGameFolder::~CGameFolder()
{
    std::system(("rm -rf '" + m_root + "'").c_str());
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
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(DataDir().c_str()), ::closedir);
    while (const dirent* item = dir ? ::readdir(dir.get()) : nullptr)
        if (std::string(item->d_name) != "." && std::string(item->d_name) != "..")
            names.push_back(item->d_name);
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool FileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}
