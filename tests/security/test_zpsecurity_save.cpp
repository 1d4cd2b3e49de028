// Encryption for saving: the Encrypt dictionary each level writes, files that read back (with our
// reader and with qpdf), the kept AES-256 dictionary, permissions and password tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "document/doc_testutil.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "security/zpdocsecurity.h"
#include "security/zpsecurity_save.h"
#include "tool_testutil.h"

namespace {

// Holds the 35 bytes of object 3. They fit well within the 256 that streamText reads, so comparing
// its result with this string covers the whole stream.
const std::string kData = "BT /F1 12 Tf 10 10 Td (hello) Tj ET";

// Members are built in the order declared and destroyed in reverse, so the engine starts after the
// globals and ends before them. The tests share one path: input() writes a small clear PDF, the
// test sets encryption on the opened document and saves it, and openWith() reads the saved file
// back.
class SaveEncryption : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test works with an engine
    // that did not start.
    ASSERT_EQ(zpd.status, 0);
    ensureStopOperators();
    zpSetSavePDF14(1);
    zpSetOptimise(0);
  }
  // The password setting takes no document, so it outlives this test; clearing it keeps it from
  // the next one.
  void TearDown() override { zpSetUserPassword(nullptr, 0); }

  // Objects are numbered by their place in the list, from 1, as the references show: 3 is the page
  // content and 4 the metadata. The tests ask for 3 and 4 by number, so a new object belongs at
  // the end.
  std::string input() {
    std::string path = dir.file("in.pdf");
    writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>",
                             "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
                             "<< /Length " + std::to_string(kData.size()) + " >>\nstream\n" + kData + "\nendstream",
                             "<< /Type /Metadata /Subtype /XML /Length 9 >>\nstream\n<x:meta/>\nendstream",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 3 0 R >>"}));
    return path;
  }

  // Opening takes no password argument, so the password is set before the call and cleared
  // straight after, whether or not the open worked. The result is NULL when the file does not
  // open; otherwise the caller closes it.
  ZPDoc* openWith(const std::string& path, const char16_t* password) {
    // The length counts UTF-16 units without the terminator, so u"user" gives 4. A null password
    // goes in with length 0.
    zpSetUserPassword(password, password ? static_cast<int64_t>(std::u16string(password).size()) : 0);
    ZPDoc* doc = zpDocOpen(path.c_str());
    zpSetUserPassword(nullptr, 0);
    return doc;
  }

  // Gives at most the first 256 bytes of a stream, decrypted and unfiltered by the reader. An
  // object that is missing or not a stream gives "", which fails the comparison with kData instead
  // of crashing the test.
  std::string streamText(ZPDoc* doc, uint32_t number) {
    ZPObj* v = zpDocGetObj(doc, zpRefPack(number, 0));
    ZPStream* s = v && v->kind == ZPOBJ_STREAM ? zpObjGetStream(v) : nullptr;
    if (!s) return "";
    std::string out(256, 0);
    int64_t got = 0;
    // One read may return fewer bytes than asked for, so the loop goes on from got until the
    // buffer is full or a read returns 0 or an error.
    for (int64_t r; got < 256 && (r = zpStreamRead(s, out.data() + got, 256 - got)) > 0;) got += r;
    out.resize(static_cast<size_t>(got));
    return out;
  }

  // The -999 for a missing entry matches none of the expected values. It fails the mask test on P
  // as well: -999 ends in the byte 0x19, and 0x19 & 0xC0 is 0.
  int32_t intOf(ZPDict* dict, const char* key) {
    ZPObj* v = zpDictGet(dict, key, ZPOBJ_INT);
    return v ? v->payload.i : -999;
  }
  // Uses the stored length, since these strings are binary and may hold zero bytes. A missing
  // entry counts as 0, which no case expects.
  size_t lengthOf(ZPDict* dict, const char* key) {
    ZPObj* v = zpDictGet(dict, key, ZPOBJ_STRING);
    return v && v->payload.str ? static_cast<size_t>(v->payload.str->length) : 0;
  }
  std::string nameOf(ZPDict* dict, const char* key) {
    ZPObj* v = zpDictGet(dict, key, ZPOBJ_NAME);
    return v ? zpNameGetStr(v->payload.name) : "";
  }
};

