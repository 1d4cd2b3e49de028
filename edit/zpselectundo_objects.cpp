// Object undo records: the recorders. Each keeps, in one record, what the operation is about to
// change (the restorers are edit/zpselectundo_objects_restore.cpp).
//
// A record that names a visual holds the page record whose pools keep that visual, so the visual
// lives as long as the record; a page whose display list goes first turns such records into type 0
// (zpSelectUndoForgetPageContents). The recorders that need the page loaded take the reference
// themselves; the pattern-matrix record, which is given no page, looks for the page owning its path.
// Without a selection object there is no stack: a recorder records nothing and gives 0, as the
// text-line recorders do, so that an edit made without one goes on.
#include "edit/zpselectundo_objects.h"

#include <cstdint>
#include <cstring>

#include "content/zpgroup.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "document/zpdocapi.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_internal.h"
#include "edit/zpselectundo.h"
#include "content/zptextvisual.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"
#include "text/zptline.h"

namespace {

ZPPage* loadedPage(ZPSelect* select, int32_t page) {
  ZPDoc* doc = select ? select->doc : nullptr;
  if (!doc || page < 0 || page >= zpDocPageMapCount(doc)) return nullptr;
  return zpDocGetLoadedPage(doc, page);
}

// A fresh record (label through the string table when translate), or NULL with the pool's error in rc.
ZPUndoRecord* newRecord(ZPSelect* select, uint16_t type, const char* label, bool translate, int* rc) {
  ZPUndoRecord* r = zpSelectUndoNewRecord(select, type, translate && label ? zpGStrTr(label) : label);
  *rc = r ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return r;
}

// Holds the page and pushes; a record that cannot be pushed goes back to the pool. 0 or the error.
int push(ZPSelect* select, ZPUndoRecord* r, ZPPage* page) {
  if (page) zpSelectUndoHoldPage(r, page);
  int rc = zpSelectUndoPush(select, r);
  if (rc) zpSelectUndoFreeRecord(select, r);
  return rc;
}

// The record of one visual on a loaded page: 0 with nothing recorded when the page is not loaded.
int recordVisual(ZPSelect* select, uint16_t type, const char* label, bool translate, int32_t page, ZPVisual* v,
                 ZPUndoRecord** out = nullptr) {
  ZPPage* p = loadedPage(select, page);
  if (!p) return 0;
  int rc = 0;
  ZPUndoRecord* r = newRecord(select, type, label, translate, &rc);
  if (!r) return rc;
  r->visual = v;
  r->page = page;
  if (out) *out = r;
  return push(select, r, p);
}

// Where a visual stands in its list, for linking it back there.
void keepPlace(ZPUndoRecord* r, ZPVisual* v) {
  r->before = zpVisualGetPrev(v);
  r->after = zpVisualGetNext(v);
  if (zpVisualIsGroup(r->before) && zpGroupGetFirstChild(r->before) == v) r->count |= ZPUNDO_OBJ_FIRST_CHILD;
}

uint16_t paintOf(const ZPVisual* v) {
  if (v->type == ZPVISUAL_PATH) return zpPathGetPaintType(v);
  if (const ZPText* t = zpVisualAsText(v)) return t->renderMode;
  return 0;
}

void keepColours(ZPUndoRecord* r, ZPVisual* v) {
  zpVisualGetFillColour(v, &r->saved[0]);
  zpVisualGetStrokeColour(v, &r->saved[1]);
}

int recordOpacity(ZPSelect* select, ZPVisual* v, int32_t page, ZPPage* p, const char* label, int depth) {
  if (!v) return 0;
  uint8_t kind = zpVisualIsGroup(v) ? zpGroupGetKind(v) : 0;
  if (kind == ZPGROUP_SELECT || kind == ZPGROUP_CLIP || kind == ZPGROUP_TEXT) {
    // A group hands the opacity to its members: each keeps its own. Depth is bounded as display
    // lists are.
    if (depth >= ZP_DRAVIK_GROUP_LEVELS) return 0;
    for (ZPVisual* c = zpGroupGetFirstChild(v); c; c = zpVisualGetNext(c)) {
      int rc = recordOpacity(select, c, page, p, label, depth + 1);
      if (rc) return rc;
    }
    return 0;
  }
  int rc = 0;
  ZPUndoRecord* r = newRecord(select, ZPUNDO_OPACITY, label, false, &rc);
  if (!r) return rc;
  r->visual = v;
  r->page = page;
  r->value = zpVisualGetOpacity(v);
  r->reselect = 1;
  if (zpVisualIsClipPath(v)) {
    r->parent = zpVisualGetParent(v);
    r->last = zpVisualGetLast(v);
  }
  return push(select, r, p);
}

// The loaded page whose pools hold the visual, or NULL.
ZPPage* pageOwning(ZPSelect* select, const ZPVisual* v) {
  ZPDoc* doc = select->doc;
  for (int32_t i = 0; doc && i < zpDocPageMapCount(doc); i++) {
    ZPPage* p = zpDocGetLoadedPage(doc, i);
    if (p && zpPageOwnsMemory(p, v)) return p;
  }
  return nullptr;
}

int recordUiObject(ZPSelect* select, uint16_t type, int32_t page, void* object, void* object2, const char* label,
                   const ZPRect* rect) {
  if (!select) return 0;
  int rc = 0;
  ZPUndoRecord* r = newRecord(select, type, label, false, &rc);
  if (!r) return rc;
  r->data = object;
  r->object2 = object2;
  if (rect) r->rect = *rect;
  r->page = page;
  return push(select, r, nullptr);
}

}  // namespace

