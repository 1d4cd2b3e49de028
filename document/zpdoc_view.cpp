// View settings and the open action of a document.
#include "document/zpdoc_view.h"

#include <cstring>

#include "document/zpdocapi.h"
#include "document/zpdoc_pagemap.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpobjarray.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"

namespace {

// The catalog value under key, references resolved; NULL without recording an error.
ZPObj* catalogValue(ZPDoc* doc, const char* key) {
  ZPDictEntry* entry = zpDocGetCatalog(doc) ? zpDictFind(zpDocGetCatalog(doc), zpNameIntern(key)) : nullptr;
  if (!entry) return nullptr;
  if (entry->value.kind == ZPOBJ_REF) return zpDocGetObj(doc, entry->value.payload.ref);
  return &entry->value;
}

// A missing value and a value of another kind both give NULL, so a caller can pass the result of
// catalogValue straight in and test a single pointer.
const char* nameOf(const ZPObj* value) {
  return value && value->kind == ZPOBJ_NAME ? zpNameGetStr(value->payload.name) : nullptr;
}

// A null or otherwise non-numeric operand counts as 0. The zoom of [page /XYZ null null null] thus
// becomes 0, which zpDocGetOpenView reports as 1.
float number(const ZPObj* value) {
  return value && (value->kind == ZPOBJ_INT || value->kind == ZPOBJ_REAL) ? zpObjGetReal(value) : 0.0f;
}

// Reads the catalog on each call, so it sees a mode that zpDocSetOpenView has just written. The
// numbers are the indexes of the names array in that function, and the two must change together.
// An absent entry and an unknown name both give 0.
int32_t catalogPageMode(ZPDoc* doc) {
  const char* mode = nameOf(catalogValue(doc, "PageMode"));
  if (!mode) return 0;
  if (strcmp(mode, "UseOutlines") == 0) return 1;
  if (strcmp(mode, "UseThumbs") == 0) return 2;
  if (strcmp(mode, "UseAttachments") == 0) return 3;
  if (strcmp(mode, "UseOC") == 0) return 4;
  return 0;
}

// Resolves an explicit destination array [page /Kind ...] into a record; NULL when it does not
// resolve (a page that is not in the document, an unknown kind).
ZPViewDest* resolveArray(ZPDoc* doc, ZPArray* array) {
  if (!array || array->count < 2) return nullptr;
  const ZPObj& target = array->items[0];
  int32_t page = -1;
  if (target.kind == ZPOBJ_REF)
    page = zpDocGetPageIndexOfRef(doc, target.payload.ref);
  else if (target.kind == ZPOBJ_INT)  // a page number, as remote destinations give it
    page = target.payload.i;
  // The initial -1 also ends here, so a target that is neither a reference nor an integer is
  // refused along with an index outside the page map.
  if (page < 0 || page >= zpDocPageMapCount(doc)) return nullptr;
  const char* kind = nameOf(&array->items[1]);
  if (!kind) return nullptr;
  // Operands may be left off the end of the array: with [page /XYZ 10], arg(2) is 10 while arg(3)
  // and arg(4) are 0, and nothing is read past count.
  auto arg = [&](int32_t i) { return i < array->count ? number(&array->items[i]) : 0.0f; };
  ZPViewDest dest{};
  dest.page = page;
  if (strcmp(kind, "Fit") == 0 || strcmp(kind, "FitB") == 0 || strcmp(kind, "FitV") == 0 ||
      strcmp(kind, "FitBV") == 0) {
    dest.fitKind = ZPVIEW_FIT;
  } else if (strcmp(kind, "XYZ") == 0) {
    dest.fitKind = ZPVIEW_XYZ;
    dest.rect.left = arg(2);
    dest.rect.top = arg(3);
    dest.zoom = arg(4);
  } else if (strcmp(kind, "FitR") == 0) {
    dest.fitKind = ZPVIEW_FITR;
    // The array holds left, bottom, right, top at 2 to 5, but ZPRect starts with the top: [page
    // /FitR 10 20 200 300] becomes ZPRect{300, 10, 20, 200}.
    dest.rect = ZPRect{arg(5), arg(2), arg(3), arg(4)};
  } else if (strcmp(kind, "FitBH") == 0) {
    dest.fitKind = ZPVIEW_FITBH;
    dest.rect.top = arg(2);
  } else if (strcmp(kind, "FitH") == 0) {
    dest.fitKind = ZPVIEW_FITH;
    dest.rect.top = arg(2);
  } else {
    return nullptr;
  }
  // The record lives as long as the document: its pool frees it.
  auto* record = static_cast<ZPViewDest*>(dvkChainAlloc(zpDocFile(doc)->pool, sizeof(ZPViewDest)));
  if (!record) return nullptr;
  *record = dest;
  return record;
}

}  // namespace

