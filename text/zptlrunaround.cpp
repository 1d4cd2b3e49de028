#include "text/zptlrunaround.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "content/zppath.h"
#include "content/zppath_geom.h"
#include "content/zpvisual_style.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "text/zptlchars.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/quad.h"
#include "runtime/ichar.h"
#include "text/zpbidi.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptlparabreak.h"
#include "text/zptlstyle.h"
#include "text/zptltab.h"

namespace {

// Steps a walk over a page's display list or a box's lines may take: a damaged list never hangs us.
constexpr int32_t kMaxWalk = 1 << 22;
// Samples are never closer than half a point: a box of tiny type gains nothing from finer ones.
constexpr float kMinSampleSize = 1.0f;
// Largest gap kept around an obstacle, points.
constexpr float kMaxGap = 14400.0f;

// ---- The box's own frame ---------------------------------------------------------------------
// Origin at the bottom-left corner, x along the bottom edge, y up the left edge.
struct Frame {
  ZPPoint origin{};
  double ux = 1, uy = 0, vx = 0, vy = 1;
  double width = 0, height = 0;

  explicit Frame(const ZPQuad& q) {
    origin = q.pt[0];
    double bx = q.pt[3].x - q.pt[0].x, by = q.pt[3].y - q.pt[0].y;
    double lx = q.pt[1].x - q.pt[0].x, ly = q.pt[1].y - q.pt[0].y;
    width = std::hypot(bx, by);
    height = std::hypot(lx, ly);
    if (width > 0) ux = bx / width, uy = by / width;
    if (height > 0) vx = lx / height, vy = ly / height;
  }
  void toFrame(const ZPPoint& p, double* x, double* y) const {
    double dx = p.x - origin.x, dy = p.y - origin.y;
    *x = dx * ux + dy * uy;
    *y = dx * vx + dy * vy;
  }
  ZPPoint toPage(double x, double y) const {
    return ZPPoint{float(origin.x + x * ux + y * vx), float(origin.y + x * uy + y * vy)};
  }
};

bool finiteQuad(const ZPQuad& q) {
  for (const ZPPoint& p : q.pt)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

// The x range where the horizontal line at height y (frame units) crosses the quad; false when it
// does not.
bool chordAt(const Frame& f, const ZPQuad& q, double y, double* lo, double* hi) {
  double x[4], yy[4];
  for (int i = 0; i < 4; i++) f.toFrame(q.pt[i], &x[i], &yy[i]);
  bool any = false;
  for (int i = 0; i < 4; i++) {
    int j = (i + 1) % 4;
    double ya = yy[i], yb = yy[j];
    if ((ya < y && yb < y) || (ya > y && yb > y)) continue;
    double xs[2];
    int n = 0;
    if (ya == yb) {
      xs[n++] = x[i];
      xs[n++] = x[j];
    } else {
      xs[n++] = x[i] + (y - ya) / (yb - ya) * (x[j] - x[i]);
    }
    for (int k = 0; k < n; k++) {
      if (!any) *lo = *hi = xs[k];
      *lo = std::min(*lo, xs[k]);
      *hi = std::max(*hi, xs[k]);
      any = true;
    }
  }
  return any;
}

// The quads of the clipping paths the obstacle lies under, innermost first, grown by the gap: only
// what they let show pushes text.
std::vector<ZPQuad> clipQuads(ZPVisual* obstacle, float gap) {
  std::vector<ZPQuad> quads;
  int depth = 0;
  for (ZPVisual* p = obstacle ? zpVisualGetParent(obstacle) : nullptr; p && depth < 256; p = zpVisualGetParent(p), depth++) {
    if (!zpGroupIsClip(p)) continue;
    ZPVisual* clip = zpGroupGetFirstChild(p);
    if (!clip || clip == obstacle || !zpVisualIsClipPath(clip) || !finiteQuad(clip->quad)) continue;
    ZPQuad q = clip->quad;
    if (std::isfinite(gap) && gap != 0) dvkQuadInflate(&q, gap, gap);
    quads.push_back(q);
  }
  return quads;
}

// The obstacle's chord at height y cut to every clip's chord; false when nothing is left.
bool clippedChordAt(const Frame& f, const ZPQuad& q, const std::vector<ZPQuad>& clips, double y, double* lo, double* hi) {
  if (!chordAt(f, q, y, lo, hi)) return false;
  for (const ZPQuad& c : clips) {
    double cl, ch;
    if (!chordAt(f, c, y, &cl, &ch)) return false;
    *lo = std::max(*lo, cl);
    *hi = std::min(*hi, ch);
    if (*lo > *hi) return false;
  }
  return true;
}

// The free part of the box chord [l, m] beside the obstacle chord [r, o]: the intrusions from each
// end; false when the obstacle does not count.
bool freePart(double l, double m, double r, double o, double* left, double* right) {
  if (o <= l || r >= m) return false;            // no overlap
  double a = l, b = m;
  if (l < r && m > o) {
    if (r - l > m - o) b = r;                      // more room on the left
    else a = o;                                    // ties go to the right
  } else if (r < l && o > m) {
    return false;                                  // a background does not push text
  } else if (o <= m) {
    a = o;                                         // covers the left end
  } else {
    b = r;                                         // covers the right end
  }
  *left = a - l;
  *right = m - b;
  return true;
}

float boxFontSize(ZPTextGalley* box) {
  float s = 0;
  zpGalleyGetMostCommonFont(box, &s);
  return std::isfinite(s) && s > 0 ? s : 0;
}

// How many samples a box of this height and font size needs, within bounds.
int32_t sampleCount(double height, float size) {
  if (!std::isfinite(height) || height <= 0) return 0;
  double s = std::max<double>(size, kMinSampleSize);
  double n = std::floor(height / s * 2);
  if (!(n > 0)) return 0;
  return int32_t(std::min<double>(n, kRunaroundMaxSamples));
}

ZPTextGalley* asGalley(ZPVisual* v) {
  return v && zpVisualIsGroup(v) && zpGroupGetKind(v) == ZPGROUP_TEXT ? reinterpret_cast<ZPTextGalley*>(v) : nullptr;
}

bool isPicture(const ZPVisual* v) {
  uint8_t t = zpVisualGetType(v);
  return t == ZPVISUAL_IMAGE || t == ZPVISUAL_INLINE_IMAGE;
}

bool rectsOverlap(const ZPRect& a, const ZPRect& b) {
  return std::min(a.right, b.right) > std::max(a.left, b.left) && std::min(a.top, b.top) > std::max(a.bottom, b.bottom);
}

bool rectWithin(const ZPRect& inner, const ZPRect& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.bottom >= outer.bottom && inner.top <= outer.top;
}

// Share of a's area that b covers (bounds of the quads).
double overlapShare(const ZPQuad& a, const ZPQuad& b) {
  ZPRect ra, rb;
  dvkQuadBounds(&ra, &a);
  dvkQuadBounds(&rb, &b);
  double area = double(ra.right - ra.left) * double(ra.top - ra.bottom);
  if (!(area > 0)) return 0;
  double w = std::min(ra.right, rb.right) - std::max(ra.left, rb.left);
  double h = std::min(ra.top, rb.top) - std::max(ra.bottom, rb.bottom);
  return w > 0 && h > 0 ? w * h / area : 0;
}

// Calls fn for each of the box's own lines (bounded).
template <class F>
void forBoxLines(ZPTextGalley* box, F fn) {
  int32_t steps = 0;
  for (ZPTLine* l = box ? box->firstLine : nullptr; l && l->galley == box && steps < kMaxWalk; l = l->next, steps++)
    if (!fn(l)) return;
}

struct Obstacle {
  ZPVisual* visual;
  ZPRect bounds;
};

// Pictures, then other boxes, over the rectangle that count as obstacles; one lying within an
// earlier one is dropped.
std::vector<Obstacle> collectObstacles(ZPPage* page, ZPTextGalley* self, const ZPRect& area) {
  std::vector<Obstacle> found;
  int status = 0;
  ZPVisual* v = zpPageGetVisList(page, &status);
  int32_t steps = 0;
  for (; v && steps < kMaxWalk; v = zpVisualWalkNext(v), steps++) {
    if (!isPicture(v) || zpVisualIsRemoved(v) || zpVisualIsHidden(page, v)) continue;
    if (!rectsOverlap(v->bbox, area) || !zpVisualGetRunaround(page, v)) continue;
    found.push_back(Obstacle{v, v->bbox});
  }
  steps = 0;
  for (ZPTextGalley* g = page->galleys; g && steps < kMaxWalk; g = g->nextGalley, steps++) {
    if (g == self || g->removed || !rectsOverlap(g->group.header.bbox, area)) continue;
    if (!zpVisualGetRunaround(page, &g->group.header)) {
      dvkTrace(__FILE__, __LINE__, "Galley excluded from runaround\n");
      continue;
    }
    found.push_back(Obstacle{&g->group.header, g->group.header.bbox});
  }
  std::vector<Obstacle> kept;
  for (const Obstacle& o : found) {
    bool inside = false;
    for (const Obstacle& k : kept) inside = inside || rectWithin(o.bounds, k.bounds);
    if (!inside) kept.push_back(o);
  }
  return kept;
}

// A filled path that encloses the box and no other box of the page stands in for it.
ZPVisual* enclosingFill(ZPPage* page, ZPTextGalley* g) {
  int status = 0;
  int32_t steps = 0;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v && steps < kMaxWalk; v = zpVisualWalkNext(v), steps++) {
    if (zpVisualGetType(v) != ZPVISUAL_PATH || zpVisualIsRemoved(v) || !zpVisualIsFilled(v)) continue;
    if (!rectWithin(g->group.header.bbox, v->bbox)) continue;
    int others = 0, inner = 0;
    for (ZPTextGalley* o = page->galleys; o && inner < kMaxWalk; o = o->nextGalley, inner++)
      if (o != g && !o->removed && rectWithin(o->group.header.bbox, v->bbox)) others++;
    if (!others) return v;
  }
  return nullptr;
}

// Adds a box that lies over this one: its text as a whole when its first crossing line lies well
// inside, otherwise line by line.
int addGalleyObstacle(ZPTextGalley* box, ZPTextGalley* other, float gap) {
  const ZPQuad& boxQuad = box->group.header.quad;
  ZPTLine* first = nullptr;
  forBoxLines(other, [&](ZPTLine* l) {
    if (l->count > 0 && overlapShare(l->quad, boxQuad) > 0) first = l;
    return first == nullptr;
  });
  if (!first) return 0;
  if (overlapShare(first->quad, boxQuad) > 0.2) {
    ZPQuad q;
    zpGalleyGetRunaroundQuad(&q, other);
    return zpPageComputeGalleyRunaround(box, &other->group.header, &q, gap);
  }
  int rc = 0;
  forBoxLines(other, [&](ZPTLine* l) {
    bool loneBreak = l->count <= 1 && zpTLIsBreakAt(l, l->count - 1);
    if (l->count > 0 && !loneBreak && overlapShare(l->quad, boxQuad) > 0.2)
      rc = zpPageComputeGalleyRunaround(box, &other->group.header, &l->quad, gap);
    return rc == 0;
  });
  return rc;
}

// Lowers each sample to the room the box's existing lines leave, so that opening a page does not
// push its text: text that already runs beside a picture keeps its place.
void clampToLines(ZPTextGalley* box) {
  Frame f(box->group.header.quad);
  if (!(f.height > 0) || box->runaroundCount <= 0) return;
  const int32_t n = box->runaroundCount;
  forBoxLines(box, [&](ZPTLine* l) {
    if (l->count == 0) return true;
    double lo = 1e30, hi = -1e30, xl = 1e30, xr = -1e30;
    for (const ZPPoint& p : l->quad.pt) {
      double x, y;
      f.toFrame(p, &x, &y);
      lo = std::min(lo, y), hi = std::max(hi, y), xl = std::min(xl, x), xr = std::max(xr, x);
    }
    double step = 1.0 / n;
    double g = std::clamp(lo / f.height - step, 0.0, 1.0), t = std::clamp(hi / f.height + step, 0.0, 1.0);
    float roomLeft = float(std::max(0.0, std::floor(xl))), roomRight = float(std::max(0.0, std::floor(f.width - xr)));
    for (int32_t j = 0; j < n; j++) {
      float* s = box->runaround[j];
      if (s[ZPRA_T] < g || s[ZPRA_T] > t) continue;
      s[ZPRA_LEFT] = std::min(s[ZPRA_LEFT], roomLeft);
      s[ZPRA_RIGHT] = std::min(s[ZPRA_RIGHT], roomRight);
    }
    return true;
  });
}

// On a page as it was read, the gap kept from an obstacle is what the existing lines keep: the
// smallest distance between the obstacle and a line it narrows, from largest down.
void fitInitialOffset(ZPTextGalley* box, ZPVisual* o, float largest) {
  ZPPage* page = zpGalleyGetPage(box);
  float (*own)[4] = box->runaround;
  const int32_t ownCount = box->runaroundCount;
  box->runaround = nullptr;
  box->runaroundCount = 0;
  int rc = 0;
  if (ZPTextGalley* other = asGalley(o)) rc = addGalleyObstacle(box, other, 0);
  else rc = zpPageComputeGalleyRunaround(box, o, &o->quad, 0);
  float c = largest;
  if (rc == 0 && zpGalleyHasRunaround(box)) {
    const ZPRect ob = o->bbox;
    forBoxLines(box, [&](ZPTLine* l) {
      float leftIn = 0, rightIn = 0;
      if (l->count == 0 || !zpTLGetRunaroundSpan(l, nullptr, nullptr, &leftIn, &rightIn)) return true;
      // Measured from the obstacle's near edge on the side it intrudes from.
      if (leftIn > 0) {
        float d = l->box.left - ob.right;
        if (d > -1) c = std::min(c, d);
      }
      if (rightIn > 0) {
        float d = ob.left - l->box.right;
        if (d >= 0) c = std::min(c, d);
      }
      return true;
    });
  }
  free(box->runaround);
  box->runaround = own;
  box->runaroundCount = ownCount;
  dvkErrorClear();  // a temporary profile that failed contributes nothing
  if (c != largest) zpVisualSetRunaroundOffset(page, o, std::max(0.0f, c));
}

}  // namespace

