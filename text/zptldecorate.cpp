// Decoration records of characters, their written form and the recognition of ruled lines.
#include "text/zptldecorate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/randname.h"
#include "runtime/realnum.h"
#include "text/zptext.h"
#include "text/zptline.h"
#include "content/zpdisplaylist.h"
#include "text/zppagegalleys.h"

namespace {

constexpr float kUnderOffset = -0.0757f;
constexpr float kStrikeOffset = 1.0f / 3.0f;
constexpr float kWidthShare = 0.0493f;
// One less than the array size, so that a text or uid of full length still has room for its
// terminating zero.
constexpr int kLineTextMax = ZPTD_LINE_TEXT_SIZE - 1;
constexpr int kUidMax = ZPTD_UID_SIZE - 1;
// The display list and the lines are outside data: no walk runs longer than this.
constexpr int64_t kWalkLimit = int64_t(1) << 24;

// Gives NULL for a NULL record as well as for a slot other than 0 (underline) or 1
// (strike-through). The accessors below rely on this one check and treat NULL as nothing to read
// or set.
ZPTDSlot* slotOf(ZPTextDecoration* d, int slot) { return d && (slot == 0 || slot == 1) ? &d->slot[slot] : nullptr; }
const ZPTDSlot* slotOf(const ZPTextDecoration* d, int slot) {
  return d && (slot == 0 || slot == 1) ? &d->slot[slot] : nullptr;
}

float autoOffset(int slot, float size) { return slot == 0 ? size * kUnderOffset : size * kStrikeOffset; }

// Zeroing first leaves the slot off, with an empty uid, an empty line text and no mixed bits. The
// three automatic flags then make offset, width and colour follow the character until a value of
// its own is set.
void initSlot(ZPTDSlot* s) {
  memset(s, 0, sizeof *s);
  s->offsetAuto = 1;
  s->widthAuto = 1;
  s->colourAuto = 1;
  zpColourSetGray(&s->colour, 0);
}

bool near(float a, float b, float tolerance) { return std::fabs(a - b) < tolerance; }

// Stops at the maximum length even when no zero is found, so a full array without a terminator is
// not overrun.
size_t lineTextLength(const char16_t* t) {
  size_t n = 0;
  while (n < kLineTextMax && t[n]) n++;
  return n;
}

ZPText* textOf(ZPVisual* v) { return zpVisualAsText(v); }

// Matches a marked-content point (the DP operator) by its tag name. Callers use it before
// markProperties, which casts without checking the type.
bool isDecorationMark(const ZPVisual* v, const char* name) {
  if (!v || v->type != ZPVISUAL_DP) return false;
  if (v->tag.kind != ZPOBJ_NAME || !v->tag.payload.name) return false;
  return strcmp(v->tag.payload.name->text, name) == 0;
}

// The visual must already be known to be a mark. Properties that are not held as a dictionary,
// such as a name, give NULL, and callers then treat the mark as having no entries.
ZPDict* markProperties(ZPVisual* v) {
  auto* mark = reinterpret_cast<ZPMarkVisual*>(v);
  return mark->properties.kind == ZPOBJ_DICT ? mark->properties.payload.dict : nullptr;
}

// ---- Written form --------------------------------------------------------------------------------

// A literal string's body with the characters that would end or break it escaped.
void appendEscaped(std::string& out, unsigned char c) {
  // Parentheses and the backslash have a meaning inside a PDF literal string, so each gets a
  // backslash in front and "a(b" becomes "a\(b".
  if (c == '(' || c == ')' || c == '\\') {
    out += '\\';
    out += char(c);
  } else if (c < 32 || c > 126) {
    char octal[8];
    // Three octal digits are written even for small values: with fewer, a digit that follows in
    // the text would be read as part of the escape.
    snprintf(octal, sizeof octal, "\\%03o", c);
    out += octal;
  } else {
    out += char(c);
  }
}

// The line text as a PDF text string: plain ASCII as it is, anything else as UTF-16BE with its
// byte-order mark; escaped either way.
std::string lineTextString(const char16_t* text) {
  // For example "AB" gives "(AB)", while the single character U+00E9 gives "(\376\377\000\351)":
  // the byte-order mark, then the high and the low byte.
  size_t n = lineTextLength(text);
  bool ascii = std::all_of(text, text + n, [](char16_t c) { return c >= 32 && c < 127; });
  std::string out = "(";
  if (ascii) {
    for (size_t i = 0; i < n; i++) appendEscaped(out, static_cast<unsigned char>(text[i]));
  } else {
    appendEscaped(out, 0xFE);
    appendEscaped(out, 0xFF);
    for (size_t i = 0; i < n; i++) {
      appendEscaped(out, static_cast<unsigned char>(text[i] >> 8));
      appendEscaped(out, static_cast<unsigned char>(text[i] & 0xFF));
    }
  }
  out += ')';
  return out;
}

// A string value read back into a line text: UTF-16BE after its byte-order mark, else one unit
// per byte (what the writer gives for ASCII). At most 39 units.
void readLineText(const ZPObj* value, char16_t* out) {
  // The whole array is cleared, not just ended with a zero, because zpTDAddToCommon compares line
  // texts over their full length.
  memset(out, 0, sizeof(char16_t) * ZPTD_LINE_TEXT_SIZE);
  if (!value || value->kind != ZPOBJ_STRING || !value->payload.str || !value->payload.str->bytes) return;
  const auto* b = reinterpret_cast<const unsigned char*>(value->payload.str->bytes);
  uint64_t n = value->payload.str->length;
  int k = 0;
  if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    // Each unit takes two bytes, high byte first. An odd byte at the end is dropped, since the
    // loop needs both b[i] and b[i + 1].
    for (uint64_t i = 2; i + 1 < n && k < kLineTextMax; i += 2) out[k++] = char16_t(b[i] << 8 | b[i + 1]);
  } else {
    for (uint64_t i = 0; i < n && k < kLineTextMax; i++) out[k++] = b[i];
  }
  out[k] = 0;
}

// A uid the slot already has is kept, so writing the same record again gives the same name. A new
// one is made only for an empty uid; false means that failed.
bool ensureUid(ZPTDSlot* s) {
  if (s->uid[0]) return true;
  return dvkRandomName(s->uid, kUidMax + 1) == 0;
}

