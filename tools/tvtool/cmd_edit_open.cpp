// tvtool edit-open IN OUT [RANGE] [--password PW]
//
// Opens every page of RANGE (all pages by default) for editing as the editor does (its text
// becomes text lines and galleys), writes each such page again from its display list so that its
// layout data is stored, and saves IN as OUT with no other change. A page that cannot be opened
// for editing or written fails the command: "page N: error CODE: MESSAGE" on standard error, exit
// status 1 and OUT is not written. On success prints
//   pages: N
//   boxes: M        (analysed text boxes over all the pages)
//   saved: OUT
#include <cstdio>
#include <set>

#include "analysis/dvkpage.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "document/zpprivdict.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"

#include "tools/tvtool/pageloop.h"
#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/tvtool.h"

namespace {

// Begins the edit of page n (1-based) and writes its content again from the display list. 0, or
// the error after printing "page N: error CODE: MESSAGE".
int openPage(DVKDoc* dvkdoc, int64_t n, int32_t* boxes) {
  ZPDoc* doc = dvkDocGetZPDoc(dvkdoc);
  DVKPage* page = dvkDocGetPage(dvkdoc, static_cast<int32_t>(n - 1));
  int rc = page ? 0 : dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  int32_t count = 0;
  if (!rc) rc = dvkPageBeginEdit(page, &count);
  if (!rc && !page->corePage) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INTERNAL, "the page has no engine page");
    rc = DVK_ERR_INTERNAL;
  }
  if (!rc) {
    // The page is written from its display list, which now holds its galleys.
    const char* why = nullptr;
    rc = tvtoolWritePageNow(doc, page->corePage, &why);
    if (rc && dvkErrorGetCode() != rc) dvkErrorSet(__FILE__, __LINE__, rc, "%s", why && *why ? why : "the page cannot be written");
  }
  if (page) dvkPageFree(page);
  if (rc) {
    fflush(stdout);
    fprintf(stderr, "page %lld: ", static_cast<long long>(n));
    if (dvkErrorGetCode() != rc) dvkErrorSet(__FILE__, __LINE__, rc, "the page cannot be opened for editing");
    tvtoolError();
    return rc;
  }
  *boxes += count;
  return 0;
}

}  // namespace

int tvtoolEditOpen(TvArgs& args) {
  const char* in = args.positional[0];
  const char* out = args.positional[1];
  const char* range = args.positional.size() > 2 ? args.positional[2] : nullptr;
  if (range && !tvtoolRangeArg(args, "RANGE", range)) return 2;
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  // The program's default: its private information (and so the layout stamp that makes the stored
  // layout data trusted at the next opening) is written.
  zpSetAddPallexInfo(1);
  TvEditorDoc edit(in);
  if (!edit.doc) return tvtoolOpenError();
  ZPDoc* doc = dvkDocGetZPDoc(edit.doc);
  std::set<int64_t> pages;
  if (tvtoolPagesOf(range, doc->pageCount, &pages) != 0) return tvtoolError();
  int32_t boxes = 0;
  for (int64_t n : pages)
    if (openPage(edit.doc, n, &boxes) != 0) return 1;
  zpSetSavePDF14(1);
  if (zpSerialise(out, doc, 0, 0, 0, 0, 0, nullptr, 0) != 0) return tvtoolError();
  printf("pages: %zu\nboxes: %d\nsaved: %s\n", pages.size(), boxes, out);
  return 0;
}