int zpDocLoadOpenAction(ZPDoc* doc) {
  ZPDocView* view = zpDocView(doc);
  if (!doc) return 0;
  // Cleared before anything is read, so that a reload whose action is gone, unusable or of another
  // kind does not keep the previous view.
  view->openView = nullptr;
  ZPObj* action = catalogValue(doc, "OpenAction");
  if (!action) return 0;
  // The entry comes in two forms: a bare destination array, handled here, or an action dictionary
  // whose D holds the same kind of array.
  if (action->kind == ZPOBJ_ARRAY) {
    ZPViewDest* dest = resolveArray(doc, action->payload.array);
    if (dest) dest->destKind = 2;
    view->openView = dest;
    // A destination that does not resolve is not a load failure: the view stays NULL, and an error
    // recorded while resolving must not reach the caller.
    dvkErrorClear();
    return 0;
  }
  if (action->kind != ZPOBJ_DICT) return 0;
  ZPDict* dict = action->payload.dict;
  // Type is optional, so its presence is tested before it is fetched. When present it must be the
  // name Action; anything else makes the dictionary count as no open action, with result 0.
  ZPObj* type = zpDictFind(dict, zpNameIntern("Type")) ? zpDictGet(dict, "Type", ZPOBJ_NAME) : nullptr;
  if (zpDictFind(dict, zpNameIntern("Type")) && (!type || strcmp(nameOf(type), "Action") != 0)) {
    dvkErrorClear();
    return 0;
  }
  ZPObj* s = zpDictGet(dict, "S", ZPOBJ_NAME);
  // A dictionary without a usable S gives an error code, unlike the other forms that are passed
  // over, and zpDocLoadViewSettings hands that code on.
  if (!s) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (strcmp(nameOf(s), "GoTo") != 0) return 0;
  ZPObj* d = zpDictFind(dict, zpNameIntern("D")) ? zpDictGet(dict, "D", ZPOBJ_ARRAY) : nullptr;
  // Named destinations need the document's name tree; an unresolved destination opens on page 1.
  ZPViewDest* dest = d ? resolveArray(doc, d->payload.array) : nullptr;
  if (dest) dest->destKind = 2;
  view->openView = dest;
  dvkErrorClear();
  return 0;
}

int zpDocLoadViewSettings(ZPDoc* doc) {
  if (!doc) return 0;
  // The open action must be loaded first, because the PageLayout step below changes the view
  // record it leaves behind.
  int rc = zpDocLoadOpenAction(doc);
  if (rc) return rc;
  const char* mode = nameOf(catalogValue(doc, "PageMode"));
  zpDocView(doc)->pageMode = 0;
  if (mode && strcmp(mode, "UseOutlines") == 0) zpDocView(doc)->pageMode = 1;
  if (mode && strcmp(mode, "UseOC") == 0) zpDocView(doc)->pageMode = 4;
  if (mode && strcmp(mode, "UseThumbs") == 0) zpDocView(doc)->pageMode = 2;
  ZPObj* prefs = catalogValue(doc, "ViewerPreferences");
  if (prefs && prefs->kind == ZPOBJ_DICT) {
    ZPDictEntry* hide = zpDictFind(prefs->payload.dict, zpNameIntern("HideToolbar"));
    if (hide && hide->value.kind == ZPOBJ_BOOL) zpDocView(doc)->hideToolbar = hide->value.payload.i ? 1 : 0;
  }
  const char* layout = nameOf(catalogValue(doc, "PageLayout"));
  // With an open view the two-page wish replaces the view's fit kind and keeps its page; without
  // one there is no record to change, so pageLayout carries the wish as 6.
  if (layout && (strcmp(layout, "TwoPageLeft") == 0 || strcmp(layout, "TwoPageRight") == 0)) {
    if (auto* view = zpDocView(doc)->openView)
      view->fitKind = ZPVIEW_TWO_PAGE;
    else
      zpDocView(doc)->pageLayout = 6;
  }
  return 0;
}

void zpDocGetOpenView(ZPDoc* doc, int32_t* page, int32_t* fitKind, float* zoom, int32_t* pageMode) {
  int32_t p = 0, kind = 0, mode = 0;
  float z = 1.0f;
  if (doc) {
    if (auto* view = zpDocView(doc)->openView) {
      p = view->page;
      kind = view->fitKind;
      // A zoom of 0 in an XYZ destination sets no scale, so the caller gets the default 1 instead
      // of 0.
      if (kind == ZPVIEW_XYZ && view->zoom > 0.0f) z = view->zoom;
    }
    mode = catalogPageMode(doc);
  }
  if (page) *page = p;
  if (fitKind) *fitKind = kind;
  if (zoom) *zoom = z;
  if (pageMode) *pageMode = mode;
}

