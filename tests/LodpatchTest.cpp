/*
 * End-to-end tests of the built lodpatch and make-demo programs, run through a shell by RunIn in a
 * fresh CGameFolder and judged by exit status, stdout and stderr, plus unit tests of the
 * Windows-1250 and UTF-8 conversions and of CTerminalSink. Table tests run their rows in order in
 * one folder, so later rows use what earlier rows wrote or moved. Expect and its makers Is, Has
 * and EndsWith say how an output must match; WithPrograms puts the built programs' paths into a
 * command line, OnTerminal gives a line a terminal of its own, and ContentOf reads back what a
 * sink wrote to a temporary file.
 */
#include "CommandRun.h"
#include "Cp1250.h"
#include "Fixtures.h"
#include "GameFolder.h"
#include "JsonReport.h"
#include "PathText.h"
#include "TerminalSink.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <regex>

namespace {

namespace fs = std::filesystem;

// The path of the built program, given to the build as LODPATCH_EXE.
const std::string kLodpatch = LODPATCH_EXE;

TEST(Lodpatch, AppliesTheDemoPatchAndSpeaksUtf8)
{
    CGameFolder folder;
    ASSERT_EQ(RunIn(folder.Root(), std::string(MAKE_DEMO_EXE) + " demo").status, 0);
    const std::string events = folder.Root() + "demo/game/Data/events.lod";
    const std::string before = ReadWholeFile(events);

    // Without --patch the program prints which patch it found, here the demo's RO7ZO.PTC in the
    // current folder.
    const Outcome applied = RunIn(folder.Root() + "demo", kLodpatch + " apply --game-dir game");
    EXPECT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(applied.out,
              "Patch: RO7ZO.PTC\nUpravuje se soubor \"EVENTS.LOD\"...\nUpravuje se soubor \"icons.lod\"...\n"
              "Done: 2 archive(s) patched.\n");
    EXPECT_EQ(applied.err, "") << "no progress bar off a terminal";
    const std::string after = ReadWholeFile(events);
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("Vítejte na Smaragdovém ostrově!"), std::string::npos) << "stored as Windows-1250";
}

// A patch that changes nothing (diff of identical trees) keeps no originals
// and warns of none.
TEST(Lodpatch, APatchThatChangesNothingKeepsNothingAndWarnsOfNothing)
{
    CGameFolder folder;
    ASSERT_EQ(RunIn(folder.Root(), std::string(MAKE_DEMO_EXE) + " demo").status, 0);
    // A diff of a folder with itself writes a patch of no sections; -q keeps the diff quiet.
    ASSERT_EQ(RunIn(folder.Root(), kLodpatch + " diff -q demo/game/Data demo/game/Data -o same.ptc").status, 0);
    const Outcome applied = RunIn(folder.Root(), kLodpatch + " apply --game-dir demo/game --patch same.ptc");
    EXPECT_EQ(applied.status, 0);
    EXPECT_EQ(applied.err, "");
    // With --patch given no "Patch:" line is printed, and no archive is patched.
    EXPECT_EQ(applied.out, "Done: 0 archive(s) patched.\n");
    // Applying no section leaves no NaVU folder in the game's folder.
    EXPECT_FALSE(fs::exists(folder.Root() + "demo/game/NaVU"));
}

// Without --patch: the current folder's RO7ZO.PTC, else the one beside the
// game folder, where the demo (and a translation) puts it.
TEST(Lodpatch, ApplyFindsThePatchHereOrBesideTheGameFolder)
{
    CGameFolder folder;
    ASSERT_EQ(RunIn(folder.Root(), std::string(MAKE_DEMO_EXE) + " demo").status, 0);
    // No RO7ZO.PTC in the current folder, so the one beside demo/game is used.
    const Outcome beside = RunIn(folder.Root(), kLodpatch + " apply --game-dir demo/game --dry-run");
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_EQ(beside.out.substr(0, beside.out.find('\n')), "Patch: demo/RO7ZO.PTC");

    // A file in the current folder is taken first, even one that is no patch; the run prints its
    // Patch line and then fails on the file's content.
    ASSERT_TRUE(WriteWholeFile(folder.Root() + "RO7ZO.PTC", "not a patch, but here"));
    const Outcome here = RunIn(folder.Root(), kLodpatch + " apply --game-dir demo/game");
    EXPECT_EQ(here.status, 1);
    EXPECT_EQ(here.out, "Patch: RO7ZO.PTC\n");
    EXPECT_EQ(here.err,
              u8"Chyba: Soubor \"RO7ZO.PTC\" není platný patch soubor.\n"
              "lodpatch: cannot read " +
                  folder.Root() + "RO7ZO.PTC: no patch signature\n");
}

