// Gathering the characters drawn in an area of a page into one run of its display list, in reading
// order, so that the page analysis can make one text box of them (rebuilding a box, preparing a
// table box), and the undo records of that rebuild.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct ZPPage;
struct ZPSelect;
struct ZPTLine;
struct ZPTLSelect;
struct ZPVisual;

// A run of sibling visuals of the display list: first .. last, count of them.
struct ZPGatherRun {
  ZPVisual* first = nullptr;
  ZPVisual* last = nullptr;
  int32_t count = 0;
};

// Where a run stands in the display list: after prev (the page's head at its start), or first in
// group. zpRunPlaceOf: the place of a visual; zpPageLinkRunAt links the visuals (count of them, in
// order) as one run there.
struct ZPRunPlace {
  ZPVisual* prev = nullptr;
  ZPVisual* group = nullptr;
};
ZPRunPlace zpRunPlaceOf(ZPVisual* first);
void zpPageLinkRunAt(ZPPage* page, const ZPRunPlace& at, ZPVisual** run, int32_t count);

// The text boxes and the loose text visuals inside or overlapping rect leave the list, and copies
// of their drawn characters (the editor's layout marks left out) take the place of the first of
// them in display order as one run, in reading order (top to bottom, left to right). Only what
// stands at one group level is taken, that of the first found, so that no text leaves the clip or
// marked content it is drawn in. A box that leaves is marked removed and keeps its lines and
// characters. A box linked to other boxes is not in this version. 0 or the error; on an error
// the list is unchanged; DVK_ERR_DOES_NOT_EXIST when no text is there.
// zpPageGatherVisuals records nothing for undo (preparing a table box discards undo after it).
// zpGalleyGatherVisuals takes text boxes only (on a page prepared for editing the loose text is
// clip text and layout marks, which no box is made of) and records each removal and removed box
// in the selection's undo stack, with the box's first line, so that undo puts the boxes back as
// they were, and a build of the page's lines that forgets the records of its lines forgets them.
int zpPageGatherVisuals(ZPPage* page, const ZPRect* rect, ZPGatherRun* run);
int zpGalleyGatherVisuals(ZPPage* page, const ZPRect* rect, ZPGatherRun* run);

// The selected characters that are drawn leave their lines (each with its delete record; the
// caller takes a snapshot of the chain first so that undo puts the lines back as they stood), and
// copies of them follow the box the selection starts in as one run in reading order. The rest of
// the box keeps its places. A selection reaching into a box of another page is not in this
// version. 0 or the error; DVK_ERR_DOES_NOT_EXIST when nothing drawn is selected.
int zpTLSelectGatherVisuals(ZPTLSelect* selection, ZPGatherRun* run);

// Pushes the "tidy paras" record of the page's paragraph layout. 0 or the error of the push.
int zpSelectUndoRecordTidyParas(ZPSelect* select, ZPPage* page);

// A text-line undo record of the kind for the line's chain at index (kind 18: the line's box was
// made by a rebuild; undo takes the box off the page again). Other kinds are DVK_ERR_INVALID_ARG.
int zpTLRecordUndoAt(ZPTLine* line, int32_t index, int kind);
