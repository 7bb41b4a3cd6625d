#include "Fixtures.h"
#include "PatchRun.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

std::string PatchFor(const std::string& archiveName)
{
    CPatchWriter patch;
    patch.AddSection(archiveName);
    patch.Add(PatchEntryOf("a", "new a"));
    return patch.Build();
}

// Every failure: the row goes Running then Failed, the one message follows
// Failed, and the data folder holds the same files with the same bytes.
class ApplyPatchFailure : public PatchRun {
protected:
    void SetUp() override
    {
        m_archive = LodOf(LodVariant::MMVIII, {LodEntryOf("a", "old a", 1), LodEntryOf("b", "old b", 2)});
        m_game.WriteArchive("x.lod", m_archive);
        m_game.WritePatch(PatchFor("x.lod"));
    }

    std::map<std::string, std::string> Snapshot() const
    {
        std::map<std::string, std::string> files;
        for (const std::string& name : m_game.DataFiles())
            files[name] = m_game.ReadArchive(name);
        return files;
    }

    void ExpectFailure(const std::string& message)
    {
        const auto before = Snapshot();
        EXPECT_FALSE(Apply());
        EXPECT_EQ(Only(m_log, "state "), (std::vector<std::string>{"state 1 Running", "state 1 Failed"}));
        ASSERT_GE(m_log.size(), 2u);
        EXPECT_EQ(m_log[m_log.size() - 2], "state 1 Failed");
        EXPECT_EQ(m_log.back(), "message Chyba|error|" + message);
        EXPECT_EQ(Snapshot(), before);
    }

    std::string PatchDamaged() const { return "Soubor \"" + m_game.PatchPath() + "\" je poškozený."; }
    std::string ArchiveDamaged() const { return "LOD soubor \"" + m_game.DataDir() + "x.lod\" je poškozený."; }
    std::string Patched(std::size_t at, std::uint32_t value) const
    {
        return std::string(m_archive).replace(at, 4, BytesOfU32(value));
    }

    std::string m_archive;
};

TEST_F(ApplyPatchFailure, PatchFileMissing)
{
    std::remove(m_game.PatchPath().c_str());
    ExpectFailure("Nelze otevřít soubor \"" + m_game.PatchPath() + "\".");
    EXPECT_EQ(Only(m_log, "status "), std::vector<std::string>{});
}

TEST_F(ApplyPatchFailure, PatchMagicWrong)
{
    CPatchWriter patch;
    patch.SetMagicField("NaVU Patch Might&Magic VII");
    m_game.WritePatch(patch.Build());
    ExpectFailure("Soubor \"" + m_game.PatchPath() + "\" není platný patch soubor.");
}

TEST_F(ApplyPatchFailure, DamagedPatch)
{
    const std::string whole = PatchFor("x.lod");
    const std::string cases[] = {
        whole.substr(0, 34),                 // inside the section count
        whole.substr(0, whole.size() - 1),   // inside the last payload
        whole.substr(0, 36) + "\5x.lod" + BytesOfU32(0x7FFFFFFF), // more entries than bytes
    };
    for (const std::string& bytes : cases) {
        m_log.clear();
        m_game.WritePatch(bytes);
        ExpectFailure(PatchDamaged());
    }
}

TEST_F(ApplyPatchFailure, ArchiveMissing)
{
    m_game.WritePatch(PatchFor("missing.lod"));
    ExpectFailure("Nelze otevřít LOD soubor \"" + m_game.DataDir() + "missing.lod\".");
    EXPECT_EQ(Only(m_log, "status "), std::vector<std::string>{"status Upravuje se soubor \"missing.lod\"..."});
}

TEST_F(ApplyPatchFailure, ArchiveOfAnotherFormat)
{
    m_game.WriteArchive("x.lod", std::string(m_archive).replace(4, 6, "MMVII\0", 6));
    ExpectFailure("Nepodporovaný formát LOD souboru.");
}

