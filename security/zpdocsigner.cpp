// The document's pending signer and the new signature field it signs when the document is saved.
#include <cstdio>
#include <cstring>
#include <string>

#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "render/render.h"
#include "render/riporvalo.h"
#include "runtime/file.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "security/zpdocsecurity.h"
#include "security/zpsigidentity.h"
#include "security/zpsignature_sign.h"

namespace {

ZPDocPendingSignature* pendingOf(ZPDoc* doc) {
  if (!doc) return nullptr;
  zpDocGetSecurity(doc, 0);  // makes the layer's part of a record made without the hooks
  return doc->securityPart ? &doc->securityPart->pending : nullptr;
}

int notInDoc() {
  DVKERR(DVK_ERR_NOT_READY, "%s", "Digital signature not in zpdoc");
  return DVK_ERR_NOT_READY;
}

// Copies the whole text or nothing: a text that does not fit is refused with the target unchanged,
// never cut. One byte is kept for the closing zero, so a 256-byte field takes 255 bytes and
// refuses 256. Null counts as the empty text.
bool copyText(char* to, size_t size, const char* text) {
  const size_t length = text ? std::strlen(text) : 0;
  if (length >= size) return false;
  if (length) std::memcpy(to, text, length);
  to[length] = 0;
  return true;
}

// The pending field's widget among its page's annotations, with its rectangle.
bool findPendingWidget(ZPDoc* doc, const ZPDocPendingSignature* pending, float rect[4]) {
  if (!pending->field[0]) return false;
  ZPDict* page = zpDocGetPageDict(doc, pending->page);
  ZPObj* annots = page ? zpDictProbe(page, "Annots") : nullptr;
  const int32_t count = zpObjGetArrayCount(annots);
  bool found = false;
  for (int32_t i = 0; i < count && !found; ++i) {
    ZPDict* widget = zpDocGetDict(doc, zpArrayObjGet(annots, i));
    char name[ZPDICT_CSTRING_SIZE];
    if (!widget || zpDictGetCString(widget, "T", name) < 0 || std::strcmp(name, pending->field) != 0) continue;
    const ZPObj* type = zpDictProbe(widget, "FT");
    // Names are compared by address, which works because zpNameIntern gives the one shared entry
    // for a text.
    if (!type || type->kind != ZPOBJ_NAME || type->payload.name != zpNameIntern("Sig")) continue;
    ZPObj* r = zpDictProbe(widget, "Rect");
    // A widget without a four-entry rectangle is passed over, so a true result means that rect has
    // been filled.
    if (zpObjGetArrayCount(r) != 4) continue;
    for (int k = 0; k < 4; ++k) {
      const ZPObj* item = zpArrayObjGet(r, k);
      rect[k] = item ? zpObjGetReal(item) : 0;
    }
    found = true;
  }
  dvkErrorClear();
  return found;
}

// A signature image kept as a PDF (the user's hand-written signatures) is shown in the field as a
// picture of its first page. 0, or the error code.
int pictureOfPdf(const char* pdfPath, std::string* png) {
  char name[1024];
  if (int rc = dvkTmpName(name, sizeof name)) return rc;
  *png = std::string(name) + ".png";
  // Only the name with the suffix is rendered to, so whatever stands under the bare name is
  // removed.
  dvkUnlink(name);
  ZPDoc* doc = zpDocOpen(pdfPath);
  if (!doc) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  ZPPage* page = zpDocGetPage(doc, 0);
  int rc = page ? 0 : dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  ZPRect area{};
  int32_t width = 0, height = 0;
  // 150 / 72 is the number of pixels per PDF unit at the resolution of 150 set below: a page of
  // 612 by 792 units comes to about 1275 by 1650 pixels.
  if (!rc) rc = ripPageRunSize(page, 150.0 / 72.0, &area, &width, &height);
  if (!rc) {
    Rip job{};
    job.doc = doc;
    job.page = page;
    job.area = &area;
    job.width = static_cast<float>(width);
    job.height = static_cast<float>(height);
    job.resolution = 150;
    job.outputFormat = RIP_FORMAT_PNG;
    job.colourDevice = RIP_DEVICE_RGB;
    job.outputMode = 1;
    job.glyphSizeLimit = 60;
    // Four bytes a pixel for the whole page, in units of 1024 bytes: 1275 by 1650 pixels give
    // 8217.8 + 2, cut to 8219. The product is taken in double because it could overflow 32 bits on
    // a large page.
    job.bandBudget = static_cast<int32_t>(static_cast<double>(width) * 4 * height / 1024 + 2);
    std::snprintf(job.fileName, sizeof job.fileName, "%s", png->c_str());
    rc = ripRenderFile(&job);
  }
  // The page goes back before its document is closed. A failed rendering also removes its partial
  // picture.
  if (page) zpPageRelease(page);
  zpDocClose(doc);
  if (rc) dvkUnlink(png->c_str());
  return rc;
}

}  // namespace

