// The signature trust store and certificate import over OpenSSL.
//
// The store's file:
//   <?xml version="1.0" encoding="UTF-8"?>
//   <SignatureTrust updated="SECONDS">
//   <Certificate trust="3">BASE64 OF THE DER CERTIFICATE</Certificate>
//   ...
//   <RevocationList>BASE64 OF THE DER REVOCATION LIST</RevocationList>   (at most one)
// trust is 1 or 2 for the downloaded lists, 3 or 5 for the user's; updated is when the lists
// were last downloaded.
//   </SignatureTrust>
#include "security/zpsigtrust.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <cerrno>
#include <ctime>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "runtime/diag.h"
#include "runtime/utils.h"
#include "security/zpsignature_verify.h"
#include "security/zptrustlist.h"

namespace {

// A trust file or a certificate file beyond this is not ours: refused before it is read whole.
constexpr std::streamoff kMaxFile = std::streamoff(64) << 20;

// A missing file is returned without an error text, because the callers differ on it: load takes
// it as an empty store, while zpTrustedCert records it as an error. The other failures are
// recorded here, so callers just pass the code on.
int readWhole(const std::string& path, std::string* data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return DVK_ERR_DOES_NOT_EXIST;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // tellg gives -1 when the seek failed, which the first test catches. The limit itself is still
  // accepted: 64 << 20 is 67108864 bytes, and one byte more is refused.
  if (size < 0 || size > kMaxFile) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_LIMIT_CHECK, "%s is too large", path.c_str());
    return DVK_ERR_LIMIT_CHECK;
  }
  in.seekg(0);
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_READ_FAILED, "cannot read %s", path.c_str());
    return DVK_ERR_READ_FAILED;
  }
  return 0;
}

// Takes over p7 and frees it whenever it is not null, so a caller can pass a parser's result
// straight in. Returns a new reference to the first certificate, or null when the bundle has none.
X509* firstOfBundle(PKCS7* p7) {
  if (!p7) return nullptr;
  STACK_OF(X509)* certs = nullptr;
  const int type = OBJ_obj2nid(p7->type);
  // d is a union, so the type has to be known before one of its members is read. Other PKCS7 types
  // leave certs null.
  if (type == NID_pkcs7_signed && p7->d.sign) certs = p7->d.sign->cert;
  else if (type == NID_pkcs7_signedAndEnveloped && p7->d.signed_and_enveloped) certs = p7->d.signed_and_enveloped->cert;
  X509* cert = certs && sk_X509_num(certs) > 0 ? sk_X509_value(certs, 0) : nullptr;
  // The certificate belongs to the bundle, so it needs its own reference before PKCS7_free, or the
  // returned pointer would dangle.
  if (cert) X509_up_ref(cert);
  PKCS7_free(p7);
  return cert;
}

// Tries four forms in turn: a DER certificate, a DER bundle, a PEM certificate, a PEM bundle. The
// first that parses wins; the caller owns the result, and null means none fitted.
X509* parseCertificate(const std::string& data) {
  auto bytes = reinterpret_cast<const unsigned char*>(data.data());
  const long n = long(data.size());
  const unsigned char* p = bytes;
  if (X509* cert = d2i_X509(nullptr, &p, n)) return cert;
  // The d2i functions move the pointer they are given, so the second attempt has to start again
  // from the first byte.
  p = bytes;
  if (X509* cert = firstOfBundle(d2i_PKCS7(nullptr, &p, n))) return cert;
  for (int kind = 0; kind < 2; kind++) {
    // Each pass gets a fresh BIO because the PEM reader consumes its input: after a failed
    // certificate read, the bundle read would otherwise begin at the end of the data.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(data.data(), int(data.size())), BIO_free);
    if (!bio) return nullptr;
    X509* cert = kind == 0 ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)
                           : firstOfBundle(PEM_read_bio_PKCS7(bio.get(), nullptr, nullptr, nullptr));
    if (cert) return cert;
  }
  return nullptr;
}

