// Word and character counts of text selections and of the stories of a page range (the word
// count dialog). Words are found by word boundaries (en_US rules); characters are letters and
// decimal digits only.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"

struct DVKProgress;
struct ZPDoc;
struct ZPPageCallbacks;
struct ZPTLSelect;

// Words of n characters of text: one at every word boundary before the end whose character is
// neither punctuation nor white space. With a progress object the running count is its level-0
// message and its cancel ends the count (the words so far are returned). 0 when the break rules
// cannot be opened.
int32_t zpTextCountWords(const ichar* text, int32_t n, DVKProgress* progress);
// Letters and decimal digits of n characters of text.
int32_t zpTextCountChars(const ichar* text, int32_t n);
// The same over the selection's text (soft hyphens left out), reporting to the thread's progress
// object; 0 for no selection.
int32_t zpTLSelectCountWords(ZPTLSelect* selection);
int32_t zpTLSelectCountChars(ZPTLSelect* selection);

// Words of the text boxes of pages first..last (0-based, inclusive), each linked flow of boxes
// counted once however many of the pages it crosses; *chars (may be NULL) gets the characters.
// A page whose boxes are not built is asked of callbacks->loadPage (NULL callbacks: such pages
// count nothing) and given back through releasePage. textPlusOnly counts only Text Plus boxes.
// The thread's progress object gets the page position and the running word count as its level-0
// message; a cancel or a refused page after a cancel ends the count with what was counted. The
// count, or -1 with the error recorded when a page cannot be had (or the range is wrong).
int32_t zpDocCountWords(ZPDoc* doc, int32_t first, int32_t last, const ZPPageCallbacks* callbacks, int textPlusOnly,
                        int32_t* chars);