int zpPageRunaroundActive(ZPPage* page) { return page && zpGetRunaroundOn() && !zpPageIsTooComplex(page) ? 1 : 0; }

// ---- Values on visuals -------------------------------------------------------------------------
// They live where the visual keeps its style values (a picture's own dictionary, a box's attribute
// dict), so a save writes them and every thread reads the same.

int zpVisualGetRunaround(ZPPage*, ZPVisual* visual) {
  if (!visual) return 0;
  return zpVisualGetStyleIntDef(visual, "Runaround", 1) ? 1 : 0;
}

int zpVisualSetRunaround(ZPPage* page, ZPVisual* visual, int on) {
  if (!visual) return 0;
  // Opening a page marks every picture over a box: a value that already reads so (absent reads 1)
  // is not written, so the file changes only where run-around does.
  if (zpVisualGetRunaround(page, visual) == (on ? 1 : 0)) return 0;
  return zpVisualSetStyleInt(page, visual, "Runaround", on ? 1 : 0);
}

float zpVisualGetRunaroundOffset(ZPPage*, ZPVisual* visual, float def) {
  return visual ? zpVisualGetStyleRealDef(visual, def) : def;
}

int zpVisualSetRunaroundOffset(ZPPage* page, ZPVisual* visual, float offset) {
  return zpVisualSetStyleReal(page, visual, offset);
}

