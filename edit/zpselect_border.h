// Borders, backgrounds and line dashes of a selection. A border (a stroked frame) and a background
// (a filled area) live in a group of kind Border that wraps the object: the background is its first
// child, the border its last, the object between them; the group's dictionary (Type "Border") says
// which of the two it holds ("Border" 1, "Background" 2). Page arguments of the selection operations
// are 0-based indexes of loaded pages.
#pragma once
#include <cstdint>

struct ZPColour;
struct ZPGState;
struct ZPPage;
struct ZPSelect;
struct ZPVisual;

enum { ZP_BORDER_KIND_BORDER = 1, ZP_BORDER_KIND_BACKGROUND = 2 };

// ---- Borders and backgrounds --------------------------------------------------------------------
// Each selected object gets a border (stroked black at the state's line width) in one undo group
// "border/background"; the slots then hold the Border groups. 0 or the error code.
int zpSelectAddBorder(ZPSelect* select, int32_t page, const ZPGState* gstate);
// Each selected text group (or Border group holding one or having a background) gets a background,
// white or black, in one undo group. 0 or the error code.
int zpSelectAddBackground(ZPSelect* select, int32_t page, int white);
// Takes the border (kind 1) or background (2) off each selected object, without undo. 0 or the
// error code.
int zpSelectRemoveBorder(ZPSelect* select, int32_t page, int kind);
// Gives the visual a border (kind 1, from the graphics state's line width) or a background (2),
// replacing one it had; with record, an undo record (type 50) first. The Border group, or NULL for
// a guide, a visual that is no selectable page object, a clipping path, or with the error.
ZPVisual* zpPageAddBorderBackground(ZPPage* page, ZPVisual* visual, const ZPGState* gstate, int kind, int white,
                                    int record);
// A new Border group holding only the visual, in the visual's place; NULL with the error (the
// visual stays where it was).
ZPVisual* zpPageWrapInBorderGroup(ZPPage* page, ZPVisual* visual);
// The border path around the object (its quad widened by half the line width) as the group's last
// child. 0 (nothing without a graphics state) or the error code.
int zpPageAddBorderPath(ZPPage* page, ZPVisual* group, ZPVisual* object, const ZPGState* gstate);
// The background path on the object's quad as the group's first child. 0 or the error code.
int zpPageAddBackgroundPath(ZPPage* page, ZPVisual* group, ZPVisual* object, int white);
// Takes the border or background off the visual's Border group. The visual now in the group's
// place (the group, or the object when nothing else is left), or NULL when there is no Border group.
// The undo of a border record (type 50) is this call with the recorded visual and kind.
ZPVisual* zpPageRemoveBorderBackground(ZPPage* page, ZPVisual* visual, int kind);
// Builds the border and background of the visual's Border group again around the object (after its
// bounds changed), keeping their colours. 0 or the error code.
int zpPageRefreshBorderBackground(ZPPage* page, ZPVisual* visual);

// ---- Queries ------------------------------------------------------------------------------------
ZPColour* zpVisualGetBackgroundColour(ZPVisual* visual);
ZPColour* zpVisualGetBorderColour(ZPVisual* visual);
// The background colour every selected Border group shares, NULL when they differ, none has one or
// a plain text group is selected; *has 1 when any selected Border group has a background.
ZPColour* zpSelectGetBackgroundColour(ZPSelect* select, int* has);
int zpSelectIsAllBorder(ZPSelect* select);
int zpSelectHasNoBorder(ZPSelect* select);
// The line width the borders share; -1 unless every selected visual is a Border group with a
// border whose widths differ by less than 0.0005.
float zpSelectGetBorderWidth(ZPSelect* select);
int zpVisualIsBorderGroup(const ZPVisual* visual);
int zpPathIsBorderFill(ZPVisual* visual);
int zpPathIsBackground(ZPVisual* visual);

// ---- Line dashes --------------------------------------------------------------------------------
// Dash of every stroked path of the selection (dashable groups descended), in one undo group "add/
// remove line dash": count 0 removes the dash; one entry d is [d d]; an array without a gap that is
// not 0 makes this path and every later one solid. Phase 0. 0 or the error code.
int zpSelectSetDash(ZPSelect* select, int32_t page, const int32_t* dash, int32_t count);
// The dash the selected stroked paths share, entries rounded to integers (halves away from zero):
// a new array (tag "zpVisualCompareDashArray", the caller frees it) of *count entries; NULL with
// *same 1 when none has a dash, with *same 0 when they differ.
int32_t* zpSelectGetCommonDash(ZPSelect* select, int32_t page, int32_t* count, int* same);
// One step of that comparison. Start with collected NULL, *count -1 and *same 1: the first stroked
// path sets the reference (*count 0 for no dash); later ones clear *same when they differ. Returns
// the collected array (made on the first dashed reference path).
int32_t* zpVisualCompareDashArray(ZPVisual* path, int32_t* collected, int32_t* count, int* same);
// -1 mixed, 0 no dash, 1 preset 1 ([2 2]), 2 preset 2 ([5 7]), 3 another dash.
int zpSelectGetDashPreset(ZPSelect* select, int32_t page);
// The preset's array and its length (2), or NULL and 0.
const int32_t* zpDashPreset(int preset, int32_t* count);
// Select, Clip, Form and Arrows groups: their members take a dash set on the group.
int zpGroupIsDashable(const ZPVisual* group);
// 1 when the group holds only images, unpainted paths, clipping paths, border paths and groups of
// the same sort (a Text group sets the text flag and passes; images set the image flag).
int zpGroupGetImageTextFlags(ZPVisual* group, int* image, int* text);

struct ZPTextGalley;
// ---- Frames of text boxes -----------------------------------------------------------------------
// Rebuilds the "Border" and "Background" paths of a text box after its geometry changed: those of
// the Border group around it on the page, keeping their colours and width. 0 when it has neither;
// a frame named only in the box's stored attributes answers DVK_ERR_NOT_IN_VERSION.
int zpGalleyUpdateFrame(ZPTextGalley* box);
