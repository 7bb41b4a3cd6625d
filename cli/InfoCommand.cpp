/*
 * Implements the info command, which reads a patch file's sections and shows them as a table or as
 * a JSON report. Run parses the arguments, ReadSections walks the file with the PatchFile readers
 * and stops at the first bad section, and then PrintTable or WriteJson renders the result, both
 * taking their totals from TotalsOf. A read failure is reported once through ReportFailure; with
 * --json the report is still written, with ok false and no sections, and the exit status is
 * kExitFailed either way.
 */
#include "Command.h"
#include "CommandFailure.h"
#include "CommandLine.h"
#include "FailureDetail.h"
#include "FileStream.h"
#include "JsonWriter.h"
#include "PatchFile.h"
#include "TerminalText.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Shown with a usage error and given to kInfoCommand as the command's help.
constexpr char kUsage[] =
    "Usage: lodpatch info PATCH [--json]\n"
    "\n"
    "Shows what a patch file holds: the archives it changes and, for each, the\n"
    "entries it replaces with their kind, header words 1 and 6, payload size and,\n"
    "for kind 1, the two extra values. Exits with 1 when the patch is damaged.\n"
    "\n"
    "  PATCH   the patch file, such as RO7ZO.PTC\n"
    "  --json  report as one JSON object on stdout (errors stay on stderr)\n";

// Sums over every section of the patch, in 64-bit counters.
struct Totals {
    std::uint64_t entries = 0;
    std::uint64_t payloadBytes = 0;
};

// Always returns false, so a failing read can report and return in one statement.
bool Damaged(const std::string& path, const std::string& where)
{
    ReportFailure("the patch \"" + path + "\" is damaged: " + where, path);
    return false;
}

// Walks the sections as the patch step does: the first name at 36, each next
// one where the entries before it end. Only names and numbers are kept.
bool ReadSections(const std::string& path, std::vector<PatchSection>& sections)
{
    CFileStream patch;
    if (!patch.Open(path, "rb")) {
        ReportFailure("cannot open \"" + path + "\": " + patch.ErrorText(), path, patch.ErrorText());
        return false;
    }
    // The magic is checked before anything else is read, so a file that is no patch is named as
    // such and not as damaged.
    if (const ReadResult read = CheckPatchMagic(patch); !read) {
        ReportFailure("\"" + path + "\" is not a patch file: " + ReadReason(read, patch), path,
                      ReadReason(read, patch));
        return false;
    }
    std::uint32_t count = 0;
    if (const ReadResult read = ReadSectionCount(patch, count); !read)
        return Damaged(path, "section count: " + ReadReason(read, patch));
    // The first section starts at a fixed offset; each later one at the offset the previous
    // section's entries report.
    std::uint64_t position = kFirstSectionOffset;
    for (std::uint32_t i = 0; i < count; ++i) {
        PatchSection section;
        ReadResult read = ReadSectionName(patch, position, section.archiveName);
        // Entries are read only when the name was, so one ReadResult carries the first failure of
        // the two.
        if (read)
            read = ReadSectionEntries(patch, section);
        if (!read)
            return Damaged(path, "section " + std::to_string(i + 1) + " of " + std::to_string(count) + ": " +
                                     ReadReason(read, patch));
        // Sections read before a failure stay in the vector, but Run passes them on only when
        // every section was read.
        position = section.nextSectionOffset;
        sections.push_back(std::move(section));
    }
    return true;
}

Totals TotalsOf(const std::vector<PatchSection>& sections)
{
    Totals totals;
    for (const PatchSection& section : sections)
        for (const PatchEntry& entry : section.entries) {
            ++totals.entries;
            totals.payloadBytes += entry.dataLength;
        }
    return totals;
}

