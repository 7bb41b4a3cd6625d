#include "Fixtures.h"
#include "PatchRun.h"

#include <functional>

namespace {

using Log = std::vector<std::string>;

const std::string kRegOpen =
    "regopen HKLM\\Software\\New World Computing\\Might and Magic VII\\1.0 0 131097";
const std::string kRegRead[] = {kRegOpen, "regquery AppPath 260", "regclose"};
const std::string kNotFound =
    "message Chyba|error|Nepodařilo se zjistit umístění hry. Přeinstalujte hru a spusťte tento program znovu.";

// The game directory as the registry gives it; the POSIX build reads its
// backslashes as separators.
class InstallSequenceTest : public PatchRun {
protected:
    bool Run()
    {
        const bool installed = m_sequence.RunInstall();
        return installed;
    }

    Log Head() const { return {"wait begin", "state 0 Pending", "state 1 Pending", "state 2 Pending", "state 3 Pending"}; }
    Log LocateOk() const
    {
        return {"state 0 Running", "pump", "pause 500", kRegRead[0], kRegRead[1], kRegRead[2], "state 0 Done"};
    }

    void InstallableGame()
    {
        m_game.WriteArchive("x.lod", LodOf(LodVariant::MMVI, {LodEntryOf("a", "old")}));
        m_game.WritePatch(PatchFor());
        m_system.SetAppPath(m_game.GameDir());
    }

    static std::string PatchFor()
    {
        CPatchWriter patch;
        patch.AddSection("x.lod");
        patch.Add(PatchEntryOf("a", "new"));
        return patch.Build();
    }

    CInstallSequence m_sequence{m_sink, m_system};

    void SetUp() override { m_sequence.m_strPatchPath = m_game.PatchPath(); }
};

Log Concat(std::initializer_list<Log> parts)
{
    Log all;
    for (const Log& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(InstallSequenceTest, ACompleteRun)
{
    InstallableGame();
    ASSERT_TRUE(Run());
    const Log expected = Concat({Head(), LocateOk(),
                                 {"state 1 Running", "pump", "state 1 Done"},
                                 {"state 2 Running", "pump", "pause 500", "state 2 Done"},
                                 {"state 3 Running", "pump", "pause 500", "state 3 Done"},
                                 {"message Hotovo|information|Čeština byla úspěšně nainstalována.", "wait end"}});
    EXPECT_EQ(Without(m_log, {"status ", "range ", "pos "}), expected);
    // One backslash is added unless the folder ends in one already, as on Windows.
    EXPECT_EQ(m_sequence.m_strGameDir, kPathSeparator == '\\' ? m_game.GameDir() : m_game.GameDir() + "\\");
    EXPECT_EQ(m_game.ReadArchive("x.lod"),
              LodOf(LodVariant::MMVI, {ReplacedBy(LodEntryOf("a", "old"), PatchEntryOf("a", "new"))}));
}

TEST_F(InstallSequenceTest, RegistryFailuresShowOneMessageAndStop)
{
    struct Case {
        const char* what;
        std::function<void(CFakeSystem&)> registry;
        Log read;
    };
    const Case cases[] = {
        {"key missing", [](CFakeSystem& s) { s.SetKeyMissing(); }, {kRegOpen}},
        {"value missing", [](CFakeSystem&) {}, {kRegRead[0], kRegRead[1], kRegRead[2]}},
        {"value over 260 bytes", [](CFakeSystem& s) { s.SetAppPath(std::string(261, 'x')); },
         {kRegRead[0], kRegRead[1], kRegRead[2]}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        CRecordingSink sink(log);
        CFakeSystem system(log);
        c.registry(system);
        CInstallSequence sequence(sink, system);
        sequence.m_strGameDir = "kept";
        EXPECT_FALSE(sequence.RunInstall()) << c.what;
        const Log expected = Concat({Head(), {"state 0 Running", "pump", "pause 500"}, c.read,
                                     {"state 0 Failed", kNotFound, "state 0 Failed", "wait end"}});
        EXPECT_EQ(log, expected) << c.what;
        EXPECT_EQ(sequence.m_strGameDir, "kept") << c.what;
    }
}

TEST_F(InstallSequenceTest, AnEmptyValueFailsSilently)
{
    for (const std::string& value : {std::string(), std::string(1, '\0'), std::string("\0C:\\", 4)}) {
        m_log.clear();
        m_system.SetAppPath(value);
        EXPECT_FALSE(Run());
        const Log expected = Concat({Head(), {"state 0 Running", "pump", "pause 500"},
                                     {kRegRead[0], kRegRead[1], kRegRead[2]}, {"state 0 Failed", "wait end"}});
        EXPECT_EQ(m_log, expected);
    }
}

TEST_F(InstallSequenceTest, TheGameDirectoryEndsInExactlyTheBackslashesItNeeds)
{
    struct Case {
        std::string value;
        std::string gameDir;
    };
    const Case cases[] = {
        {"C:\\Games\\MM7", "C:\\Games\\MM7\\"},
        {"C:\\Games\\MM7\\", "C:\\Games\\MM7\\"},
        {"C:\\Games\\MM7\\\\", "C:\\Games\\MM7\\\\"},
        {std::string("C:\\MM7\0junk", 10), "C:\\MM7\\"},
        {std::string(260, 'x'), std::string(260, 'x') + "\\"}, // fits exactly, no NUL
    };
    for (const Case& c : cases) {
        m_system.SetAppPath(c.value);
        CInstallSequence sequence(m_sink, m_system);
        EXPECT_TRUE(sequence.LocateGame(0));
        EXPECT_EQ(sequence.m_strGameDir, c.gameDir);
    }
}

TEST_F(InstallSequenceTest, AFailedPatchStepEndsTheRun)
{
    m_system.SetAppPath(m_game.GameDir()); // no patch file written
    EXPECT_FALSE(Run());
    const Log expected = Concat({Head(), LocateOk(),
                                 {"state 1 Running", "pump", "state 1 Failed",
                                  "message Chyba|error|Nelze otevřít soubor \"" + m_game.PatchPath() + "\".",
                                  "wait end"}});
    EXPECT_EQ(m_log, expected);
}

TEST_F(InstallSequenceTest, ASecondRunStartsAfreshAndReadsTheRegistryAgain)
{
    m_system.SetAppPath(m_game.GameDir());
    EXPECT_FALSE(Run());
    InstallableGame();
    m_log.clear();
    EXPECT_TRUE(Run());
    EXPECT_EQ(Log(m_log.begin(), m_log.begin() + 12), Concat({Head(), LocateOk()}));
}

} // namespace