// ---- Profiles ----------------------------------------------------------------------------------

int zpPageComputeGalleyRunaround(ZPTextGalley* box, ZPVisual* obstacle, const ZPQuad* quad, float gap) {
  if (!box || !quad || !finiteQuad(box->group.header.quad) || !finiteQuad(*quad)) return 0;
  Frame f(box->group.header.quad);
  const int32_t count = sampleCount(f.height, boxFontSize(box));
  if (count == 0) {
    free(box->runaround);
    box->runaround = nullptr;
    box->runaroundCount = 0;
    return 0;
  }
  if (box->runaround && box->runaroundCount > 0) {
    if (box->runaroundCount < count) {
      DVKERR(1, "Profile too small for galley");
      return 1;
    }
  } else {
    free(box->runaround);
    box->runaround = static_cast<float(*)[4]>(dvkCalloc(size_t(count) * sizeof *box->runaround,
                                                        "zpPageComputeGalleyRunaround"));
    if (!box->runaround) {
      box->runaroundCount = 0;
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    box->runaroundCount = count;
  }
  // An Offset read from a file is held to what a page can use.
  gap = std::isfinite(gap) ? std::clamp(gap, -kMaxGap, kMaxGap) : 0;
  ZPQuad grown = *quad;
  if (gap != 0) dvkQuadInflate(&grown, gap, gap);
  const std::vector<ZPQuad> clips = clipQuads(obstacle, gap);
  const int32_t n = box->runaroundCount;
  for (int32_t j = 0; j < n; j++) {
    float* s = box->runaround[j];
    double t = double(j) / n;
    s[ZPRA_T] = float(t);
    double r, o, left, right;
    if (!clippedChordAt(f, grown, clips, t * f.height, &r, &o)) continue;
    if (!freePart(0, f.width, r, o, &left, &right)) continue;
    bool set = false;
    if (left > s[ZPRA_LEFT]) s[ZPRA_LEFT] = float(left), set = true;
    if (right > s[ZPRA_RIGHT]) s[ZPRA_RIGHT] = float(right), set = true;
    if (set) s[ZPRA_OBSTACLE] = obstacle ? float(obstacle->id & 0xFFFFFF) : 0;
  }
  return 0;
}

namespace {

// A line beside an obstacle that ends with a line break in the middle of a phrase ended there only
// because the obstacle left no room: the break goes, so its paragraph flows around the obstacle. A
// line that holds nothing but its break is a blank line and stays.
int dropProfileBreaks(ZPTextGalley* box) {
  int rc = 0;
  forBoxLines(box, [&](ZPTLine* l) {
    if (l->count < 2 || !zpTLEndsWithLineBreak(l) || !zpTLGetRunaroundSpan(l, nullptr, nullptr, nullptr, nullptr))
      return true;
    ichar* text = zpTLGetStr(l, l->count - 1);
    if (!text) {
      rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      return false;
    }
    const int closes = istrEndsPhrase(text);
    free(text);
    if (closes) return true;
    char* shown = zpTLDebugStr(l);
    dvkTrace(__FILE__, __LINE__, "Delete line-break due to profile on: %s\n", shown);
    free(shown);
    rc = zpTLDeleteChar(l, l->count - 1);
    return rc == 0;
  });
  return rc;
}

// asRead: the page had no unsaved edits when the work began, so the profile is fitted to its
// lines. Taken once for a page: removing a line break is an edit of its own.
int computeBox(ZPTextGalley* box, float largestOffset, bool asRead) {
  ZPPage* page = zpGalleyGetPage(box);
  if (!zpPageRunaroundActive(page)) return 0;
  box->savedQuad = box->group.header.quad;
  free(box->runaround);
  box->runaround = nullptr;
  box->runaroundCount = 0;
  if (!zpVisualGetRunaround(page, &box->group.header)) return 0;
  const float s = boxFontSize(box);
  for (const Obstacle& o : collectObstacles(page, box, box->group.header.bbox)) {
    if (asRead) fitInitialOffset(box, o.visual, largestOffset);
    float gap = zpVisualGetRunaroundOffset(page, o.visual, s);
    ZPVisual* stand = o.visual;
    int rc = 0;
    if (ZPTextGalley* other = asGalley(o.visual)) {
      if (ZPVisual* fill = enclosingFill(page, other)) stand = fill;
      else rc = addGalleyObstacle(box, other, gap);
    }
    if (!rc && (isPicture(stand) || (stand != o.visual && zpVisualIsFilled(stand))))
      rc = zpPageComputeGalleyRunaround(box, stand, &stand->quad, gap);
    if (rc) return rc;
  }
  if (!zpGalleyHasRunaround(box) || !asRead) return 0;
  clampToLines(box);
  return dropProfileBreaks(box);
}

int computePage(ZPPage* page, float largestOffset, bool asRead) {
  if (!zpPageRunaroundActive(page)) return 0;
  int32_t steps = 0;
  for (ZPTextGalley* g = page->galleys; g && steps < kMaxWalk; g = g->nextGalley, steps++) {
    if (g->removed) continue;
    if (int rc = computeBox(g, largestOffset, asRead)) return rc;
  }
  return 0;
}

// Whether any line of a box over the picture, from the box's first line to the end of its chain,
// crosses it.
bool textCrosses(ZPPage* page, ZPVisual* picture) {
  int32_t steps = 0;
  for (ZPTextGalley* g = page->galleys; g && steps < kMaxWalk; g = g->nextGalley, steps++) {
    if (g->removed || !rectsOverlap(picture->bbox, g->group.header.bbox)) continue;
    int32_t lines = 0;
    for (ZPTLine* l = g->firstLine; l && lines < kMaxWalk; l = l->next, lines++)
      if (l->count > 0 && zpTLCrossesObstacle(l, picture, 0)) return true;
  }
  return false;
}

bool overAnyBox(ZPPage* page, ZPVisual* picture) {
  int32_t steps = 0;
  for (ZPTextGalley* g = page->galleys; g && steps < kMaxWalk; g = g->nextGalley, steps++)
    if (!g->removed && rectsOverlap(picture->bbox, g->group.header.bbox)) return true;
  return false;
}

}  // namespace

int zpGalleyComputeRunaround(ZPTextGalley* box, float largestOffset) {
  if (!box) return 0;
  return computeBox(box, largestOffset, zpPageGetEditCount(zpGalleyGetPage(box)) == 0);
}

int zpPageComputeRunaround(ZPPage* page, float largestOffset) {
  return page ? computePage(page, largestOffset, zpPageGetEditCount(page) == 0) : 0;
}

int zpPageInitRunaround(ZPPage* page) {
  if (!zpPageRunaroundActive(page)) return 0;
  const bool asRead = zpPageGetEditCount(page) == 0;
  int32_t steps = 0;
  for (ZPTextGalley* g = page->galleys; g && steps < kMaxWalk; g = g->nextGalley, steps++)
    if (!g->removed)
      if (int rc = zpVisualSetRunaround(page, &g->group.header, 1)) return rc;
  // Pictures the existing text runs over are not run around, whichever box's text it is: a picture
  // under two boxes keeps its text over it even when the other box's text leaves it free.
  int status = 0;
  int32_t walk = 0;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v && walk < kMaxWalk; v = zpVisualWalkNext(v), walk++) {
    if (!isPicture(v) || !overAnyBox(page, v)) continue;
    if (int rc = zpVisualSetRunaround(page, v, textCrosses(page, v) ? 0 : 1)) return rc;
  }
  if (int rc = computePage(page, 10, asRead)) return rc;
  return zpPageRunaroundParaBreaks(page);
}

