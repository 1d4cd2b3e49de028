// What a page's text lines and galleys ask of its display list, and the display list of them: the
// galleys freed, found, laid out again and counted, and the character visuals the lines hold kept
// in step when the list changes.
#pragma once
#include <cstdint>

struct ZPDoc;
struct ZPPage;
struct ZPTLine;
struct ZPTextGalley;
struct ZPVisual;

// Frees the page's galleys in every case and returns the compaction's error
// (zpPageCompactTextVisuals).
int zpPageFreeGalleys(ZPPage* page);
// Keeping edited pages consistent.
void zpPageAdoptVisuals(ZPPage* page);
void zpPageTrimGalleyLinks(ZPPage* page, ZPPage* other);
// Saves a text undo record for a character (kind 32801) and stamps it; nothing for other visuals.
void zpTextRecordUndo(ZPDoc* doc, ZPVisual* v);
// New array (caller frees) of the pages the page's galleys link to; NULL and 0 when none.
int32_t* zpPageGetLinkedPages(ZPPage* page, int32_t* count);
// New array (caller frees) of the galleys of the galley list whose group is in the display list.
ZPTextGalley** zpPageGetGalleys(ZPPage* page, int32_t* count);
ZPTextGalley** zpPageGetVisibleGalleys(ZPPage* page, ZPTLine* chain, int32_t* count);
ZPTextGalley* zpPageFindGalleyAt(ZPPage* page, float x, float y);
ZPTLine* zpPageFindTLineNear(ZPPage* page, float x, float y, float distance, int textPlusOnly);
void zpPageSplitTextVisuals(ZPPage* page);
// Galley maintenance.
void zpGalleyRelayout(ZPTLine* first);
void zpPageRelayoutGalleys(ZPPage* page);
int zpPageIsOverset(ZPPage* page);
// Characters of the page in a present font other than the control-character font; outVisible
// those that show. Contents parsed first: -1 when that fails.
int32_t zpPageCountText(ZPPage* page, int32_t* outVisible);
int zpPageMarkAllChars(ZPPage* page);

// Clears the removed mark of every visual of the list and of every character the lines hold;
// 0 or the parse error.
int zpPageClearVisualMarks(ZPPage* page);