// tvtool sign, verify and identities judged by other readers: poppler's pdfsig and openssl cms
// check what we sign (a PKCS#12 RSA signer and a softhsm2 EC P-256 token), and our verifier
// judges files pdfsig and openssl signed, changed copies of them and revoked signers.
#include <gtest/gtest.h>

#include <string>

#include "raster_testutil.h"
#include "security/sign_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

#define REQUIRE_PDFSIG() \
  if (!have("pdfsig")) GTEST_SKIP() << "pdfsig (poppler-utils) judges the signatures"

std::string signPkcs12(const SignKit& kit, const std::string& in, const std::string& out, const std::string& more = "") {
  ToolRun r = tvtool("sign " + q(in) + " " + q(out) + " --pkcs12 " + q(kit.f("ann.p12")) + " --password secret " + more);
  return r.status == 0 ? "" : r.out;
}

std::string signToken(const SignKit& kit, const std::string& in, const std::string& out, const std::string& more = "") {
  ToolRun r = run(kit.hsmEnv() + taveloBinDir() + "/tvtool sign " + q(in) + " " + q(out) + " --pkcs11 " + kSoftHsmModule +
                  " --token tvtest --pin 1234 " + more);
  return r.status == 0 ? "" : r.out;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A trust store that trusts the test authority.
std::string trustStore(const SignKit& kit) {
  const std::string store = kit.f("trust.xml");
  EXPECT_EQ(tvtool("sig-trust " + q(store) + " add-anchor " + q(kit.f("ca.cer"))).status, 0);
  return store;
}

}  // namespace

TEST(ToolSign, Pkcs12SignatureIsValidForPdfsigAndOpenssl) {
  REQUIRE_PDFSIG();
  SignKit kit;
  REQUIRE_KIT(kit);
  if (!kit.nss()) GTEST_SKIP() << kit.why;
  const std::string out = kit.f("signed.pdf");
  ASSERT_EQ(signPkcs12(kit, kit.f("in.pdf"), out, "--page 2 --rect 20,20,220,80"), "");
  const std::string judged = kit.pdfsig(out);
  EXPECT_NE(judged.find("Signature is Valid."), std::string::npos) << judged;
  EXPECT_NE(judged.find("Certificate is Trusted."), std::string::npos) << judged;
  EXPECT_NE(judged.find("Total document signed"), std::string::npos) << judged;
  if (have("qpdf")) EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);

  // openssl checks the signature over exactly the bytes the ranges cover.
  ASSERT_TRUE(extractSignedRanges(readFile(out), kit.f("ranges.bin"), kit.f("sig.der")));
  ToolRun cms = run("openssl cms -verify -binary -inform DER -in " + q(kit.f("sig.der")) + " -content " +
                    q(kit.f("ranges.bin")) + " -CAfile " + q(kit.f("ca.pem")) + " -purpose any -out /dev/null");
  EXPECT_EQ(cms.status, 0) << cms.out;
  EXPECT_NE(cms.out.find("Verification successful"), std::string::npos) << cms.out;

  // The signed page still shows its text and the field's appearance is drawn.
  if (have("pdftotext")) EXPECT_NE(run("pdftotext " + q(out) + " -").out.find("Page 2"), std::string::npos);
}

TEST(ToolSign, TokenEcSignaturesAreValidFiftyTimesInARow) {
  REQUIRE_PDFSIG();
  SignKit kit;
  REQUIRE_KIT(kit);
  if (!kit.token()) GTEST_SKIP() << kit.why;
  ToolRun listed = run(kit.hsmEnv() + taveloBinDir() + "/tvtool identities --pkcs11 " + kSoftHsmModule);
  EXPECT_EQ(listed.status, 0) << listed.out;
  EXPECT_NE(listed.out.find("\"tvtest\" | \"eckey\" | \"Eve Token\""), std::string::npos) << listed.out;

  // ECDSA signatures vary in length: every one must fit the room reserved for it.
  const std::string store = trustStore(kit);
  int valid = 0;
  for (int i = 0; i < 50; ++i) {
    const std::string out = kit.f("ec" + std::to_string(i) + ".pdf");
    ASSERT_EQ(signToken(kit, kit.f("in.pdf"), out, i % 2 ? "--rect 10,10,150,50" : ""), "") << i;
    const std::string judged = run("pdfsig " + q(out)).out;
    const std::string ours = tvtool("verify " + q(out) + " --trust " + q(store)).out;
    if (judged.find("Signature is Valid.") != std::string::npos && ours.find("status: 0") != std::string::npos) ++valid;
    else ADD_FAILURE() << i << "\n" << judged << ours;
  }
  EXPECT_EQ(valid, 50);
}