int zpGalleyHasRunaround(ZPTextGalley* box) { return box && box->runaround && box->runaroundCount > 0 ? 1 : 0; }

void zpGalleyDropRunaround(ZPTextGalley* box) {
  if (!box) return;
  free(box->runaround);
  box->runaround = nullptr;
  box->runaroundCount = 0;
  zpGalleyMarkDirty(box);
}

void zpGalleyMirrorRunaround(ZPTextGalley* box) {
  if (!zpGalleyHasRunaround(box)) return;
  for (int32_t j = 0; j < box->runaroundCount; j++) std::swap(box->runaround[j][ZPRA_LEFT], box->runaround[j][ZPRA_RIGHT]);
  zpGalleyMarkDirty(box);
}

// ---- Lines -------------------------------------------------------------------------------------

namespace {

// The free span of the box beside a line whose quad (page space) is given.
int spanOfQuad(ZPTextGalley* box, ZPPage* page, const ZPQuad& quad, float* leftX, float* rightX, float* leftIn,
               float* rightIn) {
  if (!zpGalleyHasRunaround(box)) return 0;
  Frame f(box->group.header.quad);
  if (!(f.height > 0)) return 0;
  double top = -1e30, bottom = 1e30;
  for (const ZPPoint& p : quad.pt) {
    double x, y;
    f.toFrame(p, &x, &y);
    top = std::max(top, y), bottom = std::min(bottom, y);
  }
  if (!std::isfinite(top) || !std::isfinite(bottom) || top < 0) return 0;
  double ft = std::min(1.0, top / f.height), g = std::max(0.0, bottom / f.height);
  if (g > ft) g = 0;
  float left = 0, right = 0;
  for (int32_t j = 0; j < box->runaroundCount; j++) {
    const float* s = box->runaround[j];
    if (s[ZPRA_T] < g || s[ZPRA_T] > ft) continue;
    left = std::max(left, s[ZPRA_LEFT]);
    right = std::max(right, s[ZPRA_RIGHT]);
  }
  if (left == 0 && right == 0) return 0;
  // The line's limits are x in the page's upright frame, measured as the writer measures the box.
  ZPRect r = box->group.header.bbox;
  if (page && page->quadSpace) dvkQuadSpaceMapRect(page->quadSpace, &r);
  float boxLeft = std::min(r.left, r.right);
  if (leftX) *leftX = boxLeft + left;
  if (rightX) *rightX = boxLeft + float(f.width) - right;
  if (leftIn) *leftIn = left;
  if (rightIn) *rightIn = right;
  return 1;
}

}  // namespace

