// The digital signatures of a document checked: whether the bytes each one signed are intact,
// whether it covers the file up to its end, and whether its signer's certificate chains up to a
// certificate the user trusts and is not revoked.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

typedef struct x509_st X509;
typedef struct X509_crl_st X509_CRL;
struct ZPDoc;
struct ZPDict;
class SignatureTrust;

// One signature field's signature, after zpDocDigitalSigsVerifyAll.
struct zpDocDigitalSig {
  std::string field;       // the field's full name
  ZPDict* fieldDict = nullptr;  // the field's dictionary (the document's, while it is open)
  std::string subFilter;
  int64_t rangeEnd = 0;    // where the signed revision ends (the second range's end)
  int64_t appended = 0;    // bytes of the file after that end (a later update, or a change)
  uint8_t valid = 0;       // the signed bytes are intact and the signer's signature over them holds
  uint8_t trusted = 0;     // the signer's chain reaches a trusted certificate and nothing is revoked
  std::string problem;     // why it is not valid (empty when valid)
  std::string trustError;  // why it is not trusted (empty when trusted)
  std::string signer;      // zpCertGetEmail of the signer's certificate
  int64_t signingTime = 0; // the signer's own claim (M, or its signingTime attribute); 0 unknown
  std::vector<X509*> chain;  // the verified chain from the signer (owned); for a signer no trusted
                             // certificate vouches for, the signer and the issuers it carries
  std::vector<int> chainTrust;  // the trust list of each chain certificate (ZP_TRUST_*), filled
                                // by zpDocGetSignatureList
};

// The signatures of one document, in field order. status: 0 every signature intact and trusted, 1
// all intact but not all trusted, 2 one not intact or none verified.
struct zpDocDigitalSigs {
  ZPDoc* doc = nullptr;
  std::vector<zpDocDigitalSig> sigs;
  int status = 2;
  bool computed = false;
};

// What the chains are checked against. zpSigVerifyTrustFromStore fills it with references that
// zpSigVerifyTrustFree releases; a caller may instead lend certificates and lists it keeps alive
// while the checks run (and then not call zpSigVerifyTrustFree).
struct ZPSigVerifyTrust {
  std::vector<X509*> anchors;      // trusted certificates a chain may end at
  std::vector<X509*> selfSigned;   // self-signed certificates the user trusts as they are
  std::vector<X509_CRL*> crls;     // revocation lists (their signatures are checked with the chain)
  int64_t checkTime = 0;           // 0: now
};

// Whether the form says it holds signatures (SigFlags bit 1 and a Fields array that is not empty);
// *appendOnly gets bit 2.
bool zpDocHasSignatures(ZPDoc* doc, bool* appendOnly);

void zpDocDigitalSigsInit(zpDocDigitalSigs* list, ZPDoc* doc);
void zpDocDigitalSigsClear(zpDocDigitalSigs* list);
// Finds every signed signature field (in Kids too) and checks each signature against the file the
// document was opened from. 0 with *status, or the error code with its text recorded (no file, no
// signature fields: 36 "No signature fields in the PDF!"). A signature that fails its check is
// reported through its flags and problem, not through the result.
int zpDocDigitalSigsVerifyAll(zpDocDigitalSigs* list, int* status, const ZPSigVerifyTrust& trust);
// The status verified last, or zpDocDigitalSigsVerifyAll when nothing was verified since the list
// was made or cleared.
int zpDocDigitalSigsGetStatus(zpDocDigitalSigs* list, int* status, const ZPSigVerifyTrust& trust);
// The same over the bytes of the file the document was opened from.
int zpDocDigitalSigsVerifyBytes(zpDocDigitalSigs* list, const std::string& data, int* status,
                                const ZPSigVerifyTrust& trust);
// The trust of the store: its anchors and trust lists, its self-signed certificates and its
// revocation list, added to *out as new references (free them with zpSigVerifyTrustFree). 0, or
// the error code of reading the store.
int zpSigVerifyTrustFromStore(SignatureTrust* store, ZPSigVerifyTrust* out);
void zpSigVerifyTrustFree(ZPSigVerifyTrust* trust);

// Reads a revocation list file (DER or PEM); NULL with the error recorded.
X509_CRL* zpReadCRLFile(const char* path);

// The parts of a signed file the checks read, for the fuzz target and the tests: the ByteRange
// numbers checked against a file of fileSize bytes whose bytes are data, and the signature's DER
// bytes taken from the gap. Empty problem: sound.
struct ZPSigByteRange {
  int64_t gapStart = 0, gapEnd = 0, end = 0;
  std::string der;
  std::string problem;
};
ZPSigByteRange zpSigCheckByteRange(const int64_t* numbers, int32_t count, const uint8_t* data, int64_t fileSize);
// Checks a CMS signature (DER) over content as subFilter says; valid, or the problem in *problem.
// *signer receives the signer's certificate (a new reference) when the CMS names one, *claimed the
// signer's signingTime attribute.
bool zpSigCheckCMS(const std::string& der, const std::string& content, const std::string& subFilter,
                   std::string* problem, X509** signer, std::vector<X509*>* carried, std::vector<X509_CRL*>* crls,
                   int64_t* claimed);
// Checks an adbe.x509.rsa_sha1 signature (a DER OCTET STRING of an RSA PKCS#1 signature) of the
// signer over content; valid, or the problem in *problem.
bool zpSigCheckRsaSha1(const std::string& der, const std::string& content, X509* signer, std::string* problem);
