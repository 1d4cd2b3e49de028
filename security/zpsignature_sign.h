// Signing a PDF file: an incremental update appended to the file as it is, adding a signature
// field (visible with a picture or a short text, or invisible) whose signature dictionary holds a
// detached CMS signature over every byte of the new file but the signature itself. Earlier
// signatures stay valid because no byte they signed changes.
#pragma once
#include <cstdint>

typedef struct CMS_ContentInfo_st CMS_ContentInfo;
typedef struct bio_st BIO;
typedef struct evp_md_st EVP_MD;
struct zpDigitalSig;

struct ZPSignRequest {
  const char* input = nullptr;    // the PDF to sign
  const char* output = nullptr;   // the signed file (may be input); replaced only when complete
  zpDigitalSig* signer = nullptr;
  int32_t page = 0;               // 0-based page of the field
  float rect[4] = {0, 0, 0, 0};   // the field's rectangle in page space (x0 y0 x1 y1); empty: invisible
  const char* imagePath = nullptr;  // a picture (PNG, JPEG...) shown in a visible field, or NULL
  const char* digest = "SHA256";  // SHA256, SHA384 or SHA512
  // An unsigned signature field of the input (a top-level field, by name) to sign in place of a
  // new field; its rectangle replaces rect, and page must be its page. NULL: a new field.
  const char* field = nullptr;
};

// Signs the file. 0, or the error code with its text recorded; on failure the output is not
// written (a file there stays as it was). DVK_ERR_INVALID_ARG for a digest that is not safe for a
// new signature (MD5, SHA-1) or unknown, DVK_ERR_NOT_READY for a signer that did not load,
// DVK_ERR_NOT_AVAILABLE for an encrypted document, DVK_ERR_DOES_NOT_EXIST for a field that is not
// an unsigned signature field of the page.
int zpSignFile(const ZPSignRequest* request);

// The digest a signature uses: NULL, with the error recorded, for MD5, SHA-1 and unknown names.
const EVP_MD* zpSignDigest(const char* name);
// A detached CMS signature of the signer over what data delivers (NULL data: over nothing, for
// sizing), with the signer's signing time as its signingTime; NULL with the error recorded.
CMS_ContentInfo* zpDigitalSigSignCMS(zpDigitalSig* signer, BIO* data, const EVP_MD* digest);
// The hexadecimal digits and angle brackets to reserve for the signer's signatures: room for the
// longest signature its key may make. 0, or the error code.
int zpDigitalSigDummySize(int32_t* out, zpDigitalSig* signer, const EVP_MD* digest);