TEST(Lodpatch, AFailureGoesToStderrWithStatusOne)
{
    CGameFolder folder;
    fs::create_directories(folder.Root() + "game/Data");
    // The =value form of --game-dir works as the spaced form. The English line gives the full
    // path: the current folder joined to the relative name.
    const Outcome missing = RunIn(folder.Root(), kLodpatch + " apply --game-dir=game --patch RO7ZO.PTC");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
              u8"Chyba: Nelze otevřít soubor \"RO7ZO.PTC\".\n"
              "lodpatch: cannot open " +
                  folder.Root() + "RO7ZO.PTC: No such file or directory\n");

    // /dev/null opens but holds no bytes, so it fails on the signature; an absolute path is shown
    // as given.
    const Outcome notAnArchive = RunIn(folder.Root(), kLodpatch + " apply --game-dir game --patch /dev/null");
    EXPECT_EQ(notAnArchive.status, 1);
    EXPECT_EQ(notAnArchive.err,
              u8"Chyba: Soubor \"/dev/null\" není platný patch soubor.\n"
              "lodpatch: cannot read /dev/null: no patch signature\n");
}

// Beside the installer's Czech line: what could not be done to which file
// (its full path) and why, in English. The tests run as root, whom a folder's
// mode does not stop: each case is a condition that binds root too.
TEST(Lodpatch, AFailureNamesTheFullPathAndTheReason)
{
    CGameFolder folder;
    ASSERT_EQ(RunIn(folder.Root(), std::string(MAKE_DEMO_EXE) + " demo").status, 0);
    const std::string demo = folder.Root() + "demo/";
    const std::string data = demo + "game/Data/";
    const std::string events = ReadWholeFile(data + "events.lod");
    const std::string icons = ReadWholeFile(data + "icons.lod");
    ASSERT_TRUE(WriteWholeFile(demo + "afile", ""));
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* limit;
        std::string args;
        std::string err;
    };
    // The second row removes the folder the first put in the temporary file's place. trap '' XFSZ
    // makes the shell ignore the file-size signal, so under ulimit -f 1 the write fails with "File
    // too large" instead of the signal ending the program. The last row leaves events.lod damaged.
    const Case cases[] = {
        {"a folder in the temporary file's place", [&] { fs::create_directory(data + "$$$temp.lod"); }, "",
         "--game-dir game",
         u8"Chyba: Nelze vytvořit dočasný soubor.\nlodpatch: cannot create " + data + "$$$temp.lod: File exists\n"},
        {"a file-size limit", [&] { fs::remove(data + "$$$temp.lod"); }, "trap '' XFSZ && ulimit -f 1 && ",
         "--game-dir game",
         u8"Chyba: Nelze zapsat dočasný soubor.\nlodpatch: cannot write " + data + "$$$temp.lod: File too large\n"},
        {"a file where a folder is expected", [] {}, "", "--game-dir game --patch afile/RO7ZO.PTC",
         u8"Chyba: Nelze otevřít soubor \"afile/RO7ZO.PTC\".\nlodpatch: cannot open " + demo +
             "afile/RO7ZO.PTC: Not a directory\n"},
        {"a damaged archive",
         [&] {
             // ASSERT_TRUE in this lambda returns from the lambda only, not from the test; the
             // directory offset at byte 272 becomes 300, which the reader refuses.
             ASSERT_TRUE(WriteWholeFile(data + "events.lod", std::string(events).replace(272, 4, BytesOfU32(300))));
         },
         "", "--game-dir game",
         u8"Chyba: LOD soubor \"game/data/EVENTS.LOD\" je poškozený.\nlodpatch: cannot read " + data +
             "events.lod: directory not at 288\n"},
    };
    for (const Case& c : cases) {
        c.arrange();
        const Outcome outcome = RunIn(demo, std::string(c.limit) + kLodpatch + " apply " + c.args);
        EXPECT_EQ(outcome.status, 1) << c.what;
        EXPECT_EQ(outcome.err, c.err) << c.what;
        // After each failure no temporary file remains; only the folder made on purpose may stand
        // in its place.
        EXPECT_FALSE(FileExists(data + "$$$temp.lod") && !fs::is_directory(data + "$$$temp.lod")) << c.what;
    }
    // icons.lod is unchanged by all four failed runs.
    EXPECT_EQ(ReadWholeFile(data + "icons.lod"), icons) << "nothing applied";
}

// What a command line's output must be: exactly a text, hold it, or end with it.
struct Expect {
    enum class Match { Is, Has, EndsWith } match;
    std::string text;

    // EndsWith checks the sizes first so compare never starts before the output's first byte; an
    // empty text matches any output under Has and EndsWith.
    bool Matches(const std::string& output) const
    {
        if (match == Match::Is)
            return output == text;
        if (match == Match::Has)
            return output.find(text) != std::string::npos;
        return output.size() >= text.size() && output.compare(output.size() - text.size(), text.size(), text) == 0;
    }
};

Expect Is(const std::string& text)
{
    return {Expect::Match::Is, text};
}
Expect Has(const std::string& text)
{
    return {Expect::Match::Has, text};
}
Expect EndsWith(const std::string& text)
{
    return {Expect::Match::EndsWith, text};
}

