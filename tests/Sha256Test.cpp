#include "Sha256.h"

#include <gtest/gtest.h>

namespace {

std::string DigestOf(const std::string& bytes, std::size_t piece)
{
    CSha256 sha;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        sha.Update(bytes.data() + at, std::min(piece, bytes.size() - at));
    return sha.HexDigest();
}

// The examples of FIPS 180-2, appendix B, and the empty message; each fed
// whole and in pieces that straddle the 64-byte blocks.
TEST(Sha256, GivesTheStandardsDigests)
{
    const std::pair<std::string, const char*> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& [message, digest] : cases)
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{1000001}})
            EXPECT_EQ(DigestOf(message, piece), digest) << message.size() << " bytes in pieces of " << piece;
}

} // namespace
