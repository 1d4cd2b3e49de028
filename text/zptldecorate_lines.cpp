// Temporary underline and strike-through lines drawn from the characters' decoration records.
#include "text/zptldecorate_lines.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "runtime/diag.h"
#include "runtime/randname.h"
#include "text/zptext.h"
#include "text/zptldecorate.h"

namespace {

constexpr int64_t kWalkLimit = int64_t(1) << 24;

struct TempNode {
  int slot;
  ZPVisual* visual;          // a heap path linked into the page
  ZPTextDecoration* record;  // the record it was drawn from
};

// The page's temporary lines. The page record has no place for them, so they are kept by page
// here; a page is drawn by one thread at a time, but different pages may be drawn at once.
std::mutex gTempMutex;
std::map<ZPPage*, std::vector<TempNode>> gTemp;

std::vector<TempNode>* recordOf(ZPPage* page) {
  auto it = gTemp.find(page);
  return it == gTemp.end() ? nullptr : &it->second;
}

struct Run {
  std::vector<ZPVisual*> members;  // the visuals of the run in order
  ZPVisual* end = nullptr;         // the visual that ended it (NULL at the end of the walk)
  ZPTextDecoration* record = nullptr;
};

// The record a visual contributes to a run: text outside the control font (the blank marker
// aside) gives its own, anything else none.
ZPTextDecoration* contribution(const ZPVisual* v) {
  if (!zpVisualAsText(v)) return nullptr;
  if (zpTextIsSpecialFontChar(v) && zpTextGetCode(v) != ZPTEXT_BLANK) return nullptr;
  return zpTextGetDecoration(v);
}

// Puts a path beneath the text starting at before: just ahead of it in its list.
void insertBefore(ZPPage* page, ZPVisual* path, ZPVisual* before) {
  ZPVisual* p = before->prev;
  if (p && (p->type == ZPVISUAL_GROUP || p->type == ZPVISUAL_TEXT_GALLEY || p->type == ZPVISUAL_FORM_START ||
            p->type == ZPVISUAL_INTERACTIVE_FORM) &&
      reinterpret_cast<ZPGroup*>(p)->firstChild == before) {
    zpGroupSetFirstChild(p, path);
    zpVisualLink(path, before);
    return;
  }
  zpPageInsertVisualAfter(page, p ? p : &page->head, path);
}

// A stroked heap path through the points (page space). NULL with the error.
ZPVisual* strokedPath(ZPPage* page, const std::vector<ZPPoint>& points, float width, const ZPColour& colour,
                      ZPVisual* model) {
  // Made in page space: a skewed matrix left by the content would turn the stroke into a fill.
  ZPMatrix ctm = page->gstate.ctm;
  zpMatrixSetIdentity(&page->gstate.ctm);
  ZPVisual* v = zpPathCreateFromPoints(page, 1, points.data(), int32_t(points.size()), ZPPAINT_STROKE, 0, 0);
  page->gstate.ctm = ctm;
  if (!v) return nullptr;
  auto* path = reinterpret_cast<ZPPath*>(v);
  path->paintType = ZPPAINT_STROKE;
  path->lineWidth = path->effectiveWidth = path->userWidth = path->userPageWidth = width;
  path->widthSet = 1;
  path->userStroke = 0;
  path->lineCap = 0;
  path->lineJoin = 0;
  path->dashArray = nullptr;
  path->strokeColour = colour;
  path->fillColour = colour;
  v->ocMembership = model ? model->ocMembership : nullptr;
  v->tag = ZPObj{};
  v->alpha = 1.0f;
  v->extGStateStack = nullptr;
  v->extGStateTop = -1;
  return v;
}

struct Drawer {
  ZPPage* page;
  std::vector<TempNode>* nodes;
  bool labelMissing = false;

