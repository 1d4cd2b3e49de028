// The downloaded trust lists: reading a list as hostile input, the addresses they may come from,
// and the update of a trust store from a local server, through the store and through tvtool.
#include <gtest/gtest.h>

#include <openssl/x509.h>

#include <atomic>
#include <string>
#include <vector>

#include "gui/controls/formserver_testutil.h"
#include "runtime/diag.h"
#include "pdf_testutil.h"
#include "security/cert_testutil.h"
#include "security/sign_testutil.h"
#include "security/zpsignature_verify.h"
#include "security/trustlist_testutil.h"
#include "security/zpsigtrust.h"
#include "security/zptrustlist.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// A macro and not a function, because GTEST_SKIP returns from the function it stands in; expanded
// in the test body, that ends the test.
#define REQUIRE_OPENSSL() \
  if (!have("openssl")) GTEST_SKIP() << "the openssl program makes the certificates"

// Two certificates made for the test and lists of them.
struct Lists {
  TempDir dir;
  // adobe and european hold the base64 text of the DER files, ready for trustListOf. user is a
  // path into dir, because zpTrustedCert takes a file name.
  std::string adobe, european, user;
  bool made = false;
  // A constructor cannot use ASSERT, so a failure is kept in made, which each test must check
  // before it uses the texts.
  Lists() {
    made = makeTestCert(dir.file("adobe"), "/CN=Adobe Root/O=Adobe CA") &&
           makeTestCert(dir.file("eu"), "/CN=EU Root/O=EU CA") && makeTestCert(dir.file("user"), "/CN=Own/O=Own CA");
    adobe = base64Of(dir.file("adobe.cer"));
    european = base64Of(dir.file("eu.cer"));
    user = dir.file("user.cer");
    // base64Of answers a failed command with an empty string. trustListOf would turn that into an
    // identity without a certificate, so it counts as a failure here.
    made = made && !adobe.empty() && !european.empty();
  }
};

// Takes the store over: the count is read first, then the store is freed, so the caller must not
// use it again.
int32_t countOf(ZPCertStore* store) {
  const int32_t n = zpCertStoreCount(store);
  zpCertStoreFree(store);
  return n;
}

}  // namespace

TEST(TrustList, ReadsCertificatesAndRefusesDamage) {
  REQUIRE_OPENSSL();
  Lists lists;
  ASSERT_TRUE(lists.made);
  // An identity without a certificate text is passed over; a repeated certificate is kept once.
  const std::string good = trustListOf({lists.adobe, "", lists.european, lists.adobe});
  ZPCertStore* out = zpCertStoreNew();
  // Four identities go in and two certificates come out: Adobe, nothing for the empty one,
  // European, and Adobe again as a repeat.
  ASSERT_EQ(zpTrustListRead(good.data(), good.size(), ZP_TRUST_AATL, "good", out), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpCertStoreCount(out), 2);
  EXPECT_EQ(out->entries[0].trust, ZP_TRUST_AATL);

  // The DER of a certificate with a byte more after it.
  const std::string padded = base64Of(lists.dir.file("adobe.cer"));
  // The subshell joins the DER and one more byte into a single stream before encoding, so the
  // base64 itself is well formed and only the decoded bytes are too long. -w0 keeps it on one
  // line.
  const ToolRun trailing = run("(cat " + q(lists.dir.file("adobe.cer")) + "; printf x) | base64 -w0");
  ASSERT_EQ(trailing.status, 0);
  // The document case gives the reader no verifier, so it is refused as damaged like the rest.
  // Cases with a verifier are in the test of signed lists below.
  const struct {
    const char* name;
    std::string text;
  } damaged[] = {
      {"not XML", "<SecuritySettings><TrustedIdentities><Identity>"},
      {"no identities", "<SecuritySettings><Other/></SecuritySettings>"},
      {"no certificates", trustListOf({})},
      {"not base64", trustListOf({lists.adobe.substr(0, lists.adobe.size() - 1) + "=x"})},
      {"not a certificate", trustListOf({"QUJDRA=="})},
      {"bytes after the certificate", trustListOf({trailing.out})},
      {"one bad among good", trustListOf({padded, "QUJDRA=="})},
      {"a signed document", "%PDF-1.7\n" + trustListOf({padded})},
      {"empty", ""},
  };
  for (const auto& c : damaged) {
    SCOPED_TRACE(c.name);
    // The same store, already holding two certificates, serves all the cases. The fourth argument
    // is the name shown in the message, which is why "list" stands there twice.
    EXPECT_EQ(zpTrustListRead(c.text.data(), c.text.size(), ZP_TRUST_EUTL, "list", out), DVK_ERR_INVALID_DATA);
    EXPECT_NE(std::string(dvkErrorGetMessage()).find("The trust list list is damaged"), std::string::npos)
        << dvkErrorGetMessage();
    // Without this, the message of one case could satisfy the check of the next.
    dvkErrorClear();
    // Nothing of a refused list is taken.
    EXPECT_EQ(zpCertStoreCount(out), 2);
  }
  zpCertStoreFree(out);
}