// The slot's properties from a DvkTDD dictionary entry.
void readSlot(ZPTDSlot* s, ZPDict* dict) {
  // A NULL dictionary leaves the slot off with its defaults. A dictionary that is present turns
  // the slot on, and a missing "o", "w" or "uid" means that value is automatic: "<< /w 0.5 >>"
  // gives a width of 0.5 with automatic offset and colour.
  initSlot(s);
  if (!dict) return;
  s->on = 1;
  if (ZPObj* o = zpDictProbe(dict, "o"); o && (o->kind == ZPOBJ_INT || o->kind == ZPOBJ_REAL)) {
    s->offset = zpObjGetReal(o);
    s->offsetAuto = 0;
  }
  if (ZPObj* w = zpDictProbe(dict, "w"); w && (w->kind == ZPOBJ_INT || w->kind == ZPOBJ_REAL)) {
    s->width = zpObjGetReal(w);
    s->widthAuto = 0;
  }
  // The uid only says that the line has a colour of its own. The slot keeps its initial colour
  // until zpPageReadDecorationColours finds the path with the same uid.
  if (ZPObj* u = zpDictProbe(dict, "uid"); u && u->kind == ZPOBJ_NAME && u->payload.name) {
    snprintf(s->uid, sizeof s->uid, "%s", u->payload.name->text);
    s->colourAuto = 0;
  }
  if (ZPObj* l = zpDictProbe(dict, "l")) readLineText(l, s->lineText);
  dvkErrorClear();  // probes of absent keys leave nothing to report
}

// ---- Recognition ---------------------------------------------------------------------------------

// One ordinary character of a stretch, upright by the stretch's angle.
struct StretchChar {
  ZPVisual* v;
  float ox, oy;  // origin
  float ex;      // end of the first entry
  float lastEx;  // end of the last entry
  float size;
  int32_t codes;
};

// ok stays false when the path is neither a line nor a rectangle; the box then means nothing.
struct PathShape {
  float left, right, bottom, top;  // upright box of the points
  bool ok;
};

// A path's points; empty when it has none.
std::vector<ZPPoint> pathPoints(ZPVisual* path) {
  int32_t n = 0;
  DVKBuffer* buf = zpPathGetPoints(path, &n);
  std::vector<ZPPoint> pts;
  if (buf) {
    auto* p = reinterpret_cast<ZPPoint*>(dvkBufferGetData(buf));
    if (p && n > 0) pts.assign(p, p + n);
    dvkBufferFree(buf);
  }
  return pts;
}

// A straight line (every step within 0.01 of one direction) or an axis-aligned rectangle; its box
// after turning it upright by angle.
PathShape lineOrRectangle(ZPVisual* path, double angle) {
  PathShape shape{0, 0, 0, 0, false};
  std::vector<ZPPoint> pts = pathPoints(path);
  // One point has no direction or extent, and more than 64 are too many for the plain shapes
  // looked for here.
  if (pts.size() < 2 || pts.size() > 64) return shape;
  float minX = pts[0].x, maxX = minX, minY = pts[0].y, maxY = minY;
  for (const ZPPoint& p : pts) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  // Each point must sit at a corner of the bounding box, within 0.01; up to five points allow for
  // four corners and a closing point. Two points are corners of their own box in any direction, so
  // a two-point line passes here and the straightness test below serves longer paths.
  bool rectangle = pts.size() >= 2 && pts.size() <= 5 && std::all_of(pts.begin(), pts.end(), [&](const ZPPoint& p) {
                     return (near(p.x, minX, 0.01f) || near(p.x, maxX, 0.01f)) &&
                            (near(p.y, minY, 0.01f) || near(p.y, maxY, 0.01f));
                   });
  bool straight = false;
  if (!rectangle) {
    // The direction from the first point to the one farthest from it.
    size_t far = 0;
    double farDist = 0;
    for (size_t i = 1; i < pts.size(); i++) {
      double d = std::hypot(pts[i].x - pts[0].x, pts[i].y - pts[0].y);
      if (d > farDist) farDist = d, far = i;
    }
    if (farDist > 0) {
      // The unit vector to the farthest point is the reference direction. Taking the farthest
      // rather than the second point keeps a tiny first step from setting a poor direction.
      double ux = (pts[far].x - pts[0].x) / farDist, uy = (pts[far].y - pts[0].y) / farDist;
      straight = true;
      for (size_t i = 1; i < pts.size() && straight; i++) {
        double dx = pts[i].x - pts[i - 1].x, dy = pts[i].y - pts[i - 1].y, len = std::hypot(dx, dy);
        // The cross product divided by the step's length is the sine of the angle between the step
        // and the direction. Along a horizontal line a step of (100, 0.5) gives 0.005 and passes,
        // while (100, 2) gives 0.02 and fails. Repeated points have no length and are skipped.
        if (len > 0) straight = std::fabs(ux * dy - uy * dx) / len < 0.01;
      }
    }
  }
  if (!rectangle && !straight) return shape;
  bool first = true;
  // The points are taken by value, so turning one upright leaves the list as it was. The shape
  // tests above ran on the unturned points; only the box is in the stretch's upright frame.
  for (ZPPoint p : pts) {
    if (angle != 0) zpPointRotate(&p, -angle, 0, 0);
    if (first) {
      shape.left = shape.right = p.x;
      shape.bottom = shape.top = p.y;
      first = false;
    }
    shape.left = std::min(shape.left, p.x), shape.right = std::max(shape.right, p.x);
    shape.bottom = std::min(shape.bottom, p.y), shape.top = std::max(shape.top, p.y);
  }
  shape.ok = true;
  return shape;
}

// A slot holds a single colour, so a path that both fills and strokes qualifies only when its two
// colours are equal.
bool isCandidatePaint(const ZPPath* path) {
  switch (path->paintType) {
    case ZPPAINT_FILL_STROKE_EO:
      return zpColourCompare(&path->fillColour, &path->strokeColour) == 0;
    case ZPPAINT_FILL:
    case ZPPAINT_FILL_EO:
    case ZPPAINT_STROKE:
      return true;
    default:
      return false;
  }
}