// The text of one entry of the subject name, UTF-8; empty when absent.
std::string subjectEntry(X509* cert, int nid) {
  X509_NAME* name = cert ? X509_get_subject_name(cert) : nullptr;
  // Searching from -1 begins with the first entry, so when a subject repeats an entry the first
  // one is used. A null certificate or an absent entry both end as a negative index.
  const int at = name ? X509_NAME_get_index_by_NID(name, nid, -1) : -1;
  if (at < 0) return {};
  unsigned char* text = nullptr;
  const int n = ASN1_STRING_to_UTF8(&text, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at)));
  if (n < 0) return {};
  std::string out(reinterpret_cast<char*>(text), size_t(n));
  OPENSSL_free(text);
  return out;
}

// The copy comes from malloc, so whoever receives a name from the zpCertGet functions releases it
// with free. Null when memory runs out.
char* newText(const std::string& text) {
  char* out = static_cast<char*>(malloc(text.size() + 1));
  if (out) memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// The whole text has to be a number: "12" passes, while "12a", " 12" and the empty text fail. On
// "12a" *value has already become 12, so a caller must not use it after false.
bool parseNumber(std::string_view text, int64_t* value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size();
}

// Adds cert to the list of trust unless it is there: false only when memory runs out.
bool addToList(ZPCertStore* store, X509* cert, int trust) {
  // The trust number is part of the comparison, so one certificate may stand under 3 and again
  // under 5. zpCertStoreAdd is stricter and compares the certificate alone.
  for (const ZPTrustEntry& entry : store->entries)
    if (entry.trust == trust && X509_cmp(entry.cert, cert) == 0) return true;
  if (!X509_up_ref(cert)) return false;
  store->entries.push_back({cert, trust});
  return true;
}

// Entries are plain pointers that each hold one reference, so clearing the vector without
// X509_free would leak the certificates.
void emptyList(ZPCertStore* store) {
  for (const ZPTrustEntry& entry : store->entries) X509_free(entry.cert);
  store->entries.clear();
}

}  // namespace

ZPCertStore* zpCertStoreNew() { return new (std::nothrow) ZPCertStore; }

void zpCertStoreFree(ZPCertStore* store) {
  if (!store) return;
  for (const ZPTrustEntry& entry : store->entries) X509_free(entry.cert);
  delete store;
}

// False covers a null argument, a certificate already present under any trust number, and a failed
// reference, so it does not by itself mean an error. On true the store holds its own reference and
// the caller keeps its own.
bool zpCertStoreAdd(ZPCertStore* store, X509* cert, int trust) {
  if (!store || !cert) return false;
  for (const ZPTrustEntry& entry : store->entries)
    if (X509_cmp(entry.cert, cert) == 0) return false;
  if (!X509_up_ref(cert)) return false;
  store->entries.push_back({cert, trust});
  return true;
}

int32_t zpCertStoreCount(const ZPCertStore* store) { return store ? int32_t(store->entries.size()) : 0; }

// Fills the record completely on every path: either cert is set and status is 0, or cert is null
// and status holds the recorded error code. A cert that is set is released with zpTrustedCertFree.
void zpTrustedCert(ZPTrustedCert* out, const char* path) {
  out->cert = nullptr;
  out->status = 0;
  std::string data;
  if (!path) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_MISSING_ARGS, "no certificate file");
    out->status = DVK_ERR_MISSING_ARGS;
    return;
  }
  int status = readWhole(path, &data);
  if (status == DVK_ERR_DOES_NOT_EXIST) dvkErrorSet(__FILE__, __LINE__, status, "%s does not exist", path);
  if (status == 0) {
    out->cert = parseCertificate(data);
    if (!out->cert) {
      status = DVK_ERR_UNEXPECTED_FORMAT;
      dvkErrorSet(__FILE__, __LINE__, status, "%s is neither a certificate nor a certificate bundle", path);
    }
  }
  out->status = status;
}

