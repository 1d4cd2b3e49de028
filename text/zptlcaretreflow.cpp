// The reflow of a story after an edit at a caret (see zptlcaretreflow.h).
#include "text/zptlcaretreflow.h"

#include <algorithm>

#include "content/zpvisual.h"
#include "document/zppage.h"
#include "runtime/diag.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptline.h"
#include "text/zptlreflow.h"

int zpTLReflowAtCaret(ZPTLine** caretLine, int32_t* caretIndex, int mode, int letGrow) {
  if (!caretLine || !*caretLine || !caretIndex) return 0;
  ZPTLine* line = *caretLine;
  const int32_t index = std::max(*caretIndex, int32_t{0});
  const bool soft = index > 0 && index < line->count && zpTLIsSoftHyphen(line, index);
  zpTLGetCharForEdit(line, soft ? index - 1 : index);
  // The reflow may give the line back to its box's spares: the chain is found again from its box.
  ZPTextGalley* box = line->galley;
  int rc = mode == 1 ? (zpTLReflowLine(line, line, 0) < 0 ? dvkErrorCodeOr(DVK_ERR_INTERNAL) : 0)
                     : zpTLReflow(line, 0, nullptr);
  ZPTLine* first = zpTLGetFirstLine(box ? zpGalleyGetFirstLine(box) : line);
  // Text that no longer fits a single box that may grow lets the box grow, once.
  if (!rc && box && zpGalleyGetFitState(first, nullptr) == 1 && zpGalleyCanGrow(box, nullptr)) {
    if (letGrow) zpGalleySetCanGrow(box, 1);
    rc = zpTLReflow(first, 0, nullptr);
    first = zpTLGetFirstLine(zpGalleyGetFirstLine(box));
  }
  if (rc) {
    *caretLine = first;
    *caretIndex = 0;
    return rc;
  }
  int32_t found = 0;
  if (ZPTLine* at = zpTLFindEditChar(first, &found)) {
    *caretLine = at;
    *caretIndex = soft ? found + 1 : found;
  } else {
    // Before the last character of the story's last line (0 for an empty line).
    ZPTLine* last = zpTLGetLastLine(first);
    *caretLine = last;
    *caretIndex = last && last->count > 0 ? last->count - 1 : 0;
  }
  if (*caretLine && (*caretLine)->page) zpPageSetEdited((*caretLine)->page);
  return 0;
}