int zpSelectUndoSaveRemoveWithLine(ZPSelect* select, ZPVisual* visual, int32_t pageNum, const char* text, int flag,
                                   ZPTLine* line) {
  if (!select) return 0;
  ZPPage* p = loadedPage(select, pageNum);
  if (!p || !visual) return 0;
  int rc = 0;
  ZPUndoRecord* r = newRecord(select, ZPUNDO_REMOVE, text, false, &rc);
  if (!r) return rc;
  r->visual = visual;
  r->page = pageNum;
  r->reselect = flag ? 1 : 0;
  keepPlace(r, visual);
  if (zpVisualIsClipPath(visual) && zpGroupIsClip(r->before) && (r->count & ZPUNDO_OBJ_FIRST_CHILD)) {
    // Unlinking the clipping path dissolves its Clip group: the group and the end of its content
    // come back with it.
    r->parent = r->before;
    r->last = zpVisualGetLast(visual);
    ZPVisual* outer = zpVisualGetPrev(r->parent);
    if (zpVisualIsGroup(outer) && zpGroupGetFirstChild(outer) == r->parent) r->count |= ZPUNDO_OBJ_GROUP_FIRST_CHILD;
  } else if (visual->type == ZPVISUAL_TEXT) {
    r->parent = zpVisualGetParent(visual);
    r->last = zpVisualGetLast(visual);
    if (line) {
      // Where the character stands in its line, so that undo puts it back there (pair: index + 1,
      // 0 when the line does not hold it).
      r->line = line;
      r->lineCount = line->count;
      for (int32_t i = 0; line->chars && i < line->count; i++)
        if (line->chars[i] == visual) r->pair = static_cast<uint32_t>(i) + 1;
    }
  }
  return push(select, r, p);
}

int zpSelectUndoSaveRemove(ZPSelect* select, ZPVisual* visual, int32_t pageNum, const char* title, int flag) {
  if (!select) return 0;
  return zpSelectUndoSaveRemoveWithLine(select, visual, pageNum, title, flag, nullptr);
}

