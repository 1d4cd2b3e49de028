// Object undo records: the restorers that zpSelectUndo runs, one small function per type and a
// table that dispatches them, and the inverse transform the move and matrix records undo with.
//
// A record acts on its page where it stands now: the page record it holds, or, for a record that
// holds none, the loaded page of its index. Records of visuals were made with their page loaded and
// hold it, so the visuals they name are alive.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "annots/zparrow.h"
#include "content/zpgroup.h"
#include "content/zpimage.h"
#include "content/zppath.h"
#include "content/zppath_geom.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "content/zpvisual_transform.h"
#include "document/zpdoc.h"
#include "content/zpguides.h"
#include "document/zppage.h"
#include "edit/dvkreplace.h"
#include "edit/zpselect.h"
#include "edit/zpselect_internal.h"
#include "edit/zpselectundo.h"
#include "edit/zpselect_border.h"
#include "edit/zpselectundo_objects.h"
#include "content/zptextvisual.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"
#include "text/zptext.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptline.h"

namespace {

// Walks over display lists stop here: a list longer than this is damaged.
constexpr int32_t kWalkLimit = 1 << 24;

struct Ctx {
  ZPSelect* select;
  ZPUndoRecord* r;
  ZPUndoInfo* info;
  ZPPage* page;  // the record's page when loaded, else NULL
};

void addBox(ZPUndoInfo* info, const ZPVisual* v) {
  if (!v) return;
  ZPRect box = zpVisualGetBBox(v);
  zpUndoRectAdd(&info->rect, &box);
}

// The box a refresh needs: a clipping path's is that of the group it clips.
void addShownBox(ZPUndoInfo* info, ZPVisual* v) {
  ZPVisual* parent = zpVisualIsClipPath(v) ? zpVisualGetParent(v) : nullptr;
  addBox(info, parent && zpGroupIsClip(parent) ? parent : v);
}

// The boxes of a group's members (a visual that is no group: its own box).
void addMemberBoxes(ZPUndoInfo* info, ZPVisual* v) {
  if (!zpVisualIsGroup(v)) {
    addBox(info, v);
    return;
  }
  int32_t n = 0;
  for (ZPVisual* c = zpGroupGetFirstChild(v); c && n < kWalkLimit; c = zpVisualGetNext(c), n++) addBox(info, c);
}

int needPage(const Ctx& c) {
  if (c.page) return 0;
  int rc = dvkErrorCodeOr(0);
  if (rc) return rc;
  DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", zpGStrTr("The page of this undo is not loaded"));
  return DVK_ERR_NO_SUCH_OBJECT;
}

void selectAgain(const Ctx& c, ZPVisual* v) {
  if (v && c.page && !zpSelectContains(c.select, v)) zpSelectAppend(c.select, c.page, v);
}

// Links v back between before and after (before its group when firstChild), taking it out of any
// list it stands in first, so that no list keeps a second path to it.
void relink(ZPPage* page, ZPVisual* v, ZPVisual* before, ZPVisual* after, bool firstChild) {
  if (!v || !before) return;
  if (zpVisualIsLinked(v)) zpPageUnlinkVisual(page, v);
  if (firstChild && zpVisualIsGroup(before)) {
    zpGroupSetFirstChild(before, v);
  } else {
    zpVisualSetNext(before, v);
    zpVisualSetPrev(v, before);
  }
  zpVisualSetNext(v, after);
  if (after) zpVisualSetPrev(after, v);
}

bool firstChild(const ZPUndoRecord* r) { return (r->count & ZPUNDO_OBJ_FIRST_CHILD) != 0; }

// Bounds of the selection on the record's page (empty when there are none).
ZPRect bounds(const Ctx& c) {
  ZPRect out{};
  if (!zpSelectGetBounds(c.select, c.r->page, &out)) out = ZPRect{};
  return out;
}

// The bounds after a change: joined to rect when they overlap, else the second rectangle.
void addAfterBounds(const Ctx& c) {
  ZPRect now = bounds(c);
  if (dvkRectIsEmpty(&now)) return;
  if (!dvkRectIsEmpty(&c.info->rect) && !dvkRectsOverlap(&now, &c.info->rect)) {
    zpUndoRectAdd(&c.info->rect2, &now);
  } else {
    zpUndoRectAdd(&c.info->rect, &now);
  }
}

void setPaint(ZPVisual* v, int16_t paint, bool keepTextBit) {
  if (v->type == ZPVISUAL_PATH) {
    zpPathSetPaintType(v, static_cast<uint16_t>(paint));
  } else if (ZPText* t = zpVisualAsText(v)) {
    auto mode = static_cast<uint8_t>(paint);
    t->renderMode = keepTextBit ? static_cast<uint8_t>((t->renderMode & 0x10) | (mode & ~0x10)) : mode;
  }
}

void setColours(ZPVisual* v, const ZPColour* fill, const ZPColour* stroke) {
  if (v->type == ZPVISUAL_PATH) {
    zpPathSetColours(v, fill, stroke);
  } else if (v->type == ZPVISUAL_TEXT) {
    zpTextSetColours(v, fill, stroke);
  }
}

// ---- Restorers by type -------------------------------------------------------------------------

int undoTransform(Ctx& c) {
  if (int rc = needPage(c)) return rc;
  ZPVisual* v = c.r->visual;
  if (!v) return 0;
  selectAgain(c, v);
  c.info->rect = bounds(c);
  if (c.r->type != ZPUNDO_MOVE && zpGroupFindSignature(v, nullptr) && zpPageHasSingleSignature(c.page, nullptr)) {
    ZPMatrix inverse;
    if (calcInverseMatrix(&inverse, &c.r->matrix) != 0) {
      zpMatrixSetIdentity(&inverse);
      dvkErrorClear();
    }
    if (ZPMatrix* own = zpGroupGetMatrix(v)) *own = inverse;
    c.info->visual = v;
  }
  int rc = zpVisualApplyInverse(c.page, v, c.r->type, &c.r->matrix, c.r->value);
  if (rc) return rc;
  addAfterBounds(c);
  if (c.r->type == ZPUNDO_PAGE_MATRIX) zpSelectClear(c.select);
  return 0;
}

int undoHide(Ctx& c) {
  zpVisualSetHidden(c.r->visual, c.r->type == ZPUNDO_SHOW ? 1 : 0);
  addShownBox(c.info, c.r->visual);
  return 0;
}

int undoUngroup(Ctx& c) {
  if (int rc = needPage(c)) return rc;
  ZPVisual* g = c.r->parent;
  ZPVisual* first = c.r->visual;
  // A group that stood in no list has no place to go back to.
  if (!g || !zpVisualIsGroup(g) || !c.r->before) return 0;
  // The content comes out of the list it was spliced into, from before's side.
  ZPVisual* last = c.r->last ? c.r->last : first;
  relink(c.page, g, c.r->before, c.r->after, firstChild(c.r));
  zpGroupSetFirstChild(g, first);
  if (last) zpVisualClearNext(last);
  if (c.r->type == ZPUNDO_RELEASE_CLIP) {
    if (first) setPaint(first, c.r->savedPaint, false);
    if (first && first->type == ZPVISUAL_PATH && c.r->data) {
      const auto* kept = static_cast<const ZPUndoPathStroke*>(c.r->data);
      auto* path = reinterpret_cast<ZPPath*>(first);
      path->lineWidth = kept->lineWidth;
      path->effectiveWidth = kept->effectiveWidth;
      path->widthSet = kept->widthSet;
      path->userStroke = kept->userStroke;
      path->strokeColour = kept->stroke;
    }
    selectAgain(c, first);
    addMemberBoxes(c.info, g);
  } else {
    selectAgain(c, g);
    addBox(c.info, g);
  }
  zpPageUpdateLastVisual(c.page);
  return 0;
}

// The character goes back into its line at its old place, unless the line holds it already.
// (Only the count coming back would read slots the line no longer has.)
int restoreInLine(const ZPUndoRecord* r, ZPVisual* v) {
  ZPTLine* line = r->line;
  if (!line || r->pair == 0) return 0;
  for (int32_t i = 0; line->chars && i < line->count; i++)
    if (line->chars[i] == v) return 0;
  int rc = zpTLPutCharPtr(line, static_cast<int32_t>(r->pair - 1), v);
  if (rc) return rc;
  if (ZPText* t = zpVisualAsText(v)) t->line = line;
  return 0;
}

int undoRemove(Ctx& c) {
  if (int rc = needPage(c)) return rc;
  ZPVisual* v = c.r->visual;
  if (!v) return 0;
  ZPVisual* g = c.r->parent;
  if (g && zpGroupIsClip(g) && zpVisualIsClipPath(v) && zpVisualGetPrev(g)) {
    // Unlinking the path dissolved its Clip group: the group comes back at its old place, the
    // path first in it and the content ending at last again.
    relink(c.page, g, zpVisualGetPrev(g), zpVisualGetNext(g), (c.r->count & ZPUNDO_OBJ_GROUP_FIRST_CHILD) != 0);
    zpGroupSetFirstChild(g, v);
    zpVisualSetNext(v, c.r->after);
    if (c.r->after) zpVisualSetPrev(c.r->after, v);
    if (c.r->last && c.r->last != v) zpVisualClearNext(c.r->last);
    if (!c.r->after) zpVisualClearNext(v);
    addMemberBoxes(c.info, g);
  } else {
    relink(c.page, v, c.r->before, c.r->after, firstChild(c.r));
    if (v->type == ZPVISUAL_TEXT) {
      if (int rc = restoreInLine(c.r, v)) return rc;
    }
    if (zpVisualGetGuideFlags(v) & (ZPGUIDE_VERTICAL | ZPGUIDE_HORIZONTAL)) zpGuideRefit(c.page, v);
  }
  zpVisualSetRemoved(v, 0);
  zpPageUpdateLastVisual(c.page);
  addBox(c.info, v);
  if (c.r->reselect) selectAgain(c, v);
  return 0;
}

int undoPaste(Ctx& c) {
  if (int rc = needPage(c)) return rc;
  ZPVisual* prev = c.r->visual;
  ZPVisual* after = c.r->after;
  if (!prev) return 0;
  ZPVisual* first = firstChild(c.r) ? zpGroupGetFirstChild(prev) : zpVisualGetNext(prev);
  c.info->rect = ZPRect{};
  int32_t n = 0;
  for (ZPVisual* v = first; v && v != after && n < kWalkLimit; v = zpVisualGetNext(v), n++)
    if (!zpVisualIsHidden(c.page, v) && !zpVisualIsUnpaintedPath(v)) addBox(c.info, v);
  // Decoded pixels from the paste onward are dropped (the walk goes on in display order).
  if (first && first != after) zpVisualListFreePixels(c.page->doc, first);
  if (firstChild(c.r)) {
    zpGroupSetFirstChild(prev, after);
  } else {
    zpVisualSetNext(prev, after);
    if (after) zpVisualSetPrev(after, prev);
  }
  zpPageUpdateLastVisual(c.page);
  zpSelectClear(c.select);
  return 0;
}

int undoInsertImage(Ctx& c) {
  if (int rc = needPage(c)) return rc;
  ZPVisual* image = c.r->visual;
  if (!image) return 0;
  c.info->rect = zpVisualGetBBox(image);
  ZPVisual* old = c.r->before;
  if (old) {
    if (zpVisualIsLinked(old)) zpPageUnlinkVisual(c.page, old);
    zpVisualUnlinkBoth(old);
    zpPageInsertVisualAfter(c.page, image, old);
  }
  // A visual out of its list keeps stale links: unlinking it again would cut the list there.
  if (zpVisualIsLinked(image)) zpPageUnlinkVisual(c.page, image);
  zpPageUpdateLastVisual(c.page);
  if (old) {
    ZPRect box = zpVisualGetBBox(old);
    if (dvkRectsOverlap(&box, &c.info->rect)) {
      zpUndoRectAdd(&c.info->rect, &box);
    } else {
      zpUndoRectAdd(&c.info->rect2, &box);
    }
  }
  return 0;
}

int undoMakeClip(Ctx& c) {
  if (int rc = needPage(c)) return rc;
  ZPVisual* path = c.r->visual;
  if (!path) return 0;
  // Unlinking the clipping path dissolves the Clip group it made; the path goes back to its place.
  relink(c.page, path, c.r->before, c.r->after, firstChild(c.r));
  setPaint(path, c.r->savedPaint, false);
  zpPageUpdateLastVisual(c.page);
  addBox(c.info, path);
  selectAgain(c, path);
  return 0;
}

int undoFillColour(Ctx& c) {
  ZPVisual* v = c.r->visual;
  if (!v) return 0;
  if (c.r->reselect) zpSelectClear(c.select);
  if (zpVisualIsFilled(v)) {
    if (v->type == ZPVISUAL_PATH) {
      setPaint(v, c.r->savedPaint, false);
      if (c.r->savedPaint != ZPPAINT_STROKE) zpPathSetColours(v, &c.r->saved[0], nullptr);
    } else if (v->type == ZPVISUAL_TEXT) {
      setPaint(v, c.r->savedPaint, true);
      zpTextSetColours(v, &c.r->saved[0], nullptr);
    }
  }
  if (c.r->reselect) selectAgain(c, v);
  addBox(c.info, v);
  c.info->coloursChanged = 1;
  if (c.page) zpPageSetEdited(c.page);
  return 0;
}

int undoStrokeColour(Ctx& c) {
  ZPVisual* v = c.r->visual;
  if (!v) return 0;
  zpSelectClear(c.select);
  selectAgain(c, v);
  addBox(c.info, v);
  if (zpVisualIsStroked(v)) {
    int16_t paint = c.r->savedPaint;
    if (v->type == ZPVISUAL_PATH) {
      // A path that had no stroke loses the one the change gave it.
      if (paint == ZPPAINT_FILL || paint == ZPPAINT_FILL_EO || paint == ZPPAINT_NONE) {
        setPaint(v, paint, false);
      } else {
        zpPathSetColours(v, nullptr, &c.r->saved[1]);
      }
    } else if (v->type == ZPVISUAL_TEXT) {
      setPaint(v, paint, true);
      zpTextSetColours(v, nullptr, &c.r->saved[1]);
    }
  }
  if (c.page) zpPageSetEdited(c.page);
  return 0;
}

int undoRemoveColour(Ctx& c) {
  ZPVisual* v = c.r->visual;
  if (!v) return 0;
  zpSelectClear(c.select);
  selectAgain(c, v);
  addBox(c.info, v);
  setPaint(v, c.r->savedPaint, false);
  setColours(v, &c.r->saved[0], &c.r->saved[1]);
  if (c.page) zpPageSetEdited(c.page);
  return 0;
}

int undoLock(Ctx& c) {
  zpVisualSetLocked(c.r->visual, c.r->type == ZPUNDO_UNLOCK ? 1 : 0);
  if (c.r->type == ZPUNDO_LOCK) c.info->noRedraw = 1;
  return 0;
}

int undoLayerChange(Ctx& c) {
  auto* layers = static_cast<ZPDict**>(c.r->data);
  auto* visuals = static_cast<ZPVisual**>(c.r->data2);
  if (!layers || !visuals) return 0;
  for (uint32_t i = 0; i < c.r->pair; i++) {
    if (!visuals[i]) continue;
    addBox(c.info, visuals[i]);
    visuals[i]->ocMembership = layers[i];
  }
  if (c.page) zpPageSetEdited(c.page);
  return 0;
}

int undoArrows(Ctx& c) {
  if (int rc = needPage(c)) return rc;
  ZPVisual* path = c.r->visual;
  if (!path) return 0;
  int first = static_cast<int16_t>(c.r->pair >> 16);
  int second = static_cast<int16_t>(c.r->pair & 0xFFFFu);
  int rc = zpPathSetArrowHeads(c.page, path, first, second);
  if (rc) return rc;
  ZPVisual* group = zpPathGetArrowGroup(path);
  addBox(c.info, group ? group : path);
  return 0;
}

int undoRemoveTextClip(Ctx& c) {
  ZPVisual* v = c.r->visual;
  if (!v) return 0;
  // Every character of the visual clips again; a group's walk stays inside it.
  int32_t n = 0;
  ZPVisual* stop = zpVisualIsGroup(v) ? zpVisualNextUp(v) : zpVisualWalkNext(v);
  for (ZPVisual* x = v; x && x != stop && n < kWalkLimit; x = zpVisualWalkNext(x), n++) {
    if (x != v && !zpVisualIsInside(x, v)) break;
    if (x->type == ZPVISUAL_TEXT) zpTextSetRenderMode(x, 7);
  }
  addMemberBoxes(c.info, v);
  if (c.page) zpPageSetEdited(c.page);
  return 0;
}

int undoTidyParas(Ctx& c) {
  if (int rc = needPage(c)) return rc;
  // Paragraph marks after the page's last text group are the ones tidying took out of use.
  ZPVisual* lastGalley = nullptr;
  int32_t n = 0;
  for (ZPVisual* v = zpPageGetFirstVisual(c.page); v && n < kWalkLimit; v = zpVisualWalkNext(v), n++)
    if (zpGroupIsText(v)) lastGalley = v;
  ZPVisual* v = lastGalley ? lastGalley : zpPageGetFirstVisual(c.page);
  for (n = 0; v && n < kWalkLimit; n++) {
    ZPVisual* next = zpVisualWalkNext(v);
    if (v != lastGalley && !zpVisualIsInside(v, lastGalley) && v->type == ZPVISUAL_TEXT &&
        zpTextIsSpecialFontChar(v) && zpTextGetUnichar(v) == 10) {
      addBox(c.info, v);
      zpPageUnlinkVisual(c.page, v);
    }
    v = next;
  }
  zpPageUpdateLastVisual(c.page);
  return 0;
}

// A run (data: its first and last visual) took the visual's place: the run goes, the visual comes
// back after what preceded the run.
int undoReplace(Ctx& c) {
  if (int rc = needPage(c)) return rc;
  auto* run = static_cast<ZPVisual**>(c.r->data);
  if (!run || !run[0] || !c.r->visual) return 0;
  ZPVisual* first = run[0];
  ZPVisual* last = run[1] ? run[1] : first;
  ZPVisual* before = zpVisualGetPrev(first);
  bool asFirst = zpVisualIsGroup(before) && zpGroupGetFirstChild(before) == first;
  ZPVisual* after = zpVisualGetNext(last);
  addBox(c.info, first);
  if (asFirst) {
    zpGroupSetFirstChild(before, after);
  } else if (before) {
    zpVisualSetNext(before, after);
    if (after) zpVisualSetPrev(after, before);
  }
  relink(c.page, c.r->visual, before, after, asFirst);
  zpPageUpdateLastVisual(c.page);
  if (c.r->pageRecord) c.r->page = zpPageGetIndex(c.r->pageRecord);
  return 0;
}

int undoAdd(Ctx& c) {
  if (int rc = needPage(c)) return rc;
  if (!c.r->visual) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s", zpGStrTr("No object to delete"));
    return DVK_ERR_DOES_NOT_EXIST;
  }
  c.info->rect = zpVisualGetBBox(c.r->visual);
  zpSelectClear(c.select);
  if (zpVisualIsLinked(c.r->visual)) zpPageDeleteVisual(c.page, c.r->visual);
  return 0;
}