TEST(ToolSign, ASecondSignatureKeepsTheFirstValid) {
  REQUIRE_PDFSIG();
  SignKit kit;
  REQUIRE_KIT(kit);
  const std::string once = kit.f("once.pdf"), twice = kit.f("twice.pdf");
  ASSERT_EQ(signPkcs12(kit, kit.f("in.pdf"), once, "--rect 20,20,220,80"), "");
  if (kit.token()) {
    ASSERT_EQ(signToken(kit, once, twice, "--page 2 --rect 20,100,220,160"), "");
  } else {
    ASSERT_EQ(signPkcs12(kit, once, twice), "");
  }
  // The first revision is a prefix of the new file: no byte it signed changed.
  EXPECT_EQ(readFile(twice).compare(0, readFile(once).size(), readFile(once)), 0);
  const std::string judged = run("pdfsig " + q(twice)).out;
  EXPECT_EQ(count(judged, "Signature is Valid."), 2) << judged;
  const std::string ours = tvtool("verify " + q(twice) + " --trust " + q(trustStore(kit))).out;
  EXPECT_EQ(count(ours, "valid: yes"), 2) << ours;
  EXPECT_NE(ours.find("\"Signature1\""), std::string::npos) << ours;
  EXPECT_NE(ours.find("\"Signature2\""), std::string::npos) << ours;
  EXPECT_NE(ours.find("bytes appended after signing"), std::string::npos) << ours;  // the first
  EXPECT_NE(ours.find("status: 0"), std::string::npos) << ours;
}

// Files pdfsig signed: intact, one byte changed, bytes appended, and a signer the authority revoked.
TEST(ToolVerify, JudgesFilesPdfsigSignedAndTheirChanges) {
  REQUIRE_PDFSIG();
  SignKit kit;
  REQUIRE_KIT(kit);
  if (!kit.nss()) GTEST_SKIP() << kit.why;
  const std::string good = kit.f("pop.pdf");
  ToolRun made = run("pdfsig -add-signature -nssdir sql:" + q(kit.f("nss")) + " -nick 'Ann Signer' -new-signature-field-name Pop " +
                     q(kit.f("in.pdf")) + " " + q(good));
  if (readFile(good).empty()) GTEST_SKIP() << "this pdfsig does not sign: " << made.out;
  const std::string store = trustStore(kit);

  ToolRun ours = tvtool("verify " + q(good) + " --trust " + q(store));
  EXPECT_EQ(ours.status, 0) << ours.out;
  EXPECT_NE(ours.out.find("signature 1: \"Pop\""), std::string::npos) << ours.out;
  EXPECT_NE(ours.out.find("signer: \"Ann Signer <ann@example.org>\""), std::string::npos) << ours.out;
  EXPECT_NE(ours.out.find("valid: yes"), std::string::npos) << ours.out;
  EXPECT_NE(ours.out.find("trusted: yes"), std::string::npos) << ours.out;
  EXPECT_NE(ours.out.find("covers the whole file: yes"), std::string::npos) << ours.out;
  // The chain from the signer to the authority, which the user trusts as an anchor.
  EXPECT_NE(ours.out.find("  chain 1: \"Ann Signer <ann@example.org>\"\n  chain 2: \"Tavelo Test CA\" (user trusted anchor)\n"),
            std::string::npos)
      << ours.out;
  // Without the store the signature is intact but its signer is not trusted; the chain still
  // names who signed.
  const std::string untrusted = tvtool("verify " + q(good)).out;
  EXPECT_NE(untrusted.find("status: 1"), std::string::npos) << untrusted;
  EXPECT_NE(untrusted.find("  chain 1: \"Ann Signer <ann@example.org>\"\n"), std::string::npos) << untrusted;

  std::string flipped = readFile(good);
  flipped[flipped.find("Page 1")] = 'X';
  writeFile(kit.f("flipped.pdf"), flipped);
  ours = tvtool("verify " + q(kit.f("flipped.pdf")));
  EXPECT_NE(ours.out.find("valid: no: The document has changed since it was signed"), std::string::npos) << ours.out;
  EXPECT_NE(ours.out.find("status: 2"), std::string::npos) << ours.out;

  writeFile(kit.f("appended.pdf"), readFile(good) + "% a line added later\n");
  ours = tvtool("verify " + q(kit.f("appended.pdf")));
  EXPECT_NE(ours.out.find("bytes appended after signing: 21"), std::string::npos) << ours.out;

  ASSERT_TRUE(kit.revokeAnn()) << kit.why;
  ours = tvtool("verify " + q(good) + " --trust " + q(store) + " --crl " + q(kit.f("crl.pem")));
  EXPECT_NE(ours.out.find("valid: yes"), std::string::npos) << ours.out;
  EXPECT_NE(ours.out.find("trusted: no: certificate revoked"), std::string::npos) << ours.out;
  EXPECT_NE(ours.out.find("status: 1"), std::string::npos) << ours.out;

  // The store keeps a list its authority signed, and refuses one under the authority's name that
  // another key signed.
  ASSERT_EQ(run("openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj '/CN=Tavelo Test CA' -keyout " + q(kit.f("rogue.key")) +
                " -out " + q(kit.f("rogue.pem"))).status, 0);
  ASSERT_TRUE(kit.revokeAnn("rogue", "rogue.pem.crl")) << kit.why;
  ToolRun refused = tvtool("sig-trust " + q(store) + " add-crl " + q(kit.f("rogue.pem.crl")));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("not signed by a certificate you trust"), std::string::npos) << refused.out;
  EXPECT_NE(tvtool("verify " + q(good) + " --trust " + q(store)).out.find("trusted: yes"), std::string::npos);
  ASSERT_EQ(tvtool("sig-trust " + q(store) + " add-crl " + q(kit.f("crl.pem"))).status, 0);
  EXPECT_NE(tvtool("verify " + q(good) + " --trust " + q(store)).out.find("trusted: no: certificate revoked"), std::string::npos);
}

