// tvtool synth-bookmarks IN OUT [--font NAME] [--password PW]
//
// Bookmarks from the document's headings: every page is analysed, the paragraphs whose main font
// the document's font statistics rank as a heading become synthetic bookmarks, and those replace
// the document's outline, nested by their rank. Prints 'bookmark: RANK page N: TITLE' for each
// entry written and 'bookmarks: COUNT'. A document without headings keeps its outline.
#include <cstdio>

#include "analysis/dvksynthfind.h"
#include "analysis/runway.h"
#include "annots/dvksynthbookmark.h"
#include "document/dvkdoc.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

#include "tools/tvtool/tvtool.h"

int tvtoolSynthBookmarks(TvArgs& args) {
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) -> int {
    Runway* runway = runwayCreate(nullptr);
    DVKDoc* editor = runway ? dvkDocCreateFromZPDoc(runway, doc, 0) : nullptr;
    int rc = editor ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (!rc && args.value("font")) rc = dvkDocAddBookmarkFontName(editor, args.value("font"), 0);
    if (!rc) rc = dvkDocBuildAutoBookmarks(editor, 0, nullptr);
    if (!rc) {
      int32_t written = 0;
      for (DVKSynthBookmark* e = editor->synthBookmarks; e; e = e->next) {
        if (e->duplicate) continue;
        char title[DVK_SYNTH_TITLE_UNITS * 4] = {};
        istrtoUTF8(title, sizeof title, e->title);
        printf("bookmark: %d page %d: %s\n", e->rank, e->page + 1, title);
        written++;
      }
      printf("bookmarks: %d\n", written);
    }
    if (editor) dvkDocFreeKeepZPDoc(editor);
    runwayFree(runway);
    return rc;
  });
}