int undoLineWidth(Ctx& c) {
  if (int rc = needPage(c)) return rc;
  ZPVisual* v = c.r->visual;
  if (!v) return 0;
  float widths[2];
  memcpy(widths, &c.r->saved[0], sizeof widths);
  selectAgain(c, v);
  addBox(c.info, v);
  if (ZPText* t = zpVisualAsText(v)) {
    t->lineWidth = widths[0];
  } else if (v->type == ZPVISUAL_PATH) {
    // The heads are built for the line's width: off before, on again after.
    zpPathRemoveArrowHeads(c.page, v);
    auto* path = reinterpret_cast<ZPPath*>(v);
    path->lineWidth = widths[0];
    path->effectiveWidth = widths[1];
    path->header.lineWidthKnown = 0;
    zpPathComputeQuad(v);
    zpPathAddArrowHeads(c.page, v);
  } else {
    return dvkErrorNotInVersion("zpSelectUndo: line width of a group");
  }
  zpFormMarkModified(c.page, v);
  zpPageSetEdited(c.page);
  return 0;
}

int undoOpacity(Ctx& c) {
  if (int rc = needPage(c)) return rc;
  if (!c.r->visual) return 0;
  int rc = zpVisualSetOpacity(c.page, c.r->visual, c.r->value);
  if (rc) return rc;
  addBox(c.info, c.r->visual);
  selectAgain(c, c.r->visual);
  return 0;
}

