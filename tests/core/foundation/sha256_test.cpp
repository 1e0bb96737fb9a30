/*
 * Checks the hash against well-known digests, in one call and fed in pieces.
 */
#include "core/foundation/sha256.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(Sha256, StandardVectors) {
    EXPECT_EQ(Sha256::hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256::hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // These 56 bytes leave no room for the padding mark and the 8-byte length in one 64-byte
    // block, so padding needs a second.
    EXPECT_EQ(Sha256::hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    Sha256 s;
    const std::string chunk(1000, 'a');
    for (int i = 0; i < 1000; ++i) s.update(chunk);
    EXPECT_EQ(Sha256::toHex(s.finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, UnevenChunksMatchOneShot) {
    const std::string msg(200, 'q');
    Sha256 s;
    // 63 bytes leave one free in the block, so the next two straddle its edge.
    s.update(msg.substr(0, 63));
    s.update(msg.substr(63, 2));
    s.update(msg.substr(65));
    EXPECT_EQ(Sha256::toHex(s.finish()), Sha256::hex(msg));
}

}  // namespace
}  // namespace orvane
