// What the signing tests make in a folder of their own with Debian's tools: a small PDF, a test
// authority with an RSA signer in a PKCS#12 file, a softhsm2 token holding an EC P-256 signer,
// a poppler (NSS) database that trusts the authority, and the authority's revocation list.
#pragma once
#include <string>
#include <vector>

#include "testutil.h"
#include "tool_testutil.h"

constexpr const char* kSoftHsmModule = "/usr/lib/softhsm/libsofthsm2.so";

// A PDF of n pages with a line of text each and a classic cross-reference table.
inline std::string simplePdf(int pages) {
  std::vector<std::string> objects;
  std::string kids;
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  for (int i = 0; i < pages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int i = 0; i < pages; ++i) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                      std::to_string(5 + 2 * i) + " 0 R >>");
    const std::string content = "BT /F1 12 Tf 20 250 Td (Page " + std::to_string(i + 1) + ") Tj ET";
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  objects.push_back("<< /Producer (test) >>");
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t at : offsets) {
    char line[24];
    snprintf(line, sizeof line, "%010zu 00000 n \n", at);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R /Info " + std::to_string(objects.size()) +
         " 0 R /ID [<00112233445566778899AABBCCDDEEFF> <00112233445566778899AABBCCDDEEFF>] >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// The folder with the authority, the RSA signer (ann.p12, password "secret"), and on request the
// token (label "tvtest", PIN 1234, key "eckey") and the NSS database.
struct SignKit {
  TempDir dir;
  bool ok = false;
  std::string why;  // what is missing when !ok
  std::string f(const std::string& name) const { return dir.file(name); }

  bool sh(const std::string& command) {
    ToolRun r = run(command);
    if (r.status != 0) why = command + ": " + r.out;
    return r.status == 0;
  }

  SignKit() {
    if (!have("openssl")) {
      why = "the openssl program makes the certificates";
      return;
    }
    writeFile(f("ext.cnf"),
              "[req]\ndistinguished_name=dn\n[dn]\n[ca_ext]\nbasicConstraints=critical,CA:TRUE\n"
              "keyUsage=critical,keyCertSign,cRLSign\nsubjectKeyIdentifier=hash\n[leaf_ext]\nbasicConstraints=CA:FALSE\n"
              "keyUsage=critical,digitalSignature,nonRepudiation\nsubjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n");
    writeFile(f("in.pdf"), simplePdf(2));
    ok = sh("openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj '/CN=Tavelo Test CA' -keyout " + q(f("ca.key")) +
            " -out " + q(f("ca.pem")) + " -config " + q(f("ext.cnf")) + " -extensions ca_ext") &&
         sh("openssl x509 -in " + q(f("ca.pem")) + " -outform DER -out " + q(f("ca.cer"))) &&
         leaf("ann", "rsa:2048", "/CN=Ann Signer/emailAddress=ann@example.org") &&
         sh("openssl pkcs12 -export -inkey " + q(f("ann.key")) + " -in " + q(f("ann.pem")) + " -certfile " + q(f("ca.pem")) +
            " -passout pass:secret -out " + q(f("ann.p12")));
  }

  // A certificate NAME.pem with key NAME.key issued by the authority.
  bool leaf(const std::string& name, const std::string& keyType, const std::string& subject) {
    std::string key = keyType == "ec" ? "-newkey ec -pkeyopt ec_paramgen_curve:P-256" : "-newkey " + keyType;
    return sh("openssl req " + key + " -nodes -subj " + q(subject) + " -keyout " + q(f(name + ".key")) + " -out " +
              q(f(name + ".csr"))) &&
           sh("openssl x509 -req -in " + q(f(name + ".csr")) + " -CA " + q(f("ca.pem")) + " -CAkey " + q(f("ca.key")) +
              " -CAcreateserial -days 30 -extfile " + q(f("ext.cnf")) + " -extensions leaf_ext -out " + q(f(name + ".pem")));
  }

  std::string hsmEnv() const { return "SOFTHSM2_CONF=" + q(f("softhsm2.conf")) + " "; }

  // The token with the EC signer "Eve Token"; false (why set) when softhsm2 or opensc is missing.
  bool token() {
    if (!have("softhsm2-util") || !have("pkcs11-tool") || access(kSoftHsmModule, R_OK) != 0) {
      why = "softhsm2 and pkcs11-tool (opensc) make the token";
      return false;
    }
    run("mkdir -p " + q(f("tokens")));
    writeFile(f("softhsm2.conf"), "directories.tokendir = " + f("tokens") + "\nobjectstore.backend = file\nlog.level = ERROR\n");
    return leaf("eve", "ec", "/CN=Eve Token") &&
           sh("openssl pkcs8 -topk8 -nocrypt -in " + q(f("eve.key")) + " -out " + q(f("eve8.key"))) &&
           sh("openssl x509 -in " + q(f("eve.pem")) + " -outform DER -out " + q(f("eve.der"))) &&
           sh(hsmEnv() + "softhsm2-util --init-token --free --label tvtest --pin 1234 --so-pin 5678") &&
           sh(hsmEnv() + "softhsm2-util --import " + q(f("eve8.key")) + " --token tvtest --label eckey --id 01 --pin 1234") &&
           sh(hsmEnv() + "pkcs11-tool --module " + kSoftHsmModule + " --token-label tvtest --login --pin 1234 --write-object " +
              q(f("eve.der")) + " --type cert --id 01 --label eckey");
  }

  // poppler's NSS database in nss/ trusting the authority and holding Ann's key (nickname "Ann
  // Signer"); false (why set) without certutil and pk12util.
  bool nss() {
    if (!have("certutil") || !have("pk12util")) {
      why = "certutil and pk12util (libnss3-tools) make pdfsig's database";
      return false;
    }
    run("mkdir -p " + q(f("nss")));
    return sh("certutil -N -d sql:" + q(f("nss")) + " --empty-password") &&
           sh("certutil -A -d sql:" + q(f("nss")) + " -n testca -t CT,C,C -i " + q(f("ca.pem"))) &&
           sh("pk12util -i " + q(f("ann.p12")) + " -d sql:" + q(f("nss")) + " -W secret");
  }
  std::string pdfsig(const std::string& file) const {
    return run("pdfsig -nssdir sql:" + q(f("nss")) + " " + q(file)).out;
  }

  // A revocation list OUT with Ann's certificate revoked, signed by the authority whose
  // certificate and key are ISSUER.pem and ISSUER.key.
  bool revokeAnn(const std::string& issuer = "ca", const std::string& out = "crl.pem") {
    const std::string folder = f(issuer + "-db");
    run("mkdir -p " + q(folder));
    writeFile(folder + "/index.txt", "");
    writeFile(folder + "/crlnumber", "1000\n");
    writeFile(folder + "/ca.cnf", "[ca]\ndefault_ca=tv\n[tv]\ndatabase=" + folder + "/index.txt\ncrlnumber=" + folder +
                                      "/crlnumber\ncertificate=" + f(issuer + ".pem") + "\nprivate_key=" + f(issuer + ".key") +
                                      "\ndefault_md=sha256\ndefault_crl_days=30\n");
    return sh("openssl ca -config " + q(folder + "/ca.cnf") + " -revoke " + q(f("ann.pem"))) &&
           sh("openssl ca -config " + q(folder + "/ca.cnf") + " -gencrl -out " + q(f(out)));
  }
};

#define REQUIRE_KIT(kit) \
  if (!(kit).ok) GTEST_SKIP() << (kit).why

// The signed bytes of a file signed once (its ByteRange's two ranges) in path; false when the
// file has no single ByteRange.
inline bool extractSignedRanges(const std::string& pdf, const std::string& rangesPath, const std::string& derPath) {
  const size_t at = pdf.rfind("/ByteRange");
  if (at == std::string::npos) return false;
  long long a = 0, b = 0, c = 0, d = 0;
  if (sscanf(pdf.c_str() + at, "/ByteRange [%lld %lld %lld %lld]", &a, &b, &c, &d) != 4) return false;
  if (c + d > static_cast<long long>(pdf.size())) return false;
  writeFile(rangesPath, pdf.substr(a, b) + pdf.substr(c, d));
  std::string der;
  for (long long i = b + 1; i + 1 < c - 1; i += 2) der.push_back(static_cast<char>(std::stoi(pdf.substr(i, 2), nullptr, 16)));
  // The signature is padded with zeros to the reserved room: the DER's own length says where it ends.
  if (der.size() >= 4 && static_cast<unsigned char>(der[1]) & 0x80) {
    const size_t n = static_cast<unsigned char>(der[1]) & 0x7F;
    size_t length = 0;
    for (size_t i = 0; i < n && 2 + i < der.size(); ++i) length = length << 8 | static_cast<unsigned char>(der[2 + i]);
    if (2 + n + length <= der.size()) der.resize(2 + n + length);
  }
  writeFile(derPath, der);
  return true;
}
