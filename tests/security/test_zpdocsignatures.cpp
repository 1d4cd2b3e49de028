// A document's signature list as the window reads it: checked once per load against the trust
// store, with the signer's chain stamped by the list that trusts each certificate, judged on files
// tvtool signs at test time; and the certificate facts the details show.
#include <gtest/gtest.h>

#include <string>

#include <openssl/x509.h>

#include "document/zpdocapi.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "security/sign_testutil.h"
#include "security/zpdocsignatures.h"
#include "security/zpsignature_verify.h"
#include "security/zpsigtrust.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// Needs a kit whose ok is true, since ann.p12 is the last thing its constructor makes. True only
// when tvtool exits with 0; its output is dropped.
bool signWithAnn(SignKit& kit, const std::string& in, const std::string& out) {
  return tvtool("sign " + q(in) + " " + q(out) + " --pkcs12 " + q(kit.f("ann.p12")) + " --password secret").status == 0;
}

// A copy of path with one byte of the signed part changed (in the page's text).
std::string flipped(const std::string& pdf) {
  // A text without "(Page 1)" comes back as it was, and the bad.pdf case would then fail by
  // verifying as valid.
  std::string out = pdf;
  const size_t at = out.find("(Page 1)");
  // Stepping over the parenthesis turns "(Page 1)" into "(Rage 1)". The length stays the same, so
  // the ByteRange still fits the file and only the digest differs.
  if (at != std::string::npos) out[at + 1] = 'R';
  return out;
}

}  // namespace

TEST(DocSignatureList, CheckedOncePerLoadWithTheChainStampedByItsList) {
  ScopedZpd engine;
  ASSERT_EQ(engine.status, 0);
  SignKit kit;
  REQUIRE_KIT(kit);
  const std::string good = kit.f("good.pdf");
  ASSERT_TRUE(signWithAnn(kit, kit.f("in.pdf"), good));
  writeFile(kit.f("bad.pdf"), flipped(readFile(good)));
  // The line lands after the end of the signed ranges, so the signature itself still verifies.
  writeFile(kit.f("more.pdf"), readFile(good) + "% a change after signing\n");
  SignatureTrust trust(kit.f("trust.xml"));
  ZPTrustedCert ca;
  zpTrustedCert(&ca, kit.f("ca.cer").c_str());
  ASSERT_EQ(ca.status, 0);
  // This makes the verdict 0 for good.pdf; with no trust store the same kind of file gets 1, as
  // AnUntrustedSignerStillShowsItsChain expects.
  ASSERT_EQ(trust.addUserAnchor(ca.cert), 0);

  struct Case {
    const char* file;
    bool valid, unchanged;
    // 0 is a valid signature with a trusted chain, 1 a valid one whose signer nobody trusts, 2 a
    // broken signature or none at all.
    int verdict;
  } cases[] = {
      {"good.pdf", true, true, 0},
      {"bad.pdf", false, true, 2},
      {"more.pdf", true, false, 0},
  };
  for (const Case& c : cases) {
    ZPDoc* doc = zpDocOpen(kit.f(c.file).c_str());
    ASSERT_TRUE(doc) << c.file;
    // Opening does not check anything: the first zpDocGetSignatureList does, and sets this flag.
    EXPECT_FALSE(zpDocSignaturesChecked(doc));
    // -1 is none of the verdicts, so a call that leaves it alone fails the comparison below.
    int verdict = -1;
    const zpDocDigitalSigs* list = zpDocGetSignatureList(doc, &trust, &verdict);
    ASSERT_TRUE(list) << c.file << ": " << dvkErrorGetMessage();
    EXPECT_TRUE(zpDocSignaturesChecked(doc));
    EXPECT_EQ(verdict, c.verdict) << c.file;
    ASSERT_EQ(zpDocSigCount(list), 1);
    const zpDocDigitalSig* sig = zpDocSigGet(list, 0);
    // An index past the end gives null.
    EXPECT_EQ(zpDocSigGet(list, 1), nullptr);
    std::string why;
    EXPECT_EQ(zpSigIsValid(sig, &why), c.valid) << c.file;
    EXPECT_EQ(why.empty(), c.valid) << c.file << ": " << why;
    // This is apart from validity: bad.pdf was altered inside the signed ranges, which still reach
    // its end, while more.pdf has bytes beyond them.
    EXPECT_EQ(zpSigDocUnchanged(sig), c.unchanged) << c.file;
    EXPECT_STREQ(zpSigGetName(sig), "Ann Signer <ann@example.org>");
    EXPECT_NE(zpSigGetFieldAnnot(sig), nullptr);
    if (c.valid) {
      // Signer first, then the authority the user trusts.
      ASSERT_EQ(zpSigGetChainCount(sig), 2) << c.file;
      EXPECT_EQ(zpSigGetChainTrust(sig, 0), ZP_TRUST_NONE);
      // X509_cmp compares the certificates themselves, so the chain may hold another object than
      // ca.cert.
      EXPECT_EQ(X509_cmp(zpSigGetChainCert(sig, 1), ca.cert), 0);
      EXPECT_EQ(zpSigGetChainTrust(sig, 1), ZP_TRUST_USER_ANCHOR);
    }
    // Checked once: a store that now trusts nobody changes nothing until the document is loaded again.
    SignatureTrust empty(kit.f("empty.xml"));
    // The same pointer shows that the first list is kept. Checked again with the empty store,
    // good.pdf would go from verdict 0 to 1.
    EXPECT_EQ(zpDocGetSignatureList(doc, &empty, &verdict), list);
    EXPECT_EQ(verdict, c.verdict);
    // The list and sig are reached through doc and not freed here, so they are not used after the
    // close.
    zpDocClose(doc);
  }
  zpTrustedCertFree(&ca);
}