int undoBorder(Ctx& c) {
  if (int rc = needPage(c)) return rc;
  // The record's data is the kind that was added (border or background): take that one off again.
  ZPVisual* group = zpVisualIsBorderGroup(c.r->visual) ? c.r->visual : zpVisualGetParent(c.r->visual);
  ZPVisual* v = zpPageRemoveBorderBackground(c.page, c.r->visual, static_cast<int>(reinterpret_cast<intptr_t>(c.r->data)));
  if (!v) return dvkErrorCodeOr(0);
  // A slot that held the group holds what stands in its place now.
  if (group && group != v && zpSelectContains(c.select, group)) zpSelectReplaceVisual(c.select->doc, group, v);
  selectAgain(c, v);
  addShownBox(c.info, v);
  zpPageSetEdited(c.page);
  return 0;
}

int undoPatternMatrix(Ctx& c) {
  ZPVisual* v = c.r->visual;
  if (zpVisualGetType(v) != ZPVISUAL_PATH) return 0;
  ZPColour* fill = &reinterpret_cast<ZPPath*>(v)->fillColour;
  bool pattern = fill->kind == 12 || fill->kind == 13 || fill->patternMarker == 12 || fill->patternMarker == 13;
  if (!pattern || !fill->patternDict) return 0;
  const ZPName* key = zpNameIntern("Matrix");
  if (zpMatrixIsIdentity(&c.r->matrix)) {
    zpDictRemove(fill->patternDict, key);
  } else {
    ZPDictEntry* entry = zpDictFind(fill->patternDict, key);
    if (!entry || entry->value.kind != ZPOBJ_ARRAY || zpArrayGetCount(entry->value.payload.array) != 6) return 0;
    const float m[6] = {c.r->matrix.a, c.r->matrix.b, c.r->matrix.c, c.r->matrix.d, c.r->matrix.e, c.r->matrix.f};
    for (int32_t i = 0; i < 6; i++) {
      ZPObj value;
      zpObjSetReal(m[i], &value);
      if (int rc = zpArraySet(entry->value.payload.array, i, &value)) return rc;
    }
  }
  fill->patternMatrix = c.r->matrix;
  if (c.page) zpPageSetEdited(c.page);
  return 0;
}

