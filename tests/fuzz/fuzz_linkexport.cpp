// libFuzzer target: arbitrary bytes opened as a PDF document from memory and made an editor
// document, which is written into memory through a style with bookmark, link, anchor and table
// markup: the outline as the bookmark list, then the first pages (at most two) as the output driver
// writes them, with their link sources and page targets, as one page table (tab table and cell table
// in turn) and as gridded text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "analysis/dvkdocpages.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "export/dvkexporttable.h"
#include "export/dvkgridtext.h"
#include "export/dvklinkmacros.h"
#include "export/dvknozzle.h"
#include "export/dvkoutputdriver.h"
#include "export/dvkstyle.h"
#include "fonts/dvkcharmap.h"
#include "runtime/diag.h"
#include "fuzz/fuzz_document.h"

namespace {

DVKStyle* markupStyle(Runway* runway, DVKOutputMap* map) {
  DVKStyle* style = dvkStyleCreate();
  if (!style) return nullptr;
  dvkStyleSetOutputMap(style, map);
  dvkStyleSetHyperlinkMarkup(style, DVK_LINK_BOOKMARK_TREE, "<ul>", "</ul>", 0);
  dvkStyleSetHyperlinkMarkup(style, DVK_LINK_BOOKMARK_ENTRY, "<li>", "</li>", 0);
  dvkStyleSetHyperlinkMarkup(style, DVK_LINK_SOURCE, "<a href=\"#[TARGET]\" title=\"[BOOKMARK_TITLE]\">", "</a>", 0);
  dvkStyleSetHyperlinkMarkup(style, DVK_LINK_DESTINATION, "<a id=\"[IFHYPERDEST [HYPERDEST]]\">", "</a>", 0);
  dvkStyleSetHyperlinkMarkup(style, DVK_LINK_WEB, "<a href=\"[URL]\">", "</a>", 0);
  dvkStyleSetHyperlinkMarkup(style, DVK_LINK_FILE, "<a href=\"[RTF_URL]\">", "</a>", 0);
  dvkStyleSetSectionMarkup(runway, style, DVK_SECTION_TABLE, "<table>", "</table>");
  dvkStyleSetSectionMarkup(runway, style, DVK_SECTION_ROW, "<tr data-n=\"[NUMCOLS]\">", "</tr>");
  dvkStyleSetSectionMarkup(runway, style, DVK_SECTION_CELL, "<td colspan=\"[COLSPAN]\" w=\"[CELLWIDTH]\">", "</td>");
  style->bookmarkEntriesNest = 1;
  return style;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzEngineInit(1 << 20); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZPDoc* doc = fuzzOpenDocument(data, size);
  if (!doc) return 0;
  Runway* runway = runwayCreate(nullptr);
  DVKDoc* editor = runway ? dvkDocCreateFromZPDoc(runway, doc, 0) : nullptr;
  DVKOutputMap* map = editor ? dvkOutputMapCreate() : nullptr;
  DVKStyle* style = map ? markupStyle(runway, map) : nullptr;
  DVKNozzle* sink = style ? dvkMemNozzleCreate(runway) : nullptr;
  if (sink && runwayPushNozzle(runway, sink) == 0) {
    dvkNozzleSetMarkup(sink, DVK_NOZZLE_MARKUP_HTML);
    runwaySetDoc(runway, editor);
    runwaySetStyle(runway, style);
    dvkLinkBeginDocument(editor, style);
    dvkDocWriteBookmarks(editor, style);
    dvkErrorClear();
    const uint32_t pages = editor->pageCount < 2 ? editor->pageCount : 2;
    for (uint32_t n = 0; n < pages; n++) {
      dvkDocSetFeatures(editor, n == 0 ? (editor->features | DVK_FEATURE_TAB_TABLE) : (editor->features & ~uint32_t(DVK_FEATURE_TAB_TABLE)),
                        editor->xfeatures);
      DVKPage* page = dvkDocGetPage(editor, static_cast<int32_t>(n));
      if (!page) {
        dvkErrorClear();
        continue;
      }
      if (dvkPageAnalyse(page) == 0 && dvkPageBuildTable(page, 1) == 0) outputZone(page, style, 0);
      dvkErrorClear();
      free(dvkPageGriddedText(page, style, nullptr, nullptr));
      dvkErrorClear();
      dvkPageFree(page);
    }
    runwaySetStyle(runway, nullptr);
    runwaySetDoc(runway, nullptr);
    runwayPopNozzle(runway);
  } else if (sink) {
    sink->close(sink);
  }
  dvkStyleFree(style);
  dvkOutputMapFree(map);
  if (editor) statsFree(editor);
  dvkDocFreeKeepZPDoc(editor);
  runwayFree(runway);
  dvkErrorClear();
  zpDocClose(doc);
  return 0;
}
