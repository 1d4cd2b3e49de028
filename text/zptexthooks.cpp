/*
 * Connects the text code to the document and visual code through two tables of callbacks, so that
 * those layers can reach it without calling it by name. One table follows the life of documents
 * and pages: the text part is made with the document, filled on opening, and cleared through the
 * closing hooks. The other answers questions about galleys and characters, mostly by casting a
 * group visual to its galley and forwarding the call. Both tables take effect when
 * zpTextInstallHooks registers them.
 */
#include "text/zptexthooks.h"

#include <cstdlib>

#include "content/zpvisual.h"
#include "document/zppage.h"
#include "document/zpdoc.h"
#include "document/zprecordhooks.h"
#include "runtime/diag.h"
#include "content/zptextvisual.h"
#include "content/zptextvisualhooks.h"
#include "fonts/zpfont.h"
#include "runtime/dvkbuffer.h"
#include "text/zpbidi.h"
#include "text/zppagegalleys.h"
#include "text/zppagetext.h"
#include "text/zpshaping.h"
#include "text/zpstyle.h"
#include "text/zpdoclayout.h"
#include "text/zptext.h"
#include "text/zptextcluster.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptlgalley_store.h"
#include "text/zptltab.h"
#include "document/zpdoc_state.h"

namespace {

int docMade(ZPDoc* doc) {
  doc->textPart = static_cast<ZPDocText*>(zpDocTryMakePart(sizeof(ZPDocText), "document text"));
  return doc->textPart ? 0 : DVK_ERR_NO_MEMORY;
}

int docOpened(ZPDoc* doc) {
  // The validity result is only recorded; a structure found invalid does not stop the opening. The
  // return code comes from the tab and text steps, and a failure in the tabs skips the last one.
  zpDocChanges(doc)->structureValid = zpDocEditorStructureValid(doc);
  zpDocLoadNamedStyles(doc);
  int rc = zpDocBuildDefaultTabs(doc);
  return rc ? rc : zpDocTextOpened(doc);
}

int contentsRead(ZPPage* page, int status) {
  // A status that is already nonzero passes through untouched, so the first error is the one
  // reported and runs are joined only on visuals that were set up.
  if (status == 0) status = zpPageSetupTextVisuals(page);
  if (status == 0) status = zpPageJoinTextRuns(page);
  return status;
}

constexpr ZPRecordHooks kHooks = {
    .docMade = docMade,
    .docOpened = docOpened,
    .docClosing = zpDocFreeShapingErrors,
    .docClosed = zpDocTextClear,
    .contentsRead = contentsRead,
    .layoutGoing = [](ZPPage* page) { zpPageFreeGalleys(page); },
    .pageFreeing = zpPageTextFree,
};

// A galley's record is a group record followed by the galley's own fields.
ZPTextGalley* galleyOf(ZPVisual* group) { return reinterpret_cast<ZPTextGalley*>(group); }

constexpr ZPTextVisualHooks kTextVisualHooks = {
    .galleySize = sizeof(ZPTextGalley),
    .galleyChanged = [](ZPVisual* galley) { zpGalleyMarkDirty(galleyOf(galley)); },
    .galleyLeaving = [](ZPVisual* galley) { zpGalleyUnlink(galleyOf(galley)); },
    .galleyChars = [](ZPVisual* galley, int (*fn)(ZPVisual*, void*), void* data) {
      return zpGalleyEnumChars(galleyOf(galley), fn, data);
    },
    .galleyAttribs = [](ZPVisual* galley, int make) { return make ? zpGalleyGetAttribs(galley) : galleyOf(galley)->attribs; },
    .deriveCharStyle = zpStyleDeriveFromPara,
    .galleyTransform = [](ZPPage* page, ZPVisual* galley, const ZPMatrix* matrix, float scale) {
      return zpGalleyApplyMatrix(page, galleyOf(galley), matrix, scale);
    },
    .isControlChar = [](const ZPVisual* text) { return zpFontIsSpecial(zpTextGetFont(text)); },
    .shapedAdvance = [](const ZPText* text, float* x, float* y) {
      // On 0 neither x nor y is written, so the caller must test the result before using them. On
      // 1 they hold the chain's sum in glyph space, not yet scaled by font size or matrix.
      if (!zpTextIsShaped(text)) return 0;
      zpClusterGetAdvance(zpTextGetClusterHead(text), x, y);
      return 1;
    },
    .takeStoredGalley = zpPageTakeStoredGalley,
};


}  // namespace

// The tables are handed over by address; they have static storage, so the pointers stay valid
// until the program ends.
void zpTextInstallHooks() {
  zpDocInstallRecordHooks(ZPHOOKS_TEXT, &kHooks);
  zpVisualInstallTextHooks(&kTextVisualHooks);
}
