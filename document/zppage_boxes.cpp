// Page boxes, rotation and resources: inherited page attributes, box arrays, resizing, the
// quarter-turn transform of a rotated page and resource look-up through forms and ancestors.
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_set>

#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "document/zprecordhooks.h"
#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf/zputils.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/visitedset.h"
#include "runtime/gstr.h"

namespace {

// The forms the contents are reading now (innermost last), whose resources the page's look-ups
// see: the content layer keeps them (its openForms hook); none without it.
struct OpenForms {
  ZPDict** forms = nullptr;
  int32_t* top = nullptr;  // the innermost's index, -1 when none
  // top points at the hook's own index, so the count is read afresh on each call: an index of -1
  // gives 0 and an index of 2 gives 3.
  int32_t count() const { return forms && top ? *top + 1 : 0; }
};

// The caller gets the live index through top, not a copy. Writing -1 to it, as zpPageSetRotation
// does, closes the open forms for later look-ups too.
OpenForms openForms(ZPPage* page) {
  OpenForms open;
  open.forms = zpPageHooksOpenForms(page, &open.top);
  return open;
}

// The /Parent of a node, resolved; NULL at the root.
ZPDict* parentOf(ZPDict* dict) {
  static const ZPName* const parent = zpNameIntern("Parent");
  ZPDictEntry* entry = zpDictFind(dict, parent);
  if (!entry) return nullptr;
  return zpDocGetDict(dict->doc, &entry->value);
}

// Reads four numbers [left bottom right top] into a rectangle.
int rectFromArray(ZPRect* rect, ZPArray* array) {
  // The numbers are gathered here first, so a failure on one element leaves the caller's rectangle
  // untouched.
  float v[4];
  for (int i = 0; i < 4; i++) {
    int rc = getRealFromObj(&v[i], zpArrayGet(array, i));
    if (rc) return rc;
  }
  rect->left = v[0];
  rect->bottom = v[1];
  rect->right = v[2];
  rect->top = v[3];
  return 0;
}

// Needs an array with slots 0 to 3: callers pass one made for four elements or one whose count has
// been checked. The order written is left, bottom, right, top, which is not the member order of
// ZPRect.
void fillBoxArray(ZPArray* array, const ZPRect* rect) {
  ZPObj value;
  zpArraySet(array, 0, zpObjSetReal(rect->left, &value));
  zpArraySet(array, 1, zpObjSetReal(rect->bottom, &value));
  zpArraySet(array, 2, zpObjSetReal(rect->right, &value));
  zpArraySet(array, 3, zpObjSetReal(rect->top, &value));
}

// Returns the entry as it is stored, so the result may still be a reference; zpPageFindResourceIn
// resolves it after it has finished searching.
ZPObj* lookupResource(ZPDict* resources, const char* category, const char* name) {
  if (!resources) return nullptr;
  ZPObj* group = zpDictGet(resources, category, ZPOBJ_DICT);
  if (!group) return nullptr;
  ZPDictEntry* entry = zpDictFind(group->payload.dict, zpNameIntern(name));
  return entry ? &entry->value : nullptr;
}

// The pointer to member lets the four getters below share one body. Without a page the output
// becomes a zeroed rectangle, so a caller that passes out always gets defined numbers.
ZPRect* copyBox(ZPPage* page, const ZPRect ZPPage::*box, ZPRect* out) {
  if (!out) return nullptr;
  if (page) {
    *out = page->*box;
  } else {
    dvkRectZero(out);
  }
  return out;
}

}  // namespace

// ---- Inherited attributes and boxes ------------------------------------------------------------

ZPObj* zpPageDictInheritedAttr(ZPDoc* doc, ZPDict* dict, const char* key) {
  // The document must be the one that owns the dictionary, because references met on the way up
  // are resolved against it.
  if (!doc || !dict || !key || zpDictGetDoc(dict) != doc) return nullptr;
  const ZPName* name = zpNameIntern(key);
  DVKVisitedSet seen;
  // The visited set ends the walk when a damaged file has a /Parent chain that loops: with A under
  // B and B under A, the second visit to A fails the insert and the search gives NULL.
  for (ZPDict* node = dict; node && seen.insert(node); node = parentOf(node)) {
    ZPDictEntry* entry = zpDictFind(node, name);
    // An explicit null counts as absent, so the search goes on to the parent. A reference is
    // returned unresolved, and callers that need the target must resolve it themselves.
    if (entry && entry->value.kind != ZPOBJ_NULL) return &entry->value;
  }
  return nullptr;
}

ZPObj* zpPageGetInheritedAttr(ZPPage* page, const char* key) {
  return page ? zpPageDictInheritedAttr(page->doc, page->dict, key) : nullptr;
}

int zpPageReadBox(ZPPage* page, const char* name, ZPRect* out) {
  if (!page) return 0;
  return zpPageDictReadBox(page->doc, page->dict, name, out);
}

// The box may come from an ancestor. The output is written only after every check has passed, so
// on an error the caller keeps its earlier rectangle.
int zpPageDictReadBox(ZPDoc* doc, ZPDict* dict, const char* name, ZPRect* out) {
  if (!name || !out) return 0;
  ZPObj* value = zpPageDictInheritedAttr(doc, dict, name);
  if (value && value->kind == ZPOBJ_REF) value = zpDocGetObj(doc, value->payload.ref);
  // This also catches a reference that resolves to nothing or to a null object, which the
  // inherited look-up accepted because it sees only the reference.
  if (!value || value->kind == ZPOBJ_NULL) {
    DVKERR(DVK_ERR_MISSING_KEY, "/%s", name);
    return DVK_ERR_MISSING_KEY;
  }
  if (value->kind != ZPOBJ_ARRAY) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", zpGStrTr("Wrong type for MediaBox/CropBox"));
    return DVK_ERR_TYPE_CHECK;
  }
  // The count must be exactly four; a shorter array is refused here too, before rectFromArray
  // reads elements 0 to 3.
  if (zpArrayGetCount(value->payload.array) != 4) {
    DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("CropBox/MediaBox has too many elements"));
    return DVK_ERR_SYNTAX;
  }
  ZPRect rect;
  int rc = rectFromArray(&rect, value->payload.array);
  if (rc) return rc;
  // A file may name any two opposite corners. The rectangle is put in order before it is handed
  // out, since later code takes widths as right minus left.
  dvkRectNormalise(&rect);
  *out = rect;
  return 0;
}

