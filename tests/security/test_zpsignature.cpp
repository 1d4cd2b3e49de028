// The signature checks below the command line: which byte ranges cover a revision soundly,
// what a PKCS#12 file that does not open says, and that a signature that cannot be made leaves
// the target as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <openssl/x509.h>

#include "runtime/diag.h"
#include "pdf_testutil.h"
#include "security/sign_testutil.h"
#include "security/zpsigidentity.h"
#include "security/zpsignature_sign.h"
#include "security/zpsignature_verify.h"
#include "testutil.h"
#include "tool_testutil.h"

TEST(SigByteRange, CoversEverythingButTheSignature) {
  // A revision of 40 bytes whose signature "<0A0B>" lies at 10..16, then 4 bytes of a later update.
  const std::string file = "0123456789<0A0B>01234567890123456789012" "3" "more";
  const int64_t size = static_cast<int64_t>(file.size());
  struct Case {
    // Pairs of offset and length. {0, 10, 16, 24} covers bytes 0 to 9 and 16 to 39, which leaves
    // out just the six bytes of the signature.
    std::vector<int64_t> numbers;
    const char* problem;  // "" sound
    // Where the second range ends: 16 + 24 = 40 stops at the revision, 16 + 28 = 44 takes in the
    // update, and 16 + 29 = 45 runs past the file.
    int64_t end;
  } cases[] = {
      {{0, 10, 16, 24}, "", 40},
      {{0, 10, 16, 28}, "", 44},
      {{0, 10, 16}, "Byte Range badly formed", 0},
      {{0, 10, 16, 24, 44, 0}, "Byte Range badly formed", 0},
      {{1, 9, 16, 24}, "does not start at the beginning", 0},
      {{0, 10, 16, 29}, "does not fit the file", 0},
      {{0, 10, 16, -1}, "Byte Range badly formed", 0},
      {{0, 9, 16, 24}, "leaves out more than the signature", 0},   // a byte before the '<' unsigned
      {{0, 10, 17, 23}, "leaves out more than the signature", 0},  // one after the '>'
      {{0, 11, 15, 25}, "leaves out more than the signature", 0},  // digits, not brackets
      {{0, 10, 12, 28}, "leaves out more than the signature", 0},  // nothing inside
  };
  for (const Case& c : cases) {
    ZPSigByteRange r = zpSigCheckByteRange(c.numbers.data(), static_cast<int32_t>(c.numbers.size()),
                                           reinterpret_cast<const uint8_t*>(file.data()), size);
    const std::string label = ::testing::PrintToString(c.numbers);
    if (!*c.problem) {
      EXPECT_EQ(r.problem, "") << label;
      EXPECT_EQ(r.end, c.end) << label;
      // The four hex digits between the brackets come back decoded, as two bytes.
      EXPECT_EQ(r.der, std::string("\x0A\x0B", 2)) << label;
    } else {
      EXPECT_NE(r.problem.find(c.problem), std::string::npos) << label << ": " << r.problem;
    }
  }
}

// Each kind of failure has its own status: a wrong password, a file that is not PKCS#12 at all,
// and a file that is not there.
TEST(SigIdentity, Pkcs12FilesThatDoNotOpenSayWhy) {
  SignKit kit;
  REQUIRE_KIT(kit);
  struct Case {
    std::string path;
    const char* password;
    int status;
    const char* message;
  } cases[] = {
      {kit.f("ann.p12"), "secret", 0, ""},
      {kit.f("ann.p12"), "wrong", DVK_ERR_PASSWORD, ". Invalid Password"},
      {kit.f("in.pdf"), "secret", DVK_ERR_SYNTAX, "Could not decode"},
      {kit.f("missing.p12"), "secret", DVK_ERR_OPEN_FAILED, "Could not open"},
  };
  for (const Case& c : cases) {
    // Clears what an earlier round left, so the message tested below belongs to this file.
    dvkErrorClear();
    zpDigitalSig* id = zpDigitalSigPfx(c.path.c_str(), c.password);
    // An object comes back even when the file does not open. Its status tells the outcome, and it
    // has to be freed either way.
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->status, c.status) << c.path;
    if (c.status == 0) {
      EXPECT_NE(id->key, nullptr);
      EXPECT_NE(id->cert, nullptr);
      EXPECT_NE(id->chain, nullptr);  // the authority came with it
    } else {
      EXPECT_NE(std::string(dvkErrorGetMessage()).find(c.message), std::string::npos) << dvkErrorGetMessage();
    }
    zpDigitalSigFree(id);
  }
}

TEST(SigSign, ASignatureThatCannotBeMadeLeavesTheTargetAsItWas) {
  ScopedZpd engine;
  ASSERT_EQ(engine.status, 0);
  SignKit kit;
  REQUIRE_KIT(kit);
  ASSERT_TRUE(kit.leaf("other", "rsa:2048", "/CN=Other"));
  // Ann's certificate with another key: the signer cannot sign for it.
  zpDigitalSig* ann = zpDigitalSigPfx(kit.f("ann.p12").c_str(), "secret");
  ASSERT_EQ(ann->status, 0);
  // Loaded a second time from the same file, so that its key can be exchanged without touching
  // ann, who must still be able to sign below.
  zpDigitalSig* other = zpDigitalSigPfx(kit.f("ann.p12").c_str(), "secret");
  ASSERT_TRUE(run("openssl pkcs12 -export -inkey " + q(kit.f("other.key")) + " -in " + q(kit.f("other.pem")) +
                  " -passout pass:x -out " + q(kit.f("other.p12"))).status == 0);
  zpDigitalSig* donor = zpDigitalSigPfx(kit.f("other.p12").c_str(), "x");
  ASSERT_EQ(donor->status, 0);
  // The exchange leaves each object with one key, so every key is still freed exactly once at the
  // end.
  std::swap(other->key, donor->key);

  const std::string target = kit.f("target.pdf");
  // Known content in the target makes any write by a failed signing visible.
  writeFile(target, "what was there");
  ZPSignRequest request;
  const std::string input = kit.f("in.pdf");
  // The request stores bare pointers into these strings, so input and target have to outlive its
  // last use.
  request.input = input.c_str();
  request.output = target.c_str();
  request.signer = other;
  EXPECT_NE(zpSignFile(&request), 0);
  EXPECT_EQ(readFile(target), "what was there");
  request.signer = ann;
  // The signer is sound now, so the refusal can only come from the digest.
  request.digest = "SHA-1";
  EXPECT_EQ(zpSignFile(&request), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(readFile(target), "what was there");
  request.digest = "SHA384";
  // The same request succeeds once signer and digest are both acceptable, which shows that the
  // paths were not what made the earlier calls fail.
  EXPECT_EQ(zpSignFile(&request), 0) << dvkErrorGetMessage();
  EXPECT_NE(readFile(target), "what was there");
  zpDigitalSigFree(ann);
  zpDigitalSigFree(other);
  zpDigitalSigFree(donor);
}
