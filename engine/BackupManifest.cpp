/*
 * Reads, edits and writes a backup's manifest, and judges the names and file stamps that restore
 * relies on. Load reads the whole file, picks the parser by its first line and fills the list of
 * records. Put, Find and Remove edit that list in memory, and Save writes it back in the oldest
 * layout that can hold every record. IsArchiveName and HasOnlyArchiveNames vet the recorded paths,
 * and FileStamp with SameWriteTime compare a file on the disk with a recorded stamp.
 */
#include "BackupManifest.h"

#include "AsciiCase.h"
#include "FileStream.h"
#include "ISystem.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string_view>

namespace {

constexpr char kVersion1[] = "lodpatch backup 1";
constexpr char kVersion2[] = "lodpatch backup 2";
constexpr char kVersion3[] = "lodpatch backup 3";
// Version 2's times were the C++ library's file clock, which counts from 2174.
constexpr std::int64_t kVersion2Epoch = 6437664000;
constexpr std::int64_t kHour = 3600;
constexpr std::uint64_t kMaxManifestBytes = 1 << 20;
constexpr char kUnknown[] = "-";

bool IsHexDigest(const std::string& text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

bool ParseUnsigned(const std::string& text, std::uint64_t& value)
{
    // At most 19 digits keeps the value below 10^19, so stoull can neither overflow 64 bits nor
    // throw; a sign of either kind is refused here.
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoull(text);
    return true;
}

bool ParseSigned(const std::string& text, std::int64_t& value)
{
    std::uint64_t magnitude = 0;
    const bool negative = !text.empty() && text[0] == '-';
    // The magnitude may not pass INT64_MAX, so "-9223372036854775808" is refused; "-" alone and
    // "--5" fail in ParseUnsigned.
    if (!ParseUnsigned(negative ? text.substr(1) : text, magnitude) || magnitude > INT64_MAX)
        return false;
    value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

// The line's first `count` fields, each followed by one space, and the rest,
// the name, which may hold spaces but may not be empty.
bool SplitLine(const std::string& line, std::size_t count, std::vector<std::string>& fields, std::string& name)
{
    std::size_t begin = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Fields end at single spaces, so two spaces in a row give an empty field and fail. For
        // "abc 12 a b.lod" with count 2 the fields are "abc" and "12" and the name is "a b.lod".
        const std::size_t end = line.find(' ', begin);
        if (end == std::string::npos || end == begin)
            return false;
        fields.push_back(line.substr(begin, end - begin));
        begin = end + 1;
    }
    name = line.substr(begin);
    return !name.empty();
}

bool ParseVersion1(const std::string& line, CBackupManifest::File& file)
{
    std::vector<std::string> fields;
    if (!SplitLine(line, 2, fields, file.name) || !IsHexDigest(fields[0]))
        return false;
    file.sha256 = fields[0];
    return ParseUnsigned(fields[1], file.size);
}

bool ParseVersion3(const std::string& line, CBackupManifest::File& file)
{
    std::vector<std::string> fields;
    // The size is required, since "-" fails ParseUnsigned; the digest and the write time may be
    // "-", and an unknown digest leaves sha256 empty.
    if (!SplitLine(line, 4, fields, file.name) || !ParseUnsigned(fields[1], file.size))
        return false;
    if (fields[0] != kUnknown) {
        if (!IsHexDigest(fields[0]))
            return false;
        file.sha256 = fields[0];
    }
    if (fields[2] != kUnknown && !ParseSigned(fields[2], file.writeTime.emplace()))
        return false;
    if (fields[3] == kUnknown)
        return true;
    // The installed stamp is "size:time", split at the first colon; a missing colon or a bad half
    // fails the whole line.
    const std::size_t colon = fields[3].find(':');
    CBackupManifest::Stamp& installed = file.installed.emplace();
    return colon != std::string::npos && ParseUnsigned(fields[3].substr(0, colon), installed.size) &&
           ParseSigned(fields[3].substr(colon + 1), installed.writeTime);
}

bool ParseVersion2(const std::string& line, CBackupManifest::File& file)
{
    if (!ParseVersion3(line, file))
        return false;
    if (file.writeTime)
        *file.writeTime += kVersion2Epoch;
    if (file.installed)
        file.installed->writeTime += kVersion2Epoch;
    return true;
}

bool IsVersion1(const CBackupManifest::File& file)
{
    // The test Save uses to choose the version 1 layout.
    return !file.sha256.empty() && !file.writeTime && !file.installed;
}

std::string Version2Line(const CBackupManifest::File& file)
{
    // Builds a version 3 line, the layout ParseVersion3 reads: "-" for each unknown field, the
    // installed stamp as size:time, the name last.
    const std::string installed =
        file.installed ? std::to_string(file.installed->size) + ":" + std::to_string(file.installed->writeTime)
                       : kUnknown;
    return (file.sha256.empty() ? kUnknown : file.sha256) + " " + std::to_string(file.size) + " " +
           (file.writeTime ? std::to_string(*file.writeTime) : kUnknown) + " " + installed + " " + file.name;
}

} // namespace

bool CBackupManifest::Load(ISystem& system, const std::string& path, std::string& error)
{
    const ISystem::EntryKind kind = system.Examine(path).kind;
    if (kind == ISystem::EntryKind::Missing) {
        error = "is missing";
        return false;
    }
    CFileStream in;
    // A directory or other kind of entry is reported as unreadable, not missing; the cap bounds
    // the text read into memory at once.
    if (kind != ISystem::EntryKind::File || !in.Open(path, "rb") || in.Size() > kMaxManifestBytes) {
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
    int version = 0;
    // Every line, the last included, must end in '\n': a final line without one has end at npos
    // and is reported as damaged. Any first line other than the three headers gives version 0 and
    // fails.
    for (std::size_t number = 0; begin < text.size(); ++number) {
        const std::size_t end = text.find('\n', begin);
        const std::string line = text.substr(begin, end - begin);
        File file;
        if (number == 0)
            version = line == kVersion1 ? 1 : line == kVersion2 ? 2 : line == kVersion3 ? 3 : 0;
        const bool valid = end != std::string::npos && (number == 0 ? version != 0
                                                                    : (version == 3   ? ParseVersion3(line, file)
                                                                       : version == 2 ? ParseVersion2(line, file)
                                                                                      : ParseVersion1(line, file)));
        if (!valid) {
            error = "is damaged at line " + std::to_string(number + 1);
            return false;
        }
        if (number > 0)
            m_files.push_back(file);
        begin = end + 1;
    }
    // begin stays 0 only when the file holds no bytes; a header with no records loads as an empty
    // list.
    if (begin == 0) {
        error = "is empty";
        return false;
    }
    return true;
}

bool CBackupManifest::Save(ISystem& system, const std::string& path) const
{
    // An empty list counts as version 1 and is saved as that header alone.
    bool version1 = true;
    for (const File& file : m_files)
        version1 = version1 && IsVersion1(file);
    std::string text = std::string(version1 ? kVersion1 : kVersion3) + "\n";
    for (const File& file : m_files)
        text +=
            (version1 ? file.sha256 + " " + std::to_string(file.size) + " " + file.name : Version2Line(file)) + "\n";
    // The text goes to a file beside `path`, is committed and closed, and only then moved over
    // `path`; on any failure the side file is closed and removed.
    const std::string aside = path + ".new";
    CFileStream out;
    if (out.Create(aside) && out.Write(text.data(), text.size()) && out.Commit() && out.Close() &&
        system.MoveOver(aside, path))
        return true;
    out.Close();
    system.RemoveFile(aside);
    return false;
}

void CBackupManifest::Put(const File& file)
{
    // Put and Remove match names exactly while Find ignores ASCII case, so putting "A.lod" beside
    // "a.lod" adds a second record.
    for (File& known : m_files)
        if (known.name == file.name) {
            known = file;
            return;
        }
    m_files.push_back(file);
}

const CBackupManifest::File* CBackupManifest::Find(const std::string& name) const
{
    for (const File& known : m_files)
        if (EqualsAsciiNoCase(known.name, name))
            return &known;
    return nullptr;
}

void CBackupManifest::Remove(const std::string& name)
{
    for (auto it = m_files.begin(); it != m_files.end(); ++it)
        if (it->name == name) {
            m_files.erase(it);
            return;
        }
}

namespace {

bool IsDeviceName(const std::string& component)
{
    // The stem is the text before the first dot, folded, so "Con.txt" and "lpt1.x" both count as
    // devices.
    const std::string stem = FoldedAscii(component.substr(0, component.find('.')));
    static const char* const kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$", "clock$"};
    for (const char* device : kDevices)
        if (stem == device)
            return true;
    // COM or LPT followed by one digit; "com10" has a five-letter stem and passes.
    return stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) && stem[3] >= '0' &&
           stem[3] <= '9';
}

bool IsPlainComponent(const std::string& component)
{
    return !component.empty() && component != "." && component != ".." && component.back() != '.' &&
           component.back() != ' ' && !IsDeviceName(component);
}

} // namespace

bool CBackupManifest::IsArchiveName(const std::string& name)
{
    constexpr char kSuffix[] = ".lod";
    constexpr std::size_t kSuffixLength = sizeof kSuffix - 1;
    // Control bytes below 0x20 and the characters Windows refuses; refusing the colon also rules
    // out drive letters and streams.
    const bool badByte = std::any_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 ||
               std::string_view("\\:*?\"<>|").find(c) != std::string_view::npos;
    });
    // The name must be longer than ".lod", so ".lod" alone fails.
    if (badByte || name.size() <= kSuffixLength ||
        !EqualsAsciiNoCase(std::string_view(name).substr(name.size() - kSuffixLength), kSuffix))
        return false;
    std::size_t begin = 0;
    // A leading '/' or "//" yields an empty component and fails, which rules out absolute paths.
    // The loop ends once begin passes the end of the name.
    for (std::size_t end = name.find('/'); begin <= name.size(); end = name.find('/', begin)) {
        if (end == std::string::npos)
            end = name.size();
        if (!IsPlainComponent(name.substr(begin, end - begin)))
            return false;
        begin = end + 1;
    }
    // With no '/', find_last_of gives npos and npos + 1 wraps to 0, so the whole name is taken.
    const std::string last = name.substr(name.find_last_of('/') + 1);
    return last.compare(0, 3, "$$$") != 0 && !EqualsAsciiNoCase(last, kFileName);
}