ZPRect* zpPageGetMediaBox(ZPPage* page, ZPRect* out) { return copyBox(page, &ZPPage::mediaBox, out); }
ZPRect* zpPageGetCropBox(ZPPage* page, ZPRect* out) { return copyBox(page, &ZPPage::cropBox, out); }
ZPRect* zpPageGetBleedBox(ZPPage* page, ZPRect* out) { return copyBox(page, &ZPPage::bleedBox, out); }
ZPRect* zpPageGetTrimBox(ZPPage* page, ZPRect* out) { return copyBox(page, &ZPPage::trimBox, out); }

void zpPageGetQuadSpace(ZPPage* page, DVKQuadSpace* out) {
  if (!out) return;
  if (page && page->quadSpace) {
    *out = *page->quadSpace;
  } else {
    memset(out, 0, sizeof(*out));
  }
}

// Puts a new array into the page's own dictionary, so a box inherited from an ancestor stays as it
// is for the other pages. A null rect stands for the current media box. The rectangles in the page
// structure are not changed here; the callers below do that.
int zpPageSetBox(ZPPage* page, const ZPRect* rect, const char* name) {
  if (!page || !page->dict || !name) return 0;
  const ZPRect* box = rect ? rect : &page->mediaBox;
  ZPArray* array = zpArrayCreateInPool(page->doc, 4, zpDocFile(page->doc)->pool);
  if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  fillBoxArray(array, box);
  int rc = zpDictPutArray(page->dict, name, array);
  if (rc) return rc;
  zpDocSetModified(page->doc);
  return 0;
}

// The dictionary is written first, so a failure leaves page->mediaBox and the quad space as they
// were. With a null rect the current box is written out as the page's own entry.
int zpPageSetMediaBox(ZPPage* page, const ZPRect* rect) {
  if (!page) return 0;
  int rc = zpPageSetBox(page, rect, "MediaBox");
  if (rc) return rc;
  if (rect) page->mediaBox = *rect;
  // The quad space takes its width and height from the media box and would keep the old size
  // without this refill.
  zpPageFillQuadSpace(page->quadSpace, &page->mediaBox, page->quarterTurns);
  return 0;
}

int zpPageSetCropBox(ZPPage* page, const ZPRect* rect) {
  if (!page) return 0;
  int rc = zpPageSetBox(page, rect, "CropBox");
  if (rc) return rc;
  // Mirrors what zpPageSetBox stored for a null rect. The quad space needs no refill because it
  // depends on the media box and the rotation, not on the crop box.
  page->cropBox = rect ? *rect : page->mediaBox;
  return 0;
}

// The crop box goes first: with a null rect it takes the current media box. If the media box then
// fails to be written, the new crop box stays in place.
int zpPageSetCropAndMediaBox(ZPPage* page, const ZPRect* rect, int alsoMedia) {
  int rc = zpPageSetCropBox(page, rect);
  if (rc == 0 && alsoMedia) rc = zpPageSetMediaBox(page, rect);
  return rc;
}

// Unlike zpPageSetBox this reuses the existing array, even one held through a reference, so the
// entry keeps its object. Only the page's own dictionary is searched, not its ancestors, so an
// inherited box gets a new entry here.
int zpPageWriteBoxArray(ZPPage* page, const char* name, const ZPRect* rect) {
  if (!page || !page->dict || !name || !rect) return 0;
  ZPDictEntry* entry = zpDictFind(page->dict, zpNameIntern(name));
  ZPArray* array = nullptr;
  if (entry) {
    ZPObj* value = entry->value.kind == ZPOBJ_REF ? zpDocGetObj(page->doc, entry->value.payload.ref) : &entry->value;
    // An own array too short to hold a box is replaced by a new one.
    if (value && value->kind == ZPOBJ_ARRAY && zpArrayGetCount(value->payload.array) >= 4) array = value->payload.array;
  }
  if (array) {
    fillBoxArray(array, rect);
    return 0;
  }
  array = zpArrayCreateInPool(page->doc, 4, zpDocFile(page->doc)->pool);
  if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  fillBoxArray(array, rect);
  return zpDictPutArray(page->dict, name, array);
}

int zpPageSetAllBoxes(ZPPage* page, const ZPRect* rect) {
  if (!page || !rect) return 0;
  page->mediaBox = *rect;
  page->cropBox = *rect;
  page->bleedBox = *rect;
  page->trimBox = *rect;
  for (const char* name : {"MediaBox", "CropBox", "BleedBox", "TrimBox"}) {
    int rc = zpPageWriteBoxArray(page, name, rect);
    if (rc) return rc;
  }
  zpPageFillQuadSpace(page->quadSpace, &page->mediaBox, page->quarterTurns);
  return 0;
}

namespace {

// Scales what the page draws by fx, fy about (x, y): its content streams are drawn under one more
// matrix. A display list read before is read again when next asked for; one with unsaved edits is
// written into the contents first, so that the edits are scaled too.
int scalePageContents(ZPPage* page, float fx, float fy, float x, float y) {
  if (page->parsed) {
    // The order matters: unsaved edits exist only in the parsed display list, so they must reach
    // the content streams before the list is discarded.
    if (page->editCount != 0) {
      int rc = zpSerialiseRewritePage(page, 1);
      if (rc) return rc;
    }
    zpPageDiscardContents(page);
  }
  std::string before = "q\n";
  // The last two numbers keep the point (x, y) where it is. With fx = 2 and x = 10 the shift is 10
  // - 20 = -10, so a point at 10 lands on 2 * 10 - 10 = 10 again.
  for (float v : {fx, 0.0f, 0.0f, fy, x - x * fx, y - y * fy}) {
    char number[64];
    // PDF numbers have no exponent form and need a point as decimal sign. The fixed format of
    // to_chars gives both whatever the locale, and 64 characters are enough for any finite float.
    auto out = std::to_chars(number, number + sizeof number, v, std::chars_format::fixed);
    before.append(number, out.ec == std::errc() ? out.ptr : number).push_back(' ');
  }
  before += "cm\n";
  // The opening q and the closing Q confine the matrix to the old contents. The newline before Q
  // keeps the operator apart from the last token of the page's own streams.
  return zpPageWrapContents(page, before.c_str(), "\nQ\n");
}

}  // namespace

