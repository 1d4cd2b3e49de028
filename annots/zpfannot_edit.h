// Annotation editing: comments and shapes created as parsed records, moved, resized, given new
// texts, colours, widths and icons, deleted and restored. Every change goes at once into the
// annotation's dictionary, so the document can be saved at any time; an appearance that must be
// written again is marked (the record's normal.changed, or iconDirty for Text icons) for the
// appearance writer that runs at save.
//
// Failures are recorded (dvkErrorSet) and their code returned (or NULL); a writer that fails leaves
// what it wrote before in place.
#pragma once
#include <cstdint>

#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct DVKPageRange;
struct ZPAnnot;
struct ZPArray;
struct ZPColour;
struct ZPDict;
struct ZPDoc;
struct ZPFont;
struct ZPPage;
struct ZPVisual;
struct ZPWidgetPrefs;

// ---- Creation and writing ----------------------------------------------------------------------
// A new record of the kind (codes of zpfannot.h) written into a new dictionary (with a popup when
// popupRect is given) that the page's Annots holds. The record takes over title, contents and
// subject (16-bit texts the caller allocated with malloc); the caller appends it to the page's list
// (zpPageAppendAnnot). Text takes the box of its icon from the rectangle's top-left corner; opacity
// 0 means 1. NULL when the document is NULL, the page is not in it, or writing fails.
ZPAnnot* zpAnnotCreate(ZPDoc* doc, int32_t pageIndex, const ZPRect* rect, const char* name, ichar* title,
                       ichar* contents, ichar* subject, const ZPRect* popupRect, int open, const float colour[3],
                       float width, float opacity, uint8_t kind);
// Writes the record into its dictionary, making the dictionary (and a popup when the record has a
// popup rectangle) when it has none. rect and popupRect are in the page as shown. interiorColour
// NULL: yellow for kinds that are not shapes, none for shapes. 0 or the error code; 0 and nothing
// written when the record's page is past the last page.
int zpAnnotWrite(ZPDoc* doc, ZPAnnot* annot, uint8_t kind, const float* interiorColour, float width);
// Gives a deleted record's dictionary (and its popup) a new object number, enters both into the
// page's Annots and the record into the page's list: how a deleted annotation comes back.
int zpPageInsertAnnot(ZPPage* page, ZPAnnot* annot);
// Takes the record's popup out of the page's Annots (its object is freed). 0 without a popup; 3
// "Cannot find a corresponding annotation in the PDF" when Annots does not hold it.
int zpAnnotDeletePopup(ZPPage* page, ZPAnnot* annot);
// Deletes an annotation so that zpPageInsertAnnot can bring it back: its popup and its entry leave
// Annots (their objects freed, the dictionaries kept in the document's memory) and the record
// leaves the page's list without being freed; the caller keeps it for the restore (or frees it with
// zpAnnotFree). 3 when Annots does not hold the annotation.
int zpAnnotDelete(ZPPage* page, ZPAnnot* annot);

// ---- Changing ----------------------------------------------------------------------------------
// Moves or resizes (writing Rect, and moving the point lists with the rectangle's lower-left corner
// while the appearance is not marked changed), writes M when date is not empty, and for every kind
// but FreeText places the popup and replaces the three texts (taken over by the record, each NULL
// removing its entry). NULL popupRect keeps the popup's rectangle; Open and the texts are written
// only where they change.
int zpAnnotUpdate(ZPDoc* doc, ZPAnnot* annot, const ZPRect* rect, const ZPRect* popupRect, int open,
                  ichar* title, ichar* contents, ichar* subject, const char* date);
// Replaces the contents (a copy is kept; NULL removes it). FreeText keeps its text: 0.
int zpAnnotSetContents(ZPDoc* doc, ZPAnnot* annot, const ichar* contents);
// A new icon for a Text annotation: Name, the record's icon, the icon box from the rectangle's
// top-left corner; the stored appearance is dropped and iconDirty set. 35 for other kinds; 24 for a
// name that is empty, too long or more than letters, digits, '-' and '_' (names are never paths).
int zpAnnotSetIcon(ZPDoc* doc, ZPAnnot* annot, const char* name, const ZPRect* rect);
// Takes a list drawn by a tool (in page space, in the record's normal pool) as the appearance: the
// rectangle from its bounds grown by width, the point list, C, IC, BS/W and P. *width becomes the
// width found in the list for shapes.
int zpAnnotSetFromVisList(ZPPage* page, ZPAnnot* annot, ZPVisual* list, ZPRect* rect, float* width);
// Builds a stamp's normal appearance (its stored one, else the page's cached artwork of its Name,
// turned for the page) and fits the rectangle to it (top-left kept); userStamp -1 for the standard
// stamps, else the index of the user stamp in the settings. Stamps only.
int zpAnnotPlaceStamp(ZPDoc* doc, ZPPage* page, ZPAnnot* annot, const ZPRect* rect, int32_t userStamp);

