// Moving the overflow of linked boxes on (zptlflowoverset.h).
#include "text/zptlflowoverset.h"

#include <vector>

#include "runtime/diag.h"
#include "runtime/zpmatrix.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_chain.h"
#include "text/zptline.h"

namespace {

constexpr int32_t kMaxLines = 10000000;

}  // namespace

namespace {

// The first line of the box, after its first, that stands below the box; NULL when none does.
ZPTLine* firstLineBelow(ZPTextGalley* box) {
  ZPTLine* first = box ? zpGalleyGetFirstLine(box) : nullptr;
  if (!first) return nullptr;
  // The lines' boxes and the box's bounds, both in the page's own space.
  ZPRect bounds = box->group.header.bbox;
  dvkRectNormalise(&bounds);
  bool firstOfBox = true;
  int32_t guard = 0;
  for (ZPTLine* l = first; l && l->galley == box && guard < kMaxLines; l = l->next, guard++) {
    if (l->count == 0) continue;
    if (!firstOfBox) {
      ZPRect r = l->box;
      dvkRectNormalise(&r);
      // More than half of the line below the box: a line whose descenders or rounding reach out
      // stays where it is.
      if ((r.top + r.bottom) / 2 < bounds.bottom) return l;
    }
    firstOfBox = false;
  }
  return nullptr;
}

}  // namespace

int zpGalleyHasOverflow(ZPTextGalley* box) {
  return box && (zpGalleyIsOverset(box) || firstLineBelow(box)) ? 1 : 0;
}

int zpGalleyClipOverflow(ZPTextGalley* box) {
  ZPTLine* from = firstLineBelow(box);
  int32_t guard = 0;
  for (ZPTLine* l = from; l && l->galley == box && guard < kMaxLines; l = l->next, guard++)
    if (l->count > 0) zpTLSetClipped(l, 1);
  return from ? 1 : 0;
}

int zpTLFlowOversetText(ZPTLine* line, int32_t* count) {
  if (count) *count = 0;
  if (!line) return 0;
  // The chain's boxes in order, each once.
  std::vector<ZPTextGalley*> boxes;
  int32_t guard = 0;
  for (ZPTLine* l = zpTLGetFirstLine(line); l && guard < kMaxLines; l = l->next, guard++)
    if (l->galley && (boxes.empty() || boxes.back() != l->galley)) boxes.push_back(l->galley);
  for (size_t i = 0; i + 1 < boxes.size(); i++) {
    ZPTextGalley* box = boxes[i];
    if (!zpGalleyClipOverflow(box) && !zpGalleyIsOverset(box)) continue;
    if (int rc = zpGalleyFlowOverset(box)) return rc;
    if (count) (*count)++;
  }
  return 0;
}
