// Link annotations and their actions: creating links, their action dictionaries and targets (web
// address, file, page destination, NewWindow), the action kind, and the link under a rectangle.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "annots/zpannot.h"
#include "annots/zpannot_internal.h"
#include "document/zpdocapi.h"
#include "document/zpdoc_pagemap.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/quad.h"

namespace {

// Shared by the functions below that take a link dictionary, so the message names zpAnnotAddAction
// even when another of them reports it.
constexpr const char* kNotAnnot = "zpAnnotAddAction: Not an annot";

// The action A of a link: NULL with the look-up's error recorded when there is none.
ZPDict* requiredAction(ZPDict* dict) {
  // The setters go through here, so zpAnnotAddAction has to come before them: without an action
  // they fail and create none.
  ZPObj* value = zpDictGet(dict, "A", ZPOBJ_DICT);
  return value ? value->payload.dict : nullptr;
}

// The action, or NULL without an error (for the getters).
ZPDict* probedAction(ZPDict* dict) { return zpDictProbeDict(dict, "A"); }

// Gives NULL for a missing value or one that is no string, which lets the getters pass a look-up's
// result straight in.
char* copyOfString(const ZPObj* value) {
  return value && value->kind == ZPOBJ_STRING ? zpString2char(value->payload.str) : nullptr;
}

// A URI string is 7-bit ASCII: bytes beyond it, controls and blanks are percent-encoded, so that
// an address typed with accented letters or spaces is one that every reader follows.
std::string uriBytes(const char* address) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Reading the bytes as unsigned keeps those above 127 from turning negative and passing for
  // controls.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(address); *p; p++) {
    // A blank (32) becomes %20, and an e with an acute accent, C3 A9 in UTF-8, becomes %C3%A9. The
    // percent sign itself passes unchanged, so an address that is already encoded is not encoded
    // twice.
    if (*p <= 32 || *p >= 127) {
      out += '%';
      out += kHex[*p >> 4];
      out += kHex[*p & 15];
    } else {
      out += static_cast<char>(*p);
    }
  }
  return out;
}

// Writes D of the link's action: the target page's reference, the fit name, the numbers as reals.
int setDestination(ZPDoc* doc, ZPDict* dict, int32_t targetPage, const char* fit, const float* numbers, int n) {
  // Without a document nothing is written and the result is 0, which is why the public setters
  // below complain about missing points only when doc is set.
  if (!doc) return 0;
  if (!dict) return zpAnnotError(DVK_ERR_TYPE_CHECK, kNotAnnot);
  ZPDict* action = requiredAction(dict);
  if (!action) return dvkErrorCodeOr(DVK_ERR_MISSING_KEY);
  // Checked before anything is built, since a PDF number cannot express infinity or NaN.
  for (int i = 0; i < n; i++)
    if (!std::isfinite(numbers[i])) return zpAnnotError(DVK_ERR_INVALID_ARG, "Destination position is not finite");
  // The page map gives the page's object whether or not its record is loaded.
  const uint32_t page = targetPage >= 0 && targetPage < zpDocGetPageCount(doc) ? zpDocGetPageRef(doc, targetPage) : 0;
  if (!page) return zpAnnotError(DVK_ERR_OUT_OF_RANGE, "Bad page number for destination");
  // Two places for the page and the fit name, then the numbers: Fit makes an array of 2, XYZ of 5
  // and FitR of 6.
  ZPArray* array = zpAnnotNewArray(doc, 2 + n);
  if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPObj item;
  int rc = zpArraySet(array, 0, zpObjSetRef(page, &item));
  if (!rc) rc = zpArraySet(array, 1, zpObjSetName(fit, &item));
  for (int i = 0; i < n && !rc; i++) rc = zpArraySet(array, 2 + i, zpObjSetReal(numbers[i], &item));
  // The array goes into the action only once every item is set, so a failure on the way leaves the
  // earlier D in place.
  if (!rc) rc = zpDictPutArray(action, "D", array);
  if (!rc) zpDocSetModified(doc);
  return rc;
}

}  // namespace

