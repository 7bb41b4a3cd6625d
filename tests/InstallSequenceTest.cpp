/*
 * Drives CInstallSequence against the recording sink and fake system that the PatchRun base
 * provides, and compares the lines they log with expected sequences built from shared pieces. Head
 * and LocateOk give the prefix every run logs, InstallableGame puts an archive, its patch and the
 * registry value in place, and SetUp points the fixture's sequence at the patch path before each
 * test. Tests whose setup must not carry over build their own log, CFakeSystem, sink and sequence
 * per case. The cases cover a full install, where the game's folder is taken from, and what a
 * failure logs and leaves unchanged.
 */
#include "Fixtures.h"
#include "PatchRun.h"

#include <functional>
#include <optional>

namespace {

using Log = std::vector<std::string>;

// The open line logged for the game's own key; kRegRead adds the query of AppPath with a 260-byte
// buffer and the close, the three lines a successful read logs.
const std::string kRegOpen = "regopen HKLM\\Software\\New World Computing\\Might and Magic VII\\1.0 0 131097";
const std::string kRegRead[] = {kRegOpen, "regquery AppPath 260", "regclose"};
const std::string kGogGamesKey = "SOFTWARE\\GOG.com\\Games\\1207658916";
const std::string kGogMm7Key = "SOFTWARE\\GOG.com\\GOGMM7";
// Only open lines: in the failure cases neither store key yields a query, so nothing else is
// logged for them.
const Log kDownloadOpens = {"regopen HKLM\\" + kGogGamesKey + " 0 131097",
                            "regopen HKLM\\" + kGogMm7Key + " 0 131097"};
// Logged once when no folder is found, between two "state 0 Failed" lines.
const std::string kNotFound =
    "message Chyba|error|Nepodařilo se zjistit umístění hry. Přeinstalujte hru a spusťte tento program znovu.";

// The game directory as the registry gives it; the POSIX build reads its
// backslashes as separators.
class InstallSequenceTest : public PatchRun {
protected:
    // Uses the fixture's m_sequence, which keeps its members between calls, so a second Run in one
    // test sees what the first left.
    bool Run()
    {
        const bool installed = m_sequence.RunInstall();
        return installed;
    }

    // The lines logged before any step runs: the wait starts and all four steps, numbered 0 to 3,
    // are set Pending.
    Log Head() const
    {
        return {"wait begin", "state 0 Pending", "state 1 Pending", "state 2 Pending", "state 3 Pending"};
    }
    // Step 0 when the game's own value names the folder at the first read: after a pump and a
    // pause, one open, query and close.
    Log LocateOk() const
    {
        return {"state 0 Running", "pump", "pause 500", kRegRead[0], kRegRead[1], kRegRead[2], "state 0 Done"};
    }

    // One MMVI archive x.lod whose entry "a" holds "old", a patch that replaces it with "new", and
    // AppPath set to the game's folder, so each of the four steps can succeed.
    void InstallableGame()
    {
        m_game.WriteArchive("x.lod", LodOf(LodVariant::MMVI, {LodEntryOf("a", "old")}));
        m_game.WritePatch(PatchFor());
        m_system.SetAppPath(m_game.GameDir());
    }

    // One section for x.lod with one entry, so x.lod is the patch's first archive, the one the
    // locate tests judge folders by.
    static std::string PatchFor()
    {
        CPatchWriter patch;
        patch.AddSection("x.lod");
        patch.Add(PatchEntryOf("a", "new"));
        return patch.Build();
    }

    // Base members are built before this one, so m_sink and m_system exist when the sequence takes
    // them.
    CInstallSequence m_sequence{m_sink, m_system};