int zpSelectUndoSavePaste(ZPSelect* select, int32_t pageNum, ZPVisual* prev, ZPVisual* next) {
  if (!select) return 0;
  ZPPage* p = loadedPage(select, pageNum);
  if (!p) return 0;
  int rc = 0;
  ZPUndoRecord* r = newRecord(select, ZPUNDO_PASTE, "paste", true, &rc);
  if (!r) return rc;
  if (!prev) prev = p->head;
  r->visual = prev;
  r->after = next;
  r->page = pageNum;
  // The pasted run hangs from prev's next, or is the first children of prev when prev is their
  // group: then the run from the first child reaches next.
  if (zpVisualIsGroup(prev) && zpGroupGetFirstChild(prev) && zpGroupGetFirstChild(prev) != next) {
    ZPVisual* x = zpGroupGetFirstChild(prev);
    for (int32_t n = 0; x && x != next && n < (1 << 24); n++) x = zpVisualGetNext(x);
    ZPVisual* sibling = zpVisualGetNext(prev);
    if (x == next && (next || !sibling || zpVisualGetPrev(sibling) != prev)) r->count |= ZPUNDO_OBJ_FIRST_CHILD;
  }
  return push(select, r, p);
}

int zpSelectUndoSaveTransform(ZPSelect* select, ZPVisual* visual, const ZPMatrix* matrix, float value, int type,
                              int32_t page, const char* label) {
  if (!select) return 0;
  ZPPage* p = loadedPage(select, page);
  if (!p || zpSelectCount(select) == 0) return 0;
  if (type != ZPUNDO_MOVE && type != ZPUNDO_MATRIX && type != ZPUNDO_GALLEY_MATRIX && type != ZPUNDO_PAGE_MATRIX) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpSelectUndoSaveTransform: type %d", type);
    return DVK_ERR_INVALID_ARG;
  }
  int rc = 0;
  ZPUndoRecord* r = newRecord(select, static_cast<uint16_t>(type), label, false, &rc);
  if (!r) return rc;
  r->visual = visual;
  r->page = page;
  if (matrix) {
    r->matrix = *matrix;
  } else {
    zpMatrixSetIdentity(&r->matrix);
  }
  r->value = value;
  if (type == ZPUNDO_PAGE_MATRIX) {
    r->page = zpPageGetIndex(p);
    r->mediaBox = p->mediaBox;
    r->cropBox = p->cropBox;
    r->hasMediaBox = 1;
  }
  return push(select, r, p);
}

int zpSelectUndoSaveHide(ZPSelect* select, int32_t page, ZPVisual* visual) {
  if (!select) return 0;
  return recordVisual(select, ZPUNDO_HIDE, "hide selection", true, page, visual);
}

int zpSelectUndoSaveShow(ZPSelect* select, int32_t page, ZPVisual* visual) {
  if (!select) return 0;
  return recordVisual(select, ZPUNDO_SHOW, "show all", true, page, visual);
}

int zpSelectUndoSaveLock(ZPSelect* select, int32_t page, ZPVisual* visual) {
  if (!select) return 0;
  return recordVisual(select, ZPUNDO_LOCK, "lock selection", true, page, visual);
}

int zpSelectUndoSaveUnlock(ZPSelect* select, int32_t page, ZPVisual* visual) {
  if (!select) return 0;
  return recordVisual(select, ZPUNDO_UNLOCK, "unlock selection", true, page, visual);
}

int zpSelectUndoSaveRemoveTextClip(ZPSelect* select, int32_t page, ZPVisual* visual) {
  if (!select) return 0;
  return recordVisual(select, ZPUNDO_REMOVE_TEXT_CLIP, "remove text clip", true, page, visual);
}