// The painting paths of the page, groups of kinds Select, Clip and Form entered, hidden visuals
// left out.
std::vector<ZPVisual*> pagePaths(ZPPage* page) {
  std::vector<ZPVisual*> out;
  std::vector<ZPVisual*> stack;
  // The walk starts after the list's head node. The stack holds the groups being walked, and the
  // end of a group's children leads on to the group's next sibling.
  ZPVisual* v = page->head->next;
  int64_t guard = kWalkLimit;
  while (guard-- > 0) {
    if (!v) {
      if (stack.empty()) break;
      v = stack.back()->next;
      stack.pop_back();
      continue;
    }
    if (zpVisualIsHidden(page, v) || zpVisualIsRemoved(v)) {
      v = v->next;
      continue;
    }
    if (v->type == ZPVISUAL_GROUP || v->type == ZPVISUAL_FORM_START) {
      auto* g = reinterpret_cast<ZPGroup*>(v);
      // A group of another kind, an empty one, or one nested deeper than 256 levels is stepped
      // over as a whole, so paths inside it are not candidates.
      if ((g->kind == ZPGROUP_SELECT || g->kind == ZPGROUP_CLIP || g->kind == ZPGROUP_FORM) && g->firstChild &&
          stack.size() < 256) {
        stack.push_back(v);
        v = g->firstChild;
        continue;
      }
    } else if (v->type == ZPVISUAL_PATH) {
      out.push_back(v);
    }
    v = v->next;
  }
  return out;
}

// A character that shows nothing: a space, a blank marker, or a glyph that draws nothing.
bool isWhiteSpace(ZPVisual* v) {
  ichar u = zpTextGetUnichar(v);
  return u == ' ' || u == '\t' || u == 0xA0 || zpTextIsBlankMarker(v) || zpTextIsBlank(v);
}

// Works on one page with a list of its paths gathered beforehand. stretch is called for one run of
// characters after another, and the shared list keeps a path taken by one run from being offered
// to the next.
struct Recogniser {
  ZPPage* page;
  std::vector<ZPVisual*> paths;  // still candidates; taken ones become NULL

  // Whether the path, with every path joined to it, lies in the zone.
  bool inZone(ZPVisual* path, const ZPRect& zone, double angle) {
    // An empty zone holds nothing. The second pass of stretch sets its strike zone to zeros and
    // relies on this to switch it off.
    if (zone.top <= zone.bottom || zone.right <= zone.left) return false;
    if (!zpRectHoldsPath(&zone, path, angle)) return false;
    int32_t n = 0;
    // Paths joined to this one must fit as well. A rule that belongs to a table grid lies in the
    // zone by itself, but the lines connected to it reach out of it, so it stays a drawing.
    DVKBuffer* joined = zpPathFindConnected(page, path, &n);
    bool all = true;
    if (joined && n > 0)
      all = zpRectHoldsPaths(&zone, reinterpret_cast<ZPVisual* const*>(dvkBufferGetData(joined)), n, angle) != 0;
    if (joined) dvkBufferFree(joined);
    dvkErrorClear();
    return all;
  }

  // Takes a path over as the decoration of the characters it covers: 1 taken, 0 rejected, or
  // minus the error.
  int take(ZPVisual* v, const std::vector<StretchChar>& chars, int candidate, float minHeight, int pass, double angle) {
    // Errors come back negated, which leaves 1 and 0 free for taken and rejected; stretch turns
    // the sign back.
    auto* path = reinterpret_cast<ZPPath*>(v);
    if (v->alpha == 0) return 0;
    PathShape box = lineOrRectangle(v, angle);
    if (!box.ok) return 0;
    bool fills = path->paintType != ZPPAINT_STROKE;
    // A filled shape is as thick as its upright box is high. A stroked path may have a box of no
    // height, so its line width counts instead.
    float thickness = fills ? box.top - box.bottom : path->effectiveWidth;
    const ZPColour& colour = fills ? path->fillColour : path->strokeColour;
    // chars.size() stands for "no character found yet". The loop then finds the first and last
    // character covered, by position along the upright x axis.
    size_t first = chars.size(), last = chars.size();
    float extBefore = 0;
    for (size_t i = 0; i < chars.size(); i++) {
      const StretchChar& c = chars[i];
      float middle = (c.ox + c.lastEx) / 2;
      if (first == chars.size()) {
        // The first covered character is one whose middle the line passes and whose origin is no
        // more than 2 left of the line's start. With characters 10 wide at 100, 110, 120 and 130,
        // a line from 100 to 130 starts at the first and ends with the third, because 130 + 2 lies
        // past its end.
        if (!(c.ox + 2 > box.left && box.right > middle)) continue;
        // In the first pass a line that begins more than 5 before its first character is taken for
        // something other than an underline. The second pass allows wider margins, which then go
        // into extBefore.
        if (pass == 1 && box.left < c.ox - 5) return 0;
        first = i;
        extBefore = c.ox - box.left;
      } else if (c.ox + 2 > box.right) {
        break;
      }
      // The line ends more than 5 short of this character's middle. Ending partway through a
      // character speaks against a decoration, so the whole path is rejected.
      if (box.right < middle - 5) return 0;
      last = i;
    }
    if (first == chars.size()) return 0;
    // minHeight is 0 in the first pass, so a strike-through needs some thickness, while an
    // underline of zero thickness still passes the next test.
    if (candidate == 1 && !(thickness > minHeight)) return 0;
    if (candidate == 0 && thickness < minHeight) {
      dvkTrace(__FILE__, __LINE__, "Reject path < minHeight: %.1f < %.1f\n", thickness, minHeight);
      return 0;
    }
    float extAfter = box.right - chars[last].lastEx;
    double sizeSum = 0;
    for (size_t i = first; i <= last; i++) sizeSum += chars[i].size;
    float meanSize = float(sizeSum / double(last - first + 1));
    // Distance from the first character's baseline to the middle of the line, negative below the
    // baseline. With the baseline at 700 and a box from 698.9 to 699.4 it is -0.85.
    float offset = (box.bottom + box.top) / 2 - chars[first].oy;
    // A line in the strike zone is the strike-through: kept in the underline slot it would draw
    // beneath the text and read as an underline.
    int slot = candidate == 1 ? ZPTD_STRIKE : ZPTD_UNDER;
    bool trailBlank = isWhiteSpace(chars[last].v);
    for (size_t i = first; i <= last; i++) {
      ZPVisual* cv = chars[i].v;
      // The undo state is saved before the record is created or changed, so that it holds what the
      // character had before. Each covered character gets its own copy of the line's values.
      if (int rc = zpTDSaveUndo(page, cv, page->index)) return -rc;
      if (int rc = zpTextSetDecoration(page, cv, slot, 1)) return -rc;
      ZPTDSlot* s = &zpTextGetDecoration(cv)->slot[slot];
      s->width = thickness;
      s->extBefore = extBefore;
      s->extAfter = extAfter;
      // Values within 0.1 of the automatic ones are marked automatic and then follow later size
      // changes. At size 10 an offset of -0.85 is 0.093 from -0.757 and a thickness of 0.5 is
      // 0.007 from 0.493, so both count as automatic.
      s->offsetAuto = std::fabs(autoOffset(slot, meanSize) - offset) < 0.1f;
      s->widthAuto = std::fabs(meanSize * kWidthShare - thickness) < 0.1f;
      s->trailBlank = trailBlank;
      s->colour = colour;
      s->colourAuto = zpColourCompare(&colour, &textOf(cv)->fillColour) == 0;
      s->offset = offset;
      s->on = 1;
      s->uid[0] = 0;
    }
    return 1;
  }