namespace {

// A new deflated stream of the text.
ZPStream* newTextStream(ZPDoc* doc, const char* text, uint32_t* outRef) {
  return zpStreamCreateDeflated(doc, text, strlen(text), outRef);
}

// The stream a value stands for (a reference resolved), or NULL.
ZPStream* streamOf(ZPDoc* doc, ZPObj* value) {
  if (value && value->kind == ZPOBJ_REF) value = zpDocGetObj(doc, value->payload.ref);
  return value && value->kind == ZPOBJ_STREAM ? value->payload.stream : nullptr;
}

}  // namespace

// Builds a new array of the opening stream, the old contents and the closing stream: /Contents 5 0
// R becomes, for example, [8 0 R 5 0 R 9 0 R]. The page dictionary is changed by the last step
// only, so an earlier failure leaves the page drawing as before.
int zpPageWrapContents(ZPPage* target, const char* before, const char* after) {
  if (!target || !target->dict || !before || !after) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPageWrapContents");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDoc* doc = target->doc;
  uint32_t saveRef = 0, drawRef = 0;
  if (!newTextStream(doc, before, &saveRef) || !newTextStream(doc, after, &drawRef))
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);

  // The page's own streams go between the two, each checked to be a stream.
  ZPArray* array = zpArrayCreateInPool(doc, 0, zpDocFile(doc)->pool);
  if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPObj value{};
  int rc = zpArrayAppend(array, zpObjSetRef(saveRef, &value));
  ZPName* key = zpNameIntern("Contents");
  ZPDictEntry* entry = zpDictFind(target->dict, key);
  ZPObj old = entry ? entry->value : ZPObj{};
  // The stored value and its target are kept apart: the target decides which case applies, while a
  // single stream must enter the array as the original reference.
  ZPObj* resolved = old.kind == ZPOBJ_REF ? zpDocGetObj(doc, old.payload.ref) : &old;
  if (resolved && resolved->kind == ZPOBJ_ARRAY && resolved->payload.array) {
    ZPArray* items = resolved->payload.array;
    for (int32_t i = 0; !rc && i < zpArrayGetCount(items); i++) {
      // The item as stored: a stream goes into the new array by its reference.
      ZPObj* item = &items->items[i];
      // Streams are always indirect objects in PDF, so a direct item cannot be one. A single bad
      // item ends the call before the page dictionary is touched.
      if (item->kind != ZPOBJ_REF || !streamOf(doc, item)) {
        DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("Contents array must contain streams"));
        return DVK_ERR_SYNTAX;
      }
      rc = zpArrayAppend(array, item);
    }
  } else if (resolved && resolved->kind == ZPOBJ_STREAM && old.kind == ZPOBJ_REF) {
    if (!rc) rc = zpArrayAppend(array, &old);
  } else {
    dvkErrorClear();  // no usable contents: the two streams stand alone
  }
  if (!rc) rc = zpArrayAppend(array, zpObjSetRef(drawRef, &value));
  // The new array replaces the entry instead of growing the old one, so an old array object that
  // other pages also refer to keeps its contents.
  if (!rc) rc = zpDictPut(target->dict, key, zpObjSetArray(array, &value));
  return rc;
}

// Mode 0 scales the contents and the boxes together, mode 1 scales the media and crop boxes about
// their centres, and mode 2 moves their bottom edges as seen through the given quad space. Modes 1
// and 2 leave the contents alone. In each mode the bleed and trim boxes are then clipped to the
// new media box.
int zpPageResize(ZPPage* page, ZPSelect* select, float fx, float fy, int mode, const DVKQuadSpace* space, int flags) {
  (void)flags;
  if (!page) return 0;
  if (mode == 0 && select) {
    // Scaling the page's visuals as a selection, with their undo records, comes with the editing
    // layer's transforms; until then only a resize without a selection scales the content.
    return dvkErrorNotInVersion("zpPageResize scaling a selection");
  }
  ZPRect m = page->mediaBox;
  ZPRect c = page->cropBox;
  // Both boxes are mapped before their widths and heights are taken, so on a turned page fy acts
  // on the height as mapped, not on the stored one.
  if (mode == 2) {
    dvkQuadSpaceMapRect(space, &m);
    dvkQuadSpaceMapRect(space, &c);
  }
  ZPRect nm = m;
  ZPRect nc = c;
  float mw = m.right - m.left, mh = m.top - m.bottom;
  float cw = c.right - c.left, ch = c.top - c.bottom;
  switch (mode) {
    case 0:
      // The contents are scaled about the media box's bottom-left corner, the corner that nm
      // keeps. This comes before the boxes change, so a failure here leaves them at their old
      // size.
      if (int rc = scalePageContents(page, fx, fy, m.left, m.bottom)) return rc;
      nm.right = m.left + mw * fx;
      nm.top = m.bottom + mh * fy;
      // The crop box keeps its relative place. With media [0 0 600 800], crop [50 50 550 750] and
      // both factors 0.5, the media box becomes [0 0 300 400] and the crop box [25 25 275 375].
      nc.left = nm.left + (c.left - m.left) * fx;
      nc.right = nc.left + cw * fx;
      nc.bottom = nm.bottom + (c.bottom - m.bottom) * fy;
      nc.top = nc.bottom + ch * fy;
      break;
    case 1: {
      float mx = (m.left + m.right) / 2, my = (m.top + m.bottom) / 2;
      // The members of ZPRect are initialised in the order top, left, bottom, right. For a box
      // from 0 to 600 across and fx = 1.5, the centre is 300 and the new width 900, which gives
      // left -150 and right 750.
      nm = ZPRect{my + mh * fy / 2, mx - mw * fx / 2, my - mh * fy / 2, mx + mw * fx / 2};
      // The crop box grows or shrinks about its own centre, not about the centre of the media box.
      float cx = (c.left + c.right) / 2, cy = (c.top + c.bottom) / 2;
      nc = ZPRect{cy + ch * fy / 2, cx - cw * fx / 2, cy - ch * fy / 2, cx + cw * fx / 2};
      break;
    }
    case 2:
      // The top edge stays and only the bottom one moves; fx has no part in this mode. With the
      // top at 800, a height of 800 and fy = 1.25, the bottom goes to 800 - 1000 = -200.
      nm.bottom = m.top - mh * fy;
      nc.bottom = c.top - ch * fy;
      dvkQuadSpaceRotateRect(space, &nm);
      dvkQuadSpaceRotateRect(space, &nc);
      break;
    default:
      // An unknown mode is refused before a box or the contents have been changed.
      DVKERR(DVK_ERR_INVALID_ARG, "zpPageResize mode %d", mode);
      return DVK_ERR_INVALID_ARG;
  }
  page->mediaBox = nm;
  int rc = zpPageWriteBoxArray(page, "MediaBox", &nm);
  if (rc) return rc;
  page->cropBox = nc;
  rc = zpPageWriteBoxArray(page, "CropBox", &nc);
  if (rc) return rc;
  // Bleed and trim boxes are kept inside the new media box; with the content scaled (mode 0)
  // they are first scaled with it about the media box's bottom-left corner.
  for (ZPRect* box : {&page->bleedBox, &page->trimBox}) {
    // Work is done on a copy because the page's own box is the output of the intersection below. m
    // still holds the old media box, which the scaled offsets are measured from.
    ZPRect b = *box;
    if (mode == 0) {
      float bw = b.right - b.left, bh = b.top - b.bottom;
      b.left = nm.left + (b.left - m.left) * fx;
      b.right = b.left + bw * fx;
      b.bottom = nm.bottom + (b.bottom - m.bottom) * fy;
      b.top = b.bottom + bh * fy;
    }
    dvkRectIntersect(box, &b, &nm);
  }
  rc = zpPageWriteBoxArray(page, "BleedBox", &page->bleedBox);
  if (!rc) rc = zpPageWriteBoxArray(page, "TrimBox", &page->trimBox);
  if (rc) return rc;
  // Must follow the assignment of the new media box, from which the quad space takes its size.
  zpPageFillQuadSpace(page->quadSpace, &page->mediaBox, page->quarterTurns);
  zpDocSetModified(page->doc);
  return 0;
}