TEST_F(SaveEncryption, EachLevelWritesItsDictionaryAndReadsBack) {
  struct Case {
    int version;
    int revision;
    int bits;
    const char* method;  // CFM of StdCF, "" when there is no CF
  } cases[] = {{1, 2, 40, ""}, {2, 3, 128, ""}, {4, 4, 128, "AESV2"}, {5, 6, 256, "AESV3"}};
  // Each round starts from the clear input and writes a file of its own, so no level inherits a
  // dictionary from the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    ZPDoc* doc = zpDocOpen(input().c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    zpDocSetEncryptVersion(doc, c.version);
    zpDocSetUserPassword(doc, u"user", 4, 1);
    zpDocSetOwnerPassword(doc, u"owner", 5, 1);
    std::string out = dir.file("v" + std::to_string(c.version) + ".pdf");
    ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    zpDocClose(doc);

    ZPDoc* back = openWith(out, u"user");
    ASSERT_NE(back, nullptr) << dvkErrorGetMessage();
    ZPDict* e = zpDocGetEncryptDict(back);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(intOf(e, "R"), c.revision);
    EXPECT_EQ(intOf(e, "V"), c.version);
    EXPECT_EQ(intOf(e, "Length"), c.bits);
    int32_t p = intOf(e, "P");
    // Bits 7 and 8 of P (0x40 and 0x80) are reserved in the PDF standard and have to be 1.
    EXPECT_EQ(p & 0xC0, 0xC0);
    EXPECT_EQ(nameOf(e, "Filter"), "Standard");
    // Crypt filters came with version 4. Versions 1 and 2 give the method by V alone, so for them
    // a CF entry would be wrong.
    if (*c.method) {
      EXPECT_EQ(nameOf(e, "StmF"), "StdCF");
      EXPECT_EQ(nameOf(e, "StrF"), "StdCF");
      ZPObj* cf = zpDictGet(e, "CF", ZPOBJ_DICT);
      ZPObj* std = cf ? zpDictGet(cf->payload.dict, "StdCF", ZPOBJ_DICT) : nullptr;
      ASSERT_NE(std, nullptr);
      EXPECT_EQ(nameOf(std->payload.dict, "CFM"), c.method);
      EXPECT_EQ(nameOf(std->payload.dict, "AuthEvent"), "DocOpen");
    } else {
      EXPECT_EQ(zpDictFind(e, zpNameIntern("CF")), nullptr);
    }
    // In revision 6, U and O are a 32-byte hash with two 8-byte salts, 48 in all. UE and OE each
    // hold the 32-byte file key in encrypted form, and Perms is one AES block. Earlier revisions
    // have 32-byte U and O and none of the others.
    if (c.revision == 6) {
      EXPECT_EQ(lengthOf(e, "U"), 48u);
      EXPECT_EQ(lengthOf(e, "O"), 48u);
      EXPECT_EQ(lengthOf(e, "UE"), 32u);
      EXPECT_EQ(lengthOf(e, "OE"), 32u);
      EXPECT_EQ(lengthOf(e, "Perms"), 16u);
    } else {
      EXPECT_EQ(lengthOf(e, "U"), 32u);
      EXPECT_EQ(lengthOf(e, "O"), 32u);
    }
    // The entries may all look right while the key is wrong; only the decrypted content shows that
    // writer and reader derive the same key.
    EXPECT_EQ(streamText(back, 3), kData);
    zpDocClose(back);
    EXPECT_EQ(openWith(out, u"wrong"), nullptr);

    // A second, independent reader catches a mistake that our writer and reader share. One call
    // uses the owner password and the other the user password, so both ways to the file key are
    // tried. Without qpdf this part is left out.
    if (have("qpdf")) {
      EXPECT_NE(run("qpdf --check --password=owner " + q(out)).out.find("No syntax or stream encoding errors"),
                std::string::npos);
      EXPECT_NE(run("qpdf --password=user --show-object=3 --filtered-stream-data " + q(out)).out.find("(hello) Tj"),
                std::string::npos);
    }
  }
}

