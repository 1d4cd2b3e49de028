#include "text/zptexthooks.h"

#include <cstdlib>

#include "document/zppage.h"
#include "document/zpdoc.h"
#include "document/zprecordhooks.h"
#include "runtime/diag.h"
#include "content/zptextvisual.h"
#include "runtime/dvkbuffer.h"
#include "text/zpshaping.h"
#include "text/zpstyle.h"
#include "text/zpdoctext.h"
#include "text/zptext.h"
#include "text/zptltab.h"
#include "document/zpdoc_state.h"

namespace {

int docMade(ZPDoc* doc) {
  doc->textPart = static_cast<ZPDocText*>(zpDocTryMakePart(sizeof(ZPDocText), "document text"));
  return doc->textPart ? 0 : DVK_ERR_NO_MEMORY;
}

int docOpened(ZPDoc* doc) {
  zpDocChanges(doc)->structureValid = zpDocEditorStructureValid(doc);
  zpDocLoadNamedStyles(doc);
  int rc = zpDocBuildDefaultTabs(doc);
  return rc ? rc : zpDocTextOpened(doc);
}

int contentsRead(ZPPage* page, int status) {
  if (status == 0) status = zpPageSetupTextVisuals(page);
  if (status == 0) status = zpPageJoinTextRuns(page);
  return status;
}

// The temporary decoration lines of a page being drawn or written: every add is matched by a
// remove, and a page freed between them still gives its lines back.
void pageFreeing(ZPPage* page) {
  if (!page->tempDecorations) return;
  auto* lines = reinterpret_cast<ZPPageTempLine*>(dvkBufferGetData(page->tempDecorations));
  int64_t n = dvkBufferGetLength(page->tempDecorations) / int64_t(sizeof(ZPPageTempLine));
  for (int64_t i = 0; lines && i < n; i++) {
    if (ZPText* label = zpVisualAsText(lines[i].visual))
      zpTextFree(label);
    else
      free(lines[i].visual);
  }
  dvkBufferFree(page->tempDecorations);
  page->tempDecorations = nullptr;
}

constexpr ZPRecordHooks kHooks = {
    .docMade = docMade,
    .docOpened = docOpened,
    .docClosing = zpDocFreeShapingErrors,
    .docClosed = zpDocTextClear,
    .contentsRead = contentsRead,
    .pageFreeing = pageFreeing,
};

}  // namespace

void zpTextInstallHooks() { zpDocInstallRecordHooks(ZPHOOKS_TEXT, &kHooks); }
