// The standard security handler against files that qpdf encrypts at test time: set-up from the
// Encrypt dictionary, user and owner passwords of revisions 2 to 6, wrong passwords, and decryption
// of a string and a stream compared with what qpdf decrypts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "security/zpsecurity.h"
#include "pdf_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// At 37 characters the title needs three AES blocks, so decrypting it exercises block chaining as
// well as padding. It holds no parentheses or backslashes, because writeInput puts it between
// parentheses unescaped.
const std::string kTitle = "Secret title text that is long enough";
const std::string kContent = "BT /F1 12 Tf 20 100 Td (Hello encrypted world) Tj ET";

// A one-page file with an Info title string and an uncompressed content stream.
void writeInput(const std::string& path) {
  // The references rely on the objects being numbered from 1 in list order: 2 0 R is the Pages
  // node, 4 0 R the content stream and 5 0 R the dictionary with the Title.
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
      "<< /Length " + std::to_string(kContent.size()) + " >>\nstream\n" + kContent + "\nendstream",
      "<< /Title (" + kTitle + ") >>"};
  // The ID matters here: up to revision 4 its first element is mixed into the file key.
  writeFile(path, makePdf(objs, "", "1 0 R", "%PDF-1.7\n",
                          "/Info 5 0 R /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]"));
}

// ---- A small reader of the dictionaries qpdf writes (names, hex strings, numbers, booleans,
// references, arrays and nested dictionaries) into the engine's values.
struct DictReader {
  ZPDoc* doc;
  // Held by reference, so the string must outlive the reader. A temporary passed to parseDict
  // does, as it lives until that call ends.
  const std::string& text;
  size_t pos = 0;

