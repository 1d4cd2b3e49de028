// Parsed annotations, the writing side: a record's display list written back as its N (or D)
// appearance stream, recolouring, opacity, moves and stamp names, and the rewrite of a page's
// changed appearances before it is saved.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct ZPAnnot;
struct ZPColour;
struct ZPDoc;
struct ZPGState;
struct ZPPage;
struct ZPStream;
struct ZPVisual;

// Gives a new stream the dictionary of a form XObject (Type, Subtype Form, FormType 1, BBox
// [0 0 width height], empty Resources) and makes it an object of the document. 0 or the error.
int zpAnnotCreateAppearanceForm(ZPDoc* doc, ZPStream* stream, float width, float height);

// Writes list (relative to the record's rectangle) as the N (which 0) or D (which 1) appearance:
// a new form stream with BBox = the rectangle and Matrix [1 0 0 1 -left -bottom], referred to from
// AP. A Text annotation with a standard icon has its AP removed instead. A changed colour is
// written to C as three reals; an annotation without C stays without one. A changed opacity is
// written as CA. 0 and nothing written for a NULL page, record or dictionary; 24 for a rectangle
// that is empty or not finite; else the error of the failing step.
int zpAnnotWriteAppearance(ZPPage* page, ZPAnnot* annot, ZPVisual* list, int which);

// Replaces oldColour (compared as RGB) by newColour in the fills and strokes of the paths and
// characters of the list, descending into groups.
void zpVisListReplaceColour(ZPVisual* list, const ZPColour* newColour, const ZPColour* oldColour);
// Recolours both appearance lists of a markup record to (r, g, b), stores the colour and writes
// both streams. 0 or the error.
int zpAnnotSetMarkupColour(ZPPage* page, ZPAnnot* annot, float r, float g, float b);

// The wanted opacity (kept within 0..1; a value that is not finite is refused with 24), the
// appearance marked changed. 0 or the error.
int zpAnnotSetOpacity(ZPPage* page, ZPAnnot* annot, float opacity);
// Applies matrix to the normal list and touches the record. 10 "Page missing for
// zpAnnotTransformDisplayList" without a page; 0 for a record without a list.
int zpAnnotTransformDisplayList(ZPPage* page, ZPAnnot* annot, const ZPMatrix* matrix);

// The standard stamp names, and whether a name (with or without an "SB" or "SH" in front) is one
// of them. Stamp names only ever select an entry of this list; they never become paths.
extern const char* const kZPStampNames[23];
bool zpStampNameIsStandard(const char* name);
// Gives a Stamp a new stamp name: Name written, the record's icon updated, AP removed, both
// appearances let go of, the stamp placed again at rect (the record's rectangle for NULL; its
// upper-left corner kept, the artwork's size taken) and its appearance marked changed. userStamp -1:
// name must be one of the standard names; otherwise the user stamp at that index of the settings is
// shown under name (19 when the settings list none there). 24 for a record that is not a Stamp or a
// name refused; else 0 or the error of the placing.
int zpStampAnnotSetName(ZPPage* page, ZPAnnot* annot, const char* name, const ZPRect* rect, int32_t userStamp);

// Before saving: writes the N appearance of every record of the page whose normal appearance is
// marked changed, and clears the mark. Records the user did not change are left as the file had
// them. Form widgets are not rewritten here in this version. 0 or the first error.
int zpPageUpdateAppearances(ZPPage* page);

// The recolouring of an icon: every selectable text visual that shows, and every path that fills
// or strokes with, DeviceRGB exactly oldColour takes newColour there. Other colour spaces stay.
void zpVisualRecolourRGB(ZPVisual* visual, const float oldColour[3], const float newColour[3]);
// The same for every visual of a list, depth-first.
void zpVisListRecolourRGB(ZPVisual* list, const float newColour[3], const float oldColour[3]);
// Writes the N (down 0) or D (down 1) appearance of a Text annotation from list in newColour. Equal
// colours without force: 0, nothing changed. Otherwise the list is recoloured (when the colours
// differ); a standard icon has its AP removed (readers draw it from the icon files); any other icon
// gets a new form stream of width x height under N or D. C then takes newColour when it has three
// elements, else it becomes [1 1 0] (normal) or [0 0 0] (down). 0 or the error.
int zpAnnotWriteIconAppearance(ZPPage* page, ZPAnnot* annot, const float newColour[3], const float oldColour[3],
                               ZPVisual* list, int down, int force, float width, float height);
// A list of filled quads (bottom-left, top-left, top-right, bottom-right each), each polygon inside
// a Multiply transparency group, the first with opacity and the others opaque, linked in quad order.
// NULL when a polygon or a group cannot be made (the groups need the transparency forms of the
// editing layer: DVK_ERR_NOT_IN_VERSION until it has them).
ZPVisual* zpPageCreateHighlightList(ZPPage* page, const ZPQuad* quads, int32_t count, const ZPColour* colour,
                                    const ZPGState* gstate, float opacity);
// The list of a new Highlight from its rectangle in colour (none: all zero), taken as its appearance
// (zpAnnotSetFromVisList with width). NULL with 15 "Unable to create vis list for highlight annot",
// or with DVK_ERR_NOT_IN_VERSION while the groups cannot be made.
ZPVisual* zpHighlightAnnotCreateVisList(ZPPage* page, ZPAnnot* annot, const ZPColour* colour, float width);
