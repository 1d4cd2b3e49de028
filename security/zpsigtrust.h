// The application's signature trust store: the user's trusted anchors (authorities whose chains
// make a signature trusted) and trusted self-signed certificates, the certificates of the
// downloaded trust lists, kept in one file, and the import of certificate files into it.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

typedef struct x509_st X509;
typedef struct X509_crl_st X509_CRL;

// The trust list a certificate came from.
enum : int {
  ZP_TRUST_NONE = 0,
  ZP_TRUST_AATL = 1,
  ZP_TRUST_EUTL = 2,
  ZP_TRUST_USER_ANCHOR = 3,
  ZP_TRUST_SYSTEM_ANCHOR = 4,
  ZP_TRUST_USER_SELF_SIGNED = 5,
  ZP_TRUST_SYSTEM_SELF_SIGNED = 6,
};

// A certificate stamped with its trust list.
struct ZPTrustEntry {
  X509* cert;
  int trust;
};

// An ordered set of certificates: no two equal ones. Owns a reference to each.
struct ZPCertStore {
  std::vector<ZPTrustEntry> entries;
};
ZPCertStore* zpCertStoreNew();
void zpCertStoreFree(ZPCertStore* store);  // NULL is ignored
// Adds a reference to cert stamped trust; false when an equal certificate is there already (or no
// memory).
bool zpCertStoreAdd(ZPCertStore* store, X509* cert, int trust);
int32_t zpCertStoreCount(const ZPCertStore* store);

// An imported certificate file: the certificate (owned) and 0, or no certificate and an error code
// with its text recorded.
struct ZPTrustedCert {
  X509* cert = nullptr;
  int status = 0;
};
// Reads a certificate file (UTF-8 path): a PKCS#7 bundle (.p7c, its first certificate) or a single
// certificate (.cer), each DER or PEM.
void zpTrustedCert(ZPTrustedCert* out, const char* path);
void zpTrustedCertFree(ZPTrustedCert* record);

// New texts (free()): "%s <%s>" of common name and e-mail address when both exist, else the one
// that exists; NULL for neither.
char* zpCertGetEmail(X509* cert);
// A new text (free()) of the subject's common name, else as zpCertGetEmail; NULL for neither.
char* zpCertGetSubjectName(X509* cert);
// The subject's certificate-issuer entry, else as zpCertGetEmail.
char* zpCertGetIssuerName(X509* cert);
// The end of the validity in seconds since 1970; 0 when unreadable.
int64_t zpCertGetNotAfter(X509* cert);
// The start of the validity in seconds since 1970; 0 when unreadable.
int64_t zpCertGetNotBefore(X509* cert);
// A new text (free()) of the subject's organisation; empty (not NULL) when it has none.
char* zpCertGetOrganisation(X509* cert);
// The trust list that holds a certificate equal to cert among the stores given (any may be NULL),
// looked up in that order; ZP_TRUST_NONE when none holds it.
int zpCertGetTrustSource(X509* cert, const ZPCertStore* const* stores, int count);

class SignatureTrust {
 public:
  // The store's file (UTF-8 path); read when first needed.
  explicit SignatureTrust(std::string path);
  ~SignatureTrust();
  SignatureTrust(const SignatureTrust&) = delete;
  SignatureTrust& operator=(const SignatureTrust&) = delete;

  // New stores with copies of the user lists, each stamped 3 or 5 (the caller frees them); NULL
  // when the file cannot be read (error recorded).
  ZPCertStore* getUserAnchors();
  ZPCertStore* getUserSelfSigned();
  // Each change is written to the file at once: 0, or an error code with its text recorded.
  int clearUserCerts();
  int addUserAnchor(X509* cert);
  int addUserSelfSigned(X509* cert);
  // The trust-list server (see zptrustlist.h for what it may be); none unless set.
  void setTrustListServer(std::string address) { m_server = std::move(address); }
  const std::string& getTrustListServer() const { return m_server; }
  // Downloads the Adobe and then the European trust list from the server and, when both were
  // read, replaces the downloaded lists with them, records now as the update time and writes the
  // file. On any failure (no server, an address that is not allowed, a failed or cancelled
  // transfer, a damaged list) nothing changes: an error code with its text recorded. Stops soon
  // after *cancel (may be null) is set.
  int updateTrustLists(const std::atomic<bool>* cancel = nullptr);
  // A new store with copies of the downloaded lists' certificates, stamped 1 or 2 (the caller
  // frees it); NULL when the file cannot be read (error recorded).
  ZPCertStore* getTrustListCerts();
  // When the downloaded lists were last updated (seconds since 1970; 0 never).
  int64_t getUpdateTime();
  // The revocation list the store keeps (the store's own), or NULL for none or a file that cannot
  // be read (error recorded).
  X509_CRL* getRevocationList();
  // Keeps crl (a new reference) in place of the store's list and writes the file. A list is taken
  // only when its signature verifies with the key of a certificate the store trusts that issued
  // it: DVK_ERR_SYSTEM "The revocation list is not signed by a certificate you trust" otherwise.
  int setRevocationList(X509_CRL* crl);

 private:
  int load();
  int save();
  ZPCertStore* copyList(int trust);
  int add(X509* cert, int trust);

  std::string m_path;
  std::string m_server;
  bool m_loaded = false;
  int64_t m_updated = 0;
  ZPCertStore m_user;
  ZPCertStore m_downloaded;  // the certificates of the trust lists, stamped 1 or 2
  X509_CRL* m_crl = nullptr;
};