  // The cast to unsigned char is needed because isspace is undefined for negative values, which
  // bytes above 0x7F would give where char is signed.
  void skip() {
    while (pos < text.size() && isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  }
  // Expects pos on the slash; the increment steps over it and the returned name leaves it out.
  // Escapes such as #20 are kept as written.
  std::string nameToken() {
    size_t start = ++pos;
    while (pos < text.size() && !strchr(" \t\r\n/<>[]()", text[pos])) ++pos;
    return text.substr(start, pos - start);
  }
  // Reads one value by recursive descent and leaves pos just behind it. The first characters
  // decide the kind, and whatever matches no other branch is taken as a number or a reference.
  bool value(ZPObj* out) {
    skip();
    // Must be tested before the single '<' below, or a dictionary would be read as a hex string.
    if (text.compare(pos, 2, "<<") == 0) {
      pos += 2;
      ZPDict* dict = zpDictCreate(doc);
      for (;;) {
        skip();
        if (text.compare(pos, 2, ">>") == 0) {
          pos += 2;
          break;
        }
        // A key has to be a name. Text that ends before ">>" fails here too, which also ends the
        // loop.
        if (pos >= text.size() || text[pos] != '/') return false;
        std::string key = nameToken();
        ZPObj item{};
        if (!value(&item)) return false;
        zpDictPut(dict, zpNameIntern(key.c_str()), &item);
      }
      // The dictionary becomes the result only after its closing ">>", so a failed entry leaves
      // out untouched.
      out->kind = ZPOBJ_DICT;
      out->payload.dict = dict;
      return true;
    }
    if (text[pos] == '<') {
      // For <4f776e> the digits are the six characters between the brackets, which make three
      // bytes, and pos ends up behind the '>'.
      size_t end = text.find('>', pos);
      std::string digits = text.substr(pos + 1, end - pos - 1);
      pos = end + 1;
      zpObjSetString(zpStringCreateFromHex(doc->file.pool, digits.data(), digits.size()), out);
      return true;
    }
    if (text[pos] == '/') {
      zpObjSetName(nameToken().c_str(), out);
      return true;
    }
    if (text[pos] == '[') {
      ++pos;
      ZPArray* array = zpArrayCreateInPool(doc, 0, doc->file.pool);
      for (;;) {
        skip();
        if (text[pos] == ']') {
          ++pos;
          break;
        }
        ZPObj item{};
        if (!value(&item)) return false;
        zpArrayAppend(array, &item);
      }
      zpObjSetArray(array, out);
      return true;
    }
    if (text.compare(pos, 4, "true") == 0 || text.compare(pos, 5, "false") == 0) {
      // The value is taken from the first letter, and pos then moves by the length of the word: 4
      // for true, 5 for false.
      zpObjSetBool(text[pos] == 't', out);
      pos += text[pos] == 't' ? 4 : 5;
      return true;
    }
    // A number, or "N G R".
    unsigned number = 0, generation = 0;
    // sscanf does not count %n in its result, so "1 2]" and "1 2 R" both return 2. Only the second
    // gets as far as storing used, which is why used starts at 0 and is tested: [1 2] stays two
    // integers.
    int used = 0;
    if (sscanf(text.c_str() + pos, "%u %u R%n", &number, &generation, &used) == 2 && used > 0) {
      zpObjSetRef(zpRefPack(number, generation), out);
      pos += static_cast<size_t>(used);
      return true;
    }
    size_t length = 0;
    // Read as 64 bits so that an unsigned P such as 4294967292 arrives whole. stoll throws if no
    // digits are found, and reports in length how many characters it used.
    long long value = std::stoll(text.substr(pos), &length);
    pos += length;
    zpObjSetInt64(value, out);
    return true;
  }
};

// Returns null if the text does not parse or is not a dictionary. Text behind the closing ">>" is
// ignored, so an object body can be passed with its trailing line end.
ZPDict* parseDict(ZPDoc* doc, const std::string& text) {
  DictReader reader{doc, text};
  ZPObj value{};
  if (!reader.value(&value) || value.kind != ZPOBJ_DICT) return nullptr;
  return value.payload.dict;
}

// Takes the digits in pairs; an odd last digit is dropped.
std::vector<uint8_t> fromHex(const std::string& digits) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

// What the tests take out of an encrypted file.
struct EncryptedFile {
  std::string path;
  // Kept as text rather than parsed, so a test can cut or replace entries before it calls
  // parseDict.
  std::string encryptText, trailerText;
  // The object and generation numbers are needed again at decryption, since RC4 and AES-128 derive
  // a separate key for each object from them.
  uint32_t titleNumber = 0, titleGeneration = 0;
  // The bytes as stored: under AES they begin with the 16-byte initialization vector and end with
  // padding, while under RC4 they are as long as the plain text.
  std::vector<uint8_t> titleCipher;
  uint32_t contentNumber = 0, contentGeneration = 0;
  std::vector<uint8_t> contentCipher;
};

// Finds the objects by searching the raw bytes instead of using the cross-reference table. That
// works because encrypt() has qpdf write neither object streams nor compressed streams, so each
// dictionary is readable text.
EncryptedFile readEncrypted(const std::string& path) {
  EncryptedFile file;
  file.path = path;
  std::string data = readFile(path);
  for (size_t at = data.find(" obj\n"); at != std::string::npos; at = data.find(" obj\n", at + 1)) {
    // "N G obj": the two numbers before the keyword, each after a line start or a space.
    size_t lineStart = data.rfind('\n', at);
    // Without a line end before the match the line starts at offset 0.
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    unsigned number = 0, generation = 0;
    // A match whose line does not begin with two numbers is not an object header and is passed
    // over.
    if (sscanf(data.c_str() + lineStart, "%u %u obj", &number, &generation) != 2) continue;
    size_t start = at + 5;
    size_t end = data.find("endobj", start);
    std::string body = data.substr(start, end - start);
    // The Encrypt dictionary is recognised by its filter. Its own strings are never encrypted, so
    // the text can be parsed as it is.
    if (body.find("/Filter /Standard") != std::string::npos) {
      file.encryptText = body;
    } else if (size_t t = body.find("/Title <"); t != std::string::npos) {
      size_t close = body.find('>', t);
      file.titleNumber = number;
      file.titleGeneration = generation;
      // 8 is the length of "/Title <", so the slice is just the digits between the brackets. Only
      // the hex form of the string is recognised.
      file.titleCipher = fromHex(body.substr(t + 8, close - t - 8));
    } else if (size_t s = body.find("stream\n"); s != std::string::npos && body.find("/Length") < s) {
      // Length is read from the text before the data. Counting bytes is required because encrypted
      // data may contain any sequence, "endstream" included.
      int length = std::stoi(body.substr(body.find("/Length") + 7));
      file.contentNumber = number;
      file.contentGeneration = generation;
      file.contentCipher.assign(body.begin() + s + 7, body.begin() + s + 7 + length);
    }
  }
  // The last trailer keyword is used, and the text is cut before startxref so that only the
  // dictionary remains.
  size_t trailer = data.rfind("trailer");
  file.trailerText = data.substr(trailer + 7, data.find("startxref", trailer) - trailer - 7);
  return file;
}

// Decrypts a stream the way the file feed does with what the handler prepared.
std::vector<uint8_t> decryptStream(const ZPSecStreamDecrypt& plan, std::vector<uint8_t> data) {
  if (plan.method == ZPCRYPT_RC4) {
    // The plan is const and the cipher advances its state as it runs, so a copy is used and the
    // plan could serve again.
    ZPRC4State state = plan.rc4;
    zpRC4Crypt(&state, data.data(), data.size());
    return data;
  }
  if (plan.method == ZPCRYPT_AES128 || plan.method == ZPCRYPT_AES256) {
    // The shortest valid input is the vector plus one block, 32 bytes, and the total must be whole
    // blocks; anything else gives an empty result.
    if (data.size() < 32 || data.size() % 16) return {};
    CRijndael* aes = zpAESCreate();
    // The first 16 bytes are the initialization vector. They go to the cipher and are left out of
    // the output.
    zpAESInitDecrypt(aes, plan.key, plan.keyLength, data.data());
    std::vector<uint8_t> out(data.begin() + 16, data.end());
    // The blocks must be decrypted in order, as each one depends on the ciphertext before it.
    for (size_t i = 0; i < out.size(); i += 16) zpAESDecryptBlock(aes, out.data() + i);
    zpAESFree(aes);
    // The last byte tells how many padding bytes to drop. The 52 bytes of kContent are padded to
    // 64 with twelve bytes of value 12, so 12 are removed. A value outside 1 to 16 removes
    // nothing.
    uint8_t pad = out.back();
    if (pad >= 1 && pad <= 16) out.erase(out.end() - pad, out.end());
    return out;
  }
  return data;
}

class SecurityFiles : public DocTest {
 protected:
  TempDir dir;

  void SetUp() override {
    // The fixture's own set-up has to succeed first; otherwise this returns before the input file
    // is written.
    ASSERT_NO_FATAL_FAILURE(DocTest::SetUp());
    writeInput(dir.file("in.pdf"));
  }

  // Encrypts the input with qpdf; options are qpdf's words after the key length.
  EncryptedFile encrypt(const std::string& name, const std::string& user, const std::string& owner,
                        const std::string& options) {
    std::string out = dir.file(name);
    // qpdf refuses RC4 and other weak settings without --allow-weak-crypto. Disabling object
    // streams and compression keeps the objects and the trailer readable for readEncrypted.
    ToolRun r = run("qpdf --allow-weak-crypto --object-streams=disable --compress-streams=n --encrypt " + q(user) +
                    " " + q(owner) + " " + options + " -- " + q(dir.file("in.pdf")) + " " + q(out));
    // A failed run does not stop the helper, so the options and qpdf's output are put in the
    // message.
    EXPECT_EQ(r.status, 0) << options << ": " << r.out;
    return readEncrypted(out);
  }

