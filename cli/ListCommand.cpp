/*
 * Lists a LOD archive's variant, head and directory, as a text table or as one JSON report. Run
 * opens the archive accepting every variant and reports a failure on stderr when it cannot. In
 * JSON mode a report is written either way: on a failed open it holds only the archive path, so
 * stdout always carries one object. The exit status follows only whether the archive opened.
 */
#include "ArchiveReader.h"
#include "Command.h"
#include "CommandFailure.h"
#include "CommandLine.h"
#include "JsonWriter.h"
#include "TerminalText.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr char kUsage[] =
    "Usage: lodpatch list ARCHIVE [--json]\n"
    "\n"
    "Lists a LOD archive: its variant (MMVI or MMVIII; GameMMVI, the game's\n"
    "games.lod, and MMVII, a saved game, are read too), the four words of its\n"
    "head, and each directory entry with its offset (from byte 288), its size\n"
    "(name copy, header and payload; a GameMMVI or MMVII entry is a file as it\n"
    "is, without either), its payload size, word 3 and, but in an MMVIII\n"
    "archive, word 4. Exits with 1 when the archive is damaged.\n"
    "\n"
    "  ARCHIVE  the LOD archive, such as data/events.lod\n"
    "  --json   report as one JSON object on stdout (errors stay on stderr)\n";

// The variant, head and entries only when the archive could be read.
void WriteJson(const std::string& path, const CArchiveReader* opened)
{
    // BeginReport is told whether the archive opened, so a reader of the report can tell success
    // without looking for the other keys.
    CJsonWriter json(stdout);
    json.BeginReport("list", opened != nullptr);
    json.Key("archive");
    json.Path(path);
    // A failed open still closes the object after the path, keeping stdout one complete JSON
    // object.
    if (!opened)
        return json.EndObject();
    const CArchiveReader& archive = *opened;
    // Decided once from the variant and used for every entry: where it is false the key is left
    // out of each entry's object, not written as zero.
    const bool hasWord4 = HasWord4(archive.Variant());
    const LodHead& head = archive.Head();
    json.Field("variant", LodVariantName(archive.Variant()));
    json.Key("head");
    json.BeginObject();
    json.Field("directoryOffset", head.directoryOffset);
    json.Field("contentSize", head.contentSize);
    json.Field("headWord3", head.headWord3);
    json.Field("entryCount", head.entryCount);
    json.EndObject();
    json.Key("entries");
    json.BeginArray();
    // Entries come in directory order, as Entries() holds them.
    for (const LodEntry& entry : archive.Entries()) {
        json.BeginObject();
        json.Field("name", archive.NameOf(entry));
        json.Field("offset", entry.offset);
        json.Field("size", entry.size);
        json.Field("payloadSize", entry.payloadSize);
        json.Field("word3", entry.word3);
        if (hasWord4)
            json.Field("word4", entry.word4);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

// Names come last: they are of any length, and may hold letters that take
// more than one byte on the terminal.
void PrintTable(const std::string& path, const CArchiveReader& archive)
{
    const bool hasWord4 = HasWord4(archive.Variant());
    const LodHead& head = archive.Head();
    const std::size_t count = archive.Entries().size();
    // Only a count of exactly 1 reads "entry"; 0 and every other count read "entries".
    std::printf("%s: %s archive, %zu %s\n", path.c_str(), LodVariantName(archive.Variant()), count,
                count == 1 ? "entry" : "entries");
    // Each word is cast to unsigned long to match %lu and %lX whatever width the fields have;
    // headWord3 is shown as 8 hex digits.
    std::printf("Head: directoryOffset %lu, contentSize %lu, headWord3 0x%08lX, entryCount %lu\n\n",
                static_cast<unsigned long>(head.directoryOffset), static_cast<unsigned long>(head.contentSize),
                static_cast<unsigned long>(head.headWord3), static_cast<unsigned long>(head.entryCount));
    // The WORD4 heading is 12 characters wide, as each row's "0x%08lX  " is (2 + 8 + 2), so the
    // NAME column lines up with or without it.
    std::printf("  %10s  %10s  %10s  %10s  %s%s\n", "OFFSET", "SIZE", "PAYLOAD", "WORD3",
                hasWord4 ? "     WORD4  " : "", "NAME");
    for (const LodEntry& entry : archive.Entries()) {
        // 16 bytes hold "0x", 8 hex digits, two spaces and the terminator (13). It stays empty
        // when the variant has no word 4, so the column vanishes from every row.
        char word4[16] = "";
        if (hasWord4)
            std::snprintf(word4, sizeof word4, "0x%08lX  ", static_cast<unsigned long>(entry.word4));
        // The name passes through TerminalText before printing.
        std::printf("  %10lu  %10lu  %10lu  0x%08lX  %s%s\n", static_cast<unsigned long>(entry.offset),
                    static_cast<unsigned long>(entry.size), static_cast<unsigned long>(entry.payloadSize),
                    static_cast<unsigned long>(entry.word3), word4, TerminalText(archive.NameOf(entry)).c_str());
    }
}

int Run(const std::vector<std::string>& args)
{
    // No option takes a value here; --json is the only flag.
    const CCommandLine line(args, {}, {"--json"});
    // A non-empty problem text means the positionals are not a single ARCHIVE; it goes out with
    // the usage text.
    if (const std::string problem = line.ProblemUnlessOne("list needs an ARCHIVE"); !problem.empty())
        return UsageError(problem, kUsage);

    const std::string& path = line.Positionals()[0];
    CArchiveReader archive;
    std::string error;
    // Variants::Any also accepts GameMMVI and MMVII, not only MMVI and MMVIII.
    const bool opened = archive.Open(path, error, CArchiveReader::Variants::Any);
    // The failure is reported on stderr even in JSON mode; the JSON report below still follows.
    if (!opened)
        ReportFailure(error, path);
    if (line.Has("--json"))
        WriteJson(path, opened ? &archive : nullptr);
    else if (opened)
        PrintTable(path, archive);
    // Returned after the output, so a damaged archive exits with kExitFailed in both modes.
    return opened ? kExitOk : kExitFailed;
}

} // namespace

// The command's name, one-line summary, usage text and handler.
const Command kListCommand = {"list", "list the head and directory of a LOD archive", kUsage, Run};
