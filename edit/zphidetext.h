// Hiding the text of a document: every shown string keeps its place, font and codes (so it can
// still be found, selected and copied) but paints nothing.
#pragma once
#include <cstdint>

struct ZPDoc;
struct ZPPage;

// Makes the text of the page invisible: render mode 3, or 7 for text that also clips, so that what
// the clip cuts stays cut. Text inside form XObjects is hidden too (their forms are written again).
// *hidden (may be NULL) gets the number of text visuals changed; a page with any is marked edited,
// so the save writes its content again. A page whose content cannot be read to its end is left as
// it is: writing it again would drop what was not read. 0 or the error.
int zpPageHideText(ZPPage* page, int32_t* hidden);
// The same for every page, one progress step per page through the thread's progress object. Stops
// at the first page that fails (the pages before it stay hidden) and at a cancel
// (DVK_ERR_CANCEL). 0 or the error.
int zpDocHideAllText(ZPDoc* doc);
