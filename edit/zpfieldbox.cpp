/*
 * Picks the smallest drawn box that the point hits, narrows it between vertical rules, and then
 * lets the text lying in it decide what kind of field it is. zpPageFindFieldBoxAt drives this: a
 * first walk asks zpVisualFieldBoxAt about the visuals, zpPageFindLineBox cuts the winner down,
 * and a second walk looks for text in the result. The running best area, box and visual pass by
 * pointer from call to call. Boxes are normalised before they are measured, because width and
 * height assume that top lies above bottom. zpTextIsolateUnderscores stands apart from the search:
 * it splits text visuals.
 */
#include "edit/zpfieldbox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "content/zpgroup.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "fonts/zpunicode.h"
#include "runtime/diag.h"
#include "text/zptext.h"
#include "text/zptlgalley.h"

namespace {

constexpr float kDefaultSize = 14;
// Candidates must be strictly smaller than this to be taken, so a box of 1000 by 1000 does not
// qualify.
constexpr float kStartArea = 1000000;
// Bounds of the walks over a page's visuals and a run's neighbours (a hostile page can be long).
constexpr int32_t kMaxVisuals = 10000000;
constexpr int kMaxPasses = 1000;

ZPRect normalised(ZPRect r) {
  dvkRectNormalise(&r);
  return r;
}
float width(const ZPRect& r) { return r.right - r.left; }
float height(const ZPRect& r) { return r.top - r.bottom; }
float area(const ZPRect& r) { return width(r) * height(r); }

// Both limits are strict: 40 by 1.5 is a rule, 35 by 1.5 or 40 by 2 is not.
bool isRule(const ZPRect& r) { return width(r) > 35 && height(r) < 2; }

// The box a rectangle takes part in the search with when it hits loosely: a rule is raised.
bool looseBox(const ZPRect& rect, ZPPoint point, float size, ZPRect* out) {
  ZPRect r = normalised(rect);
  if (dvkRectContainsPoint(&r, &point)) {
    *out = r;
    return true;
  }
  if (!isRule(r)) return false;
  // Writing stands on a rule, so the space above it counts as the hit area. With bottom 100 and
  // size 14 the box reaches up to 114, and a point at 110 hits. The raised box is also what the
  // caller gets and measures.
  r.top = r.bottom + size;
  if (!dvkRectContainsPoint(&r, &point)) return false;
  *out = r;
  return true;
}

ZPPath* asPath(ZPVisual* v) { return zpVisualGetType(v) == ZPVISUAL_PATH ? reinterpret_cast<ZPPath*>(v) : nullptr; }

bool isGalley(ZPVisual* v) { return zpVisualIsTextGroup(v); }

// The nearest enclosing text group, or null; the visual itself is not considered, and the climb
// stops after 1024 levels.
ZPVisual* galleyOf(ZPVisual* v) {
  int guard = 0;
  for (ZPVisual* p = zpVisualGetParent(v); p && guard < 1024; p = zpVisualGetParent(p), guard++)
    if (isGalley(p)) return p;
  return nullptr;
}

// All segments straight and on one line through the first two distinct points.
bool isStraightLine(ZPVisual* v) {
  ZPPath* path = asPath(v);
  if (!path || !path->segments) return false;
  // A path with guide flags counts as straight without its segments being looked at.
  if (path->guideFlags) return true;
  ZPPoint a{}, b{};
  int have = 0;
  int32_t guard = 0;
  for (ZPPathSeg* s = path->segments; s && guard < kMaxVisuals; s = s->next, guard++) {
    const uint8_t kind = zpPathSegKind(s);
    if (kind == ZPSEG_CLOSE) continue;
    if ((kind != ZPSEG_MOVE && kind != ZPSEG_LINE) || zpPathSegCount(s) < 2) return false;
    const float* f = zpPathSegValues(s);
    ZPPoint p{f[0], f[1]};
    if (have == 0) {
      a = p;
      have = 1;
    } else if (have == 1) {
      // Points that coincide with the first are skipped: they give no direction, and the length
      // divided by below would be zero.
      if (std::fabs(p.x - a.x) < 0.0005f && std::fabs(p.y - a.y) < 0.0005f) continue;
      b = p;
      have = 2;
    } else {
      // The cross product over the length is the distance of p from the line through a and b. For
      // a line from (0,0) to (100,0) and p at (50,0.02) that is 2 / 100 = 0.02, over the limit, so
      // the path is not straight.
      const double cross = double(b.x - a.x) * (p.y - a.y) - double(b.y - a.y) * (p.x - a.x);
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      if (std::fabs(cross) / len > 0.01) return false;
    }
  }
  // A path whose points all coincide has no second point and is no line.
  return have == 2;
}

// The underscore test of character i of a run.
bool underscoreAt(const ZPText* t, uint64_t i, int32_t code) {
  const ZPChar& c = t->chars->chars[i];
  // A known Unicode value decides alone; the font's code is compared only when there is none. A
  // negative code, from a font without the character, matches nothing.
  if (c.unicode) return c.unicode == u'_';
  return code >= 0 && c.code == code;
}

int32_t underscoreCode(const ZPText* t) {
  if (!t->font) return '_';
  int32_t code = zpFontUnicodeToCode(t->font, u'_', 0);
  dvkErrorClear();  // a font without the character has no underscores
  return code;
}

// A piece of an underscore run: characters from..to (inclusive) of a text visual.
struct Piece {
  const ZPText* text;
  uint64_t from;
  uint64_t to;
};

// Where a character lies along the run's baseline (its direction given by angle), and the run's
// extent across it.
struct Frame {
  // Turning by minus the angle lays the baseline along x. For text running upwards (90 degrees) c
  // is 0 and s is -1, so the point (0,10) becomes (10,0). back is the inverse turn.
  double c, s;  // cos and sin of minus the angle
  ZPPoint rotate(ZPPoint p) const { return ZPPoint{float(p.x * c - p.y * s), float(p.x * s + p.y * c)}; }
  ZPPoint back(ZPPoint p) const { return ZPPoint{float(p.x * c + p.y * s), float(-p.x * s + p.y * c)}; }
};

// Whether b continues a on the same line (same baseline within a fifth of the height, b starting at
// most gap 1 after a ends).
bool continuesOnLine(const Frame& f, const ZPText* a, const ZPText* b) {
  if (!a->chars || !b->chars || a->chars->count == 0 || b->chars->count == 0) return false;
  const ZPPoint end = f.rotate(zpCharGetEnd(&a->chars->chars[a->chars->count - 1]));
  const ZPPoint start = f.rotate(zpCharGetStart(&b->chars->chars[0]));
  const ZPRect ab = normalised(a->header.bbox);
  // A box 12 high allows a baseline difference of 2.4; the floor of 0.5 keeps very low boxes from
  // demanding an exact match.
  const float tolerance = std::max(0.5f, height(ab) / 5);
  const float gap = start.x - end.x;
  // The gap is limited both ways: runs overlapping by more than 1 do not continue each other
  // either.
  return std::fabs(start.y - end.y) <= tolerance && gap <= 1 && gap >= -1;
}

bool allUnderscores(const ZPText* t) {
  if (!t || !t->chars || t->chars->count == 0) return false;
  const int32_t code = underscoreCode(t);
  for (uint64_t i = 0; i < t->chars->count; i++)
    if (!underscoreAt(t, i, code)) return false;
  return true;
}

}  // namespace