// Gives a visible link without a target: the caller still has to add an action or destination, and
// to put the dictionary among a page's annotations, as neither is done here.
ZPDict* zpPageCreateLinkAnnot(ZPDoc* doc, const ZPRect* rect) {
  if (!doc || !rect) {
    zpAnnotError(DVK_ERR_INVALID_ARG, "zpPageCreateLinkAnnot: no document or rectangle");
    return nullptr;
  }
  ZPDict* dict = zpDictCreateIndirect(doc);
  if (!dict) return nullptr;
  ZPArray* colour = zpAnnotNewArray(doc, 3);
  ZPArray* border = zpAnnotNewArray(doc, 3);
  if (!colour || !border) return nullptr;
  ZPObj item;
  for (int i = 0; i < 3; i++) {
    zpArraySet(colour, i, zpObjSetInt(0, &item));
    // Border becomes [0 0 1], square corners and a line one unit wide, while C becomes [0 0 0],
    // black.
    zpArraySet(border, i, zpObjSetInt(i == 2 ? 1 : 0, &item));
  }
  if (zpDictPutName(dict, "Type", "Annot") || zpDictPutArray(dict, "C", colour) || zpDictPutName(dict, "H", "I") ||
      zpAnnotNewRect(doc, dict, rect) || zpDictPutArray(dict, "Border", border) ||
      zpDictPutName(dict, "Subtype", "Link"))
    return nullptr;
  return dict;
}

// The action is an indirect object of its own, which the annotation refers to. S is stored before
// A is set, so the annotation never points at an action without a kind. The kind is not compared
// with the target set later; choosing a matching one is up to the caller.
ZPDict* zpAnnotAddAction(ZPDict* dict, const char* kindName) {
  if (!dict || !kindName || !dict->doc) {
    zpAnnotError(DVK_ERR_TYPE_CHECK, kNotAnnot);
    return nullptr;
  }
  ZPDict* action = zpDictCreateIndirect(dict->doc);
  if (!action || zpDictPutName(action, "S", kindName) || zpDictPutRef(dict, "A", zpDictGetID(action))) return nullptr;
  return action;
}

int zpAnnotSetURL(ZPDict* dict, const char* address) {
  if (!dict || !address) return zpAnnotError(DVK_ERR_TYPE_CHECK, kNotAnnot);
  ZPDict* action = requiredAction(dict);
  if (!action) return dvkErrorCodeOr(DVK_ERR_MISSING_KEY);
  std::string uri = uriBytes(address);
  if (uri.find("://") == std::string::npos && uri.find("mailto:") == std::string::npos) uri = "http://" + uri;
  ZPString* string = zpAnnotNewBytes(dict->doc, uri.data(), uri.size());
  if (!string) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = zpDictPutString(action, "URI", string);
  if (!rc) zpDocSetModified(dict->doc);
  return rc;
}

// S is not consulted: a URI string is returned whatever kind the action claims to be.
char* zpAnnotGetURL(ZPDict* dict) { return copyOfString(zpDictProbe(probedAction(dict), "URI")); }

bool zpAnnotHasURL(ZPDict* dict) {
  ZPObj* value = zpDictProbe(probedAction(dict), "URI");
  return value && value->kind == ZPOBJ_STRING;
}

