// Paragraph attributes worked out from line geometry.
#include "text/zptline_detect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "content/zpvisual.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "text/zptlchars.h"
#include "fonts/zpfont.h"
#include "pdf/zpfobject.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/zpmatrix.h"
#include "text/zpbidi.h"
#include "text/zpstyle.h"
#include "text/zptext.h"
#include "text/zptlautofit.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptlreflow.h"
#include "text/zptlstyle.h"
#include "content/zpdoccontent.h"

namespace {

// Lines and paragraphs a walk may visit: a damaged chain never hangs us.
constexpr int32_t kMaxWalk = 1 << 22;

ZPText* textAt(ZPTLine* line, int32_t i) {
  return line && i >= 0 && i < line->count ? zpVisualAsText(line->chars[i]) : nullptr;
}

bool isControlText(const ZPText* t) { return t && zpFontIsSpecial(t->font); }

bool endsPara(ZPTLine* line) { return zpTLEndsWithParaMark(line) != 0; }

// The paragraph's lines from its first line on (at most to the chain's end).
std::vector<ZPTLine*> paraLines(ZPTLine* first) {
  std::vector<ZPTLine*> lines;
  for (ZPTLine* l = first; l && int32_t(lines.size()) < kMaxWalk; l = l->next) {
    lines.push_back(l);
    if (endsPara(l)) break;
  }
  return lines;
}

bool isJustifiedCode(int code) { return code == 'F' || code == 'A' || code == 'f'; }

// The quad a character had on the page: that of its first piece when analysis divided the run.
ZPQuad charQuad(ZPTLine* line, int32_t i) {
  ZPVisual* v = line && i >= 0 && i < line->count ? line->chars[i] : nullptr;
  if (!v) return ZPQuad{};
  const ZPQuad* q = zpVisualAsText(v) ? zpTextGetPieceQuad(v, 0) : nullptr;
  return q ? *q : v->quad;
}

// The angle that turns a line upright: that of its first character's quad.
double lineAngle(ZPTLine* line) {
  if (!line || line->count == 0) return 0;
  ZPQuad q = charQuad(line, 0);
  return dvkQuadIsZero(&q) ? 0 : dvkQuadAngle(&q);
}

ZPQuad uprightQuad(ZPTLine* line, int32_t i, double angle) {
  ZPQuad q = charQuad(line, i);
  zpQuadRotate(&q, -angle, 0, 0);
  return q;
}

float boxLeft(ZPTextGalley* g) { return g ? g->group.header.bbox.left : 0; }

// What b's x values need to be compared with a's when the two lie in different boxes.
float boxOffset(ZPTLine* a, ZPTLine* b) {
  if (!a || !b || a->galley == b->galley || !a->galley || !b->galley) return 0;
  return boxLeft(a->galley) - boxLeft(b->galley);
}

ZPPoint originOf(const ZPText* t) { return zpTextGetStartPoint(&t->header); }

ZPPoint endOf(const ZPText* t) { return zpTextGetEndPoint(&t->header); }

bool isBlankCode(ZPTLine* line, int32_t i) {
  ichar u = zpTLGetUnichar(line, i);
  return u == 0x20 || u == ZPTL_BLANK;
}

bool firstIsBullet(ZPTLine* line) {
  if (!line || line->count == 0) return false;
  ichar u = zpTLGetUnichar(line, 0);
  return icharIsBulletMark(u) || u == '-' || u == 0x2013 || u == 0x2014;
}

float sizeOfMostCommon(ZPTLine* line) {
  float size = 0;
  zpTLGetLineFont(line, &size);
  return size;
}

float quadWidth(ZPTLine* line) {
  float w = 0;
  dvkQuadGetSize(&line->quad, &w, nullptr);
  return w;
}

float boxWidth(ZPTLine* line) { return line->box.right - line->box.left; }

// The lines a paragraph opens with that end in a forced line break, as a heading run into its
// paragraph does: they are set to no measure, and the lines after them say how it is aligned.
// The last line never counts.
size_t headingLines(const std::vector<ZPTLine*>& lines) {
  size_t k = 0;
  while (k + 1 < lines.size() && zpTLEndsWithLineBreak(lines[k])) k++;
  return k;
}

}  // namespace

int zpTLBreakParaAfter(ZPTLine* line) {
  if (!line) return 0;
  ZPDict* dict = zpTLGetParaAttribs(line, nullptr);
  ZPDict* child = dict ? zpStyleDeriveChild(dict) : nullptr;
  if (dict && !child) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (int rc = zpTLSetEndMark(line, ZPTL_PARA_MARK)) return rc;
  if (!dict) return 0;
  if (int rc = zpTLSetParaAttribs(line, dict)) return rc;
  return line->next ? zpTLSetParaAttribs(line->next, child) : 0;
}

// ---- Offsets and tolerance -----------------------------------------------------------------------

float zpTLGetIndentTolerance(ZPTLine* line) {
  float size = 0;
  if (!zpTLGetMostCommonFont(line, &size)) return 0;
  return size * 0.25f;
}