  // Looks for lines near one run of characters of equal angle. The first pass takes lines close to
  // the baseline or through the letters, the second takes tall shapes around the whole text.
  // Returns 0 or a positive error code.
  int stretch(const std::vector<StretchChar>& chars, double angle) {
    if (chars.empty()) return 0;
    double sum = 0, count = 0;
    for (const StretchChar& c : chars) {
      // The mean size is weighted by the number of glyph entries: three entries at size 10 and one
      // at 14 give 11. It scales both zones.
      sum += double(c.codes) * c.size;
      count += c.codes;
    }
    float size = count > 0 ? float(sum / count) : chars[0].size;
    if (!(size > 0)) return 0;
    float x0 = chars.front().ox, y0 = chars.front().oy;
    float xr = size * 0.33f + chars.back().ex;
    // The rectangles are given as top, left, bottom, right. Zone a, above the baseline, is for
    // strike-throughs and zone b, below it, for underlines. For size 12 at y 700, a runs from 700
    // to 708 and b from 694 to 700.
    ZPRect a{y0 + size * 2 / 3, x0 - 2, y0, xr};
    ZPRect b{y0, x0 - 2, y0 - size / 2, xr};
    for (int pass = 1; pass <= 2; pass++) {
      float minHeight = 0;
      if (pass == 2) {
        // Only shapes at least as high as the text count in this pass, and they go into the
        // underline slot. Runs longer than ten sizes allow one size of margin at each end, shorter
        // ones a tenth of their width, with at least 4 on the left: a run 30 wide gets 4 and 3.
        minHeight = size;
        float w = a.right - a.left;
        float k = 0, j = 0;
        if (w / size > 10) {
          k = j = size;
        } else {
          j = w / 10;
          k = std::max(4.0f, w / 10);
        }
        // b is derived from a, so a can only be emptied afterwards. For size 12 at y 700 the new
        // zone runs from 692 to about 715.
        b = ZPRect{a.top + size / 1.7f, a.left - k, a.bottom - size / 1.5f, a.right + j};
        a = ZPRect{0, 0, 0, 0};
      }
      // Taken by reference, so that setting v to NULL below removes the path from the shared list
      // for the second pass and for later stretches.
      for (ZPVisual*& v : paths) {
        if (!v) continue;
        auto* path = reinterpret_cast<ZPPath*>(v);
        if (!isCandidatePaint(path)) continue;
        int candidate = inZone(v, b, angle) ? 0 : inZone(v, a, angle) ? 1 : -1;
        if (candidate < 0) continue;
        int rc = take(v, chars, candidate, minHeight, pass, angle);
        if (rc < 0) return -rc;
        if (rc == 0) continue;
        // The path goes only after the characters carry the decoration. Left on the page, it would
        // be there beside the decoration that now stands for it.
        if (int del = zpPageDeleteVisualWithUndo(page, v)) return del;
        v = nullptr;
      }
    }
    return 0;
  }
};

// Whether the chain starts inside a Form group with a soft mask.
bool insideMaskedForm(ZPTLine* first) {
  ZPVisual* c = first && first->count > 0 ? first->chars[0] : nullptr;
  int guard = 1024;
  for (ZPVisual* g = c ? zpVisualGetParent(c) : nullptr; g && guard-- > 0; g = zpVisualGetParent(g)) {
    if (g->type != ZPVISUAL_FORM_START && g->type != ZPVISUAL_GROUP) continue;
    if (reinterpret_cast<ZPGroup*>(g)->kind != ZPGROUP_FORM) continue;
    for (int i = 0; i <= g->extGStateTop && g->extGStateStack; i++) {
      ZPObj* mask = zpDictProbe(g->extGStateStack[i], "SMask");
      if (mask && !(mask->kind == ZPOBJ_NAME && strcmp(mask->payload.name->text, "None") == 0)) return true;
    }
  }
  dvkErrorClear();
  return false;
}