// "lodpatch" and "make-demo" in a command line name the programs built; the
// whole line's output is the outcome's.
std::string WithPrograms(const std::string& command)
{
    // A name counts only at the line's start or after a space, "(" or "'", and only before the
    // end, a space, ")" or "'"; the lookahead leaves that next character in place, and a name
    // inside a longer word is left alone.
    const auto program = [](const char* name) { return std::regex(std::string("(^|[ ('])") + name + "(?=$|[ )'])"); };
    const std::string line = std::regex_replace(command, program("lodpatch"), "$1" + kLodpatch);
    // $1 puts back the character that preceded each name; make-demo is replaced in the line that
    // already holds the lodpatch path.
    return "(" + std::regex_replace(line, program("make-demo"), std::string("$1") + MAKE_DEMO_EXE) + ")";
}

// On a terminal of its own: both streams go to the transcript, lines end in CR LF.
std::string OnTerminal(const std::string& command)
{
    // script -q drops its own banner, -e passes the command's exit status on, -c runs the command,
    // and the transcript goes to /dev/null. The command is wrapped in single quotes, so it must
    // hold none of its own.
    return "script -qec '" + command + "' /dev/null";
}

const std::string kTryLodpatch = "Try 'lodpatch --help' for more information.\n";
// What a program prints when stdout is /dev/full, which takes no byte.
const std::string kFull = "cannot write the output: No space left on device\n";