int32_t zpTLGetLastVisibleIndex(ZPTLine* line) {
  for (int32_t i = line ? line->count - 1 : 0; i >= 1; i--) {
    ZPText* t = textAt(line, i);
    if (t && !isControlText(t) && !isBlankCode(line, i) && zpTLGetUnichar(line, i) != 0x20) return i;
  }
  return 0;
}

float zpTLGetLeftOffset(ZPTLine* a) {
  if (!a) return 0;
  ZPTLine* b = a->next;
  if (!b || b->count == 0) return 0;
  if (a->count == 0) return 1;
  double angle = lineAngle(a);
  ZPQuad qa = uprightQuad(a, 0, angle), qb = uprightQuad(b, 0, angle);
  return qa.pt[1].x - (qb.pt[1].x + boxOffset(a, b));
}

float zpTLGetRightOffset(ZPTLine* a) {
  if (!a || !a->next) return 0;
  ZPTLine* b = a->next;
  int32_t ia = zpTLGetLastVisibleIndex(a), ib = zpTLGetLastVisibleIndex(b);
  if (ia == 0 || ib == 0) return 0;
  double angle = lineAngle(a);
  ZPQuad qa = uprightQuad(a, ia, angle), qb = uprightQuad(b, ib, angle);
  return qa.pt[2].x - (qb.pt[2].x + boxOffset(a, b));
}

// ---- Shape tests ---------------------------------------------------------------------------------

int zpTLIsDropCap(ZPTLine* line) { return line && zpTLGetParaReal(line, "DropCapRatio") > 1 ? 1 : 0; }

int zpTLIsLeftAligned(ZPTLine* p, float x) {
  if (!p) return 0;
  if (zpTLIsDropCap(p)) return 1;
  if (endsPara(p)) return 0;
  std::vector<ZPTLine*> lines = paraLines(p);
  int32_t after = int32_t(lines.size()) - 1, aligned = 0;
  for (size_t i = 0; i + 1 < lines.size(); i++) {
    if (std::fabs(zpTLGetLeftOffset(lines[i])) < x)
      aligned++;
    else if (endsPara(lines[i + 1]))
      break;
  }
  return after > 0 && aligned * 100 / after > 60 ? 1 : 0;
}

int zpTLIsRightAligned(ZPTLine* p, int32_t* misses, float x) {
  if (misses) *misses = 0;
  if (!p) return 0;
  std::vector<ZPTLine*> lines = paraLines(p);
  if (lines.size() < 2 || firstIsBullet(p)) return 0;
  size_t from = zpTLIsDropCap(p) ? 1 : 0;
  int32_t missed = 0, hits = 0;
  for (size_t i = from; i + 1 < lines.size(); i++) {
    float r = zpTLGetRightOffset(lines[i]), l = zpTLGetLeftOffset(lines[i]);
    bool miss = std::fabs(r) >= x && (r == 0 || std::fabs(l / r) <= 10);
    if (!miss) {
      hits++;
      continue;
    }
    missed++;
    if (std::fabs(r) > 4 * x) {
      ichar* s = i == 0 ? zpTLGetText(lines[i]) : nullptr;
      bool bidi = s && zpBidiGetDirection(s) != 0;
      free(s);
      if (!bidi) {
        if (misses) *misses = missed;
        return 0;
      }
      char* d = zpTLDebugStr(lines[i]);
      DVKLOG("Ignoring probably first-line-indent for BIDI para: %s\n", d ? d : "");
      free(d);
    }
  }
  if (misses) *misses = missed;
  int32_t after = int32_t(lines.size()) - 1;
  return hits * 100 / after > 60 ? 1 : 0;
}

int zpTLIsJustified(ZPTLine* p, float x) {
  std::vector<ZPTLine*> lines = paraLines(p);
  size_t n = lines.size();
  const size_t heading = headingLines(lines);
  if (n - heading < 3) return 0;
  size_t from = std::max<size_t>(zpTLIsDropCap(p) ? 1 : 0, heading);
  if (from + 1 >= n || std::fabs(zpTLGetRightOffset(lines[from])) > x) return 0;
  ZPTLine* lastButOne = lines[n - 2];
  if (std::fabs(zpTLGetLeftOffset(lastButOne)) > x) return 0;
  if (quadWidth(lines[n - 1]) - quadWidth(lastButOne) > x) return 0;
  for (size_t i = std::max<size_t>(1, heading + 1); i + 2 < n; i++)
    if (std::fabs(zpTLGetLeftOffset(lines[i])) > x || std::fabs(zpTLGetRightOffset(lines[i])) > x) return 0;
  return 1;
}