bool CBackupManifest::HasOnlyArchiveNames(std::string& bad) const
{
    // Names are kept folded, so after "Data/A.lod" a later "data/a.lod" counts as a repeat and is
    // returned in bad.
    std::set<std::string> seen;
    for (const File& file : m_files)
        if (!IsArchiveName(file.name) || !seen.insert(FoldedAscii(file.name)).second) {
            bad = file.name;
            return false;
        }
    return true;
}

bool CBackupManifest::Stamp::operator==(const Stamp& other) const
{
    return size == other.size && SameWriteTime(writeTime, other.writeTime, localTimes || other.localTimes);
}

std::optional<CBackupManifest::Stamp> FileStamp(ISystem& system, const std::string& path)
{
    const ISystem::Entry entry = system.Examine(path);
    // Directories, missing entries and other kinds give nothing rather than a stamp.
    if (entry.kind != ISystem::EntryKind::File)
        return std::nullopt;
    return CBackupManifest::Stamp{entry.size, entry.writeTime, entry.localTimes};
}

bool SameWriteTime(std::int64_t recorded, std::int64_t now, bool localTimes)
{
    // Local times may be one second apart, or one hour apart give or take a second: recorded 1000
    // and now 4601 are 3601 apart, 1 from an hour, and match; 1002 against 1000 is 2 apart and
    // does not.
    if (!localTimes)
        return recorded == now;
    const std::int64_t apart = std::llabs(now - recorded);
    return apart <= 1 || std::llabs(apart - kHour) <= 1;
}