StretchChar stretchChar(ZPVisual* v, double angle) {
  ZPText* t = textOf(v);
  StretchChar c{v, 0, 0, 0, 0, zpTextGetFontSize(v), 1};
  ZPPoint origin{0, 0}, end{0, 0}, lastEnd{0, 0};
  // A character without glyph entries is treated as a point at its matrix origin, with no width
  // and a weight of one code.
  if (t->chars && t->chars->count > 0) {
    origin = zpCharGetStart(&t->chars->chars[0]);
    end = zpCharGetEnd(&t->chars->chars[0]);
    lastEnd = zpCharGetEnd(&t->chars->chars[t->chars->count - 1]);
    c.codes = int32_t(std::min<uint64_t>(t->chars->count, INT32_MAX));
  } else {
    origin = ZPPoint{t->matrix.e, t->matrix.f};
    end = lastEnd = origin;
  }
  // Origin and ends are turned about the page origin by the same negative angle as the paths in
  // lineOrRectangle, so that text and line are compared in one upright frame.
  if (angle != 0) {
    zpPointRotate(&origin, -angle, 0, 0);
    zpPointRotate(&end, -angle, 0, 0);
    zpPointRotate(&lastEnd, -angle, 0, 0);
  }
  c.ox = origin.x, c.oy = origin.y, c.ex = end.x, c.lastEx = lastEnd.x;
  return c;
}

}  // namespace

// ---- Records -------------------------------------------------------------------------------------

void zpTDInit(ZPTextDecoration* d) {
  if (!d) return;
  initSlot(&d->slot[0]);
  initSlot(&d->slot[1]);
}

size_t zpTDRecordSize() { return sizeof(ZPTextDecoration); }

int zpTDIsOn(const ZPTextDecoration* d, int slot) {
  const ZPTDSlot* s = slotOf(d, slot);
  return s ? s->on : 0;
}

void zpTDSetOn(ZPTextDecoration* d, int slot, int value) {
  if (ZPTDSlot* s = slotOf(d, slot)) s->on = value ? 1 : 0;
}

void zpTDClearOn(ZPTextDecoration* d) {
  if (!d) return;
  d->slot[0].on = 0;
  d->slot[1].on = 0;
}

// An automatic offset is worked out from size at each call and the stored one is ignored. Without
// a record or with a bad slot the result is 0 and outAuto is 0.
float zpTDGetOffset(const ZPTextDecoration* d, int slot, float size, int* outAuto) {
  const ZPTDSlot* s = slotOf(d, slot);
  if (outAuto) *outAuto = s ? s->offsetAuto : 0;
  if (!s) return 0;
  return s->offsetAuto ? autoOffset(slot, size) : s->offset;
}

float zpTDGetWidth(const ZPTextDecoration* d, int slot, float size, int* outAuto) {
  const ZPTDSlot* s = slotOf(d, slot);
  if (outAuto) *outAuto = s ? s->widthAuto : 0;
  if (!s) return 0;
  return s->widthAuto ? size * kWidthShare : s->width;
}

void zpTDGetColour(const ZPTextDecoration* d, int slot, ZPColour* out) {
  if (!out) return;
  const ZPTDSlot* s = slotOf(d, slot);
  if (s) {
    *out = s->colour;
  } else {
    memset(out, 0, sizeof *out);
    zpColourSetGray(out, 0);
  }
}

int zpTDIsColourAuto(const ZPTextDecoration* d, int slot) {
  const ZPTDSlot* s = slotOf(d, slot);
  return s ? s->colourAuto : 0;
}

void zpTDGetExtensions(const ZPTextDecoration* d, int slot, float* before, float* after) {
  const ZPTDSlot* s = slotOf(d, slot);
  if (before) *before = s ? s->extBefore : 0;
  if (after) *after = s ? s->extAfter : 0;
}

// Stores the value but leaves the automatic flag alone, so zpTDGetOffset returns it only once
// offsetAuto is 0. Clearing the mixed bit makes the value apply to all characters in
// zpTDApplyCommon. The width and colour setters work the same way.
void zpTDSetOffset(ZPTextDecoration* d, int slot, float value) {
  if (ZPTDSlot* s = slotOf(d, slot)) s->offset = value, s->mixed &= ~ZPTD_MIXED_OFFSET;
}
void zpTDSetWidth(ZPTextDecoration* d, int slot, float value) {
  if (ZPTDSlot* s = slotOf(d, slot)) s->width = value, s->mixed &= ~ZPTD_MIXED_WIDTH;
}
void zpTDSetColour(ZPTextDecoration* d, int slot, const ZPColour* colour) {
  ZPTDSlot* s = slotOf(d, slot);
  if (!s || !colour) return;
  s->colour = *colour;
  s->mixed &= ~ZPTD_MIXED_COLOUR;
}
void zpTDSetOffsetAuto(ZPTextDecoration* d, int slot, int value) {
  if (ZPTDSlot* s = slotOf(d, slot)) s->offsetAuto = value ? 1 : 0, s->mixed &= ~ZPTD_MIXED_OFFSET_AUTO;
}
void zpTDSetWidthAuto(ZPTextDecoration* d, int slot, int value) {
  if (ZPTDSlot* s = slotOf(d, slot)) s->widthAuto = value ? 1 : 0, s->mixed &= ~ZPTD_MIXED_WIDTH_AUTO;
}
void zpTDSetColourAuto(ZPTextDecoration* d, int slot, int value) {
  if (ZPTDSlot* s = slotOf(d, slot)) s->colourAuto = value ? 1 : 0, s->mixed &= ~ZPTD_MIXED_COLOUR_AUTO;
}

// The text belongs to the strike-through slot only. It is cut to the array's length, and NULL
// clears it; the units after its end are zeroed because whole arrays are compared.
void zpTDSetLineText(ZPTextDecoration* d, const char16_t* text) {
  if (!d) return;
  ZPTDSlot* s = &d->slot[1];
  memset(s->lineText, 0, sizeof s->lineText);
  for (int i = 0; text && i < kLineTextMax && text[i]; i++) s->lineText[i] = text[i];
  s->mixed &= ~ZPTD_MIXED_LINE_TEXT;
}

int zpTDIsUniform(const ZPTextDecoration* d, int slot, int bits) {
  const ZPTDSlot* s = slotOf(d, slot);
  return !s || (s->mixed & bits) == 0 ? 1 : 0;
}

void zpTDClearMixed(ZPTextDecoration* d, int slot, int bits) {
  if (ZPTDSlot* s = slotOf(d, slot)) s->mixed &= uint8_t(~bits);
}

