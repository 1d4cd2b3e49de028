// The application's signature trust store: the user's trusted anchors (authorities whose chains
// make a signature trusted) and trusted self-signed certificates, kept in one file, and the import
// of certificate files into it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

typedef struct x509_st X509;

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
// The subject's certificate-issuer entry, else as zpCertGetEmail.
char* zpCertGetIssuerName(X509* cert);
// The end of the validity in seconds since 1970; 0 when unreadable.
int64_t zpCertGetNotAfter(X509* cert);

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
  // Downloads the Adobe and European trust lists: not available in this version.
  int updateTrustLists();
  // When the downloaded lists were last updated (seconds since 1970; 0 never).
  int64_t getUpdateTime();

 private:
  int load();
  int save();
  ZPCertStore* copyList(int trust);
  int add(X509* cert, int trust);

  std::string m_path;
  bool m_loaded = false;
  int64_t m_updated = 0;
  ZPCertStore m_user;
};