int zpSelectUndoSaveUngroup(ZPSelect* select, int32_t page, ZPVisual* first, ZPVisual* group, int clip) {
  if (!select) return 0;
  ZPPage* p = loadedPage(select, page);
  if (!p || !group) return 0;
  if (!first) first = zpGroupGetFirstChild(group);
  int rc = 0;
  ZPUndoRecord* r = clip ? newRecord(select, ZPUNDO_RELEASE_CLIP, "convert from clipping mask", true, &rc)
                         : newRecord(select, ZPUNDO_UNGROUP, "ungroup selection", true, &rc);
  if (!r) return rc;
  r->visual = first;
  r->parent = group;
  keepPlace(r, group);
  r->last = first ? zpVisualGetLast(first) : nullptr;
  r->page = page;
  if (clip && first) r->savedPaint = static_cast<int16_t>(paintOf(first));
  if (clip && first && first->type == ZPVISUAL_PATH) {
    auto* kept = static_cast<ZPUndoPathStroke*>(dvkChainAlloc(select->undoPool, sizeof(ZPUndoPathStroke)));
    if (!kept) {
      zpSelectUndoFreeRecord(select, r);
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    const auto* path = reinterpret_cast<const ZPPath*>(first);
    *kept = ZPUndoPathStroke{path->lineWidth, path->effectiveWidth, path->widthSet, path->userStroke, path->strokeColour};
    r->data = kept;
  }
  return push(select, r, p);
}

int zpSelectUndoSaveInsertImage(ZPSelect* select, ZPVisual* image, ZPVisual* replaced, int32_t page) {
  if (!select) return 0;
  ZPUndoRecord* r = nullptr;
  int rc = recordVisual(select, ZPUNDO_INSERT_IMAGE, "insert image", true, page, image, &r);
  if (r && !rc) r->before = replaced;
  return rc;
}

int zpSelectUndoSaveMakeClip(ZPSelect* select, int32_t page, ZPVisual* path) {
  if (!select) return 0;
  ZPPage* p = loadedPage(select, page);
  if (!p || !path || zpSelectCount(select) == 0) return 0;
  int rc = 0;
  ZPUndoRecord* r = newRecord(select, ZPUNDO_MAKE_CLIP, "convert to clipping mask", true, &rc);
  if (!r) return rc;
  r->visual = path;
  r->savedPaint = static_cast<int16_t>(paintOf(path));
  keepPlace(r, path);
  r->page = page;
  return push(select, r, p);
}

int zpSelectUndoSaveColour(ZPSelect* select, int32_t page, ZPVisual* visual, int type, int reselect) {
  if (!select) return 0;
  ZPPage* p = loadedPage(select, page);
  // A path ended without painting takes a colour too (the change switches its paint on), so it is
  // recorded like any other: its undo must take the paint off again.
  if (!p || !visual || (visual->type != ZPVISUAL_PATH && visual->type != ZPVISUAL_TEXT)) return 0;
  if (type != ZPUNDO_FILL_COLOUR && type != ZPUNDO_STROKE_COLOUR) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpSelectUndoSaveColour: type %d", type);
    return DVK_ERR_INVALID_ARG;
  }
  int rc = 0;
  ZPUndoRecord* r =
      newRecord(select, static_cast<uint16_t>(type), type == ZPUNDO_FILL_COLOUR ? "fill colour" : "stroke colour", true, &rc);
  if (!r) return rc;
  r->visual = visual;
  r->page = page;
  r->reselect = reselect ? 1 : 0;
  r->savedPaint = static_cast<int16_t>(paintOf(visual));
  if (type == ZPUNDO_FILL_COLOUR) {
    zpVisualGetFillColour(visual, &r->saved[0]);
  } else {
    zpVisualGetStrokeColour(visual, &r->saved[1]);
  }
  return push(select, r, p);
}

int zpSelectUndoSaveRemoveColour(ZPSelect* select, int32_t page, ZPVisual* visual, int type) {
  if (!select) return 0;
  ZPPage* p = loadedPage(select, page);
  if (!p || !visual || !(zpVisualIsFilled(visual) || zpVisualIsStroked(visual))) return 0;
  if (type != ZPUNDO_REMOVE_FILL && type != ZPUNDO_REMOVE_STROKE) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpSelectUndoSaveRemoveColour: type %d", type);
    return DVK_ERR_INVALID_ARG;
  }
  int rc = 0;
  ZPUndoRecord* r = newRecord(select, static_cast<uint16_t>(type),
                              type == ZPUNDO_REMOVE_FILL ? "remove fill colour" : "remove stroke colour", true, &rc);
  if (!r) return rc;
  r->visual = visual;
  r->page = page;
  r->savedPaint = static_cast<int16_t>(paintOf(visual));
  keepColours(r, visual);
  return push(select, r, p);
}