int zpAnnotSetFile(ZPDict* dict, const char* path) {
  if (!dict || !path) return zpAnnotError(DVK_ERR_TYPE_CHECK, kNotAnnot);
  ZPDict* action = requiredAction(dict);
  if (!action) return dvkErrorCodeOr(DVK_ERR_MISSING_KEY);
  std::string file = path;
  // PDF file specifications separate folders with a forward slash, so a path typed with
  // backslashes is converted.
  for (char& c : file)
    if (c == '\\') c = '/';
  ZPString* bytes = zpAnnotNewBytes(dict->doc, file.data(), file.size());
  if (!bytes) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc;
  // An action whose F is already a file specification dictionary keeps it, and both names inside
  // are updated together, so that UF does not go on naming the old file. Otherwise F becomes a
  // plain string.
  if (ZPDict* spec = zpDictProbeDict(action, "F")) {
    // UF is a text string: the UTF-8 path is written as one, never as raw bytes.
    ZPString* text = zpStringCreateFromUTF8(zpDocFile(dict->doc)->pool, file.c_str());
    if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    rc = zpDictPutString(spec, "F", bytes);
    if (!rc) rc = zpDictPutString(spec, "UF", text);
  } else {
    rc = zpDictPutString(action, "F", bytes);
  }
  if (!rc) zpDocSetModified(dict->doc);
  return rc;
}

char* zpAnnotGetFile(ZPDict* dict) {
  ZPObj* file = zpDictProbe(probedAction(dict), "F");
  if (!file) return nullptr;
  if (file->kind == ZPOBJ_STRING) return copyOfString(file);
  if (file->kind != ZPOBJ_DICT) return nullptr;
  // UF is preferred because it is a Unicode text string, whereas F is plain bytes; F answers when
  // UF is missing or cannot be read as text.
  if (char* unicode = zpAnnotUTF8Of(zpDictProbe(file->payload.dict, "UF"))) return unicode;
  return copyOfString(zpDictProbe(file->payload.dict, "F"));
}

// Tests presence alone, so it can be true where zpAnnotGetFile finds no name, as with a dictionary
// that has neither UF nor F.
bool zpAnnotHasFile(ZPDict* dict) { return zpDictProbe(probedAction(dict), "F") != nullptr; }

char* zpAnnotGetLinkTarget(ZPDict* dict) {
  // The web address wins when an action holds both, and the file is looked up only when there is
  // no address.
  char* url = zpAnnotGetURL(dict);
  return url ? url : zpAnnotGetFile(dict);
}

// Three states: 0 for no entry, or one that is not a boolean, 1 for true and 2 for false.
// zpAnnotSetNewWindow takes the same values, so a result can be handed back to it unchanged.
int zpAnnotGetNewWindow(ZPDict* dict) {
  ZPObj* value = zpDictProbe(dict, "NewWindow");
  if (!value || value->kind != ZPOBJ_BOOL) return 0;
  return value->payload.i ? 1 : 2;
}

void zpAnnotSetNewWindow(ZPDict* dict, int value) {
  if (!dict) return;
  if (value == 0)
    zpAnnotRemoveKey(dict, "NewWindow");
  else
    zpDictPutBool(dict, "NewWindow", value == 1);
}

int zpAnnotSetGoToFit(ZPDoc* doc, ZPDict* dict, int32_t targetPage) {
  return setDestination(doc, dict, targetPage, "Fit", nullptr, 0);
}

int zpAnnotSetGoToXYZ(ZPDoc* doc, ZPDict* dict, int32_t targetPage, const ZPPoint* point, float zoom) {
  if (doc && !point) return zpAnnotError(DVK_ERR_INVALID_ARG, "zpAnnotSetGoToXYZ: no point");
  const float numbers[3] = {point ? point->x : 0, point ? point->y : 0, zoom};
  return setDestination(doc, dict, targetPage, "XYZ", numbers, 3);
}

int zpAnnotSetGoToFitR(ZPDoc* doc, ZPDict* dict, int32_t targetPage, const ZPPoint* topLeft,
                       const ZPPoint* bottomRight) {
  if (doc && (!topLeft || !bottomRight)) return zpAnnotError(DVK_ERR_INVALID_ARG, "zpAnnotSetGoToFitR: no corner");
  // FitR wants left, bottom, right, top. Corners (10, 90) and (60, 20) give 10, 20, 60, 90.
  const float numbers[4] = {topLeft ? topLeft->x : 0, bottomRight ? bottomRight->y : 0,
                            bottomRight ? bottomRight->x : 0, topLeft ? topLeft->y : 0};
  return setDestination(doc, dict, targetPage, "FitR", numbers, 4);
}

