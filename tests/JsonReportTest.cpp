/*
 * Runs the built lodpatch with --json in a demo folder that make-demo writes and checks each
 * report through ParsedReport: one JSON object whose "ok" and "command" match the run, whose keys
 * have the types a table lists, and whose key names keep the naming rules at every depth. A
 * failure must also carry an error object whose message appears on stderr, and a success must
 * write nothing on stderr. Two more tests check the report of a real apply and of names and paths
 * that are not UTF-8.
 */
#include "CommandRun.h"
#include "Fixtures.h"
#include "GameFolder.h"
#include "JsonReport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using nlohmann::json;

// The path of the built program, given to the build as LODPATCH_EXE.
const std::string kLodpatch = LODPATCH_EXE;

// The key names mean the same everywhere: counts end in "Count", byte counts
// are "size" or end in "Size", lists of things are arrays named by their
// plural, a "path" is a text (null when not known). A report's "error" is
// checked by the table.
void ExpectNamingRules(const json& value, const std::string& where)
{
    // Each array element is checked under its parent's path with "[]" added, so a failure reads,
    // for example, ".sections[].entries".
    if (value.is_array()) {
        for (const json& item : value)
            ExpectNamingRules(item, where + "[]");
        return;
    }
    // Texts, numbers, booleans and null have no keys to check.
    if (!value.is_object())
        return;
    const auto endsWith = [](const std::string& key, const std::string& end) {
        return key.size() >= end.size() && key.compare(key.size() - end.size(), end.size(), end) == 0;
    };
    for (const auto& [key, item] : value.items()) {
        const std::string at = where + "." + key;
        // payloadSize is held to the same unsigned rule as the keys ending in "Count".
        const bool isCount = endsWith(key, "Count") || key == "payloadSize";
        const bool isList =
            key == "entries" || key == "sections" || key == "files" || key == "archives" || key == "problems";
        EXPECT_TRUE(!isCount || item.is_number_unsigned()) << at;
        // "size" may be null, as the failing diff's report gives it.
        EXPECT_TRUE(key != "size" || item.is_number_unsigned() || item.is_null()) << at;
        EXPECT_TRUE(!isList || item.is_array()) << at;
        EXPECT_TRUE(key != "path" || item.is_string() || item.is_null()) << at;
        EXPECT_TRUE(key != "ok" || item.is_boolean()) << at;
        // The same rules apply to nested objects and arrays at any depth.
        ExpectNamingRules(item, at);
    }
}

// The letter after the colon in a ReportCase key; 'n' accepts only unsigned numbers, and any
// letter not listed fails the check.
bool HasType(const json& value, char type)
{
    switch (type) {
    case 's':
        return value.is_string();
    case 'n':
        return value.is_number_unsigned();
    case 'b':
        return value.is_boolean();
    case 'a':
        return value.is_array();
    case 'o':
        return value.is_object();
    case '0':
        return value.is_null();
    default:
        return false;
    }
}

// Every command, a success and a failure of each, run in this order in the
// demo's folder (pack takes an edited file, diff what pack wrote, restore what
// apply saved).
// keys: "name:types" with s text, n number, b bool, a array, o object, 0 null.
struct ReportCase {
    // Appended after the program's path, with --json added after it.
    const char* args;
    const char* command;
    // The exit status expected: 0 for success, 1 for a refused run.
    int status;
    const char* keys;
    const char* errorPath; // failures: the error's path; nullptr: null
};

