/*
 * Writes one analysed paragraph through a style at three levels. dvkPageOutputPara sends it to the
 * run's nozzles, dvkParaStyledText pushes a memory sink onto them and returns the text it caught,
 * and dvkParaBookmarkTitle does the same under a temporary plain style. They share the run's
 * nozzle stack, style and current page, so a caller in the middle of an export depends on these
 * being put back; only dvkParaBookmarkTitle restores the current page.
 */
#include "export/dvkparastyled.h"

#include <cstdlib>

#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "export/dvkcharmarkup.h"
#include "export/dvkgalleywriter.h"
#include "export/dvknozzle.h"
#include "export/dvkoutput.h"
#include "export/dvkoutputdriver.h"
#include "export/dvkstyle.h"
#include "fonts/dvkcharmap.h"
#include "runtime/diag.h"

namespace {

// A paragraph's lines come from the analysis of an untrusted file: a bound keeps a damaged chain
// finite.
constexpr int32_t kMaxLines = 100000;

}  // namespace

int dvkPageOutputPara(DVKPage* page, DVKStyle* style, DVKLine* para) {
  DVKDoc* doc = page ? page->document : nullptr;
  if (!doc || !style || !para) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkPageOutputPara");
    return DVK_ERR_INVALID_ARG;
  }
  int rc = outputSectionMarkup(doc, style, DVK_SECTION_PARA, 1);
  int32_t n = 0;
  for (DVKLine* line = para; line && !rc && n < kMaxLines; line = line->next, n++) {
    // The paragraph ends where the next one starts.
    if (n > 0 && ((line->flags & (DVK_LINE_NEW_PARA | DVK_LINE_ABSORBED)) || (para->paragraph && line->paragraph && line->paragraph != para->paragraph)))
      break;
    // Written before each line but the first, so no line feed trails the paragraph.
    if (n > 0) rc = outputText(doc, dvkStyleGetOutputMap(style), u"\n");
    // The flag is read from the line after the break, so the forced break follows the line feed;
    // on the paragraph's first line it has no effect.
    if (!rc && n > 0 && (line->flags & DVK_LINE_HARD_BREAK) && style->forcedBreak && *style->forcedBreak)
      rc = outputMacroText(doc, style, style->forcedBreak);
    if (!rc) rc = outputLineRuns(page, style, line);
  }
  // Formats still open after the last run are closed first, which keeps their end markup inside
  // the paragraph's.
  if (!rc) rc = charFormatCloseAll(doc, style);
  if (!rc) rc = outputSectionMarkup(doc, style, DVK_SECTION_PARA, 0);
  return rc;
}

ichar* dvkParaStyledText(DVKLine* para, DVKStyle* style, int64_t* outLength) {
  if (outLength) *outLength = 0;
  DVKPage* page = para ? para->page : nullptr;
  DVKDoc* doc = page ? page->document : nullptr;
  Runway* runway = doc ? doc->runway : nullptr;
  if (!runway || !style) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkParaStyledText");
    return nullptr;
  }
  DVKNozzle* sink = dvkMemNozzleCreate(runway);
  if (!sink) return nullptr;
  doc->currentPage = page->pageIndex;
  if (runwayPushNozzle(runway, sink) != 0) {
    // The sink never reached the stack, so it has to be closed here.
    sink->close(sink);
    return nullptr;
  }
  // Position macros in the style refer to the paragraph.
  page->currentZoneBox = linesGetBox(para);
  page->currentParagraph = para;
  int rc = dvkPageOutputPara(page, style, para);
  int64_t length = 0;
  // The text is taken while the sink is still on the stack. The pop runs after a failed write too,
  // or later output would land in the sink.
  ichar* text = rc ? nullptr : dvkMemNozzleGetText(sink, &length);
  runwayPopNozzle(runway);
  if (text && outLength) *outLength = length;
  return text;
}

ichar* dvkParaBookmarkTitle(DVKLine* para) {
  DVKPage* page = para ? para->page : nullptr;
  Runway* runway = page && page->document ? page->document->runway : nullptr;
  if (!runway) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkParaBookmarkTitle");
    return nullptr;
  }
  DVKOutputMap* map = dvkOutputMapCreate();
  DVKStyle* style = map ? dvkStyleCreate() : nullptr;
  // The style stays null when the map could not be made, so one test covers both failures.
  if (!style) {
    dvkOutputMapFree(map);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "dvkParaBookmarkTitle");
    return nullptr;
  }
  dvkStyleSetOutputMap(style, map);
  // The macros of the writing read the run's style: this one while the title is written.
  DVKStyle* saved = runwayGetStyle(runway);
  const int32_t savedPage = page->document->currentPage;
  runwaySetStyle(runway, style);
  ichar* text = dvkParaStyledText(para, style, nullptr);
  // Must come before dvkStyleFree, or the run would keep a pointer to a freed style.
  runwaySetStyle(runway, saved);
  page->document->currentPage = savedPage;
  dvkStyleFree(style);
  dvkOutputMapFree(map);
  return text;
}
