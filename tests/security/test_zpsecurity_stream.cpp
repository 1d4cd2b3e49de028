// Decryption set-up of one stream: which method reaches the stream's base feed, with which key, and
// which streams stay in clear. (Whole encrypted files made by qpdf are read in test_zpfstream.)
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "document/zpdoc.h"
#include "pdf/zpd.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpstring.h"
#include "runtime/zpcrypto.h"
#include "security/zpsecurity.h"
#include "security/zpsecurity_stream.h"
#include "pdf_testutil.h"
#include "testutil.h"

namespace {

// Its 71 bytes are not a multiple of 16, so the AES cases have to handle a partly filled last
// block.
const std::string kPlain = "BT /F1 12 Tf 20 100 Td (Hello encrypted world) Tj ET and some more text";
// Number and generation are different and not zero, so leaving one out or swapping them would
// change the key.
constexpr uint32_t kNumber = 7;
constexpr uint32_t kGeneration = 1;

// The stream bytes as an encrypted file holds them for object (kNumber, kGeneration).
std::string encrypt(const ZPSecurity& sec, int method, const std::string& plain) {
  std::string data = plain;
  auto* bytes = reinterpret_cast<uint8_t*>(data.data());
  // RC4 keeps the length and needs neither vector nor padding, so the result is returned before
  // the AES steps.
  if (method == ZPCRYPT_RC4) {
    ZPRC4State rc4;
    zpSecObjectKeyRC4(&rc4, sec.fileKey, sec.keyLength, kNumber, kGeneration);
    zpRC4Crypt(&rc4, bytes, data.size());
    return data;
  }
  uint8_t key[32];
  int keyLength = 32;
  // AES-128 mixes the object number and generation into a 16-byte key for each object; AES-256
  // uses the 32-byte file key as it is.
  if (method == ZPCRYPT_AES128) {
    zpSecObjectKeyAES(key, sec.fileKey, sec.keyLength, kNumber, kGeneration);
    keyLength = 16;
  } else {
    memcpy(key, sec.fileKey, 32);
  }
  // Padding is always added, 1 to 16 bytes, each holding the count. For 71 bytes, 71 % 16 is 7, so
  // nine bytes of value 9 bring the data to 80.
  size_t pad = 16 - data.size() % 16;
  data.append(pad, static_cast<char>(pad));
  uint8_t iv[16];
  for (int i = 0; i < 16; i++) iv[i] = static_cast<uint8_t>(i * 11);
  CRijndael* c = zpAESCreate();
  zpAESInitEncrypt(c, key, keyLength, iv);
  // The address is taken from data again because the append above may have moved the buffer, which
  // leaves bytes dangling. The blocks go in order, since each one is chained to the one before.
  for (size_t i = 0; i < data.size(); i += 16) zpAESEncryptBlock(c, reinterpret_cast<uint8_t*>(&data[i]));
  zpAESFree(c);
  // The vector stands in clear in front of the data, where the decrypting side expects to find it.
  return std::string(reinterpret_cast<char*>(iv), 16) + data;
}

// A test calls encrypted() to fill the document's security record, makeStream() to build a stream
// over the bytes, then sets up decryption and calls read(). The fixture owns the stream.
class SecStreamTest : public DocTest {
 protected:
  TempDir dir;
  ZPStream* stream = nullptr;

  // The feeds are closed before the stream is freed, and both come before the base class's
  // teardown, because the stream was created for its document.
  void TearDown() override {
    if (stream) {
      zpStreamCloseFeeds(stream);
      zpStreamFree(stream);
    }
    DocTest::TearDown();
  }