int zpTLIsCentred(ZPTLine* p, float x) {
  if (!p || zpTLGetParaReal(p, "ListLevel") > 0) return 0;
  std::vector<ZPTLine*> lines = paraLines(p);
  if (lines.size() == 1 || !p->next) {
    if (!p->galley || p->count == 0) return 0;
    int32_t last = zpTLGetLastVisibleIndex(p);
    double angle = lineAngle(p);
    ZPQuad box = p->galley->group.header.quad;
    zpQuadRotate(&box, -angle, 0, 0);
    ZPRect g;
    dvkQuadBounds(&g, &box);
    float left = uprightQuad(p, 0, angle).pt[1].x, right = uprightQuad(p, last, angle).pt[2].x;
    return std::fabs((left - g.left) - (g.right - right)) < x ? 1 : 0;
  }
  float sum = 0, width = 0;
  for (size_t i = 0; i + 1 < lines.size(); i++) {
    float l = zpTLGetLeftOffset(lines[i]), r = zpTLGetRightOffset(lines[i]);
    if (std::fabs(l) > 0.6f || std::fabs(r) > 0.6f) {
      if ((l > 0 && r > 0) || (l < 0 && r < 0) || std::fabs(std::fabs(l) - std::fabs(r)) > x) return 0;
    }
    sum += std::fabs(l) + std::fabs(r);
  }
  for (ZPTLine* l : lines) width += boxWidth(l);
  if (width <= 0) return 0;
  float ratio = sum * 100 / width;
  return lines.size() == 2 ? ratio > 0.5f : ratio > 1;
}

// Justification spreads each line's spare room over its own gaps: the gaps of a line agree with
// each other, while a short line of long words stands far wider than the line above it. The lines
// of the paragraph only are looked at: a table below it says nothing of its alignment.
int zpTLHasUniformWordGaps(ZPTLine* p) {
  const std::vector<ZPTLine*> lines = paraLines(p);
  for (size_t k = headingLines(lines); k < lines.size(); k++) {
    ZPTLine* l = lines[k];
    if (l->count == 0) break;
    bool haveRef = false;
    float ref = 0;
    for (int32_t i = 1; i + 1 < l->count; i++) {
      if (!isBlankCode(l, i) || isBlankCode(l, i - 1) || isBlankCode(l, i + 1)) continue;
      ZPText* prev = textAt(l, i - 1);
      ZPText* next = textAt(l, i + 1);
      if (!prev || !next || isControlText(next)) continue;
      float gap = originOf(next).x - endOf(prev).x;
      if (!haveRef) {
        ref = gap;
        haveRef = true;
      } else if (std::fabs(gap - ref) > 5) {
        return 0;
      }
    }
  }
  return 1;
}

int32_t zpTLGetDominantSpacing(ZPTLine* line) {
  std::vector<std::pair<int32_t, int32_t>> tally;  // value, count
  int32_t last = zpTLGetLastVisibleIndex(line);
  for (int32_t i = 0; line && i <= last && i < line->count; i++) {
    ZPText* t = textAt(line, i);
    if (!t || isControlText(t)) continue;
    float scale = t->fontSize != 0 ? t->fontSize : 1;
    const ichar u = zpTLGetUnichar(line, i);
    if (u != ZPTL_BLANK && u != 0x20) continue;
    auto count = [&](float value) {
      int32_t v = int32_t(std::round(value * 1000 / scale));
      auto it = std::find_if(tally.begin(), tally.end(), [v](const auto& e) { return e.first == v; });
      if (it != tally.end())
        it->second++;
      else if (tally.size() < 100)
        tally.push_back({v, 1});
    };
    count(t->wordSpacing);
    if (u == 0x20) count(t->charSpacing);
  }
  int32_t best = 0, count = 0;
  for (const auto& e : tally)
    if (e.second > count) best = e.first, count = e.second;
  return best;
}

int zpTLHasUniformSpacing(ZPTLine* p) {
  int32_t steps = 0;
  for (ZPTLine* l = p; l && l->count > 0 && l->next && l->next->count > 0 && steps < kMaxWalk; l = l->next, steps++)
    if (std::abs(zpTLGetDominantSpacing(l) - zpTLGetDominantSpacing(l->next)) > 5) return 0;
  return 1;
}

int zpTLHasInnerBreak(ZPTLine* p) {
  int32_t steps = 0;
  for (ZPTLine* l = p ? p->next : nullptr; l && steps < kMaxWalk; l = l->next, steps++) {
    if (zpTLEndsWithLineBreak(l)) return 1;
    if (endsPara(l)) return 0;
  }
  return 0;
}

int zpTLIsBlank(ZPTLine* line) {
  for (int32_t i = 0; line && i < line->count; i++) {
    // A mark's value is its code: a line holding only a paragraph mark is blank.
    ZPText* t = textAt(line, i);
    int32_t u = isControlText(t) ? zpTextGetCode(&t->header) : int32_t(zpTLGetUnichar(line, i));
    if (u > 0x20) return 0;
  }
  return 1;
}

