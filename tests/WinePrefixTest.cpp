/*
 * Checks how the installer finds the game inside a Wine prefix. CWineRegistry reads a prefix's
 * system.reg text as a registry, CInstallSequence::LocateGame takes the install folder from it,
 * UnixPathInPrefix turns a Windows path into one under dosdevices, and the lodpatch program
 * combines these from its command line. Each test builds the prefix as plain files under the
 * fixture's temporary folder, rewriting system.reg or the drive folders before the code under test
 * reads them. The cases pin down key matching, value decoding, the size limit and the failure
 * paths, which must log one message or end with status 1.
 */
#include "CommandRun.h"
#include "Fixtures.h"
#include "GameFolder.h"
#include "InstallSequence.h"
#include "RecordingSink.h"
#include "WinePrefix.h"
#include "WineRegistry.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Command that runs the built lodpatch program, from the LODPATCH_EXE macro; the process tests
// append arguments and run it through a shell.
const std::string kLodpatch = LODPATCH_EXE;

// The game's key as Wine writes it: backslashes doubled, a time stamp after.
const std::string kGameKey = R"([Software\\New World Computing\\Might and Magic VII\\1.0] 1700000000
#time=1d9e0c7b3a5f6a2
)";

// A prefix in a temporary folder: system.reg and drive C through dosdevices.
class WinePrefixTest : public testing::Test {
protected:
    // Root() ends in a separator: the tests run in the root and reach the same prefix as .wine and
    // as $HOME/.wine.
    std::string Prefix() const { return m_folder.Root() + ".wine"; }

    // Replaces the whole system.reg with Wine's header and then keys. The header says win32, so a
    // case makes the prefix 64-bit by starting keys with its own #arch line, which then wins.
    void WriteRegistry(const std::string& keys) const
    {
        fs::create_directories(Prefix());
        ASSERT_TRUE(WriteWholeFile(Prefix() + "/system.reg",
                                   "WINE REGISTRY Version 2\n"
                                   ";; All keys relative to \\\\Machine\n\n"
                                   "#arch=win32\n\n" +
                                       keys));
    }

    // drive_c/<folder>, with dosdevices/c: linking to drive_c as in a real prefix.
    std::string MakeDriveFolder(const std::string& folder) const
    {
        fs::create_directories(Prefix() + "/drive_c/" + folder);
        fs::create_directories(Prefix() + "/dosdevices");
        // Checked first so that several folders can share one drive C without the second call
        // failing on an existing link.
        if (!fs::is_symlink(Prefix() + "/dosdevices/c:"))
            fs::create_directory_symlink("../drive_c", Prefix() + "/dosdevices/c:");
        return Prefix() + "/drive_c/" + folder;
    }

    // Owns the temporary folder and writes the patch file that the lodpatch runs read from it.
    CGameFolder m_folder;
};

TEST_F(WinePrefixTest, LocateGameReadsTheGameKey)
{
    const std::string key = kGameKey;
    // A DWORD value comes before AppPath, so the parser must skip values of other types to reach
    // the string.
    const std::string plain = key + R"("Version"=dword:00000001
"AppPath"="C:\\Games\\MM7\\"
)";
    // The 32-bit copy of the key, with names in other case and no trailing backslash; the expected
    // folders show that a backslash is appended.
    const std::string wow = R"([Software\\Wow6432Node\\new world computing\\MIGHT AND MAGIC VII\\1.0] 1700000000