TEST_F(ApplyPatchFailure, DamagedArchive)
{
    const std::size_t recordB = 288 + 76;
    const std::string cases[] = {
        Patched(272, 292),                       // directory not at 288
        Patched(284, 1000),                      // more records than bytes
        Patched(recordB + 64, 0x10000000),       // data beyond the end
        Patched(recordB + 68, 95),               // shorter than its prefix
        m_archive.substr(0, m_archive.size() - 1),
        m_archive.substr(0, 100),
    };
    for (const std::string& bytes : cases) {
        m_log.clear();
        m_game.WriteArchive("x.lod", bytes);
        ExpectFailure(ArchiveDamaged());
    }
}

TEST_F(ApplyPatchFailure, TemporaryFileCannotBeCreated)
{
    ASSERT_TRUE(std::filesystem::create_directory(m_game.TempPath()));
    ExpectFailure("Nelze vytvořit dočasný soubor.");
}

// A link planted as the temporary file is removed, never written through.
#ifndef _WIN32
TEST_F(ApplyPatchFailure, TemporaryFilePlantedAsALinkToADevice)
{
    ASSERT_EQ(::symlink("/dev/full", m_game.TempPath().c_str()), 0);
    EXPECT_TRUE(Apply());
    EXPECT_NE(m_game.ReadArchive("x.lod"), m_archive);
    EXPECT_EQ(m_game.DataFiles(), std::vector<std::string>{"x.lod"});
}
#endif

TEST_F(ApplyPatchFailure, ArchiveCannotBeReplaced)
{
    m_system.SetMoveFails();
    ExpectFailure("Nelze nahradit LOD soubor \"" + m_game.DataDir() + "x.lod\".");
}

TEST_F(ApplyPatchFailure, ArchiveNameLeavingTheDataFolder)
{
    ASSERT_TRUE(WriteWholeFile(m_game.GameDir() + "outside.lod", m_archive));
    const std::string names[] = {
        "../outside.lod", "..\\outside.lod", "sub/../../outside.lod", "...\\outside.lod", ".. /outside.lod",
        "/" + m_game.GameDir() + "outside.lod", "\\outside.lod", "C:outside.lod", "x.lod:stream",
        "$$$temp.lod", "sub\\$$$TEMP.LOD.", std::string(260 - m_game.DataDir().size(), 'n'),
    };
    for (const std::string& name : names) {
        m_log.clear();
        m_game.WritePatch(PatchFor(name));
        ExpectFailure("Neplatný název LOD souboru \"" + name + "\".");
        EXPECT_EQ(ReadWholeFile(m_game.GameDir() + "outside.lod"), m_archive) << name;
    }
}

TEST_F(ApplyPatchFailure, InTheSecondSectionKeepsTheFirstArchiveRewritten)
{
    const std::string second = LodOf(LodVariant::MMVI, {LodEntryOf("a", "old", 3)});
    m_game.WriteArchive("y.lod", std::string(second).replace(4, 4, "MMV\0", 4));
    CPatchWriter patch;
    patch.AddSection("x.lod");
    patch.Add(PatchEntryOf("a", "new a"));
    patch.AddSection("y.lod");
    patch.Add(PatchEntryOf("a", "new a"));
    m_game.WritePatch(patch.Build());

    EXPECT_FALSE(Apply());
    EXPECT_NE(m_game.ReadArchive("x.lod"), m_archive);
    EXPECT_EQ(Only(m_log, "status ").back(), "status Upravuje se soubor \"y.lod\"...");
    EXPECT_EQ(Only(m_log, "state ").back(), "state 1 Failed");
    EXPECT_EQ(m_log.back(), "message Chyba|error|Nepodporovaný formát LOD souboru.");
    EXPECT_EQ(m_game.DataFiles(), (std::vector<std::string>{"x.lod", "y.lod"}));
}

} // namespace
