#include "text/zptexthooks.h"

#include <cstdlib>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "document/zprecordhooks.h"
#include "content/zppagestream.h"
#include "content/zptextvisual.h"
#include "runtime/dvkbuffer.h"
#include "text/zpbidi.h"
#include "text/zppagetext.h"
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

constexpr ZPRecordHooks kHooks = {
    .docOpened = docOpened,
    .docClosing = zpDocFreeShapingErrors,
    .contentsRead = contentsRead,
    .pageFreeing = zpPageTextFree,
};

constexpr ZPPageStreamHooks kPageStreamHooks = {.beforeWrite = zpPageBidiToVisual};

}  // namespace

void zpTextInstallHooks() {
  zpDocInstallRecordHooks(ZPHOOKS_TEXT, &kHooks);
  zpPageStreamInstallHooks(&kPageStreamHooks);
}
