// Text tables and text gaps of a page.
#include "analysis/zptable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <tuple>
#include <vector>

#include "content/zpvisual.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "pdf/zpd.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"
#include "text/zppagetext.h"
#include "text/zptext.h"

namespace {

// Every visual of the page in display-list order; false when a Text group needs the layout engine
// first. The walk is bounded so that a damaged chain cannot run for ever.
constexpr int64_t kWalkBound = 100000000;

bool hasTextGroup(ZPVisual* first) {
  int64_t n = 0;
  for (ZPVisual* v = first; v && n < kWalkBound; v = zpVisualWalkNext(v), n++)
    if (zpGroupIsText(v)) return true;
  return false;
}

bool isSpace(ichar c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0xA0 || (c >= 0x2000 && c <= 0x200B) || c == 0x3000;
}

// The Unicode text of a visual: whether it has a character that is not white space, and whether it
// is one white-space character.
struct TextKind {
  bool hasInk = false;
  bool singleSpace = false;
};

TextKind textKind(const ZPVisual* v) {
  TextKind kind;
  ichar* text = zpTextGetUnicodeStr(v);
  if (!text) {
    dvkErrorClear();
    // Unreadable text is neither inked nor a single space: zpPageComputeTables leaves it out of
    // its columns, while zpPageFindTextGaps still lets it end a gap.
    return kind;
  }
  int32_t length = 0;
  for (; text[length] && length < 1000000; length++)
    if (!isSpace(text[length])) kind.hasInk = true;
  kind.singleSpace = length == 1 && isSpace(text[0]);
  free(text);
  return kind;
}

// The start of the first laid-out character, or the quad's lower left corner.
ZPPoint firstCharPoint(const ZPVisual* v) {
  const ZPText* t = zpVisualAsText(v);
  if (t && t->chars && t->chars->chars) {
    for (uint64_t i = 0; i < t->chars->count && i < 1000000; i++)
      if (!zpCharIsUnset(&t->chars->chars[i])) return zpCharGetStart(&t->chars->chars[i]);
  }
  return v->quad.pt[0];
}

int32_t charCount(const ZPVisual* v) {
  const ZPText* t = zpVisualAsText(v);
  if (!t || !t->chars) return 0;
  int64_t n = 0;
  for (uint64_t i = 0; i < t->chars->count && i < 1000000; i++)
    if (!zpCharIsUnset(&t->chars->chars[i])) n++;
  return static_cast<int32_t>(n);
}

// Bounds of a quad seen upright: rotated by -angle about the origin.
ZPRect uprightBounds(const ZPQuad& quad, double angle) {
  // Turning about the origin, not the visual's own corner, puts visuals measured with one angle
  // into one shared frame. quadFromUpright takes a rectangle back to the page.
  ZPQuad q = quad;
  zpQuadRotate(&q, -angle, 0, 0);
  ZPRect r;
  zpQuadBounds(&r, &q);
  return r;
}

ZPQuad quadFromUpright(const ZPRect& upright, double angle) {
  ZPQuad q;
  dvkRectToQuad(&q, &upright);
  zpQuadRotate(&q, angle, 0, 0);
  return q;
}

// Common start of both passes: the page's visuals, or a reason to stop (done set, result in rc).
struct PassStart {
  bool done = true;
  int rc = 0;
  ZPVisual* first = nullptr;
};

// A stop with rc 0 counts as success: no page, a valid structure that is kept, no text, or too
// many visuals. A failed visual list or a text group gives an error code.
PassStart passStart(ZPPage* page, const char* name) {
  PassStart start;
  if (!page) return start;
  if (zpPageHasValidStructure(page) && zpPageGetStructureKept(page)) return start;
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  if (status) {
    start.rc = status;
    return start;
  }
  if (!zpVisualRunHasText(first, nullptr)) return start;
  if (hasTextGroup(first)) {
    start.rc = dvkErrorNotInVersion(name);
    return start;
  }
  int64_t count = 0;
  for (ZPVisual* v = first; v && count < kWalkBound; v = zpVisualWalkNext(v)) count++;
  const int32_t limit = zpGetComplexityLimit();
  if (limit > 0 && count > limit) {
    dvkTrace(__FILE__, __LINE__, "Aborting %s due to page complexity (%d items)", name, static_cast<int>(count));
    return start;
  }
  start.done = false;
  start.first = first;
  return start;
}

std::vector<ZPVisual*> textVisuals(ZPVisual* first) {
  std::vector<ZPVisual*> texts;
  int64_t n = 0;
  for (ZPVisual* v = first; v && n < kWalkBound; v = zpVisualWalkNext(v), n++)
    if (v->type == ZPVISUAL_TEXT && zpVisualAsText(v)) texts.push_back(v);
  return texts;
}

}  // namespace