"apppath"="D:\\Hry\\MM7"
)";
    struct Case {
        const char* what;
        std::optional<std::string> registry; // nothing: no system.reg at all
        std::optional<std::string> gameDir;  // nothing: the registry failure message
    };
    // Limit cases: "C:\" plus 256 letters is 259 bytes, 260 with the NUL, and is accepted with a
    // backslash appended; 257 letters make 261 and LocateGame fails. In a 32-bit prefix the key as
    // given wins even when listed second; in a 64-bit one the Wow6432Node copy wins.
    const Case cases[] = {
        {"plain key", plain, "C:\\Games\\MM7\\"},
        {"32-bit key of a 64-bit prefix, names in another case", wow, "D:\\Hry\\MM7\\"},
        {"the key as given comes first", wow + plain, "C:\\Games\\MM7\\"},
        {"a 64-bit prefix shows a 32-bit program its own key first", "#arch=win64\n" + plain + wow, "D:\\Hry\\MM7\\"},
        {"escapes, UTF-8 and a character Windows-1250 lacks",
         key + u8R"("AppPath"="C:\\Hry\\\x010ceská \"7\" \x3b1\\")"
               "\n",
         "C:\\Hry\\Česká \"7\" ?\\"},
        {"REG_EXPAND_SZ",
         key + R"("AppPath"=str(2):"C:\\MM7")"
               "\n",
         "C:\\MM7\\"},
        {"UTF-16 in hex over two lines, without a NUL",
         key + "\"AppPath\"=hex(1):43,00,3a,00,5c,00,4d,00,\\\n  4d,00,37,00\n", "C:\\MM7\\"},
        {"259 bytes and the NUL fit", key + "\"AppPath\"=\"C:\\\\" + std::string(256, 'a') + "\"\n",
         "C:\\" + std::string(256, 'a') + "\\"},
        {"260 bytes and the NUL do not", key + "\"AppPath\"=\"C:\\\\" + std::string(257, 'a') + "\"\n", std::nullopt},
        {"empty value", key + "\"AppPath\"=\"\"\n", std::nullopt},
        {"no AppPath", key + "\"Path\"=\"C:\\\\MM7\"\n", std::nullopt},
        {"a subkey's value is not the key's", R"([Software\\New World Computing\\Might and Magic VII\\1.0\\Sub] 1
"AppPath"="C:\\MM7\\"
)",
         std::nullopt},
        {"another game's key", R"([Software\\New World Computing\\Might and Magic VIII\\1.0] 1
"AppPath"="C:\\MM8\\"
)",
         std::nullopt},
        {"no system.reg", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case starts from no system.reg, so the last case really has none and no case reads
        // the one before it.
        fs::remove(Prefix() + "/system.reg");
        if (c.registry)
            WriteRegistry(*c.registry);
        std::vector<std::string> log;
        CRecordingSink sink(log);
        // A fresh registry and sequence per case, so nothing read for an earlier case can carry
        // over.
        CWineRegistry system(Prefix());
        CInstallSequence sequence(sink, system);
        // On failure m_strGameDir stays empty and the log holds exactly one entry starting with
        // "message "; on success it holds none.
        EXPECT_EQ(sequence.LocateGame(0), c.gameDir.has_value()) << c.what;
        EXPECT_EQ(sequence.m_strGameDir, c.gameDir.value_or("")) << c.what;
        EXPECT_EQ(Only(log, "message ").size(), c.gameDir ? 0u : 1u) << c.what;
    }
}

// QueryValue must follow RegQueryValueExA's size rules. "C:\MM7\" is 7 characters: asking with
// size 7 gives kRegMoreData and size 8, because the NUL counts, and asking with 8 then succeeds.
TEST_F(WinePrefixTest, QueryValueCountsAsRegQueryValueExA)
{
    WriteRegistry(kGameKey + R"("AppPath"="C:\\MM7\\"
"Raw"=hex(1):41,00
)");
    CWineRegistry registry(Prefix());
    ISystem::RegKey key = 0;
    const auto open = [&](const char* subKey) {
        return registry.OpenKey(ISystem::RegRoot::LocalMachine, subKey, 0, ISystem::kKeyRead, key);
    };
    ASSERT_EQ(open("Software\\New World Computing\\Might and Magic VII\\1.0"), ISystem::kRegSuccess);

    unsigned char data[8];
    std::uint32_t size = 7;
    EXPECT_EQ(registry.QueryValue(key, "AppPath", data, size), ISystem::kRegMoreData);
    EXPECT_EQ(size, 8u) << "the NUL counts";
    size = 8;
    EXPECT_EQ(registry.QueryValue(key, "AppPath", data, size), ISystem::kRegSuccess);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), std::string("C:\\MM7\\", 8));

    // Filled with 0xFF so the test can see which bytes QueryValue writes.
    std::fill(std::begin(data), std::end(data), 0xFF);
    size = sizeof data;
    // The string written as hex bytes counts only its 1 character, yet a NUL follows it; the third
    // byte stays 0xFF.
    EXPECT_EQ(registry.QueryValue(key, "Raw", data, size), ISystem::kRegSuccess);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 3), std::string("A\0\xFF", 3)) << "a NUL added, not counted";

    // A missing value gives 2, the Windows code for a file not found, as RegQueryValueExA would.
    EXPECT_EQ(registry.QueryValue(key, "Missing", data, size), 2);
    registry.CloseKey(key);

    // Key names match without regard to case, and a parent key exists once any key below it
    // appears in system.reg.
    EXPECT_EQ(open("software\\NEW WORLD COMPUTING"), ISystem::kRegSuccess)
        << "Wine writes it only through its subkeys";
    // A key name cut short is not a key, so opening it fails with 2 as well.
    EXPECT_EQ(open("Software\\New World"), 2);
}

// Only drive C maps, to dosdevices/c:. The drive letter and folder names match in any case and
// come out as spelled on disk, and a trailing backslash stays as a slash; other drives, UNC paths
// and relative paths give nothing.
TEST_F(WinePrefixTest, WindowsPathsLieUnderDosdevices)
{
    // Real folders are needed, because the case of each name is taken from the disk.
    MakeDriveFolder("Games/MM7/Data");
    MakeDriveFolder(u8"Hry/Česky");
    const std::string drive = Prefix() + "/dosdevices/c:/";
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"C:\\GAMES\\mm7\\", drive + "Games/MM7/"},
        {"c:\\Games\\MM7", drive + "Games/MM7"},
        {"C:\\", drive},
        {"C:\\hry\\Česky\\", drive + u8"Hry/Česky/"}, // Windows-1250 in, UTF-8 names out
        {"D:\\Games\\", std::nullopt},
        {"\\\\server\\share\\MM7\\", std::nullopt},
        {"Games\\MM7\\", std::nullopt},
    };
    for (const auto& [windowsPath, unixPath] : cases)
        EXPECT_EQ(UnixPathInPrefix(Prefix(), windowsPath), unixPath) << windowsPath;
}

