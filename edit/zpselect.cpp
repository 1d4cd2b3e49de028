// Selection, undo and pick services. The selection object and its undo stack come with the editing
// layer; until a document has one, there is nothing to select, record or undo.
#include "edit/zpselect.h"

#include "content/zpvisual.h"
#include "document/zppage.h"
#include "runtime/diag.h"

void zpSelectClear(ZPSelect* select) { (void)select; }

void zpSelectCountChange(ZPDoc* doc) { (void)doc; }

int zpSelectInRects(ZPSelect* select, int32_t pageNum, const ZPRect* rects, int32_t count) {
  (void)select;
  (void)pageNum;
  (void)rects;
  (void)count;
  return 0;
}

int zpSelectDeleteWithUndo(ZPSelect* select, int32_t pageNum, const char* label, ZPRect* out) {
  (void)select;
  (void)pageNum;
  (void)label;
  if (out) *out = ZPRect{};
  return 0;
}

void zpSelectUndoSuspend(ZPDoc* doc, int on) {
  (void)doc;
  (void)on;
}

void zpSelectUndoBegin(ZPSelect* select, const char* label) {
  (void)select;
  (void)label;
}

void zpSelectUndoEndMark(ZPSelect* select) { (void)select; }

int zpSelectUndoSaveRemoveWithLine(ZPSelect* select, ZPVisual* visual, int32_t pageNum, const char* text, int flag,
                                   ZPTLine* line) {
  (void)select;
  (void)visual;
  (void)pageNum;
  (void)text;
  (void)flag;
  (void)line;
  return 0;
}

int zpSelectUndoSaveRemove(ZPSelect* select, ZPVisual* visual, int32_t pageNum, const char* title, int flag) {
  (void)select;
  (void)visual;
  (void)pageNum;
  (void)title;
  (void)flag;
  return 0;
}

int zpTLUndoSave(ZPSelect* select, ZPVisual* visual, void* reserved1, void* reserved2, int32_t kind,
                 int32_t pageNum) {
  (void)select;
  (void)visual;
  (void)reserved1;
  (void)reserved2;
  (void)kind;
  (void)pageNum;
  return 0;
}

ZPVisual* zpPageCreateTransparencyGroup(ZPPage* page, ZPVisual* first, ZPVisual* last, float opacity,
                                        int32_t blendIndex, int32_t options) {
  (void)page;
  (void)first;
  (void)last;
  (void)opacity;
  (void)blendIndex;
  (void)options;
  dvkErrorNotInVersion("zpPageCreateTransparencyGroup");
  return nullptr;
}

ZPVisual* zpPageFindPickableAt(ZPPage* page, ZPVisual* first, void* reserved, ZPPoint point, int option) {
  (void)reserved;
  (void)option;
  ZPVisual* found = nullptr;
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
    uint8_t type = zpVisualGetType(v);
    if (type != ZPVISUAL_TEXT && type != ZPVISUAL_PATH) continue;
    if (zpVisualIsRemoved(v) || !zpVisualIsSelectable(v) || zpVisualIsLocked(v) || zpVisualIsHidden(page, v))
      continue;
    if (zpVisualHitsQuad(v, point)) found = v;
  }
  return found;
}

// A galley chain's clipped text is measured by the layout engine; no chain has any until then.
int zpTLHasClippedText(ZPTLine* first) {
  (void)first;
  return 0;
}
void zpTLSetAllowClippedText(ZPTLine* first) { (void)first; }
void zpTLDeleteTextClips(ZPTLine* first) { (void)first; }