int zpTLIsCentreSymmetric(ZPTLine* line) {
  if (!line) return 1;
  float x = zpTLGetIndentTolerance(line);
  auto saysLeft = [&](ZPTLine* other) {
    if (!other || other->galley != line->galley || other->count == 0 || line->count == 0) return false;
    double angle = lineAngle(line);
    float l1 = uprightQuad(line, 0, angle).pt[1].x, l2 = uprightQuad(other, 0, angle).pt[1].x;
    int32_t e1 = zpTLGetLastVisibleIndex(line), e2 = zpTLGetLastVisibleIndex(other);
    float r1 = uprightQuad(line, e1, angle).pt[2].x, r2 = uprightQuad(other, e2, angle).pt[2].x;
    return std::fabs(l1 - l2) < 0.1f && std::fabs(r1 - r2) > x &&
           std::fabs(sizeOfMostCommon(line) - sizeOfMostCommon(other)) < 0.1f;
  };
  ZPTLine* next = zpTLGetNextPara(line);
  return saysLeft(line->prev) && saysLeft(next) ? 0 : 1;
}

// ---- Paragraph geometry --------------------------------------------------------------------------

ZPTLine* zpTLGetMainBoxRun(ZPTLine* line, ZPRect* rect) {
  std::vector<ZPTLine*> lines = paraLines(zpTLGetParaFirstLine(line));
  if (lines.empty()) return nullptr;
  size_t best = 0, bestLen = 0;
  for (size_t i = 0; i < lines.size();) {
    size_t j = i + 1;
    while (j < lines.size() && lines[j]->galley == lines[i]->galley) j++;
    if (j - i > bestLen) best = i, bestLen = j - i;
    i = j;
  }
  if (rect) {
    *rect = lines[best]->box;
    for (size_t i = best + 1; i < best + bestLen; i++) dvkRectUnion(rect, rect, &lines[i]->box);
  }
  return lines[best];
}

ZPTLine* zpTLGetParaExtent(ZPTLine* line, ZPRect* rect, int32_t code) {
  if (!line || !rect) return nullptr;
  zpTLMeasureLine(line);
  *rect = line->box;
  if ((code == 'L' || isJustifiedCode(code)) && line->next && line->next->galley == line->galley && !endsPara(line))
    rect->left = rect->right;
  std::vector<ZPTLine*> lines = paraLines(line);
  for (size_t i = 1; i < lines.size(); i++) {
    ZPTLine* l = lines[i];
    zpTLMeasureLine(l);
    float shift = boxOffset(line, l);
    rect->left = std::min(rect->left, l->box.left + shift);
    rect->right = std::max(rect->right, l->box.right + shift);
  }
  return line;
}

// ---- Alignment -----------------------------------------------------------------------------------

void zpTLRecordSqueeze(ZPTLine* p) {
  float minC = 1, maxC = 1, minW = 1, maxW = 1;
  int32_t steps = 0;
  for (ZPTLine* l = p; l && steps < kMaxWalk; l = l->next, steps++) {
    if (zpTLEndsWithBreak(l)) break;
    minC = std::min(minC, l->charScale), maxC = std::max(maxC, l->charScale);
    minW = std::min(minW, l->wordScale), maxW = std::max(maxW, l->wordScale);
  }
  zpTLWidenSqueezeLimits(p, minC, maxC, minW, maxW);
}

void zpTLAdoptMeasuredSpacing(ZPTLine* p) {
  int32_t steps = 0;
  for (ZPTLine* l = p; l && steps < kMaxWalk; l = l->next, steps++)
    for (int32_t i = 0; i < l->count; i++)
      if (ZPText* t = textAt(l, i)) t->ownCharSpacing = 0;
  steps = 0;
  for (ZPTLine* l = p; l && steps < kMaxWalk; l = l->next, steps++) {
    if (isJustifiedCode(zpTLGetParaAlign(l))) continue;
    for (int32_t i = 0; i < l->count; i++)
      if (ZPText* t = textAt(l, i)) {
        t->ownCharSpacing = t->charSpacing;
        t->ownWordSpacing = t->wordSpacing;
      }
  }
}

int zpTLDetectAlign(ZPTLine* p) {
  if (!p) return 0;
  int code = 'L';
  if (p->next) {
    float x = zpTLGetIndentTolerance(p);
    int32_t misses = 0;
    bool a = zpTLIsLeftAligned(p, x), b = zpTLIsRightAligned(p, &misses, x), c = zpTLIsJustified(p, x),
         d = zpTLIsCentred(p, x);
    ZPDoc* doc = p->page ? p->page->doc : nullptr;
    if (c) {
      code = (doc && zpDocInOCRCorrectionMode(doc)) || !zpTLHasUniformWordGaps(p) ? 'L' : 'F';
    } else if (a && b && !d) {
      code = 'F';
    } else if (a && (b || misses > 0) && !zpTLHasInnerBreak(p)) {
      // Only a last paragraph of two lines may still be centred.
      ZPTLine* second = p->next;
      bool lastTwo = !endsPara(p) && second && !second->next;
      code = lastTwo && !zpTLIsBlank(second) && d ? 'C' : 'L';
    } else if (a && d && endsPara(p->next)) {
      code = 'C';
    } else {
      int held = int(a) + int(b) + int(d);
      code = held == 1 && b ? 'R' : held == 1 && d ? 'C' : 'L';
    }
  }
  // The alignment goes first: adopting the measured spacing reads it.
  if (int rc = zpTLSetParaAlign(p, code)) return rc;
  if (code == 'F') {
    // Justification sets the spacing again; the paragraphs after this one keep what was measured.
    std::vector<ZPTLine*> lines = paraLines(p);
    zpTLResetSpacing(p, lines.back()->next);
    zpTLRecordSqueeze(p);
  } else {
    zpTLAdoptMeasuredSpacing(p);
  }
  return 0;
}

