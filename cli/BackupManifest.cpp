/*
 * Reads and writes the backup manifest as text. Load reads the whole file, at most 1 MiB, into
 * memory, checks the first line against kFirstLine, then clears m_files and parses each later line
 * with ParseLine. Save writes every record after that first line to a .new file, commits it and
 * renames it over the manifest with ISystem::MoveOver, removing the .new file on failure. Put
 * keeps names unique by replacing any record of the same name.
 */
#include "BackupManifest.h"

#include "FileStream.h"
#include "ISystem.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

constexpr char kFirstLine[] = "lodpatch backup 1";
constexpr std::uint64_t kMaxManifestBytes = 1 << 20;

bool IsHexDigest(const std::string& text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

bool ParseLine(const std::string& line, CBackupManifest::File& file)
{
    // Fixed layout: a 64-character digest, a space at 64, the size from 65 up to the next space,
    // then the name. 67 characters is the shortest valid line. At most 19 digits keeps stoull
    // within 64 bits, and sizeEnd + 1 >= size refuses an empty name.
    const std::size_t sizeEnd = line.find(' ', 65);
    if (line.size() < 67 || line[64] != ' ' || sizeEnd == std::string::npos || sizeEnd == 65 || sizeEnd - 65 > 19 ||
        sizeEnd + 1 >= line.size())
        return false;
    const std::string digits = line.substr(65, sizeEnd - 65);
    if (digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    file.sha256 = line.substr(0, 64);
    file.size = std::stoull(digits);
    file.name = line.substr(sizeEnd + 1);
    // Only lower-case hex is accepted.
    return IsHexDigest(file.sha256);
}

} // namespace

bool CBackupManifest::Load(const std::string& path, std::string& error)
{
    std::error_code failure;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, failure);
    if (!std::filesystem::exists(status)) {
        error = "is missing";
        return false;
    }
    CFileStream in;
    // symlink_status does not follow links, so a link at the manifest's name is refused by
    // is_regular_file.
    if (!std::filesystem::is_regular_file(status) || !in.Open(path, "rb") || in.Size() > kMaxManifestBytes) {
        error = "cannot be read";
        return false;
    }
    std::string text(static_cast<std::size_t>(in.Size()), '\0');
    if (!in.Read(text.data(), text.size())) {
        error = "cannot be read";
        return false;
    }
    m_files.clear();
    std::size_t begin = 0;
    for (std::size_t number = 0; begin < text.size(); ++number) {
        const std::size_t end = text.find('\n', begin);
        const std::string line = text.substr(begin, end - begin);
        File file;
        // Every line, the last included, must end in '\n'. Text whose final newline is missing is
        // reported as damaged at that line.
        const bool valid = end != std::string::npos && (number == 0 ? line == kFirstLine : ParseLine(line, file));
        if (!valid) {
            error = "is damaged at line " + std::to_string(number + 1);
            return false;
        }
        if (number > 0)
            m_files.push_back(file);
        begin = end + 1;
    }
    // begin stays 0 only for a zero-length file.
    if (begin == 0) {
        error = "is empty";
        return false;
    }
    return true;
}

bool CBackupManifest::Save(ISystem& system, const std::string& path) const
{
    std::string text = std::string(kFirstLine) + "\n";
    for (const File& file : m_files)
        text += file.sha256 + " " + std::to_string(file.size) + " " + file.name + "\n";
    const std::string aside = path + ".new";
    CFileStream out;
    if (out.Create(aside) && out.Write(text.data(), text.size()) && out.Commit() && out.Close() &&
        system.MoveOver(aside, path))
        return true;
    out.Close();
    std::remove(aside.c_str());
    return false;
}

void CBackupManifest::Put(const File& file)
{
    for (File& known : m_files)
        if (known.name == file.name) {
            // Replaces the whole record, so a re-backed-up file's new size and hash replace the
            // old ones.
            known = file;
            return;
        }
    m_files.push_back(file);
}