// Signatures openssl made by hand into a file whose signature field is a kid of another field: each
// kind of signature the verifier reads, a signer's signature that does not hold over what it
// signed, and digests that are not safe.
TEST(ToolVerify, ChecksHandMadeSignaturesInKids) {
  SignKit kit;
  REQUIRE_KIT(kit);
  // The file's signature dictionary with room for the signature; SUB and the CMS go in later.
  auto build = [&](const std::string& subFilter, const std::string& name, const std::string& extra) {
    std::string pdf = simplePdf(1);
    pdf.resize(pdf.rfind("\nxref\n") + 1);
    const size_t catalogAt = pdf.find("<< /Type /Catalog");
    pdf.replace(catalogAt, 17, "<< /AcroForm 9 0 R /Type /Catalog");
    const std::string pad(8192, '0');
    std::vector<std::pair<int, size_t>> offsets;
    auto add = [&](int n, const std::string& body) {
      offsets.push_back({n, pdf.size()});
      pdf += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    };
    add(7, "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /" + subFilter + " /ByteRange [0 AAAAAAAAAA BBBBBBBBBB CCCCCCCCCC]" + extra + " /Contents <" + pad + "> >>");
    add(8, "<< /Type /Annot /Subtype /Widget /Parent 10 0 R /T (Sig) /FT /Sig /V 7 0 R /Rect [0 0 0 0] /P 4 0 R >>");
    add(9, "<< /Fields [10 0 R] /SigFlags 3 >>");
    add(10, "<< /T (Parent) /Kids [8 0 R] >>");
    const size_t newXref = pdf.size();
    pdf += "xref\n0 1\n0000000000 65535 f \n";
    // Objects 1..6 as simplePdf wrote them, found again by their headers.
    pdf += "1 10\n";
    for (int n = 1; n <= 10; ++n) {
      size_t at = pdf.find("\n" + std::to_string(n) + " 0 obj\n");
      char line[24];
      snprintf(line, sizeof line, "%010zu 00000 n \n", at + 1);
      pdf += line;
    }
    pdf += "trailer\n<< /Size 11 /Root 1 0 R >>\nstartxref\n" + std::to_string(newXref) + "\n%%EOF\n";
    const size_t gapStart = pdf.find("/Contents <") + 10, gapEnd = gapStart + pad.size() + 2;
    char numbers[40];
    snprintf(numbers, sizeof numbers, "%010zu %010zu %010zu", gapStart, gapEnd, pdf.size() - gapEnd);
    pdf.replace(pdf.find("AAAAAAAAAA BBBBBBBBBB CCCCCCCCCC"), 32, numbers);
    writeFile(kit.f(name + ".ranges"), pdf.substr(0, gapStart) + pdf.substr(gapEnd));
    return std::make_pair(pdf, gapStart);
  };
  auto hexOf = [](const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) (hex += digits[c >> 4]) += digits[c & 15];
    return hex;
  };
  auto fill = [&](std::pair<std::string, size_t> made, const std::string& derPath, const std::string& name) {
    std::string hex = hexOf(readFile(derPath));
    EXPECT_LE(hex.size(), 8192u);
    made.first.replace(made.second + 1, hex.size(), hex);
    writeFile(kit.f(name + ".pdf"), made.first);
    return tvtool("verify " + q(kit.f(name + ".pdf"))).out;
  };
  const std::string signer = " -signer " + q(kit.f("ann.pem")) + " -inkey " + q(kit.f("ann.key")) + " -outform DER -binary";
  ASSERT_EQ(run("openssl x509 -in " + q(kit.f("ann.pem")) + " -outform DER -out " + q(kit.f("ann.der"))).status, 0);
  const std::string certEntry = " /Cert <" + hexOf(readFile(kit.f("ann.der"))) + ">";
  struct Case {
    const char* name;
    const char* subFilter;
    std::string sign;   // the openssl command after the input (ranges file, or its digest)
    bool digestInside;  // adbe.pkcs7.sha1: the CMS carries the SHA-1 digest of the ranges
    bool corrupt;       // flip the last byte: the signer's own signature over what it signed
    const char* verdict;
  } cases[] = {
      {"detached", "adbe.pkcs7.detached", "", false, false, "valid: yes"},
      {"sha1", "adbe.pkcs7.sha1", " -nodetach", true, false, "valid: yes"},
      {"sha1forged", "adbe.pkcs7.sha1", " -nodetach", true, true, "valid: no: The signer's signature does not verify"},
      {"md5", "adbe.pkcs7.detached", " -md md5", false, false, "valid: no: The signature's digest (MD5 or older) is not safe"},
      // adbe.x509.rsa_sha1: a bare PKCS#1 signature with the signer's certificate in Cert.
      {"rsa", "adbe.x509.rsa_sha1", "-sha1", false, false, "valid: yes"},
      {"rsaforged", "adbe.x509.rsa_sha1", "-sha1", false, true, "valid: no: The signature does not verify with the signer's key"},
      {"rsamd5", "adbe.x509.rsa_sha1", "-md5", false, false, "valid: no: The signature's digest (MD5 or older) is not safe"},
  };
  for (const Case& c : cases) {
    const bool rsa = std::string(c.subFilter) == "adbe.x509.rsa_sha1";
    auto made = build(c.subFilter, c.name, rsa ? certEntry : "");
    std::string input = kit.f(std::string(c.name) + ".ranges");
    if (c.digestInside) {
      ASSERT_EQ(run("openssl dgst -sha1 -binary -out " + q(input + ".sha1") + " " + q(input)).status, 0);
      input += ".sha1";
    }
    const std::string der = kit.f(std::string(c.name) + ".der");
    if (rsa) {
      ToolRun signedRun = run("openssl dgst " + c.sign + " -sign " + q(kit.f("ann.key")) + " -out " + q(der + ".raw") + " " + q(input));
      ASSERT_EQ(signedRun.status, 0) << c.name << signedRun.out;
      const std::string raw = readFile(der + ".raw");
      ASSERT_EQ(raw.size(), 256u);
      writeFile(der, std::string("\x04\x82\x01\x00", 4) + raw);  // a DER OCTET STRING of it
    } else {
      ToolRun signedRun = run("openssl cms -sign -in " + q(input) + signer + c.sign + " -out " + q(der));
      ASSERT_EQ(signedRun.status, 0) << c.name << signedRun.out;
    }
    if (c.corrupt) {
      std::string bytes = readFile(der);
      bytes.back() ^= 0x01;
      writeFile(der, bytes);
    }
    const std::string out = fill(made, der, c.name);
    EXPECT_NE(out.find("signature 1: \"Parent.Sig\""), std::string::npos) << c.name << "\n" << out;
    EXPECT_NE(out.find(c.verdict), std::string::npos) << c.name << "\n" << out;
  }
}