  // Runs the set-up as for a freshly opened file and returns its status. The passwords may be
  // rewritten by the call, so callers build them anew for each attempt.
  int setUp(const EncryptedFile& file, ZPSecurity* security, ZPSecPasswords* passwords) {
    ZPDict* encryptDict = parseDict(doc, file.encryptText);
    ZPDict* trailer = parseDict(doc, file.trailerText);
    EXPECT_NE(encryptDict, nullptr);
    EXPECT_NE(trailer, nullptr);
    zpSecurityClear(security);
    // Set after the clear, so that the flag survives it.
    security->encrypted = 1;
    // Starts zeroed and is compared byte for byte on success: the second record must be an exact
    // copy of the first, padding bytes included.
    ZPSecurity saveSide{};
    int status = zpDecryptSetupSecurity(security, &saveSide, trailer, encryptDict, passwords);
    if (status == 0) {
      EXPECT_EQ(std::memcmp(&saveSide, security, sizeof saveSide), 0);
    }
    return status;
  }

  // Lengths count UTF-16 units, so memcpy takes twice as many bytes. The zeroed struct also starts
  // both changed flags at 0.
  static ZPSecPasswords passwords(const std::u16string& user, const std::u16string& owner = u"") {
    ZPSecPasswords p{};
    std::memcpy(p.user, user.data(), user.size() * 2);
    p.userLength = static_cast<int64_t>(user.size());
    std::memcpy(p.owner, owner.data(), owner.size() * 2);
    p.ownerLength = static_cast<int64_t>(owner.size());
    return p;
  }

  // The title string and the content stream decrypt to what was encrypted, and the stream to what
  // qpdf itself decrypts.
  void expectDecrypts(ZPSecurity* security, const EncryptedFile& file, const std::string& password) {
    // Decryption works in place, so a copy keeps the cipher bytes for the next call with the same
    // file. length goes in as the stored size and comes back as the plain size: under AES 64
    // becomes 37.
    std::vector<uint8_t> title = file.titleCipher;
    uint64_t length = title.size();
    ASSERT_EQ(zpSecDecryptString(security, title.data(), &length, file.titleNumber,
                                 file.titleGeneration),
              0);
    EXPECT_EQ(std::string(title.begin(), title.begin() + length), kTitle);

    // The order is prepare, decrypt, clear: the key material in the plan is needed until the data
    // has been decrypted.
    ZPSecStreamDecrypt plan;
    ASSERT_EQ(zpSecStreamDecryptPrepare(security, nullptr, file.contentNumber,
                                        file.contentGeneration, &plan),
              0);
    std::vector<uint8_t> content = decryptStream(plan, file.contentCipher);
    zpSecStreamDecryptClear(&plan);
    std::string qpdfContent = runStdout("qpdf --show-object=" + std::to_string(file.contentNumber) +
                                        " --filtered-stream-data " + q("--password=" + password) + " " +
                                        q(file.path))
                                  .out;
    EXPECT_EQ(std::string(content.begin(), content.end()), qpdfContent);
    // Checking qpdf's output as well means that two empty results cannot pass as a match.
    EXPECT_EQ(qpdfContent, kContent);
  }
};

// One encryption setting with what the set-up must read back from it: the options complete qpdf's
// command line, the rest are expected values.
struct Level {
  const char* options;
  int version;
  int revision;
  int stringMethod;
};
// Version and revision alone do not tell all rows apart: the two version 4 rows differ only in
// their method, and the last two only in their revision.
const Level kLevels[] = {
    {"40", 1, 2, ZPCRYPT_RC4},
    {"128 --use-aes=n", 2, 3, ZPCRYPT_RC4},
    {"128 --use-aes=n --force-V4", 4, 4, ZPCRYPT_RC4},
    {"128 --use-aes=y", 4, 4, ZPCRYPT_AES128},
    {"256 --force-R5", 5, 5, ZPCRYPT_AES256},
    {"256", 5, 6, ZPCRYPT_AES256},
};

}  // namespace

TEST_F(SecurityFiles, UserOwnerAndWrongPasswordsAtEveryLevel) {
  for (const Level& level : kLevels) {
    SCOPED_TRACE(level.options);
    EncryptedFile file = encrypt("enc.pdf", "user", "owner", level.options);
    ASSERT_FALSE(file.encryptText.empty());

    ZPSecurity byUser{};
    ZPSecPasswords typed = passwords(u"user");
    ASSERT_EQ(setUp(file, &byUser, &typed), 0) << dvkErrorGetMessage();
    EXPECT_EQ(byUser.version, level.version);
    EXPECT_EQ(byUser.revision, level.revision);
    EXPECT_EQ(byUser.cryptFilters[ZPCRYPT_SLOT_STRING].method, level.stringMethod);
    // -4 is 0xFFFFFFFC: every permission is granted and only the two lowest, reserved bits are
    // clear.
    EXPECT_EQ(byUser.permissions, -4);
    EXPECT_EQ(std::u16string(byUser.userPassword, byUser.userPasswordLength), u"user");
    // Matching the user password directly must not rewrite what was typed.
    EXPECT_FALSE(typed.userChanged || typed.ownerChanged);
    expectDecrypts(&byUser, file, "user");

    // The owner password typed where the user password goes opens the file with the same key.
    ZPSecurity byOwner{};
    typed = passwords(u"owner");
    ASSERT_EQ(setUp(file, &byOwner, &typed), 0) << dvkErrorGetMessage();
    EXPECT_TRUE(typed.ownerChanged);
    EXPECT_EQ(std::u16string(typed.owner, typed.ownerLength), u"owner");
    // Either password must lead to the same file key, since the strings and streams were encrypted
    // only once.
    EXPECT_EQ(std::memcmp(byOwner.fileKey, byUser.fileKey, sizeof byUser.fileKey), 0);
    // Up to version 4, O is the user password encrypted under a key made from the owner password,
    // so the one yields the other. Version 5 keeps salted hashes instead, from which nothing can
    // be recovered.
    if (level.version < 5) {
      // The user password recovered from O, without its padding.
      EXPECT_TRUE(typed.userChanged);
      EXPECT_EQ(std::u16string(typed.user, typed.userLength), u"user");
      EXPECT_EQ(std::u16string(byOwner.userPassword, byOwner.userPasswordLength), u"user");
      EXPECT_EQ(std::u16string(byOwner.ownerPassword, byOwner.ownerPasswordLength), u"owner");
    } else {
      // With nothing to recover, the record keeps the password as it was typed, although it is the
      // owner's.
      EXPECT_EQ(std::u16string(byOwner.userPassword, byOwner.userPasswordLength), u"owner");
    }
    expectDecrypts(&byOwner, file, "user");

    // The owner password kept in the owner slot opens it too.
    ZPSecurity byOwnerSlot{};
    typed = passwords(u"", u"owner");
    EXPECT_EQ(setUp(file, &byOwnerSlot, &typed), 0);

    ZPSecurity wrong{};
    // Differs from the real password only in the case of one letter, so the comparison must be
    // case-sensitive.
    typed = passwords(u"User");
    EXPECT_EQ(setUp(file, &wrong, &typed), 29);
    EXPECT_EQ(dvkErrorGetCode(), 29);
    EXPECT_STREQ(dvkErrorGetMessage(), "Invalid user password");
    // No password at all is not a wrong one: the message says that the file needs one.
    ZPSecurity none{};
    typed = passwords(u"");
    EXPECT_EQ(setUp(file, &none, &typed), 29);
    EXPECT_STREQ(dvkErrorGetMessage(), "The document is protected: it needs a password to open");
    // The record is filled and copied even without a matching password.
    EXPECT_EQ(wrong.revision, level.revision);
  }
}