// Each line is two successive points, start then end. A line that cannot be stored is dropped and
// its error cleared, so the calling pass goes on.
void pageAddGapLine(ZPPage* page, const ZPPoint* from, const ZPPoint* to) {
  if (!page || !from || !to) return;
  int32_t before = 0;
  zpPageGetGapLines(page, &before);
  if (zpPageAddGapPoint(page, from) || zpPageAddGapPoint(page, to)) {
    // Half a segment is no line: take the start back out.
    zpPageTruncateGapLines(page, before);
    dvkErrorClear();
  }
}

// The copy is the caller's to free, but its text pointers still refer to the group's visuals. NULL
// means no members or a failed allocation.
ZPAlignMember* getVCharArray(const ZPAlignGroup* group) {
  if (!group || group->memberCount <= 0 || !group->members) return nullptr;
  auto* members = static_cast<ZPAlignMember*>(
      dvkMalloc(sizeof(ZPAlignMember) * static_cast<size_t>(group->memberCount), "getVCharArray"));
  if (!members) return nullptr;
  std::copy(group->members, group->members + group->memberCount, members);
  return members;
}

// ---- Columns of stacked characters -------------------------------------------------------------

int zpPageComputeTables(ZPPage* page) {
  // Inked texts are grouped by angle and sideways position, each group is ordered from top to
  // bottom, and unbroken runs of five or more give a gap line. An early stop comes before the
  // clearing, so the page keeps its earlier lines.
  PassStart start = passStart(page, "zpPageComputeTables");
  if (start.done) return start.rc;
  // A parse finds the page's lines afresh.
  zpPageClearGapLines(page);
  const std::vector<ZPVisual*> texts = textVisuals(start.first);

  struct Group {
    ZPAlignGroup head;
    std::vector<ZPAlignMember> members;
  };
  std::vector<Group> groups;
  for (ZPVisual* v : texts) {
    if (!textKind(v).hasInk) continue;
    const double angle = zpTextGetAngle(v);
    const ZPPoint p = firstCharPoint(v);
    Group* match = nullptr;
    // Members are measured against the group's first point, not its latest, so a column cannot
    // drift: with a reference at x 100, a text at 100.1 joins but one at 100.2 does not.
    for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
      if (std::fabs(g->head.angle - angle) >= 0.25) continue;
      ZPPoint r = g->head.reference;
      zpPointRotate(&r, -angle, p.x, p.y);
      if (std::fabs(r.x - p.x) <= 0.125) {
        match = &*g;
        break;
      }
    }
    if (!match) {
      groups.push_back(Group{ZPAlignGroup{p, static_cast<float>(angle), nullptr, 0, static_cast<int32_t>(groups.size())}, {}});
      match = &groups.back();
    }
    match->members.push_back(ZPAlignMember{p, v});
  }

  for (Group& group : groups) {
    std::vector<ZPAlignMember>& m = group.members;
    if (m.size() <= 2) continue;
    const double angle = group.head.angle;
    // Top to bottom in the group's frame; members less than a unit apart compare equal. Insertion
    // keeps the order safe whatever the pairwise answers.
    auto below = [angle](const ZPAlignMember& a, const ZPAlignMember& b) {  // b lies below a
      // With a at y 100, b at 99.4 gives -0.6, truncated to zero, so they compare equal; b at 98.8
      // gives -1.2 and is below. Yet 99.4 and 98.8 also compare equal, so this is no strict weak
      // ordering for std::sort.
      ZPPoint other = b.point;
      zpPointRotate(&other, -angle, a.point.x, a.point.y);
      return std::trunc(static_cast<double>(other.y) - a.point.y) < 0;
    };
    for (size_t i = 1; i < m.size(); i++) {
      ZPAlignMember item = m[i];
      size_t at = i;
      while (at > 0 && below(item, m[at - 1])) {
        m[at] = m[at - 1];
        at--;
      }
      m[at] = item;
    }
    // A step from one member to the next goes on while no other text crosses the segment between
    // their points.
    auto clear = [&](const ZPAlignMember& upper, const ZPAlignMember& lower) {
      ZPPoint a = upper.point, b = lower.point;
      zpPointRotate(&a, -angle, 0, 0);
      zpPointRotate(&b, -angle, 0, 0);
      const double x = (a.x + b.x) / 2, top = std::max(a.y, b.y), bottom = std::min(a.y, b.y);
      for (ZPVisual* v : texts) {
        if (v == upper.text || v == lower.text) continue;
        const ZPRect r = uprightBounds(v->quad, angle);
        // Touching x sideways is enough to cross, but merely meeting the height of an end point is
        // not. White-space texts break a run too.
        if (r.left <= x && r.right >= x && r.top > bottom && r.bottom < top) return false;
      }
      return true;
    };
    // With seven members and a crossing between the fifth and sixth, j = 4 closes a run of five (4
    // - 0 > 3) and gives a line; the last two (6 - 5 = 1) give none.
    size_t runStart = 0;
    for (size_t j = 0; j < m.size(); j++) {
      const bool ends = j + 1 == m.size() || !clear(m[j], m[j + 1]);
      if (!ends) continue;
      if (j - runStart > 3) {
        const ZPPoint from = m[runStart].text->quad.pt[1];
        pageAddGapLine(page, &from, &m[j].point);
      }
      runStart = j + 1;
    }
  }
  return 0;
}