// ---- Rotation ----------------------------------------------------------------------------------

int32_t zpPageGetRotate(ZPPage* page) {
  // /Rotate is inheritable, so a value on an ancestor counts when the page has none. The number is
  // returned as stored, without reduction to 0 to 359.
  ZPObj* value = zpPageGetInheritedAttr(page, "Rotate");
  if (value && value->kind == ZPOBJ_REF) value = zpDocGetObj(page->doc, value->payload.ref);
  if (!value) return 0;
  if (value->kind == ZPOBJ_INT) return value->payload.i;
  DVKERR(DVK_ERR_TYPE_CHECK, "%s", zpGStrTr("/Rotate should be integer"));
  return 0;
}

int zpPageGetRotationQuarter(ZPPage* page) {
  // A turn of -90 is the same as 270, so both give 3. A value not listed here counts as no turn.
  switch (zpPageGetRotate(page)) {
    case 90: return 1;
    case 180:
    case -180: return 2;
    case 270:
    case -90: return 3;
    default: return 0;
  }
}

int zpPageSetRotation(ZPPage* page, int32_t degrees) {
  if (!page || !page->dict) return 0;
  if (degrees % 90 != 0) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "Angle must be multiple of 90 degrees");
    return DVK_ERR_OUT_OF_RANGE;
  }
  // The C++ remainder keeps the sign of the dividend, so negative angles need the correction on
  // the next line: -90 stays -90 and becomes 270, while 450 gives 90. The stored value is then one
  // of 0, 90, 180 and 270.
  int32_t stored = degrees % 360;
  if (stored < 0) stored += 360;
  int rc = zpDictPutInt(page->dict, "Rotate", stored);
  if (rc) return rc;
  // Read back from the dictionary, so the new /Rotate must already be stored by the time this line
  // runs.
  page->quarterTurns = static_cast<uint8_t>(zpPageGetRotationQuarter(page));
  // A turned page reads no form any more.
  if (int32_t* top = openForms(page).top) *top = -1;
  // The old block is freed, so a pointer to page->quadSpace taken earlier is no longer valid;
  // zpPageGetQuadSpace hands out a copy instead. If the allocation below fails the field is null,
  // which the functions here that use it check for.
  free(page->quadSpace);
  page->quadSpace = static_cast<DVKQuadSpace*>(dvkCalloc(sizeof(DVKQuadSpace), "zpPageFromDict qs3"));
  if (!page->quadSpace) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  zpPageFillQuadSpace(page->quadSpace, &page->mediaBox, page->quarterTurns);
  zpDocSetModified(page->doc);
  return 0;
}

// The angle is absolute: two calls with 90 leave the page at 90, not at 180.
int zpPageRotate(ZPPage* page, int32_t degrees) { return zpPageSetRotation(page, degrees); }

// Returns a newly allocated array of count angles in the order of the pages given; the caller
// frees it. One page that cannot be opened makes the whole call return NULL, with no partial
// result.
int32_t* zpPageRangeGetRotationAngles(ZPDoc* doc, const int32_t* pages, int32_t count, int kind) {
  if (!doc || !pages || count <= 0) return nullptr;
  auto* angles = static_cast<int32_t*>(dvkMalloc(static_cast<size_t>(count) * sizeof(int32_t), "zpPageRangeGetRotationAngles"));
  if (!angles) return nullptr;
  static const int32_t base[] = {270, 90, 180};
  DVKProgress* progress = zpGetTLocalProgress();
  for (int32_t i = 0; i < count; i++) {
    dvkProgressMessage(progress, 0, zpGStrTr("Getting angles for page %d"), i + 1);
    ZPPage* page = zpDocGetPage(doc, pages[i]);
    if (!page) {
      dvkProgressMessage(progress, 0, "%s", "");
      free(angles);
      return nullptr;
    }
    int q = page->quarterTurns;
    // A kind of 0, 1 or 2 adds its base angle to the page's own turn, and other kinds give the
    // turn alone. Kind 0 on a page with one quarter turn gives (270 + 90) % 360 = 0.
    angles[i] = (kind >= 0 && kind <= 2 ? base[kind] + 90 * q : 90 * q) % 360;
    // Each page opened by zpDocGetPage is released within the same pass, so a long range does not
    // keep its pages held.
    zpPageRelease(page);
  }
  dvkProgressMessage(progress, 0, "%s", "");
  return angles;
}

