// How visuals paint: fill and stroke colours (read, set, changed into the visual's own space,
// removed), white tests, hairlines and line widths, soft masks and alpha-is-shape, opacity with the
// page's cache of opacity ExtGState dictionaries, picture scaling and alignment, and the style
// attributes of characters.
#pragma once
#include <cstdint>
#include "content/zpcolour.h"
#include "content/zpvisual.h"
#include "pdf/zpfobject.h"

struct ZPDict;
struct ZPDoc;
struct ZPPage;
struct ZPParseContext;

// ---- Style attributes of characters -------------------------------------------------------------
// A character's attributes live in the dictionary its tag holds, whose Parent chain leads to the
// paragraph and galley styles. The value of key through that chain; NULL when the tag holds no
// dictionary or the key is absent.
ZPObj* zpTextGetStyleObj(ZPVisual* v, const char* key);
// The integer under key, or the default (a missing key leaves no error).
int32_t zpTextGetStyleIntDef(ZPVisual* v, const char* key, int32_t def);
int32_t zpTextGetStyleInt(ZPVisual* v, const char* key);
// Stores key = value in the character's attributes. 0 when an argument is NULL or the value is
// already in force; a dictionary without a Parent style must first be derived from the paragraph
// style, which needs the text layer's styles: until then 69 "not available in this version".
int zpTextSetStyleObj(ZPDoc* doc, ZPVisual* v, const char* key, const ZPObj* value);
int zpTextSetStyleInt(ZPDoc* doc, ZPVisual* v, const char* key, int32_t n);
int zpTextSetStyleOffset(ZPDoc* doc, ZPVisual* v, float offset);
float zpTextGetStyleOffset(ZPVisual* v, float def);

// ---- Style values of visuals --------------------------------------------------------------------
// Values such as "Runaround" (integer) and "Offset" (real) that layout keeps on a visual, where a
// save writes them: a character's in its attributes (as above), a picture's in its own dictionary
// (the image XObject's, or the inline image's, which is written with its page's content), a text
// box's in its attribute dict. Other visuals hold none.
// The integer under key, or the default when absent (a missing key leaves no error).
int32_t zpVisualGetStyleIntDef(ZPVisual* v, const char* key, int32_t def);
// Stores key = n. 0 when an argument is NULL or the value already reads so; DVK_ERR_INVALID_IMAGE
// for a picture without a dictionary; "not available in this version" for a visual of a kind that
// holds no style values.
int zpVisualSetStyleInt(ZPPage* page, ZPVisual* v, const char* key, int32_t n);
// The visual's "Offset" (an integer read as a real), or the default when absent.
float zpVisualGetStyleRealDef(ZPVisual* v, float def);
// Stores "Offset" as zpVisualSetStyleInt stores an integer; a value that is no number is
// DVK_ERR_INVALID_ARG.
int zpVisualSetStyleReal(ZPPage* page, ZPVisual* v, float value);

// ---- Colours ------------------------------------------------------------------------------------
// mode 2: the user gives the visual a fill (a path that did not fill becomes an even-odd fill; one
// that fills keeps its winding rule; a clipping path stays a clip); another mode replaces the colour
// and turns a stroke-only visual into fill and stroke. With convert the colour
// is converted into the visual's current space. An Arrows group's line has its heads drawn again
// for its new colours. Forms marked modified and the page edited.
int zpVisualChangeFillColour(ZPPage* page, ZPVisual* v, const ZPColour* colour, int mode, int convert);
int zpVisualChangeStrokeColour(ZPPage* page, ZPVisual* v, const ZPColour* colour, int convert);
// The path's or character's colours; other visuals a zeroed DeviceGray record with use mark -1.
void zpVisualGetFillColour(const ZPVisual* v, ZPColour* out);
void zpVisualGetStrokeColour(const ZPVisual* v, ZPColour* out);
// Colour families of what the visual draws: a path's and a character's fill and stroke as painted,
// an image's space (a stencil mask's fill). Grey only: DeviceGray, CalGray, one-component ICCBased,
// Pattern or Shade for every colour used (1 when none is used). Four components: DeviceCMYK,
// CalCMYK, four-component ICCBased, Pattern or Shade for any colour used. Indexed spaces answer
// through their base; other kinds of visual give 0.
int zpVisualIsGreyOnly(ZPPage* page, const ZPVisual* v);
int zpVisualIsFourComponent(ZPPage* page, const ZPVisual* v);
// Plain copies into the record (a path keeps its first fill once, in the page pool). 0, or the
// allocator's error.
int zpVisualSetFillColour(ZPPage* page, ZPVisual* v, const ZPColour* colour);
void zpVisualSetStrokeColour(ZPVisual* v, const ZPColour* colour);
// target (the visual's colour) takes source's value in target's own space; other is the visual's
// other colour (it decides the space of a target that has none, or of a Gray/Separation/DeviceN
// target). Resource, space name and pattern links of target are cleared.
void zpColourConvertInto(ZPPage* page, ZPColour* target, const ZPColour* source, const ZPColour* other);