int zpRectHitsLoose(const ZPRect* rect, ZPPoint point, float size) {
  ZPRect out;
  return rect && looseBox(*rect, point, size, &out) ? 1 : 0;
}

int zpTextIsUnderscores(const ZPVisual* v) { return allUnderscores(zpVisualAsText(v)) ? 1 : 0; }

int zpTextIsolateUnderscores(ZPPage* page, ZPVisual* v) {
  ZPText* t = zpVisualAsText(v);
  if (!page || !t || !t->chars) return 0;
  const int32_t code = underscoreCode(t);
  const uint64_t n = t->chars->count;
  uint64_t first = 0;
  while (first < n && !underscoreAt(t, first, code)) first++;
  if (first == n) return 0;
  // Only the first run is isolated: in "ab__c_" first is 2 and end is 4. A run that already fills
  // the visual needs no split and still gives 1.
  uint64_t end = first;
  while (end < n && underscoreAt(t, end, code)) end++;
  // The run's end first: the split before it keeps the indexes of the run.
  if (end < n && zpTextSplit(page, v, static_cast<int64_t>(end))) return 0;
  if (first > 0 && zpTextSplit(page, v, static_cast<int64_t>(first))) return 0;
  return 1;
}

int zpTextUnderscoreFieldBox(ZPPage* page, ZPVisual* v, ZPPoint point, ZPRect* out) {
  const ZPText* t = zpVisualAsText(v);
  if (!page || !t || !t->chars || t->chars->count == 0 || !out) return 0;
  const ZPRect box = normalised(v->bbox);
  if (!dvkRectContainsPoint(&box, &point)) return 0;
  const double angle = zpTextGetAngle(v) * 3.14159265358979323846 / 180;
  const Frame f{std::cos(-angle), std::sin(-angle)};
  // The character under the point along the baseline (the run is not split: a look-up leaves the
  // page as it was). Found by where the point falls between each character's start and end.
  const int32_t code = underscoreCode(t);
  const uint64_t n = t->chars->count;
  const float px = f.rotate(point).x;
  uint64_t at = n;
  for (uint64_t i = 0; i < n && at == n; i++) {
    const ZPChar* c = &t->chars->chars[i];
    if (zpCharIsUnset(c)) continue;
    float a = f.rotate(zpCharGetStart(c)).x, b = f.rotate(zpCharGetEnd(c)).x;
    // The end can lie before the start along the baseline, and the interval test needs them in
    // ascending order.
    if (a > b) std::swap(a, b);
    if (px >= a && px <= b) at = i;
  }
  // A point over another character gives no box, even when the same text has underscores
  // elsewhere.
  if (at == n || !underscoreAt(t, at, code)) return 0;
  uint64_t from = at, to = at;
  while (from > 0 && underscoreAt(t, from - 1, code)) from--;
  while (to + 1 < n && underscoreAt(t, to + 1, code)) to++;
  std::vector<Piece> pieces = {{t, from, to}};
  // Runs after and before that continue the line with underscores (or control characters).
  auto extend = [&](bool forwards) {
    const ZPText* last = t;
    // Neighbours matter only when the run touches this text's own edge; otherwise another
    // character already ends it.
    bool open = forwards ? to == n - 1 : from == 0;
    ZPVisual* x = const_cast<ZPVisual*>(v);
    for (int32_t guard = 0; open && guard < kMaxVisuals; guard++) {
      x = forwards ? zpVisualWalkNext(x) : zpVisualWalkPrev(x);
      const ZPText* next = zpVisualAsText(x);
      if (!x) break;
      // Visuals that are not text are stepped over, while an empty text ends the walk.
      if (!next) continue;
      if (!next->chars || next->chars->count == 0) break;
      // continuesOnLine expects its texts in reading order, so the arguments swap when walking
      // backwards.
      if (!(forwards ? continuesOnLine(f, last, next) : continuesOnLine(f, next, last))) break;
      const uint64_t m = next->chars->count;
      const bool control = zpTextIsSpecialFontChar(x) != 0;
      const int32_t nextCode = underscoreCode(next);
      uint64_t k = 0;
      if (forwards) {
        while (k < m && (control || underscoreAt(next, k, nextCode))) k++;
        if (k == 0) break;
        pieces.push_back({next, 0, k - 1});
      } else {
        while (k < m && (control || underscoreAt(next, m - 1 - k, nextCode))) k++;
        if (k == 0) break;
        // Backwards, k counts from the end: with m 10 and k 3 the piece is characters 7 to 9.
        pieces.push_back({next, m - k, m - 1});
      }
      // A neighbour that is only partly underscores ends the field, so the walk goes on only past
      // one taken whole.
      open = k == m;
      last = next;
    }
  };
  extend(true);
  extend(false);
  // Their union in the baseline's frame, raised by 4 units, turned back.
  float left = 1e30f, right = -1e30f, bottom = 1e30f, top = -1e30f;
  for (const Piece& p : pieces) {
    for (uint64_t i = p.from; i <= p.to; i++) {
      const ZPChar* c = &p.text->chars->chars[i];
      if (zpCharIsUnset(c)) continue;
      for (ZPPoint q : {zpCharGetStart(c), zpCharGetEnd(c)}) {
        q = f.rotate(q);
        left = std::min(left, q.x);
        right = std::max(right, q.x);
      }
    }
    // The extent across the baseline comes from the whole text's quad, since the characters
    // themselves give only start and end points on it.
    for (const ZPPoint& corner : p.text->header.quad.pt) {
      const ZPPoint q = f.rotate(corner);
      bottom = std::min(bottom, q.y);
      top = std::max(top, q.y);
    }
  }
  // Written as negated comparisons so that NaN fails too. When no character had a position, left
  // and right keep their starting values and the result is 0.
  if (!(left < right) || !(bottom <= top)) return 0;
  ZPRect result{-1e30f, 1e30f, 1e30f, -1e30f};
  // The raise is applied before turning back, so it goes across the baseline at any angle. All
  // four corners are needed, as any of them can be the outermost on a slanted line.
  for (ZPPoint corner : {ZPPoint{left, bottom + 4}, ZPPoint{left, top + 4}, ZPPoint{right, top + 4},
                         ZPPoint{right, bottom + 4}}) {
    const ZPPoint q = f.back(corner);
    result.left = std::min(result.left, q.x);
    result.right = std::max(result.right, q.x);
    result.bottom = std::min(result.bottom, q.y);
    result.top = std::max(result.top, q.y);
  }
  *out = result;
  return 1;
}