  // An encrypted record whose stream filter has the method (V 4 style table).
  void encrypted(int method) {
    ZPSecurity& sec = *zpDocGetSecurity(doc, 0);
    sec.encrypted = 1;
    sec.encryptMetadata = 1;
    sec.keyLength = method == ZPCRYPT_AES256 ? 32 : 16;
    // A fixed pattern, from 0x40 up to 0x9D, so every call gives the same key, also in a new
    // document.
    for (int i = 0; i < 32; i++) sec.fileKey[i] = static_cast<uint8_t>(0x40 + i * 3);
    sec.cryptFilters[ZPCRYPT_SLOT_IDENTITY] = {ZPCRYPT_NONE, 0, ZPCRYPT_AUTH_DOCOPEN, zpNameIntern("Identity")};
    sec.cryptFilters[ZPCRYPT_SLOT_STREAM] = {method, 0, ZPCRYPT_AUTH_DOCOPEN, zpNameIntern("StdCF")};
    // Copies the stream slot, so that slot has to be filled first.
    sec.cryptFilters[ZPCRYPT_SLOT_STRING] = sec.cryptFilters[ZPCRYPT_SLOT_STREAM];
    sec.cryptFilterCount = 3;
  }

  // A stream with the dictionary entries over a file feed (or a memory feed) of the bytes.
  void makeStream(const std::string& bytes, const char* type = nullptr, bool inMemory = false) {
    stream = zpStreamCreate(doc, nullptr);
    ASSERT_NE(stream, nullptr);
    ZPDict* dict = zpDictCreate(doc);
    ASSERT_NE(dict, nullptr);
    if (type) {
      ZPObj name;
      zpDictPut(dict, zpNameIntern("Type"), zpObjSetName(type, &name));
    }
    zpStreamSetDict(stream, dict);
    ZPFeed* feed;
    if (inMemory) {
      feed = zpMemFeedCreate(zpStringCreate(nullptr, bytes.data(), bytes.size()), 1);
    } else {
      std::string path = dir.file("s.bin");
      // The temporary file object is destroyed at the end of this statement, which flushes and
      // closes the file before the feed opens it.
      std::ofstream(path, std::ios::binary) << bytes;
      feed = zpFileFeedCreate(path.c_str(), 0, -1);
    }
    ASSERT_NE(feed, nullptr);
    zpStreamSetFeed(stream, feed);
  }

  std::string read() {
    std::string out;
    // Rewinds first, so each call returns the stream from its start. The text returned on failure
    // can never equal the plain text.
    if (zpStreamReset(stream) != 0) return "<reset failed>";
    char buf[7];  // an odd block size: partial AES blocks on every call
    for (int64_t r; (r = zpStreamRead(stream, buf, sizeof(buf))) > 0;) out.append(buf, static_cast<size_t>(r));
    return out;
  }
};

}  // namespace

TEST_F(SecStreamTest, EachMethodDecryptsWithItsKey) {
  for (int method : {ZPCRYPT_RC4, ZPCRYPT_AES128, ZPCRYPT_AES256}) {
    for (bool inMemory : {false, true}) {
      SCOPED_TRACE(std::to_string(method) + (inMemory ? " memory" : " file"));
      encrypted(method);
      makeStream(encrypt(*zpDocGetSecurity(doc, 0), method, kPlain), nullptr, inMemory);
      ASSERT_EQ(zpSecSetupStreamDecrypt(doc, stream, kNumber, kGeneration), 0);
      // Only a file feed decrypts as it reads. Over a memory feed the flag stays 0, yet the plain
      // text must come out just the same.
      EXPECT_EQ(zpFileFeedIsDecrypting(zpStreamGetBaseFeed(stream)), inMemory ? 0 : 1);
      EXPECT_EQ(read(), kPlain);
      EXPECT_EQ(read(), kPlain);  // every reset starts the cipher again
      TearDown();
      // TearDown frees the stream but keeps the pointer, so it is cleared here; otherwise the
      // fixture's final teardown would free it twice. SetUp then provides a new document for the
      // next round.
      stream = nullptr;
      SetUp();
    }
  }
  // The object number takes part in the RC4 and AES-128 keys.
  encrypted(ZPCRYPT_AES128);
  makeStream(encrypt(*zpDocGetSecurity(doc, 0), ZPCRYPT_AES128, kPlain));
  // Set-up succeeds with the wrong object number, 8 instead of 7, because a wrong key shows only
  // in the bytes read.
  ASSERT_EQ(zpSecSetupStreamDecrypt(doc, stream, kNumber + 1, kGeneration), 0);
  EXPECT_NE(read(), kPlain);
}

