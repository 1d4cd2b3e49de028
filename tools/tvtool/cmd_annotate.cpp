// tvtool annotate IN OUT PAGE KIND X0,Y0,X1,Y1 [--contents TEXT] [--colour R,G,B] [--uri URI | --page N]
//                [--name STAMP] [--icon ICON]
//
// Creates one annotation of KIND (a Subtype name: Text, Square, Circle, Line, Ink, Polygon,
// Highlight, Underline, StrikeOut, Squiggly, Caret, Stamp or Link) over the rectangle on page PAGE
// (from 1), gives it the geometry of its kind inside the rectangle (one quad for the text markups,
// a diagonal Line, a triangle Polygon, a zigzag Ink stroke), writes its built appearance and saves
// OUT. A Stamp shows the artwork of --name (one of the standard stamp names, Draft by default): its
// rectangle keeps its upper-left corner and takes the artwork's size. A Text note shows the icon
// --icon (Note by default), which readers draw from the icon name. A Link takes --uri or --page
// (its target page, from 1) and has no appearance. A FreeText is its --contents text laid out.
// The page's other annotations that store no appearance get one written as well (as the save
// does). Numbers are read locale-free.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "annots/zpannot.h"
#include "annots/zpannot_stamp.h"
#include "annots/zpfannot.h"
#include "annots/zpfannot_edit.h"
#include "annots/zpfannot_write.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"

#include "tools/tvtool/cmd_annotate_freetext.h"
#include "tools/tvtool/tvtool.h"

