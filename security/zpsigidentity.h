// Signing identities: a private key with its certificate and the further certificates of its
// chain, read from a PKCS#12 file or found on a PKCS#11 token (a smart card, or softhsm), and the
// identities a token offers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;
struct stack_st_X509;

struct ZPTokenSession;

// One signing identity. status is 3 before it is loaded, 0 when ready, or the error code of the
// failed load (its text recorded). The signing time is fixed when the identity is made, so that a
// sizing signature and the real one carry the same time.
struct zpDigitalSig {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  stack_st_X509* chain = nullptr;  // further certificates, or NULL
  int32_t status = 3;
  int64_t signingTime = 0;         // seconds since 1970
  int32_t page = 0;                // the page of the signature's field
  ZPTokenSession* token = nullptr; // the open token session behind key, or NULL
};

// Reads a PKCS#12 file. Check status: 5 "Could not open %s", 12 "Could not decode %s" or "Could
// not parse %s", 61 "Could not open %s. Invalid Password", 12 when the file holds no key and
// certificate. Never NULL.
zpDigitalSig* zpDigitalSigPfx(const char* path, const char* password);
// Logs in to the token labelled tokenLabel of the PKCS#11 module (a library path) with the PIN and
// takes its first private key that has a certificate (keyLabel, when given, picks the key by its
// label). Check status: DVK_ERR_NOT_AVAILABLE without libp11, DVK_ERR_OPEN_FAILED when the module
// does not load, DVK_ERR_DOES_NOT_EXIST without such a token or key, DVK_ERR_PASSWORD when the
// PIN is refused. Never NULL.
zpDigitalSig* zpDigitalSigPkcs11(const char* module, const char* tokenLabel, const char* pin,
                                 const char* keyLabel = nullptr);
// Frees the key, the certificates and the token session. NULL is ignored.
void zpDigitalSigFree(zpDigitalSig* identity);

// An identity a token offers: the token, the key's label and the certificate's subject.
struct ZPTokenIdentity {
  std::string token;
  std::string key;
  std::string subject;  // "common name <e-mail>" as zpCertGetEmail gives it
  int64_t notAfter = 0;
};
// The keys with certificates of every token of the module, read without logging in (a token that
// keeps its certificates private lists none). 0, or the error code with its text recorded.
int zpPkcs11ListIdentities(const char* module, std::vector<ZPTokenIdentity>* out);
// The module that stands for the system's tokens when the user names none: p11-kit's proxy, which
// loads every module the system registers (smart-card drivers, softhsm2); empty when it is not
// installed.
std::string zpPkcs11SystemModule();
