#include "ArchiveReader.h"
#include "Command.h"
#include "CommandFailure.h"
#include "CommandLine.h"
#include "ConsoleSystem.h"
#include "EntryCompression.h"
#include "JsonWriter.h"
#include "PathText.h"
#include "TerminalText.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] =
    "Usage: lodpatch pack ARCHIVE FILE... -o NEW [--json] [-q]\n"
    "\n"
    "Writes NEW, a copy of the LOD archive in which each FILE replaces the entries\n"
    "of its file name (the letter case of A to Z does not matter), as 'lodpatch\n"
    "extract' wrote them: an entry the game keeps compressed is compressed again,\n"
    "and its header's size words are set to match. A FILE whose content the entry\n"
    "already holds leaves the entry as it was, byte for byte. Every other entry is\n"
    "copied unchanged; NEW is packed as the installer packs an archive.\n"
    "\n"
    "  ARCHIVE  the LOD archive to start from, such as original/Data/events.lod\n"
    "  FILE     an edited entry, such as texts/global.txt\n"
    "  -o NEW   the archive to write; never ARCHIVE itself\n"
    "  --json   report as one JSON object on stdout (errors stay on stderr)\n"
    "  -q, --quiet\n"
    "           only errors and warnings: no count of the entries replaced\n";

// One entry's data in the new archive.
struct PackedEntry {
    bool replaced = false;
    std::uint8_t header[kEntryHeaderBytes] = {};
    std::string payload;
};

std::string FileNameOf(const std::string& path)
{
    return NarrowPath(fs::path(path).filename());
}

bool ReadFile(const std::string& path, std::string& bytes)
{
    CFileStream in;
    if (!in.Open(path, "rb") || in.Size() > std::numeric_limits<std::uint32_t>::max())
        return false;
    bytes.assign(static_cast<std::size_t>(in.Size()), '\0');
    return in.Read(bytes.data(), bytes.size());
}

// The entries each file replaces; empty with the problems printed when a file
// names no entry or two files name the same one.
std::optional<std::map<std::size_t, std::string>> MatchFiles(const CArchiveReader& archive,
                                                             const std::vector<std::string>& files)
{
    std::map<std::size_t, std::string> fileOf; // entry index -> file
    bool ok = true;
    for (const std::string& file : files) {
        const std::string name = FileNameOf(file);
        bool found = false;
        for (std::size_t i = 0; i < archive.Entries().size(); ++i) {
            if (!NamePicks(name, archive.NameOf(archive.Entries()[i])))
                continue;
            found = true;
            if (!fileOf.emplace(i, file).second) {
                ReportFailure("\"" + fileOf[i] + "\" and \"" + file + "\" both name the entry \"" +
                                  TerminalText(archive.NameOf(archive.Entries()[i])) + "\"",
                              file);
                ok = false;
            }
        }
        if (!found) {
            ReportFailure("no entry named \"" + name + "\" in the archive", file);
            ok = false;
        }
    }
    return ok ? std::optional(fileOf) : std::nullopt;
}

// Encodes every file for its entry; an entry whose content is the file's keeps
// its stored bytes, so that an unchanged file changes nothing.
bool EncodeFiles(CArchiveReader& archive, const std::map<std::size_t, std::string>& fileOf,
                 std::vector<PackedEntry>& packed)
{
    for (const auto& [index, file] : fileOf) {
        const LodEntry& entry = archive.Entries()[index];
        std::string content;
        if (!ReadFile(file, content)) {
            ReportFailure("cannot read \"" + file + "\" (or it is 4 GiB or more)", file);
            return false;
        }
        PackedEntry& target = packed[index];
        std::uint8_t nameCopy[64];
        if (const ReadResult read = archive.ReadPrefix(entry, nameCopy, target.header); !read) {
            std::fprintf(stderr, "lodpatch: entry %zu \"%s\": %s\n", index + 1,
                         TerminalText(archive.NameOf(entry)).c_str(), archive.ReasonFor(read).c_str());
            return false;
        }
        // Only content of the same size can be the same: the entry is inflated
        // no further than the file's size.
        const std::uint64_t currentSize =
            IsCompressed(target.header) ? HeaderWord(target.header, kContentSizeWord) : entry.payloadSize;
        std::string current;
        std::string problem;
        if (currentSize == content.size() && !archive.ReadContent(entry, current, problem)) {
            ReportFailure("entry " + std::to_string(index + 1) + " \"" + TerminalText(archive.NameOf(entry)) +
                          "\": " + (problem.empty() ? "cannot read it" : problem));
            return false;
        }
        if (currentSize == content.size() && content == current)
            continue;
        target.payload = EncodeContent(content, target.header);
        target.replaced = true;
    }
    return true;
}