// Type "0" marks a value that must be null: the failing diff's size, an unfound game's patch and
// gameDir, a failed restore's gameDir, and a dry run's backupDir.
const ReportCase kCases[] = {
    {"info RO7ZO.PTC", "info", 0, "patch:s sectionCount:n entryCount:n payloadSize:n sections:a", nullptr},
    {"info missing.ptc", "info", 1, "patch:s", "missing.ptc"},
    {"list game/Data/events.lod", "list", 0, "archive:s variant:s head:o entries:a", nullptr},
    {"list game/Data/missing.lod", "list", 1, "archive:s", "game/Data/missing.lod"},
    {"extract game/Data/events.lod -o out", "extract", 0, "archive:s output:s raw:b fileCount:n files:a", nullptr},
    {"extract game/Data/events.lod nothing.txt -o out", "extract", 1, "archive:s output:s fileCount:n files:a",
     "game/Data/events.lod"},
    {"pack game/Data/events.lod edited/global.txt -o new.lod", "pack", 0,
     "archive:s output:s replacedCount:n unchangedCount:n", nullptr},
    {"pack game/Data/events.lod edited/missing.txt -o new2.lod", "pack", 1, "archive:s output:s",
     "edited/missing.txt"},
    {"diff game/Data/events.lod new.lod -o p.ptc", "diff", 0,
     "original:s translated:s output:s size:n sectionCount:n entryCount:n payloadSize:n archives:a onlyOriginal:a "
     "onlyTranslated:a problems:a",
     nullptr},
    {"diff game/Data/missing.lod new.lod -o q.ptc", "diff", 1, "original:s translated:s output:s size:0",
     "game/Data/missing.lod"},
    {"apply --game-dir game --dry-run", "apply", 0, "dryRun:b patch:s gameDir:s backupDir:0 sections:a", nullptr},
    {"apply --game-dir game --backup backup", "apply", 0, "dryRun:b patch:s gameDir:s backupDir:s sections:a",
     nullptr},
    {"apply --game-dir game --patch missing.ptc", "apply", 1, "dryRun:b patch:s gameDir:s sections:a", "missing.ptc"},
    {"apply --game-dir missing", "apply", 1, "dryRun:b patch:0 gameDir:0 sections:a", "missing"},
    {"restore backup --game-dir game", "restore", 0, "backupDir:s gameDir:s archives:a", nullptr},
    {"restore missing --game-dir game", "restore", 1, "backupDir:s gameDir:0 archives:a", "missing"},
};

TEST(JsonReport, EveryCommandGivesOneObjectOfTheSameShape)
{
    CGameFolder folder;
    ASSERT_EQ(RunIn(folder.Root(), std::string(MAKE_DEMO_EXE) + " demo").status, 0);
    // The edited file that pack's success row puts into its new archive.
    std::filesystem::create_directory(folder.Root() + "demo/edited");
    ASSERT_TRUE(WriteWholeFile(folder.Root() + "demo/edited/global.txt", "edited"));
    for (const ReportCase& c : kCases) {
        SCOPED_TRACE(c.args);
        const Outcome outcome = RunIn(folder.Root() + "demo", kLodpatch + " " + c.args + " --json");
        // An ASSERT here returns from the whole test, so one row's failure skips every later row;
        // SCOPED_TRACE names the row that stopped it.
        ASSERT_EQ(outcome.status, c.status) << outcome.err;
        const json report = ParsedReport(outcome);
        ASSERT_TRUE(report.is_object());
        EXPECT_EQ(report.value("ok", !c.status), c.status == 0);
        EXPECT_EQ(report.value("command", ""), c.command);
        std::istringstream keys(c.keys);
        // Each word is "name:type": the name is what precedes the colon, the type the word's last
        // character.
        for (std::string key; keys >> key;) {
            const std::string name = key.substr(0, key.find(':'));
            ASSERT_TRUE(report.contains(name)) << name;
            EXPECT_TRUE(HasType(report[name], key.back())) << key << ": " << report[name];
        }
        ExpectNamingRules(report, "");
        // A success ends its checks here; only failures have an error object to check.
        if (c.status == 0) {
            EXPECT_FALSE(report.contains("error"));
            EXPECT_EQ(outcome.err, "") << "a success says nothing on stderr";
            continue;
        }
        const json& error = report["error"];
        ASSERT_TRUE(error.is_object());
        EXPECT_FALSE(error.value("message", "").empty());
        // Only the message's first 20 bytes must be found on stderr; a shorter message is looked
        // for whole.
        EXPECT_NE(outcome.err.find(error.value("message", "?").substr(0, 20)), std::string::npos)
            << "the same line on stderr:\n"
            << outcome.err;
        // Compared with the row's errorPath, or with null when the row gives nullptr.
        EXPECT_EQ(error["path"], c.errorPath ? json(c.errorPath) : json(nullptr));
        EXPECT_TRUE(error["reason"].is_null() || error["reason"].is_string());
    }
}