// The command line's conventions, every one on the real programs. The rows run
// in order in one folder: the demo game, a patch named "-x.ptc", two folders of
// one identical archive whose name holds ESC, and two archives that differ in
// what a patch cannot carry (header word 3 of entry 2, whose name holds ESC).
TEST(Lodpatch, KeepsTheCommandLineConventions)
{
    CGameFolder folder;
    const std::string root = folder.Root();
    ASSERT_EQ(RunIn(root, std::string(MAKE_DEMO_EXE) + " demo").status, 0);
    std::filesystem::copy_file(root + "demo/RO7ZO.PTC", root + "-x.ptc");
    // Entry 2's name holds ESC; changed differs from entries only in that entry's header word 3.
    const std::vector<CLodWriter::Entry> entries = {LodEntryOf("a", "alpha", 1), LodEntryOf("b\x1B", "bravo", 2)};
    std::vector<CLodWriter::Entry> changed = entries;
    // Word 3 starts at byte 4 * 3 of the header; it becomes 7, which the diff row reports against
    // the value LodEntryOf gave.
    StoreU32(changed[1].header.data() + 4 * 3, 7);
    for (const char* dir : {"orig", "same", "bad1", "bad2"})
        std::filesystem::create_directories(root + dir);
    ASSERT_TRUE(WriteWholeFile(root + "orig/e\x1B.lod", LodOf(LodVariant::MMVI, entries)));
    ASSERT_TRUE(WriteWholeFile(root + "same/e\x1B.lod", LodOf(LodVariant::MMVI, entries)));
    ASSERT_TRUE(WriteWholeFile(root + "bad1/x.lod", LodOf(LodVariant::MMVI, entries)));
    ASSERT_TRUE(WriteWholeFile(root + "bad2/x.lod", LodOf(LodVariant::MMVI, changed)));

    struct Case {
        const char* what;
        std::string command;
        int status;
        Expect out;
        Expect err;
    };
    // The rows build on each other: apply writes the backup bk that restore reads, extract writes
    // texts that pack edits, pack writes new.lod that diff reads, the identical-folder diff writes
    // the patch that info then finds by the pattern e?.ptc, and the terminal apply patches the
    // demo that restore put back.
    const Case cases[] = {
        // "--" ends the options.
        {"-- ends the options", "lodpatch info -- -x.ptc", 0, Has("-x.ptc: 2 sections"), Is("")},
        {"without --, an option", "lodpatch info -x.ptc", 2, Is(""), Has("lodpatch: unknown option \"-x.ptc\"\n")},
        {"--help after -- is a name", "lodpatch info -- --help", 1, Is(""), Has("\"--help\"")},
        {"make-demo takes -- too", "make-demo -- -demo && test -f ./-demo/RO7ZO.PTC", 0,
         Is("demo game in -demo/game, patch -demo/RO7ZO.PTC\n"), Is("")},

        // Every usage error exits with 2 and says where to read more.
        {"no command", "lodpatch", 2, Is(""), Has("Usage: lodpatch COMMAND")},
        {"a value missing", "lodpatch apply --game-dir", 2, Is(""), Has("lodpatch: --game-dir needs a value\n")},
        {"a stray argument", "lodpatch apply g", 2, Is(""), Has("lodpatch: unexpected argument \"g\"\n")},
        {"a flag with a value", "lodpatch apply --game-dir g --json=yes", 2, Is(""),
         Has("lodpatch: --json takes no value\n")},
        {"a folder and a prefix", "lodpatch apply --game-dir g --wine-prefix w", 2, Is(""),
         Has("lodpatch: give a game folder with --game-dir, or a Wine prefix to find it in, not both\n")},
        {"an empty folder", "lodpatch apply --game-dir ''", 2, Is(""), Has("lodpatch: --game-dir needs a folder\n")},
        {"an empty prefix", "lodpatch restore bk --wine-prefix=", 2, Is(""),
         Has("lodpatch: --wine-prefix needs a folder\n")},
        {"restore: a folder and a prefix", "lodpatch restore bk --game-dir g --wine-prefix w", 2, Is(""),
         Has("not both\n")},
        {"pack over its archive", "lodpatch pack demo/game/Data/events.lod a.txt -o demo/game/Data/events.lod", 2,
         Is(""), Has("-o names the archive itself")},
        {"the usage's synopsis, then where to read more", "lodpatch diff a", 2, Is(""),
         EndsWith("\nUsage: lodpatch diff ORIGINAL TRANSLATED -o PATCH [--json] [-q]\n"
                  "Try 'lodpatch diff --help' for more information.\n")},
        {"help of two commands", "lodpatch help apply pack", 2, Is(""),
         Is("lodpatch: help takes one COMMAND\n" + kTryLodpatch)},

        // A command or option one or two edits away is suggested; no help text buries the typo.
        {"a command typo", "lodpatch aply", 2, Is(""),
         Is("lodpatch: unknown command \"aply\"; did you mean \"apply\"?\n" + kTryLodpatch)},
        {"two letters swapped", "lodpatch lsit x", 2, Is(""), Has("; did you mean \"list\"?\n")},
        {"two edits", "lodpatch restr", 2, Is(""), Has("; did you mean \"restore\"?\n")},
        {"nothing near", "lodpatch install", 2, Is(""), Is("lodpatch: unknown command \"install\"\n" + kTryLodpatch)},
        {"an option typo", "lodpatch --verison", 2, Is(""),
         Is("lodpatch: unknown option \"--verison\"; did you mean \"--version\"?\n" + kTryLodpatch)},
        {"a command's option typo", "lodpatch list --jsno x.lod", 2, Is(""),
         Is("lodpatch: unknown option \"--jsno\"; did you mean \"--json\"?\nUsage: lodpatch list ARCHIVE [--json]\n"
            "Try 'lodpatch list --help' for more information.\n")},
        {"--help misspelt", "lodpatch pack --hlep", 2, Is(""), Has("; did you mean \"--help\"?\n")},
        {"a short option suggests nothing", "lodpatch apply -x", 2, Is(""), Has("lodpatch: unknown option \"-x\"\n")},

        // help CMD is CMD --help.
        {"help CMD", "lodpatch help pack >h.txt && lodpatch pack --help | cmp - h.txt && head -1 h.txt", 0,
         Is("Usage: lodpatch pack ARCHIVE FILE... -o NEW [--raw] [--from-utf8] [--json] [-q]\n"), Is("")},
        {"help", "lodpatch help", 0, Has("\nCommands:\n"), Is("")},
        {"help of a typo", "lodpatch help dif", 2, Is(""), Has("; did you mean \"diff\"?\n")},

        // -q: errors and warnings only. On a terminal, so that no bar shows either.
        {"apply -q", OnTerminal("lodpatch apply -q --game-dir demo/game --backup bk"), 0, Is(""), Is("")},
        {"restore -q", "lodpatch restore bk --game-dir demo/game -q", 0, Is(""), Is("")},
        {"apply --dry-run -q", "lodpatch apply --game-dir demo/game --dry-run -q", 0, Is(""), Is("")},
        {"extract -q", "lodpatch extract demo/game/Data/events.lod -o texts -q", 0, Is(""), Is("")},
        {"pack --quiet",
         "echo edited >texts/global.txt && lodpatch pack demo/game/Data/events.lod texts/global.txt "
         "-o new.lod --quiet",
         0, Is(""), Is("")},
        {"diff -q", "lodpatch diff demo/game/Data/events.lod new.lod -o new.ptc -q", 0, Is(""), Is("")},
        {"-q keeps errors", "lodpatch extract nowhere.lod -o texts -q", 1, Is(""), Has("nowhere.lod")},

        // A write error on stdout is a failure.
        {"info to a full disk", "(lodpatch info -- -x.ptc >/dev/full)", 1, Is(""), Is("lodpatch: " + kFull)},
        {"--help to a full disk", "(lodpatch --help >/dev/full)", 1, Is(""), Is("lodpatch: " + kFull)},
        {"make-demo to a full disk", "(make-demo demo2 >/dev/full)", 1, Is(""), Is("make-demo: " + kFull)},

        // The bar ends at its final state with a newline: the prompt starts a line of its own.
        {"apply on a terminal", OnTerminal("lodpatch apply --game-dir demo/game"), 0,
         EndsWith(
             "Upravuje se soubor \"icons.lod\"...\r\n\r[........................................]   0 %"
             "\r[#####...................................]  14 %\r[###########.............................]  28 %"
             "\r[################........................]  42 %\r[######################..................]  57 %"
             "\r[############################............]  71 %\r[##################################......]  85 %"
             "\r[########################################] 100 %\r\nDone: 2 archive(s) patched.\r\n"),
         Is("")},

        // diff: names escaped, entries counted from 1, and a warning when nothing differs.
        {"diff of identical folders", "lodpatch diff orig same -o 'e\x1B.ptc'", 0,
         Is("e\\x1B.lod: identical, no section\nCompared 1 archive(s): 0 section(s), 0 entries, 0 payload bytes.\n"
            "Wrote e\\x1B.ptc (36 bytes).\n"),
         Is("lodpatch: warning: nothing differs between ORIGINAL and TRANSLATED; the patch changes nothing\n")},
        {"the empty patch is written", "lodpatch info e?.ptc", 0,
         Has(".ptc: 0 sections, 0 entries, 0 payload bytes\n"), Is("")},
        {"diff's problems", "lodpatch diff bad1 bad2 -o bad.ptc", 1, Is(""),
         Has("\n  x.lod: entry 2 \"b\\x1B\": header word 3 changed (0x2F2E2D2C -> 0x00000007)\n")},

        // make-demo keeps the same conventions.
        {"make-demo --help", "make-demo --help && test ! -e ./--help", 0, Has("Usage: make-demo DIR\n"), Is("")},
        {"make-demo without DIR", "make-demo", 2, Is(""),
         Is("make-demo: DIR is missing\nTry 'make-demo --help' for more information.\n")},
        {"make-demo with two", "make-demo a b", 2, Is(""), Has("make-demo: unexpected argument \"b\"\n")},
        {"make-demo typo", "make-demo --hepl", 2, Is(""),
         Is("make-demo: unknown option \"--hepl\"; did you mean \"--help\"?\n"
            "Try 'make-demo --help' for more information.\n")},
    };
    for (const Case& c : cases) {
        // Each row is one shell line; on failure PrintToString shows the outputs with control
        // bytes escaped.
        const Outcome outcome = RunIn(root, WithPrograms(c.command));
        EXPECT_EQ(outcome.status, c.status) << c.what << "\n" << outcome.err;
        EXPECT_TRUE(c.out.Matches(outcome.out)) << c.what << ": stdout\n" << testing::PrintToString(outcome.out);
        EXPECT_TRUE(c.err.Matches(outcome.err)) << c.what << ": stderr\n" << testing::PrintToString(outcome.err);
    }
}

