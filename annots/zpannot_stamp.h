// Stamp artwork and Text note icons: the first page of a small PDF file read as a display list,
// and the page's stamp cache that reads each stamp's file once per page record.
//
// Files are found by name in fixed folders only: a standard stamp in the stamps folder of the
// user-interface language (GetAppFolder kind 19, "NAME.pdf"), a user stamp in the user stamp
// folder under the name the settings list at its index (never a name read from the PDF), a Text
// icon in the icon folder (kind 20, "NAME.pdf" or "NAMEDown.pdf") for the seven standard icons.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct DVKChain;
struct ZPAnnot;
struct ZPDict;
struct ZPDoc;
struct ZPPage;
struct ZPVisual;

// The slot of the fallback stamp ("Confidential"), after the 23 standard names.
enum { ZPSTAMP_FALLBACK_SLOT = 23 };

// The display list of a page's Contents (a stream, or each stream of an array joined in order)
// run with the page's resources into pool; NULL when Contents is neither or the first stream draws
// nothing. rect is accepted for the reader's fitting, which a content stream (no BBox) never needs.
ZPVisual* zpPageGetContentsList(ZPPage* page, DVKChain* pool, const ZPRect* rect);

// Imports the first page of the PDF file at path into doc (the file is opened once and kept with
// doc) and returns its contents list in pool. The imported page is kept by holder (released with
// it), since the list refers to its state; a second load of the same file for the same holder reads
// the kept page again. While the tight-bounds switch is on (zpSetTightBounds) the list is
// moved so that its bounds start at (0, 0). NULL for a NULL document, path or holder, or when the
// file or page cannot be read.
ZPVisual* zpDocLoadAppearancePage(ZPDoc* doc, const char* path, DVKChain* pool, const ZPRect* rect, ZPPage* holder);

// The bounds of the visuals of a list that meet the square (0, 0)-(1000, 1000), stroked paths with
// their line width (a visual's bounds include half of it); empty (all zero) when none does.
ZPRect zpStampListBounds(ZPVisual* list);

// Turns a stamp list for a page turned by quarterTurns (0 to 3) so that it reads upright on the
// shown page: a counter-clockwise turn by 90 x q degrees, moved back into the positive quadrant.
void zpStampRotateForPage(ZPPage* page, ZPVisual* list, int quarterTurns);

// The cache slot of a standard stamp name (an "SB" or "SH" in front ignored); -1 for any other.
int zpStampSlotOf(const char* name);

// The stamp list of a Stamp annotation from the page's cache, read from its file on first use;
// box receives its bounds. userStamp -1: the standard stamp of the annotation's Name; otherwise
// the user stamp at that index of the settings, cached under the annotation's Name. A name outside
// the list, or a file that cannot be read, gives the "Confidential" stamp. The record's own
// appearance pools are freed: the list is the page's and shared by every Stamp of that name.
// NULL without page, document or Name, or when even the fallback cannot be read.
ZPVisual* zpStampGetAppearance(ZPPage* page, ZPAnnot* annot, ZPDict* dict, const ZPRect* rect, ZPRect* box,
                               int32_t userStamp);

// The icon of a Text annotation from its icon file (normal or down form) into pool, with the
// icon's yellow (DeviceRGB 1 1 0) replaced by rgb; box receives its bounds. NULL for a name that is
// not one of the standard icons, or when the file cannot be read.
ZPVisual* zpTextIconGetAppearance(ZPPage* page, const char* icon, int down, const float rgb[3], DVKChain* pool,
                                  const ZPRect* rect, ZPRect* box);