TEST_F(SecStreamTest, StreamsLeftInClear) {
  struct Case {
    const char* name;
    const char* type;
    int encryptMetadata;
    const char* cryptFilter;
    bool decrypts;
  } cases[] = {
      {"cross-reference stream", "XRef", 1, nullptr, false},
      {"metadata kept in clear", "Metadata", 0, nullptr, false},
      {"metadata encrypted", "Metadata", 1, nullptr, true},
      {"Identity crypt filter", nullptr, 1, "Identity", false},
      {"unknown crypt filter: the default", nullptr, 1, "Nonesuch", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    encrypted(ZPCRYPT_RC4);
    // Comes after encrypted(), which sets this flag to 1.
    zpDocGetSecurity(doc, 0)->encryptMetadata = static_cast<uint8_t>(c.encryptMetadata);
    // A stream that should stay in clear is stored as plain text, so decrypting it by mistake
    // would garble it and fail the comparison.
    makeStream(c.decrypts ? encrypt(*zpDocGetSecurity(doc, 0), ZPCRYPT_RC4, kPlain) : kPlain, c.type);
    if (c.cryptFilter) stream->cryptFilter = zpNameIntern(c.cryptFilter);
    ASSERT_EQ(zpSecSetupStreamDecrypt(doc, stream, kNumber, kGeneration), 0);
    EXPECT_EQ(zpFileFeedIsDecrypting(zpStreamGetBaseFeed(stream)), c.decrypts ? 1 : 0);
    EXPECT_EQ(read(), kPlain);
    TearDown();
    stream = nullptr;
    SetUp();
  }

  // A document that is not encrypted, and NULL arguments: nothing happens.
  makeStream(kPlain);
  // This document comes from the last SetUp and encrypted() was not called on it, so the set-up
  // has nothing to do and still returns 0.
  ASSERT_EQ(zpSecSetupStreamDecrypt(doc, stream, kNumber, kGeneration), 0);
  EXPECT_EQ(read(), kPlain);
  EXPECT_EQ(zpSecSetupStreamDecrypt(nullptr, stream, 1, 0), 0);
  EXPECT_EQ(zpSecSetupStreamDecrypt(doc, nullptr, 1, 0), 0);
}

TEST_F(SecStreamTest, DamagedAESCopiesInMemory) {
  encrypted(ZPCRYPT_AES128);
  // Made once with the first document but valid in every round, since encrypted() builds the same
  // key each time. It holds the vector and 80 padded bytes, 96 in all.
  std::string good = encrypt(*zpDocGetSecurity(doc, 0), ZPCRYPT_AES128, kPlain);
  struct Case {
    const char* name;
    std::string data;
    size_t most;  // at most this many bytes of the plain text come out
  } cases[] = {
      {"vector only", good.substr(0, 16), 0},
      {"shorter than the vector", good.substr(0, 9), 0},
      {"a partial block", good.substr(0, 16 + 16 + 5), 16},
      {"good", good, kPlain.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed in each round, because SetUp at the end of the loop starts a document without
    // encryption.
    encrypted(ZPCRYPT_AES128);
    makeStream(c.data, nullptr, true);
    ASSERT_EQ(zpSecSetupStreamDecrypt(doc, stream, kNumber, kGeneration), 0);
    std::string got = read();
    // Damaged data may yield less text but never wrong text. The partial case has the vector, one
    // whole block and 5 stray bytes, so at most 16 bytes can come out.
    EXPECT_LE(got.size(), c.most);
    EXPECT_EQ(got, kPlain.substr(0, got.size()));
    TearDown();
    stream = nullptr;
    SetUp();
  }
}
