/*
 * Changes the render mode of text visuals in place, so nothing is removed or moved. The document
 * function takes pages one at a time, runs the page function on each and releases the page before
 * going on. Cancelling is checked only between pages, so a cancel leaves no page half done.
 */
#include "edit/zphidetext.h"

#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "pdf/zpd.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"

int zpPageHideText(ZPPage* page, int32_t* hidden) {
  if (hidden) *hidden = 0;
  if (!page) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPageHideText: no page");
    return DVK_ERR_INVALID_ARG;
  }
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  if (status) return status;
  int32_t changed = 0;
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
    ZPText* text = zpVisualAsText(v);
    if (!text) continue;
    int mode = text->renderMode & ZPTEXT_RENDER_MODE_MASK;
    // Modes 4 to 7 add the glyphs to the clip; 7 keeps that and paints nothing.
    int invisible = mode >= 4 ? ZPTEXT_RENDER_CLIP : ZPTEXT_RENDER_INVISIBLE;
    // Text already in its target mode is passed over, so a second run counts 0 and does not mark
    // the page edited.
    if (mode == invisible) continue;
    text->renderMode = static_cast<uint8_t>((text->renderMode & ~ZPTEXT_RENDER_MODE_MASK) | invisible);
    zpFormMarkModified(page, v);
    changed++;
  }
  if (changed) zpPageSetEdited(page);
  if (hidden) *hidden = changed;
  return 0;
}

int zpDocHideAllText(ZPDoc* doc) {
  if (!doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocHideAllText: no document");
    return DVK_ERR_INVALID_ARG;
  }
  DVKProgress* progress = zpGetTLocalProgress();
  int32_t count = zpDocGetPageCount(doc);
  for (int32_t i = 0; i < count; i++) {
    if (dvkProgressCancelled(progress)) return DVK_ERR_CANCEL;
    ZPPage* page = zpDocGetPage(doc, i);
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    int rc = zpPageHideText(page, nullptr);
    // Released before rc is looked at, so a failing page is let go too.
    zpPageRelease(page);
    if (rc) return rc;
    dvkProgressSetPosition(progress, 1, i + 1, count);
  }
  return 0;
}
