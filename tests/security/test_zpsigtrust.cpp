// The signature trust store: certificate files in both forms, the names shown for a certificate,
// the two user lists kept in the store's file, and its tvtool command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/diag.h"
#include <openssl/x509.h>

#include "security/cert_testutil.h"
#include "security/zpsigtrust.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// Takes over a string allocated with malloc: the text is copied, then freed. NULL becomes
// "(none)", so a missing name can be compared like any other.
std::string take(char* text) {
  std::string out = text ? text : "(none)";
  free(text);
  return out;
}

// A certificate read from a file made for the test; NULL (and the test fails) when it is not there.
struct TestCert {
  ZPTrustedCert record;
  TestCert(const TempDir& dir, const std::string& name, const std::string& subject) {
    // GoogleTest's ASSERT macros return from the function and cannot be used in a constructor. A
    // failure is therefore only recorded here, and each test checks cert() before it goes on.
    EXPECT_TRUE(makeTestCert(dir.file(name), subject));
    zpTrustedCert(&record, dir.file(name + ".cer").c_str());
  }
  ~TestCert() { zpTrustedCertFree(&record); }
  // Lends the pointer; the record keeps ownership, so it is valid only while this object lives.
  X509* cert() const { return record.cert; }
};

// Has to stand in the test body itself, because GTEST_SKIP returns from the function it is in.
#define REQUIRE_OPENSSL() \
  if (!have("openssl")) GTEST_SKIP() << "the openssl program makes the certificates"

}  // namespace

TEST(TrustedCert, ImportsCertificatesAndBundles) {
  REQUIRE_OPENSSL();
  TempDir dir;
  TestCert cert(dir, "a", "/CN=Ann Signer/emailAddress=ann@example.org/O=Example CA");
  ASSERT_NE(cert.cert(), nullptr) << dvkErrorGetMessage();
  // Made together with a.cer under the same base name, so both files must yield the very same
  // certificate.
  for (const char* name : {"a.pem", "a.p7c"}) {
    SCOPED_TRACE(name);
    ZPTrustedCert record;
    zpTrustedCert(&record, dir.file(name).c_str());
    ASSERT_EQ(record.status, 0) << dvkErrorGetMessage();
    EXPECT_EQ(X509_cmp(record.cert, cert.cert()), 0);
    zpTrustedCertFree(&record);
  }
  // With -nocrl the bundle carries certificates and no revocation list; -outform DER makes it
  // binary.
  ASSERT_TRUE(run("openssl crl2pkcs7 -nocrl -certfile " + q(dir.file("a.pem")) + " -outform DER -out " + q(dir.file("d.p7c"))).status == 0);
  ZPTrustedCert der;
  zpTrustedCert(&der, dir.file("d.p7c").c_str());
  EXPECT_EQ(der.status, 0);
  EXPECT_EQ(X509_cmp(der.cert, cert.cert()), 0);
  zpTrustedCertFree(&der);
  writeFile(dir.file("junk.cer"), "not a certificate");
  // A file with unusable content and a missing file must both leave the record without a
  // certificate and name the path in the message.
  for (const std::string& path : {dir.file("junk.cer"), dir.file("missing.cer")}) {
    ZPTrustedCert record;
    zpTrustedCert(&record, path.c_str());
    EXPECT_NE(record.status, 0);
    EXPECT_EQ(record.cert, nullptr);
    EXPECT_NE(std::string(dvkErrorGetMessage()).find(path), std::string::npos) << dvkErrorGetMessage();
    dvkErrorClear();
  }
}