// Releases the certificate but not the record itself. Setting cert to null makes a second call
// harmless.
void zpTrustedCertFree(ZPTrustedCert* record) {
  if (!record) return;
  X509_free(record->cert);
  record->cert = nullptr;
}

// With both entries the text is the common name followed by the mail address in angle brackets;
// with one, that entry alone; with neither, null.
char* zpCertGetEmail(X509* cert) {
  const std::string common = subjectEntry(cert, NID_commonName);
  const std::string mail = subjectEntry(cert, NID_pkcs9_emailAddress);
  if (!common.empty() && !mail.empty()) return newText(common + " <" + mail + ">");
  if (!common.empty()) return newText(common);
  if (!mail.empty()) return newText(mail);
  return nullptr;
}

char* zpCertGetSubjectName(X509* cert) {
  if (!cert) return nullptr;
  const std::string common = subjectEntry(cert, NID_commonName);
  // The fallback is reached only without a common name, so it yields the bare mail address or
  // null.
  return common.empty() ? zpCertGetEmail(cert) : newText(common);
}

char* zpCertGetIssuerName(X509* cert) {
  // The subject's certificate-issuer entry (2.5.29.29 is an extension, not a name entry); the
  // subject's organisation stands for it, as the lists of issuers show authorities.
  const std::string issuer = subjectEntry(cert, NID_organizationName);
  // A null cert needs no test of its own: subjectEntry gives empty text for it and zpCertGetEmail
  // then gives null.
  return issuer.empty() ? zpCertGetEmail(cert) : newText(issuer);
}

namespace {

int64_t asn1Seconds(const ASN1_TIME* when) {
  tm parts{};
  // The null test matters because ASN1_TIME_to_tm fills in the current time for a null argument. A
  // missing or unreadable time becomes 0, which callers have to read as unknown.
  if (!when || ASN1_TIME_to_tm(when, &parts) != 1) return 0;
  // Certificate times are UTC; mktime would shift them by the local time zone.
  return int64_t(timegm(&parts));
}

}  // namespace

int64_t zpCertGetNotAfter(X509* cert) { return cert ? asn1Seconds(X509_get0_notAfter(cert)) : 0; }
int64_t zpCertGetNotBefore(X509* cert) { return cert ? asn1Seconds(X509_get0_notBefore(cert)) : 0; }

// Unlike the other name functions, this gives an empty text rather than null when the entry or the
// certificate is missing.
char* zpCertGetOrganisation(X509* cert) { return newText(cert ? subjectEntry(cert, NID_organizationName) : std::string()); }

// The first match decides, so the order of the stores is the order of preference: a certificate
// under 3 in the first store and 1 in the second gives 3. Null stores are skipped.
int zpCertGetTrustSource(X509* cert, const ZPCertStore* const* stores, int count) {
  if (!cert) return ZP_TRUST_NONE;
  for (int i = 0; i < count; ++i) {
    if (!stores[i]) continue;
    for (const ZPTrustEntry& entry : stores[i]->entries)
      if (X509_cmp(entry.cert, cert) == 0) return entry.trust;
  }
  return ZP_TRUST_NONE;
}

// ---- The trust store ---------------------------------------------------------------------------

SignatureTrust::SignatureTrust(std::string path) : m_path(std::move(path)) {}

// Lists handed out by copyList hold their own references and outlive the store, but the pointer
// from getRevocationList does not.
SignatureTrust::~SignatureTrust() {
  emptyList(&m_user);
  emptyList(&m_downloaded);
  X509_CRL_free(m_crl);
}