// Moves the page's centre to the origin, turns it, and moves it to the centre of the turned page.
// For a box [0 0 600 800] and one quarter turn, (0, 0) goes to (-300, -400), then (-400, 300),
// then (0, 600): the bottom-left corner becomes the top-left one of an 800 by 600 page.
void zpPageGetRotationMatrix(ZPPage* page, ZPMatrix* out) {
  if (!out) return;
  zpMatrixSetIdentity(out);
  if (!page || page->quarterTurns == 0) return;
  float w = page->mediaBox.right - page->mediaBox.left;
  float h = page->mediaBox.top - page->mediaBox.bottom;
  ZPMatrix toCentre, turn, back;
  zpMatrixSetTranslate(&toCentre, -w / 2, -h / 2);
  switch (page->quarterTurns) {
    case 1:
      turn = ZPMatrix{0, -1, 1, 0, 0, 0};
      // Width and height trade places here, as the turned page is h wide and w high; the half turn
      // below keeps them as they are.
      zpMatrixSetTranslate(&back, h / 2, w / 2);
      break;
    case 2:
      turn = ZPMatrix{-1, 0, 0, -1, 0, 0};
      zpMatrixSetTranslate(&back, w / 2, h / 2);
      break;
    default:
      turn = ZPMatrix{0, 1, -1, 0, 0, 0};
      zpMatrixSetTranslate(&back, h / 2, w / 2);
      break;
  }
  zpMatrixConcat(out, &toCentre, &turn);
  zpMatrixConcat(out, out, &back);
}

uint8_t zpPageGetQuarterTurns(ZPPage* page) { return page ? page->quarterTurns : 0; }

// Overwrites the existing block and allocates nothing, so a page without a quad space is left
// wholly unchanged. A null space changes only the quarter turns. The page's /Rotate entry is not
// written.
void zpPageSetQuadSpace(ZPPage* page, const DVKQuadSpace* space, uint8_t quarterTurns) {
  if (!page || !page->quadSpace) return;
  if (space) *page->quadSpace = *space;
  page->quarterTurns = quarterTurns;
}

// The block is zeroed but kept, so that zpPageSetQuadSpace, which needs one, can fill it again.
void zpPageClearQuadSpace(ZPPage* page) {
  if (!page) return;
  if (page->quadSpace) memset(page->quadSpace, 0, sizeof(*page->quadSpace));
  page->quarterTurns = 0;
}

void zpPageFillQuadSpace(DVKQuadSpace* space, const ZPRect* mediaBox, uint8_t quarterTurns) {
  if (!space || !mediaBox) return;
  float width = mediaBox->right - mediaBox->left;
  float height = mediaBox->top - mediaBox->bottom;
  // The mask keeps the index inside the four-entry table below: a count of 5 is taken as 1.
  uint8_t q = quarterTurns & 3;
  // The size is that of the page as seen: a 600 by 800 media box with one or three quarter turns
  // gives 800 by 600.
  space->width = (q == 1 || q == 3) ? height : width;
  space->height = (q == 1 || q == 3) ? width : height;
  static const DVKQuadMapper mappers[] = {nullptr, dvkQuadMapTurn90, dvkQuadMapTurn180, dvkQuadMapTurn270};
  // An unturned page gets a null mapper, so code that calls the mapper must test it first.
  space->quadMapper = mappers[q];
  space->innerQuadMapper = nullptr;
  space->quarterTurns = q;
}

// Accepts a page dictionary or a reference to one. Only the child's side of the link is written;
// the parent's list and count of pages are left to the caller.
int zpPageObjSetParent(ZPDoc* doc, ZPObj* pageValue, uint32_t parentRef) {
  if (!doc || !pageValue) return 0;
  ZPObj* value = pageValue;
  if (value->kind == ZPOBJ_REF) {
    value = zpDocGetObj(doc, value->payload.ref);
    if (!value) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  if (value->kind != ZPOBJ_DICT) {
    char text[ZP_SPRINT_SIZE];
    DVKERR(DVK_ERR_TYPE_CHECK, "zpPageObjSetParent obj is not a dict it is: %s", zpObjSprint(value, text));
    return DVK_ERR_TYPE_CHECK;
  }
  return zpDictPutRef(value->payload.dict, "Parent", parentRef);
}

// ---- Resources ---------------------------------------------------------------------------------

ZPObj* zpPageFindResourceIn(ZPPage* page, const char* category, const char* name, ZPDict** where) {
  // A null argument returns before where is written, so the caller should set its variable
  // beforehand.
  if (!page || !category || !name) return nullptr;
  ZPObj* found = nullptr;
  ZPDict* holder = nullptr;
  OpenForms open = openForms(page);
  // Going from the innermost form outwards lets a form's own /F1 hide a page resource of the same
  // name. A form without Resources is passed over and the search goes on to the form around it.
  for (int32_t i = open.count() - 1; i >= 0 && !found; i--) {
    ZPDict* form = open.forms[i];
    ZPObj* resources = form ? zpDictGet(form, "Resources", ZPOBJ_DICT) : nullptr;
    if (!resources) continue;
    holder = resources->payload.dict;
    found = lookupResource(holder, category, name);
  }
  if (!found) {
    holder = page->resources;
    found = lookupResource(holder, category, name);
  }
  if (!found && page->dict) {
    // Up the tree: each ancestor's Resources, ending at the first one without.
    std::unordered_set<const ZPDict*> seen{page->dict};
    for (ZPDict* node = parentOf(page->dict); node && seen.insert(node).second && !found; node = parentOf(node)) {
      ZPObj* resources = zpDictGet(node, "Resources", ZPOBJ_DICT);
      if (!resources) {
        holder = nullptr;
        break;
      }
      holder = resources->payload.dict;
      found = lookupResource(holder, category, name);
    }
  }
  if (where) *where = holder;
  // References are resolved only now, after the search. An entry whose target is missing therefore
  // ends as not found, with where set to NULL, and does not make the search go on in an outer
  // scope.
  if (found && found->kind == ZPOBJ_REF) found = zpDocGetObj(page->doc, found->payload.ref);
  if (!found && where) *where = nullptr;
  return found;
}

ZPObj* zpPageFindResource(ZPPage* page, const char* category, const char* name) {
  return zpPageFindResourceIn(page, category, name, nullptr);
}

// A missing font gives NULL with no error set by this function; a resource of the wrong kind gives
// NULL with a type error. zpPageFindXObject below makes the same distinction.
ZPDict* zpPageFindFont(ZPPage* page, const char* name) {
  ZPObj* value = zpPageFindResource(page, "Font", name);
  if (!value) return nullptr;
  if (value->kind != ZPOBJ_DICT) {
    char text[ZP_SPRINT_SIZE];
    DVKERR(DVK_ERR_TYPE_CHECK, zpGStrTr("Font must be a dictionary not a %s"), zpObjSprint(value, text));
    return nullptr;
  }
  return value->payload.dict;
}

ZPStream* zpPageFindXObject(ZPPage* page, const char* name) {
  ZPObj* value = zpPageFindResource(page, "XObject", name);
  if (!value) return nullptr;
  if (value->kind != ZPOBJ_STREAM) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", zpGStrTr("XObject must be a stream"));
    return nullptr;
  }
  return value->payload.stream;
}