TEST(DocSignatureList, AnUnsignedDocumentIsNeverCheckedAndAFailedCheckIsNotRepeated) {
  ScopedZpd engine;
  ASSERT_EQ(engine.status, 0);
  SignKit kit;
  REQUIRE_KIT(kit);
  ZPDoc* plain = zpDocOpen(kit.f("in.pdf").c_str());
  ASSERT_TRUE(plain);
  int verdict = -1;
  // simplePdf writes no form, so there is nothing to check: null with verdict 2, and the document
  // does not count as checked. A null trust store is accepted.
  EXPECT_EQ(zpDocGetSignatureList(plain, nullptr, &verdict), nullptr);
  EXPECT_EQ(verdict, 2);
  EXPECT_FALSE(zpDocSignaturesChecked(plain));
  zpDocClose(plain);

  // The form says it is signed but no field holds a signature: the check fails once, with why.
  std::string pdf = readFile(kit.f("in.pdf"));
  // This must match the catalog simplePdf writes, character for character.
  const size_t at = pdf.find("<< /Type /Catalog /Pages 2 0 R >>");
  ASSERT_NE(at, std::string::npos);
  const std::string signedForm = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /SigFlags 3 /Fields [<< /FT /Tx >>] >> >>";
  pdf.replace(at, std::string("<< /Type /Catalog /Pages 2 0 R >>").size(), signedForm);
  writeFile(kit.f("empty-sig.pdf"), pdf);
  ZPDoc* doc = zpDocOpen(kit.f("empty-sig.pdf").c_str());
  ASSERT_TRUE(doc);
  // Cleared first, so that the message read below comes from this check.
  dvkErrorClear();
  EXPECT_EQ(zpDocGetSignatureList(doc, nullptr, &verdict), nullptr);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("No signature fields"), std::string::npos) << dvkErrorGetMessage();
  // A failed check counts as done, unlike the unsigned document above.
  EXPECT_TRUE(zpDocSignaturesChecked(doc));
  dvkErrorClear();
  EXPECT_EQ(zpDocGetSignatureList(doc, nullptr, &verdict), nullptr);
  // A second check would have set the "No signature fields" error again; code 0 shows that the
  // kept failure was returned.
  EXPECT_EQ(dvkErrorGetCode(), 0);
  zpDocClose(doc);
}