// ---- Leading ---------------------------------------------------------------------------------------

namespace {

// Height, in the frame turned by minus angle, of the baseline that most characters of the line share.
bool referenceHeight(ZPTLine* line, double angle, float* y) {
  // The rotation zpPointRotate would make for each origin, made once for the line.
  ZPMatrix upright;
  const ZPPoint centre{0, 0};
  zpMatrixMakeRotation(&upright, dvkDegToRad(-angle), &centre);
  std::vector<ZPPoint> origins;
  for (int32_t i = 0; line && i < line->count && origins.size() < 4096; i++) {
    ZPText* t = textAt(line, i);
    if (!t || isControlText(t)) continue;
    ZPPoint o = originOf(t);
    zpMatrixTransformPoint(&o, &upright, &o);
    origins.push_back(o);
  }
  if (origins.empty()) return false;
  // The first origin in line order with the most heights within a point of its own. In height
  // order those heights are a window that only moves on, so one pass counts them all (a count
  // per origin over every other made a long line's styling quadratic). A height that is not
  // finite is near no height, not even its own: it is left out, as it never counted.
  std::vector<int32_t> order;
  order.reserve(origins.size());
  for (size_t i = 0; i < origins.size(); i++)
    if (std::isfinite(origins[i].y)) order.push_back(static_cast<int32_t>(i));
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return origins[a].y < origins[b].y || (origins[a].y == origins[b].y && a < b);
  });
  const auto height = [&](size_t k) { return origins[order[k]].y; };
  size_t best = 0, bestCount = 0, lo = 0, hi = 0;
  for (size_t k = 0; k < order.size(); k++) {
    while (std::fabs(height(lo) - height(k)) >= 1) lo++;
    if (hi < k) hi = k;
    while (hi + 1 < order.size() && std::fabs(height(hi + 1) - height(k)) < 1) hi++;
    const size_t n = hi - lo + 1;
    const auto index = static_cast<size_t>(order[k]);
    if (n > bestCount || (n == bestCount && index < best)) best = index, bestCount = n;
  }
  *y = origins[best].y;
  return true;
}

// Whether the distance is 1, 1.5 or 2 times the usual 1.2 of the size. The factor must also give
// the distance back within a thousandth of a point: the reflow sets line after line with it, and
// a factor only near the measured one would move every line by the difference once more.
bool nearFactor(float g, float dist, float size) {
  for (float f : {1.0f, 1.5f, 2.0f})
    if (std::fabs(g - f) <= 0.0005f && std::fabs(f * 1.2f * size - dist) <= 0.001f) return true;
  return false;
}

}  // namespace

float zpTLMeasureLeading(ZPTLine* line, ZPTLine* next, const char** mode) {
  static const char* kAuto = "Auto";
  static const char* kExactly = "Exactly";
  if (mode) *mode = kAuto;
  if (!line || !next) return 0;
  double angle = lineAngle(line);
  float ya = 0, yb = 0;
  bool ha = referenceHeight(line, angle, &ya), hb = referenceHeight(next, angle, &yb);
  line->size = zpTLGetLineFontSize(line);
  next->size = zpTLGetLineFontSize(next);
  if (!ha || !hb) return 0;
  float dist = ya - yb;
  float g = dist < 2 || next->size <= 0 ? 1 : dist / next->size / 1.2f;
  if (dist < 2 || next->size <= 0 || nearFactor(g, dist, next->size)) return g * 1.2f;
  if (mode) *mode = kExactly;
  return dist;
}

float zpTLGetLeading(ZPTLine* line, ZPTLine* next, const char** mode) {
  if (mode) *mode = "Auto";
  if (!line || endsPara(line)) return 0;
  if (line->galley && zpGalleyGetAutofitMode(line->galley) != 0) return 1.2f;
  return zpTLMeasureLeading(line, next, mode);
}

float zpTLGetParaCommonLeading(ZPTLine* p) {
  if (!p || endsPara(p)) return 0;
  std::vector<std::pair<float, int32_t>> tally;
  std::vector<ZPTLine*> lines = paraLines(zpTLGetParaFirstLine(p));
  for (size_t i = 0; i + 1 < lines.size(); i++) {
    const char* mode = nullptr;
    float c = zpTLGetLeading(lines[i], lines[i + 1], &mode);
    for (auto& e : tally)
      if (std::fabs(e.first - c) <= 0.1f) e.second++;
    tally.push_back({c, 1});
  }
  float best = 0;
  int32_t count = 1;
  for (const auto& e : tally)
    if (e.second > count) best = e.first, count = e.second;
  return best;
}