// The reverse look-up: from a value to the name it is listed under. It searches the open forms,
// innermost first, and then the page's resources, but not the page's ancestors.
const char* zpPageFindResourceName(ZPPage* page, const char* category, const ZPObj* value) {
  if (!page || !category || !value) return nullptr;
  // With an object number, a value that is already resolved can match an entry that stores a
  // reference: object 12 matches 12 0 R. Where the number is 0, only the comparison of kind and
  // content counts.
  uint32_t id = value->kind == ZPOBJ_REF ? value->payload.ref : zpObjGetID(value);
  auto search = [&](ZPDict* resources) -> const char* {
    ZPObj* group = resources ? zpDictGet(resources, category, ZPOBJ_DICT) : nullptr;
    if (!group) return nullptr;
    for (ZPDictEntry* e = zpDictFirstEntry(group->payload.dict); e; e = zpDictNextEntry(e)) {
      const ZPObj& v = e->value;
      if ((id && v.kind == ZPOBJ_REF && v.payload.ref == id) || (v.kind == value->kind && zpObjEqual(&v, value)))
        return e->key;
    }
    return nullptr;
  };
  OpenForms open = openForms(page);
  for (int32_t i = open.count() - 1; i >= 0; i--) {
    ZPObj* resources = open.forms[i] ? zpDictGet(open.forms[i], "Resources", ZPOBJ_DICT) : nullptr;
    if (const char* key = resources ? search(resources->payload.dict) : nullptr) return key;
  }
  return search(page->resources);
}

int zpResDictPutInCategory(ZPDict* resources, const ZPName* key, const ZPObj* value, const char* category) {
  if (!resources || !key || !value || !category) return 0;
  ZPDoc* doc = resources->doc;
  // With optimising on, a reference whose object has a non-zero state is left out, yet the call
  // reports success; a return of 0 does not prove that the entry exists.
  if (zpGetOptimise() && value->kind == ZPOBJ_REF && zpDocGetObjState(doc, value->payload.ref) != 0) return 0;
  ZPObj* group = zpDictGet(resources, category, ZPOBJ_DICT);
  ZPDict* dict = group ? group->payload.dict : nullptr;
  // A missing category becomes an indirect dictionary of its own, and it is linked into the
  // resources before the entry is added to it.
  if (!dict) {
    dict = zpDictCreateIndirect(doc);
    if (!dict) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    int rc = zpDictPutRef(resources, category, dict->id);
    if (rc) return rc;
  }
  return zpDictPut(dict, key, value);
}

// ---- The temporary resource map ----------------------------------------------------------------

namespace {

// The map's head and the name counter are kept inside the Resources dictionary itself, under these
// two keys. The flush removes both, so the dictionary must be flushed before it is written to a
// file.
constexpr const char* kMapKey = "tmpResMap";
constexpr const char* kCounterKey = "tmpResCounter";

ZPDict* resourceCategory(ZPDict* resources, const char* category) {
  return resources && category ? zpDictProbeDict(resources, category) : nullptr;
}

ZPTmpResNode* mapOf(ZPDict* resources) {
  ZPDictEntry* e = resources ? zpDictFind(resources, zpNameIntern(kMapKey)) : nullptr;
  // The kind is tested before the payload is used as a pointer. An ordinary entry that happens to
  // have this key, such as an integer, is treated as no map at all.
  return e && e->value.kind == ZPOBJ_OPERATOR ? static_cast<ZPTmpResNode*>(e->value.payload.p) : nullptr;
}

int64_t counterOf(ZPDict* resources) {
  ZPDictEntry* e = zpDictFind(resources, zpNameIntern(kCounterKey));
  return e && e->value.kind == ZPOBJ_OPERATOR && e->value.payload.i > 0 ? e->value.payload.i : 0;
}

int putPrivate(ZPDict* resources, const char* key, const ZPObj& value) {
  return zpDictPut(resources, zpNameIntern(key), &value);
}

// "%s%d" or, with a positive key, "%s%d-%d", written locale-independently.
void makeName(char* out, size_t size, const char* category, int32_t pageKey, int64_t counter) {
  // The 48 bytes held back cover a key of up to 10 digits, the hyphen, a counter of up to 20
  // characters and the final zero. The category Font with counter 3 gives Font3, and with page key
  // 12 it gives Font12-3. The buffer must be larger than 48 bytes.
  size_t n = strnlen(category, size - 48);
  memcpy(out, category, n);
  char* p = out + n;
  char* end = out + size - 1;
  if (pageKey > 0) {
    p = std::to_chars(p, end, pageKey).ptr;
    *p++ = '-';
  }
  p = std::to_chars(p, end, counter).ptr;
  *p = 0;
}

bool sameValue(const ZPObj* a, const ZPObj* b) {
  return a->kind == b->kind && zpObjEqual(a, b);
}

// With anyDoc set, doc is ignored. New nodes are put at the head of the list, so the latest match
// is found first.
ZPTmpResNode* findNode(ZPDict* resources, const ZPObj* value, const char* category, const ZPDoc* doc, bool anyDoc) {
  if (!value || !category) return nullptr;
  int guard = 0;
  for (ZPTmpResNode* n = mapOf(resources); n && guard < INT_MAX; n = n->next, guard++)
    if ((anyDoc || n->doc == doc) && !strcmp(n->category, category) && sameValue(n->value, value)) return n;
  return nullptr;
}

}  // namespace

