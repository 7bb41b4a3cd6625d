/*
 * Builds a test game install and removes it again. The constructor writes the original archive and
 * a patch into the game folder, copying the patch beside the test program when asked. It then
 * creates the game's registry key under HKEY_LOCAL_MACHINE one level at a time, recording each key
 * it created. It writes AppPath only when it created the full key itself. The destructor deletes
 * the copied patch and the recorded keys.
 */
#include <windows.h>

#include "InstalledGame.h"

#include "Fixtures.h"

namespace {

constexpr char kGameKey[] = "Software\\New World Computing\\Might and Magic VII\\1.0";

const std::vector<CLodWriter::Entry>& ArchiveEntries()
{
    static const std::vector<CLodWriter::Entry> entries = {LodEntryOf("global.txt", "Hello", 1),
                                                           LodEntryOf("quests.txt", "kept as it is", 2)};
    return entries;
}

const CPatchWriter::Entry& Replacement()
{
    static const CPatchWriter::Entry entry = PatchEntryOf("global.txt", "Ahoj, longer than the old text");
    return entry;
}

} // namespace

CInstalledGame::CInstalledGame(PatchPlace place) : m_place(place)
{
    m_folder.WriteArchive(kArchive, OriginalArchive());
    WritePatch();

    const std::string path = kGameKey;
    // Creates each parent first, "Software" and then "Software\New World Computing", so that every
    // level this object adds is recorded on its own.
    for (std::size_t end = path.find('\\'); end != std::string::npos; end = path.find('\\', end + 1))
        CreateKey(path.substr(0, end));
    // A key that already existed is not recorded, so the object owns the key only if the last
    // recorded path is the full path.
    m_ownsKey = CreateKey(path) && !m_created.empty() && m_created.back() == path;
    if (m_ownsKey)
        SetAppPath(m_folder.GameDir());
}

CInstalledGame::~CInstalledGame()
{
    if (m_place == PatchPlace::BesideProgram)
        RemovePatch();
    DeleteKey();
}

void CInstalledGame::DeleteKey()
{
    // Works deepest first, because a key with subkeys cannot be deleted until its children are
    // gone.
    for (auto key = m_created.rbegin(); key != m_created.rend(); ++key)
        ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, key->c_str());
    m_created.clear();
}

bool CInstalledGame::CreateKey(const std::string& path)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr,
                          &key, &disposition) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    // Only new keys are recorded, so keys that existed before the test are left alone.
    if (disposition == REG_CREATED_NEW_KEY)
        m_created.push_back(path);
    return true;
}

void CInstalledGame::SetAppPath(const std::string& value) const
{
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    ::RegSetValueExA(key, "AppPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>(value.size() + 1));
    ::RegCloseKey(key);
}

void CInstalledGame::WritePatch() const
{
    CPatchWriter patch;
    patch.AddSection(kArchive);
    patch.Add(Replacement());
    m_folder.WritePatch(patch.Build());
    if (m_place == PatchPlace::BesideProgram)
        ::CopyFileA(m_folder.PatchPath().c_str(), PatchPath().c_str(), FALSE);
}

std::string CInstalledGame::PatchPath() const
{
    if (m_place == PatchPlace::BesideGame)
        return m_folder.PatchPath();
    char program[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, program, MAX_PATH);
    const std::string path = program;
    // When there is no backslash, npos + 1 wraps to 0 and the file name is returned on its own.
    return path.substr(0, path.find_last_of('\\') + 1) + "RO7ZO.PTC";
}

void CInstalledGame::RemovePatch() const
{
    ::DeleteFileA(PatchPath().c_str());
}

std::string CInstalledGame::OriginalArchive() const
{
    return LodOf(LodVariant::MMVI, ArchiveEntries());
}

std::string CInstalledGame::PatchedArchive() const
{
    const std::vector<CLodWriter::Entry>& entries = ArchiveEntries();
    // entries[0] is "global.txt", the one the patch replaces, and entries[1] stays as it is.
    return LodOf(LodVariant::MMVI, {ReplacedBy(entries[0], Replacement()), entries[1]});
}

CCurrentDirectory::CCurrentDirectory(const std::string& path)
{
    char previous[MAX_PATH] = {};
    ::GetCurrentDirectoryA(MAX_PATH, previous);
    // Saved so that the destructor can restore it.
    m_previous = previous;
    ::SetCurrentDirectoryA(path.c_str());
}

CCurrentDirectory::~CCurrentDirectory()
{
    ::SetCurrentDirectoryA(m_previous.c_str());
}