// The sections and totals only when the whole patch could be read.
void WriteJson(const std::string& path, const std::vector<PatchSection>* sections)
{
    CJsonWriter json(stdout);
    // ok is false exactly when no sections were passed, and BeginReport then writes the recorded
    // failure.
    json.BeginReport("info", sections != nullptr);
    json.Key("patch");
    json.Path(path);
    if (!sections)
        return json.EndObject();
    const Totals totals = TotalsOf(*sections);
    json.Field("sectionCount", sections->size());
    json.Field("entryCount", totals.entries);
    json.Field("payloadSize", totals.payloadBytes);
    json.Key("sections");
    json.BeginArray();
    for (const PatchSection& section : *sections) {
        json.BeginObject();
        json.Field("name", section.archiveName);
        json.Field("entryCount", section.entries.size());
        json.Key("entries");
        json.BeginArray();
        for (const PatchEntry& entry : section.entries) {
            json.BeginObject();
            json.Field("name", entry.name);
            json.Field("kind", entry.kind);
            json.Field("headerWord1", entry.headerWord1);
            json.Field("headerWord6", entry.headerWord6);
            json.Field("payloadSize", entry.dataLength);
            json.Field("payloadOffset", entry.dataOffset);
            // Extras are written only for kind 1, matching the table's "-" for other kinds.
            if (entry.kind == 1) {
                json.Field("extra1", entry.extra1);
                json.Field("extra2", entry.extra2);
            }
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

std::string Extra(const PatchEntry& entry, std::uint16_t value)
{
    // Other kinds have no extra values, shown as "-".
    if (entry.kind != 1)
        return "-";
    char text[8];
    // "0x%04X" needs seven bytes with its terminator, so the eight-byte buffer holds it: 0x1A
    // gives "0x001A".
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// Names come last: they are of any length, and may hold letters that take
// more than one byte on the terminal.
void PrintTable(const std::string& path, const std::vector<PatchSection>& sections)
{
    const Totals totals = TotalsOf(sections);
    // Singular only for exactly one: 1 gives "section", 0 or 2 give "sections".
    std::printf("%s: %zu %s, %llu %s, %llu payload bytes\n", path.c_str(), sections.size(),
                sections.size() == 1 ? "section" : "sections", static_cast<unsigned long long>(totals.entries),
                totals.entries == 1 ? "entry" : "entries", static_cast<unsigned long long>(totals.payloadBytes));
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const PatchSection& section = sections[i];
        std::printf("\nSection %zu: %s, %zu %s\n", i + 1, TerminalText(section.archiveName).c_str(),
                    section.entries.size(), section.entries.size() == 1 ? "entry" : "entries");
        // Column widths match the row format below, so headings line up over the values.
        std::printf("  %4s  %10s  %10s  %10s  %6s  %6s  %s\n", "KIND", "WORD1", "WORD6", "PAYLOAD", "EXTRA1",
                    "EXTRA2", "NAME");
        for (const PatchEntry& entry : section.entries)
            std::printf("  %4u  0x%08lX  0x%08lX  %10lu  %6s  %6s  %s\n", static_cast<unsigned>(entry.kind),
                        static_cast<unsigned long>(entry.headerWord1), static_cast<unsigned long>(entry.headerWord6),
                        static_cast<unsigned long>(entry.dataLength), Extra(entry, entry.extra1).c_str(),
                        Extra(entry, entry.extra2).c_str(), TerminalText(entry.name).c_str());
    }
}

int Run(const std::vector<std::string>& args)
{
    // --json is the only option listed.
    const CCommandLine line(args, {}, {"--json"});
    // Any problem text means a usage error, printed with the usage.
    if (const std::string problem = line.ProblemUnlessOne("info needs a PATCH"); !problem.empty())
        return UsageError(problem, kUsage);

    // Past the check above, the patch path is the first positional.
    const std::string& path = line.Positionals()[0];
    std::vector<PatchSection> sections;
    // Reading comes first; the output form is chosen afterwards, so a damaged patch still gets a
    // JSON report.
    const bool read = ReadSections(path, sections);
    if (line.Has("--json"))
        WriteJson(path, read ? &sections : nullptr);
    else if (read)
        PrintTable(path, sections);
    return read ? kExitOk : kExitFailed;
}

} // namespace

// Registers the command by name with its one-line summary, usage and entry point.
const Command kInfoCommand = {"info", "show the sections and entries of a patch file", kUsage, Run};
