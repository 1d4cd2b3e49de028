// The content layer's part of a document.
#include "content/zpdoccontent.h"


#include "document/zpdoc.h"
#include "pdf/zpfdict.h"
#include "pdf/zpobjarray.h"
#include "runtime/diag.h"

ZPDocContent* zpDocContent(ZPDoc* doc) {
  if (!doc) return nullptr;
  if (!doc->contentPart) doc->contentPart = static_cast<ZPDocContent*>(zpDocMakePart(sizeof(ZPDocContent), "document content"));
  return doc->contentPart;
}

int zpDocShadingWarned(ZPDoc* doc) { return doc ? zpDocContent(doc)->shadingWarned : 0; }

void zpDocSetShadingWarned(ZPDoc* doc) {
  if (doc) zpDocContent(doc)->shadingWarned = 1;
}

int zpDocHasLayers(ZPDoc* doc) {
  if (!doc) return 0;
  if (zpDocContent(doc)->layers) return 1;
  ZPDictEntry* oc = doc->catalog ? zpDictFind(doc->catalog, zpNameIntern("OCProperties")) : nullptr;
  ZPDict* properties = oc ? zpDocGetDict(doc, &oc->value) : nullptr;
  ZPDictEntry* d = properties ? zpDictFind(properties, zpNameIntern("D")) : nullptr;
  ZPDict* config = d ? zpDocGetDict(doc, &d->value) : nullptr;
  ZPDictEntry* order = config ? zpDictFind(config, zpNameIntern("Order")) : nullptr;
  ZPObj* value = !order ? nullptr
                 : order->value.kind == ZPOBJ_REF ? zpDocGetObj(doc, order->value.payload.ref)
                                                  : &order->value;
  int has = value && value->kind == ZPOBJ_ARRAY ? 1 : 0;
  // The look-up only probes: a missing or damaged configuration is no error of the caller's.
  if (!has) dvkErrorClear();
  return has;
}

int zpDocSetFittingFontSize(ZPDoc* doc, int on) {
  if (!doc) return 0;
  int was = zpDocContent(doc)->fittingFontSize;
  zpDocContent(doc)->fittingFontSize = on ? 1 : 0;
  return was;
}

// Asked of a const document: the part is not made for the answer.
int zpDocIsFittingFontSize(const ZPDoc* doc) { return doc && doc->contentPart ? doc->contentPart->fittingFontSize : 0; }

int zpDocInOCRCorrectionMode(ZPDoc* doc) { return doc ? zpDocContent(doc)->ocrCorrection : 0; }