// ---- Vertical runs of white space --------------------------------------------------------------

namespace {

// Where a ray along +x from (x0, y) first meets the upright quad; -1 when it does not. A start
// inside the text meets it at once.
double rayEntry(const ZPQuad& quad, double x0, double y) {
  double best = -1;
  int crossingsBefore = 0;
  for (int i = 0; i < 4; i++) {
    const ZPPoint& p = quad.pt[i];
    const ZPPoint& q = quad.pt[(i + 1) % 4];
    // An edge counts only when its ends fall on different sides of y. That skips level edges, so
    // the division never meets zero, and counts a shared corner once.
    if ((p.y > y) == (q.y > y)) continue;
    const double x = p.x + (y - p.y) * (static_cast<double>(q.x) - p.x) / (static_cast<double>(q.y) - p.y);
    if (x < x0)
      crossingsBefore++;
    else if (best < 0 || x < best)
      best = x;
  }
  // For a quad from x 10 to 20, a start at 5 gives 10; a start at 15 has one crossing behind it,
  // so it is inside and gives 15; a start at 25 has two and gives -1.
  return crossingsBefore % 2 == 1 ? x0 : best;
}

double vertOverlapPercent(const ZPRect& a, const ZPRect& b) {
  const double overlap = std::min(a.top, b.top) - std::max(a.bottom, b.bottom);
  // The smaller height is the base: spans 100 to 110 and 108 to 118 share 2 of 10, giving 20.
  const double smaller = std::min(a.top - a.bottom, b.top - b.bottom);
  if (overlap <= 0 || smaller <= 0) return 0;
  return overlap * 100 / smaller;
}

}  // namespace

int gapIsBlocked(ZPPage* page, const ZPQuad* quad, float angle) {
  if (!page || !quad) return 0;
  ZPRect bounds;
  zpQuadBounds(&bounds, quad);
  const ZPRect upright = uprightBounds(*quad, angle);
  // One text may cover up to a hundredth of this area: for 20 by 200 the threshold is 40, so an
  // overlap of 5 by 10 blocks and 3 by 10 does not. Overlaps are not added up.
  const double area = static_cast<double>(upright.right - upright.left) * (upright.top - upright.bottom);
  int64_t n = 0;
  for (ZPVisual* v = page->head->next; v && n < kWalkBound; v = zpVisualWalkNext(v), n++) {
    if (v->type != ZPVISUAL_TEXT || !dvkRectIntersects(&v->bbox, &bounds)) continue;
    const ZPRect r = uprightBounds(v->quad, angle);
    const double w = std::min(r.right, upright.right) - std::max(r.left, upright.left);
    const double h = std::min(r.top, upright.top) - std::max(r.bottom, upright.bottom);
    if (w > 0 && h > 0 && w * h > area / 100) return 1;
  }
  return 0;
}