TEST_F(SecurityFiles, DocumentSetUpUsesAndUpdatesTheThreadPasswords) {
  EncryptedFile file = encrypt("enc.pdf", "user", "owner", "128 --use-aes=n");
  ZPDict* encryptDict = parseDict(doc, file.encryptText);
  ZPDict* trailer = parseDict(doc, file.trailerText);
  // The flag is set on the document's first record before zpDecryptSetup runs, as setUp does for a
  // loose record.
  zpDocGetSecurity(doc, 0)->encrypted = 1;

  // The owner password typed in the password dialog lands in the user slot.
  zpSetUserPassword(u"owner", 5);
  zpSetOwnerPassword(nullptr, 0);
  ASSERT_EQ(zpDecryptSetup(doc, trailer, encryptDict), 0) << dvkErrorGetMessage();
  ichar buffer[ZPSEC_PASSWORD_UNITS];
  EXPECT_EQ(zpGetOwnerPassword(buffer), 5);
  EXPECT_EQ(std::u16string(buffer, 5), u"owner");
  // The typed password has moved to the owner slot, and the user slot now holds the shorter one.
  ASSERT_EQ(zpGetUserPassword(buffer), 4);  // recovered from O
  EXPECT_EQ(std::u16string(buffer, 4), u"user");
  // ... and it opens the document by itself.
  zpSetOwnerPassword(nullptr, 0);
  ASSERT_EQ(zpDecryptSetup(doc, trailer, encryptDict), 0) << dvkErrorGetMessage();
  int32_t revision = 0;
  EXPECT_EQ(zpDocGetEncryption(doc, &revision), 2);
  EXPECT_EQ(revision, 3);
  // The document's two records must match in every byte after a successful set-up.
  EXPECT_EQ(std::memcmp(zpDocGetSecurity(doc, 0), zpDocGetSecurity(doc, 1), sizeof(ZPSecurity)), 0);

  // The decrypted text replaces the cipher bytes in the same string object, so title is read
  // directly afterwards.
  ZPString* title = zpStringCreate(doc->file.pool, file.titleCipher.data(), file.titleCipher.size());
  ASSERT_EQ(zpDecryptString(doc, title, file.titleNumber, file.titleGeneration), 0);
  EXPECT_EQ(std::string(title->bytes, title->length), kTitle);

  zpSetUserPassword(u"guess", 5);
  zpSetOwnerPassword(nullptr, 0);
  EXPECT_EQ(zpDecryptSetup(doc, trailer, encryptDict), 29);
  EXPECT_EQ(zpDocGetEncryption(doc, &revision), 2);  // filled although no password matched
}

