// Finding synthetic bookmarks on analysed pages: the paragraphs whose main font the document's font
// statistics rank as a heading become entries of the editor document's list
// (annots/dvksynthbookmark.h), in reading order, each with the box of its paragraph.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct DVKDoc;
struct DVKLine;
struct DVKPage;
struct DVKProgress;

// Sets or clears the heading mark (DVK_LINE_HEADING) and level of one paragraph (its first line):
// the level of its size and font in the statistics, kept only for a paragraph of a galley that is
// not body text of many words. textEntity: the run's "Text" entity. 0.
int dvkSynthBookmarkCheckHeading(DVKPage* page, DVKLine* para, int32_t textEntity);
// dvkSynthBookmarkCheckHeading for every paragraph of every galley of the analysed page. 0.
int dvkSynthBookmarkMarkHeadings(DVKPage* page);
// Adds an entry for each heading paragraph of the analysed page: a paragraph of fewer than 8 x
// MaxWordsInHeading characters whose main font has a heading level, passes the document's font
// filters and holds a letter and no leader. 0 or the error of adding one.
int dvkSynthBookmarkFind(DVKPage* page);
// One entry for the paragraph at level (nothing for fewer than 3 characters), titled with the
// title writer's text, or the paragraph's plain text without a writer or when it gives none. 0 or
// the error.
int dvkSynthBookmarkAdd(DVKPage* page, DVKLine* para, int32_t level);
// The title of an entry as the output writes the paragraph: a new text (free()) or NULL. The export
// installs it at the engine's set-up (zpExportInstallHooks); NULL: none.
typedef ichar* (*DVKSynthTitleWriter)(DVKLine* para);
void dvkSynthSetTitleWriter(DVKSynthTitleWriter writer);
// The document's list made anew: the font statistics of every page, then the headings of each page
// from firstPage (0-based) to the last in turn, with "Creating bookmarks for page %d..." and the
// percentage through progress (may be NULL). A cancel ends the search early without an error. The
// number of entries found, or a negative error code (the list then holds what was found before).
int32_t dvkDocFindSynthBookmarks(DVKDoc* doc, int32_t firstPage, DVKProgress* progress);
// The automatic bookmarks: dvkDocFindSynthBookmarks, then the entries become the document's outline
// (dvkSynthBookmarkToOutlines; an empty list leaves the outline as it was). 0 or the error.
int dvkDocBuildAutoBookmarks(DVKDoc* doc, int32_t firstPage, DVKProgress* progress);