namespace {

// The merge, given until limit milliseconds after began (limit 0: no end); -1 when it ran out of
// time. A pair of gaps that has not changed since it was tried is not tried again.
int32_t mergeGaps(ZPPage* page, DVKBuffer* gaps, int64_t began, int32_t limit) {
  // Each live gap collects the gaps of its angle that share its x range, and neighbours from top
  // to bottom are joined. merged tells how many original gaps a record stands for; 0 marks one
  // swallowed by another.
  if (!gaps) return 0;
  const int64_t total = dvkBufferGetLength(gaps) / static_cast<int64_t>(sizeof(ZPTextGap));
  auto* g = reinterpret_cast<ZPTextGap*>(dvkBufferGetData(gaps));
  const int32_t n = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
  auto* order = static_cast<int32_t*>(dvkMalloc(sizeof(int32_t) * static_cast<size_t>(n > 0 ? n : 1), "mergeAdjacentGaps"));
  std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> tried;
  std::vector<int32_t> version(static_cast<size_t>(n > 0 ? n : 0));
  int64_t attempts = 0;
  if (order) {
    for (int32_t i = 0; i < n; i++) {
      if (g[i].merged <= 0) continue;
      const double angle = g[i].angle;
      const ZPRect gi = uprightBounds(g[i].quad, angle);
      int32_t count = 0;
      for (int32_t k = 0; k < n; k++) {
        if (g[k].merged <= 0 || std::fabs(g[k].angle - angle) > 5e-4) continue;
        const ZPRect gk = uprightBounds(g[k].quad, angle);
        if (gk.left <= gi.right && gi.left <= gk.right) order[count++] = k;
      }
      std::stable_sort(order, order + count, [&](int32_t a, int32_t b) {
        return uprightBounds(g[a].quad, angle).top > uprightBounds(g[b].quad, angle).top;
      });
      // A join is stored in the lower gap, which is the upper one of the next pair, so a chain
      // builds up in one sweep: three gaps of count 1 become 0, 0 and 3.
      for (int32_t k = 0; k + 1 < count; k++) {
        ZPTextGap& upper = g[order[k]];
        ZPTextGap& lower = g[order[k + 1]];
        if (upper.merged <= 0 || lower.merged <= 0) continue;
        if (!tried.insert({order[k], order[k + 1], version[order[k]], version[order[k + 1]]}).second) continue;
        // The clock is read once in 256 attempts to keep the check cheap. Giving up leaves the
        // buffer partly merged, so the caller must discard it on -1.
        if (limit > 0 && ++attempts % 256 == 0 && zpTextGapClockNow() - began >= limit) {
          free(order);
          return -1;
        }
        const ZPRect u = uprightBounds(upper.quad, angle);
        const ZPRect l = uprightBounds(lower.quad, angle);
        // Gaps more than 72 units apart stay separate. A lower gap that ends above the upper one's
        // bottom is skipped, since the join would end there and lose height.
        if (u.bottom - l.top > 72 || l.bottom > u.bottom) continue;
        const double left = std::max(u.left, l.left), right = std::min(u.right, l.right);
        // The join keeps only the shared width, which must hold an average character of both gaps:
        // x 100 to 140 over 120 to 160 leaves 20.
        if (!(right - left > 0) || right - left < upper.avgCharWidth || right - left < lower.avgCharWidth) continue;
        const ZPRect merged{u.top, static_cast<float>(left), l.bottom, static_cast<float>(right)};
        const ZPQuad quad = quadFromUpright(merged, angle);
        // The join also covers the space between the two gaps, which neither was measured for, so
        // it is tested for text.
        if (gapIsBlocked(page, &quad, static_cast<float>(angle))) continue;
        lower.quad = quad;
        lower.merged += upper.merged;
        upper.merged = 0;
        version[order[k + 1]]++;  // the lower gap changed: its pairs are worth trying again
      }
    }
    free(order);
  } else {
    dvkErrorClear();  // nothing is merged
  }
  int32_t kept = 0;
  for (int32_t i = 0; i < n; i++)
    if (g[i].merged > 0) g[kept++] = g[i];
  gaps->length = static_cast<int64_t>(kept) * static_cast<int64_t>(sizeof(ZPTextGap));
  return kept;
}

}  // namespace

int32_t mergeAdjacentGaps(ZPPage* page, DVKBuffer* gaps) { return mergeGaps(page, gaps, 0, 0); }