// A Type entry, when present, must be Annot and the subtype is then not looked at; without Type,
// the Subtype must be Link. NULL does not always come with an error: a null dictionary, a missing
// Subtype and an action whose S is no name record none here.
ZPName* zpAnnotGetActionType(ZPDict* dict) {
  if (!dict) return nullptr;
  if (ZPObj* type = zpDictProbe(dict, "Type")) {
    if (!zpAnnotNameIs(type, "Annot")) {
      zpAnnotError(DVK_ERR_TYPE_CHECK, "Not an annotation");
      return nullptr;
    }
  } else {
    ZPObj* subtype = zpDictProbe(dict, "Subtype");
    if (!subtype) return nullptr;
    if (!zpAnnotNameIs(subtype, "Link")) {
      zpAnnotError(DVK_ERR_TYPE_CHECK, "Not a link annotation");
      return nullptr;
    }
  }
  // An action takes precedence over Dest, even when its S is unusable.
  if (ZPDict* action = probedAction(dict)) {
    ZPObj* kind = zpDictProbe(action, "S");
    return kind && kind->kind == ZPOBJ_NAME ? kind->payload.name : nullptr;
  }
  // A link with a bare destination jumps within the document, so it is reported as if it had a
  // GoTo action.
  if (zpDictProbe(dict, "Dest")) return zpNameIntern("GoTo");
  zpAnnotError(DVK_ERR_SYNTAX, "Not a valid annot (no dest or action)");
  return nullptr;
}

// The comparison is exact and case-sensitive, and kinds outside the table, such as Named or
// JavaScript, give false.
bool zpAnnotIsLinkOrBox(ZPDict* dict) {
  static constexpr const char* kKinds[] = {"GoTo",           "GoToR",           "URI",
                                           "Launch",         "Dravik Image Box", "Dravik Table Box",
                                           "Dravik Crop Box", "Dravik Area Box", "Dravik Zone Box",
                                           "Dravik Order Box"};
  ZPName* kind = zpAnnotGetActionType(dict);
  if (!kind) return false;
  for (const char* k : kKinds)
    if (strcmp(kind->text, k) == 0) return true;
  return false;
}

// Picks the annotation that covers the largest share of rect, provided it covers more than half.
// The share is measured against rect, not the annotation: a large link around rect qualifies,
// while a small one lying wholly inside it may not.
ZPDict* zpPageFindAnnotAt(ZPPage* page, const ZPRect* rect) {
  const int32_t count = zpPageGetAnnotCount(page);
  if (count == 0 || !rect) return nullptr;
  ZPRect wanted = *rect;
  dvkRectNormalise(&wanted);
  const double area = dvkRectArea(&wanted);
  // Written as a negated test so that a NaN area is turned away along with an empty one; area is a
  // divisor below.
  if (!(area > 0)) return nullptr;
  ZPDict* best = nullptr;
  double bestOverlap = 0;
  for (int32_t i = 0; i < count; i++) {
    // An entry that is no dictionary is passed over: the links after it are still links.
    ZPDict* dict = zpPageGetAnnot(page, i);
    if (!dict || !zpAnnotIsLinkOrBox(dict)) continue;
    ZPRect box, overlap;
    if (zpAnnotGetRect(dict, &box) || !dvkRectIntersect(&overlap, &box, &wanted)) continue;
    const double d = dvkRectArea(&overlap);
    // With a wanted area of 100, an overlap of 40 is passed over, 60 is taken and a later 80
    // replaces it. The comparison is strict, so of two equal overlaps the earlier entry stays.
    if (100.0 / area * d > 50 && d > bestOverlap) {
      best = dict;
      bestOverlap = d;
    }
  }
  return best;
}
