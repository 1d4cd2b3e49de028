// The underline and strike-through lines of decorated text exist only while a page is drawn or
// written: just before, the page gets temporary stroked paths built from its characters'
// decoration records; just after, they are removed again. Every add is matched by a remove before
// the page is edited.
#pragma once

#include "content/zpcolour.h"
#include "runtime/zpmatrix.h"

struct ZPPage;
struct ZPVisual;

// Builds the temporary lines for the visuals from first up to end (NULL: to the end of the list).
// Nothing for a NULL page or first visual, or when the page has them already. 0 or the error; on
// an error what was made stays listed for zpPageRemoveTempDecorations.
int zpPageAddTempDecorations(ZPPage* page, ZPVisual* first, ZPVisual* end);
// Unlinks and frees the page's temporary lines.
void zpPageRemoveTempDecorations(ZPPage* page);
// Whether the page holds temporary lines now.
int zpPageHasTempDecorations(ZPPage* page);
// The uid of the slot a temporary line path was drawn for, for the DvkTDA point written before it
// (buffer of at least 10 bytes): 1 when one was given (an empty uid gets random characters first;
// one with characters outside the random-name alphabet gives none), else 0.
int zpTempDecoGetUid(ZPPage* page, ZPVisual* path, char* out);
// The text shown along a strike-through line from first to last (page space), width wide: a heap
// text visual in "Arial", repeated with spaces while another copy fits and centred, white on a dark
// line and black on a light one. NULL when the band is too thin for text or the text is empty; NULL
// with error 26 "Font Arial not available" without the font.
ZPVisual* zpTextCreateLineLabel(ZPPage* page, ZPPoint first, ZPPoint last, float width, const ZPColour* lineColour,
                                const char16_t* lineText);
