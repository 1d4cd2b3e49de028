#include "analysis/pending_lines.h"

#include "content/zpvisual.h"

ZPPoint* zpPageGetGapLines(ZPPage* /*page*/, int32_t* count) {
  // No pass records text-gap lines yet, so a page has none.
  if (count) *count = 0;
  return nullptr;
}

void zpPageClearGapPoint(ZPPage* /*page*/, const ZPPoint* /*point*/) {}

namespace {

ZPVisual* clipOf(ZPVisual* v) {
  int guard = 0;
  for (ZPVisual* up = v ? zpVisualGetParent(v) : nullptr; up && guard < ZP_GROUP_STACK_SIZE;
       up = zpVisualGetParent(up), guard++)
    if (up->type == ZPVISUAL_GROUP && reinterpret_cast<ZPGroup*>(up)->kind == ZPGROUP_CLIP) return up;
  return nullptr;
}

}  // namespace

int zpVisualsClipDiffer(ZPVisual* a, ZPVisual* b) {
  if (!a || !b) return 0;
  return clipOf(a) != clipOf(b) ? 1 : 0;
}

// Neither mark is kept on text visuals yet: no visual refuses joining or carries an order.
int zpTextNoJoin(const ZPVisual* /*text*/) { return 0; }
int32_t zpTextGetOrder(const ZPVisual* /*text*/) { return 0; }