// Gives the value a name at once but lists it in its category only when zpResDictTmpResFlush runs.
// Asking again with an equal value, category and document returns the same name. NULL means
// failure.
ZPName* zpResDictAddTmpResource(ZPDict* resources, ZPDoc* doc, const ZPObj* value, const char* category,
                                DVKChain* pool, int32_t pageKey) {
  if (!resources || !value || !category || !*category) {
    DVKERR(DVK_ERR_MISSING_ARGS, "zpResDictAddTmpResource: missing argument");
    return nullptr;
  }
  // The nodes live as long as the dictionary that points at them: in its own pool when it has one.
  // A page's pool goes when the page is released, while its resources (shared with other pages,
  // perhaps) stay with the document.
  if (resources->pool) pool = resources->pool;
  if (!pool) {
    DVKERR(DVK_ERR_NO_MEMORY, "zpResDictAddTmpResource: no pool");
    return nullptr;
  }
  // Values of different documents never share a name, however equal they look: 5 0 R of one file
  // is not 5 0 R of another.
  if (ZPTmpResNode* known = findNode(resources, value, category, doc, false)) return known->name;

  // Both blocks belong to the pool and go with it, so the failure paths below have nothing to
  // free.
  auto* node = static_cast<ZPTmpResNode*>(dvkChainAlloc(pool, sizeof(ZPTmpResNode)));
  auto* copy = static_cast<ZPObj*>(dvkChainAlloc(pool, sizeof(ZPObj)));
  if (!node || !copy) {
    DVKERR(DVK_ERR_NO_MEMORY, "zpResDictAddTmpResource");
    return nullptr;
  }
  ZPName* categoryName = zpNameIntern(category);
  if (!categoryName) return nullptr;

  // The category must exist before a name is chosen, because candidates are tested against its
  // entries.
  ZPDict* group = resourceCategory(resources, category);
  if (!group) {
    group = zpDictCreateIndirect(resources->doc);
    if (!group || zpDictPutRef(resources, category, group->id) != 0) return nullptr;
  }
  int64_t counter = counterOf(resources);
  char text[300];
  ZPName* name = nullptr;
  for (;;) {
    if (counter >= INT32_MAX) {
      DVKERR(DVK_ERR_LIMIT_CHECK, "zpResDictAddTmpResource: no free name in %s", category);
      return nullptr;
    }
    // The counter moves on with each attempt, so the value stored later is the next one to try. If
    // Font0 and Font1 are listed and the counter is 0, the loop takes Font2 and stores 3.
    makeName(text, sizeof text, category, pageKey, counter++);
    ZPName* candidate = zpNameFind(text);
    // A name no one has interned cannot be listed; the map's own names are all interned, and the
    // counter only grows, so names handed out but not yet flushed are never handed out again.
    if (!candidate || !zpDictFind(group, candidate)) {
      name = candidate ? candidate : zpNameIntern(text);
      break;
    }
  }
  if (!name) return nullptr;

  *copy = *value;
  node->doc = doc;
  node->value = copy;
  // The node keeps the interned string, not the caller's pointer, since the caller's text may be
  // gone before the flush.
  node->category = zpNameGetStr(categoryName);
  node->name = name;
  // The old head hangs behind the new node, which joins the map only when the head entry is
  // replaced below. A failure before that leaves the map as it was.
  node->next = mapOf(resources);
  ZPObj mapValue{};
  mapValue.kind = ZPOBJ_OPERATOR;
  mapValue.payload.p = node;
  ZPObj counterValue{};
  counterValue.kind = ZPOBJ_OPERATOR;
  counterValue.payload.i = counter;
  if (putPrivate(resources, kMapKey, mapValue) != 0 || putPrivate(resources, kCounterKey, counterValue) != 0)
    return nullptr;
  return name;
}

// Looks at values from every source document, unlike the test made when a value is added, which
// also compares the document.
ZPName* zpResDictFindTmpResource(ZPDict* resources, const ZPObj* value, const char* category) {
  ZPTmpResNode* n = findNode(resources, value, category, nullptr, true);
  return n ? n->name : nullptr;
}

ZPTmpResNode* zpResDictGetTmpMap(ZPDict* resources) { return mapOf(resources); }

int zpResDictTmpResFlush(ZPDict* resources) {
  ZPTmpResNode* map = mapOf(resources);
  if (!map) {
    // A counter can be present without a map. It is private too and has to go before the
    // dictionary is written.
    if (resources) zpDictRemove(resources, zpNameIntern(kCounterKey));
    return 0;
  }
  ZPDoc* target = resources->doc;
  for (ZPTmpResNode* n = map; n; n = n->next) {
    // Works on a copy, so the node keeps its source value. If a later node fails and the flush is
    // run again, a reference is still read against the source document and not mistaken for one of
    // the target.
    ZPObj value = *n->value;
    // Values of the target document itself, or with no document given, are entered as they are.
    if (n->doc && n->doc != target) {
      switch (value.kind) {
        case ZPOBJ_NAME:
        case ZPOBJ_BOOL:
        case ZPOBJ_INT:
        case ZPOBJ_REAL:
          // These kinds hold no references to other objects, so they mean the same in both
          // documents.
          break;
        case ZPOBJ_REF: {
          if (!zpDocGetObj(n->doc, value.payload.ref)) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
          // Through the target's import map: an object placed several times is copied once.
          uint32_t ref = zpDocCopyRef(target, n->doc, value.payload.ref, 0);
          if (!ref) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
          zpObjSetRef(ref, &value);
          break;
        }
        // Other kinds, such as arrays and dictionaries, may contain references into the source
        // document. They are copied over, made an object of the target, and listed by reference.
        default: {
          ZPObj copy{};
          int rc = zpObjCopyToDoc(target, n->doc, &value, &copy, 0);
          if (rc) return rc;
          uint32_t ref = 0;
          if (!zpDocAddObj(target, &copy, &ref) || !ref) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
          zpObjSetRef(ref, &value);
          break;
        }
      }
    }
    int rc = zpResDictPutInCategory(resources, n->name, &value, n->category);
    // Leaving here keeps the map and the counter, so the names already handed out are still known
    // and the flush can be repeated.
    if (rc) return rc;
  }
  // Reached only when each node has been entered. Names start again from 0 afterwards, but those
  // now listed in a category are skipped by the test in zpResDictAddTmpResource.
  zpDictRemove(resources, zpNameIntern(kMapKey));
  zpDictRemove(resources, zpNameIntern(kCounterKey));
  return 0;
}

// ---- The page's temporary resource map ---------------------------------------------------------

ZPName* zpResDictAddTmpResourcePlain(ZPDict* resources, ZPDoc* source, const ZPObj* value, const char* category,
                                     DVKChain* pool) {
  // A page key of 0 gives names without the key part, such as Font3.
  return zpResDictAddTmpResource(resources, source, value, category, pool, 0);
}