namespace {

bool sameFont(ZPFont* a, ZPFont* b) { return a == b || (a && b && zpFontCompareNames(a, b) == 0); }

// Whether the fonts and sizes put q's predecessor with the text before it rather than with q.
bool firstLineBelongsAbove(ZPTLine* q, ZPTLine* r) {
  float s1 = 0, s2 = 0, s3 = 0;
  ZPFont* f1 = zpTLGetLineFont(q->prev, &s1);
  ZPFont* f2 = zpTLGetLineFont(q, &s2);
  ZPFont* f3 = zpTLGetLineFont(r, &s3);
  auto same = [](float a, float b) { return std::fabs(a - b) <= 0.0005f; };
  bool f12 = sameFont(f1, f2), f32 = sameFont(f3, f2);
  return (!f12 && f32) || (f12 && f32 && !same(s2, s1) && same(s2, s3)) ||
         (!f12 && !f32 && !same(s2, s1) && same(s2, s3));
}

int storeLeading(ZPTLine* line, const char* mode, float value) {
  if (int rc = zpTLSetLeadingMode(line, mode)) return rc;
  return zpTLSetParaRealAttr(line, "Leading", value);
}

}  // namespace

int zpTLDetectLeading(ZPTLine* p) {
  if (!p || zpGetKeepTogether()) return 0;
  const char* memory = nullptr;
  float last = 0;
  // A producer that rounds each baseline to a tenth of a point sets lines 12.8 and 12.9 apart
  // for a leading of 12.85: the mean of such a run is stored, as the last distance alone would
  // move every line set with it a little further from where it stood.
  ZPTLine* runPara = nullptr;
  double runSum = 0;
  int32_t runCount = 0;
  int32_t steps = 0;
  // The measuring starts at the paragraph's first line whatever line of it is given: a paragraph
  // is built before it is styled, so its styling hands over its last line.
  for (ZPTLine* q = zpTLGetParaFirstLine(p); q && q->next && steps < kMaxWalk; steps++) {
    ZPTLine* r = q->next;
    if (endsPara(q) || r->galley != q->galley) {
      q = r;
      continue;
    }
    const char* mode = nullptr;
    float c = zpTLGetLeading(q, r, &mode);
    float heightQ = q->box.top - q->box.bottom, heightR = r->box.top - r->box.bottom;
    bool store = std::fabs(heightQ - heightR) >= 0.6f || !memory || std::fabs(q->size - r->size) >= 0.16f ||
                 (c + last > 0 && std::fabs(last - c) * 100 / ((c + last) * 0.5f) <= 6);
    if (store) {
      ZPTLine* para = zpTLGetParaFirstLine(q);
      const bool noise = memory && mode && strcmp(memory, mode) == 0 && para == runPara && runCount > 0 &&
                         std::fabs(static_cast<float>(runSum / runCount) - c) <= 0.25f;
      if (!noise) runSum = 0, runCount = 0;
      runPara = para, runSum += c, runCount++;
      if (int rc = storeLeading(q, mode, static_cast<float>(runSum / runCount))) return rc;
      memory = mode, last = c;
      q = r;
      continue;
    }
    // A leading jump between lines of one height and size: a paragraph break.
    ZPTLine* at = q;
    bool second = q->prev && !endsPara(q->prev) && zpTLGetParaFirstLine(q) == q->prev;
    if (second && (std::fabs(zpTLGetParaCommonLeading(q) - c) <= 0.0005f || firstLineBelongsAbove(q, r))) at = q->prev;
    if (int rc = zpTLBreakParaAfter(at)) return rc;
    if (int rc = storeLeading(at->next, "Auto", 1.2f)) return rc;
    memory = nullptr;
    q = at->next;  // the pair after the break is measured afresh
  }
  return 0;
}

// ---- Indents ---------------------------------------------------------------------------------------