// Takes ownership of signer in every case: without a security part to keep it in, the identity is
// freed here, so the caller must not use it after a call that found no place for it.
void zpDocSetSigner(ZPDoc* doc, zpDigitalSig* signer) {
  ZPDocPendingSignature* pending = pendingOf(doc);
  if (!pending) {
    zpDigitalSigFree(signer);
    return;
  }
  // Passing the identity already held must not free it, since it is stored again below. The field
  // and the picture are forgotten even then.
  if (pending->signer != signer) zpDigitalSigFree(pending->signer);
  *pending = ZPDocPendingSignature{};
  pending->signer = signer;
}

zpDigitalSig* zpDocGetSigner(ZPDoc* doc) {
  ZPDocPendingSignature* pending = pendingOf(doc);
  return pending ? pending->signer : nullptr;
}

// Works on an existing part only, unlike the other functions here, which make one through
// pendingOf. Resetting the record after the free leaves no pointer to the freed identity.
void zpDocClearSigner(ZPDoc* doc) {
  if (!doc || !doc->securityPart) return;
  ZPDocPendingSignature* pending = &doc->securityPart->pending;
  zpDigitalSigFree(pending->signer);
  *pending = ZPDocPendingSignature{};
}

// The signer has to be set first, as zpDocSetSigner wipes what is stored here. A negative page or
// a name that is too long leaves the earlier field as it was; a null or empty name is accepted and
// means that there is no field.
int zpDocSetSignerField(ZPDoc* doc, int32_t page, const char* field, int hadChanges, uint32_t changeMark) {
  ZPDocPendingSignature* pending = pendingOf(doc);
  if (!pending || !pending->signer) return notInDoc();
  if (page < 0 || !copyText(pending->field, sizeof pending->field, field)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocSetSignerField");
    return DVK_ERR_INVALID_ARG;
  }
  pending->page = page;
  pending->hadChanges = hadChanges ? 1 : 0;
  pending->changeMark = changeMark;
  return 0;
}

int zpDocSetSignerImage(ZPDoc* doc, const char* imagePath) {
  ZPDocPendingSignature* pending = pendingOf(doc);
  if (!pending || !pending->signer) return notInDoc();
  if (!copyText(pending->image, sizeof pending->image, imagePath)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocSetSignerImage");
    return DVK_ERR_INVALID_ARG;
  }
  return 0;
}

const ZPDocPendingSignature* zpDocGetPendingSignature(ZPDoc* doc) {
  ZPDocPendingSignature* pending = pendingOf(doc);
  return pending && pending->signer ? pending : nullptr;
}

// The order of the tests matters. Without earlier signatures, unsaved changes are harmless because
// the whole document is written, so the answer is full even with hadChanges set. With earlier
// signatures, hadChanges false and a source file give incremental; either condition failing gives
// refused.
ZPSignSaveKind zpSignSaveKindOf(bool hasSigner, bool fieldExists, bool hasSignatures, bool hadChanges,
                                bool hasSourceFile) {
  if (!hasSigner || !fieldExists) return ZPSIGNSAVE_NONE;
  if (!hasSignatures) return ZPSIGNSAVE_FULL;
  // The update goes onto the file as it was opened, which keeps the earlier signatures; what was
  // changed in the document before the field was drawn is not in that file.
  if (hadChanges || !hasSourceFile) return ZPSIGNSAVE_REFUSED;
  return ZPSIGNSAVE_INCREMENTAL;
}

bool zpDocPendingFieldExists(ZPDoc* doc) {
  const ZPDocPendingSignature* pending = zpDocGetPendingSignature(doc);
  float rect[4];
  return pending && findPendingWidget(doc, pending, rect);
}

int zpDocSignPending(ZPDoc* doc, ZPSignSaveKind kind, const char* input, const char* output) {
  const ZPDocPendingSignature* pending = zpDocGetPendingSignature(doc);
  if (!pending) return notInDoc();
  ZPSignRequest request;
  request.input = input;
  request.output = output;
  request.signer = pending->signer;
  request.page = pending->page;
  request.imagePath = pending->image[0] ? pending->image : nullptr;
  std::string picture;
  // Declared after picture, so it is destroyed first and can still read the path. It removes the
  // temporary picture on every return below, including the error returns.
  struct Remove {
    std::string* path;
    ~Remove() {
      if (!path->empty()) dvkUnlink(path->c_str());
    }
  } remove{&picture};
  if (request.imagePath && zpIsPdfFile(request.imagePath)) {
    if (int rc = pictureOfPdf(request.imagePath, &picture)) return rc;
    request.imagePath = picture.c_str();
  }
  if (kind == ZPSIGNSAVE_FULL) {
    // The written file already holds the field, so its name is enough. The file as opened lacks
    // it, so the incremental case passes the rectangle found in the document instead.
    request.field = pending->field;
  } else if (kind == ZPSIGNSAVE_INCREMENTAL) {
    if (!findPendingWidget(doc, pending, request.rect)) {
      DVKERR(DVK_ERR_DOES_NOT_EXIST, "The document has no signature field %s", pending->field);
      return DVK_ERR_DOES_NOT_EXIST;
    }
  } else {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocSignPending");
    return DVK_ERR_INVALID_ARG;
  }
  // The request only points at the pending record and at picture, so both must stay alive and
  // unchanged until this call returns.
  const int rc = zpSignFile(&request);
  // The identity signs one field: a later save of the reloaded document signs nothing again.
  if (!rc) dvkErrorClear();
  return rc;
}