namespace {

// Comma-separated finite numbers, exactly count of them.
bool numbers(const char* text, size_t count, std::vector<float>* out) {
  out->clear();
  const char* p = text;
  const char* end = text + strlen(text);
  while (p < end) {
    float v = 0;
    auto [next, ec] = std::from_chars(p, end, v);
    if (ec != std::errc() || !std::isfinite(v)) return false;
    out->push_back(v);
    p = next;
    if (p < end && *p++ != ',') return false;
    if (p == end && text[strlen(text) - 1] == ',') return false;
  }
  return out->size() == count;
}

ZPArray* realArray(ZPDoc* doc, const std::vector<float>& values) {
  ZPArray* a = zpArrayCreateInPool(doc, static_cast<int32_t>(values.size()), doc->file.pool);
  ZPObj v;
  for (size_t i = 0; a && i < values.size(); i++)
    if (zpArraySet(a, static_cast<int32_t>(i), zpObjSetReal(values[i], &v)) != 0) return nullptr;
  return a;
}

// The geometry entry of a kind inside the rectangle: QuadPoints (upper-left, upper-right,
// lower-left, lower-right), L, Vertices or InkList. 0 or the error.
int putGeometry(ZPDoc* doc, ZPDict* dict, uint8_t kind, const ZPRect& r) {
  const float xm = r.left + (r.right - r.left) / 2;
  switch (kind) {
    case ZPANNOT_HIGHLIGHT:
    case ZPANNOT_UNDERLINE:
    case ZPANNOT_STRIKEOUT:
    case ZPANNOT_SQUIGGLY: {
      ZPArray* q = realArray(doc, {r.left, r.top, r.right, r.top, r.left, r.bottom, r.right, r.bottom});
      return q ? zpDictPutArray(dict, "QuadPoints", q) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    case ZPANNOT_LINE: {
      ZPArray* l = realArray(doc, {r.left + 1, r.bottom + 1, r.right - 1, r.top - 1});
      return l ? zpDictPutArray(dict, "L", l) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    case ZPANNOT_POLYGON: {
      ZPArray* v = realArray(doc, {r.left + 1, r.bottom + 1, xm, r.top - 1, r.right - 1, r.bottom + 1});
      return v ? zpDictPutArray(dict, "Vertices", v) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    case ZPANNOT_INK: {
      const float x1 = r.left + (r.right - r.left) / 4, x3 = r.left + 3 * (r.right - r.left) / 4;
      ZPArray* stroke = realArray(doc, {r.left + 1, r.bottom + 1, x1, r.top - 1, xm, r.bottom + 1, x3, r.top - 1,
                                        r.right - 1, r.bottom + 1});
      ZPArray* list = stroke ? zpArrayCreateInPool(doc, 1, doc->file.pool) : nullptr;
      ZPObj v;
      if (!list || zpArraySet(list, 0, zpObjSetArray(stroke, &v))) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      return zpDictPutArray(dict, "InkList", list);
    }
    default: return 0;
  }
}

constexpr uint8_t kKinds[] = {ZPANNOT_TEXT,      ZPANNOT_SQUARE,    ZPANNOT_CIRCLE,    ZPANNOT_LINE,
                              ZPANNOT_INK,       ZPANNOT_POLYGON,   ZPANNOT_HIGHLIGHT, ZPANNOT_UNDERLINE,
                              ZPANNOT_STRIKEOUT, ZPANNOT_SQUIGGLY,  ZPANNOT_CARET,     ZPANNOT_STAMP,
                              ZPANNOT_LINK};

}  // namespace

int tvtoolAnnotate(TvArgs& args) {
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &pageNumber)) return 2;
  const char* kindName = args.positional[3];
  uint8_t kind = zpAnnotKindFromName(kindName);
  bool known = false;
  for (uint8_t k : kKinds) known = known || (k == kind && kind != ZPANNOT_NONE);
  known = known || kind == ZPANNOT_FREETEXT;
  if (!known)
    return tvtoolUsageError(args.command,
                            "KIND '%s' is not one of Text, Square, Circle, Line, Ink, Polygon, Highlight, "
                            "Underline, StrikeOut, Squiggly, Caret, Stamp, FreeText, Link",
                            kindName);
  std::vector<float> box;
  if (!numbers(args.positional[4], 4, &box))
    return tvtoolUsageError(args.command, "'%s' is not four numbers X0,Y0,X1,Y1", args.positional[4]);
  ZPRect rect{};
  rect.left = std::min(box[0], box[2]), rect.right = std::max(box[0], box[2]);
  rect.bottom = std::min(box[1], box[3]), rect.top = std::max(box[1], box[3]);
  if (!(rect.right - rect.left >= 2) || !(rect.top - rect.bottom >= 2))
    return tvtoolUsageError(args.command, "the rectangle must be at least 2 wide and high");
  std::vector<float> colour;
  const char* colourText = args.value("colour");
  if (colourText && (!numbers(colourText, 3, &colour) || colour[0] < 0 || colour[0] > 1 || colour[1] < 0 ||
                     colour[1] > 1 || colour[2] < 0 || colour[2] > 1))
    return tvtoolUsageError(args.command, "--colour takes three numbers 0..1, not '%s'", colourText);
  const char* uri = args.value("uri");
  const char* target = args.value("page");
  if (kind == ZPANNOT_LINK && !uri == !target)
    return tvtoolUsageError(args.command, "a Link takes one of --uri and --page");
  if (kind != ZPANNOT_LINK && (uri || target))
    return tvtoolUsageError(args.command, "--uri and --page are for a Link");
  int32_t targetPage = 0;
  if (target && !tvtoolPageNumber(args, "--page", target, &targetPage)) return 2;
  // Stamp and icon names select artwork from fixed lists only.
  const char* stampName = args.value("name");
  const char* iconName = args.value("icon");
  if ((stampName && kind != ZPANNOT_STAMP) || (iconName && kind != ZPANNOT_TEXT))
    return tvtoolUsageError(args.command, "--name is for a Stamp and --icon for a Text note");
  if (stampName && zpStampSlotOf(stampName) < 0)
    return tvtoolUsageError(args.command, "--name '%s' is not a standard stamp name", stampName);
  float iconWidth = 0, iconHeight = 0;  // the check's by-product
  if (iconName && !zpAnnotStandardIconSize(iconName, &iconWidth, &iconHeight))
    return tvtoolUsageError(args.command,
                            "--icon '%s' is not one of Note, Comment, Help, Insert, Key, NewParagraph, Paragraph",
                            iconName);
  if (kind == ZPANNOT_STAMP && !stampName) stampName = "Draft";
  if (kind == ZPANNOT_TEXT && !iconName) iconName = "Note";

  if (kind == ZPANNOT_FREETEXT)
    return tvtoolAnnotateFreeText(args, pageNumber, rect, colour.empty() ? nullptr : colour.data());
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) -> int {
    if (pageNumber > doc->pageCount || (target && targetPage > doc->pageCount)) {
      tvtoolUsageError(args.command, "the document has %d pages", doc->pageCount);
      return TVTOOL_USAGE_REFUSED;
    }
    ZPPage* page = zpDocGetPage(doc, pageNumber - 1);
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    int rc = 0;
    // The page's own annotations are parsed before the new one is entered, which is then added as
    // the last record.
    zpPageGetAnnotList(page);
    ZPDict* dict = kind == ZPANNOT_LINK ? zpPageCreateLinkAnnot(doc, &rect)
                                        : zpAnnotCreateDict(doc, nullptr, &rect, nullptr, 0, kind);
    if (!dict) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (!rc && !colour.empty()) rc = zpAnnotSetColour(dict, colour[0], colour[1], colour[2], 1);
    if (!rc && args.value("contents")) rc = zpAnnotSetString(doc, dict, args.value("contents"), nullptr, "Contents");
    if (!rc) rc = putGeometry(doc, dict, kind, rect);
    if (!rc && (stampName || iconName)) rc = zpDictPutName(dict, "Name", stampName ? stampName : iconName);
    if (!rc && (uri || target) && !zpAnnotAddAction(dict, uri ? "URI" : "GoTo")) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (!rc && uri) rc = zpAnnotSetURL(dict, uri);
    if (!rc && target) rc = zpAnnotSetGoToFit(doc, dict, targetPage - 1);
    if (!rc) rc = zpPageAddAnnot(page, dict);
    if (!rc && kind != ZPANNOT_LINK) {
      ZPAnnot* record = parseTextAnnot(page, dict, nullptr, kind);
      if (!record) {
        rc = dvkErrorCodeOr(DVK_ERR_INVALID_DATA);
      } else {
        zpPageAppendAnnot(page, record);
        // The stamp's artwork decides its size; its upper-left corner stays where it was asked.
        if (kind == ZPANNOT_STAMP) rc = zpAnnotPlaceStamp(doc, page, record, &rect, -1);
        // A Text note is drawn by readers from its icon name: writing it removes any AP. The
        // page's other annotations that store no appearance get theirs too, as at every save.
        if (!rc)
          rc = record->normal.list || kind == ZPANNOT_TEXT
                   ? zpAnnotWriteAppearance(page, record, record->normal.list, 0)
                   : dvkErrorCodeOr(DVK_ERR_NOT_AVAILABLE);
        if (!rc) rc = zpPageUpdateAppearances(page);
        rect = record->rect;
      }
    }
    zpPageRelease(page);
    if (!rc) printf("annotation: %s on page %d\n", zpAnnotKindName(kind), pageNumber);
    if (!rc && kind == ZPANNOT_STAMP)
      printf("stamp: %s rect %g %g %g %g\n", stampName, rect.left, rect.bottom, rect.right, rect.top);
    return rc;
  });
}
