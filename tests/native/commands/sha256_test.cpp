/*
 * Checks the portable and the extension-based SHA-256 code against fixed digests and against
 * OpenSSL. The parameterised tests pass the variant to sha256 directly, while the dispatcher test
 * forces a choice and calls it without one. Both sides of an OpenSSL comparison pass through
 * hex_encode, so only the literal digests and the last test would show a fault in that function.
 */
#include "commands/sha256.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lyrvan {
namespace {

std::string openssl_hex(const std::string& data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // OpenSSL sets len to 32 for SHA-256; the larger rest of md is left out of the text.
    EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
    return hex_encode(std::span(md, len));
}

std::string hex(const std::string& data, Sha256Variant v) {
    return hex_encode(sha256(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), v));
}

class Sha256Variants : public ::testing::TestWithParam<Sha256Variant> {
protected:
    void SetUp() override {
        if (GetParam() == Sha256Variant::ext && !cpu_has_sha_ext()) GTEST_SKIP() << "CPU has no SHA extensions";
    }
};

TEST_P(Sha256Variants, FipsExamples) {
    EXPECT_EQ(hex("", GetParam()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex("abc", GetParam()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes plus the marker byte and the 8-byte length make 65, so the padding spills into a
    // second block.
    EXPECT_EQ(hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", GetParam()),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(hex("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
                  GetParam()),
              "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
}

// Every length across the one- and two-padding-block boundaries and several
// whole blocks, with bytes that vary by position.
TEST_P(Sha256Variants, EveryLengthUpTo200MatchesOpenSsl) {
    std::string data;
    for (int len = 0; len <= 200; ++len) {
        // data holds exactly len bytes here, since the next byte is added after the check. The
        // bytes run 7, 138, 13 and so on.
        EXPECT_EQ(hex(data, GetParam()), openssl_hex(data)) << "length " << len;
        data.push_back(static_cast<char>((len * 131 + 7) & 0xff));
    }
}

TEST_P(Sha256Variants, MillionAs) {
    // 1000000 is 15625 blocks of 64 with nothing left over, so the padding fills a block of its
    // own.
    const std::string data(1000000, 'a');
    EXPECT_EQ(hex(data, GetParam()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_EQ(hex(data, GetParam()), openssl_hex(data));
}

INSTANTIATE_TEST_SUITE_P(, Sha256Variants, ::testing::Values(Sha256Variant::portable, Sha256Variant::ext),
                         [](const auto& info) { return info.param == Sha256Variant::ext ? "ext" : "portable"; });

// The dispatching entry follows the forced flag; both choices agree.
TEST(Sha256, ForcedVariantsAgreeThroughTheDispatcher) {
    const std::string data(1000, 'x');
    sha256_force_variant(Sha256Variant::portable);
    const auto portable = hex_encode(sha256(std::string_view(data)));
    if (cpu_has_sha_ext()) {
        sha256_force_variant(Sha256Variant::ext);
        EXPECT_EQ(hex_encode(sha256(std::string_view(data))), portable);
    }
    EXPECT_EQ(portable, openssl_hex(data));
}

TEST(Sha256, HexIsLowerCaseTwoDigitsPerByte) {
    const std::uint8_t bytes[] = {0x00, 0x0f, 0xa0, 0xff};
    EXPECT_EQ(hex_encode(bytes), "000fa0ff");
}

}  // namespace
}  // namespace lyrvan
