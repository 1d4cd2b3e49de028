/*
 * Checks a document's digital signatures at most once per load and answers questions about the
 * result. The first list request marks the check as done, verifies the signatures with the trust
 * store it was given, stamps the chain certificates with their source and only then attaches the
 * list to the document's security part. Later requests return that list and ignore their trust
 * argument. The small readers accept null, and the entries and names they hand out live inside the
 * list and end when it is freed.
 */
#include "security/zpdocsignatures.h"

#include <new>

#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "security/zpdocsecurity.h"
#include "security/zpsignature_verify.h"
#include "security/zpsigtrust.h"

namespace {

// zpDocGetSecurity is called for its effect: it makes a missing security part. doc must not be
// null; the result still can be, so the caller tests it.
ZPDocSecurity* part(ZPDoc* doc) {
  zpDocGetSecurity(doc, 0);
  return doc->securityPart;
}

// Stamps every chain certificate with the list of the store that holds it.
void stampChains(zpDocDigitalSigs* list, SignatureTrust* trust) {
  ZPCertStore* stores[3] = {nullptr, nullptr, nullptr};
  if (trust) {
    stores[0] = trust->getUserAnchors();
    stores[1] = trust->getUserSelfSigned();
    stores[2] = trust->getTrustListCerts();
    dvkErrorClear();
  }
  for (zpDocDigitalSig& sig : list->sigs) {
    // Emptied first so that entry i of chainTrust belongs to certificate i of chain.
    sig.chainTrust.clear();
    for (X509* cert : sig.chain) sig.chainTrust.push_back(zpCertGetTrustSource(cert, stores, 3));
  }
  for (ZPCertStore* store : stores) zpCertStoreFree(store);
}

}  // namespace

zpDocDigitalSigs* zpDocGetSignatureList(ZPDoc* doc, SignatureTrust* trust, int* status) {
  if (status) *status = 2;
  if (!doc || !zpDocHasSignatures(doc, nullptr)) return nullptr;
  ZPDocSecurity* settings = part(doc);
  if (!settings) return nullptr;
  if (!settings->signaturesChecked) {
    // Set before the work, so that a failure below is remembered as a null list and not repeated
    // on every call.
    settings->signaturesChecked = true;
    auto* list = new (std::nothrow) zpDocDigitalSigs;
    if (!list) {
      DVKERR(DVK_ERR_NO_MEMORY, "%s", "No memory for the signature list");
      return nullptr;
    }
    zpDocDigitalSigsInit(list, doc);
    ZPSigVerifyTrust checks;
    // A store that cannot be read trusts nobody; the signatures are still checked.
    if (trust && zpSigVerifyTrustFromStore(trust, &checks) != 0) dvkErrorClear();
    int verdict = 2;
    const int result = zpDocDigitalSigsVerifyAll(list, &verdict, checks);
    zpSigVerifyTrustFree(&checks);
    if (result != 0) {
      zpDocDigitalSigsClear(list);
      delete list;
      return nullptr;
    }
    stampChains(list, trust);
    settings->signatures = list;
  }
  zpDocDigitalSigs* list = settings->signatures;
  if (list && status) *status = list->status;
  return list;
}

bool zpDocSignaturesChecked(ZPDoc* doc) { return doc && doc->securityPart && doc->securityPart->signaturesChecked; }

void zpDocFreeSignatureList(ZPDoc* doc) {
  // Reads securityPart directly, so closing a document does not make a part just to empty it.
  if (!doc || !doc->securityPart) return;
  ZPDocSecurity* settings = doc->securityPart;
  if (settings->signatures) {
    zpDocDigitalSigsClear(settings->signatures);
    delete settings->signatures;
  }
  settings->signatures = nullptr;
  settings->signaturesChecked = false;
}

int32_t zpDocSigCount(const zpDocDigitalSigs* list) { return list ? int32_t(list->sigs.size()) : 0; }

const zpDocDigitalSig* zpDocSigGet(const zpDocDigitalSigs* list, int32_t index) {
  // The sign is tested before the cast, which would turn -1 into a huge size.
  if (!list || index < 0 || size_t(index) >= list->sigs.size()) return nullptr;
  return &list->sigs[size_t(index)];
}

const char* zpSigGetName(const zpDocDigitalSig* sig) { return sig && !sig->signer.empty() ? sig->signer.c_str() : nullptr; }

bool zpSigIsValid(const zpDocDigitalSig* sig, std::string* error) {
  const bool valid = sig && sig->valid;
  // Written in every case: a null signature gives false with an empty text, so an empty text alone
  // does not mean valid.
  if (error) *error = valid || !sig ? std::string() : sig->problem;
  return valid;
}

// Without a positive rangeEnd the answer is false, even when appended is 0.
bool zpSigDocUnchanged(const zpDocDigitalSig* sig) { return sig && sig->rangeEnd > 0 && sig->appended == 0; }

int64_t zpSigGetSigningTime(const zpDocDigitalSig* sig) { return sig ? sig->signingTime : 0; }

int32_t zpSigGetChainCount(const zpDocDigitalSig* sig) { return sig ? int32_t(sig->chain.size()) : 0; }

X509* zpSigGetChainCert(const zpDocDigitalSig* sig, int32_t index) {
  if (!sig || index < 0 || size_t(index) >= sig->chain.size()) return nullptr;
  return sig->chain[size_t(index)];
}

int zpSigGetChainTrust(const zpDocDigitalSig* sig, int32_t index) {
  if (!sig || index < 0 || size_t(index) >= sig->chainTrust.size()) return ZP_TRUST_NONE;
  return sig->chainTrust[size_t(index)];
}

ZPDict* zpSigGetFieldAnnot(const zpDocDigitalSig* sig) {
  ZPDict* field = sig ? sig->fieldDict : nullptr;
  if (!field) return nullptr;
  ZPObj* subtype = zpDictProbe(field, "Subtype");
  const bool widget = subtype && subtype->kind == ZPOBJ_NAME && subtype->payload.name &&
                      std::string(subtype->payload.name->text) == "Widget";
  ZPDict* annot = widget ? field : nullptr;
  if (!annot) {
    ZPObj* kids = zpDictProbe(field, "Kids");
    if (kids && kids->kind == ZPOBJ_ARRAY && zpObjGetArrayCount(kids) > 0)
      annot = zpDocGetDict(zpDictGetDoc(field), zpArrayObjGet(kids, 0));
  }
  // A field without Subtype or Kids is a normal case, so errors the look-ups recorded are dropped.
  dvkErrorClear();
  return annot;
}