// An argument refused for what it names (not for how it is written) is a
// failure, status 1, whose message says what to give instead. The rows run in
// order in one folder: the demo game, its patch moved out of reach as demo.ptc.
TEST(Lodpatch, ARefusedArgumentSaysWhatToGiveInstead)
{
    CGameFolder folder;
    const std::string root = folder.Root();
    // Moving the patch to demo.ptc leaves no RO7ZO.PTC in either place the program looks.
    ASSERT_EQ(RunIn(root, std::string(MAKE_DEMO_EXE) + " demo && mv demo/RO7ZO.PTC demo.ptc").status, 0);
    const std::string give = "; give the game's folder, the one that holds Data\n";
    const std::string dataFolder = " is the game's data folder; give the folder that holds it: --game-dir ";
    struct Case {
        const char* what;
        std::string command;
        Expect err;
    };
    // Rows build on earlier ones: the backup row's apply writes bk, "mkdir texts" and "mkdir u"
    // make folders later rows use, title.png serves the next row, and edited/icon is renamed to
    // edited/icons by the row after it.
    const Case cases[] = {
        {"no patch here nor beside the game", "lodpatch apply --game-dir demo/game",
         Is("lodpatch: no RO7ZO.PTC in the current folder, nor beside the game's folder in \"demo\"; "
            "give --patch FILE\n")},
        {"no patch here, the game here", "cd demo && lodpatch apply --game-dir game",
         Is("lodpatch: no RO7ZO.PTC in the current folder; give --patch FILE\n")},
        {"a missing game folder", "lodpatch apply --game-dir nowhere --patch demo.ptc",
         Is("lodpatch: --game-dir nowhere: no such folder" + give)},
        {"the data folder", "lodpatch apply --game-dir demo/game/Data/ --patch demo.ptc",
         Is("lodpatch: --game-dir demo/game/Data/" + dataFolder + "demo/game\n")},
        {"the data folder, from inside the game",
         "cd demo/game && lodpatch apply --game-dir Data --patch ../../demo.ptc",
         Is("lodpatch: --game-dir Data" + dataFolder + ".\n")},
        {"a folder without Data", "lodpatch apply --game-dir demo --patch demo.ptc",
         Is("lodpatch: --game-dir demo holds no Data folder" + give)},
        {"restore to the data folder",
         "lodpatch apply -q --game-dir demo/game --patch demo.ptc --backup bk && "
         "lodpatch restore bk --game-dir demo/game/Data",
         Is("lodpatch: --game-dir demo/game/Data" + dataFolder + "demo/game\n")},
        {"pack: a pattern the shell matched to nothing",
         "mkdir texts && lodpatch pack demo/game/Data/events.lod texts/*.txt -o new.lod",
         Is("lodpatch: no such file \"texts/*.txt\" (no file matched the pattern); 'lodpatch list "
            "demo/game/Data/events.lod' shows the entries, whose names the files take\nlodpatch: nothing written\n")},
        {"pack: a missing file", "lodpatch pack demo/game/Data/events.lod texts/global.txt -o new.lod",
         Is("lodpatch: no such file \"texts/global.txt\"\nlodpatch: nothing written\n")},
        {"pack: a file that names no entry",
         "echo x >new.txt && lodpatch pack demo/game/Data/events.lod new.txt -o new.lod",
         Is("lodpatch: no entry named \"new.txt\" in the archive; 'lodpatch list demo/game/Data/events.lod' shows its "
            "entries, whose names the files take\nlodpatch: nothing written\n")},
        {"extract: no such entry", "lodpatch extract demo/game/Data/events.lod news.txt -o texts",
         Is("lodpatch: no entry named \"news.txt\" in \"demo/game/Data/events.lod\"; nothing written ('lodpatch list "
            "demo/game/Data/events.lod' shows its entries)\n")},
        {"pack: a PNG for a picture",
         "echo x >title.png && lodpatch pack demo/game/Data/icons.lod title.png -o new.lod",
         Is("lodpatch: \"title.png\" is a PNG, which lodpatch does not read; save it as title.bmp (8 bits indexed, "
            "or 24 bits) and give that\nlodpatch: nothing written\n")},
        {"pack into a missing folder", "lodpatch pack demo/game/Data/events.lod title.png -o my/new.lod",
         Is("lodpatch: cannot write \"my/new.lod\": there is no folder \"my\"; make it first, or give -o a path "
            "in an existing folder\n")},
        {"pack --from-utf8: a character Windows-1250 lacks",
         "mkdir u && printf 'V\\303\\255tejte\\nza 5 \\342\\202\\275\\n' >u/global.txt && "
         "lodpatch pack --from-utf8 demo/game/Data/events.lod u/global.txt -o new.lod",
         Is(u8"lodpatch: \"u/global.txt\" for entry 1 \"global.txt\": line 2, column 6: \"₽\" (U+20BD) is not in "
            "Windows-1250; replace it with a character Windows-1250 has, or leave out --from-utf8 if the text is in "
            "Windows-1250 already\nlodpatch: nothing written\n")},
        {"pack: LF line endings where the entry has CR LF",
         "printf 'a\\r\\nb\\r\\n' >u/global.txt && lodpatch pack -q demo/game/Data/events.lod u/global.txt -o "
         "crlf.lod && printf 'a\\r\\nb\\n' >u/global.txt && lodpatch pack crlf.lod u/global.txt -o new.lod",
         Is("lodpatch: \"u/global.txt\" for entry 1 \"global.txt\": line 2 ends with LF alone, where the entry's "
            "lines end with CR LF, as the game's texts do; save it with Windows (CR LF) line endings\n"
            "lodpatch: nothing written\n")},
        {"diff into a missing folder", "lodpatch diff demo/game/Data demo/game/Data -o my/RO7ZO.PTC",
         Is("lodpatch: cannot write \"my/RO7ZO.PTC\": there is no folder \"my\"; make it first, or give -o a path "
            "in an existing folder\n")},
        {"build: a missing edited folder", "lodpatch build demo/game/Data edited -o p.ptc",
         Is("lodpatch: \"edited\" is no folder; build takes the game's data folder and the folder 'lodpatch "
            "extract' wrote (for one archive, use 'lodpatch pack')\n")},
        {"build: a folder named after no archive",
         "mkdir -p edited/icon && lodpatch build demo/game/Data edited -o p.ptc",
         Is("lodpatch: \"edited/icon\" is no archive's folder: \"demo/game/Data\" holds no icon.lod; give the data "
            "folder the files were extracted from\n")},
        {"build: a file that names no entry",
         "mv edited/icon edited/icons && echo x >edited/icons/news.png && lodpatch build demo/game/Data edited -o p.ptc",
         Is("lodpatch: \"edited/icons/news.png\" names no entry of \"demo/game/Data/icons.lod\"; 'lodpatch list "
            "demo/game/Data/icons.lod' shows its entries, whose names the files take\nlodpatch: nothing written\n")},
        {"build into a missing folder", "lodpatch build demo/game/Data edited -o my/RO7ZO.PTC",
         Is("lodpatch: cannot write \"my/RO7ZO.PTC\": there is no folder \"my\"; make it first, or give -o a path "
            "in an existing folder\n")},
        {"extract: a folder without archives", "lodpatch extract demo/game -o out",
         Is("lodpatch: \"demo/game\" holds no *.lod archive; give the game's Data folder or an ARCHIVE\n")},
    };
    for (const Case& c : cases) {
        const Outcome outcome = RunIn(root, WithPrograms(c.command));
        EXPECT_EQ(outcome.status, 1) << c.what << "\n" << outcome.err;
        // A refusal writes nothing on stdout; all of its text is on stderr.
        EXPECT_EQ(outcome.out, "") << c.what;
        EXPECT_TRUE(c.err.Matches(outcome.err)) << c.what << ": stderr\n" << testing::PrintToString(outcome.err);
    }
}