TEST(ToolSign, RefusesWhatItCannotSignSoundly) {
  SignKit kit;
  REQUIRE_KIT(kit);
  const std::string out = kit.f("out.pdf");
  writeFile(out, "the file that was there");
  struct Case {
    std::string options;
    std::string error;
  } cases[] = {
      {"--pkcs12 " + q(kit.f("ann.p12")) + " --password wrong-one", "error 61: Could not open"},
      {"--pkcs12 " + q(kit.f("in.pdf")) + " --password secret", "error 12: Could not decode"},
      {"--pkcs12 " + q(kit.f("ann.p12")) + " --password secret --digest SHA1", "SHA1 cannot be used for a new signature"},
      {"--pkcs12 " + q(kit.f("ann.p12")) + " --password secret --digest md5", "md5 cannot be used for a new signature"},
      {"--pkcs12 " + q(kit.f("ann.p12")) + " --password secret --page 3", "There is no page 3"},
      {"--pkcs12 " + q(kit.f("ann.p12")) + " --password secret --rect 0,0,50,50 --image " + q(kit.f("none.png")),
       "error 5"},
  };
  for (const Case& c : cases) {
    ToolRun r = tvtool("sign " + q(kit.f("in.pdf")) + " " + q(out) + " " + c.options);
    EXPECT_EQ(r.status, 1) << c.options << r.out;
    EXPECT_NE(r.out.find(c.error), std::string::npos) << c.options << "\n" << r.out;
    EXPECT_EQ(r.out.find("wrong-one"), std::string::npos) << "a password was printed";
    // Nothing, not even an unsigned copy, took the target's place.
    EXPECT_EQ(readFile(out), "the file that was there") << c.options;
  }
  // An encrypted document would need its strings encrypted in the update: refused, not signed in
  // clear.
  if (have("qpdf")) {
    ASSERT_EQ(run("qpdf --encrypt '' owner 256 -- " + q(kit.f("in.pdf")) + " " + q(kit.f("enc.pdf"))).status, 0);
    ToolRun r = tvtool("sign " + q(kit.f("enc.pdf")) + " " + q(out) + " --pkcs12 " + q(kit.f("ann.p12")) + " --password secret");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("not available in this version"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(out), "the file that was there");
  }
  // The password may come from a file or the environment instead of the command line.
  writeFile(kit.f("pw"), "secret\n");
  EXPECT_EQ(tvtool("sign " + q(kit.f("in.pdf")) + " " + q(out) + " --pkcs12 " + q(kit.f("ann.p12")) + " --password-file " +
                   q(kit.f("pw"))).status, 0);
  EXPECT_NE(tvtool("verify " + q(out)).out.find("valid: yes"), std::string::npos);
  EXPECT_EQ(run("TAVELO_SIGN_PASSWORD=secret " + taveloBinDir() + "/tvtool sign " + q(kit.f("in.pdf")) + " " + q(out) +
                " --pkcs12 " + q(kit.f("ann.p12"))).status, 0);
}