int undoUiObject(Ctx& c) {
  c.info->uiObject = c.r->data;
  c.info->uiType = c.r->type;
  c.info->rect = c.r->rect;
  if (c.r->type == ZPUNDO_ANNOT_ADD || c.r->type == ZPUNDO_FIELD_VALUE || c.r->type == ZPUNDO_ANNOT_PLACE)
    c.info->uiObject2 = c.r->object2;
  return 0;
}

int undoLinkAddress(Ctx& c) { return dvkUndoLinkAddress(c.select, c.r, c.info); }

int undoRepositionLine(Ctx& c) {
  if (int rc = needPage(c)) return rc;
  ZPVisual* path = c.r->visual;
  if (!path) return 0;
  selectAgain(c, path);
  c.info->rect = bounds(c);
  if (zpPathSetLineEnds(c.page, path, c.r->ends[0], c.r->ends[1])) {
    ZPVisual* parent = zpVisualIsClipPath(path) ? zpVisualGetParent(path) : nullptr;
    if (parent && zpGroupIsClip(parent)) zpGroupUpdateQuad(parent);
  }
  zpPageSetEdited(c.page);
  addAfterBounds(c);
  return 0;
}

int undoDash(Ctx& c) {
  if (int rc = needPage(c)) return rc;
  ZPVisual* v = c.r->visual;
  if (zpVisualGetType(v) != ZPVISUAL_PATH) return 0;
  auto* path = reinterpret_cast<ZPPath*>(v);
  path->dashArray = c.r->dashArray;
  path->dashPhase = c.r->dashPhase;
  addBox(c.info, v);
  zpPageSetEdited(c.page);
  return 0;
}