// ---- White tests --------------------------------------------------------------------------------
// White within 5e-4 in a device or calibrated space, other spaces through their alternate.
int zpColourIsWhite(ZPParseContext* context, const ZPColour* colour);
// zpPathIsWhite is in content/zpvisual.h. Every painted path of the list (child groups too; guides
// and clip-only paths skipped) is white; false when there is none.
int zpVisualListIsWhite(ZPPage* page, ZPVisual* v);

// ---- Widths -------------------------------------------------------------------------------------
void zpPathSetHairline(ZPVisual* path, ZPPage* page);
// A character's stroke width, or a path's effective and line width (bounds recomputed; an Arrows
// group's line has its heads drawn again for it). 0, or the error of redrawing the heads.
int zpVisualSetLineWidth(ZPPage* page, ZPVisual* v, float width, float lineWidth);
float zpVisualGetLineWidth(ZPVisual* v);

// ---- Masks --------------------------------------------------------------------------------------
// The SMask that governs the visual (resolved), or NULL: none, /None, outline mode.
ZPObj* zpVisualGetSoftMask(ZPVisual* v);
int zpImageHasMask(ZPVisual* v);
int zpVisualHasAlphaIsShape(const ZPVisual* v);

// ---- Opacity ------------------------------------------------------------------------------------
// zpVisualGetOpacity is in content/zpgroup.h. Shade and Form groups and drawable visuals take the
// opacity (override flag set; a Form group's stream becomes a transparency group); other groups
// hand it to each child. 0 or the error code.
int zpVisualSetOpacity(ZPPage* page, ZPVisual* v, float opacity);
int zpPageSetVisualOpacity(ZPPage* page, ZPVisual* v, float alpha);
// Form and Shade groups; selectable visuals that are not clip-only paths.
int zpVisualCarriesOpacity(const ZPVisual* v);
int zpVisualOpacityDiffers(const ZPVisual* a, const ZPVisual* b);
// Before a visual is written: when its opacity is not what its ExtGState stack gives, appends an
// opacity ExtGState (from the page's cache) to a new copy of the stack. 0 or the error code.
int zpVisualApplyOpacity(ZPPage* page, ZPVisual* v);
// A dictionary with CA and ca = opacity (base's entries first when given), from the cache or made
// indirect and cached; NULL with the error.
ZPDict* zpPageGetOpacityExtGState(ZPPage* page, float opacity, ZPDict* base);
// With a dictionary: the cached one equal to it; without: a cached two-entry dictionary whose ca is
// within 5e-4 of the opacity.
ZPDict* zpPageFindCachedExtGState(ZPPage* page, float opacity, ZPDict* dict);
int zpPageCacheExtGState(ZPPage* page, ZPDict* dict);
int zpPageResetExtGStateCache(ZPPage* page);
void zpPageFreeExtGStateCache(ZPPage* page);
// An indirect ExtGState of an opacity and blend mode (AIS, SA true, OP, op false, OPM 1, SMask
// None); NULL with the error.
ZPDict* zpDocCreateOpacityExtGState(ZPPage* page, float opacity, int blendMode);

// ---- Paint questions of editing ----------------------------------------------------------------
// 1 for filled text, a path that fills with a plain colour (no pattern or shading), or a galley.
int zpVisualHasFillColour(const ZPVisual* v);
// The same colour: space, components and what links it to its space (the in-use mark aside).
int zpColourIsSame(const ZPColour* a, const ZPColour* b);
// The colour as three bytes of RGB (each channel times 255, rounded half away from zero), through
// its device colour; black when it cannot be resolved.
void zpColourGetRGBBytes(ZPPage* page, const ZPColour* colour, int32_t* red, int32_t* green, int32_t* blue);
// Each byte of the colour's RGB within 12 (inclusive) of the given one.
int zpColourIsNear(ZPPage* page, const ZPColour* colour, int32_t red, int32_t green, int32_t blue);
// The frame (last member, "Border" 1) and the background (first member, "Background" 2) of a
// Border group, which belong to the group rather than to what it wraps.
int zpVisualIsBorderFrame(ZPVisual* v);
int zpVisualIsBorderBackground(ZPVisual* v);

// ---- Pictures and groups ------------------------------------------------------------------------
// An image's own values or a Select group's DravikScale / DravikAlignV / DravikAlignH; else 1, 'M'
// and 'C'.
int32_t zpVisualGetScale(ZPVisual* v);
int32_t zpVisualGetAlignV(ZPVisual* v);
int32_t zpVisualGetAlignH(ZPVisual* v);
// Render mode 3 on every character of the list and child groups other than Shade; whether one of
// v's own list changed.
int zpTextListSetInvisible(ZPVisual* v);
// The first selectable stroked straight line of the list (groups other than Shade, Interactive
// Form, Arrows and Border entered) that is no clip and does not fill; its ends in a and b.
int zpVisualListFindStrokedLine(ZPVisual* v, ZPPoint* a, ZPPoint* b);