// lodpatch locates the game through the prefix's registry and drive C, then patches the archive
// found there.
TEST_F(WinePrefixTest, LodpatchFindsTheGameInThePrefix)
{
    const std::string data = MakeDriveFolder("Games/MM7/Data");
    WriteRegistry(kGameKey + R"("AppPath"="C:\\GAMES\\mm7")"
                             "\n");
    // The archive file is X.lod while the patch names x.lod, and the registry path is in other
    // case, so every name must match without regard to case.
    const CLodWriter::Entry entry = LodEntryOf("a", "old");
    ASSERT_TRUE(WriteWholeFile(data + "/X.lod", LodOf(LodVariant::MMVI, {entry})));
    CPatchWriter patch;
    patch.AddSection("x.lod");
    patch.Add(PatchEntryOf("a", "new"));
    m_folder.WritePatch(patch.Build());

    // env -u removes WINEPREFIX and HOME is the test folder, so the prefix found can only be the
    // default $HOME/.wine.
    const Outcome dry = RunIn(m_folder.Root(), "env -u WINEPREFIX HOME=\"$PWD\" " + kLodpatch + " apply --dry-run");
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("/.wine/dosdevices/c:/Games/MM7/Data/X.lod: 1 of 1 entries to replace"), std::string::npos)
        << "~/.wine by default\n"
        << dry.out;

    // WINEPREFIX points nowhere, so success shows that --wine-prefix wins and is taken relative to
    // the working folder.
    const Outcome applied = RunIn(m_folder.Root(), "WINEPREFIX=/nowhere " + kLodpatch + " apply --wine-prefix .wine");
    EXPECT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(ReadWholeFile(data + "/X.lod"), LodOf(LodVariant::MMVI, {ReplacedBy(entry, PatchEntryOf("a", "new"))}));

    // A prefix with no system.reg: the game cannot be located, so the run ends with status 1 and
    // the error text.
    const Outcome missing = RunIn(m_folder.Root(), kLodpatch + " apply --wine-prefix nowhere");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find(u8"Chyba: Nepodařilo se zjistit umístění hry."), std::string::npos) << missing.err;
}

// A copy from a download store, recorded only under its own key (in a 64-bit
// prefix, its 32-bit copy), is found as the installer finds it: the folder
// must hold the patch's first archive, looked for through the prefix's drives.
TEST_F(WinePrefixTest, LodpatchFindsADownloadedGame)
{
    const std::string data = MakeDriveFolder("GOG Games/Might and Magic 7/DATA");
    // A real folder with no DATA/X.lod, so a key pointing there must be passed over.
    MakeDriveFolder("Empty");
    ASSERT_TRUE(WriteWholeFile(data + "/X.lod", LodOf(LodVariant::MMVI, {LodEntryOf("a", "old")})));
    CPatchWriter patch;
    patch.AddSection("x.lod");
    patch.Add(PatchEntryOf("a", "new"));
    m_folder.WritePatch(patch.Build());

    // The game's own key with an empty AppPath, which must not stop the search at the other keys.
    const std::string empty = kGameKey + "\"AppPath\"=\"\"\n";
    const std::string gogGames = R"([Software\\Wow6432Node\\GOG.com\\Games\\1207658916] 1700000000
"path"="C:\\GOG Games\\Might and Magic 7"
)";
    const std::string gogMm7 = R"([Software\\GOG.com\\GOGMM7] 1700000000
"PATH"="C:\\GOG Games\\Might and Magic 7\\"
)";
    const std::string emptyFolder = R"([Software\\GOG.com\\Games\\1207658916] 1700000000
"path"="C:\\Empty"
)";
    // Three registries that must each lead to the same folder: a 64-bit prefix with only a 32-bit
    // store key, the other store key alone, and a key to the empty folder listed before one to the
    // game.
    for (const std::string& keys : {"#arch=win64\n" + empty + gogGames, gogMm7, emptyFolder + gogMm7}) {
        WriteRegistry(keys);
        const Outcome dry = RunIn(m_folder.Root(), kLodpatch + " apply --wine-prefix .wine --dry-run");
        EXPECT_EQ(dry.status, 0) << keys << dry.err;
        EXPECT_NE(dry.out.find("/GOG Games/Might and Magic 7/DATA/X.lod: 1 of 1"), std::string::npos) << dry.out;
    }
    // With only the key to the empty folder, no candidate holds the archive, so the run fails.
    WriteRegistry(emptyFolder);
    const Outcome none = RunIn(m_folder.Root(), kLodpatch + " apply --wine-prefix .wine --dry-run");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find(u8"Chyba: Nepodařilo se zjistit umístění hry."), std::string::npos) << none.err;
}

} // namespace