// A real run with --json: the report alone on stdout, and the run done.
TEST(JsonReport, ApplyWithJsonPrintsOnlyTheReportOnStdout)
{
    CGameFolder folder;
    ASSERT_EQ(RunIn(folder.Root(), std::string(MAKE_DEMO_EXE) + " demo").status, 0);
    const Outcome applied = RunIn(folder.Root() + "demo", kLodpatch + " apply --game-dir game --json");
    ASSERT_EQ(applied.status, 0) << applied.err;
    const json report = ParsedReport(applied);
    // The demo patch has two sections, and each must report ok.
    EXPECT_EQ(report["sections"].size(), 2u);
    for (const json& section : report["sections"])
        EXPECT_TRUE(section.value("ok", false)) << section;
    // The path as reached from the run's folder, with the game folder as the user gave it.
    EXPECT_EQ(report["sections"][0].value("path", ""), "game/Data/events.lod");
    // The archive's bytes hold the patched text, so the run wrote it rather than only reporting
    // it.
    EXPECT_NE(ReadWholeFile(folder.Root() + "demo/game/Data/events.lod").find("Vítejte"), std::string::npos)
        << "the run itself happened";
}

// Names from the files are Windows-1250 with any byte, paths are whatever
// bytes the user gave: the report is valid UTF-8 all the same.
TEST(JsonReport, NamesWithControlOrForeignBytesStayValidJson)
{
    CGameFolder folder;
    const std::string name = "bad\x1B\xFF\x9A.txt"; // ESC, then "˙š" in Windows-1250
    // The same name as UTF-8: ESC kept as it is, the Windows-1250 bytes converted.
    const std::string shown = u8"bad\x1B˙š.txt";
    // The archive's name is a byte that is not UTF-8 on its own, so the path needs converting too.
    folder.WriteArchive("\xE8.lod", LodOf(LodVariant::MMVI, {LodEntryOf(name, "abc")}));
    CPatchWriter patch;
    patch.AddSection("\xE8.lod");
    patch.Add(PatchEntryOf(name, "xyz"));
    folder.WritePatch(patch.Build());

    const json listed = ParsedReport(RunIn(folder.Root(), kLodpatch + " list --json game/data/\xE8.lod"));
    EXPECT_EQ(listed["archive"], u8"game/data/č.lod") << "a path that is not UTF-8 is read as Windows-1250";
    EXPECT_EQ(listed["entries"][0]["name"], shown);

    // info takes the section and entry names from the patch, not from an archive.
    const json info = ParsedReport(RunIn(folder.Root(), kLodpatch + " info --json RO7ZO.PTC"));
    EXPECT_EQ(info["sections"][0]["name"], u8"č.lod");
    EXPECT_EQ(info["sections"][0]["entries"][0]["name"], shown);

    // extract refuses the entry's name as a file name and exits 1, yet still prints a report.
    const Outcome refused = RunIn(folder.Root(), kLodpatch + " extract --json game/data/\xE8.lod -o out");
    EXPECT_EQ(refused.status, 1);
    const json extracted = ParsedReport(refused);
    // In the message, unlike in a name field, ESC is written as the four characters \x1B.
    EXPECT_EQ(extracted["error"]["message"],
              u8"entry 1 \"bad\\x1B˙š.txt\" not written: its name is not a safe file name");
    EXPECT_EQ(extracted["archive"], u8"game/data/č.lod");
}

} // namespace
