// The text layer's part of a page.
#include "text/zppagetext.h"

#include <cstdlib>

#include "content/zptextvisual.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "text/zptext.h"

ZPPageText* zpPageText(ZPPage* page) {
  if (!page) return nullptr;
  if (!page->textPart) page->textPart = static_cast<ZPPageText*>(dvkCalloc(sizeof(ZPPageText), "ZPPageText"));
  return page->textPart;
}

void zpPageTextFree(ZPPage* page) {
  ZPPageText* part = page ? page->textPart : nullptr;
  if (!part) return;
  // Every add of the decoration lines is matched by a remove; a page freed between them still
  // gives its lines back.
  if (part->tempDecorations) {
    auto* lines = reinterpret_cast<ZPPageTempLine*>(dvkBufferGetData(part->tempDecorations));
    int64_t n = dvkBufferGetLength(part->tempDecorations) / int64_t(sizeof(ZPPageTempLine));
    for (int64_t i = 0; lines && i < n; i++) {
      if (ZPText* label = zpVisualAsText(lines[i].visual))
        zpTextFree(label);
      else
        free(lines[i].visual);
    }
    dvkBufferFree(part->tempDecorations);
  }
  free(part);
  page->textPart = nullptr;
}
