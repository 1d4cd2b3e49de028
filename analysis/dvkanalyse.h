// The page analysis driver: runs the analysis steps over a page object and keeps or discards
// their results.
#pragma once
#include <cstdint>

#include "analysis/dvkpage.h"

// Right-to-left stages of analysePage.
enum : int32_t {
  DVK_RTL_STAGE_NONE = 0,
  DVK_RTL_STAGE_REORDERED = 1,
  DVK_RTL_STAGE_DONE = 2,
};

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
