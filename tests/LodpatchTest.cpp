#include "CommandRun.h"
#include "Cp1250.h"
#include "Fixtures.h"
#include "GameFolder.h"
#include "TerminalSink.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

const std::string kLodpatch = LODPATCH_EXE;

TEST(Lodpatch, AppliesTheDemoPatchAndSpeaksUtf8)
{
    CGameFolder folder;
    ASSERT_EQ(RunIn(folder.Root(), std::string(MAKE_DEMO_EXE) + " demo").status, 0);
    const std::string events = folder.Root() + "demo/game/Data/events.lod";
    const std::string before = ReadWholeFile(events);

    const Outcome applied = RunIn(folder.Root() + "demo", kLodpatch + " apply --game-dir game");
    EXPECT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(applied.out, "Patch: RO7ZO.PTC\nUpravuje se soubor \"EVENTS.LOD\"...\nUpravuje se soubor \"icons.lod\"...\n");
    EXPECT_EQ(applied.err, "") << "no progress bar off a terminal";
    const std::string after = ReadWholeFile(events);
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("Vítejte na Smaragdovém ostrově!"), std::string::npos) << "stored as Windows-1250";
}

// Without --patch: the current folder's RO7ZO.PTC, else the one beside the
// game folder, where the demo (and a translation) puts it.
TEST(Lodpatch, ApplyFindsThePatchHereOrBesideTheGameFolder)
{
    CGameFolder folder;
    ASSERT_EQ(RunIn(folder.Root(), std::string(MAKE_DEMO_EXE) + " demo").status, 0);
    const Outcome beside = RunIn(folder.Root(), kLodpatch + " apply --game-dir demo/game --dry-run");
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_EQ(beside.out.substr(0, beside.out.find('\n')), "Patch: demo/RO7ZO.PTC");

    ASSERT_TRUE(WriteWholeFile(folder.Root() + "RO7ZO.PTC", "not a patch, but here"));
    const Outcome here = RunIn(folder.Root(), kLodpatch + " apply --game-dir demo/game");
    EXPECT_EQ(here.status, 1);
    EXPECT_EQ(here.out, "Patch: RO7ZO.PTC\n");
    EXPECT_EQ(here.err, u8"Chyba: Soubor \"RO7ZO.PTC\" není platný patch soubor.\n");
}

TEST(Lodpatch, AFailureGoesToStderrWithStatusOne)
{
    CGameFolder folder;
    const Outcome missing = RunIn(folder.Root(), kLodpatch + " apply --game-dir=game");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, u8"Chyba: Nelze otevřít soubor \"RO7ZO.PTC\".\n");

    const Outcome notAnArchive =
        RunIn(folder.Root(), kLodpatch + " apply --game-dir game --patch /dev/null");
    EXPECT_EQ(notAnArchive.status, 1);
    EXPECT_EQ(notAnArchive.err, u8"Chyba: Soubor \"/dev/null\" není platný patch soubor.\n");
}

TEST(Lodpatch, UsageErrorsExitWithTwo)
{
    CGameFolder folder;
    struct Case {
        const char* args;
        const char* usage;
    };
    const Case cases[] = {
        {"", "Usage: lodpatch COMMAND"},
        {"install", "Usage: lodpatch COMMAND"},
        {"apply --game-dir", "Usage: lodpatch apply"},
        {"apply --game-dir g --bogus", "Usage: lodpatch apply"},
        {"apply g", "Usage: lodpatch apply"},
        {"apply --game-dir g --json", "Usage: lodpatch apply"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = RunIn(folder.Root(), kLodpatch + " " + c.args);
        EXPECT_EQ(outcome.status, 2) << c.args;
        EXPECT_NE(outcome.err.find(c.usage), std::string::npos) << c.args << "\n" << outcome.err;
    }
    const Outcome help = RunIn(folder.Root(), kLodpatch + " apply --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--game-dir DIR"), std::string::npos);
}

TEST(Cp1250, BecomesUtf8)
{
    EXPECT_EQ(Cp1250ToUtf8("Čeština byla úspěšně nainstalována."), u8"Čeština byla úspěšně nainstalována.");
    EXPECT_EQ(Cp1250ToUtf8("\x80\x81\x9A\xFF plain"), u8"€\uFFFDš˙ plain");
}

TEST(TerminalSink, DrawsOneBarPerArchiveOnATerminal)
{
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    CTerminalSink sink(out, err, true);
    sink.SetStatusText("Upravuje se soubor \"a.lod\"...");
    sink.SetProgressRange(1000);
    for (int pos = 0; pos < 1000; ++pos)
        sink.SetProgressPos(pos);
    sink.SetStepState(1, StepState::Done);

    std::string bar(65536, '\0');
    std::rewind(err);
    bar.resize(std::fread(bar.data(), 1, bar.size(), err));
    EXPECT_EQ(std::count(bar.begin(), bar.end(), '\r'), 101) << "redrawn once per percent, then completed";
    EXPECT_EQ(bar.substr(bar.size() - 8), "] 100 %\n");
    std::fclose(out);
    std::fclose(err);
}

} // namespace