TEST_F(SecurityFiles, EmptyAndNonAsciiPasswords) {
  struct Case {
    const char* user;
    const char* owner;
    // What is typed into the user slot. In the fourth and the last case it is the owner password.
    std::u16string typedUser;
    const char* options;
  } cases[] = {
      {"", "owner", u"", "128 --use-aes=n"},
      {"", "owner", u"", "256"},
      {"üser€", "Œwner–x", u"üser€", "128 --use-aes=y"},
      {"üser€", "Œwner–x", u"Œwner–x", "40"},
      {"pässwörd", "owner", u"pässwörd", "256"},
      {"pässwörd", "ownér", u"ownér", "256 --force-R5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + " " + c.options);
    EncryptedFile file = encrypt("enc.pdf", c.user, c.owner, c.options);
    ZPSecurity security{};
    ZPSecPasswords typed = passwords(c.typedUser);
    EXPECT_EQ(setUp(file, &security, &typed), 0) << dvkErrorGetMessage();
    // This holds for the case with 40-bit keys, the only one that types an owner password below
    // version 5; hence the fixed expected text.
    if (typed.userChanged) {
      // The user password recovered through the owner password reads as typed.
      EXPECT_EQ(std::u16string(typed.user, typed.userLength), u"üser€");
    }
    expectDecrypts(&security, file, c.user);
  }
}

TEST_F(SecurityFiles, SetUpReadsTheEncryptDictionary) {
  struct Case {
    const char* text;
    int status;
    // In bytes. Length 30 is raised to 5 bytes (40 bits) and 256 is limited to 16. 0 marks a row
    // that fails too early for the key length and permissions to be compared.
    int keyLength;
    // P after the reserved bits are set: at revision 2 a P of 0 becomes 0xC0. -3904 is 0xFFFFF0C0,
    // which has the 0xF0C0 bits already and stays the same.
    int32_t permissions;
  } cases[] = {
      {"<< /Filter /Other /V 1 /R 2 >>", 24, 0, 0},
      {"<< /Filter /Standard /R 2 >>", 34, 0, 0},
      {"<< /V 1 /P -4 >>", 34, 0, 0},
      {"<< /V 4 /R 4 /P -4 >>", 34, 0, 0},
      // Without Filter, like Standard; Length 30, 40, 128, 256 and none.
      {"<< /V 1 /R 2 /Length 30 /P -4 >>", 29, 5, -4},
      {"<< /V 1 /R 2 /Length 40 /P -4 >>", 29, 5, -4},
      {"<< /V 2 /R 3 /Length 128 /P -4 >>", 29, 16, -4},
      {"<< /V 2 /R 3 /Length 256 /P -3904 >>", 29, 16, -3904 | 0xF0C0},
      {"<< /V 1 /R 2 /P 0 >>", 29, 5, 0xC0},
      {"<< /V 2 /R 3 >>", 34, 16, -1},  // no P to derive the key from
  };
  ZPDict* trailer = parseDict(doc, "<< /Encrypt 9 0 R /ID [<00> <00>] >>");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ZPSecurity security{};
    ZPSecPasswords typed = passwords(u"");
    // Zero O and U of 32 bytes, so that the password checks run and fail.
    std::string text = c.text;
    // Inserted just before the closing ">>". 64 digits make the 32 bytes that O and U need.
    text.insert(text.size() - 2, "/O <" + std::string(64, '0') + "> /U <" + std::string(64, '0') + "> ");
    // The second record may be null, in which case only the first is filled.
    int status = zpDecryptSetupSecurity(&security, nullptr, trailer, parseDict(doc, text), &typed);
    EXPECT_EQ(status, c.status) << dvkErrorGetMessage();
    if (c.status == 24) {
      EXPECT_STREQ(dvkErrorGetMessage(), "Encryption filter 'Other' not supported");
    }
    if (c.keyLength == 0) continue;
    EXPECT_EQ(security.keyLength, c.keyLength);
    EXPECT_EQ(security.permissions, c.permissions);
  }
  // A missing CF names the dictionary's own version.
  for (int version : {4, 5}) {
    ZPSecurity security{};
    ZPSecPasswords typed = passwords(u"");
    std::string text = "<< /V " + std::to_string(version) + " /R " + std::to_string(version == 4 ? 4 : 6) + " /P -4 >>";
    // O and U are absent as well, so this also fixes the order: the missing CF is reported first.
    EXPECT_EQ(zpDecryptSetupSecurity(&security, nullptr, trailer, parseDict(doc, text), &typed), 34);
    EXPECT_EQ(std::string(dvkErrorGetMessage()), "/CF missing from Encrypt V" + std::to_string(version) + " dictionary");
  }
  // P of an Encrypt dictionary held directly in the trailer: all bits.
  ZPDict* direct = parseDict(doc, "<< /Encrypt << /V 1 >> >>");
  // The -4 in the dictionary is ignored because this trailer holds Encrypt directly; with the
  // reference in the next call it is used.
  EXPECT_EQ(zpDocReadPermissions(direct, parseDict(doc, "<< /P -4 >>"), 3), -1);
  EXPECT_EQ(zpDocReadPermissions(trailer, parseDict(doc, "<< /P -4 >>"), 3), -4);
}

TEST_F(SecurityFiles, CryptFiltersAndIdentity) {
  ZPDict* trailer = parseDict(doc, "<< /Encrypt 9 0 R /ID [<00> <00>] >>");
  // The hex strings spell "Owner" and "User". Both default filters are Identity although CF lists
  // real ones, and D is a number where a dictionary belongs.
  ZPDict* encryptDict = parseDict(
      doc,
      "<< /V 4 /R 4 /P -4 /O <4f776e6572> /U <55736572> /StmF /Identity /StrF /Identity "
      "/CF << /A << /CFM /AESV2 /AuthEvent /EFOpen /Length 16 >> /B << /CFM /V2 >> "
      "/C << /CFM /Bogus >> /D 5 >> >>");
  ZPSecurity security{};
  ZPSecPasswords typed = passwords(u"wrong");
  // Even a password that matches nothing is accepted, since there is nothing to decrypt.
  ASSERT_EQ(zpDecryptSetupSecurity(&security, nullptr, trailer, encryptDict, &typed), 0);
  // Nothing is encrypted: O and U are the passwords.
  EXPECT_EQ(std::u16string(security.ownerPassword, security.ownerPasswordLength), u"Owner");
  EXPECT_EQ(std::u16string(security.userPassword, security.userPasswordLength), u"User");
  // Four fixed slots come first, then A, B and C from index 4 on. D is skipped because it is not a
  // dictionary.
  ASSERT_EQ(security.cryptFilterCount, 7);
  EXPECT_STREQ(zpNameGetStr(security.cryptFilters[4].name), "A");
  EXPECT_EQ(security.cryptFilters[4].method, ZPCRYPT_AES128);
  EXPECT_EQ(security.cryptFilters[4].authEvent, ZPCRYPT_AUTH_EFOPEN);
  EXPECT_EQ(security.cryptFilters[4].length, 16);
  EXPECT_EQ(security.cryptFilters[5].method, ZPCRYPT_RC4);
  EXPECT_EQ(security.cryptFilters[6].method, ZPCRYPT_NONE);  // unknown CFM
  EXPECT_EQ(zpSecFindCryptFilter(&security, zpNameIntern("B")), &security.cryptFilters[5]);
  // An unknown name gives the StmF filter; no record gives an Identity filter, never NULL.
  EXPECT_EQ(zpSecFindCryptFilter(&security, zpNameIntern("Nowhere")),
            &security.cryptFilters[ZPCRYPT_SLOT_STREAM]);
  // Fatal on purpose, as the next line dereferences the result.
  ASSERT_NE(zpSecFindCryptFilter(nullptr, nullptr), nullptr);
  EXPECT_EQ(zpSecFindCryptFilter(nullptr, nullptr)->method, ZPCRYPT_NONE);
  // A string under an Identity filter stays as it is.
  uint8_t bytes[3] = {1, 2, 3};
  uint64_t length = 3;
  EXPECT_EQ(zpSecDecryptString(&security, bytes, &length, 1, 0), 0);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(bytes[2], 3);
}