// Colours (components 0..1, finite; the fill colour's rgb is not read when set is 0) and widths. Each marks the appearance changed when its list
// changed and writes the dictionary entry; 35 "Invalid annotation type" where the kind has no such
// colour.
int zpAnnotSetFillColour(ZPAnnot* annot, int set, const float rgb[3]);
int zpAnnotSetInteriorColour(ZPAnnot* annot, const float rgb[3]);
int zpAnnotSetStrokeColour(ZPDoc* doc, ZPAnnot* annot, const float rgb[3]);
int zpAnnotSetLineWidth(ZPDoc* doc, ZPAnnot* annot, float width);
// The colour of a text markup: zpAnnotSetMarkupColour (annots/zpfannot_write.h).
// A DeviceRGB colour record of the record's colour (every other field zero).
void zpAnnotInitColourRecord(ZPAnnot* annot, ZPColour* colour);

// Free text: the text colour in the list, DA and DS; the first text's font.
int zpFreeTextAnnotSetTextColour(ZPDoc* doc, ZPAnnot* annot, const float rgb[3]);
int zpFreeTextAnnotUpdateStrokeColour(ZPDoc* doc, ZPAnnot* annot, const float rgb[3]);
// rgb NULL: the list's stroke colour (black when none).
int zpFreeTextAnnotWriteDS(ZPDoc* doc, ZPAnnot* annot, const float* rgb);
// A copy of the first text visual's font name without its subset prefix (caller frees) and its
// size; NULL when the list has no text.
char* zpFreeTextAnnotGetFont(ZPDoc* doc, ZPAnnot* annot, float* size);
// The DS text with its colour set: "color:#RRGGBB" replaced, or ";color:#RRGGBB" appended. New text
// (caller frees); NULL when memory runs out.
char* zpFreeTextStyleWithColour(const char* ds, const float rgb[3]);

// Recomputes the normal box from the normal list and marks the appearance changed.
void zpAnnotTouch(ZPAnnot* annot);

// ---- Point lists -------------------------------------------------------------------------------
// QuadPoints of a text markup from the quads of the list's visuals (upper-left, upper-right,
// lower-left, lower-right each), relative to the record's rectangle.
int zpAnnotPutQuadPoints(ZPDoc* doc, ZPAnnot* annot, ZPVisual* list);
// L from the ends of the list's first stroked, unfilled path.
int zpAnnotPutLine(ZPDoc* doc, ZPAnnot* annot, ZPVisual* list);
// Vertices (isPolygon) or InkList from the points of the list's first painted path.
int zpAnnotPutPathPoints(ZPDoc* doc, ZPAnnot* annot, ZPVisual* list, int isPolygon);
// BS with W (an integer when asInteger), BS made when missing.
int zpAnnotPutBorderWidth(ZPDoc* doc, ZPDict* dict, float width, int asInteger);
// Moves each x, y pair of the array by the move of the lower-left corner from oldRect to newRect;
// every number written as a real. 12 for an item that is not a finite number.
int zpAnnotOffsetPoints(ZPArray* array, const ZPRect* oldRect, const ZPRect* newRect);
// Each x, y pair through the matrix.
int zpArrayTransformPoints(ZPArray* array, const ZPMatrix* matrix);

// ---- Widgets and link actions ------------------------------------------------------------------
// The page's rotation as R of the widget's MK (MK made when missing).
int zpWidgetSetRotation(ZPPage* page, ZPDict* widgetDict);
// The check caption of a new check box or radio button (kind 8 or 9 of annots/zpformcreate.h) as CA
// of the widget's MK, when the settings carry one and the widget has MK: the caption, else NULL
// (also when writing fails).
const char* zpRadioSetCaption(ZPPage* page, ZPDict* widgetDict, const ZPWidgetPrefs* prefs, int kind);
// Flags and End of a link's action A; 35 "Invalid annotation type, not a link" for other kinds.
int zpAnnotSetLinkActionFlags(ZPDict* dict, int32_t flags);
int zpAnnotGetLinkActionFlags(ZPDict* dict, int32_t* flags);
int zpAnnotSetLinkActionEnd(ZPDict* dict, const DVKPageRange* range);

// ---- Display lists -----------------------------------------------------------------------------
// Each walks the list (into groups but Shade, form-control and Arrows groups) and returns 1 when it
// changed a visual.
int zpVisListSetFillColour(ZPAnnot* annot, ZPVisual* list, const float rgb[3]);
// Stroked paths take the stroke colour, texts it as their fill; the first text's font name and
// size go to font and size (either may be NULL).
int zpVisListSetStrokeColour(ZPAnnot* annot, ZPVisual* list, const float rgb[3], ZPFont** font, float* size);
int zpVisListSetLineWidth(ZPAnnot* annot, ZPVisual* list, float width);
