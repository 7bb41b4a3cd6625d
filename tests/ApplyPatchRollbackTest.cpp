#include "Fixtures.h"
#include "PatchRun.h"

#include <filesystem>
#include <map>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

enum class Fault { TempWrite, Replace, PutBack, Interrupt };

struct FaultCase {
    Fault fault;
    int archive; // 0 first, 1 middle, 2 last
};

std::string NameOf(const testing::TestParamInfo<FaultCase>& info)
{
    const char* faults[] = {"TempWrite", "Replace", "PutBack", "Interrupt"};
    const char* archives[] = {"First", "Middle", "Last"};
    return std::string(faults[static_cast<int>(info.param.fault)]) + "In" + archives[info.param.archive];
}

#ifndef _WIN32
// Files may not grow past the limit while the object lives: a write beyond it
// fails as on a full disk.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};
#endif

// Three archives, one patch section each; one fault where only writing can
// reveal it. Afterwards every archive is byte for byte as it was, and nothing
// else is left in the data folder: at once, or after the next run for a
// put-back that failed.
class ApplyPatchRollback : public PatchRun, public testing::WithParamInterface<FaultCase> {
protected:
    static constexpr std::size_t kBigPayload = 64 * 1024;
    static constexpr std::size_t kLimit = 32 * 1024;
    // The manifest of the originals kept goes in place before the first archive.
    static constexpr int kManifestMoves = 1;

    void SetUp() override
    {
        CPatchWriter patch;
        for (int i = 0; i < 3; ++i) {
            const std::string name = Name(i);
            m_game.WriteArchive(name, LodOf(LodVariant::MMVIII, {LodEntryOf("a", "old a " + name, 1)}));
            m_before[name] = m_game.ReadArchive(name);
            patch.AddSection(name);
            // Only the faulty archive's new bytes pass the file size limit.
            const bool big = GetParam().fault == Fault::TempWrite && GetParam().archive == i;
            patch.Add(PatchEntryOf("a", big ? std::string(kBigPayload, 'n') : "new a"));
        }
        m_game.WritePatch(patch.Build());
    }

    static std::string Name(int i) { return std::string("abc").substr(i, 1) + ".lod"; }

    std::map<std::string, std::string> Archives() const
    {
        std::map<std::string, std::string> bytes;
        for (int i = 0; i < 3; ++i)
            bytes[Name(i)] = m_game.ReadArchive(Name(i));
        return bytes;
    }

    std::map<std::string, std::string> m_before;
};

TEST_P(ApplyPatchRollback, LeavesEveryArchiveAsItWas)
{
    const FaultCase c = GetParam();
    const std::string archive = m_game.DataDir() + Name(c.archive);
    std::string message = "Nelze nahradit LOD soubor \"" + archive + "\".";
    bool applied = true;
    switch (c.fault) {
    case Fault::TempWrite: {
#ifdef _WIN32
        GTEST_SKIP() << "no file size limit to fail a write with";
#else
        const CFileSizeLimit limit(kLimit);
        applied = Apply();
        message = "Nelze zapsat dočasný soubor.";
#endif
        break;
    }
    case Fault::Replace:
        m_system.FailMoveNumber(kManifestMoves + c.archive + 1);
        applied = Apply();
        break;
    case Fault::PutBack:
        if (c.archive == 0)
            GTEST_SKIP() << "nothing replaced before the first archive";
        // Replacements 1..k succeed, k+1 fails; the put-back of the first archive, last of all, fails too.
        m_system.FailMoveNumber(kManifestMoves + c.archive + 1);
        m_system.FailMoveNumber(kManifestMoves + c.archive + 1 + c.archive);
        applied = Apply();
        EXPECT_EQ(Only(m_log, "message ").front(), "message Chyba|error|" + message);
        EXPECT_NE(Archives(), m_before) << "the first archive could not go back";
        // The next run puts it back before anything else, even before it finds its patch missing.
        std::remove(m_game.PatchPath().c_str());
        m_log.clear();
        EXPECT_FALSE(Apply());
        message = "Nelze otevřít soubor \"" + m_game.PatchPath() + "\".";
        break;
    case Fault::Interrupt:
        // Before the archive's rewrite: in the check for the first, after the
        // earlier ones were replaced for the others. The row fails with no message.
        m_system.InterruptAfterMoves(kManifestMoves + c.archive);
        EXPECT_FALSE(Apply());
        EXPECT_EQ(Only(m_log, "state ").back(), "state 1 Failed");
        EXPECT_EQ(Messages(), std::vector<std::string>{});
        EXPECT_EQ(Archives(), m_before);
        EXPECT_EQ(m_game.DataFiles(), (std::vector<std::string>{"a.lod", "b.lod", "c.lod"}));
        return;
    }
    EXPECT_FALSE(applied);
    EXPECT_EQ(Only(m_log, "message ").front(), "message Chyba|error|" + message);
    EXPECT_EQ(Archives(), m_before);
    EXPECT_EQ(m_game.DataFiles(), (std::vector<std::string>{"a.lod", "b.lod", "c.lod"}));
    EXPECT_FALSE(std::filesystem::exists(m_game.GameDir() + "NaVU")) << "the originals kept are taken back";
}

INSTANTIATE_TEST_SUITE_P(, ApplyPatchRollback,
                         testing::Values(FaultCase{Fault::TempWrite, 0}, FaultCase{Fault::TempWrite, 1},
                                         FaultCase{Fault::TempWrite, 2}, FaultCase{Fault::Replace, 0},
                                         FaultCase{Fault::Replace, 1}, FaultCase{Fault::Replace, 2},
                                         FaultCase{Fault::PutBack, 1}, FaultCase{Fault::PutBack, 2},
                                         FaultCase{Fault::Interrupt, 0}, FaultCase{Fault::Interrupt, 1},
                                         FaultCase{Fault::Interrupt, 2}),
                         NameOf);

} // namespace