int zpDocSetOpenView(ZPDoc* doc, int32_t page, int32_t fitKind, float zoom, int32_t pageMode) {
  if (!doc || !zpDocGetCatalog(doc)) return DVK_ERR_CANCEL;
  auto* view = zpDocView(doc)->openView;
  // The zoom is part of an XYZ destination only; the other kinds do not hold one.
  bool sameZoom = fitKind != ZPVIEW_XYZ || (view && view->zoom == zoom);
  // Compares the request with the loaded record. With page 2 and ZPVIEW_FIT loaded, asking for the
  // same page and kind with zoom 1.5 is no change, since the zoom counts for XYZ alone.
  bool actionChanged = !(view && view->fitKind == fitKind && sameZoom && view->page == page);
  if (actionChanged) {
    // The page is checked before the catalog is touched, so a bad page number leaves the document
    // as it was.
    uint32_t pageRef = zpDocGetPageRef(doc, page);
    if (!pageRef) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "Bad pagenumber");
      return DVK_ERR_OUT_OF_RANGE;
    }
    ZPDict* action = zpDictCreateIndirect(doc);
    ZPArray* dest = action ? zpArrayCreate(doc, 0) : nullptr;
    if (!dest) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    ZPObj value;
    ZPObj null{};
    int rc = zpDictPutRef(zpDocGetCatalog(doc), "OpenAction", action->id);
    if (!rc) rc = zpDictPutName(action, "S", "GoTo");
    // A single-page view must drop a two-page or two-column PageLayout from the catalog. Otherwise
    // a TwoPageLeft left behind would turn the view back into two pages at the next load.
    if (!rc && fitKind != ZPVIEW_TWO_PAGE) {
      const char* layout = nameOf(catalogValue(doc, "PageLayout"));
      if (layout && (strcmp(layout, "TwoColumnLeft") == 0 || strcmp(layout, "TwoColumnRight") == 0 ||
                     strcmp(layout, "TwoPageLeft") == 0 || strcmp(layout, "TwoPageRight") == 0))
        zpDictRemove(zpDocGetCatalog(doc), zpNameIntern("PageLayout"));
      zpDocView(doc)->pageLayout = 0;
    }
    if (!rc) rc = zpArrayAppend(dest, zpObjSetRef(pageRef, &value));
    switch (fitKind) {
      case ZPVIEW_FIT:
        if (!rc) rc = zpArrayAppend(dest, zpObjSetName("Fit", &value));
        break;
      case ZPVIEW_FITBH:
      case ZPVIEW_FITH:
        if (!rc) rc = zpArrayAppend(dest, zpObjSetName(fitKind == ZPVIEW_FITBH ? "FitBH" : "FitH", &value));
        // A null coordinate leaves the position to the viewer; read back through resolveArray it
        // gives 0.
        if (!rc) rc = zpArrayAppend(dest, &null);
        break;
      // XYZ, the two-page view and any kind without a case of its own are written as [page /XYZ
      // null null zoom]. The two-page view writes zoom 0 and is told apart by the PageLayout
      // entry.
      default:
        if (!rc) rc = zpArrayAppend(dest, zpObjSetName("XYZ", &value));
        if (!rc) rc = zpArrayAppend(dest, &null);
        if (!rc) rc = zpArrayAppend(dest, &null);
        if (!rc) rc = zpArrayAppend(dest, zpObjSetReal(fitKind == ZPVIEW_TWO_PAGE ? 0.0f : zoom, &value));
        if (!rc && fitKind == ZPVIEW_TWO_PAGE)
          rc = zpDictPutName(zpDocGetCatalog(doc), "PageLayout", "TwoPageLeft");
        break;
    }
    if (!rc) rc = zpDictPutArray(action, "D", dest);
    // Loading the action again replaces the view record, so that the next call compares its
    // request with what the catalog now says.
    if (!rc) rc = zpDocLoadOpenAction(doc);
    if (rc) return rc;
    // The record read back says XYZ; the two-page request is what the caller asked for.
    if (fitKind == ZPVIEW_TWO_PAGE)
      if (auto* reread = zpDocView(doc)->openView) reread->fitKind = ZPVIEW_TWO_PAGE;
  }
  bool modeChanged = catalogPageMode(doc) != pageMode;
  if (modeChanged) {
    static const char* const names[] = {nullptr, "UseOutlines", "UseThumbs", "UseAttachments", "UseOC"};
    // Mode 0 has no name: it is expressed by removing the entry. If there is none to remove, as
    // with mode 7 on a catalog without PageMode, nothing was written and the change is taken back.
    if (pageMode >= 1 && pageMode <= 4) {
      int rc = zpDictPutName(zpDocGetCatalog(doc), "PageMode", names[pageMode]);
      if (rc) return rc;
    } else if (zpDictFind(zpDocGetCatalog(doc), zpNameIntern("PageMode"))) {
      zpDictRemove(zpDocGetCatalog(doc), zpNameIntern("PageMode"));
    } else {
      modeChanged = false;
    }
  }
  // The document is marked modified only when the catalog was written; a request that matches the
  // present state ends here with the code for no change.
  if (!actionChanged && !modeChanged) return DVK_ERR_CANCEL;
  zpDocSetModified(doc);
  return 0;
}

ZPViewDest* zpDocGetOpenViewRecord(ZPDoc* doc) { return doc ? zpDocView(doc)->openView : nullptr; }
int32_t zpDocGetPageLayout(ZPDoc* doc) { return doc ? zpDocView(doc)->pageLayout : 0; }
// Gives the mode stored by zpDocLoadViewSettings, whereas zpDocGetOpenView reads the catalog
// afresh.
int32_t zpDocGetPageMode(ZPDoc* doc) { return doc ? zpDocView(doc)->pageMode : 0; }