// A game folder typed in UTF-8 keeps its bytes; the engine's Czech and the
// patch's Windows-1250 names are converted; a control byte from the patch is
// escaped, on the terminal and in JSON alike.
TEST(Lodpatch, ShowsTheUsersPathAsGivenAndEscapesThePatchsBytes)
{
    CGameFolder folder;
    const std::string game = u8"čeština";
    // A UTF-8 folder name with a data folder but no archive in it, so opening the patch's archive
    // fails.
    std::filesystem::create_directories(folder.Root() + game + "/data");
    CPatchWriter patch;
    // A section with no entries whose name holds a Windows-1250 byte and ESC.
    patch.AddSection("ikony\x9A\x1B.lod");
    ASSERT_TRUE(WriteWholeFile(folder.Root() + "p.ptc", patch.Build()));

    const Outcome applied = RunIn(folder.Root(), kLodpatch + " apply --patch p.ptc --game-dir " + game);
    EXPECT_EQ(applied.status, 1);
    // On the terminal the Windows-1250 byte is converted to UTF-8 and ESC is shown as \x1B, while
    // the user's folder keeps its bytes.
    EXPECT_EQ(applied.out, u8"Upravuje se soubor \"ikonyš\\x1B.lod\"...\n");
    EXPECT_EQ(applied.err,
              u8"Chyba: Nelze otevřít LOD soubor \"čeština/data/ikonyš\\x1B.lod\".\n"
              "lodpatch: cannot open " +
                  folder.Root() + u8"čeština/data/ikonyš\\x1B.lod: No such file or directory\n");

    const Outcome json = RunIn(folder.Root(), kLodpatch + " apply --patch p.ptc --dry-run --json --game-dir " + game);
    const nlohmann::json report = ParsedReport(json);
    // The game folder as given, with a slash added.
    EXPECT_EQ(report["gameDir"], u8"čeština/");
    EXPECT_EQ(report["error"]["message"], u8"Nelze otevřít LOD soubor \"čeština/data/ikonyš\x1B.lod\".");
    EXPECT_NE(json.out.find("\\u001b"), std::string::npos) << "the control byte escaped in JSON:\n" << json.out;
}