// The directory and every entry's data, packed in directory order.
bool WriteArchive(CArchiveReader& archive, const std::vector<PackedEntry>& packed, CFileStream& out)
{
    const LodLayout layout = LayoutOf(archive.Variant());
    const std::vector<LodEntry>& entries = archive.Entries();
    std::vector<std::uint32_t> sizes;
    std::uint64_t total = std::uint64_t{layout.recordBytes} * entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        sizes.push_back(packed[i].replaced ? layout.prefixBytes + static_cast<std::uint32_t>(packed[i].payload.size())
                                           : entries[i].size);
        total += sizes.back();
        if (packed[i].payload.size() > std::numeric_limits<std::uint32_t>::max() - layout.prefixBytes ||
            total > std::numeric_limits<std::uint32_t>::max()) {
            ReportFailure("the new archive would not fit the format's 4 GiB");
            return false;
        }
    }
    std::uint8_t headBytes[kLodHeadBytes];
    LodHead head = archive.Head();
    head.contentSize = static_cast<std::uint32_t>(total);
    if (!archive.ReadHeadBytes(headBytes) || !WriteLodHead(out, headBytes, head))
        return false;
    std::uint32_t offset = layout.recordBytes * static_cast<std::uint32_t>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!WriteLodRecord(out, entries[i], offset, sizes[i], archive.Variant()))
            return false;
        offset += sizes[i];
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!packed[i].replaced) {
            if (!archive.CopyEntry(entries[i], true, out))
                return false;
            continue;
        }
        std::uint8_t nameCopy[64];
        std::uint8_t header[kEntryHeaderBytes];
        if (!archive.ReadPrefix(entries[i], nameCopy, header) || !out.Write(nameCopy, layout.nameBytes) ||
            !out.Write(packed[i].header, kEntryHeaderBytes) ||
            !out.Write(packed[i].payload.data(), packed[i].payload.size()))
            return false;
    }
    return true;
}

// Written aside and moved over NEW when complete: NEW is never half-written.
bool WriteNew(CArchiveReader& archive, const std::vector<PackedEntry>& packed, const std::string& path)
{
    const std::string temp = path + ".part";
    std::remove(temp.c_str()); // a link there is removed, not followed
    CFileStream out;
    bool written = out.Open(temp, "wb") && WriteArchive(archive, packed, out) && out.Commit();
    written = out.Close() && written;
    CConsoleSystem system;
    if (written && system.MoveOver(temp, path))
        return true;
    std::remove(temp.c_str());
    std::string reason = written ? system.LastErrorText() : out.ErrorText();
    if (reason.empty())
        reason = "reading the archive: " + archive.ErrorText();
    ReportFailure("cannot write \"" + path + "\": " + reason, path, reason);
    return false;
}

struct PackCounts {
    std::size_t replaced = 0;
    std::size_t unchanged = 0; // files whose content the entry already held
};

bool Pack(const std::string& path, const std::vector<std::string>& files, const std::string& output,
          PackCounts& counts)
{
    CArchiveReader archive;
    std::string problem;
    if (!archive.Open(path, problem)) {
        ReportFailure(problem, path);
        return false;
    }
    const std::optional<std::map<std::size_t, std::string>> fileOf = MatchFiles(archive, files);
    std::vector<PackedEntry> packed(archive.Entries().size());
    if (!fileOf || !EncodeFiles(archive, *fileOf, packed) || !WriteNew(archive, packed, output)) {
        ReportFailure("nothing written");
        return false;
    }
    for (const PackedEntry& entry : packed)
        counts.replaced += entry.replaced ? 1 : 0;
    counts.unchanged = fileOf->size() - counts.replaced;
    return true;
}

void WriteReport(bool ok, const std::string& path, const std::string& output, const PackCounts& counts)
{
    CJsonWriter json(stdout);
    json.BeginReport("pack", ok);
    json.Key("archive");
    json.Path(path);
    json.Key("output");
    json.Path(output);
    json.Field("replacedCount", counts.replaced);
    json.Field("unchangedCount", counts.unchanged);
    json.EndObject();
}

int Run(const std::vector<std::string>& args)
{
    const CCommandLine line(args, {"-o"}, {"--json", kQuietFlag, kQuietLongFlag});
    if (!line.Error().empty())
        return UsageError(line.Error(), kUsage);
    if (line.Positionals().size() < 2)
        return UsageError("pack needs an ARCHIVE and at least one FILE", kUsage);
    const std::optional<std::string> output = line.Value("-o");
    if (!output || output->empty())
        return UsageError("pack needs the new archive: -o NEW", kUsage);
    std::error_code error;
    if (fs::equivalent(*output, line.Positionals()[0], error))
        return UsageError("-o names the archive itself; pack writes a copy", kUsage);

    const std::string& path = line.Positionals()[0];
    const std::vector<std::string> files(line.Positionals().begin() + 1, line.Positionals().end());
    PackCounts counts;
    const bool ok = Pack(path, files, *output, counts);
    if (line.Has("--json"))
        WriteReport(ok, path, *output, counts);
    else if (ok && !IsQuiet(line))
        std::printf("%s: %zu %s replaced, %zu unchanged\n", output->c_str(), counts.replaced,
                    counts.replaced == 1 ? "entry" : "entries", counts.unchanged);
    return ok ? kExitOk : kExitFailed;
}

} // namespace

const Command kPackCommand = {"pack", "put edited files back into a copy of a LOD archive", kUsage, Run};
