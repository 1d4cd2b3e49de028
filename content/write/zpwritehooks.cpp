/*
 * Gathers the text layer's functions and two small adapters in one constant table and hands its
 * address to the page writer, which calls back through it when a page is written.
 */
#include "content/write/zpwritehooks.h"

#include "content/write/zptexttofile.h"
#include "content/zppagestream.h"
#include "content/zptextvisual.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "text/zpbidi.h"
#include "text/zptldecorate.h"
#include "text/zptldecorate_lines.h"
#include "text/zptlgalley_store.h"

namespace {

static_assert(ZPPAGESTREAM_UID_SIZE == ZPTD_UID_SIZE, "a decoration's uid is the text layer's");

// Fetches the visual list only after the bidi step has put the page in display order, so the
// temporary decorations are added from the reordered list. The first non-zero status ends it;
// afterWrite takes the decorations off again.
int beforeWrite(ZPPage* page) {
  if (int rc = zpPageBidiToVisual(page)) return rc;
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  return status ? status : zpPageAddTempDecorations(page, first, nullptr);
}

constexpr ZPPageStreamHooks kHooks = {
    .beforeWrite = beforeWrite,
    .afterWrite = zpPageRemoveTempDecorations,
    .writeText = zpTextWrite,
    .isStoredGalleyMark = zpMarkIsStoredGalley,
    .beginGalleyMarks = zpPageBeginGalleyMarks,
    .writeGalleyMark = zpPageWriteGalleyMark,
    .writeEmptyGalleys = zpPageWriteEmptyGalleys,
    .fontDict = [](const ZPVisual* v) -> ZPDict* {
      const ZPText* text = zpVisualAsText(v);
      return text && text->font ? text->font->dict : nullptr;
    },
    .decorationUid = [](ZPPage* page, ZPVisual* path, char* out) {
      return zpPageHasTempDecorations(page) && zpTempDecoGetUid(page, path, out) ? 1 : 0;
    },
};

}  // namespace

void zpContentWriteInstallHooks() { zpPageStreamInstallHooks(&kHooks); }
