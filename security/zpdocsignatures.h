// A document's signatures as the window shows them: found and checked once per load against the
// trust store the caller gives, and kept with the document's security part until it closes.
#pragma once
#include <cstdint>
#include <string>

typedef struct x509_st X509;
struct ZPDoc;
struct ZPDict;
struct zpDocDigitalSig;
struct zpDocDigitalSigs;
class SignatureTrust;

// The document's signature list, checked on the first call after the document was loaded; later
// calls return what that check found without checking again. NULL when the document has no
// signatures (the form's flags are read first, so an unsigned document costs one look-up) and
// when the check failed (its error recorded by that first call; not tried again until the
// document is loaded again). *status (may be NULL) gets the verdict: 0 every signature intact and
// trusted, 1 all intact but not all trusted, 2 one not intact; 2 without a list. trust may be
// NULL: then no signer is trusted.
zpDocDigitalSigs* zpDocGetSignatureList(ZPDoc* doc, SignatureTrust* trust, int* status);
// Whether the document's signatures were checked since it was loaded.
bool zpDocSignaturesChecked(ZPDoc* doc);
// Forgets the list (the close hook; a document loaded again is checked again).
void zpDocFreeSignatureList(ZPDoc* doc);

int32_t zpDocSigCount(const zpDocDigitalSigs* list);
// The signature at index, or NULL.
const zpDocDigitalSig* zpDocSigGet(const zpDocDigitalSigs* list, int32_t index);
// The signer's display name (zpCertGetEmail of its certificate); NULL when it has none.
const char* zpSigGetName(const zpDocDigitalSig* sig);
// Whether the signed bytes are intact and the signer's signature over them holds; for an invalid
// one *error (may be NULL) gets why.
bool zpSigIsValid(const zpDocDigitalSig* sig, std::string* error);
// Whether the file ends where the signature's revision ends (nothing was added or changed since).
bool zpSigDocUnchanged(const zpDocDigitalSig* sig);
// The signing time the signature claims (seconds since 1970; 0 unknown).
int64_t zpSigGetSigningTime(const zpDocDigitalSig* sig);
// The signer's chain, the signer first.
int32_t zpSigGetChainCount(const zpDocDigitalSig* sig);
X509* zpSigGetChainCert(const zpDocDigitalSig* sig, int32_t index);
// The signature's widget annotation: the field itself when it is its own widget, else its first
// kid; NULL when it has none.
ZPDict* zpSigGetFieldAnnot(const zpDocDigitalSig* sig);
// The trust list of a chain certificate (ZP_TRUST_*, zpsigtrust.h) when the list was checked.
int zpSigGetChainTrust(const zpDocDigitalSig* sig, int32_t index);