int zpTDSlotEqual(int slot, const ZPTextDecoration* a, const ZPTextDecoration* b) {
  // A missing record equals only another missing one, even when the other has both slots off. Two
  // slots that are off are equal whatever values they hold.
  if (a == b) return 1;
  if (!a || !b) return 0;
  const ZPTDSlot* x = slotOf(a, slot);
  const ZPTDSlot* y = slotOf(b, slot);
  if (!x || !y) return 1;
  if (!x->on && !y->on) return 1;
  if (x->on != y->on || x->widthAuto != y->widthAuto || x->offsetAuto != y->offsetAuto ||
      x->colourAuto != y->colourAuto)
    return 0;
  // Stored numbers count only when they are not automatic, as automatic ones may be left over from
  // another size. Extensions, uid and line text take no part in the comparison.
  if (!x->widthAuto && !near(x->width, y->width, 0.0005f)) return 0;
  if (!x->offsetAuto && !near(x->offset, y->offset, 0.0005f)) return 0;
  if (!x->colourAuto && zpColourCompare(&x->colour, &y->colour) != 0) return 0;
  return 1;
}

int zpTDEqual(const ZPTextDecoration* a, const ZPTextDecoration* b) {
  return zpTDSlotEqual(0, a, b) && zpTDSlotEqual(1, a, b);
}

// With a pool the copy belongs to the pool, otherwise it is a separate allocation of the caller's.
// It is a plain byte copy, so anything the record points to is shared.
ZPTextDecoration* zpTDDup(DVKChain* pool, const ZPTextDecoration* d) {
  if (!d) return nullptr;
  auto* copy = static_cast<ZPTextDecoration*>(pool ? dvkChainAlloc(pool, sizeof *d) : dvkMalloc(sizeof *d, "zpTDDup"));
  if (!copy) return nullptr;
  memcpy(copy, d, sizeof *d);
  return copy;
}

// Widths and offsets grow with the matrix's vertical scale, extensions with its horizontal one:
// scales of 2 across and 3 up turn a width of 0.5 into 1.5 and an extension of 2 into 4. Automatic
// values are left, as they are worked out from the font size when read.
void zpTDScale(ZPTextDecoration* d, const ZPMatrix* m) {
  if (!d || !m) return;
  float sx = std::hypot(m->a, m->b);
  float sy = std::fabs(std::hypot(m->c, m->d));
  for (ZPTDSlot& s : d->slot) {
    if (!s.widthAuto) s.width *= sy;
    if (!s.offsetAuto) s.offset *= sy;
    s.extBefore *= sx;
    s.extAfter *= sx;
  }
}

// ---- Characters ------------------------------------------------------------------------------------

ZPTextDecoration* zpTextGetDecoration(const ZPVisual* character) {
  const ZPText* t = zpVisualAsText(character);
  return t ? static_cast<ZPTextDecoration*>(t->decorations) : nullptr;
}

int zpTextSetDecoration(ZPPage* page, ZPVisual* character, int slot, int on) {
  ZPText* t = textOf(character);
  if (!t || (slot != 0 && slot != 1)) return 0;
  // List labels take no decoration. The call reports success without creating a record, so callers
  // must still check that there is one.
  if (t->flags & ZPTEXT_LIST_LABEL) return 0;
  auto* d = static_cast<ZPTextDecoration*>(t->decorations);
  if (!d) {
    // Turning off a slot that has no record leaves the character without one; only turning a slot
    // on allocates.
    if (!on) return 0;
    DVKChain* pool = page ? page->visPool : nullptr;
    d = static_cast<ZPTextDecoration*>(pool ? dvkChainAlloc(pool, sizeof *d)
                                            : dvkMalloc(sizeof *d, "zpTextSetDecoration"));
    if (!d) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    zpTDInit(d);
    t->decorations = d;
  }
  d->slot[slot].on = on ? 1 : 0;
  // The change is noted on the character (an undo record of its change id, then the stamp), as any
  // edit of a character is, but not while a reflow moves text.
  ZPDoc* doc = page ? page->doc : nullptr;
  if (doc && zpDocNotReflowing(doc) && !zpDocIgnoresChanges(doc)) {
    zpTextRecordUndo(doc, character);
    t->ci = zpDocChanges(doc)->changeNumber;
  }
  return 0;
}

// ---- Common decoration of several characters -------------------------------------------------------

void zpTDAddToCommon(ZPTextDecoration* common, int slot, const ZPVisual* character, int first) {
  ZPTDSlot* c = slotOf(common, slot);
  if (!c || !zpVisualAsText(character)) return;
  float size = zpTextGetFontSize(character);
  const ZPTextDecoration* d = zpTextGetDecoration(character);
  // The slot as it draws: a character without a record has the default one, and automatic values
  // are those of its size, so that a record and no record compare alike.
  ZPTDSlot mine;
  // Width and offset are replaced by the values in effect before comparing. Sizes 10 and 12 with
  // automatic width give 0.493 and 0.592, so the width counts as mixed while the automatic flag
  // does not.
  if (d) {
    mine = d->slot[slot];
    mine.width = zpTDGetWidth(d, slot, size, nullptr);
    mine.offset = zpTDGetOffset(d, slot, size, nullptr);
  } else {
    initSlot(&mine);
    mine.width = size * kWidthShare;
    mine.offset = autoOffset(slot, size);
  }
  mine.mixed = 0;
  if (first) {
    *c = mine;
    return;
  }
  uint8_t mixed = 0;
  if (mine.on != c->on) mixed |= ZPTD_MIXED_ON;
  if (mine.widthAuto != c->widthAuto) mixed |= ZPTD_MIXED_WIDTH_AUTO;
  if (!near(mine.width, c->width, 0.0005f)) mixed |= ZPTD_MIXED_WIDTH;
  if (mine.offsetAuto != c->offsetAuto) mixed |= ZPTD_MIXED_OFFSET_AUTO;
  if (!near(mine.offset, c->offset, 0.0005f)) mixed |= ZPTD_MIXED_OFFSET;
  if (mine.colourAuto != c->colourAuto) mixed |= ZPTD_MIXED_COLOUR_AUTO;
  if (memcmp(mine.lineText, c->lineText, sizeof mine.lineText) != 0) mixed |= ZPTD_MIXED_LINE_TEXT;
  if (mine.colour.kind != c->colour.kind || zpColourCompare(&mine.colour, &c->colour) != 0) mixed |= ZPTD_MIXED_COLOUR;
  // Bits only add up here. The values stay those of the first character, so a value whose bit is
  // set speaks for that character alone.
  c->mixed |= mixed;
}