TEST_F(SecurityFiles, HostileValuesFailWithoutReadingPastThem) {
  EncryptedFile r6 = encrypt("r6.pdf", "user", "owner", "256");
  EncryptedFile r4 = encrypt("r4.pdf", "user", "owner", "128 --use-aes=y");
  // Marks a case that removes the whole entry, as opposed to a keep of 0, which leaves an empty
  // string. The first gives status 34 and the second 12.
  const size_t kRemove = SIZE_MAX;
  struct Case {
    const EncryptedFile* file;
    const char* key;
    size_t keep;  // bytes of the value kept (cut, so a sanitizer sees any read past them)
    bool owner;   // the owner check, else the user check
    int status;
  } cases[] = {
      {&r6, "U", 40, false, 12},    {&r6, "U", 47, true, 12},       {&r6, "O", 20, true, 12},
      {&r6, "UE", 31, false, 12},   {&r6, "OE", 8, true, 12},       {&r6, "Perms", 15, false, 12},
      {&r6, "Perms", 0, false, 12}, {&r6, "UE", kRemove, false, 34}, {&r6, "Perms", kRemove, true, 34},
      {&r4, "U", 15, false, 12},    {&r4, "O", 31, true, 12},       {&r4, "O", 0, false, 12},
      {&r4, "U", kRemove, false, 34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " cut to " + std::to_string(c.keep));
    ZPSecurity security{};
    ZPSecPasswords typed = passwords(u"user");
    // The intact file is set up first, so that the record has its version, revision and key length
    // and only the damaged value can make the check fail.
    ASSERT_EQ(setUp(*c.file, &security, &typed), 0);
    std::string text = c.file->encryptText;
    // The " <" in the pattern keeps "/U" from matching "/UE" and "/O" from matching "/OE".
    size_t key = text.find("/" + std::string(c.key) + " <");
    ASSERT_NE(key, std::string::npos);
    size_t digits = text.find('<', key) + 1;
    size_t close = text.find('>', digits);
    if (c.keep == kRemove) {
      text.erase(key, close + 1 - key);
    } else {
      // Each byte is two digits. Keeping 40 bytes of a 48-byte U leaves 80 of its 96 digits and
      // erases the last 16; min limits the cut to the digits present.
      text.erase(digits + std::min(c.keep * 2, close - digits), close - digits - std::min(c.keep * 2, close - digits));
    }
    ZPEncryptValues values;
    ASSERT_EQ(zpSecurityReadValues(parseDict(doc, c.file->trailerText), parseDict(doc, text), &values), 0);
    // Exact-size copies, so a sanitizer sees any read past a value.
    std::vector<std::unique_ptr<uint8_t[]>> copies;
    // Takes the pointer by reference, so values is redirected to the copy while its length stays.
    // A length of 0 gives a non-null pointer with no readable byte, and an absent value stays
    // null.
    auto exact = [&](const uint8_t*& bytes, size_t n) {
      if (!bytes) return;
      copies.emplace_back(new uint8_t[n]);
      std::memcpy(copies.back().get(), bytes, n);
      bytes = copies.back().get();
    };
    exact(values.O, values.OLength);
    exact(values.U, values.ULength);
    exact(values.OE, values.OELength);
    exact(values.UE, values.UELength);
    exact(values.Perms, values.PermsLength);
    int status = c.owner ? zpSecurityCheckOwnerValues(&security, &values, u"owner", 5)
                         : zpSecurityCheckUserValues(&security, &values, u"user", 4);
    EXPECT_EQ(status, c.status) << dvkErrorGetMessage();
  }

  // Perms that do not decrypt to "adb", and a P that Perms does not confirm.
  ZPDict* encryptDict = parseDict(doc, r6.encryptText);
  ZPEncryptValues values;
  // The trailer may be null here, because revision 6 does not use the ID.
  ASSERT_EQ(zpSecurityReadValues(nullptr, encryptDict, &values), 0);
  ZPSecurity security{};
  security.version = 5;
  security.revision = 6;
  // A private copy, so that bits can be flipped without touching the parsed dictionary.
  std::vector<uint8_t> perms(values.Perms, values.Perms + 16);
  // One flipped cipher bit scrambles the whole decrypted block, so the marker inside it no longer
  // matches.
  perms[3] ^= 1;
  values.Perms = perms.data();
  EXPECT_EQ(zpSecurityCheckUserValues(&security, &values, u"user", 4), 36);
  EXPECT_STREQ(dvkErrorGetMessage(), "Decrypted Permissions validation Error");
  // Flipping the same bit again restores Perms. The block now decrypts properly and confirms -4,
  // so the -8 set next is what fails.
  perms[3] ^= 1;
  values.P = -8;
  EXPECT_EQ(zpSecurityCheckUserValues(&security, &values, u"user", 4), 36);
  EXPECT_STREQ(dvkErrorGetMessage(), "P key validation error");
  values.hasP = 0;
  EXPECT_EQ(zpSecurityCheckOwnerValues(&security, &values, u"owner", 5), 34);
}

