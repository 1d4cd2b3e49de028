#include "content/zpcontenthooks.h"

#include <cstdlib>
#include <cstring>

#include "content/zpcolourcat.h"
#include "content/zpcontentstate.h"
#include "content/zpdisplaylist.h"
#include "content/zpdoccontent.h"
#include "content/zpgstate.h"
#include "content/zpiccprofile.h"
#include "content/zpimage.h"
#include "content/zppagecontent.h"
#include "content/zppagestream.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "document/zpdoc.h"
#include "document/zprecordhooks.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

int docMade(ZPDoc* doc) {
  doc->contentPart = static_cast<ZPDocContent*>(zpDocTryMakePart(sizeof(ZPDocContent), "document content"));
  return doc->contentPart ? 0 : DVK_ERR_NO_MEMORY;
}

void docClosed(ZPDoc* doc) {
  zpDocFreeColourList(doc);
  zpIccFreeDocProfiles(doc);
}

// The per-page colour cache is indexed by page.
void pagesReordered(ZPDoc* doc) {
  ZPDocContent* part = zpDocContent(doc);
  free(part->colourPageLoaded);
  part->colourPageLoaded = nullptr;
}

void docAutosaving(ZPDoc* doc) { zpDocSetOCRCorrectionMode(doc, 0); }

// The display list's sentinel is this layer's; the page frees it last, after the pools whose
// visuals may point back at it.
int pageMade(ZPPage* page) {
  if (!page->head) {
    page->head = static_cast<ZPVisual*>(dvkCalloc(sizeof(ZPVisual), "ZPPage head"));
    if (!page->head) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    page->head->pageIndex = -1;
    page->lastVisual = page->head;
  }
  return zpContentStateMake(page);
}

// An empty display list starts from the initial graphics state, without the records of the list
// that went.
void listReset(ZPPage* page) {
  if (page->head) {
    memset(page->head, 0, sizeof(*page->head));
    page->head->pageIndex = -1;
  }
  zpContentStateListReset(page);
  zpPageContentListReset(page);
}

// The groups the contents left open close, from the top of the open-group stack.
int contentsRead(ZPPage* page, int status) {
  zpPageCloseOpenGroups(page);
  return status;
}

void contentsTidy(ZPPage* page) {
  zpPageRemoveEmptyMarks(page);
  // The clip passes suit editing; a reader of the page as drawn keeps every clip.
  if (!zpGetKeepClips()) {
    zpPageRemoveEmptyClips(page);
    zpPageDropAllTextClips(page);
  }
  zpPageUpdateLastVisual(page);
  zpPageUpdateAlphas(page);
}

ZPDict** openForms(ZPPage* page, int32_t** top) {
  if (!page->run) return nullptr;
  *top = &page->run->formResourceTop;
  return page->run->formResources;
}

int listWrite(ZPPage* page, char* path, ZPStream** out) {
  *out = nullptr;
  ZPVisual* first = zpPageGetFirstVisual(page);
  if (!first) return 0;
  int rc = zpPageAddVisualResources(page, first);
  if (!rc) rc = zpPageStreamWrite(page, first, nullptr, path, nullptr, nullptr);
  if (rc) return rc;
  *out = _compressFile(page->doc, path, nullptr, "zpDocRewritePageContents");
  return *out ? 0 : dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
}

void listGoing(ZPPage* page) {
  if (page->parsed) zpVisualListFreePixels(page->doc, page->head->next);
}

constexpr ZPRecordHooks kHooks = {
    .docMade = docMade,
    .docClosed = docClosed,
    .pagesReordered = pagesReordered,
    .docAutosaving = docAutosaving,
    .pageMade = pageMade,
    .listReset = listReset,
    .contentsRead = contentsRead,
    .contentsTidy = contentsTidy,
    .listGoing = listGoing,
    .openForms = openForms,
    .listWrite = listWrite,
    .pageFreeing = zpPageContentFree,
};

}  // namespace

void zpContentInstallHooks() { zpDocInstallRecordHooks(ZPHOOKS_CONTENT, &kHooks); }