TEST(ToolSign, AVisibleSignatureShowsItsPictureOverThePage) {
  REQUIRE_PDFSIG();
  if (!have("convert") || !have("pdftoppm")) GTEST_SKIP() << "ImageMagick makes the picture, pdftoppm draws the page";
  SignKit kit;
  REQUIRE_KIT(kit);
  // A blue disc on a transparent ground, as wide as the field is (200 x 100 points).
  ASSERT_EQ(run("convert -size 120x60 xc:none -fill blue -draw 'circle 60,30 60,5' " + q(kit.f("sig.png"))).status, 0);
  const std::string out = kit.f("pictured.pdf");
  ASSERT_EQ(signPkcs12(kit, kit.f("in.pdf"), out, "--rect 20,20,220,120 --image " + q(kit.f("sig.png"))), "");
  EXPECT_NE(run("pdfsig " + q(out)).out.find("Signature is Valid."), std::string::npos);
  if (have("qpdf")) EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  Raster page = renderPdftoppm(kit.dir, out, 1, "page");
  ASSERT_EQ(page.width, 300);
  auto pixel = [&](int x, int yFromBottom) {
    const size_t at = (static_cast<size_t>(page.height - 1 - yFromBottom) * page.width + x) * 3;
    return std::string{page.samples[at], page.samples[at + 1], page.samples[at + 2]};
  };
  EXPECT_EQ(pixel(120, 70), std::string("\0\0\xff", 3));  // the disc's centre, in the field's centre
  EXPECT_EQ(pixel(24, 24), std::string("\xff\xff\xff", 3));  // the transparent corner shows the page
}