namespace {

int detectParaIndents(ZPTLine* p) {
  zpTLMeasureLine(p);
  int code = zpTLGetParaAttr(p, "TextAlign") ? zpTLGetParaAlign(p)
                                             : zpTLIsLeftAligned(p, zpTLGetIndentTolerance(p)) ? 'L' : 0;
  ZPRect body{};
  ZPTLine* s = zpTLGetMainBoxRun(p, &body);
  if (!s || !s->galley) return 0;
  ZPRect g = s->galley->group.header.bbox;
  float e = zpTLIsDropCap(p) ? 0 : body.left - g.left;
  std::vector<ZPTLine*> lines = paraLines(p);
  ZPTLine* succ = lines.size() > 1 ? lines[1] : nullptr;
  ZPTLine* sNext = s->next && !endsPara(s) ? s->next : nullptr;
  if (succ) zpTLMeasureLine(succ);
  if (code == 'L' || code == 'C' || isJustifiedCode(code)) {
    float indent = 0;
    if (!succ) {
      // One line: its place is all StartIndent.
    } else if (succ->galley == p->galley && p->box.left < succ->box.left) {
      indent = p->box.left - succ->box.left;
      if (sNext) e = sNext->box.left - g.left;
    } else {
      ZPRect extent{};
      zpTLGetParaExtent(p, &extent, code);
      float diff = p->box.left - extent.left;
      if (diff != 0 && std::fabs((succ->box.left - extent.left) - diff) <= 0.0005f) {
        char* d = zpTLDebugStr(p);
        DVKLOG("Ignoring multi-line FLI on para '%s'\n", d ? d : "");
        free(d);
      } else {
        indent = diff;
      }
    }
    // Written also when 0: a first-line indent the dict inherits must not outlive the geometry.
    if (int rc = zpTLSetParaRealAttr(p, "TextIndent", indent)) return rc;
  }
  // Lines set flush right start where their words take them (wrapped or ended by force): none of
  // them says where the column starts, so they may grow to the left within the box, as left-aligned
  // lines grow to the right.
  if (succ && code == 'R' && zpTLGetParaDirection(p) == 0) e = 0;
  if (succ && code == 'R' && zpTLGetParaDirection(p) != 0 && p->box.right > succ->box.right) {
    if (int rc = zpTLSetParaRealAttr(p, "TextIndent", succ->box.right - p->box.right)) return rc;
    if (sNext)
      if (int rc = zpTLSetParaRealAttr(p, "EndIndent", g.right - sNext->box.right)) return rc;
  }
  return zpTLSetParaRealAttr(p, "StartIndent", e);
}

}  // namespace

int zpTLDetectIndents(ZPTLine* line) {
  if (!line) return 0;
  if (int rc = zpTLGalleyUnrotate(line)) return rc;
  int rc = 0;
  int32_t paras = 0;
  for (ZPTLine* p = zpTLGetParaFirstLine(line); p && paras < kMaxWalk && rc == 0; p = zpTLGetNextPara(p), paras++)
    if (zpTLGetParaAttribs(p, nullptr)) rc = detectParaIndents(p);
  int back = zpTLGalleyRerotate(line);
  return rc ? rc : back;
}

// ---- Space after -----------------------------------------------------------------------------------

float zpTLFixNegativeSpaceAfter(ZPTLine* line, float value) {
  ZPTLine* n = line ? line->next : nullptr;
  if (!n) return value;
  float common = sizeOfMostCommon(n);
  if (std::fabs(n->size - common) <= 0.5f) return value;
  if (storeLeading(n, "Exactly", common * 1.2f)) return value;
  float r = zpTLGetBaselineMisfit(line, n);
  if (value < r && r < 0) {
    if (zpTLSetParaRealAttr(n, "Leading", line->baseline - n->baseline)) return r;
    return zpTLGetBaselineMisfit(line, n);
  }
  return r;
}

namespace {

// A line that shows something: a character outside the control font.
bool hasText(ZPTLine* line) {
  for (int32_t i = 0; line && i < line->count; i++)
    if (ZPText* t = textAt(line, i); t && !isControlText(t)) return true;
  return false;
}

// The space after of the paragraph ending at last; 0 or the error of the store.
int computeSpaceAfter(ZPTLine* last, float* out) {
  float v = zpTLGetSpaceAfter(last);
  *out = v;
  if (!last || !last->next) return 0;
  float m = zpTLGetBaselineMisfit(last, last->next);
  int32_t t = int32_t(m * 100);
  if (std::abs(t) < 10) return 0;
  v += float(t) / 100;
  if (v < 0) v = zpTLFixNegativeSpaceAfter(last, v);
  *out = v;
  return zpTLSetParaRealAttr(last, "SpaceAfter", v);
}

}  // namespace

// The reflow's misfit measures against the next line itself; a reference line changes nothing
// there, so the space after is worked out from the successor alone.
float zpTLComputeSpaceAfter(ZPTLine* last, ZPTLine* /*reference*/) {
  float v = 0;
  computeSpaceAfter(last, &v);
  return v;
}

int zpTLDetectSpaceAfter(ZPTLine* line, ZPTLine* /*reference*/) {
  if (!line) return 0;
  ZPDoc* doc = line->page ? line->page->doc : nullptr;
  if (doc && !zpDocNotReflowing(doc))
    if (int rc = zpTLSettleSpaceAfter(line)) return rc;
  float a = 0;
  ZPTLine* lastEnd = nullptr;
  int32_t steps = 0;
  for (ZPTLine* q = zpTLGetFirstLine(line); q && steps < kMaxWalk; q = q->next, steps++) {
    if (!endsPara(q)) continue;
    if (!hasText(q->next)) {
      lastEnd = q;
      break;
    }
    if (q->next->galley == q->galley) {
      if (int rc = computeSpaceAfter(q, &a)) return rc;
    } else if (int rc = zpTLSetParaRealAttr(q, "SpaceAfter", a)) {
      return rc;
    }
  }
  if (!lastEnd) return 0;
  float present = zpTLGetParaReal(lastEnd, "SpaceAfter");
  if (present != 0 && a == 0) {
    char* d = zpTLDebugStr(lastEnd);
    DVKLOG("Leaving existing space-after [%.2f] on last para: [%s]\n", double(present), d ? d : "");
    free(d);
    return 0;
  }
  return std::fabs(present - a) > 0.0005f ? zpTLSetParaRealAttr(lastEnd, "SpaceAfter", a) : 0;
}