int zpSelectUndoSaveLayerChange(ZPSelect* select, int32_t page, ZPVisual** visuals, int32_t count) {
  if (!select) return 0;
  ZPPage* p = loadedPage(select, page);
  if (!p || !visuals || count <= 0) return 0;
  int rc = 0;
  ZPUndoRecord* r = newRecord(select, ZPUNDO_LAYER_CHANGE, "Layer Change", true, &rc);
  if (!r) return rc;
  auto* layers = static_cast<ZPDict**>(dvkChainAlloc(select->undoPool, size_t(count) * sizeof(ZPDict*)));
  auto* kept = layers ? static_cast<ZPVisual**>(dvkChainAlloc(select->undoPool, size_t(count) * sizeof(ZPVisual*)))
                      : nullptr;
  if (!kept) {
    zpSelectUndoFreeRecord(select, r);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  for (int32_t i = 0; i < count; i++) {
    kept[i] = visuals[i];
    layers[i] = visuals[i] ? visuals[i]->ocMembership : nullptr;
  }
  r->data = layers;
  r->data2 = kept;
  r->pair = static_cast<uint32_t>(count);
  r->page = page;
  return push(select, r, p);
}

int zpSelectUndoSaveArrows(ZPSelect* select, int32_t page, ZPVisual* path, int first, int second) {
  if (!select) return 0;
  ZPUndoRecord* r = nullptr;
  int rc = recordVisual(select, ZPUNDO_ARROWS, "Line Arrows", true, page, path, &r);
  if (r && !rc) r->pair = (static_cast<uint32_t>(first) & 0xFFFFu) << 16 | (static_cast<uint32_t>(second) & 0xFFFFu);
  return rc;
}

int zpSelectUndoSaveTidyParas(ZPSelect* select, int32_t page) {
  if (!select) return 0;
  ZPPage* p = loadedPage(select, page);
  if (!p) return 0;
  int rc = 0;
  ZPUndoRecord* r = newRecord(select, ZPUNDO_TIDY_PARAS, "tidy paras", false, &rc);
  if (!r) return rc;
  r->page = page;
  return push(select, r, p);
}

int zpSelectUndoSaveAdd(ZPSelect* select, int32_t page, ZPVisual* visual, const char* label) {
  if (!select) return 0;
  int rc = 0;
  ZPUndoRecord* r = newRecord(select, ZPUNDO_ADD, label, false, &rc);
  if (!r) return rc;
  r->visual = visual;
  r->page = page;
  return push(select, r, loadedPage(select, page));
}

int zpSelectUndoSaveLineWidth(ZPSelect* select, int32_t page, ZPVisual* visual) {
  if (!select) return 0;
  ZPPage* p = loadedPage(select, page);
  if (!p || !visual || !(zpVisualIsFilled(visual) || zpVisualIsStroked(visual))) return 0;
  int rc = 0;
  ZPUndoRecord* r = newRecord(select, ZPUNDO_LINE_WIDTH, nullptr, false, &rc);
  if (!r) return rc;
  r->visual = visual;
  r->page = page;
  // Two floats at the start of the colour slots: the width and a path's second width.
  float widths[2] = {0, 0};
  if (const ZPText* t = zpVisualAsText(visual)) {
    widths[0] = t->lineWidth;
  } else if (visual->type == ZPVISUAL_PATH) {
    const auto* path = reinterpret_cast<const ZPPath*>(visual);
    widths[0] = path->lineWidth;
    widths[1] = path->effectiveWidth;
  }
  memcpy(&r->saved[0], widths, sizeof widths);
  return push(select, r, p);
}

int zpSelectUndoSaveOpacity(ZPSelect* select, ZPVisual* visual, int32_t page, const char* label) {
  if (!select) return 0;
  ZPPage* p = loadedPage(select, page);
  if (!p) return 0;
  return recordOpacity(select, visual, page, p, label, 0);
}

int zpSelectUndoSaveBorder(ZPSelect* select, int32_t page, ZPVisual* visual, int kind) {
  if (!select) return 0;
  ZPUndoRecord* r = nullptr;
  int rc = recordVisual(select, ZPUNDO_BORDER, "border/background", true, page, visual, &r);
  if (r && !rc) r->data = reinterpret_cast<void*>(static_cast<intptr_t>(kind == 2 ? 2 : 1));
  return rc;
}

int zpSelectUndoSavePatternMatrix(ZPSelect* select, ZPVisual* path, const ZPMatrix* matrix) {
  if (!select) return 0;
  int rc = 0;
  ZPUndoRecord* r = newRecord(select, ZPUNDO_PATTERN_MATRIX, nullptr, false, &rc);
  if (!r) return rc;
  r->visual = path;
  if (matrix) {
    r->matrix = *matrix;
  } else {
    zpMatrixSetIdentity(&r->matrix);
  }
  // No page is given: the record holds the page whose pools keep the path, and names no page
  // when none does (it then holds nothing that could go).
  ZPPage* p = path ? pageOwning(select, path) : nullptr;
  r->page = p ? zpPageGetIndex(p) : -1;
  if (!p) r->visual = nullptr;
  return push(select, r, p);
}

int zpSelectUndoSaveAnnotAdd(ZPSelect* select, int32_t page, void* object, void* object2, const char* label,
                             const ZPRect* rect) {
  return recordUiObject(select, ZPUNDO_ANNOT_ADD, page, object, object2, label, rect);
}

int zpSelectUndoSaveAnnotDelete(ZPSelect* select, int32_t page, void* object, const char* label, const ZPRect* rect) {
  return recordUiObject(select, ZPUNDO_ANNOT_DELETE, page, object, nullptr, label, rect);
}

int zpSelectUndoSaveWidgetAdd(ZPSelect* select, void* object, const char* label, const ZPRect* rect, int32_t page) {
  return recordUiObject(select, ZPUNDO_WIDGET_ADD, page, object, nullptr, label, rect);
}

int zpSelectUndoSaveWidgetDelete(ZPSelect* select, void* object, const char* label, const ZPRect* rect) {
  return recordUiObject(select, ZPUNDO_WIDGET_DELETE, 0, object, nullptr, label, rect);
}

int zpSelectUndoSaveFieldValue(ZPSelect* select, int32_t page, void* saved, void* widget, const char* label,
                               const ZPRect* rect) {
  return recordUiObject(select, ZPUNDO_FIELD_VALUE, page, saved, widget, label, rect);
}

int zpSelectUndoSaveAnnotPlace(ZPSelect* select, int32_t page, void* saved, void* annot, const char* label,
                               const ZPRect* rect) {
  return recordUiObject(select, ZPUNDO_ANNOT_PLACE, page, saved, annot, label, rect);
}

int zpSelectUndoSaveRepositionLine(ZPSelect* select, ZPVisual* path, ZPPoint start, ZPPoint end, int32_t page) {
  if (!select) return 0;
  if (zpSelectCount(select) == 0) return 0;
  ZPUndoRecord* r = nullptr;
  int rc = recordVisual(select, ZPUNDO_REPOSITION_LINE, "reposition line", false, page, path, &r);
  if (r && !rc) {
    r->ends[0] = start;
    r->ends[1] = end;
  }
  return rc;
}

int zpSelectUndoSaveDash(ZPSelect* select, int32_t page, ZPVisual* visual) {
  if (!select) return 0;
  if (zpVisualGetType(visual) != ZPVISUAL_PATH) return 0;
  ZPUndoRecord* r = nullptr;
  int rc = recordVisual(select, ZPUNDO_DASH, "add/remove line dash", true, page, visual, &r);
  if (r && !rc) {
    r->dashArray = zpPathGetDashArray(visual);
    r->dashPhase = zpPathGetDashPhase(visual);
  }
  return rc;
}