using Restorer = int (*)(Ctx&);

struct Entry {
  uint16_t type;
  Restorer restore;
};

constexpr Entry kRestorers[] = {
    {ZPUNDO_MOVE, undoTransform},
    {ZPUNDO_MATRIX, undoTransform},
    {ZPUNDO_GALLEY_MATRIX, undoTransform},
    {ZPUNDO_PAGE_MATRIX, undoTransform},
    {ZPUNDO_HIDE, undoHide},
    {ZPUNDO_SHOW, undoHide},
    {ZPUNDO_UNGROUP, undoUngroup},
    {ZPUNDO_RELEASE_CLIP, undoUngroup},
    {ZPUNDO_REMOVE, undoRemove},
    {ZPUNDO_PASTE, undoPaste},
    {ZPUNDO_PASTE_AS, undoPaste},
    {ZPUNDO_INSERT_IMAGE, undoInsertImage},
    {ZPUNDO_MAKE_CLIP, undoMakeClip},
    {ZPUNDO_FILL_COLOUR, undoFillColour},
    {ZPUNDO_STROKE_COLOUR, undoStrokeColour},
    {ZPUNDO_REMOVE_FILL, undoRemoveColour},
    {ZPUNDO_REMOVE_STROKE, undoRemoveColour},
    {ZPUNDO_LOCK, undoLock},
    {ZPUNDO_UNLOCK, undoLock},
    {ZPUNDO_LAYER_CHANGE, undoLayerChange},
    {ZPUNDO_ARROWS, undoArrows},
    {ZPUNDO_REMOVE_TEXT_CLIP, undoRemoveTextClip},
    {ZPUNDO_TIDY_PARAS, undoTidyParas},
    {ZPUNDO_REPLACE, undoReplace},
    {ZPUNDO_ADD, undoAdd},
    {ZPUNDO_LINE_WIDTH, undoLineWidth},
    {ZPUNDO_OPACITY, undoOpacity},
    {ZPUNDO_BORDER, undoBorder},
    {ZPUNDO_PATTERN_MATRIX, undoPatternMatrix},
    {ZPUNDO_ANNOT_ADD, undoUiObject},
    {ZPUNDO_ANNOT_DELETE, undoUiObject},
    {ZPUNDO_WIDGET_ADD, undoUiObject},
    {ZPUNDO_WIDGET_DELETE, undoUiObject},
    {ZPUNDO_FIELD_VALUE, undoUiObject},
    {ZPUNDO_ANNOT_PLACE, undoUiObject},
    {ZPUNDO_LINK_ADDRESS, undoLinkAddress},
    {ZPUNDO_REPOSITION_LINE, undoRepositionLine},
    {ZPUNDO_DASH, undoDash},
};

}  // namespace