TEST_F(SecurityFiles, EmptyOwnerPasswordStandsForTheKnownUserPassword) {
  for (const char* options : {"128 --use-aes=y", "256"}) {
    SCOPED_TRACE(options);
    EncryptedFile file = encrypt("same.pdf", "same", "same", options);
    ZPSecurity security{};
    ZPSecPasswords typed = passwords(u"same");
    // The set-up also stores "same" in the record as the known user password, which the owner
    // check below falls back on.
    ASSERT_EQ(setUp(file, &security, &typed), 0);
    ZPEncryptValues values;
    ASSERT_EQ(zpSecurityReadValues(parseDict(doc, file.trailerText), parseDict(doc, file.encryptText),
                                   &values),
              0);
    EXPECT_EQ(zpSecurityCheckOwnerValues(&security, &values, u"", 0), 0);
    // With the stored user password gone, an empty owner password has nothing to stand for and
    // fails.
    zpSecuritySetUserPassword(&security, nullptr, 0);
    EXPECT_EQ(zpSecurityCheckOwnerValues(&security, &values, u"", 0), 29);
  }
}

TEST_F(SecurityFiles, PermissionsWrittenUnsignedOpenLikeSignedOnes) {
  // Some writers print P as an unsigned 32-bit number: 4294967292 is -4.
  for (const Level& level : kLevels) {
    SCOPED_TRACE(level.options);
    // The user password is empty, so the file opens without typing anything.
    EncryptedFile file = encrypt("unsigned.pdf", "", "owner", level.options);
    size_t at = file.encryptText.find("/P -4");
    ASSERT_NE(at, std::string::npos) << file.encryptText;
    // The 5 characters replaced are "/P -4". 4294967292 is 2^32 - 4, the same 32 bits. P is part
    // of the key up to version 4 and is checked against Perms in version 5, so a different reading
    // would keep the file from opening.
    file.encryptText.replace(at, 5, "/P 4294967292");
    ZPSecurity security{};
    ZPSecPasswords typed = passwords(u"");
    ASSERT_EQ(setUp(file, &security, &typed), 0) << dvkErrorGetMessage();
    EXPECT_EQ(security.permissions, -4);
    expectDecrypts(&security, file, "");
    ZPDict* trailer = parseDict(doc, "<< /Encrypt 9 0 R >>");
    EXPECT_EQ(zpDocReadPermissions(trailer, parseDict(doc, file.encryptText), level.revision),
              zpDocReadPermissions(trailer, parseDict(doc, "<< /P -4 >>"), level.revision));
  }
}

TEST_F(SecurityFiles, TrailerWithoutIDStillOpens) {
  // A revision 3 dictionary made without ID bytes: the set-up succeeds and leaves the message.
  ZPSecurity maker{};
  maker.version = 2;
  maker.revision = 3;
  maker.keyLength = 16;
  maker.encryptMetadata = 1;
  zpSecuritySetUserPassword(&maker, u"u", 1);
  zpSecuritySetOwnerPassword(&maker, u"o", 1);
  uint8_t o[32], u[32];
  // O has to be computed before U, since the key that makes U is derived from O, P and the
  // password.
  ASSERT_EQ(zpSecurityComputeO(&maker, o), 0);
  ZPEncryptValues values{};
  values.O = o;
  values.OLength = 32;
  values.P = -4;
  values.hasP = 1;
  // Leaves the ID out of the calculation of U in the same way as the set-up below will, so the two
  // agree.
  values.idState = ZPSEC_ID_MISSING;
  ASSERT_EQ(zpSecurityComputeUValues(&maker, u, &values, u"u", 1), 0);
  auto hexOf = [](const uint8_t* b, size_t n) {
    std::string s;
    char two[3];
    for (size_t i = 0; i < n; ++i) {
      snprintf(two, sizeof two, "%02x", b[i]);
      s += two;
    }
    return s;
  };
  ZPDict* encryptDict = parseDict(doc, "<< /V 2 /R 3 /Length 128 /P -4 /O <" + hexOf(o, 32) +
                                           "> /U <" + hexOf(u, 32) + "> >>");
  ZPDict* trailer = parseDict(doc, "<< /Encrypt 9 0 R >>");
  ZPSecurity security{};
  ZPSecPasswords typed = passwords(u"u");
  // Success and a set message go together here, so the status and not the message tells whether
  // the file opened.
  EXPECT_EQ(zpDecryptSetupSecurity(&security, nullptr, trailer, encryptDict, &typed), 0);
  EXPECT_STREQ(dvkErrorGetMessage(), "/ID missing from trailer. Cannot decrypt");
  // An ID whose first element is not a string fails the revision 3 check.
  trailer = parseDict(doc, "<< /Encrypt 9 0 R /ID [1 2] >>");
  EXPECT_EQ(zpDecryptSetupSecurity(&security, nullptr, trailer, encryptDict, &typed), 35);
}

