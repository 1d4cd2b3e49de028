// The page analysis driver: runs the analysis steps over a page object and keeps or discards
// their results.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/dvkpage.h"

struct DVKDoc;

// Right-to-left stages of analysePage.
enum : int32_t {
  DVK_RTL_STAGE_NONE = 0,
  DVK_RTL_STAGE_REORDERED = 1,
  DVK_RTL_STAGE_DONE = 2,
};

// Runs of the analysis steps for one page at most: right-to-left pages take three, and each
// repair that asks for a rescan one more. A page whose repairs still ask for more after the last
// run keeps that run's complete results and counts as analysed.
enum : int32_t { DVK_ANALYSE_MAX_RUNS = 10 };

// The steps analysePage calls by name. Tests put their own in to follow the driver's order
// without the whole analysis; a NULL member (or NULL for all) takes the real step.
struct DVKAnalyseSteps {
  int (*gatherStats)(DVKDoc* doc, int32_t page);  // statsGatherPage
  int (*buildWords)(DVKPage* page, int statsOnly);  // wordlistBuild
  int (*runSteps)(DVKPage* page);                 // analysePageSteps
  int (*reorderWords)(DVKPage* page);             // hebrewReorderWords
  int (*sortBoxWords)(DVKPage* page);             // pageSortBoxWords
  int (*reverseRtlRuns)(DVKPage* page);           // pageReverseRtlRuns
};
// Sets the calling thread's steps.
void analyseSetSteps(const DVKAnalyseSteps* steps);

// Analyses the page unless it holds current results. 0 or an error code (the error stays
// recorded).
int analysePage(DVKPage* page);
// One run of the analysis steps. 0 or an error code.
int analysePageSteps(DVKPage* page);
// The right-to-left step after a run; the next stage.
int32_t analyseReorder(DVKPage* page, int32_t stage);
// Builds, classifies and orders the galleys, stories and paragraph structure. 0 or an error code.
int analyseGalleys(DVKPage* page);
// analyseClear (discarding the results) is declared with the page object, whose users call it.
// Frees every result but the word list. NULL is accepted.
void analyseFreeResults(DVKPage* page);
// Sets the box of every paragraph item to the box of its line chain.
void analyseParaBoxes(DVKPage* page);
// Sets the text area box.
void analyseTextArea(DVKPage* page);
// Adds the user-drawn zone boxes of the page as zones. 0 or an error code.
int analyseZoneBoxes(DVKPage* page);
// Runs table analysis inside each user-drawn table box. 0 or an error code.
int analyseTableBoxes(DVKPage* page, float share);
// Turns the recorded table structures into table items. 0 or an error code.
int analyseBuildTables(DVKPage* page);
// Frees the recorded table structures.
void analyseFreeTableStructs(DVKPage* page);

// ---- Describing the results -----------------------------------------------------------------
// What the analysis found on the page, appended to out: galleys in reading order with their
// paragraphs, lines and words, tables with rows and cells, stories. Boxes are in points of the
// page as shown, origin top-left, y downwards. json: one page object of "tvtool analyse --json";
// otherwise an indented text for people.
void analyseDescribePage(DVKPage* page, bool json, std::string* out);
// The text of the galleys in reading order, paragraph by paragraph, a blank line between
// paragraphs, appended to out (UTF-8).
void analyseReadingText(DVKPage* page, std::string* out);
// The page's galleys in reading order (the chains of its galley heads, then the galleys no chain
// reaches); galleys of table cells are left out.
std::vector<DVKGalley*> analyseGalleysInOrder(DVKPage* page);
// The paragraph's text (its lines from first on, until the next paragraph starts) as
// analyseReadingText gives it, UTF-8.
std::string analyseParagraphText(DVKLine* first);