int zpSelectUndoRestoreObject(ZPSelect* select, ZPUndoRecord* record, ZPUndoInfo* info) {
  if (!select || !record || !info) return 0;
  const Entry* entry = nullptr;
  for (const Entry& e : kRestorers)
    if (e.type == record->type) entry = &e;
  if (!entry) return 0;  // a type without a restorer undoes as nothing
  // The page where the record's page stands now.
  ZPPage* page = record->pageRecord;
  if (page) {
    record->page = zpPageGetIndex(page);
  } else if (select->doc && record->page >= 0 && record->page < select->doc->pageCount) {
    page = zpDocGetLoadedPage(select->doc, record->page);
  }
  Ctx c{select, record, info, page};
  return entry->restore(c);
}

int zpVisualApplyInverse(ZPPage* page, ZPVisual* visual, int kind, const ZPMatrix* matrix, float factor) {
  if (!visual || !matrix) return 0;
  ZPMatrix inverse;
  if (calcInverseMatrix(&inverse, matrix) != 0) {
    // A matrix without an inverse undoes as no change.
    zpMatrixSetIdentity(&inverse);
    dvkErrorClear();
  }
  if (std::fabs(factor) < 0.0005f) factor = 1.0f;
  if (kind == ZPUNDO_GALLEY_MATRIX && zpGroupIsText(visual))
    return zpGalleyTransform(reinterpret_cast<ZPTextGalley*>(visual), &inverse);
  return zpVisualTransform(page, visual, &inverse, 1.0f / factor);
}