int zpLineToFieldBox(ZPPoint a, ZPPoint b, ZPFieldLineBox* st) {
  if (!st) return 0;
  if (std::fabs(a.x - b.x) >= 0.0005f) return 0;
  const float low = std::min(a.y, b.y), high = std::max(a.y, b.y);
  if (high - low < 4) return 0;
  ZPRect& box = st->box;
  const float x = a.x;
  if (!(high > box.bottom && low < box.top)) return 0;
  // Measured against the height the box started with: in a box 40 high a rule shorter than 20 does
  // not divide it.
  if (high - low < st->height / 2) return 0;
  // Strictly inside: after a split the rule lies on the box's edge and cannot split it again,
  // which lets the repeated passes come to an end.
  if (!(x > box.left && x < box.right)) return 0;
  ZPRect leftPart = box, rightPart = box;
  leftPart.right = x;
  rightPart.left = x;
  // With a box from 0 to 300, a rule at 100 and the point at 150, the left part misses and the box
  // becomes 100 to 300. A point exactly on the rule goes to the left part, tested first.
  if (zpRectHitsLoose(&leftPart, st->point, st->size)) {
    box = leftPart;
    st->changed = 1;
  } else if (zpRectHitsLoose(&rightPart, st->point, st->size)) {
    box = rightPart;
    st->changed = 1;
  }
  // The result carries nothing; a split is reported through st->changed.
  return 0;
}