int zpTLGetRunaroundSpan(ZPTLine* line, float* leftX, float* rightX, float* leftIn, float* rightIn) {
  if (!line) return 0;
  return spanOfQuad(line->galley, line->page, line->quad, leftX, rightX, leftIn, rightIn);
}

int zpTLApplyRunaround(ZPTLine* line, float y, int flag) {
  (void)flag;  // kept for the callers; the span alone decides
  if (!line || !std::isfinite(y)) return 0;
  if (std::fabs(line->baseline - y) > 1) {
    // The quad goes to where it would stand on baseline y, measured from the line's measured box,
    // so that the search trying baseline after baseline does not walk it away.
    float dy = y - line->baseline;
    if (line->box.top > line->box.bottom) {
      ZPRect measured = line->box, now;
      if (line->page && line->page->quadSpace) dvkQuadSpaceRotateRect(line->page->quadSpace, &measured);
      dvkQuadBounds(&now, &line->quad);
      dy = measured.bottom + dy - now.bottom;
    }
    dvkQuadOffset(&line->quad, 0, dy);
  }
  // A line the search has only just taken (a spare line) has no quad yet: it is taken as tall as an
  // empty line of its size at baseline y.
  ZPQuad quad = line->quad;
  ZPRect bounds;
  dvkQuadBounds(&bounds, &quad);
  if (!(bounds.top - bounds.bottom > 0)) {
    float size = line->size > 0 ? line->size : boxFontSize(line->galley);
    if (!(size > 0)) size = 12;
    ZPRect band{y + size, bounds.left, y - 0.2f * size, bounds.right};
    dvkRectToQuad(&quad, &band);
  }
  float left = 0, right = 0;
  if (!spanOfQuad(line->galley, line->page, quad, &left, &right, nullptr, nullptr)) {
    line->runaround = 0;
    return 0;
  }
  if (!(left < right)) return 0;
  line->left = left;
  line->right = right;
  if (right - left < 5) return 0;
  zpTLSetRunaround(line, 1);
  return 1;
}