// ---- Page and box corrections ----------------------------------------------------------------------

namespace {

// A paragraph of one line says nothing of its alignment by itself, and was read as starting at its
// own left. Between right-aligned paragraphs of its box, a line that ends at the box's right edge
// and starts well inside it is one more right-aligned line: set so, its text grows to the left
// within the box, as the lines around it would, rather than wrap at its own right end.
void alignLoneLinesRight(ZPTextGalley* g) {
  const ZPRect& box = g->group.header.bbox;
  int32_t steps = 0;
  for (ZPTLine* p = g->firstLine; p && p->galley == g && steps < kMaxWalk; p = p->next, steps++) {
    const bool alone = endsPara(p) && (!p->prev || endsPara(p->prev));
    if (!alone || p->count == 0 || firstIsBullet(p) || zpTLGetParaAlign(p) != 'L') continue;
    ZPTLine* before = p->prev && p->prev->galley == g ? zpTLGetParaFirstLine(p->prev) : nullptr;
    ZPTLine* after = p->next && p->next->galley == g ? p->next : nullptr;
    if (!(before && zpTLGetParaAlign(before) == 'R') && !(after && zpTLGetParaAlign(after) == 'R')) continue;
    zpTLMeasureLine(p);
    const float x = zpTLGetIndentTolerance(p);
    if (std::fabs(box.right - p->box.right) >= x || p->box.left - box.left <= x) continue;
    if (zpTLSetParaAlign(p, 'R') || zpTLSetParaRealAttr(p, "StartIndent", 0) ||
        zpTLSetParaRealAttr(p, "TextIndent", 0) ||
        zpTLSetParaRealAttr(p, "EndIndent", std::max(0.0f, box.right - p->box.right)))
      dvkErrorClear();
  }
}

}  // namespace

void zpPageDetectIndents(ZPPage* page) {
  int32_t boxes = 0;
  for (ZPTextGalley* g = page ? zpPageGetGalleyList(page) : nullptr; g && boxes < kMaxWalk; g = g->nextGalley, boxes++) {
    if (g->removed || !g->firstLine) continue;
    alignLoneLinesRight(g);
    ZPTLine* lastLine = zpTLGetLastLine(g->firstLine);
    if (!lastLine || lastLine->galley != g) continue;
    ZPTLine* first = zpTLGetParaFirstLine(lastLine);
    std::vector<ZPTLine*> lines = paraLines(first);
    if (lines.size() != 2 || lines[0]->galley != g || lines[1]->galley != g) continue;
    float x = zpTLGetIndentTolerance(first);
    if (!zpTLIsRightAligned(first, nullptr, x)) continue;
    ZPTLine* before = first->prev;
    if (!before || before->galley != g || !isJustifiedCode(zpTLGetParaAlign(before))) continue;
    double angle = lineAngle(first);
    float indent = uprightQuad(first, 0, angle).pt[1].x - uprightQuad(lines[1], 0, angle).pt[1].x;
    if (zpTLSetParaAlign(first, 'F') || zpTLSetParaRealAttr(first, "TextIndent", indent)) dvkErrorClear();
  }
}

void zpTLFixCentredParas(ZPTLine* line) {
  int32_t paras = 0;
  for (ZPTLine* p = zpTLGetFirstLine(line); p && paras < kMaxWalk; p = zpTLGetNextPara(p), paras++) {
    ZPTextGalley* g = p->galley;
    if (!g || g->removed || zpTLGetParaAlign(p) != 'C') continue;
    float x = zpTLGetIndentTolerance(p);
    const ZPRect& box = g->group.header.bbox;
    bool neighbour = (p->prev && p->prev->galley == g) || (p->next && p->next->galley == g);
    int rc = 0;
    if ((box.right - box.left) - boxWidth(p) < x && neighbour) {
      rc = zpTLSetParaAlign(p, p->prev ? zpTLGetParaAlign(p->prev) : 'L');
    } else if (firstIsBullet(p) || !zpTLIsCentreSymmetric(p)) {
      rc = zpTLSetParaAlign(p, 'L');
    } else {
      for (const char* key : {"StartIndent", "TextIndent", "EndIndent"})
        if (!rc) rc = zpTLSetParaRealAttr(p, key, 0);
    }
    if (rc) return;
  }
}