// Reads the file once, on first need. After a failure m_loaded stays false, so the next call reads
// the file again.
int SignatureTrust::load() {
  if (m_loaded) return 0;
  std::string data;
  const int status = readWhole(m_path, &data);
  if (status == DVK_ERR_DOES_NOT_EXIST) {
    // No file yet: both lists are empty.
    m_loaded = true;
    return 0;
  }
  if (status != 0) return status;
  // Drops whatever was parsed before the fault, so a damaged file does not leave half its
  // certificates in effect. It returns the code, which lets each check end with a single return.
  auto bad = [&](const char* what) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_DATA, "%s: %s", m_path.c_str(), what);
    emptyList(&m_user);
    emptyList(&m_downloaded);
    m_updated = 0;
    return DVK_ERR_INVALID_DATA;
  };
  // The file is searched as text rather than parsed as XML, so it has to keep the spelling save
  // writes, such as trust directly after the element name with one space and double quotes.
  const size_t root = data.find("<SignatureTrust");
  if (root == std::string::npos) return bad("not a trust store");
  const size_t rootEnd = data.find('>', root);
  if (rootEnd == std::string::npos) return bad("the root element is cut short");
  const std::string_view head(data.data() + root, rootEnd - root);
  if (const size_t at = head.find("updated=\""); at != std::string_view::npos) {
    // 9 is the length of the text up to and including the opening quote. For updated="120" the
    // digits start at at + 9 and close is at + 12, so three characters are parsed.
    const size_t close = head.find('"', at + 9);
    if (close == std::string_view::npos || !parseNumber(head.substr(at + 9, close - at - 9), &m_updated))
      return bad("the update time is not a number");
  }
  const std::string open = "<Certificate trust=\"";
  for (size_t at = data.find(open, rootEnd); at != std::string::npos; at = data.find(open, at)) {
    // A missing piece is passed on as npos through these three searches, so the one test of end
    // covers them all. The opening text is 20 characters long: with at 0 and trust="3", quote is
    // 21, start is 22 and the base64 begins at 23.
    const size_t quote = data.find('"', at + open.size());
    const size_t start = quote == std::string::npos ? quote : data.find('>', quote);
    const size_t end = start == std::string::npos ? start : data.find("</Certificate>", start);
    if (end == std::string::npos) return bad("a certificate is cut short");
    int64_t trust = 0;
    if (!parseNumber(std::string_view(data).substr(at + open.size(), quote - at - open.size()), &trust))
      return bad("a trust number is not a number");
    unsigned char* der = nullptr;
    size_t length = 0;
    if (base64_decode(data.data() + start + 1, end - start - 1, &der, &length) != 0) {
      // Clears any error left by the decoder, so that the one recorded by bad, which names the
      // store's file, is what the user sees.
      dvkErrorClear();
      return bad("a certificate is not base64");
    }
    const unsigned char* p = der;
    X509* cert = d2i_X509(nullptr, &p, long(length));
    free(der);
    if (!cert) return bad("a certificate cannot be read");
    // Numbers other than 1, 2, 3 and 5 match neither test: a certificate marked 4 still has to
    // decode, but it enters no list, and the next save does not write it.
    if (trust == ZP_TRUST_USER_ANCHOR || trust == ZP_TRUST_USER_SELF_SIGNED) addToList(&m_user, cert, int(trust));
    if (trust == ZP_TRUST_AATL || trust == ZP_TRUST_EUTL) addToList(&m_downloaded, cert, int(trust));
    // addToList took its own reference, so the one from parsing is released here.
    X509_free(cert);
    // Continues at the closing tag just found, so the search moves forward with each certificate.
    at = end;
  }
  const std::string crlOpen = "<RevocationList>";
  // The list is optional; when the element is absent m_crl stays as it is.
  if (const size_t at = data.find(crlOpen, rootEnd); at != std::string::npos) {
    const size_t end = data.find("</RevocationList>", at);
    if (end == std::string::npos) return bad("the revocation list is cut short");
    unsigned char* der = nullptr;
    size_t length = 0;
    if (base64_decode(data.data() + at + crlOpen.size(), end - at - crlOpen.size(), &der, &length) != 0) {
      dvkErrorClear();
      return bad("the revocation list is not base64");
    }
    const unsigned char* p = der;
    X509_CRL* crl = d2i_X509_CRL(nullptr, &p, long(length));
    free(der);
    if (!crl) return bad("the revocation list cannot be read");
    X509_CRL_free(m_crl);
    m_crl = crl;
  }
  // Set last, so that no early return above leaves a partly read store marked as loaded.
  m_loaded = true;
  return 0;
}

