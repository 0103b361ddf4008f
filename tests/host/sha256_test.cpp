// The digest against the FIPS 180-4 examples, also when the text arrives in
// pieces that straddle the 64-byte blocks.
#include "sha256.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace tessaly::host {
namespace {

// Pairs texts with their known digests and hashes each text twice over: in one call, and through
// an incremental Sha256 fed in pieces. Both ways must agree with the table. A file's digest is
// then held against that of the same text in memory.
struct Vector {
  std::string text;
  const char* digest;
};

const Vector kVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
     "lmnopqrsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256Test, FipsExamplesWholeAndInPieces) {
  for (const Vector& vector : kVectors) {
    EXPECT_EQ(Sha256Hex(vector.text), vector.digest) << vector.text.size() << " bytes";
    // Padding takes at least 9 bytes, so 55 is the longest tail that still fits one 64-byte block;
    // 63, 64 and 65 fall around the block's edge.
    for (const std::size_t piece : {1u, 55u, 63u, 64u, 65u}) {
      Sha256 sha;
      // The empty text never enters this loop, so HexDigest must also work without any Add.
      for (std::size_t at = 0; at < vector.text.size(); at += piece) {
        sha.Add(std::string_view(vector.text).substr(at, piece));
      }
      EXPECT_EQ(sha.HexDigest(), vector.digest) << "pieces of " << piece;
    }
  }
}

TEST(Sha256Test, AFileIsReadWholeAndAMissingOneHasNone) {
  test_support::TempDir dir;
  // 70000 bytes make 1093 full blocks and 48 bytes over.
  const std::string text(70000, 'a');
  dir.Write("big", text);
  EXPECT_EQ(FileSha256(dir.path() + "big"), Sha256Hex(text));
  EXPECT_EQ(FileSha256(dir.path() + "missing"), std::nullopt);
}

}  // namespace
}  // namespace tessaly::host