int zpRunaroundObstacleChord(ZPPoint chord[2], ZPVisual* obstacle, const ZPQuad* quad, ZPPoint point, double angle,
                             float gap) {
  if (!quad || !finiteQuad(*quad)) return 0;
  ZPQuad grown = *quad;
  if (std::isfinite(gap) && gap != 0) dvkQuadInflate(&grown, gap, gap);
  // A frame whose x axis runs along the line through the point.
  double a = angle * M_PI / 180.0;
  ZPQuad axis{};
  axis.pt[0] = point;
  axis.pt[3] = ZPPoint{float(point.x + std::cos(a)), float(point.y + std::sin(a))};
  axis.pt[1] = ZPPoint{float(point.x - std::sin(a)), float(point.y + std::cos(a))};
  Frame f(axis);
  double lo, hi;
  if (!clippedChordAt(f, grown, clipQuads(obstacle, gap), 0, &lo, &hi)) return 0;
  if (chord) {
    chord[0] = f.toPage(lo, 0);
    chord[1] = f.toPage(hi, 0);
  }
  return 1;
}

int zpTLCrossesObstacle(ZPTLine* line, ZPVisual* obstacle, float gap) {
  if (!line || !obstacle) return 0;
  ZPPoint a, b;
  dvkQuadLeftMid(&a, &line->quad);
  dvkQuadRightMid(&b, &line->quad);
  double angle = std::atan2(b.y - a.y, b.x - a.x) * 180.0 / M_PI;
  ZPPoint chord[2];
  if (!zpRunaroundObstacleChord(chord, obstacle, &obstacle->quad, a, angle, gap)) return 0;
  double len = std::hypot(b.x - a.x, b.y - a.y);
  double ca = (chord[0].x - a.x) * std::cos(angle * M_PI / 180) + (chord[0].y - a.y) * std::sin(angle * M_PI / 180);
  double cb = (chord[1].x - a.x) * std::cos(angle * M_PI / 180) + (chord[1].y - a.y) * std::sin(angle * M_PI / 180);
  double left, right;
  if (cb < ca) std::swap(ca, cb);
  // A background wider than the line at both ends crosses it too: the text lies over it.
  if (ca < 0 && cb > len) return 1;
  return freePart(0, len, ca, cb, &left, &right) ? 1 : 0;
}

// ---- Columns and stretching --------------------------------------------------------------------

int zpGalleyFitColumn(ZPTextGalley* box, float gap) {
  if (!box || box->removed) return 0;
  ZPPage* page = zpGalleyGetPage(box);
  if (!zpPageRunaroundActive(page)) return 0;
  const bool rtl = zpTLChainHasRTL(box->firstLine) != 0;
  if (!rtl && !zpGalleyOverlapsPage(box)) return 0;
  const ZPRect now = box->group.header.bbox;
  const bool turned = std::fabs(box->rotation) > 1e-6;
  if (zpGalleyGetAttrInt(box, "GalleyColumn")) {
    if (dvkQuadIsZero(&box->savedQuad) || !finiteQuad(box->savedQuad)) return 0;
    // A turned box would take its saved quad back turned with it: still to come.
    if (turned) {
      dvkErrorNotInVersion(__func__);
      return 0;
    }
    ZPRect saved;
    dvkQuadBounds(&saved, &box->savedQuad);
    // A failed move leaves its error recorded for the caller.
    return zpGalleyMoveTo(box, &saved) == 0 ? 1 : 0;
  }
  if (turned) {
    dvkErrorNotInVersion(__func__);
    return 0;
  }
  ZPRect base = now;
  if (!dvkQuadIsZero(&box->savedQuad) && finiteQuad(box->savedQuad)) dvkQuadBounds(&base, &box->savedQuad);
  // The search area runs from the box to the far side of any page.
  ZPRect area = base;
  if (rtl) area.left = -1000000;
  else area.right = 1000000;
  const float w = base.right - base.left, areaWidth = area.right - area.left;
  if (!(w > 0)) return 0;
  ZPPoint mid{base.left, (base.top + base.bottom) / 2};
  ZPQuad areaQuad;
  dvkRectToQuad(&areaQuad, &area);
  float nearest = areaWidth;
  for (const Obstacle& o : collectObstacles(page, box, area)) {
    ZPPoint chord[2];
    if (!zpRunaroundObstacleChord(chord, o.visual, &o.visual->quad, mid, 0, gap)) continue;
    if (overlapShare(o.visual->quad, areaQuad) <= 0.2) continue;
    float lo = std::min(chord[0].x, chord[1].x), hi = std::max(chord[0].x, chord[1].x);
    float distance = rtl ? base.right - hi : lo - base.left;
    nearest = std::min(nearest, std::max(distance, w));
  }
  if (!(nearest < areaWidth) || std::fabs(nearest - (now.right - now.left)) < 0.01f) return 0;
  ZPRect wider = base;
  if (rtl) wider.left = base.right - nearest;
  else wider.right = base.left + nearest;
  return zpGalleyMoveTo(box, &wider) == 0 ? 1 : 0;
}

