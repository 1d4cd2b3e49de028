#include "content/zpcontenthooks.h"

#include "content/zpcolourcat.h"
#include "content/zpgstate.h"
#include "content/zpiccprofile.h"
#include "content/zpimage.h"
#include "content/zppagecontent.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "document/zprecordhooks.h"

namespace {

void docClosed(ZPDoc* doc) {
  zpDocFreeColourList(doc);
  zpIccFreeDocProfiles(doc);
}

// An empty display list starts from the initial graphics state, without the records of the list
// that went.
void listReset(ZPPage* page) {
  zpGStateInit(&page->gstate, &page->baseMatrix);
  zpPageContentListReset(page);
}

void contentsTidy(ZPPage* page) {
  zpPageUpdateLastVisual(page);
  zpPageUpdateAlphas(page);
}

void listGoing(ZPPage* page) {
  if (page->parsed) zpVisualListFreePixels(page->doc, page->head.next);
}

constexpr ZPRecordHooks kHooks = {
    .docClosed = docClosed,
    .listReset = listReset,
    .contentsTidy = contentsTidy,
    .listGoing = listGoing,
    .pageFreeing = zpPageContentFree,
};

}  // namespace

void zpContentInstallHooks() { zpDocInstallRecordHooks(ZPHOOKS_CONTENT, &kHooks); }