// Saves twice: the first save creates the dictionary, the second starts from the encrypted file
// with no encryption setting touched. U of revision 6 contains random salts, so an equal U in both
// files means the dictionary was carried over, not made again.
TEST_F(SaveEncryption, UnchangedAes256DictionaryIsKeptAndMetadataCanStayInClear) {
  ZPDoc* doc = zpDocOpen(input().c_str());
  ASSERT_NE(doc, nullptr);
  zpDocSetEncryptVersion(doc, 5);
  zpDocSetEncryptMetadata(doc, 0);
  zpDocSetUserPassword(doc, u"user", 4, 1);
  std::string first = dir.file("first.pdf");
  ASSERT_EQ(zpSerialise(first.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  zpDocClose(doc);

  ZPDoc* back = openWith(first, u"user");
  ASSERT_NE(back, nullptr) << dvkErrorGetMessage();
  ZPDict* e = zpDocGetEncryptDict(back);
  ASSERT_NE(e, nullptr);
  ZPObj* meta = zpDictGet(e, "EncryptMetadata", ZPOBJ_BOOL);
  // A missing EncryptMetadata entry means true, so the entry has to be written when the metadata
  // stays in clear.
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(meta->payload.i, 0);
  // Copied before back is closed, because the bytes belong to that document. The explicit 48 keeps
  // zero bytes inside the string from ending it early.
  std::string u(zpDictGet(e, "U", ZPOBJ_STRING)->payload.str->bytes, 48);
  std::string second = dir.file("second.pdf");
  ASSERT_EQ(zpSerialise(second.c_str(), back, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  zpDocClose(back);

  ZPDoc* third = openWith(second, u"user");
  ASSERT_NE(third, nullptr) << dvkErrorGetMessage();
  ZPDict* e2 = zpDocGetEncryptDict(third);
  ASSERT_NE(e2, nullptr);
  EXPECT_EQ(std::string(zpDictGet(e2, "U", ZPOBJ_STRING)->payload.str->bytes, 48), u);
  EXPECT_EQ(streamText(third, 3), kData);
  zpDocClose(third);
  if (have("qpdf")) {
    // The metadata stream reads in clear through its identity crypt filter.
    EXPECT_NE(run("qpdf --password=user --show-object=4 --filtered-stream-data " + q(second)).out.find("<x:meta/>"),
              std::string::npos);
    EXPECT_NE(run("qpdf --check --password=user " + q(second)).out.find("No syntax or stream encoding errors"),
              std::string::npos);
  }
}

TEST_F(SaveEncryption, PermissionsAndPasswordTests) {
  ZPDoc* doc = zpDocOpen(input().c_str());
  ASSERT_NE(doc, nullptr);
  // Before revision 3 the assemble and forms levels do not exist.
  zpDocSetEncryptVersion(doc, 1);
  zpDocSetChangesAllowed(doc, ZPCHANGES_ASSEMBLE);
  // The mask 0x528 is 0x400 (assemble), 0x100 (fill in forms), 0x20 (annotate) and 0x8 (modify).
  // Asking for a level that revision 2 lacks must leave all four clear.
  EXPECT_EQ(zpDocGetPermissions(doc) & 0x528, 0);
  EXPECT_EQ(zpDocGetChangesAllowed(doc), ZPCHANGES_NONE);
  zpDocSetEncryptVersion(doc, 2);
  for (int level : {ZPCHANGES_MODIFY, ZPCHANGES_ASSEMBLE, ZPCHANGES_FORMS, ZPCHANGES_COMMENT, ZPCHANGES_ALL}) {
    zpDocSetChangesAllowed(doc, level);
    EXPECT_EQ(zpDocGetChangesAllowed(doc), level);
  }
  zpDocSetChangesAllowed(doc, ZPCHANGES_FORMS);
  EXPECT_FALSE(zpDocCanComment(doc));
  EXPECT_TRUE(zpDocCanAssemble(doc));  // version 2
  zpDocSetPrintAllowed(doc, 1, 0);
  // Starts at 1 so that the 0 tested below can only have been written by the call.
  int high = 1;
  EXPECT_TRUE(zpDocGetPrintAllowed(doc, &high));
  EXPECT_EQ(high, 0);

  // Longer passwords are cut to 127 units.
  std::u16string longPassword(200, u'p');
  zpDocSetUserPassword(doc, longPassword.data(), 200, 1);
  ichar buffer[ZPSEC_PASSWORD_UNITS];
  EXPECT_EQ(zpDocGetUserPassword(doc, buffer), 127);

  // Replaces the 200-unit password set above, which would otherwise keep the file from opening
  // without one.
  zpDocSetUserPassword(doc, u"", 0, 1);
  zpDocSetOwnerPassword(doc, u"owner", 5, 1);
  std::string out = dir.file("r3.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  zpDocClose(doc);

  // An empty user password opens without a prompt; the owner password is tested against the file.
  ZPDoc* back = openWith(out, nullptr);
  ASSERT_NE(back, nullptr) << dvkErrorGetMessage();
  EXPECT_TRUE(zpDocCheckUserPassword(back, u""));
  EXPECT_TRUE(zpDocCheckOwnerPassword(back, u"owner", 5));
  // Has the length of the right password, so only the characters can cause the refusal.
  EXPECT_FALSE(zpDocCheckOwnerPassword(back, u"other", 5));
  EXPECT_EQ(zpDocGetChangesAllowed(back), ZPCHANGES_FORMS);
  EXPECT_EQ(streamText(back, 3), kData);
  zpDocClose(back);
}

// The window asks for the owner's rights on every update of its commands: each password is tested
// against the file once per open document, whatever the revision's key derivation costs, and the
// answers stay those of the file.
TEST_F(SaveEncryption, OwnerRightsAreTestedOncePerPassword) {
  for (const auto& [options, file] : qpdfEncryptedCopies(dir, input())) {
    SCOPED_TRACE(options);
    ZPDoc* doc = openWith(file, u"user");
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    // The counter belongs to no document and keeps rising, so only differences between two
    // readings mean anything.
    uint64_t before = zpSecurityDerivationCount();
    // Revision 6 derives one hash to refuse the empty owner password, revisions 2 to 4 two.
    for (int update = 0; update < 20; update++) EXPECT_FALSE(zpDocIsOwnerAuthorised(doc));
    uint64_t refusals = zpSecurityDerivationCount() - before;
    // At least one derivation shows that the empty password was really tested; at most two for
    // twenty calls shows that the refusal is remembered.
    EXPECT_GE(refusals, 1u);
    EXPECT_LE(refusals, 2u);
    // Another password of the same length is tested for itself, and the owner's passes.
    EXPECT_FALSE(zpDocCheckOwnerPassword(doc, u"ownex", 5));
    EXPECT_TRUE(zpDocCheckOwnerPassword(doc, u"owner", 5));
    before = zpSecurityDerivationCount();
    // The password accepted above now answers for the document, so neither these calls nor the
    // repeated check derive anything.
    for (int update = 0; update < 20; update++) EXPECT_TRUE(zpDocIsOwnerAuthorised(doc));
    EXPECT_TRUE(zpDocCheckOwnerPassword(doc, u"owner", 5));
    EXPECT_EQ(zpSecurityDerivationCount() - before, 0u);
    // A remembered success must not be handed to a different password.
    EXPECT_FALSE(zpDocCheckOwnerPassword(doc, u"ownex", 5));
    zpDocClose(doc);
  }
}

TEST(AesEncrypt, PaddingAndRoundTrip) {
  ScopedGlobal global;
  uint8_t key[32];
  for (int i = 0; i < 32; i++) key[i] = static_cast<uint8_t>(i * 7);
  struct Case {
    uint64_t in;
    uint64_t out;
  } cases[] = {{0, 32}, {5, 32}, {16, 48}, {31, 48}};
  for (int keyLength : {16, 32}) {
    for (const Case& c : cases) {
      std::string plain(static_cast<size_t>(c.in), 'a');
      // Passed by address: it goes in as the plain length and comes back as the cipher length, so
      // each call needs a fresh copy.
      uint64_t n = c.in;
      uint8_t* cipher = aesEncrypt(key, keyLength, reinterpret_cast<const uint8_t*>(plain.data()), &n);
      ASSERT_NE(cipher, nullptr);
      EXPECT_EQ(n, c.out);
      ASSERT_EQ(aesDecrypt(key, keyLength, cipher, static_cast<size_t>(n)), 0);
      // Decryption works in place and leaves the text at the front, without the vector. The last
      // pad byte is therefore at n - 17: for 5 bytes, n is 32, cipher[15] is 11, and 32 - 16 - 11
      // gives 5 again.
      uint8_t pad = cipher[n - 16 - 1];
      EXPECT_EQ(n - 16 - pad, c.in);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(cipher), static_cast<size_t>(c.in)), plain);
      free(cipher);
    }
  }
  uint64_t n = 4;
  // A key of 20 bytes is no AES key size, so the call returns NULL and sets the error code.
  EXPECT_EQ(aesEncrypt(key, 20, reinterpret_cast<const uint8_t*>("abcd"), &n), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);
}

}  // namespace
