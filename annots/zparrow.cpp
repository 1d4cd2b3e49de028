// Arrow heads and line endings.
#include "annots/zparrow.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>
#include "content/zpgroup.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

namespace {

constexpr float kSame = 0.0005f;
constexpr double kDegree = std::numbers::pi / 180;

ZPPath* asPath(ZPVisual* v) { return v && v->type == ZPVISUAL_PATH ? reinterpret_cast<ZPPath*>(v) : nullptr; }

bool isArrows(const ZPVisual* v) { return zpVisualIsGroup(v) && zpGroupGetKind(v) == ZPGROUP_ARROWS; }

ZPDict* attributesOf(ZPVisual* group) { return isArrows(group) ? reinterpret_cast<ZPGroup*>(group)->attributes : nullptr; }

bool same(const float* a, const float* b) { return std::fabs(a[0] - b[0]) <= kSame && std::fabs(a[1] - b[1]) <= kSame; }

bool filledKind(int kind) { return kind == 2 || kind == 4 || kind == 6 || kind == 7 || kind == 8; }

// The size, angle (degrees) and inset of an ending for a line width; false for kinds that draw
// nothing.
struct Shape {
  double size;
  double angle;
  double inset;
};

bool shapeOf(int kind, double w, Shape* out) {
  const double small = std::max(1.0, 2 * w);
  double s = 0, g = 0, d = 0;
  switch (kind) {
    case 1: s = small, d = w / 2; break;
    case 2: s = small, d = 2 * s; break;
    case 3: s = small, d = 2 * s + w / 2; break;
    case 4: s = small, d = s; break;
    case 5: s = small, d = 2 * s + w / 2; break;
    case 6: s = 4 * w + 5, g = 20, d = s / 2; break;
    case 7: s = 2 * w + 4, g = 40, d = s / 2; break;
    case 8: s = 3 * w + 4, g = 20, d = s / 2; break;
    // The tip lies where the two strokes' outer edges meet.
    case 9: s = 1.5 * w + 4, g = 40, d = w / (2 * std::sin(g * kDegree)) - 1; break;
    case 10: s = 3 * w + 5, g = 20, d = w / (2 * std::sin(g * kDegree)) - 1; break;
    default: return false;
  }
  *out = Shape{s, g, d};
  return std::isfinite(s) && std::isfinite(d);
}

// The width the heads are sized for: the page width the line is drawn with.
double widthOf(const ZPPath* line) {
  double w = line->effectiveWidth;
  return std::isfinite(w) && w > 0 ? w : 0;
}

// The line of an Arrows group that holds v (v itself, a head of it, or the group); NULL otherwise.
ZPPath* lineOf(ZPVisual* v) {
  ZPVisual* group = isArrows(v) ? v : zpPathGetArrowGroup(v);
  return group ? asPath(zpGroupGetFirstChild(group)) : nullptr;
}

// One subpath of a line: the points it goes through in order (control points included), as
// pointers to their x in the segments, and whether it is closed (a closed subpath has no ends).
struct Subpath {
  std::vector<float*> points;
  bool closed = false;
};

// The subpaths of a line; false when memory ran out.
bool subpathsOf(ZPPath* line, std::vector<Subpath>* out) {
  try {
    Subpath* current = nullptr;
    for (ZPPathSeg* s = line->segments; s; s = s->next) {
      const uint8_t kind = zpPathSegKind(s);
      const int need = zpPathSegValuesNeeded(kind);
      if (need < 0 || zpPathSegCount(s) < static_cast<uint32_t>(need)) continue;
      float* v = zpPathSegValues(s);
      switch (kind) {
        case ZPSEG_MOVE:
          out->emplace_back();
          current = &out->back();
          current->points.push_back(v);
          break;
        case ZPSEG_LINE:
          if (current) current->points.push_back(v);
          break;
        case ZPSEG_CURVE:
          if (current) current->points.insert(current->points.end(), {v, v + 2, v + 4});
          break;
        case ZPSEG_CURVE_V:  // the first control point is the current point itself
        case ZPSEG_CURVE_Y:
        case ZPSEG_TWO_POINT:
          if (current) current->points.insert(current->points.end(), {v, v + 2});
          break;
        case ZPSEG_CLOSE:
          if (current) current->closed = true;
          break;
        default:  // rectangles and circles are closed shapes of their own
          current = nullptr;
          break;
      }
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The ending at one end of a subpath: its point, the nearest point that differs from it (the
// neighbour) and the points between them, which sit on the end point and move with it. False
// when every point of the subpath sits on the end point.
struct End {
  float* point = nullptr;
  const float* neighbour = nullptr;
  std::vector<float*> followers;
};

bool endOf(const Subpath& sp, bool atStart, End* out) {
  const size_t n = sp.points.size();
  if (sp.closed || n < 2) return false;
  out->point = atStart ? sp.points[0] : sp.points[n - 1];
  out->followers.clear();
  for (size_t k = 1; k < n; k++) {
    float* p = sp.points[atStart ? k : n - 1 - k];
    if (!same(p, out->point)) {
      out->neighbour = p;
      return true;
    }
    out->followers.push_back(p);
  }
  return false;
}

// Head points in the frame of the ending: the pivot at the origin, the line running along +x.
struct Outline {
  double x[24];
  double y[24];
  int count = 0;
  bool closed = false;
  void add(double px, double py) {
    x[count] = px;
    y[count] = py;
    count++;
  }
};

Outline outlineOf(int kind, const Shape& e) {
  Outline o;
  const double s = e.size;
  const double c = s * std::cos(e.angle * kDegree), n = s * std::sin(e.angle * kDegree);
  switch (kind) {
    case 1:
      o.add(0, s), o.add(0, -s);
      break;
    case 2:
    case 3:
      o.add(0, s), o.add(-2 * s, s), o.add(-2 * s, -s), o.add(0, -s);
      o.closed = true;
      break;
    case 4:
    case 5: {
      const double cx = kind == 4 ? 0 : -s;
      for (int k = 0; k < 24; k++) o.add(cx + s * std::cos(k * 15 * kDegree), s * std::sin(k * 15 * kDegree));
      o.closed = true;
      break;
    }
    case 6:
      o.add(0, 0), o.add(c, n), o.add(0.75 * s, 0), o.add(c, -n);
      o.closed = true;
      break;
    case 7:
    case 8:
      o.add(c, n), o.add(0, 0), o.add(c, -n);
      o.closed = true;
      break;
    default:  // 9 and 10
      o.add(c, n), o.add(0, 0), o.add(c, -n);
      break;
  }
  return o;
}

// A head path copying the line's attributes with the outline turned by the direction (ux, uy)
// about the pivot; NULL with the error.
ZPVisual* zpArrowHeadRotate(ZPPage* page, ZPPath* line, const Outline& o, double px, double py, double ux, double uy) {
  ZPPathSeg* first = nullptr;
  ZPPathSeg* last = nullptr;
  for (int k = 0; k <= o.count; k++) {
    ZPPathSeg* seg = nullptr;
    if (k < o.count) {
      const double x = px + o.x[k] * ux - o.y[k] * uy, y = py + o.x[k] * uy + o.y[k] * ux;
      if (!std::isfinite(x) || !std::isfinite(y) || zpCoordIsBogus(static_cast<float>(x)) || zpCoordIsBogus(static_cast<float>(y))) {
        DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Bad coordinate in path"));
        return nullptr;
      }
      const float xy[2] = {static_cast<float>(x), static_cast<float>(y)};
      seg = zpPathAllocSegment(page, k == 0 ? ZPSEG_MOVE : ZPSEG_LINE, xy, 2);
    } else if (o.closed) {
      seg = zpPathAllocSegment(page, ZPSEG_CLOSE, nullptr, 0);
    } else {
      break;
    }
    if (!seg) return nullptr;
    if (last) last->next = seg;
    else first = seg;
    last = seg;
  }
  ZPVisual* v = zpVisualCreate(page->visPool, ZPVISUAL_PATH, line->header.ocMembership);
  if (!v) return nullptr;
  const ZPVisual fresh = *v;
  auto* head = reinterpret_cast<ZPPath*>(v);
  *head = *line;
  v->next = v->prev = v->parent = nullptr;
  v->parentStamp = 0;
  v->id = fresh.id;
  v->pageIndex = -1;
  head->segments = first;
  head->priorFill = nullptr;
  head->guideValue = nullptr;
  head->guideFlags = 0;
  zpMatrixSetIdentity(&head->editMatrix);
  return v;
}

// One ending, its followers moving with the end point. 0 or the error of making the head.
int ending(ZPPage* page, ZPPath* line, const End& end, int kind, bool restore) {
  Shape e{};
  if (!end.point || !end.neighbour || !shapeOf(kind, widthOf(line), &e)) return 0;
  float* p = end.point;
  const double dx = static_cast<double>(end.neighbour[0]) - p[0], dy = static_cast<double>(end.neighbour[1]) - p[1];
  const double length = std::hypot(dx, dy);
  if (!(length > kSame) || !std::isfinite(length)) return 0;
  const double ux = dx / length, uy = dy / length;
  double d = e.inset;
  if (restore) {
    // An inset never takes the end past half of its segment (below): a segment left no longer
    // than the inset was shortened by half, which is what remains of it now.
    if (d > 0 && !(length > d)) d = length;
    d = -d;
  } else if (d > 0 && d > length / 2) {
    d = length / 2;
  }
  const double nx = p[0] + d * ux, ny = p[1] + d * uy;
  if (!restore) {
    if (!page || !page->visPool) return DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpArrowAddHead: no page"), DVK_ERR_INVALID_ARG;
    // Closed arrows keep their tip on the old end point; the other heads stand on the new one.
    const bool onOldEnd = kind == 7 || kind == 8;
    ZPVisual* head = zpArrowHeadRotate(page, line, outlineOf(kind, e), onOldEnd ? p[0] : nx, onOldEnd ? p[1] : ny, ux, uy);
    if (!head) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    zpArrowHeadSetPaint(&line->header, head, kind);
    zpPathComputeQuad(head);
    zpPageInsertVisualAfter(page, &line->header, head);
  }
  p[0] = static_cast<float>(nx);
  p[1] = static_cast<float>(ny);
  for (float* f : end.followers) f[0] = p[0], f[1] = p[1];
  return 0;
}

// The endings of every open subpath: all end ones, then all start ones; restoring goes the other
// way round, so that an ending that met the other end's moved point meets it again. 0 or the first
// error.
int endings(ZPPage* page, ZPPath* line, int start, int end, bool restore, bool* changed) {
  std::vector<Subpath> subpaths;
  if (!subpathsOf(line, &subpaths)) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpPathAddArrowHeads");
    return DVK_ERR_NO_MEMORY;
  }
  int first = 0;
  for (int pass = 0; pass < 2; pass++) {
    const bool atStart = (pass == 0) == restore;
    const int kind = atStart ? start : end;
    if (kind < 1 || kind > ZP_ARROW_KIND_MAX) continue;
    for (const Subpath& sp : subpaths) {
      End e;
      try {
        if (!endOf(sp, atStart, &e)) continue;
      } catch (const std::bad_alloc&) {
        DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpPathAddArrowHeads");
        return DVK_ERR_NO_MEMORY;
      }
      const int rc = ending(page, line, e, kind, restore);
      if (rc && !first) first = rc;
      if (!rc) *changed = true;
    }
  }
  return first;
}

void markChanged(ZPPage* page, ZPVisual* group) {
  zpFormMarkModified(page, group);
  if (page) zpPageSetEdited(page);
}

// zpPathAddArrowHeads with the first error of a head.
int addHeads(ZPPage* page, ZPVisual* v) {
  ZPPath* line = lineOf(v);
  if (!page || !line || !line->segments || line->guideFlags) return 0;
  ZPVisual* group = zpPathGetArrowGroup(&line->header);
  // Heads in place already: building them again would shorten the line twice.
  if (line->header.next) return 0;
  int start = 0, end = 0;
  zpArrowGroupGetEnds(attributesOf(group), &start, &end);
  bool changed = false;
  const int rc = endings(page, line, start, end, false, &changed);
  if (!changed) return rc;
  if (line->header.locked) zpVisualSetLocked(group, 1);
  zpPathComputeQuad(&line->header);
  zpGroupComputeQuad(group, 0);
  markChanged(page, group);
  return rc;
}

// Wraps a path into a new Arrows group in its place. The group, or NULL with the error (the path
// stays where it was).
ZPVisual* wrap(ZPPage* page, ZPVisual* path) {
  ZPVisual* prev = zpVisualGetPrev(path);
  ZPVisual* parent = zpVisualGetParent(path);
  const bool firstChild = parent && zpGroupGetFirstChild(parent) == path;
  zpPageUnlinkVisual(page, path);
  zpVisualUnlinkBoth(path);
  ZPVisual* group = zpGroupCreateTyped(page, nullptr, ZPGROUP_ARROWS, path, "Arrow");
  ZPVisual* put = group ? group : path;
  if (firstChild) zpGroupInsertFirstChild(parent, put);
  else zpPageInsertVisualAfter(page, prev ? prev : page->head, put);
  return group;
}

}  // namespace

// ---- Integer entries ----------------------------------------------------------------------------

int zpDictSetIntEntry(ZPDict* dict, const char* key, int value) { return zpDictPutInt(dict, key, value); }

int zpDictGetIntEntry(ZPDict* dict, const char* key) {
  ZPObj* value = dict && key ? zpDictProbe(dict, key) : nullptr;
  return value && value->kind == ZPOBJ_INT ? zpObjGetInt(value) : -1;
}

// ---- Group dictionary ---------------------------------------------------------------------------

void zpArrowGroupGetEnds(ZPDict* dict, int* start, int* end) {
  const int sa = zpDictGetIntEntry(dict, "SA"), ea = zpDictGetIntEntry(dict, "EA");
  if (start) *start = sa < 0 ? 0 : sa;
  if (end) *end = ea < 0 ? 0 : ea;
}

int zpArrowGroupSetEnds(ZPDict* dict, int start, int end) {
  if (!dict) return DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpArrowGroupSetEnds: no dictionary"), DVK_ERR_INVALID_ARG;
  int rc = start == -1 ? 0 : zpDictSetIntEntry(dict, "SA", start);
  if (!rc && end != -1) rc = zpDictSetIntEntry(dict, "EA", end);
  return rc;
}

// ---- Queries ------------------------------------------------------------------------------------

ZPVisual* zpPathGetArrowGroup(ZPVisual* v) {
  if (!asPath(v)) return nullptr;
  ZPVisual* parent = zpVisualGetParent(v);
  return isArrows(parent) ? parent : nullptr;
}

int zpPathIsArrowHead(ZPVisual* v) {
  ZPVisual* group = zpPathGetArrowGroup(v);
  return group && zpGroupGetFirstChild(group) != v ? 1 : 0;
}

int zpPathGetArrowEnds(ZPVisual* path, int* start, int* end) {
  if (!start || !end) return DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPathGetArrowEnds: output missing"), DVK_ERR_INVALID_ARG;
  *start = *end = 0;
  ZPVisual* group = zpPathGetArrowGroup(path);
  if (group && !zpVisualGetGuideFlags(path)) zpArrowGroupGetEnds(attributesOf(group), start, end);
  return 0;
}

// ---- Heads --------------------------------------------------------------------------------------

void zpArrowHeadSetPaint(ZPVisual* lineVisual, ZPVisual* headVisual, int kind) {
  ZPPath* line = asPath(lineVisual);
  ZPPath* head = asPath(headVisual);
  if (!line || !head || kind < 1 || kind > ZP_ARROW_KIND_MAX) return;
  head->strokeColour = line->strokeColour;
  const uint16_t t = line->paintType;
  if (t != ZPPAINT_STROKE && t != ZPPAINT_FILL_STROKE && t != ZPPAINT_FILL_STROKE_EO) {
    head->paintType = ZPPAINT_NONE;
  } else if (filledKind(kind)) {
    head->paintType = ZPPAINT_FILL;
    head->fillColour = line->strokeColour;
  } else {
    head->paintType = ZPPAINT_STROKE;
  }
}

void zpArrowGroupRepaintHeads(ZPVisual* group, ZPVisual* changed) {
  ZPPath* line = isArrows(group) ? asPath(zpGroupGetFirstChild(group)) : nullptr;
  if (!line || changed == &line->header) return;
  int start = 0, end = 0;
  zpArrowGroupGetEnds(attributesOf(group), &start, &end);
  // The start heads come first: one for each subpath that has a start ending.
  size_t starts = 0;
  std::vector<Subpath> subpaths;
  if (start >= 1 && start <= ZP_ARROW_KIND_MAX && subpathsOf(line, &subpaths)) {
    try {
      End e;
      for (const Subpath& sp : subpaths) starts += endOf(sp, true, &e) ? 1 : 0;
    } catch (const std::bad_alloc&) {
      return;
    }
  }
  size_t k = 0;
  for (ZPVisual* h = line->header.next; h; h = h->next, k++) {
    zpArrowHeadSetPaint(&line->header, h, k < starts ? start : end);
    zpPathComputeQuad(h);
  }
  zpGroupComputeQuad(group, 0);
}

int zpArrowAddHead(ZPPage* page, ZPVisual* lineVisual, float* endPoint, const float* neighbour, int kind, int restore) {
  ZPPath* line = asPath(lineVisual);
  if (!line || !endPoint || !neighbour) return 0;
  End e;
  e.point = endPoint;
  e.neighbour = neighbour;
  return ending(page, line, e, kind, restore != 0);
}

void zpPathAddArrowHeads(ZPPage* page, ZPVisual* path) {
  // A head that cannot be made is left out; the others stand.
  if (addHeads(page, path)) dvkErrorClear();
}

void zpPathRemoveArrowHeads(ZPPage* page, ZPVisual* path) {
  ZPPath* line = lineOf(path);
  // Without heads the ends were never shortened.
  if (!line || line->header.locked || !line->header.next) return;
  ZPVisual* group = zpPathGetArrowGroup(&line->header);
  int start = 0, end = 0;
  zpArrowGroupGetEnds(attributesOf(group), &start, &end);
  zpVisualClearNext(&line->header);
  bool changed = false;
  if (endings(page, line, start, end, true, &changed)) dvkErrorClear();
  zpPathComputeQuad(&line->header);
  zpGroupComputeQuad(group, 0);
  markChanged(page, group);
}

int zpPathSetArrowHeads(ZPPage* page, ZPVisual* path, int start, int end) {
  if (start < -1 || start > ZP_ARROW_KIND_MAX) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Start Arrow head"));
    return DVK_ERR_OUT_OF_RANGE;
  }
  if (end < -1 || end > ZP_ARROW_KIND_MAX) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("End Arrow head"));
    return DVK_ERR_OUT_OF_RANGE;
  }
  if (!path) return 0;
  // A head, or the group itself, stands for the group's line.
  ZPPath* line = lineOf(path);
  if (!line) line = asPath(path);
  ZPVisual* target = line ? &line->header : nullptr;
  if (!line) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", "zpPathSetArrowHeads: not a path");
    return DVK_ERR_TYPE_CHECK;
  }
  if (line->guideFlags || zpVisualIsClipPath(target) || target->locked) return 0;
  if (!page) return DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPathSetArrowHeads: no page"), DVK_ERR_INVALID_ARG;
  ZPVisual* group = zpPathGetArrowGroup(target);
  if (!group) {
    // No group for a line that is to have no endings.
    if (start <= 0 && end <= 0) return 0;
    group = wrap(page, target);
    if (!group) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    markChanged(page, group);
  }
  auto* g = reinterpret_cast<ZPGroup*>(group);
  if (!g->attributes) {
    g->attributes = zpDictCreate(page->doc);
    if (!g->attributes) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  int sa = 0, ea = 0;
  zpArrowGroupGetEnds(g->attributes, &sa, &ea);
  if (!((start != -1 && start != sa) || (end != -1 && end != ea))) return 0;
  zpPathRemoveArrowHeads(page, target);
  int rc = zpArrowGroupSetEnds(g->attributes, start, end);
  if (rc) return rc;
  markChanged(page, group);
  return addHeads(page, target);
}