int zpTDApplyCommon(ZPPage* page, ZPVisual* character, const ZPTextDecoration* common, int slot) {
  ZPText* t = textOf(character);
  const ZPTDSlot* c = slotOf(common, slot);
  if (!t || !c || zpTextIsSpecialFontChar(character) || (t->flags & ZPTEXT_LIST_LABEL)) return 0;
  // This comes first because it creates the record the values below go into. A character without a
  // record, when the on state is mixed or off, still has none afterwards and is left alone.
  if (!(c->mixed & ZPTD_MIXED_ON))
    if (int rc = zpTextSetDecoration(page, character, slot, c->on)) return rc;
  ZPTDSlot* s = slotOf(zpTextGetDecoration(character), slot);
  if (!s) return 0;
  const uint8_t m = c->mixed;
  // Each value is copied only if all the characters agreed on it or it was set since, both of
  // which leave its mixed bit clear. The others keep what the character has.
  if (!(m & ZPTD_MIXED_OFFSET_AUTO)) s->offsetAuto = c->offsetAuto;
  if (!(m & ZPTD_MIXED_LINE_TEXT)) memcpy(s->lineText, c->lineText, sizeof s->lineText);
  if (!(m & ZPTD_MIXED_WIDTH_AUTO)) s->widthAuto = c->widthAuto;
  if (!(m & ZPTD_MIXED_COLOUR_AUTO)) s->colourAuto = c->colourAuto;
  if (!(m & ZPTD_MIXED_OFFSET)) s->offset = c->offset;
  if (!(m & ZPTD_MIXED_WIDTH)) s->width = c->width;
  if (!(m & ZPTD_MIXED_COLOUR)) s->colour = c->colour;
  s->lineText[kLineTextMax] = 0;
  return 0;
}

int zpTDRestore(ZPPage* page, ZPVisual* character, const void* saved, size_t size) {
  ZPText* t = textOf(character);
  if (!t) return 0;
  // Saved data shorter than a record means that the character had no decoration when it was saved,
  // so the pointer is cleared rather than the slots turned off.
  if (!saved || size < sizeof(ZPTextDecoration)) {
    t->decorations = nullptr;  // it had none
    return 0;
  }
  auto* d = static_cast<ZPTextDecoration*>(t->decorations);
  if (!d) {
    d = zpTDDup(page ? page->visPool : nullptr, static_cast<const ZPTextDecoration*>(saved));
    if (!d) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    t->decorations = d;
    return 0;
  }
  // An existing record is overwritten in place, so pointers to it stay valid.
  memcpy(d, saved, sizeof *d);
  return 0;
}

int zpTDCharIsUnderlined(const ZPVisual* character) { return zpTDIsOn(zpTextGetDecoration(character), 0); }
int zpTDCharIsStruck(const ZPVisual* character) { return zpTDIsOn(zpTextGetDecoration(character), 1); }

// ---- Written form ----------------------------------------------------------------------------------

namespace {

// The entries of a slot's properties; false when a uid could not be made.
bool slotEntries(ZPTDSlot* s, std::string& out) {
  // Automatic values are left out, which is how readSlot recognises them. A colour that is not
  // automatic is written only as a uid, made here if the slot has none, so the record itself may
  // change.
  if (!s) return true;
  if (!s->offsetAuto) out += std::string("/o ") + dvkRealToStr(s->offset) + " ";
  if (!s->widthAuto) out += std::string("/w ") + dvkRealToStr(s->width) + " ";
  if (!s->colourAuto) {
    if (!ensureUid(s)) return false;
    // A uid read from a file may hold anything: only the alphabet's characters make a name.
    if (dvkIsNameString(s->uid)) out += std::string("/uid /") + s->uid + " ";
  }
  if (s->lineText[0]) out += "/l " + lineTextString(s->lineText) + " ";
  return true;
}

char* copyOut(const std::string& out, size_t least, const char* tag) {
  // Allocates at least the given size, so a caller may get more room than the text needs. The text
  // is the caller's to free.
  auto* text = static_cast<char*>(dvkMalloc(std::max(least, out.size() + 1), tag));
  if (!text) return nullptr;
  memcpy(text, out.c_str(), out.size() + 1);
  return text;
}

}  // namespace

char* zpTDToStr(ZPVisual* character, int slot) {
  std::string out;
  if (!slotEntries(slotOf(zpTextGetDecoration(character), slot), out)) return nullptr;
  return copyOut(out, 500, "zpTDToStr");
}

char* zpTDRecordToMark(ZPTextDecoration* d) {
  // A record with both slots off, or a NULL one, still gives "/DvkTDD << >> DP".
  // zpPageReadDecorationMarks needs such an empty mark to end the reach of the mark before it.
  std::string out = "\n/DvkTDD << ";
  static constexpr const char* kKeys[2] = {"TDUnder", "TDStrike"};
  for (int slot = 0; d && slot < 2; slot++) {
    if (!d->slot[slot].on) continue;
    std::string entries;
    if (!slotEntries(&d->slot[slot], entries)) return nullptr;
    out += std::string("/") + kKeys[slot] + " << " + entries + " >>\n";
  }
  out += ">> DP\n";
  return copyOut(out, 0, "zpTDMarkToStr");
}

char* zpTDMarkToStr(ZPVisual* character) {
  ZPTextDecoration* d = zpTextGetDecoration(character);
  if (!d || !zpGetAddPallexInfo()) return nullptr;
  return zpTDRecordToMark(d);
}