int zpPageFindTextGaps(ZPPage* page) {
  PassStart start = passStart(page, "zpPageFindTextGaps");
  if (start.done) return start.rc;
  // Each text sends a strip to the right as far as the nearest text. Strips wider than its average
  // character are merged down the page, and those built from at least four give a centre line,
  // added to the lines already on the page.
  const int64_t began = zpTextGapClockNow();
  const int32_t limit = zpGetTextGapTimeLimit();
  const std::vector<ZPVisual*> texts = textVisuals(start.first);
  // A single white-space character never ends a gap.
  std::vector<uint8_t> blank(texts.size());
  // Worked out once for each text, since textKind builds a Unicode string and the flag is read in
  // the inner loop.
  for (size_t i = 0; i < texts.size(); i++) blank[i] = textKind(texts[i]).singleSpace;
  DVKBuffer* gaps = dvkBufferCreateX();
  if (!gaps) return DVK_ERR_NO_MEMORY;
  int32_t batch = 0;
  for (ZPVisual* t : texts) {
    // Such small text starts no gap but can still end another's.
    if (zpTextGetFontSize(t) <= 1) continue;
    if (++batch == 251) {
      batch = 0;
      if (DVKProgress* progress = zpGetTLocalProgress()) dvkProgressMessage(progress, 1, "%s", zpGStrTr("Analysing text layout"));
      // Running out of time is a success without results: lines are recorded only after the merge.
      if (limit > 0 && zpTextGapClockNow() - began >= limit) {
        dvkBufferFree(gaps);
        return 0;
      }
    }
    const double angle = zpTextGetAngle(t);
    const ZPRect upright = uprightBounds(t->quad, angle);
    const int32_t chars = charCount(t);
    const double w = chars > 0 ? (static_cast<double>(upright.right) - upright.left) / chars : 0;
    ZPRect gapUpright{upright.top, upright.right, upright.bottom, 1000000};
    const ZPQuad gapQuad = quadFromUpright(gapUpright, angle);
    ZPRect gapBounds;
    zpQuadBounds(&gapBounds, &gapQuad);
    double length = static_cast<double>(gapUpright.right) - gapUpright.left;
    bool found = false;
    for (size_t k = 0; k < texts.size(); k++) {
      ZPVisual* other = texts[k];
      if (other == t || blank[k] || !dvkRectIntersects(&other->bbox, &gapBounds)) continue;
      const double otherAngle = zpTextGetAngle(other);
      const ZPRect otherUpright = uprightBounds(other->quad, angle);
      // Text at the same angle with too little shared height is taken as another line; text at
      // other angles goes straight to the rays.
      if (std::fabs(otherAngle - angle) < 5e-4 && vertOverlapPercent(upright, otherUpright) < 30) continue;
      ZPQuad q = other->quad;
      zpQuadRotate(&q, -angle, 0, 0);
      const double ys[3] = {upright.top, (static_cast<double>(upright.top) + upright.bottom) / 2, upright.bottom};
      for (double y : ys) {
        const double x = rayEntry(q, upright.right, y);
        if (x < 0) continue;
        const double d = x - upright.right;
        if (d < length) {
          length = d;
          found = true;
        }
      }
    }
    // Without text to the right there is no gap. A text 50 wide with 10 characters has w 5, so a
    // distance of 30 is kept and 4 is dropped. Overlapping text gives 0, which fails even when w
    // is 0.
    if (found && length > w) {
      gapUpright.right = static_cast<float>(upright.right + length);
      ZPTextGap record{t, quadFromUpright(gapUpright, angle), 1, static_cast<float>(w), static_cast<float>(angle)};
      if (dvkBufferAppend(gaps, &record, sizeof record)) {
        dvkBufferFree(gaps);
        return DVK_ERR_NO_MEMORY;
      }
    }
  }
  // began is the start of the whole pass, so scan and merge share one time limit.
  const int32_t kept = mergeGaps(page, gaps, began, limit);
  if (kept < 0) {  // out of time: nothing is recorded
    dvkBufferFree(gaps);
    return 0;
  }
  auto* g = reinterpret_cast<ZPTextGap*>(dvkBufferGetData(gaps));
  for (int32_t i = 0; i < kept; i++) {
    if (g[i].merged <= 3) continue;
    const ZPQuad& q = g[i].quad;
    // Points 1 and 2 are the top corners, 0 and 3 the bottom ones, already in page coordinates: an
    // upright gap from x 120 to 140 gives a line at x 130.
    const ZPPoint top{(q.pt[1].x + q.pt[2].x) / 2, (q.pt[1].y + q.pt[2].y) / 2};
    const ZPPoint bottom{(q.pt[0].x + q.pt[3].x) / 2, (q.pt[0].y + q.pt[3].y) / 2};
    pageAddGapLine(page, &top, &bottom);
  }
  dvkBufferFree(gaps);
  return 0;
}