void zpPageFindLineBox(ZPPage* page, ZPPoint point, float size, ZPRect* box) {
  if (!page || !box) return;
  ZPFieldLineBox st{normalised(*box), 0, point, size > 0 ? size : kDefaultSize, 0};
  st.height = height(st.box);
  // Each pass sees the box as already narrowed, and one that splits nothing ends the search.
  for (int pass = 0; pass < kMaxPasses; pass++) {
    st.changed = 0;
    int32_t guard = 0;
    for (ZPVisual* v = page->head->next; v && guard < kMaxVisuals; v = v->next, guard++) {
      ZPPath* path = asPath(v);
      if (!path || v->removed) continue;
      const ZPRect vb = normalised(v->bbox);
      const float overlap = std::min(vb.top, st.box.top) - std::max(vb.bottom, st.box.bottom);
      // A path must share at least a third of the box's starting height to be examined: 10 units
      // for a box 30 high.
      if (overlap < st.height / 3) continue;
      // Straight segments following a move or another straight segment; anything else breaks the run.
      bool open = false;
      ZPPoint last{};
      int32_t segs = 0;
      for (ZPPathSeg* s = path->segments; s && segs < kMaxVisuals; s = s->next, segs++) {
        const uint8_t kind = zpPathSegKind(s);
        if ((kind != ZPSEG_MOVE && kind != ZPSEG_LINE) || zpPathSegCount(s) < 2) {
          open = false;
          continue;
        }
        const float* f = zpPathSegValues(s);
        const ZPPoint p{f[0], f[1]};
        if (kind == ZPSEG_LINE && open) zpLineToFieldBox(last, p, &st);
        last = p;
        open = true;
      }
    }
    if (!st.changed) break;
  }
  *box = st.box;
}

int zpVisualFieldBoxAt(ZPPage* page, ZPVisual* v, ZPPoint point, float size, ZPVisual** out, ZPFieldBoxHit* state,
                       ZPRect* best) {
  if (!page || !v || !state || !best || v->removed || v->hidden) return 0;
  if (ZPPath* path = asPath(v)) {
    if (path->guideFlags) return 0;
    int32_t count = 0;
    // The boxes come as a malloc-style array owned here, so free is the deleter; a null result
    // leaves the loop at once.
    std::unique_ptr<ZPRect, decltype(&free)> boxes(zpPathComputeBBoxes(v, &count), &free);
    for (int32_t i = 0; boxes && i < count; i++) {
      ZPRect hit;
      if (!looseBox(boxes.get()[i], point, size, &hit)) continue;
      // A strict comparison: of two boxes equal in area the one met first stays.
      if (area(hit) < state->bestArea) {
        state->bestArea = area(hit);
        *best = hit;
        if (out) *out = v;
      }
    }
    // Paths always give 0, because the walk must go on in case a smaller box follows.
    return 0;
  }
  const uint8_t type = zpVisualGetType(v);
  const bool drawn = type == ZPVISUAL_TEXT || type == ZPVISUAL_IMAGE || type == ZPVISUAL_INLINE_IMAGE || isGalley(v);
  if (!drawn) return 0;
  ZPRect hit;
  if (!looseBox(v->bbox, point, size, &hit)) return 0;
  // A check box ends the search at once, whatever its area and whatever smaller box was found
  // before.
  if (isGalley(v) && zpGalleyIsCheckBox(reinterpret_cast<ZPTextGalley*>(v))) {
    if (out) *out = v;
    return 1;
  }
  if (type == ZPVISUAL_IMAGE) {
    // A picture covering half the page or more is the form's scan, not a field.
    const ZPRect crop = normalised(page->cropBox);
    if (area(crop) > 0 && area(normalised(v->bbox)) >= area(crop) / 2) return 0;
  }
  if (area(hit) < state->bestArea) {
    state->bestArea = area(hit);
    *best = hit;
    if (out) *out = v;
  }
  return 0;
}