int zpPageReadDecorationMarks(ZPPage* page) {
  if (!page) return 0;
  std::vector<ZPVisual*> marks;
  // A mark applies to the text after it up to the next mark. Text before the first mark keeps what
  // it has.
  ZPVisual* current = nullptr;  // the point in force
  int64_t guard = kWalkLimit;
  for (ZPVisual* v = page->head->next; v && guard-- > 0; v = zpVisualWalkNext(v)) {
    if (isDecorationMark(v, "DvkTDD")) {
      marks.push_back(v);
      current = v;
      continue;
    }
    ZPText* t = textOf(v);
    if (!current || !t) continue;
    ZPDict* props = markProperties(current);
    ZPDict* under = props ? zpDictProbeDict(props, "TDUnder") : nullptr;
    ZPDict* strike = props ? zpDictProbeDict(props, "TDStrike") : nullptr;
    dvkErrorClear();
    // Under an empty mark a character without a record is left without one. One that has a record
    // goes on, so that readSlot turns both its slots off.
    if (!under && !strike && !t->decorations) continue;
    // Turning slot 0 off creates nothing, so the next line turns it on when a record is still
    // needed. The on state set here does not last, as readSlot fills both slots anew.
    if (int rc = zpTextSetDecoration(page, v, 0, 0)) return rc;
    if (!t->decorations && zpTextSetDecoration(page, v, 0, 1)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    auto* d = static_cast<ZPTextDecoration*>(t->decorations);
    if (!d) continue;  // a list label keeps what it has
    readSlot(&d->slot[0], under);
    readSlot(&d->slot[1], strike);
  }
  // Deleted after the walk, which steps on from each visual. With the marks gone, a later call for
  // another chain of the page finds nothing and changes nothing.
  for (ZPVisual* m : marks) zpPageDeleteVisual(page, m);
  return 0;
}

int zpPageReadDecorationColours(ZPPage* page) {
  if (!page) return 0;
  struct Pair {
    ZPVisual* mark;
    ZPVisual* path;
    char uid[ZPTD_UID_SIZE];
  };
  std::vector<Pair> pairs;
  // Text and pairs are collected over the whole page before matching, so a path may come before or
  // after the text whose uid it carries.
  std::vector<ZPText*> decorated;
  int64_t guard = kWalkLimit;
  for (ZPVisual* v = page->head->next; v && guard-- > 0; v = zpVisualWalkNext(v)) {
    if (ZPText* t = textOf(v); t && t->decorations) decorated.push_back(t);
    if (!isDecorationMark(v, "DvkTDA")) continue;
    ZPVisual* next = zpVisualWalkNext(v);
    // Only a path directly after the mark forms a pair; a mark followed by anything else is left
    // in place.
    if (zpVisualGetType(next) != ZPVISUAL_PATH) continue;
    Pair p{v, next, {0}};
    ZPDict* props = markProperties(v);
    ZPObj* uid = props ? zpDictProbe(props, "uid") : nullptr;
    dvkErrorClear();
    if (uid && uid->kind == ZPOBJ_NAME && uid->payload.name) snprintf(p.uid, sizeof p.uid, "%s", uid->payload.name->text);
    pairs.push_back(p);
  }
  for (const Pair& p : pairs) {
    const ZPColour& colour = reinterpret_cast<ZPPath*>(p.path)->strokeColour;
    for (ZPText* t : decorated)
      for (ZPTDSlot& s : static_cast<ZPTextDecoration*>(t->decorations)->slot)
        if (p.uid[0] && strncmp(s.uid, p.uid, kUidMax) == 0) s.colour = colour;
    zpPageDeleteVisual(page, p.path);
    zpPageDeleteVisual(page, p.mark);
  }
  return 0;
}

// ---- Recognition -----------------------------------------------------------------------------------

int computeDecoration(ZPTLine* first) {
  ZPPage* page = zpTLGetPage(first);
  if (!page || page->tooComplex) return 0;
  // The order matters: the marks give the slots their uids, the colours are found by those uids,
  // and the written lines are then gone from the page before pagePaths collects the candidates for
  // recognition.
  if (int rc = zpPageReadDecorationMarks(page)) return rc;
  if (int rc = zpPageReadDecorationColours(page)) return rc;
  if (!zpGetDetectUnderlines()) return 0;
  if (zpPageCountPaintedVisuals(page) >= 10001) {
    dvkTrace(__FILE__, __LINE__, "Aborting %s due to page complexity\n", "computeDecoration");
    // The flag stays on the page, so later calls return at once instead of counting again.
    page->tooComplex = 1;
    return 0;
  }
  Recogniser r{page, pagePaths(page)};
  if (r.paths.empty() || insideMaskedForm(first)) return 0;
  int64_t guard = kWalkLimit;
  for (ZPTLine* line = zpTLGetFirstLine(first); line && guard-- > 0; line = line->next) {
    std::vector<StretchChar> stretch;
    double angle = 0;
    for (int32_t i = 0; i < line->count; i++) {
      ZPVisual* v = line->chars[i];
      if (!textOf(v)) continue;
      if (zpTextIsSpecialFontChar(v)) {
        // Nothing after a paragraph mark or line break belongs to the line's text. Other
        // control-font characters are skipped without ending the stretch.
        if (zpTextIsBreakChar(v)) break;
        continue;
      }
      double a = zpTextGetAngle(v);
      // Compared with the angle of the stretch's first character, not with the previous one, so
      // small turns cannot add up unnoticed. The run so far is handled before a new one starts at
      // this character.
      if (!stretch.empty() && std::fabs(a - angle) > 0.1) {
        if (int rc = r.stretch(stretch, angle)) return rc;
        stretch.clear();
      }
      if (stretch.empty()) angle = a;
      stretch.push_back(stretchChar(v, angle));
    }
    if (int rc = r.stretch(stretch, angle)) return rc;
  }
  return 0;
}

int zpTLDetectDecorations(ZPTLine* first) {
  // Taking over what the page shows already is no change of the user's.
  ZPPage* page = zpTLGetPage(first);
  ZPDoc* doc = page ? page->doc : nullptr;
  // While this is set, zpTextSetDecoration writes neither undo records nor change stamps. The
  // earlier values of both settings are put back on the single way out, whether or not the
  // detection failed.
  int ignored = doc ? zpDocSetIgnoreChanges(doc, 1) : 0;
  int32_t outlines = zpSetShowOutlines(0);
  int rc = computeDecoration(first);
  zpSetShowOutlines(outlines);
  if (doc) zpDocSetIgnoreChanges(doc, ignored);
  return rc;
}