TEST(SecurityStrings, AESStringPaddingAndDamagedLengths) {
  ScopedGlobal g;
  ZPSecurity security{};
  security.keyLength = 32;
  // Just the four fixed slots, with no named filters behind them.
  security.cryptFilterCount = 4;
  security.cryptFilters[ZPCRYPT_SLOT_STRING].method = ZPCRYPT_AES256;
  for (int i = 0; i < 32; ++i) security.fileKey[i] = static_cast<uint8_t>(i);
  // Builds a vector of 0x41 bytes followed by one block of the same bytes, whose last byte acts as
  // the padding count. The block is encrypted in place, giving 32 bytes.
  auto encryptOne = [&](uint8_t lastByte) {
    std::vector<uint8_t> data(32, 0x41);
    data[31] = lastByte;
    CRijndael aes;
    aes.setKey(security.fileKey, data.data(), 32);  // vector: the first 16 bytes
    aes.encrypt(data.data() + 16, data.data() + 16, 16, ZPAES_MODE_CBC);
    return data;
  };
  // Of the 16 decrypted bytes, a count of 16 leaves none and 4 leaves 12. 0 and 200 are no valid
  // counts, so nothing is stripped and 16 remain.
  struct Case {
    uint8_t lastByte;
    uint64_t length;
  } cases[] = {{16, 0}, {0, 16}, {4, 12}, {200, 16}};
  for (const Case& c : cases) {
    std::vector<uint8_t> data = encryptOne(c.lastByte);
    uint64_t length = data.size();
    ASSERT_EQ(zpSecDecryptString(&security, data.data(), &length, 7, 0), 0);
    EXPECT_EQ(length, c.length) << int(c.lastByte);
  }
  // 16 bytes or fewer stay; a damaged tail is not read past the data.
  std::vector<uint8_t> shortOne(16, 9);
  uint64_t length = 16;
  EXPECT_EQ(zpSecDecryptString(&security, shortOne.data(), &length, 7, 0), 0);
  EXPECT_EQ(length, 16u);
  EXPECT_EQ(shortOne[0], 9);
  for (size_t n : {17u, 31u, 41u}) {
    std::vector<uint8_t> damaged(n, 3);
    length = n;
    EXPECT_EQ(zpSecDecryptString(&security, damaged.data(), &length, 7, 0), 0);
    // The vector always comes off, so 17 bytes give at most 1 and 41 at most 25.
    EXPECT_LE(length, n - 16);
  }
  // Out of memory leaves the data as it was.
  std::vector<uint8_t> data = encryptOne(16);
  std::vector<uint8_t> before = data;
  length = data.size();
  // Armed directly before the call, so the failure falls inside the decryption.
  dvkMallocFailAfter(1);
  EXPECT_EQ(zpSecDecryptString(&security, data.data(), &length, 7, 0), DVK_ERR_NO_MEMORY);
  EXPECT_EQ(data, before);
  EXPECT_EQ(length, 32u);
}

TEST(SecurityPasswords, SASLprepPreparation) {
  ScopedGlobal g;
  // The bidirectional row starts with an Arabic letter but ends in a European digit; RFC 3454
  // requires text with right-to-left letters to start and end with one.
  struct Case {
    std::u16string password;
    int status;
    std::string prepared;
  } cases[] = {
      {u"user", 0, "user"},
      {u"I\u00ADX", 0, "IX"},          // mapped to nothing
      {u"\u00AA", 0, "a"},             // compatibility mapping
      {u"\u2168", 0, "IX"},
      {u"a\u00A0b", 0, "a b"},         // non-ASCII space to space
      {u"\u00E9", 0, "\xC3\xA9"},
      {u"\u0007", 61, ""},             // prohibited
      {u"\u0627\u0031", 61, ""},       // bidirectional rule
      {u"", 0, ""},
  };
  for (const Case& c : cases) {
    uint8_t out[128];
    // Starts at 99 so that the empty password shows that n is really set to 0.
    size_t n = 99;
    int status = zpPreparePassword(c.password.data(), static_cast<int64_t>(c.password.size()), out, &n);
    EXPECT_EQ(status, c.status) << c.prepared;
    if (status == 0) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), c.prepared);
    } else {
      EXPECT_STREQ(dvkErrorGetMessage(), "Could not convert password using RFC 3454");
    }
  }
  std::u16string longOne(200, u'a');
  uint8_t out[128];
  size_t n = 0;
  ASSERT_EQ(zpPreparePassword(longOne.data(), 200, out, &n), 0);
  // The output is limited to 127 bytes, which leaves the last byte of the buffer for the
  // terminating zero checked next.
  EXPECT_EQ(n, 127u);
  EXPECT_EQ(out[127], 0);
  // 127 units of a two-byte character: cut at 127 bytes.
  std::u16string wide(127, u'\u00E9');
  ASSERT_EQ(zpPreparePassword(wide.data(), 127, out, &n), 0);
  // 127 characters would need 254 bytes. The limit counts bytes, so 63 characters fit whole and
  // the 64th keeps only its first byte.
  EXPECT_EQ(n, 127u);
}

TEST(SecurityPasswords, PDFDocEncodingOfPasswords) {
  // The euro sign, dash, ligatures and minus have their own codes in PDFDocEncoding, U+00FC keeps
  // its value, and U+4E2D has none and becomes 0x7F.
  const char16_t text[] = u"A\u20AC\u2013\uFB01\uFB02\u2212\u00FC\u4E2D";
  uint8_t out[32];
  ASSERT_EQ(convertiPassword2PDFDocEnc(text, 8, out), 8u);
  const uint8_t expected[] = {'A', 0xA0, 0x85, 0x93, 0x94, 0x8A, 0xFC, 0x7F};
  EXPECT_EQ(std::memcmp(out, expected, 8), 0);
  std::u16string longOne(40, u'x');
  // Cut to 32 bytes, the size that the key derivation up to revision 4 works with.
  EXPECT_EQ(convertiPassword2PDFDocEnc(longOne.data(), 40, out), 32u);
  uint8_t padded[32];
  // The padding string starts right behind the password: its first byte lands at index 2, and
  // index 31 gets the one at offset 29.
  zpPadPassword(reinterpret_cast<const uint8_t*>("ab"), 2, padded);
  EXPECT_EQ(padded[0], 'a');
  EXPECT_EQ(padded[2], 0x28);
  EXPECT_EQ(padded[31], 0x53);
}

TEST(SecurityDocument, NullDocument) {
  // Starts nonzero to show that the call resets it even without a document.
  int32_t revision = 7;
  EXPECT_EQ(zpDocGetEncryption(nullptr, &revision), 0);
  EXPECT_EQ(revision, 0);
  EXPECT_EQ(zpDecryptSetup(nullptr, nullptr, nullptr), 0);
  // Without a document there is nothing to decrypt, which counts as success and not as an error.
  EXPECT_EQ(zpDecryptString(nullptr, nullptr, 1, 0), 0);
}
