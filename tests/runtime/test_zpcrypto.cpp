// Known-answer and misuse tests of the cipher and digest primitives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/zpcrypto.h"
#include "testutil.h"

namespace {

// Reads two hex digits per byte, so "0102" gives {1, 2}. The bound i + 1 < size leaves out an odd
// last digit, and empty text gives an empty vector. std::stoi throws if a pair cannot be read as a
// number, which fails the test that uses it.
std::vector<uint8_t> hex(const std::string& text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

// Writes the high half of the byte first and in lower case, so 0xB2 becomes "b2". Expected strings
// in the tests must be lower case too, because they are compared as text.
std::string toHex(const uint8_t* bytes, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// Copies the characters without a terminating zero: "Key" becomes three bytes, and its size can be
// passed on as the key length.
std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

TEST(RC4, PublishedVectorsAndSplitCallsContinueOneStream) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"Key", "Plaintext", "bbf316e8d940af0ad3"},
      {"Wiki", "pedia", "1021bf0420"},
      {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
  };
  for (const Case& c : cases) {
    // A new state for each case, because encryption moves the key stream forward and a used state
    // would not start at its first byte.
    ZPRC4State state;
    auto key = bytesOf(c.key);
    ASSERT_EQ(zpRC4Init(&state, key.data(), key.size()), 0);
    auto data = bytesOf(c.plain);
    // Encrypts in place: data holds the plain text before the call and the cipher text after it.
    zpRC4Crypt(&state, data.data(), data.size());
    EXPECT_EQ(toHex(data.data(), data.size()), c.cipher) << c.key;
  }
  // RFC 6229, key 0102030405, the first 16 bytes of key stream; 5 + 7 + 4 bytes as one stream.
  auto key = hex("0102030405");
  ZPRC4State state;
  zpRC4Init(&state, key.data(), key.size());
  // RC4 XORs the data with its key stream, so zero bytes come out as the key stream itself and can
  // be compared with the published one.
  std::vector<uint8_t> stream(16, 0);
  zpRC4Crypt(&state, stream.data(), 5);
  // The offsets follow the lengths already used: 5, then 5 + 7 = 12. If a call restarted the
  // stream, the bytes at offset 5 would repeat those at offset 0.
  zpRC4Crypt(&state, stream.data() + 5, 7);
  zpRC4Crypt(&state, stream.data() + 12, 4);
  EXPECT_EQ(toHex(stream.data(), 16), "b2396305f03dc027ccc3524a0a1118a8");
}

TEST(RC4, RefusesMissingKey) {
  ScopedGlobal g;
  ZPRC4State state;
  uint8_t key[1] = {1};
  // These three calls spoil one argument at a time: a null key with a non-zero length, a real key
  // with length zero, and a null state. A failure therefore points at one check.
  EXPECT_EQ(zpRC4Init(&state, nullptr, 5), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(zpRC4Init(&state, key, 0), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(zpRC4Init(nullptr, key, 1), DVK_ERR_INVALID_ARG);
  zpRC4Crypt(nullptr, key, 1);  // no crash
}

TEST(MD5, RFC1321VectorsAndMisuse) {
  ScopedGlobal g;
  struct Case {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // The last text has 80 characters, more than the 64-byte MD5 block, so its digest depends on
  // carrying the state from one block to the next. The empty text makes update run with length
  // zero.
  for (const Case& c : cases) {
    MD5 md5;
    md5.update(reinterpret_cast<const uint8_t*>(c.text), std::strlen(c.text));
    md5.finalize();
    // Valid only after finalize. The result is a heap buffer that the caller owns, hence the free
    // at the end of the loop.
    uint8_t* digest = md5.raw_digest();
    ASSERT_NE(digest, nullptr);
    EXPECT_EQ(toHex(digest, 16), c.digest);
    free(digest);
  }

  // Runs the calls in the wrong order on one object: digest before finalize, update after it, then
  // a second finalize. The first finalize closes an empty message, and the later calls must only
  // report an error.
  MD5 early;
  // Capturing has to start before the first wrong call, since the three messages are looked up in
  // the captured text afterwards.
  testing::internal::CaptureStderr();
  EXPECT_EQ(early.raw_digest(), nullptr);
  early.finalize();
  early.update(reinterpret_cast<const uint8_t*>("x"), 1);  // ignored
  early.finalize();
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("Can't get digest if you haven't finalized the digest!"), std::string::npos);
  EXPECT_NE(errors.find("Can't update a finalized digest!"), std::string::npos);
  EXPECT_NE(errors.find("Already finalized this digest!"), std::string::npos);
  uint8_t digest[16];
  // getDigest fills the caller's array, so there is nothing to free. The value is the digest of
  // the empty text from the table above, which shows that neither the refused "x" nor the second
  // finalize changed the result.
  ASSERT_TRUE(early.getDigest(digest));
  EXPECT_EQ(toHex(digest, 16), "d41d8cd98f00b204e9800998ecf8427e");

  MD5 failing;
  // Finalizing comes before the allocation failure is armed, so the null below is due to memory
  // and not to a digest that is still open.
  failing.finalize();
  dvkMallocFailAfter(1);
  EXPECT_EQ(failing.raw_digest(), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY);
  EXPECT_STREQ(dvkErrorGetMessage(), "raw_digest");
}

// FIPS-197 appendix C and SP 800-38A F.2 (CBC) vectors, through the class and the reader's wrappers.
TEST(AES, KnownAnswersECBAndCBC) {
  auto plain = hex("00112233445566778899aabbccddeeff");
  struct Ecb {
    const char* key;
    const char* cipher;
  } ecb[] = {
      {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const Ecb& c : ecb) {
    // The key length comes from the text: 32, 48 and 64 hex digits give 16, 24 and 32 bytes.
    auto key = hex(c.key);
    CRijndael aes;
    // Code book mode treats blocks independently and uses no IV, so null is passed. For the same
    // reason the key need not be set again between encrypt and decrypt.
    aes.setKey(key.data(), nullptr, static_cast<int>(key.size()));
    uint8_t out[16], back[16];
    aes.encrypt(plain.data(), out, 16, ZPAES_MODE_ECB);
    EXPECT_EQ(toHex(out, 16), c.cipher);
    aes.decrypt(out, back, 16, ZPAES_MODE_ECB);
    EXPECT_EQ(toHex(back, 16), toHex(plain.data(), 16));
  }

  auto iv = hex("000102030405060708090a0b0c0d0e0f");
  auto cbcPlain = hex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  struct Cbc {
    const char* key;
    const char* cipher;
  } cbc[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c",
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
       "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
       "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
  };
  for (const Cbc& c : cbc) {
    auto key = hex(c.key);
    int keyLength = static_cast<int>(key.size());
    // Whole buffer at once, in place.
    CRijndael aes;
    aes.setKey(key.data(), iv.data(), keyLength);
    std::vector<uint8_t> data = cbcPlain;
    // Input and output are the same buffer. Decrypting this way is the harder case, because a
    // cipher block is still needed for the next block after its place has been overwritten.
    aes.encrypt(data.data(), data.data(), data.size(), ZPAES_MODE_CBC);
    EXPECT_EQ(toHex(data.data(), data.size()), c.cipher);
    // Sets the IV again, because the chain runs on from call to call and decryption must start at
    // the first block.
    aes.setKey(key.data(), iv.data(), keyLength);
    aes.decrypt(data.data(), data.data(), data.size(), ZPAES_MODE_CBC);
    EXPECT_EQ(data, cbcPlain);

    // Block by block through the wrappers, as the file feed and the writer use them.
    CRijndael* enc = zpAESCreate();
    ASSERT_EQ(zpAESInitEncrypt(enc, key.data(), keyLength, iv.data()), 0);
    // Starts from the known plain text again, so a failed comparison above, which does not stop
    // the test, cannot spoil this part.
    data = cbcPlain;
    // The IV is given once at init, so the object has to carry the chain over the four calls at
    // offsets 0, 16, 32 and 48.
    for (size_t i = 0; i < data.size(); i += 16) zpAESEncryptBlock(enc, data.data() + i);
    EXPECT_EQ(toHex(data.data(), data.size()), c.cipher);
    zpAESFree(enc);
    // Decryption gets its own object and IV. Its input is the cipher text that the encrypt loop
    // left in data.
    CRijndael* dec = zpAESCreate();
    ASSERT_EQ(zpAESInitDecrypt(dec, key.data(), keyLength, iv.data()), 0);
    for (size_t i = 0; i < data.size(); i += 16) zpAESDecryptBlock(dec, data.data() + i);
    EXPECT_EQ(data, cbcPlain);
    zpAESFree(dec);
  }
}

TEST(AES, LongCBCDecryptMatchesBlockByBlock) {
  // Longer than the class's internal slice, so the chain crosses slices.
  std::vector<uint8_t> key(32, 7), iv(16, 9), data(16 * 200);
  // The cast keeps the low byte: i = 9 gives 279, stored as 23. The pattern varies within a block,
  // so misplaced bytes show up.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31);
  // Encryption below is in place, so it works on a copy and data remains the reference for the
  // final comparison.
  std::vector<uint8_t> cipher = data;
  CRijndael enc;
  enc.setKey(key.data(), iv.data(), 32);
  enc.encrypt(cipher.data(), cipher.data(), cipher.size(), ZPAES_MODE_CBC);
  CRijndael dec;
  dec.setKey(key.data(), iv.data(), 32);
  std::vector<uint8_t> plain(cipher.size());
  dec.decrypt(cipher.data(), plain.data(), 16 * 70, ZPAES_MODE_CBC);  // two calls continue one chain
  dec.decrypt(cipher.data() + 16 * 70, plain.data() + 16 * 70, cipher.size() - 16 * 70,
              ZPAES_MODE_CBC);
  EXPECT_EQ(plain, data);
}

TEST(AES, MisuseLeavesOutputUntouched) {
  ScopedGlobal g;
  std::vector<uint8_t> key(16, 1);
  uint8_t in[32], out[32];
  std::memset(in, 0x55, sizeof(in));
  // Fills the output with a marker value; the loop further down finds any byte that a refused call
  // has written.
  std::memset(out, 0xEE, sizeof(out));
  CRijndael aes;
  aes.encrypt(in, out, 16, ZPAES_MODE_ECB);  // no key yet
  aes.setKey(key.data(), nullptr, 15);       // refused length
  aes.setKey(nullptr, nullptr, 16);          // refused key
  EXPECT_FALSE(aes.isKeySet());
  aes.encrypt(in, out, 16, ZPAES_MODE_ECB);
  // The key is valid from here on, so the length is the only ground for refusing the next two
  // calls.
  aes.setKey(key.data(), nullptr, 16);
  aes.encrypt(in, out, 17, ZPAES_MODE_ECB);  // partial block
  aes.encrypt(in, out, 0, ZPAES_MODE_ECB);
  for (uint8_t b : out) ASSERT_EQ(b, 0xEE);

  // Two equal blocks: equal in code book mode, different when chained.
  aes.encrypt(in, out, 32, ZPAES_MODE_ECB);
  EXPECT_EQ(std::memcmp(out, out + 16, 16), 0);
  // Chaining mixes the first cipher block into the second plain block before encrypting it, so
  // equal input no longer gives equal output.
  aes.encrypt(in, out, 32, ZPAES_MODE_CBC);
  EXPECT_NE(std::memcmp(out, out + 16, 16), 0);

  EXPECT_EQ(zpAESInitDecrypt(nullptr, key.data(), 16, in), DVK_ERR_INVALID_ARG);
  CRijndael* cipher = zpAESCreate();
  // The wrapper refuses 24 although the class accepts 24-byte keys in the code book test. The key
  // here holds 16 bytes, so the length must be refused before the key is read.
  EXPECT_EQ(zpAESInitDecrypt(cipher, key.data(), 24, in), DVK_ERR_INVALID_ARG);
  zpAESDecryptBlock(cipher, out);  // not keyed: nothing happens
  zpAESFree(cipher);
  zpAESFree(nullptr);
  zpRijndaelFree(nullptr);
}

TEST(SHA2, FIPS180Vectors) {
  const std::string abc = "abc";
  // These 56 bytes leave no room in a 64-byte block for SHA-256's padding byte and 8-byte length,
  // so the padding spills into a second block.
  const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  struct Case {
    int bits;
    const std::string* text;
    const char* digest;
  } cases[] = {
      {256, &abc, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {256, &two, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {384, &abc,
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
      {512, &abc,
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
       "454d4423643ce80e2a9ac94fa54ca49f"},
  };
  for (const Case& c : cases) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.text->data());
    // "abc" is split as 1 + 2 bytes and the longer text as 28 + 28.
    size_t half = c.text->size() / 2;  // two calls give one message
    uint8_t out[64];
    if (c.bits == 256) {
      ZPSha256State s;
      ASSERT_EQ(zpSha256Init(&s), 0);
      ASSERT_EQ(zpSha256Process(&s, bytes, half), 0);
      ASSERT_EQ(zpSha256Process(&s, bytes + half, c.text->size() - half), 0);
      ASSERT_EQ(zpSha256Done(&s, out), 0);
      EXPECT_EQ(toHex(out, 32), c.digest);
      EXPECT_EQ(zpSha256Process(&s, bytes, 1), ZPSHA_BAD_STATE);  // after Done
      EXPECT_EQ(zpSha256Done(&s, out), ZPSHA_BAD_STATE);
    } else {
      ZPSha512State s;
      ASSERT_EQ(c.bits == 384 ? zpSha384Init(&s) : zpSha512Init(&s), 0);
      // SHA-384 and SHA-512 share one state type. Feeding one half through each function shows
      // that either accepts a state from either init; only init and done depend on the digest
      // size.
      ASSERT_EQ(zpSha384Process(&s, bytes, half), 0);
      ASSERT_EQ(zpSha512Process(&s, bytes + half, c.text->size() - half), 0);
      ASSERT_EQ(c.bits == 384 ? zpSha384Done(&s, out) : zpSha512Done(&s, out), 0);
      EXPECT_EQ(toHex(out, c.bits / 8), c.digest);
    }
  }
  ZPSha256State s;
  ASSERT_EQ(zpSha256Init(&s), 0);
  // UINT64_MAX / 8 is 2^61 − 1 bytes, or 2^64 − 8 bits. One more byte would bring the count to
  // 2^64, which does not fit in 64 bits.
  s.length = UINT64_MAX / 8;  // the bit count is full
  uint8_t b = 0, out[32];
  EXPECT_EQ(zpSha256Process(&s, &b, 1), ZPSHA_TOO_LONG);
  // The refused byte leaves the state open, so it can still be finished.
  EXPECT_EQ(zpSha256Done(&s, out), 0);
}

TEST(SecHelpers, ConstantTimeEqualAndWipe) {
  // The arrays differ only in the last byte: length 4 must find the difference and length 3 must
  // not look at it.
  uint8_t a[4] = {1, 2, 3, 4}, b[4] = {1, 2, 3, 5};
  EXPECT_TRUE(zpSecEqual(a, a, 4));
  EXPECT_FALSE(zpSecEqual(a, b, 4));
  EXPECT_TRUE(zpSecEqual(a, b, 3));
  EXPECT_FALSE(zpSecEqual(a, nullptr, 4));
  zpSecWipe(a, 4);
  // The OR of the four bytes is zero only if each of them is zero.
  EXPECT_EQ(a[0] | a[1] | a[2] | a[3], 0);
}