// The pointer is lent: it belongs to the store and holds until the list is replaced or the store
// is destroyed. Null means either no list or a failed load, and in the second case an error is
// recorded.
X509_CRL* SignatureTrust::getRevocationList() { return load() == 0 ? m_crl : nullptr; }

int SignatureTrust::setRevocationList(X509_CRL* crl) {
  if (!crl) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_MISSING_ARGS, "no revocation list");
    return DVK_ERR_MISSING_ARGS;
  }
  // Needed both for the signer check, which reads the two lists, and because save rewrites the
  // whole file from memory.
  if (const int status = load(); status != 0) return status;
  // Whoever can put a list here could otherwise revoke, or seem to clear, any certificate.
  bool signedByTrusted = false;
  // A matching issuer name proves nothing by itself, since anyone can write a name into a list;
  // the signature has to verify with that certificate's key as well. Certificates from both lists
  // count, whatever their trust number.
  for (const ZPCertStore* list : {&m_user, &m_downloaded}) {
    for (const ZPTrustEntry& entry : list->entries) {
      if (X509_NAME_cmp(X509_get_subject_name(entry.cert), X509_CRL_get_issuer(crl)) == 0 &&
          X509_CRL_verify(crl, X509_get0_pubkey(entry.cert)) == 1)
        signedByTrusted = true;
    }
  }
  if (!signedByTrusted) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_SYSTEM, "The revocation list is not signed by a certificate you trust");
    return DVK_ERR_SYSTEM;
  }
  // The old list is kept until save succeeds, so a failed write can put it back. The store takes
  // its own reference to the new one, and the caller keeps its own.
  X509_CRL* previous = m_crl;
  X509_CRL_up_ref(crl);
  m_crl = crl;
  if (const int status = save(); status != 0) {
    X509_CRL_free(m_crl);
    m_crl = previous;
    return status;
  }
  X509_CRL_free(previous);
  return 0;
}

// Writes the entire store from memory, downloaded entries first. It has to follow load, because
// whatever is not in memory disappears from the file.
int SignatureTrust::save() {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SignatureTrust updated=\"" +
                     std::to_string(m_updated) + "\">\n";
  // This copies pointers without taking references; the two member lists keep the certificates
  // alive while the text is built.
  std::vector<ZPTrustEntry> entries = m_downloaded.entries;
  entries.insert(entries.end(), m_user.entries.begin(), m_user.entries.end());
  for (const ZPTrustEntry& entry : entries) {
    unsigned char* der = nullptr;
    // With der null, i2d_X509 allocates the buffer itself, so it is released with OPENSSL_free,
    // while the encoded text is released with free.
    const int n = i2d_X509(entry.cert, &der);
    char* encoded = nullptr;
    const int status = n > 0 ? base64_encode(der, size_t(n), &encoded) : DVK_ERR_INTERNAL;
    OPENSSL_free(der);
    if (status != 0) {
      dvkErrorSet(__FILE__, __LINE__, status, "a certificate cannot be written");
      return status;
    }
    text += "<Certificate trust=\"" + std::to_string(entry.trust) + "\">" + encoded + "</Certificate>\n";
    free(encoded);
  }
  if (m_crl) {
    unsigned char* der = nullptr;
    const int n = i2d_X509_CRL(m_crl, &der);
    char* encoded = nullptr;
    const int status = n > 0 ? base64_encode(der, size_t(n), &encoded) : DVK_ERR_INTERNAL;
    OPENSSL_free(der);
    if (status != 0) {
      dvkErrorSet(__FILE__, __LINE__, status, "the revocation list cannot be written");
      return status;
    }
    text += std::string("<RevocationList>") + encoded + "</RevocationList>\n";
    free(encoded);
  }
  text += "</SignatureTrust>\n";
  // Written beside and renamed over, so a failed write never leaves half a store.
  const std::string temporary = m_path + ".new";
  FILE* out = fopen(temporary.c_str(), "wb");
  bool written = out && fwrite(text.data(), 1, text.size(), out) == text.size();
  // Buffered bytes may reach the disk only at fclose, so a full disk can show up here after fwrite
  // reported success.
  if (out && fclose(out) != 0) written = false;
  // The temporary file lies in the same directory as the store, since rename cannot cross file
  // systems. On failure the old store file is left as it was.
  if (!written || rename(temporary.c_str(), m_path.c_str()) != 0) {
    remove(temporary.c_str());
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_WRITE_FAILED, "cannot write %s: %s", m_path.c_str(), strerror(errno));
    return DVK_ERR_WRITE_FAILED;
  }
  return 0;
}