ZPName* zpPageAddTmpResource(ZPPage* page, ZPDoc* source, const ZPObj* value, const char* category) {
  if (!page || !page->resources) {
    DVKERR(DVK_ERR_MISSING_ARGS, "zpPageAddTmpResource: no page resources");
    return nullptr;
  }
  // Made on first use and kept by the page. zpResDictAddTmpResource allocates from it only when
  // the resources have no pool of their own.
  if (!page->resNamePool && !(page->resNamePool = dvkChainCreate(ZPPAGE_RESNAME_POOL_BLOCK))) return nullptr;
  return zpResDictAddTmpResourcePlain(page->resources, source, value, category, page->resNamePool);
}

const char* zpPageAddTmpResourceRef(ZPPage* page, ZPDoc* source, uint32_t ref, const char* category) {
  ZPObj value;
  // The local value may go out of scope on return, because the map stores its own copy of it.
  ZPName* name = zpPageAddTmpResource(page, source, zpObjSetRef(ref, &value), category);
  return name ? zpNameGetStr(name) : nullptr;
}

ZPName* zpPageFindTmpResource(ZPPage* page, const ZPObj* value, const char* category) {
  return page ? zpResDictFindTmpResource(page->resources, value, category) : nullptr;
}

ZPName* zpPageFindTmpResourceRef(ZPPage* page, uint32_t ref, const char* category) {
  ZPObj value;
  return zpPageFindTmpResource(page, zpObjSetRef(ref, &value), category);
}

int zpPageFlushTmpResources(ZPPage* page) {
  if (!page || !page->resources || !page->dict) {
    DVKERR(DVK_ERR_MISSING_ARGS, "zpPageFlushTmpResources: no page resources");
    return DVK_ERR_MISSING_ARGS;
  }
  return zpPageDictFlushTmpResources(page->dict, page->resources);
}

int zpPageDictFlushTmpResources(ZPDict* dict, ZPDict* resources) {
  if (!dict || !resources) {
    DVKERR(DVK_ERR_MISSING_ARGS, "zpPageFlushTmpResources: no page resources");
    return DVK_ERR_MISSING_ARGS;
  }
  // The flush must come first: it takes the private map and counter out before the dictionary is
  // stored as the page's Resources.
  int rc = zpResDictTmpResFlush(resources);
  if (rc) return rc;
  // The page gets an entry of its own even if it had been using inherited resources.
  return zpDictPutDict(dict, "Resources", resources);
}

int zpPageCanTranslate(ZPPage* page) { return page && zpGetTranslating() ? 1 : 0; }

// ---- Colour spaces and patterns of visuals that move between resource scopes --------------------

namespace {

// Whether a Resources dictionary is searched by look-ups on this page now.
bool resourcesInScope(ZPPage* page, ZPDict* resources) {
  if (!resources) return false;
  if (resources == page->resources) return true;
  OpenForms open = openForms(page);
  for (int32_t i = open.count() - 1; i >= 0; i--) {
    ZPObj* r = open.forms[i] ? zpDictGet(open.forms[i], "Resources", ZPOBJ_DICT) : nullptr;
    if (r && r->payload.dict == resources) return true;
  }
  // Look-ups that found no Resources may have recorded an error; here absence is an ordinary
  // answer, so it is cleared.
  dvkErrorClear();
  std::unordered_set<const ZPDict*> seen{page->dict};
  for (ZPDict* node = page->dict ? parentOf(page->dict) : nullptr; node && seen.insert(node).second; node = parentOf(node)) {
    ZPObj* r = zpDictGet(node, "Resources", ZPOBJ_DICT);
    // Stops at the first ancestor without Resources, as zpPageFindResourceIn does. The two walks
    // must agree, or a name could be called in scope that the look-up does not reach.
    if (!r) break;
    if (r->payload.dict == resources) return true;
  }
  dvkErrorClear();
  return false;
}

}  // namespace

// Returns a name under which the value can be used on this page: the given one when its dictionary
// is in scope, another one that already lists the same value, or else a new temporary one. A null
// defining dictionary means that the name is looked up in the page's current scope.
ZPName* zpPageResolveResourceName(ZPPage* page, const char* category, ZPName* name, ZPDict* defining,
                                  const char* function, bool pattern) {
  const char* text = zpNameGetStr(name);
  ZPObj* value = defining ? lookupResource(defining, category, text) : zpPageFindResource(page, category, text);
  if (!value) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, zpGStrTr("Missing colourSpace resource '%s'"), text);
    return nullptr;
  }
  if (!defining || resourcesInScope(page, defining)) return name;
  if (const char* held = zpPageFindResourceName(page, category, value)) return zpNameIntern(held);
  // The value comes from resources out of scope here (another page or document): it is given a
  // name in the temporary map, and the flush before the page is written brings it in. An array
  // that is an object of its own goes in as a reference, so that it is copied once.
  ZPObj entry = *value;
  if (entry.kind == ZPOBJ_ARRAY && entry.payload.array && entry.payload.array->id)
    zpObjSetRef(entry.payload.array->id, &entry);
  if (!page->resNamePool && !(page->resNamePool = dvkChainCreate(ZPPAGE_RESNAME_POOL_BLOCK))) return nullptr;
  ZPDict* target = page->resources;
  // A pattern goes into the innermost open form that has Resources; other categories go straight
  // to the page's resources.
  if (pattern) {
    OpenForms open = openForms(page);
    for (int32_t i = open.count() - 1; i >= 0; i--) {
      ZPObj* r = open.forms[i] ? zpDictGet(open.forms[i], "Resources", ZPOBJ_DICT) : nullptr;
      if (!r) continue;
      if (ZPName* given = zpResDictAddTmpResourcePlain(r->payload.dict, defining->doc, &entry, category, page->resNamePool))
        return given;
      // Only that one form is tried. If adding to it fails, the page's resources are used instead
      // of an outer form's.
      break;
    }
  }
  // Drops errors left by the searches and by a failed attempt in the form, so the code reported
  // below comes from the last attempt.
  dvkErrorClear();
  ZPName* given = zpResDictAddTmpResourcePlain(target, defining->doc, &entry, category, page->resNamePool);
  if (!given) DVKERR(dvkErrorCodeOr(DVK_ERR_NO_MEMORY), "%s", function);
  return given;
}
