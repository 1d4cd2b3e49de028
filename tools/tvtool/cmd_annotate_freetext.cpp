// tvtool annotate IN OUT PAGE FreeText X0,Y0,X1,Y1 --contents TEXT [--colour R,G,B]
//
// A FreeText whose DA is Helvetica 12 in the colour (black without --colour), written locale-free;
// its appearance is the text laid out as a galley in the rectangle, and Contents and DS are
// written with it. The page's own content is saved as it was read; its other annotations that
// store no appearance get one, as for the other kinds.
#include "tools/tvtool/cmd_annotate_freetext.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "analysis/dvkpage.h"
#include "annots/zpannot.h"
#include "annots/zpfannot.h"
#include "annots/zpfannot_write.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/dvkbeginedit.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/realnum.h"

#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/tvtool.h"

namespace {

std::string number(float v) {
  char buffer[32];
  dvkFixedToChars(buffer, sizeof buffer, v, 4);
  return buffer;
}

// The default appearance: the font by its standard name, so that the galley is laid out in the
// installed font that stands for it.
std::string defaultAppearance(const float* colour) {
  std::string da = "/Helvetica 12 Tf ";
  if (!colour) return da + "0 g";
  return da + number(colour[0]) + " " + number(colour[1]) + " " + number(colour[2]) + " rg";
}

// A record for the new dictionary, as the parse makes one for a FreeText with no appearance yet.
ZPAnnot* newRecord(ZPPage* page, ZPDict* dict, const ZPRect& rect) {
  ZPAnnot* record = zpAnnotNew();
  if (!record) return nullptr;
  record->kind = ZPANNOT_FREETEXT;
  record->rect = record->parsedRect = rect;
  record->dict = dict;
  record->page = page->index;
  record->opacity = record->parsedOpacity = 1.0f;
  record->flags = 4;
  return record;
}

}  // namespace

int tvtoolAnnotateFreeText(TvArgs& args, int32_t pageNumber, const ZPRect& rect, const float* colour) {
  const char* contents = args.value("contents");
  if (!contents || !*contents) return tvtoolUsageError(args.command, "a FreeText takes its text with --contents");
  std::unique_ptr<ichar, void (*)(void*)> text(utf8toistrAlloc(contents), free);
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  ZPDoc* doc = edit.core();
  if (pageNumber > doc->pageCount) return tvtoolUsageError(args.command, "the document has %d pages", doc->pageCount);
  if (!text) return tvtoolError();
  DVKPage* page = dvkDocGetPage(edit.doc, pageNumber - 1);
  if (!page) return tvtoolError();
  ZPPage* core = page->corePage;
  int rc = core ? 0 : dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  // The page's own annotations are parsed before the new one joins them as the last record.
  if (!rc) zpPageGetAnnotList(core);
  ZPDict* dict = rc ? nullptr : zpAnnotCreateDict(doc, nullptr, &rect, nullptr, 0, ZPANNOT_FREETEXT);
  if (!rc && !dict) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!rc) rc = zpAnnotSetString(doc, dict, defaultAppearance(colour).c_str(), nullptr, "DA");
  if (!rc) rc = zpPageAddAnnot(core, dict);
  ZPAnnot* record = rc ? nullptr : newRecord(core, dict, rect);
  if (!rc && !record) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!rc) {
    zpPageAppendAnnot(core, record);
    rc = dvkFreeTextCreateGalley(page, record, text.get());
  }
  // The page's other annotations that store no appearance get theirs, as for the other kinds.
  if (!rc) rc = zpPageUpdateAppearances(core);
  if (!rc) {
    zpSetSavePDF14(1);
    rc = zpSerialise(args.positional[1], doc, 0, 0, 0, 0, 0, nullptr, 0);
  }
  dvkPageFree(page);
  if (rc) return tvtoolError();
  printf("annotation: FreeText on page %d\n", pageNumber);
  return 0;
}