// ZP_TRUST_AATL stands for both downloaded lists, so entries marked 1 and 2 are copied, each with
// its own number. A user number picks just the entries with that number. The caller frees the
// result with zpCertStoreFree; null means the store could not be read or memory ran out.
ZPCertStore* SignatureTrust::copyList(int trust) {
  if (load() != 0) return nullptr;
  ZPCertStore* store = zpCertStoreNew();
  if (!store) return nullptr;
  const bool downloaded = trust == ZP_TRUST_AATL;
  // zpCertStoreAdd refuses a repeated certificate, so one that stands under both 1 and 2 is copied
  // once, with the number of its earlier entry.
  for (const ZPTrustEntry& entry : (downloaded ? m_downloaded : m_user).entries)
    if (downloaded || entry.trust == trust) zpCertStoreAdd(store, entry.cert, entry.trust);
  return store;
}

ZPCertStore* SignatureTrust::getTrustListCerts() { return copyList(ZP_TRUST_AATL); }

ZPCertStore* SignatureTrust::getUserAnchors() { return copyList(ZP_TRUST_USER_ANCHOR); }
ZPCertStore* SignatureTrust::getUserSelfSigned() { return copyList(ZP_TRUST_USER_SELF_SIGNED); }

int SignatureTrust::clearUserCerts() {
  // A store that cannot be read is replaced by an empty one: that is what clearing asks for.
  if (load() != 0) dvkErrorClear();
  // After a failed load the flag is still false, and a later call would read the file again. When
  // the load succeeded, the downloaded lists and the revocation list are kept, and only the user's
  // certificates go.
  m_loaded = true;
  emptyList(&m_user);
  return save();
}

int SignatureTrust::add(X509* cert, int trust) {
  if (!cert) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_MISSING_ARGS, "no certificate");
    return DVK_ERR_MISSING_ARGS;
  }
  // Loading first keeps save from replacing an existing file with just this certificate.
  if (const int status = load(); status != 0) return status;
  // A certificate may be in both user lists, but once in each.
  if (!addToList(&m_user, cert, trust)) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_NO_MEMORY, "no memory for a certificate");
    return DVK_ERR_NO_MEMORY;
  }
  // The file is written even when the certificate was already listed, as addToList reports that as
  // success.
  return save();
}

int SignatureTrust::addUserAnchor(X509* cert) { return add(cert, ZP_TRUST_USER_ANCHOR); }
int SignatureTrust::addUserSelfSigned(X509* cert) { return add(cert, ZP_TRUST_USER_SELF_SIGNED); }