// A directory of 40 million entries fits a sparse 3 GiB archive but not a
// 400 MB address space. AddressSanitizer needs far more address space itself.
TEST(Lodpatch, RunningOutOfMemoryIsAFailureNotAnAbort)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer cannot run under a memory limit";
#endif
    CGameFolder folder;
    // (3u << 30) / 76 is 42384545 MMVIII records, whose 3221225420 bytes still fit count * 76 in
    // 32 bits.
    const std::uint32_t count = (3u << 30) / 76;
    std::string head(272, '\0');
    head.replace(4, 6, "MMVIII");
    const std::string path = folder.Root() + "big.lod";
    // Head words: the directory at 288, its length in bytes, 0, and the count.
    ASSERT_TRUE(
        WriteWholeFile(path, head + BytesOfU32(288) + BytesOfU32(count * 76) + BytesOfU32(0) + BytesOfU32(count)));
    // The file is extended, sparsely where the file system allows, to end exactly after the last
    // record, so the directory is not refused as past the end and the reader must try to hold it.
    std::filesystem::resize_file(path, 288 + std::uint64_t{count} * 76);

    // ulimit -v caps virtual memory in KiB, about 400 MB, for the shell and the program it starts.
    const Outcome listed = RunIn(folder.Root(), "ulimit -v 400000 && " + kLodpatch + " list big.lod");
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(listed.err, "lodpatch: out of memory; list stopped\n");
}

// Only well-formed UTF-8 passes as it is; anything else is taken as
// Windows-1250, so that JSON and the terminal always get valid UTF-8.
TEST(Cp1250, PathsPassAsUtf8OnlyWhenWellFormed)
{
    // Boundary cases: the lowest and highest of each length, sequences beside the surrogates,
    // overlong forms, a surrogate, a value past U+10FFFF, lead bytes UTF-8 never uses, and cut or
    // broken sequences.
    const std::pair<std::string, bool> cases[] = {
        {"plain", true},
        {"\xC2\x80 \xDF\xBF", true},                      // two bytes, lowest and highest
        {"\xE0\xA0\x80 \xED\x9F\xBF \xEF\xBF\xBF", true}, // three bytes around the surrogates
        {"\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF", true},      // U+10000 and U+10FFFF
        {"\xC0\xAF", false},                              // overlong '/'
        {"\xC1\xBF", false},                              // overlong
        {"\xE0\x80\xAF", false},                          // overlong '/'
        {"\xE0\x9F\xBF", false},                          // overlong
        {"\xED\xA0\x80", false},                          // a surrogate
        {"\xF0\x80\x80\xAF", false},                      // overlong '/'
        {"\xF4\x90\x80\x80", false},                      // past U+10FFFF
        {"\xF5\x80\x80\x80", false},                      // no such lead byte
        {"\xF7\xBF\xBF\xBF", false},
        {"\xF8\x88\x80\x80\x80", false},
        {"\x80", false}, // a lone continuation
        {"\xC3", false}, // cut short
        {"\xE2\x82", false},
        {"\xC3\x28", false}, // a continuation missing
    };
    for (const auto& [bytes, wellFormed] : cases) {
        EXPECT_EQ(IsUtf8(bytes), wellFormed) << testing::PrintToString(bytes);
        // Well-formed text passes unchanged; anything else is converted whole as Windows-1250, and
        // the result is always well-formed.
        EXPECT_EQ(PathToUtf8(bytes), wellFormed ? bytes : Cp1250ToUtf8(bytes));
        EXPECT_TRUE(IsUtf8(PathToUtf8(bytes)));
    }
}