TEST(DocSignatureList, AnUntrustedSignerStillShowsItsChain) {
  ScopedZpd engine;
  ASSERT_EQ(engine.status, 0);
  SignKit kit;
  REQUIRE_KIT(kit);
  ASSERT_TRUE(signWithAnn(kit, kit.f("in.pdf"), kit.f("good.pdf")));
  ZPDoc* doc = zpDocOpen(kit.f("good.pdf").c_str());
  ASSERT_TRUE(doc);
  int verdict = -1;
  const zpDocDigitalSigs* list = zpDocGetSignatureList(doc, nullptr, &verdict);
  ASSERT_TRUE(list);
  EXPECT_EQ(verdict, 1);
  const zpDocDigitalSig* sig = zpDocSigGet(list, 0);
  // Trust plays no part here: the signature holds although the verdict is 1.
  EXPECT_TRUE(zpSigIsValid(sig, nullptr));
  // The signer and the authority it carries, neither trusted.
  ASSERT_EQ(zpSigGetChainCount(sig), 2);
  // The name is the caller's to free. It joins common name and address, or is the common name
  // alone when the certificate has no address, as with the authority.
  char* signer = zpCertGetEmail(zpSigGetChainCert(sig, 0));
  char* authority = zpCertGetEmail(zpSigGetChainCert(sig, 1));
  EXPECT_STREQ(signer, "Ann Signer <ann@example.org>");
  EXPECT_STREQ(authority, "Tavelo Test CA");
  free(signer);
  free(authority);
  EXPECT_EQ(zpSigGetChainTrust(sig, 1), ZP_TRUST_NONE);
  zpDocClose(doc);
}

TEST(CertFacts, OrganisationValidityAndTrustSource) {
  SignKit kit;
  REQUIRE_KIT(kit);
  ASSERT_TRUE(kit.leaf("org", "rsa:2048", "/CN=Org Signer/O=Tavelo Works"));
  ZPTrustedCert org, ann;
  zpTrustedCert(&org, kit.f("org.pem").c_str());
  zpTrustedCert(&ann, kit.f("ann.pem").c_str());
  ASSERT_EQ(org.status, 0);
  ASSERT_EQ(ann.status, 0);
  char* name = zpCertGetOrganisation(org.cert);
  EXPECT_STREQ(name, "Tavelo Works");
  free(name);
  name = zpCertGetOrganisation(ann.cert);
  // A subject without O gives an empty string and not null, and that string is freed too.
  EXPECT_STREQ(name, "");
  free(name);
  const int64_t from = zpCertGetNotBefore(org.cert), to = zpCertGetNotAfter(org.cert);
  EXPECT_GT(from, 0);
  // The times are in seconds: leaf issues for 30 days, 30 * 86400 = 2592000.
  EXPECT_EQ(to - from, 30 * 86400);

  ZPCertStore* anchors = zpCertStoreNew();
  ZPCertStore* selfSigned = zpCertStoreNew();
  // The same certificate goes into both stores under different sources, so the result tells which
  // store answered.
  zpCertStoreAdd(anchors, org.cert, ZP_TRUST_USER_ANCHOR);
  zpCertStoreAdd(selfSigned, org.cert, ZP_TRUST_USER_SELF_SIGNED);
  const ZPCertStore* both[] = {anchors, selfSigned};
  const ZPCertStore* second[] = {nullptr, selfSigned};
  // The first store in the array that holds the certificate wins; a null entry, as in second, is
  // passed over.
  EXPECT_EQ(zpCertGetTrustSource(org.cert, both, 2), ZP_TRUST_USER_ANCHOR);
  EXPECT_EQ(zpCertGetTrustSource(org.cert, second, 2), ZP_TRUST_USER_SELF_SIGNED);
  // Ann's certificate has the same issuer as org's but is in neither store: the lookup goes by the
  // certificate itself.
  EXPECT_EQ(zpCertGetTrustSource(ann.cert, both, 2), ZP_TRUST_NONE);
  EXPECT_EQ(zpCertGetTrustSource(nullptr, both, 2), ZP_TRUST_NONE);
  zpCertStoreFree(anchors);
  zpCertStoreFree(selfSigned);
  zpTrustedCertFree(&org);
  zpTrustedCertFree(&ann);
}