namespace {

// A box read from a page that may take its column's width: upright, of several lines of its own
// (a box of one line is widened as it is typed into), holding no chain from another box, no
// run-around profile, no tabs or leaders (their stops are set in the box's width) and no
// right-to-left text, and made from the page rather than restored from a save with its own quad.
bool widenable(ZPTextGalley* box) {
  ZPTLine* first = box ? box->firstLine : nullptr;
  if (!first || box->removed || box->restored || box->holdsText || box->runaroundCount > 0) return false;
  if (std::fabs(box->rotation) > 1e-6 || first->prev || first->fitState != 0) return false;
  if (!first->next || first->next->galley != box) return false;
  bool fine = true;
  ZPTLine* last = first;
  forBoxLines(box, [&](ZPTLine* l) {
    last = l;
    fine = !zpTLHasTabChars(l) && !zpTLHasLeaders(l) && zpTLGetParaDirection(l) == 0;
    return fine;
  });
  return fine && !last->next && !zpTLChainHasRTL(first);
}

// The box's largest font size, for the room kept from what stands beside its column.
float largestSize(ZPTextGalley* box) {
  float size = 0;
  forBoxLines(box, [&](ZPTLine* l) {
    size = std::max(size, l->size);
    return true;
  });
  return size > 0 ? size : 10;
}

}  // namespace

int zpPageWidenGalleysToColumns(ZPPage* page, ZPTextGalley** boxes, int32_t count) {
  if (!page || !boxes || count <= 0 || !page->galleys) return 0;
  // Only an upright page: the limits below are x in page space, which is then the layout's.
  if (page->quadSpace && page->quadSpace->quadMapper) return 0;
  ZPRect crop{};
  if (!zpPageGetCropBox(page, &crop)) return 0;
  dvkRectNormalise(&crop);
  // What the page draws, whose edges bound the columns: characters, paths and pictures, with the
  // box that holds each (a box's own characters, its layout marks at its line ends among them,
  // bound nothing of it).
  struct Drawn {
    ZPRect r;
    const ZPVisual* box;
  };
  std::vector<Drawn> drawn;
  int status = 0;
  int32_t steps = 0;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v && steps < kMaxWalk; v = zpVisualWalkNext(v), steps++) {
    const uint8_t t = zpVisualGetType(v);
    if (t != ZPVISUAL_TEXT && t != ZPVISUAL_PATH && !isPicture(v)) continue;
    if (zpVisualIsRemoved(v)) continue;
    ZPRect r = v->bbox;
    dvkRectNormalise(&r);
    if (!(r.right > r.left)) continue;
    const ZPVisual* holder = nullptr;
    int depth = 0;
    for (ZPVisual* p = zpVisualGetParent(v); p && !holder && depth < 64; p = zpVisualGetParent(p), depth++)
      if (zpVisualIsGroup(p) && zpGroupGetKind(p) == ZPGROUP_TEXT) holder = p;
    drawn.push_back(Drawn{r, holder});
  }
  // The page's text shows how far a column may reach on either side.
  float textLeft = 1e30f, textRight = -1e30f;
  steps = 0;
  for (ZPTextGalley* g = page->galleys; g && steps < kMaxWalk; g = g->nextGalley, steps++)
    if (!g->removed && std::fabs(g->rotation) <= 1e-6 && g->firstLine) {
      const ZPRect& r = g->group.header.bbox;
      textLeft = std::min(textLeft, std::min(r.left, r.right));
      textRight = std::max(textRight, std::max(r.left, r.right));
    }
  for (int32_t i = 0; i < count; i++) {
    ZPTextGalley* box = boxes[i];
    if (!widenable(box)) continue;
    ZPRect b = box->group.header.bbox;
    dvkRectNormalise(&b);
    // Left-aligned lines take room on the right; a box set flush right alone takes it on the left,
    // where its lines grow. The other paragraphs keep their measure below.
    bool ragged = false, flushRight = false;
    int32_t paras = 0;
    for (ZPTLine* p = box->firstLine; p && p->galley == box && paras < kMaxWalk; p = zpTLGetNextPara(p), paras++) {
      const char code = zpTLGetParaAlign(p);
      ragged = ragged || code == 'L';
      flushRight = flushRight || code == 'R';
    }
    if (!ragged && !flushRight) continue;
    const bool toLeft = !ragged;
    // Lines that meet at the box's growing edge show the column's edge there (justified text,
    // whatever alignment its paragraphs were read with). Ragged lines on the left, each wrapped
    // where the next word would not fit, start together now and then: there it takes most of them.
    int32_t atEdge = 0, shown = 0;
    forBoxLines(box, [&](ZPTLine* l) {
      ZPRect r;
      dvkQuadBounds(&r, &l->quad);
      if (l->count > 0) shown++;
      if (l->count > 0 && (toLeft ? std::min(r.left, r.right) <= b.left + 0.25f
                                  : std::max(r.left, r.right) >= b.right - 0.25f))
        atEdge++;
      return true;
    });
    if (atEdge >= 2 && (!toLeft || 2 * atEdge > shown)) continue;
    // The column reaches the edge the page's text reaches on that side and stops short of
    // whatever stands beyond the box in its band (another column, a picture, a frame's side), by
    // an em of the box's type.
    float left = std::max(crop.left, textLeft), right = std::min(crop.right, textRight);
    const float gap = largestSize(box);
    for (const Drawn& d : drawn) {
      const ZPRect& r = d.r;
      if (d.box == &box->group.header || !(r.bottom < b.top - 1 && r.top > b.bottom + 1)) continue;
      if (toLeft) {
        if (r.right <= b.left + 0.5f) left = std::max(left, r.right + gap);
        else if (r.left < b.left - 0.5f) left = std::max(left, r.left + gap);
      } else {
        if (r.left >= b.right - 0.5f) right = std::min(right, r.left - gap);
        else if (r.right > b.right + 0.5f) right = std::min(right, r.right - gap);
      }
    }
    const float wider = toLeft ? b.left - left : right - b.right;
    if (!(wider >= 1)) continue;
    // Paragraphs aligned otherwise keep their measure: their indent on that side takes the room.
    const char growing = toLeft ? 'R' : 'L';
    const char* indent = toLeft ? "StartIndent" : "EndIndent";
    paras = 0;
    for (ZPTLine* p = box->firstLine; p && p->galley == box && paras < kMaxWalk; p = zpTLGetNextPara(p), paras++) {
      if (zpTLGetParaAlign(p) == growing) continue;
      if (int rc = zpTLSetParaRealAttr(p, indent, zpTLGetParaReal(p, indent) + wider)) return rc;
    }
    if (toLeft) b.left = left;
    else b.right = right;
    ZPQuad quad;
    dvkRectToQuad(&quad, &b);
    zpGalleySetQuad(box, &quad);
  }
  return 0;
}