TEST(Cp1250, BecomesUtf8)
{
    // For this to hold, plain literals in these tests must be Windows-1250 bytes while u8 literals
    // are UTF-8; the Czech messages compared elsewhere rely on the same.
    EXPECT_EQ(Cp1250ToUtf8("Čeština byla úspěšně nainstalována."), u8"Čeština byla úspěšně nainstalována.");
    // \x81 becomes U+FFFD, while the other bytes become their characters.
    EXPECT_EQ(Cp1250ToUtf8("\x80\x81\x9A\xFF plain"), u8"€\uFFFDš˙ plain");
}

std::string ContentOf(std::FILE* file)
{
    // Reads from the start each time, so it returns all written so far, up to 64 KiB; the buffer
    // is cut to the bytes read.
    std::string text(65536, '\0');
    std::rewind(file);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    return text;
}

// The detail follows the error it was given for, escaped as messages are,
// with the user's path as typed; it is kept for a report, and a later message
// without one clears it.
TEST(TerminalSink, ShowsAFailuresDetailAfterItsMessage)
{
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    CTerminalSink sink(out, err, false);
    sink.KeepAsGiven(u8"/hraš");
    sink.NoteFailure({"cannot create", u8"/hraš/data/a\x1B\x9A.lod", "Read-only file system"});
    sink.ShowMessage("Nelze vytvořit dočasný soubor.", "Chyba", MessageIcon::Error);
    EXPECT_EQ(ContentOf(err),
              u8"Chyba: Nelze vytvořit dočasný soubor.\n"
              "lodpatch: cannot create /hraš/data/a\\x1Bš.lod: Read-only file system\n");
    EXPECT_EQ(sink.LastFailure().reason, "Read-only file system");
    // Nothing goes to out: the message and its detail are written to err only.
    EXPECT_EQ(ContentOf(out), "");

    sink.NoteFailure({"cannot open", "relative.lod", "No such file or directory"});
    sink.ShowMessage("x", "Chyba", MessageIcon::Error);
    // A relative path is shown joined to the current folder, while LastFailure keeps it as given.
    EXPECT_NE(ContentOf(err).find("cannot open " + CurrentFolder() + "/relative.lod: No such"), std::string::npos)
        << "shown in full";
    EXPECT_EQ(sink.LastFailure().path, "relative.lod") << "kept as the engine gave it";
    // Even a silent sink clears the kept detail when a message without one is shown.
    sink.SetSilent(true);
    sink.ShowMessage("Hotovo.", "Hotovo", MessageIcon::Information);
    EXPECT_TRUE(sink.LastFailure().path.empty());
    std::fclose(out);
    std::fclose(err);
}

TEST(TerminalSink, DrawsOneBarPerArchiveOnATerminal)
{
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    {
        CTerminalSink sink(out, err, true);
        sink.SetStatusText("Upravuje se soubor \"a.lod\"...");
        sink.SetProgressRange(1000);
        // Positions 0 to 999 over a range of 1000 give whole percents 0 to 99, 100 redraws; Done
        // draws 100 % once more, 101 CRs in all, and the 0 after Done draws nothing.
        for (int pos = 0; pos < 1000; ++pos)
            sink.SetProgressPos(pos);
        sink.SetStepState(1, StepState::Done);
        sink.SetProgressPos(0); // the engine empties the window's bar when it is done
    }
    const std::string bar = ContentOf(err);
    EXPECT_EQ(std::count(bar.begin(), bar.end(), '\r'), 101) << "redrawn once per percent, then completed";
    // The last 8 bytes: the completed bar ends with its newline.
    EXPECT_EQ(bar.substr(bar.size() - 8), "] 100 %\n");
    std::fclose(out);
    std::fclose(err);
}

// A bar that does not complete ends where it stopped, on a line of its own,
// whatever ends it: a failure, a message, the sink going away.
TEST(TerminalSink, EndsABarThatStoppedWhereItStopped)
{
    const std::function<void(CTerminalSink&)> endings[] = {
        [](CTerminalSink& sink) { sink.SetStepState(1, StepState::Failed); },
        [](CTerminalSink& sink) { sink.ShowMessage("Chyba", "Chyba", MessageIcon::Error); },
        [](CTerminalSink&) {},
    };
    for (const auto& end : endings) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        {
            CTerminalSink sink(out, err, true);
            // Range 4 and positions 0, 1, 2: each position is 25 %, 10 of the bar's 40 columns, so
            // the draws show 0 %, 25 % and 50 %. Each ending must put the newline right after the
            // 50 % draw; the third ending does nothing, leaving that to the sink's destruction.
            sink.SetProgressRange(4);
            for (int pos = 0; pos < 3; ++pos)
                sink.SetProgressPos(pos);
            end(sink);
        }
        const std::string bar = ContentOf(err);
        EXPECT_EQ(bar.substr(0, bar.find('\n') + 1), "\r[" + std::string(40, '.') + "]   0 %\r[" +
                                                         std::string(10, '#') + std::string(30, '.') + "]  25 %\r[" +
                                                         std::string(20, '#') + std::string(20, '.') + "]  50 %\n");
        std::fclose(out);
        std::fclose(err);
    }
}

} // namespace