TEST(TrustedCert, DisplayNames) {
  REQUIRE_OPENSSL();
  TempDir dir;
  struct Case {
    const char *subject, *name, *issuer;
  } cases[] = {
      {"/CN=Ann/emailAddress=ann@x.org/O=Org", "Ann <ann@x.org>", "Org"},
      {"/CN=Ann", "Ann", "Ann"},
      {"/emailAddress=ann@x.org", "ann@x.org", "ann@x.org"},
      {"/O=Org", "(none)", "Org"},
      {"/C=DE", "(none)", "(none)"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    // The counter gives every certificate its own files, c0, c1 and so on.
    TestCert cert(dir, "c" + std::to_string(n++), c.subject);
    ASSERT_NE(cert.cert(), nullptr);
    EXPECT_EQ(take(zpCertGetEmail(cert.cert())), c.name);
    EXPECT_EQ(take(zpCertGetIssuerName(cert.cert())), c.issuer);
    EXPECT_GT(zpCertGetNotAfter(cert.cert()), 1700000000);
  }
}

// The lists survive in the file; a certificate may be in both lists once each; clearing empties
// both; a damaged file is refused, not read as empty.
TEST(SignatureTrustStore, KeepsTheUserListsInItsFile) {
  REQUIRE_OPENSSL();
  TempDir dir;
  const std::string path = dir.file("signaturetrust.xml");
  TestCert certA(dir, "a", "/CN=A");
  TestCert certB(dir, "b", "/CN=B");
  X509* a = certA.cert();
  X509* b = certB.cert();
  ASSERT_TRUE(a && b);
  {
    SignatureTrust trust(path);
    // A file that does not exist yet reads as an empty list, not as NULL, which is kept for a file
    // that cannot be read.
    ZPCertStore* empty = trust.getUserAnchors();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(zpCertStoreCount(empty), 0);
    zpCertStoreFree(empty);
    EXPECT_EQ(trust.getUpdateTime(), 0);
    ASSERT_EQ(trust.addUserAnchor(a), 0) << dvkErrorGetMessage();
    // Adding the same certificate again reports success but changes nothing: the next block finds
    // one anchor.
    ASSERT_EQ(trust.addUserAnchor(a), 0);
    // The two lists are separate, so a may be in both.
    ASSERT_EQ(trust.addUserSelfSigned(a), 0);
    ASSERT_EQ(trust.addUserSelfSigned(b), 0);
  }
  {
    SignatureTrust trust(path);
    ZPCertStore* anchors = trust.getUserAnchors();
    ZPCertStore* selfSigned = trust.getUserSelfSigned();
    ASSERT_EQ(zpCertStoreCount(anchors), 1);
    EXPECT_EQ(anchors->entries[0].trust, ZP_TRUST_USER_ANCHOR);
    EXPECT_EQ(X509_cmp(anchors->entries[0].cert, a), 0);
    ASSERT_EQ(zpCertStoreCount(selfSigned), 2);
    // Entries keep the order in which they were added, so b comes second.
    EXPECT_EQ(selfSigned->entries[1].trust, ZP_TRUST_USER_SELF_SIGNED);
    EXPECT_EQ(X509_cmp(selfSigned->entries[1].cert, b), 0);
    // The copies are the caller's: a store's set refuses a second equal certificate.
    EXPECT_FALSE(zpCertStoreAdd(anchors, a, ZP_TRUST_USER_ANCHOR));
    // Each getter hands out a new store that the caller has to free, here before the lists in the
    // file are cleared.
    zpCertStoreFree(anchors);
    zpCertStoreFree(selfSigned);
    ASSERT_EQ(trust.clearUserCerts(), 0);
  }
  {
    SignatureTrust trust(path);
    ZPCertStore* anchors = trust.getUserAnchors();
    EXPECT_EQ(zpCertStoreCount(anchors), 0);
    zpCertStoreFree(anchors);
    // Without a server the lists are not downloaded, and the update says so.
    EXPECT_EQ(trust.updateTrustLists(), DVK_ERR_NOT_AVAILABLE);
    dvkErrorClear();
  }
  // The damage ranges from broken markup and undecodable text to well-formed entries that hold no
  // certificate.
  for (const char* damaged : {"<SignatureTrust updated=\"x\">", "<SignatureTrust><Certificate trust=\"3\">%%%</Certificate>",
                              "<SignatureTrust><Certificate trust=\"3\">QUJD</Certificate>",
                              "<SignatureTrust><Certificate trust=\"3\">QUJD", "garbage"}) {
    SCOPED_TRACE(damaged);
    writeFile(path, damaged);
    SignatureTrust trust(path);
    EXPECT_EQ(trust.getUserAnchors(), nullptr);
    // Adding is refused as well; otherwise a new list could take the place of one that merely
    // cannot be read.
    EXPECT_EQ(trust.addUserAnchor(a), DVK_ERR_INVALID_DATA);
    dvkErrorClear();
  }
}

TEST(SignatureTrustStore, ToolListsAndChanges) {
  REQUIRE_OPENSSL();
  TempDir dir;
  const std::string store = dir.file("trust.xml");
  ASSERT_TRUE(makeTestCert(dir.file("a"), "/CN=Ann/emailAddress=ann@x.org/O=Org"));
  // The tool exits with 2 for a wrong command line, 1 when the work itself fails and 0 on success.
  // Here the sig-trust command word is missing.
  EXPECT_EQ(tvtool(q(store) + " list").status, 2);
  EXPECT_EQ(tvtool("sig-trust " + q(store) + " add-anchor " + q(dir.file("a.p7c"))).status, 0);
  ToolRun listed = tvtool("sig-trust " + q(store));
  EXPECT_EQ(listed.status, 0);
  // Compares the whole output, so an extra entry or a line for an empty list would fail too.
  EXPECT_EQ(listed.out, "updated: 0\nanchor: Ann <ann@x.org> | Org\n");
  writeFile(dir.file("bad.cer"), "x");
  ToolRun bad = tvtool("sig-trust " + q(store) + " add-self-signed " + q(dir.file("bad.cer")));
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("neither a certificate"), std::string::npos) << bad.out;
  EXPECT_EQ(tvtool("sig-trust " + q(store) + " clear").status, 0);
  EXPECT_EQ(tvtool("sig-trust " + q(store)).out, "updated: 0\n");
  // The command line is right, but there is no server to ask, so this is 1 and not 2.
  EXPECT_EQ(tvtool("sig-trust " + q(store) + " update").status, 1);
  EXPECT_EQ(tvtool("sig-trust " + q(store) + " add-anchor").status, 2);
  EXPECT_EQ(tvtool("sig-trust " + q(store) + " frobnicate").status, 2);
}
