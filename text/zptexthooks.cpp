#include "text/zptexthooks.h"

#include <cstdlib>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "document/zprecordhooks.h"
#include "content/zppagestream.h"
#include "content/zptextvisual.h"
#include "runtime/dvkbuffer.h"
#include "text/zpbidi.h"
#include "text/zpshaping.h"
#include "text/zpstyle.h"
#include "text/zptext.h"
#include "text/zptltab.h"

namespace {

int docOpened(ZPDoc* doc) {
  doc->structureValid = zpDocEditorStructureValid(doc);
  zpDocLoadNamedStyles(doc);
  return zpDocBuildDefaultTabs(doc);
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
    .docOpened = docOpened,
    .docClosing = zpDocFreeShapingErrors,
    .contentsRead = contentsRead,
    .pageFreeing = pageFreeing,
};

constexpr ZPPageStreamHooks kPageStreamHooks = {.beforeWrite = zpPageBidiToVisual};

}  // namespace

void zpTextInstallHooks() {
  zpDocInstallRecordHooks(ZPHOOKS_TEXT, &kHooks);
  zpPageStreamInstallHooks(&kPageStreamHooks);
}