    // Only the patch path is set; the game's folder is left for each run to find.
    void SetUp() override { m_sequence.m_strPatchPath = m_game.PatchPath(); }
};

// Appends the parts in order; an empty list gives an empty log.
Log Concat(std::initializer_list<Log> parts)
{
    Log all;
    for (const Log& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// After the locate step, step 1 logs no pause while steps 2 and 3 each pause once; the run ends
// with the success message and "wait end".
TEST_F(InstallSequenceTest, ACompleteRun)
{
    InstallableGame();
    ASSERT_TRUE(Run());
    const Log expected = Concat({Head(),
                                 LocateOk(),
                                 {"state 1 Running", "pump", "state 1 Done"},
                                 {"state 2 Running", "pump", "pause 500", "state 2 Done"},
                                 {"state 3 Running", "pump", "pause 500", "state 3 Done"},
                                 {"message Hotovo|information|Čeština byla úspěšně nainstalována.", "wait end"}});
    // Progress detail is left out of the comparison; only steps, pumps, pauses, registry lines and
    // messages are compared.
    EXPECT_EQ(Without(m_log, {"status ", "range ", "pos "}), expected);
    // One backslash is added unless the folder ends in one already, as on Windows.
    EXPECT_EQ(m_sequence.m_strGameDir, kPathSeparator == '\\' ? m_game.GameDir() : m_game.GameDir() + "\\");
    // The archive now holds entry "a" with the patch's "new" in place of "old".
    EXPECT_EQ(m_game.ReadArchive("x.lod"),
              LodOf(LodVariant::MMVI, {ReplacedBy(LodEntryOf("a", "old"), PatchEntryOf("a", "new"))}));
}

// Without the game's own value and with no patch to judge a folder by, the
// download stores are asked and nobody is: one message, an empty value too.
TEST_F(InstallSequenceTest, RegistryFailuresShowOneMessageAndStop)
{
    // registry prepares the case's fake; read is what that preparation makes the game's own key
    // log.
    struct Case {
        const char* what;
        std::function<void(CFakeSystem&)> registry;
        Log read;
    };
    // A missing key logs only its open; a value that is absent, empty, empty before its NUL, or
    // one byte longer than the 260-byte query buffer is read and closed, and each is treated as no
    // value.
    const Case cases[] = {
        {"key missing", [](CFakeSystem& s) { s.SetKeyMissing(); }, {kRegOpen}},
        {"value missing", [](CFakeSystem&) {}, {kRegRead[0], kRegRead[1], kRegRead[2]}},
        {"value over 260 bytes",
         [](CFakeSystem& s) { s.SetAppPath(std::string(261, 'x')); },
         {kRegRead[0], kRegRead[1], kRegRead[2]}},
        {"value empty", [](CFakeSystem& s) { s.SetAppPath(""); }, {kRegRead[0], kRegRead[1], kRegRead[2]}},
        {"value empty up to its NUL",
         [](CFakeSystem& s) { s.SetAppPath(std::string("\0C:\\", 4)); },
         {kRegRead[0], kRegRead[1], kRegRead[2]}},
    };
    // Each case gets its own log, sink and system, so one case's registry setup cannot reach the
    // next.
    for (const Case& c : cases) {
        std::vector<std::string> log;
        CRecordingSink sink(log);
        CFakeSystem system(log);
        c.registry(system);
        CInstallSequence sequence(sink, system);
        // A value the failed locate must leave untouched, checked after the run.
        sequence.m_strGameDir = "kept";
        // With no patch file there is no archive to judge a folder by, so the user is never asked
        // and only the store opens follow the game's own key.
        sequence.m_strPatchPath = m_game.PatchPath(); // not written
        EXPECT_FALSE(sequence.RunInstall()) << c.what;
        // The run stops at step 0: steps 1 to 3 log nothing beyond Pending, and "state 0 Failed"
        // appears both before and after the message.
        const Log expected = Concat({Head(),
                                     {"state 0 Running", "pump", "pause 500"},
                                     c.read,
                                     kDownloadOpens,
                                     {"state 0 Failed", kNotFound, "state 0 Failed", "wait end"}});
        EXPECT_EQ(log, expected) << c.what;
        EXPECT_EQ(sequence.m_strGameDir, "kept") << c.what;
    }
}

TEST_F(InstallSequenceTest, TheGameDirectoryEndsInExactlyTheBackslashesItNeeds)
{
    struct Case {
        std::string value;
        std::string gameDir;
    };
    // A value without a trailing backslash gains one; one or two trailing backslashes are kept as
    // they are; a NUL cuts the value before the backslash is added; a 260-byte value fills the
    // buffer with no NUL and is still taken.
    const Case cases[] = {
        {"C:\\Games\\MM7", "C:\\Games\\MM7\\"},
        {"C:\\Games\\MM7\\", "C:\\Games\\MM7\\"},
        {"C:\\Games\\MM7\\\\", "C:\\Games\\MM7\\\\"},
        {std::string("C:\\MM7\0junk", 10), "C:\\MM7\\"},
        {std::string(260, 'x'), std::string(260, 'x') + "\\"}, // fits exactly, no NUL
    };
    for (const Case& c : cases) {
        m_system.SetAppPath(c.value);
        // A new sequence per case, so no directory from an earlier case remains; each SetAppPath
        // replaces the value before it.
        CInstallSequence sequence(m_sink, m_system);
        EXPECT_TRUE(sequence.LocateGame(0));
        EXPECT_EQ(sequence.m_strGameDir, c.gameDir);
    }
}

// The registry names the folder but no patch file exists: step 0 succeeds, step 1 fails with a
// message naming the patch path, and steps 2 and 3 never run. Unlike step 0, step 1 logs Failed
// once, before its message.
TEST_F(InstallSequenceTest, AFailedPatchStepEndsTheRun)
{
    m_system.SetAppPath(m_game.GameDir()); // no patch file written
    EXPECT_FALSE(Run());
    const Log expected =
        Concat({Head(),
                LocateOk(),
                {"state 1 Running", "pump", "state 1 Failed",
                 "message Chyba|error|Nelze otevřít soubor \"" + m_game.PatchPath() + "\".", "wait end"}});
    EXPECT_EQ(m_log, expected);
}

TEST_F(InstallSequenceTest, ASecondRunStartsAfreshAndReadsTheRegistryAgain)
{
    m_system.SetAppPath(m_game.GameDir());
    EXPECT_FALSE(Run());
    InstallableGame();
    // Cleared so the second run's log starts at its own first line.
    m_log.clear();
    EXPECT_TRUE(Run());
    // The 12 lines are Head's 5 and LocateOk's 7: the steps are set Pending again and the registry
    // is read again rather than the first run's folder being reused.
    EXPECT_EQ(Log(m_log.begin(), m_log.begin() + 12), Concat({Head(), LocateOk()}));
}

// Where the game's folder comes from when its own value is missing or empty:
// the download stores' values in order, each only when it names a folder
// whose data folder holds the patch's first archive; on 64-bit Windows from
// either view of the registry.
TEST_F(InstallSequenceTest, FindsTheGameWhereItsCopiesAre)
{
    InstallableGame();
    const std::string game = m_game.GameDir();
    const std::string elsewhere = m_game.Root(); // a folder with no game in it
    const std::string original = "Software\\New World Computing\\Might and Magic VII\\1.0";
    // One registry value for the fake; view32 puts it in the 32-bit view only.
    struct Value {
        std::string subKey;
        std::string name;
        std::string bytes;
        bool view32 = false;
    };
    // other32BitView gives the fake a separate 32-bit view; gameDir is the folder expected, or
    // nullopt when none is found.
    struct Case {
        const char* what;
        std::vector<Value> values;
        bool other32BitView;
        std::optional<std::string> gameDir;
    };
    // The own value wins over a store's even when it names a folder without the game; a store's
    // value name matches in any letter case; a 32-bit value is found only when that view is a
    // separate one.
    const Case cases[] = {
        {"the game's own value, taken as it is",
         {{original, "AppPath", elsewhere}, {kGogGamesKey, "path", game}},
         false,
         elsewhere},
        {"the first store's value, any letter case",
         {{original, "AppPath", ""}, {kGogGamesKey, "PaTh", game}},
         false,
         game},
        {"the second store's value", {{kGogMm7Key, "PATH", game}}, false, game},
        {"a store's folder without the archive is passed over",
         {{kGogGamesKey, "path", elsewhere}, {kGogMm7Key, "PATH", game}},
         false,
         game},
        {"a value over 260 bytes is passed over",
         {{kGogGamesKey, "path", std::string(261, 'x')}, {kGogMm7Key, "PATH", game}},
         false,
         game},
        {"only a store's folder without the archive", {{kGogMm7Key, "PATH", elsewhere}}, false, std::nullopt},
        {"the 32-bit view, where there is one apart", {{kGogGamesKey, "path", game, true}}, true, game},
        {"the game's own value in the 32-bit view", {{original, "AppPath", elsewhere, true}}, true, elsewhere},
        {"no 32-bit view apart", {{kGogGamesKey, "path", game, true}}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        CRecordingSink sink(log);
        CFakeSystem system(log);
        for (const Value& value : c.values)
            system.SetValue(value.subKey, value.name, value.bytes, value.view32);
        if (c.other32BitView)
            system.SetOther32BitView();
        CInstallSequence sequence(sink, system);
        sequence.m_strPatchPath = m_game.PatchPath();
        const bool found = sequence.LocateGame(0);
        EXPECT_EQ(found, c.gameDir.has_value()) << c.what;
        if (found) {
            // The POSIX build appends a backslash to the folder, as it does to the game's own
            // value.
            EXPECT_EQ(sequence.m_strGameDir, kPathSeparator == '\\' ? *c.gameDir : *c.gameDir + "\\") << c.what;
        }
        // A failed locate shows exactly one message, a successful one none.
        EXPECT_EQ(Only(log, "message").size(), found ? 0u : 1u) << c.what;
    }
}

TEST_F(InstallSequenceTest, AsksBothViewsOfEveryKeyInOrder)
{
    // With a separate 32-bit view and an empty own value, every key is opened in both views and
    // the locate fails.
    m_system.SetOther32BitView();
    m_system.SetAppPath("");
    EXPECT_FALSE(m_sequence.LocateGame(0));
    const std::string own = " 0 131097", view32 = " 0 131609"; // KEY_READ, then with KEY_WOW64_32KEY
    const std::string original = "regopen HKLM\\Software\\New World Computing\\Might and Magic VII\\1.0";
    // Each key is opened in the default view first, then in the 32-bit view; only the game's own
    // key in the default view yields a query, the one value set here.
    const Log expected = {original + own,
                          "regquery AppPath 260",
                          "regclose",
                          original + view32,
                          "regopen HKLM\\" + kGogGamesKey + own,
                          "regopen HKLM\\" + kGogGamesKey + view32,
                          "regopen HKLM\\" + kGogMm7Key + own,
                          "regopen HKLM\\" + kGogMm7Key + view32};
    EXPECT_EQ(Only(m_log, "reg"), expected);
}

// When no value names the game, the user is asked for its folder until a
// folder holds the patch's first archive or the user cancels.
TEST_F(InstallSequenceTest, TheUserShowsTheWay)
{
    InstallableGame();
    // An empty own value and no store values leave the user as the only source.
    m_system.SetAppPath("");
    const std::string game = m_game.GameDir();
    const std::string wrong = m_game.Root();
    const std::string choose = "choose Vyberte složku, do které je nainstalována hra Might and Magic VII:";
    // The path the sequence tries: the chosen folder, the backslash the POSIX build appends, the
    // data folder and the archive, passed through NativePath as the message shows it.
    const std::string tried =
        NativePath(wrong + (kPathSeparator == '\\' ? "" : "\\") + "data" + kPathSeparator + "x.lod");
    const std::string missing = "message Chyba|error|Ve zvolené složce hra není: chybí soubor \"" + tried + "\".";
    struct Case {
        const char* what;
        std::vector<std::string> answers;
        Log seen;
        bool found;
    };
    // Answers are handed out in order, one per ask; an empty list cancels at once. A wrong folder
    // brings the missing-archive message and a new ask; a cancel brings the not-found message
    // between two Failed states.
    const Case cases[] = {
        {"the game's folder", {game}, {"state 0 Running", choose, "state 0 Done"}, true},
        {"the game's folder without its last separator",
         {game.substr(0, game.size() - 1)},
         {"state 0 Running", choose, "state 0 Done"},
         true},
        {"a wrong folder, then the game's",
         {wrong, game},
         {"state 0 Running", choose, missing, choose, "state 0 Done"},
         true},
        {"cancel", {}, {"state 0 Running", choose, "state 0 Failed", kNotFound, "state 0 Failed"}, false},
        {"a wrong folder, then cancel",
         {wrong},
         {"state 0 Running", choose, missing, choose, "state 0 Failed", kNotFound, "state 0 Failed"},
         false},
    };
    for (const Case& c : cases) {
        m_log.clear();
        m_sink.AnswerFolders(c.answers);
        CInstallSequence sequence(m_sink, m_system);
        sequence.m_strPatchPath = m_game.PatchPath();
        EXPECT_EQ(sequence.LocateGame(0), c.found) << c.what;
        // Pumps, pauses and registry lines are dropped, leaving the asks, messages and step
        // states.
        EXPECT_EQ(Without(m_log, {"pump", "pause", "reg"}), c.seen) << c.what;
        if (c.found) {
            // The found folder must start with the game's folder minus its last separator, which
            // both answers share whether or not they end in one.
            EXPECT_EQ(NativePath(sequence.m_strGameDir).rfind(game.substr(0, game.size() - 1), 0), 0u) << c.what;
        }
    }
}

// A patch that cannot be read names no archive to judge a folder by: nobody
// is asked, a store's folder is taken as it is, and the patch step then says
// what is wrong with the patch.
TEST_F(InstallSequenceTest, WithoutAReadablePatchAStoresFolderIsTakenAndNobodyIsAsked)
{
    // Three unreadable patches: none at all (this test writes no patch before the first pass),
    // text without a patch's form, and a valid patch cut after 40 bytes; each later one overwrites
    // the file.
    for (const std::string& patch : {std::string(), std::string("not a patch"), PatchFor().substr(0, 40)}) {
        if (!patch.empty())
            m_game.WritePatch(patch);
        m_log.clear();
        CFakeSystem system(m_log);
        // The store's value names Root, which holds no game, and is still taken because the patch
        // names no archive to check.
        system.SetValue(kGogMm7Key, "PATH", m_game.Root());
        CInstallSequence sequence(m_sink, system);
        sequence.m_strPatchPath = m_game.PatchPath();
        EXPECT_TRUE(sequence.LocateGame(0)) << patch;

        // A system with no values: the locate fails, and neither sequence asked the user for a
        // folder.
        CFakeSystem nothing(m_log);
        CInstallSequence unfound(m_sink, nothing);
        unfound.m_strPatchPath = m_game.PatchPath();
        EXPECT_FALSE(unfound.LocateGame(0)) << patch;
        EXPECT_EQ(Only(m_log, "choose"), Log{}) << patch;
    }
}

} // namespace