// Replaces both downloaded lists together or not at all: they are gathered in a separate store and
// swapped in once both were fetched and read. The user's certificates and the revocation list stay
// untouched.
int SignatureTrust::updateTrustLists(const std::atomic<bool>* cancel) {
  // Trimming works on a copy and leaves m_server alone. An address made of spaces and slashes
  // alone ends up empty and counts as not set.
  std::string server = m_server;
  while (!server.empty() && (server.back() == '/' || server.back() == ' ')) server.pop_back();
  while (!server.empty() && server.front() == ' ') server.erase(0, 1);
  if (server.empty()) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_NOT_AVAILABLE, "No address is set for the trust lists in this installation.");
    return DVK_ERR_NOT_AVAILABLE;
  }
  if (!zpTrustListAddressAllowed(server)) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG,
                "The trust lists come only from an https address (or http on this computer), not from %s", server.c_str());
    return DVK_ERR_INVALID_ARG;
  }
  // The store is read first, so a file that cannot be read is never replaced by the lists alone.
  if (const int status = load(); status != 0) return status;
  ZPCertStore* fresh = zpCertStoreNew();
  if (!fresh) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_NO_MEMORY, "Could not allocate X509 trusted store");
    return DVK_ERR_NO_MEMORY;
  }
  // Frees the gathered certificates on every return below; after a successful swap the store it
  // frees is empty.
  std::unique_ptr<ZPCertStore, decltype(&zpCertStoreFree)> held(fresh, zpCertStoreFree);
  // A list signed as a document must verify against what the store trusts before this update:
  // the user's anchors and self-signed certificates and the lists downloaded before.
  ZPSigVerifyTrust verifier;
  // The verifier borrows these pointers without references, so it must not go to
  // zpSigVerifyTrustFree, and both lists have to stay unchanged until the loop below is done.
  for (const ZPTrustEntry& entry : m_downloaded.entries) verifier.anchors.push_back(entry.cert);
  for (const ZPTrustEntry& entry : m_user.entries)
    (entry.trust == ZP_TRUST_USER_SELF_SIGNED ? verifier.selfSigned : verifier.anchors).push_back(entry.cert);
  // The European list only once the Adobe list came: either failure is the result.
  const std::pair<const char*, int> lists[] = {{kZPTrustListAdobePath, ZP_TRUST_AATL},
                                               {kZPTrustListEuropeanPath, ZP_TRUST_EUTL}};
  for (const auto& [path, trust] : lists) {
    const std::string url = server + path;
    std::string data;
    // A failure or a cancelled fetch leaves here before any member changed, so the lists from the
    // last update remain in use.
    if (const int status = zpTrustListFetch(url, &data, cancel); status != 0) return status;
    if (const int status = zpTrustListRead(data.data(), data.size(), trust, url.c_str(), fresh, &verifier); status != 0)
      return status;
  }
  ZPCertStore previous;
  // With old entries A and new entries B, the first swap puts A into previous and leaves
  // m_downloaded empty; the second puts B into m_downloaded and leaves fresh empty.
  std::swap(previous.entries, m_downloaded.entries);
  std::swap(m_downloaded.entries, fresh->entries);
  const int64_t previousTime = m_updated;
  m_updated = int64_t(time(nullptr));
  if (const int status = save(); status != 0) {
    // What the file does not hold is not in effect either.
    std::swap(m_downloaded.entries, fresh->entries);
    // The swaps are undone in reverse order: B went back to fresh, where held frees it, and A now
    // returns to m_downloaded.
    std::swap(previous.entries, m_downloaded.entries);
    m_updated = previousTime;
    return status;
  }
  // The old certificates are released only after the new file is in place, since until then they
  // may be needed again.
  emptyList(&previous);
  return 0;
}

// A store that cannot be read is not reported as an error here: the error is cleared and the time
// in memory is returned, which is 0 after a damaged file.
int64_t SignatureTrust::getUpdateTime() {
  if (load() != 0) dvkErrorClear();
  return m_updated;
}