  // Draws one slot of the run from member index from on; cuts continue as new pieces.
  int drawSlot(const Run& run, int slot, float size) {
    ZPTextDecoration* d = run.record;
    float offset = zpTDGetOffset(d, slot, size, nullptr);
    float width = zpTDGetWidth(d, slot, size, nullptr);
    float e = 0, after = 0;
    zpTDGetExtensions(d, slot, &e, &after);
    if (zpTDIsOn(zpTextGetDecoration(run.end), slot)) after = 0;
    ZPText* firstText = nullptr;
    for (ZPVisual* v : run.members)
      if ((firstText = zpVisualAsText(v))) break;
    if (!firstText) return 0;
    ZPColour colour;
    if (zpTDIsColourAuto(d, slot))
      colour = firstText->fillColour;
    else
      zpTDGetColour(d, slot, &colour);

    size_t i = 0;
    while (i < run.members.size()) {
      std::vector<ZPPoint> points;
      ZPVisual* pieceLast = nullptr;  // the last member taken into this piece
      bool lastBlank = false, cut = false;
      double angle = 0;
      float prevY = 0;
      bool havePrev = false;
      for (; i < run.members.size(); i++) {
        ZPVisual* v = run.members[i];
        ZPText* t = zpVisualAsText(v);
        if (!t || v->removed) {
          pieceLast = v;
          continue;
        }
        if (zpTextIsClipped(v) || zpVisualIsHidden(page, v)) return 0;  // nothing for this run or the rest
        if (!havePrev) angle = zpTextGetAngle(v);
        ZPPoint start{t->matrix.e, t->matrix.f}, end = start;
        if (t->chars && t->chars->count > 0) {
          start = zpCharGetStart(&t->chars->chars[0]);
          end = zpCharGetEnd(&t->chars->chars[t->chars->count - 1]);
        }
        if (angle != 0) {
          zpPointRotate(&start, -angle, 0, 0);
          zpPointRotate(&end, -angle, 0, 0);
        }
        if (havePrev && std::fabs(start.y - prevY) > 0.1f) {
          cut = true;
          break;
        }
        float y = start.y + offset;
        float left = std::min(start.x, end.x), right = std::max(start.x, end.x);
        if (points.empty()) left -= e;
        points.push_back({left, y});
        points.push_back({right, y});
        prevY = start.y;
        havePrev = true;
        lastBlank = zpTextIsBlank(v) != 0;
        pieceLast = v;
      }
      ZPTDSlot* s = &d->slot[slot];
      if (cut && lastBlank && !s->trailBlank && points.size() >= 2) points.resize(points.size() - 2);
      if (!cut && !points.empty()) points.back().x += after;
      if (points.size() < 2) continue;
      if (angle != 0)
        for (ZPPoint& p : points) zpPointRotate(&p, angle, 0, 0);
      ZPVisual* path = strokedPath(page, points, width, colour, run.members.front());
      if (!path) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      if (slot == 0) {
        insertBefore(page, path, run.members.front());
      } else {
        ZPVisual* where = cut ? pieceLast : run.members.back();
        if (where)
          zpPageInsertVisualAfter(page, where, path);
        else
          zpPageAddVisual(page, path);
      }
      nodes->push_back(TempNode{slot, path, d});
      if (slot == 1 && s->lineText[0]) labelMissing = true;
    }
    return 0;
  }

  int draw(const Run& run) {
    if (!run.record || run.members.empty()) return 0;
    double sum = 0, count = 0;
    for (ZPVisual* v : run.members)
      if (zpVisualAsText(v)) {
        sum += double(zpTextGetCodeCount(v)) * zpTextGetFontSize(v);
        count += zpTextGetCodeCount(v);
      }
    float size = count > 0 ? float(sum / count) : 0;
    for (int slot = 0; slot < 2; slot++)
      if (zpTDIsOn(run.record, slot))
        if (int rc = drawSlot(run, slot, size)) return rc;
    return 0;
  }
};

}  // namespace

int zpPageAddTempDecorations(ZPPage* page, ZPVisual* first, ZPVisual* end) {
  if (!page || !first) return 0;
  std::lock_guard<std::mutex> lock(gTempMutex);
  if (recordOf(page)) return 0;
  std::vector<TempNode>* nodes = &gTemp[page];

  // The runs are found first and drawn afterwards: the walk never meets a line of its own.
  std::vector<Run> runs;
  Run run;
  ZPColour runFill{};
  int64_t guard = kWalkLimit;
  for (ZPVisual* v = first; v && v != end && guard-- > 0; v = zpVisualWalkNext(v)) {
    if (v->removed) continue;  // a clipped-away character is no removed one: it stops its run
    ZPTextDecoration* mine = contribution(v);
    const ZPText* t = zpVisualAsText(v);
    bool continues = !run.members.empty() && zpTDEqual(mine, run.record) &&
                     (!t || zpTextGetCode(v) == ZPTEXT_BLANK || zpColourCompare(&t->fillColour, &runFill) == 0);
    if (continues) {
      run.members.push_back(v);
      continue;
    }
    run.end = v;
    if (run.record) runs.push_back(run);
    run = Run{};
    run.members.push_back(v);
    run.record = mine;
    if (t) runFill = t->fillColour;
  }
  run.end = nullptr;
  if (run.record) runs.push_back(run);

  Drawer drawer{page, nodes};
  for (const Run& r : runs)
    if (int rc = drawer.draw(r)) return rc;
  // The text shown along a strike-through line needs the label font's layout.
  if (drawer.labelMissing) return dvkErrorNotInVersion("zpTextCreateLineLabel");
  return 0;
}

void zpPageRemoveTempDecorations(ZPPage* page) {
  if (!page) return;
  std::lock_guard<std::mutex> lock(gTempMutex);
  auto it = gTemp.find(page);
  if (it == gTemp.end()) return;
  for (TempNode& n : it->second) {
    zpPageUnlinkVisual(page, n.visual);
    free(n.visual);
  }
  gTemp.erase(it);
}

int zpPageHasTempDecorations(ZPPage* page) {
  std::lock_guard<std::mutex> lock(gTempMutex);
  return page && recordOf(page) ? 1 : 0;
}

int zpTempDecoGetUid(ZPPage* page, ZPVisual* path, char* out) {
  if (out) out[0] = 0;
  if (!page || !path || !out) return 0;
  std::lock_guard<std::mutex> lock(gTempMutex);
  std::vector<TempNode>* nodes = recordOf(page);
  if (!nodes) return 0;
  for (TempNode& n : *nodes) {
    if (n.visual != path || !n.record) continue;
    ZPTDSlot* s = &n.record->slot[n.slot];
    if (!s->uid[0] && dvkRandomName(s->uid, ZPTD_UID_SIZE) != 0) return 0;
    if (!dvkIsNameString(s->uid)) return 0;
    memcpy(out, s->uid, ZPTD_UID_SIZE);
    out[ZPTD_UID_SIZE - 1] = 0;
    return 1;
  }
  return 0;
}