int zpVisualMostlyCovered(ZPVisual** list, int32_t count, ZPVisual* visual) {
  if (!list || !visual || count <= 0) return 0;
  for (int32_t i = 0; i < count; i++) {
    ZPVisual* other = list[i];
    if (!other || other == visual) continue;
    if (overlapShare(visual->quad, other->quad) > 0.9) return 1;
  }
  return 0;
}

int zpPageRunaroundParaBreaks(ZPPage* page) {
  if (!zpPageRunaroundActive(page)) return 0;
  int32_t steps = 0;
  for (ZPTextGalley* g = page->galleys; g && steps < kMaxWalk; g = g->nextGalley, steps++) {
    ZPTLine* first = g->removed ? nullptr : g->firstLine;
    // A chain is looked at once, from where it enters the page, to its end.
    if (!first || (first->prev && first->prev->page == page)) continue;
    if (int rc = zpTLComputeIndentParaBreaks(first)) return rc;
  }
  return 0;
}

namespace {

// A path's points below the band move down by offset, those inside it by their share of it.
int stretchPath(ZPPage* page, ZPVisual* visual, const ZPRect& band, float offset, const DVKQuadSpace* space) {
  auto* path = reinterpret_cast<ZPPath*>(visual);
  const float a = band.top, b = band.bottom;
  int32_t steps = 0;
  for (ZPPathSeg* seg = path->segments; seg && steps < kMaxWalk; seg = seg->next, steps++) {
    int n = zpPathSegValuesNeeded(zpPathSegKind(seg));
    if (n < 0 || zpPathSegCount(seg) < uint32_t(n)) continue;
    float* v = zpPathSegValues(seg);
    // The values come in (x, y) pairs; a circle's radius after its centre stays.
    for (int i = 0; i + 1 < n; i += 2) {
      ZPPoint p{v[i], v[i + 1]};
      dvkQuadSpaceMapPoint(space, &p);
      if (p.y < b) p.y -= offset;
      else if (p.y < a && a > b) p.y -= (a - p.y) / (a - b) * offset;
      else continue;
      dvkQuadSpaceRotatePoint(space, &p);
      v[i] = p.x;
      v[i + 1] = p.y;
    }
  }
  zpPathComputeBBox(&visual->bbox, visual);
  zpPathComputeQuad(visual);
  zpFormMarkModified(page, visual);
  return 0;
}

}  // namespace

int zpVisualStretch(ZPPage* page, ZPVisual* visual, const ZPRect* band, float offset, const DVKQuadSpace* space) {
  if (!visual || !band || !std::isfinite(offset)) return 0;
  switch (zpVisualGetType(visual)) {
    case ZPVISUAL_PATH:
      return stretchPath(page, visual, *band, offset, space);
    case ZPVISUAL_IMAGE:
    case ZPVISUAL_INLINE_IMAGE:
    case ZPVISUAL_FORM_START:
      return dvkErrorNotInVersion(__func__);
    case ZPVISUAL_GROUP:
      if (zpGroupGetKind(visual) == ZPGROUP_TEXT || zpVisualIsFormGroup(visual)) return dvkErrorNotInVersion(__func__);
      {
        int32_t steps = 0;
        for (ZPVisual* child = zpGroupGetFirstChild(visual); child && steps < kMaxWalk; child = child->next, steps++)
          if (int rc = zpVisualStretch(page, child, band, offset, space)) return rc;
        zpGroupUpdateQuad(visual);
      }
      return 0;
    default:
      return 0;  // text and marks keep their shape
  }
}