int zpPageFindFieldBoxAt(ZPPage* page, ZPPoint point, ZPRect* rect, int* lineFlag, int* boxFlag, float size,
                         int forceBox, ZPVisual** visual) {
  if (!page || !rect || !visual) return 0;
  int line = 0, square = 0;
  if (lineFlag) *lineFlag = 0;
  if (boxFlag) *boxFlag = 0;
  *visual = nullptr;
  if (size <= 0) size = kDefaultSize;
  const ZPRect crop = normalised(page->cropBox);
  if (!dvkRectContainsPoint(&crop, &point)) return 0;

  ZPFieldBoxHit state{kStartArea, &line};
  ZPRect best{};
  bool found = false;
  int32_t guard = 0;
  for (ZPVisual* v = page->head->next; v && guard < kMaxVisuals; v = zpVisualWalkNext(v), guard++) {
    // The pointer is compared before and after, since a 0 does not tell whether this visual became
    // the best.
    ZPVisual* before = *visual;
    if (zpVisualFieldBoxAt(page, v, point, size, visual, &state, &best)) {
      if (boxFlag) *boxFlag = 1;
      *rect = found ? best : crop;
      return 1;
    }
    found = found || *visual != before;
  }
  if (!found) return 0;

  ZPRect box = best;
  zpPageFindLineBox(page, point, size, &box);

  // Text in the box decides: a galley gives its frame, anything else must be an underscore run.
  guard = 0;
  for (ZPVisual* v = page->head->next; v && guard < kMaxVisuals; v = zpVisualWalkNext(v), guard++) {
    const ZPText* t = zpVisualAsText(v);
    if (!t || v->removed) continue;
    const ZPRect tb = normalised(v->bbox);
    ZPRect inside;
    // Text counts as lying in the box when at least 0.4 of its own area does, so neighbours that
    // merely reach in are ignored.
    if (!dvkRectIntersect(&inside, &tb, &box) || area(tb) <= 0 || area(inside) < 0.4f * area(tb)) continue;
    if (ZPVisual* galley = galleyOf(v)) {
      box = normalised(galley->bbox);
      break;
    }
    // A lone space is no content and decides nothing.
    if (t->chars && t->chars->count == 1 && (t->chars->chars[0].unicode == u' ' || t->chars->chars[0].code == ' '))
      continue;
    // Other text fills the place already, so there is no field unless the point is on an
    // underscore run.
    if (!zpTextUnderscoreFieldBox(page, v, point, rect)) return 0;
    if (lineFlag) *lineFlag = 1;
    *visual = v;
    return 1;
  }

  if (ZPPath* path = asPath(*visual)) {
    // With size 14 the limit is about 8.2 in each direction; a smaller box has no room for
    // writing.
    if (width(box) < size / 1.7f || height(box) < size / 1.7f) return 0;
    const ZPRect own = normalised(path->header.bbox);
    const float w = width(own), h = height(own);
    // Only a line wider than high is one to write on; a vertical one goes on to the square tests.
    if (isStraightLine(*visual) && w > h) {
      line = 1;
    } else if ((std::fabs(w - h) < 2 && w < size * 1.2f) || forceBox) {
      square = 1;
      box = own;
    } else if (std::fabs(width(box) - height(box)) < 2 && width(box) < size * 1.2f) {
      square = 1;
    }
  }
  // Drawn in by one so that the field keeps clear of the rules around it; a tick box keeps its
  // full outline.
  if (!square) dvkRectGrow(&box, -1, -1);
  if (lineFlag) *lineFlag = line;
  if (boxFlag) *boxFlag = square;
  *rect = box;
  return 1;
}