TEST(TrustList, AddressesAreHttpsOrThisComputer) {
  const struct {
    const char* address;
    bool allowed;
  } cases[] = {
      {"https://tl.example", true},         {"HTTPS://tl.example/lists/", true},
      {"http://127.0.0.1:8080/x", true},    {"http://localhost/", true},
      {"http://[::1]:99", true},            {"http://tl.example/", false},
      {"http://127.0.0.1@evil.example/", false}, {"http://127.0.0.1.evil.example/", false},
      {"ftp://tl.example/", false},         {"file:///etc/", false},
      {"https://", false},                  {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(zpTrustListAddressAllowed(c.address), c.allowed) << c.address;
}

TEST(TrustList, UpdateReplacesTheListsOnlyWhenBothAreRead) {
  REQUIRE_OPENSSL();
  Lists lists;
  ASSERT_TRUE(lists.made);
  const std::string path = lists.dir.file("trust.xml");
  FormServer server;
  ASSERT_NE(server.port(), 0);
  const std::string address = server.url("/lists/");

  ZPTrustedCert user;
  zpTrustedCert(&user, lists.user.c_str());
  ASSERT_EQ(user.status, 0);
  int64_t updated = 0;
  {
    // The inner block ends this object before expectStored opens the same path with a new one, so
    // the later checks look at what was stored.
    SignatureTrust trust(path);
    // No server: the update says so and the store is not even made.
    EXPECT_EQ(trust.updateTrustLists(), DVK_ERR_NOT_AVAILABLE);
    EXPECT_NE(std::string(dvkErrorGetMessage()).find("No address is set"), std::string::npos);
    dvkErrorClear();
    EXPECT_FALSE(exists(path));
    // Added before the update, so that the update has a user's certificate to preserve.
    ASSERT_EQ(trust.addUserAnchor(user.cert), 0);

    server.answer("/lists/tl12.acrobatsecuritysettings", 200, trustListOf({lists.adobe}));
    server.answer("/lists/eutl12.acrobatsecuritysettings", 200, trustListOf({lists.european, lists.adobe}));
    trust.setTrustListServer(address);
    ASSERT_EQ(trust.updateTrustLists(), 0) << dvkErrorGetMessage();
    EXPECT_EQ(server.last().method, "GET");
    // The last request was for the European list, so the Adobe list is fetched first. The bad
    // European answers below therefore arrive when the Adobe list has already been served.
    EXPECT_EQ(server.last().path, "/lists/eutl12.acrobatsecuritysettings");
    updated = trust.getUpdateTime();
    EXPECT_GT(updated, 0);
  }
  // An ASSERT in the lambda leaves only the lambda, and the test then goes on.
  auto expectStored = [&](const char* when) {
    SCOPED_TRACE(when);
    SignatureTrust trust(path);
    EXPECT_EQ(trust.getUpdateTime(), updated);
    ZPCertStore* downloaded = trust.getTrustListCerts();
    ASSERT_NE(downloaded, nullptr);
    // The Adobe root of both lists counts once, as the Adobe list's.
    ASSERT_EQ(zpCertStoreCount(downloaded), 2);
    EXPECT_EQ(downloaded->entries[0].trust, ZP_TRUST_AATL);
    EXPECT_EQ(downloaded->entries[1].trust, ZP_TRUST_EUTL);
    zpCertStoreFree(downloaded);
    // User anchors are kept apart from the downloaded certificates: one here beside the two
    // counted above.
    EXPECT_EQ(countOf(trust.getUserAnchors()), 1);
  };
  expectStored("after the update");

  // Any failure leaves the lists, the time and the user's certificates as they were.
  const std::string huge(kZPTrustListMaxBytes + 1, ' ');
  // An empty European text stands for a 404 answer, and a null address for the local server. The
  // huge list is one byte over the limit and holds only spaces, so its size has to be refused
  // before its content is judged.
  const struct {
    const char* name;
    std::string european;
    int status;
    const char* address;
  } failures[] = {
      {"a damaged list", trustListOf({"QUJDRA=="}), DVK_ERR_INVALID_DATA, nullptr},
      {"a list that is not there", "", DVK_ERR_HTTP, nullptr},
      {"a list too large", huge, DVK_ERR_LIMIT_CHECK, nullptr},
      {"an address that is not allowed", trustListOf({lists.european}), DVK_ERR_INVALID_ARG, "http://tl.example/"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    if (f.european.empty()) server.answer("/lists/eutl12.acrobatsecuritysettings", 404, "gone");
    else server.answer("/lists/eutl12.acrobatsecuritysettings", 200, f.european);
    // A new object on the same path for each case, so no case inherits the server address of the
    // one before.
    SignatureTrust trust(path);
    trust.setTrustListServer(f.address ? f.address : address);
    EXPECT_EQ(trust.updateTrustLists(), f.status) << dvkErrorGetMessage();
    dvkErrorClear();
    EXPECT_EQ(trust.getUpdateTime(), updated);
  }
  expectStored("after the failures");

  // A server that never answers is left as soon as the caller cancels.
  server.answer("/lists/tl12.acrobatsecuritysettings", 0, "");
  // Set before the update starts, so no second thread is needed to cancel it.
  std::atomic<bool> cancel{true};
  SignatureTrust trust(path);
  trust.setTrustListServer(address);
  EXPECT_EQ(trust.updateTrustLists(&cancel), DVK_ERR_CANCEL);
  dvkErrorClear();
  zpTrustedCertFree(&user);
}

TEST(TrustList, ToolUpdatesAndLists) {
  REQUIRE_OPENSSL();
  Lists lists;
  ASSERT_TRUE(lists.made);
  const std::string store = lists.dir.file("trust.xml");
  FormServer server;
  server.answer("/tl12.acrobatsecuritysettings", 200, trustListOf({lists.adobe}));
  server.answer("/eutl12.acrobatsecuritysettings", 200, trustListOf({lists.european}));
  // Without an address the tool exits with 1 and prints the reason.
  ToolRun none = tvtool("sig-trust " + q(store) + " update");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.out.find("No address is set for the trust lists"), std::string::npos) << none.out;
  // The address has no folder here, which is why the lists are served from the root.
  ToolRun updated = tvtool("sig-trust " + q(store) + " update " + q(server.url("")));
  ASSERT_EQ(updated.status, 0) << updated.out;
  EXPECT_EQ(updated.out, "updated: 2 certificates\n");
  ToolRun listed = tvtool("sig-trust " + q(store));
  // The first line is cut off before comparing because it carries the update time. If there were
  // no line end, npos + 1 would wrap to 0 and the whole output would be compared.
  EXPECT_EQ(listed.out.substr(listed.out.find('\n') + 1), "adobe: Adobe Root | Adobe CA\neuropean: EU Root | EU CA\n");
  // The time shown must not be zero, so the listing knows of the update that an earlier run of the
  // tool made.
  EXPECT_EQ(listed.out.find("updated: 0\n"), std::string::npos) << listed.out;
}

// A list published as a signed document: read when its signature verifies against what is
// trusted, refused when it does not or when the document changed after signing.
TEST(TrustList, SignedListsAreReadOnlyWhenTheirSignaturesVerify) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf attaches the list to a document";
  ScopedZpd engine;
  ASSERT_EQ(engine.status, 0);
  SignKit kit;
  REQUIRE_KIT(kit);
  // The certificate inside the list is unrelated to the one that signs the document, so finding it
  // in the store shows that the attachment was read.
  ASSERT_TRUE(makeTestCert(kit.f("listed"), "/CN=Listed Root/O=Listed CA"));
  writeFile(kit.f("list.xml"), trustListOf({base64Of(kit.f("listed.cer"))}));
  // The "--" ends the attachment's options; the name after it is the output file.
  ASSERT_EQ(run("qpdf " + q(kit.f("in.pdf")) + " --add-attachment " + q(kit.f("list.xml")) + " -- " + q(kit.f("list.pdf"))).status, 0);
  ASSERT_EQ(tvtool("sign " + q(kit.f("list.pdf")) + " " + q(kit.f("signed.pdf")) + " --pkcs12 " + q(kit.f("ann.p12")) +
                   " --password secret").status, 0);
  const std::string signedList = readFile(kit.f("signed.pdf"));
  ZPTrustedCert authority;
  zpTrustedCert(&authority, kit.f("ca.cer").c_str());
  ASSERT_EQ(authority.status, 0);

  // empty keeps no anchors: a verifier that trusts nobody, which differs from passing no verifier
  // at all.
  ZPSigVerifyTrust trusting, empty;
  trusting.anchors.push_back(authority.cert);
  struct Case {
    std::string data;
    const ZPSigVerifyTrust* verifier;
    int status;
  } cases[] = {
      {signedList, &trusting, 0},
      {signedList, &empty, DVK_ERR_SYSTEM},                       // signed by someone the store does not trust
      {signedList, nullptr, DVK_ERR_INVALID_DATA},               // nothing to verify it with
      {signedList + "% later\n", &trusting, DVK_ERR_SYSTEM},      // changed after signing
      {readFile(kit.f("list.pdf")), &trusting, DVK_ERR_SYSTEM},  // not signed at all
  };
  for (const Case& c : cases) {
    // A new store for each case, so the count is 1 after success and 0 after any refusal.
    ZPCertStore* out = zpCertStoreNew();
    dvkErrorClear();
    EXPECT_EQ(zpTrustListRead(c.data.data(), c.data.size(), ZP_TRUST_AATL, "list", out, c.verifier), c.status)
        << dvkErrorGetMessage();
    EXPECT_EQ(zpCertStoreCount(out), c.status == 0 ? 1 : 0);
    // The three signature failures share one message, while a missing verifier is reported as
    // invalid data instead.
    if (c.status == DVK_ERR_SYSTEM) EXPECT_STREQ(dvkErrorGetMessage(), "Signature problem with list!");
    zpCertStoreFree(out);
  }
  zpTrustedCertFree(&authority);
}
