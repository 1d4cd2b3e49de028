// Common attributes of the object selection, for the tool bars and property panes: the fill and
// stroke colours all relevant objects share, the colour space to offer, the line width, the arrow
// heads, the opacity, and the text attributes of the selected text boxes. Each answer is the shared
// value or a marker that the objects differ (or that none has one); nothing here changes the page.
//
// The paint queries refuse large selections instead of walking them: the colour space and arrows
// above 1000 leaf visuals, the common paint and line width above 4000.
#pragma once
#include <cstdint>

#include "text/zptlselect.h"

struct ZPColour;
struct ZPFont;
struct ZPObj;
struct ZPSelect;
struct ZPVisual;

enum {
  ZPSELECT_KIND_LEAF_LIMIT = 1000,   // colour space and arrows
  ZPSELECT_PAINT_LEAF_LIMIT = 4000,  // common paint and line width
};

// Markers of the colour states.
enum { ZPSELECT_COMMON = 0, ZPSELECT_NONE = -1, ZPSELECT_MIXED = -2 };

// The colour-space kind the colour picker offers, with its component count in *count. DeviceRGB
// (2) with *count untouched when nothing is selected, the page is not loaded or the selection has
// more than 1000 leaves; DeviceRGB also when the leaves paint in different spaces.
int32_t zpSelectGetColourKind(ZPSelect* select, int32_t* count, int32_t pageNum);

// The common fill and stroke colours of the eligible leaves (selectable; not control-character
// text, a Border group's frame or background, or an arrow head). The caller sets *fillState and
// *strokeState to 0; they stay 0 where the colour record holds the common colour, else -2 (mixed)
// or -1 (none). *width as zpSelectGetCommonLineWidth; *stroked (optional) 1 all stroke, 0 none,
// -2 mixed. Nothing selected, page not loaded, or over 4000 leaves: both states and *width -1.
void zpSelectGetCommonPaint(ZPSelect* select, int32_t pageNum, ZPColour* fill, ZPColour* stroke,
                            int32_t* fillState, int32_t* strokeState, float* width, int32_t* stroked);

// The line width shared by the selectable painted leaves (Border frames left out); -1 when they
// differ, none has one, or over 4000 leaves.
void zpSelectGetCommonLineWidth(ZPSelect* select, int32_t pageNum, float* width);

// The arrow kinds of the selectable paths (guides left out): the kind, 0 for none, -1 where the
// paths differ. Both 0 for over 1000 leaves; nothing is written when either output is missing.
void zpSelectGetCommonArrows(ZPSelect* select, int32_t* start, int32_t* end, int32_t pageNum);

// The opacity the selected objects share exactly; 1 when they differ (or nothing is selected or
// the page is not loaded), -1 when no selected object carries one.
float zpSelectGetOpacity(ZPSelect* select, int32_t pageNum);
// The opacity a list's members share (Shade and Form groups by their own, Select, Clip and Text
// groups by their members); -1 when they differ, ZPSELECT_NO_OPACITY when none carries one.
constexpr float ZPSELECT_NO_OPACITY = -2.0f;
float zpVisualListCommonOpacity(ZPVisual* first);

// ---- The text of selected text boxes -------------------------------------------------------------
// One operation over all the text of a selected box; non-zero stops the walk.
typedef int (*ZPTLSelectGalleyOp)(ZPTLSelect* selection, void* data);
// Runs op on all the text of each selected box (Text group) in slot order, inside one undo group
// labelled label (none when NULL) that returns to showPage. 0 when nothing is selected; the page
// look-up's error when the page is not loaded; a failing op closes the group and gives the error
// code (its own result when it recorded none).
int zpSelectForEachGalley(ZPSelect* select, int32_t pageNum, ZPTLSelectGalleyOp op, const char16_t* label,
                          int32_t showPage, void* data);
// 1 unless a box holds a character that neither the font nor a substitute shows.
int zpSelectGalleysFitFont(ZPSelect* select, int32_t pageNum, ZPFont* font);
// The font that is the same object in every box, with sizes agreeing within 0.0005; NULL / -1.
ZPFont* zpSelectGetCommonFont(ZPSelect* select, int32_t pageNum);
float zpSelectGetCommonFontSize(ZPSelect* select, int32_t pageNum);
// The common font name (a new text the caller frees), NULL when the boxes differ or none is
// selected.
char* zpSelectGetCommonFontName(ZPSelect* select, int32_t pageNum);
// 1 when at least one box is selected and every character of each has the decoration slot on.
int zpSelectGalleysHaveDecoration(ZPSelect* select, int32_t pageNum, int slot);
// The state every box reports; 0 when they differ or none is selected.
int zpSelectGetCommonBold(ZPSelect* select, int32_t pageNum);
int zpSelectGetCommonItalic(ZPSelect* select, int32_t pageNum);
// The paragraph attribute every box holds an equal value of (the first box's), or NULL.
ZPObj* zpSelectGetCommonParaAttrib(ZPSelect* select, int32_t pageNum, const char* name);
// 1 when at least one box is selected and each has a common text rise.
int zpSelectGalleysHaveTextRise(ZPSelect* select, int32_t pageNum);
// The text of the first selected box (a new 16-bit text the caller frees), or NULL.
char16_t* zpSelectGetGalleyText(ZPSelect* select, int32_t pageNum);
