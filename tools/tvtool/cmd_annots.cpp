// tvtool annots FILE [PAGE] [--password PW]
//
// Lists the annotations of every page (or of PAGE only), one line each, in the order of the page's
// Annots:
//   page P: KIND [LEFT BOTTOM RIGHT TOP] flags F [contents "TEXT"] [-> TARGET]
// KIND is the Subtype ("-" when missing), the rectangle is normalised ("[none]" when there is none,
// "[invalid]" when it is not four finite numbers), F the annotation flags (0 when absent), TEXT the Contents in UTF-8 with
// quotes, backslashes and control characters escaped. A link names its target: "page N" (from 1),
// "uri ADDRESS", "file PATH", "action KIND" for other actions, "unresolved" for a destination that
// names no page of the document, "none". An entry that is no dictionary prints
// "page P: entry I is not a dictionary".
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "annots/viewdest.h"
#include "annots/zpannot.h"
#include "document/zpdoc.h"
#include "document/zpdoc_pagemap.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpnametree.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

#include "tools/tvtool/tvtool.h"

namespace {

std::string bytesOf(const ZPObj* value) {
  if (!value || value->kind != ZPOBJ_STRING || !value->payload.str) return "";
  return std::string(value->payload.str->bytes, value->payload.str->length);
}

// The page a link's destination (its Dest, or the D of its GoTo action) leads to, resolved as the
// view resolves it when the link is followed.
std::string pageTarget(ZPDoc* doc, ZPDict* link) {
  ZPViewDest dest{};
  const bool found = zpAnnotGetViewDest(doc, link, &dest) == 0 && dest.pageObj && dest.page != ZPVIEW_PAGE_NOT_IN_MAP;
  dvkErrorClear();
  return found ? "page " + std::to_string(dest.page + 1) : "unresolved";
}

std::string linkTarget(ZPDoc* doc, ZPDict* link) {
  ZPDict* action = zpDictProbeDict(link, "A");
  if (!action) {
    return zpDictProbe(link, "Dest") ? pageTarget(doc, link) : "none";
  }
  ZPObj* kind = zpDictProbe(action, "S");
  const char* name = kind && kind->kind == ZPOBJ_NAME && kind->payload.name ? kind->payload.name->text : "";
  if (strcmp(name, "URI") == 0) return "uri " + bytesOf(zpDictProbe(action, "URI"));
  if (strcmp(name, "GoTo") == 0) return zpDictProbe(action, "D") ? pageTarget(doc, link) : "unresolved";
  if (strcmp(name, "GoToR") == 0 || strcmp(name, "Launch") == 0) {
    char* file = zpAnnotGetFile(link);
    std::string text = "file " + std::string(file ? file : "");
    free(file);
    return text;
  }
  return std::string("action ") + (*name ? name : "-");
}

void printAnnot(ZPDoc* doc, int32_t pageNumber, ZPDict* annot) {
  ZPName* subtype = zpAnnotGetSubtype(annot);
  std::string line = "page " + std::to_string(pageNumber) + ": " + (subtype ? subtype->text : "-");
  ZPRect rect;
  const int status = zpAnnotGetRect(annot, &rect);
  if (status == 0)
    line += " [" + tvtoolNumber(rect.left) + " " + tvtoolNumber(rect.bottom) + " " + tvtoolNumber(rect.right) + " " +
            tvtoolNumber(rect.top) + "]";
  else
    line += status == DVK_ERR_MISSING_KEY ? " [none]" : " [invalid]";
  ZPObj* flags = zpDictProbe(annot, "F");
  line += " flags " + std::to_string(flags && flags->kind == ZPOBJ_INT ? zpObjGetInt64(flags) : 0);
  if (ichar* contents = zpAnnotGetContents(annot)) {
    char* utf8 = istrtoUTF8Alloc(contents);
    free(contents);
    if (utf8) line += " contents " + tvtoolQuoted(utf8);
    free(utf8);
  }
  if (subtype && strcmp(subtype->text, "Link") == 0) line += " -> " + linkTarget(doc, annot);
  printf("%s\n", line.c_str());
}

}  // namespace

int tvtoolAnnots(TvArgs& args) {
  int32_t only = 0;
  if (args.positional.size() > 1 && !tvtoolPageNumber(args, "PAGE", args.positional[1], &only)) return 2;
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolOpenError();
  const int32_t count = zpDocGetPageCount(doc);
  if (only > count) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "page %d is past the last page (%d)", only, count);
    zpDocClose(doc);
    return tvtoolError();
  }
  int result = 0;
  for (int32_t n = only ? only - 1 : 0; n < (only ? only : count); n++) {
    ZPPage* page = zpDocGetPage(doc, n);
    if (!page) {
      result = tvtoolError();
      break;
    }
    const int32_t annots = zpPageGetAnnotCount(page);
    for (int32_t i = 0; i < annots; i++) {
      ZPDict* annot = zpPageGetAnnot(page, i);
      if (annot)
        printAnnot(doc, n + 1, annot);
      else
        printf("page %d: entry %d is not a dictionary\n", n + 1, i + 1);
    }
    zpPageRelease(page);
    // What the look-ups recorded about entries that are missing or malformed is in the lines.
    dvkErrorClear();
  }
  zpDocClose(doc);
  return result;
}
