// Reading the character attributes of a text selection: one value when every selected character
// agrees, a "mixed" answer when they do not. List labels and control marks (paragraph marks, line
// breaks, the blank marker) take no part in a comparison unless a reader says otherwise. A walk
// that finds a difference may leave DVK_ERR_MISMATCH (fonts and sizes) or DVK_ERR_CANCEL
// (spacing, scale, rise) in the thread's error slot; the answer, not the slot, tells the caller.
#pragma once
#include <cstdint>

#include "text/zptlselect.h"

struct ZPColour;
struct ZPDoc;
struct ZPFont;
struct ZPFontListEntry;
struct ZPObj;
struct ZPText;
struct ZPVisual;

// The common font (NULL when fonts differ) and in *size the common nominal size (-1 when sizes
// differ by 0.05 or more; raised and lowered characters compare without their script scale). A
// selection starting on a mark gives the font of its paragraph's style.
ZPFont* zpTLSelectGetCommonFontSize(ZPTLSelect* selection, float* size);
// The common font name without a subset prefix (a new 101-byte text, free()), NULL when the
// tidied names differ. *isParagraphFont is 1 when the selection starts on a mark and the name is
// that of the paragraph's style font.
char* zpTLSelectGetCommonFontName(ZPTLSelect* selection, int* isParagraphFont);
// 0 regular (also when mixed), 1 bold, 2 italic, 3 bold italic; bold is added when
// zpTLSelectIsBold says so.
int32_t zpTLSelectGetCommonStyle(ZPTLSelect* selection);
// The last selected character that is neither a mark nor a list label is bold; resp. the last one
// that is not a mark is italic.
int zpTLSelectIsBold(ZPTLSelect* selection);
int zpTLSelectIsItalic(ZPTLSelect* selection);
// Simulated bold or a bold style of the font's name; italic style of the name. 0 for marks and
// list labels.
int zpTextIsBold(ZPVisual* character);
int zpTextIsItalic(ZPVisual* character);
// 1 when every character has the decoration slot (0 underline, 1 strike-through) on.
int zpTLSelectHasDecoration(ZPTLSelect* selection, int slot);
// Spacing in thousandths of the text size. Character and word spacing: 1 and the common rounded
// value, 0 when mixed (marks count too).
int zpTLSelectGetCharSpacing(ZPTLSelect* selection, float* value);
int zpTLSelectGetWordSpacing(ZPTLSelect* selection, float* value);
// 1 and the mean character spacing (not rounded); 0 when no character counts.
int zpTLSelectGetMeanCharSpacing(ZPTLSelect* selection, float* value);
// 0 and the mean character and word spacing; with both deviation outputs also their mean absolute
// deviations. DVK_ERR_TYPE_CHECK when no character counts.
int zpTLSelectGetSpacingStats(ZPTLSelect* selection, float* meanChar, float* meanWord, float* devChar,
                              float* devWord);
// 1 and the common horizontal scale in percent; 0 when mixed.
int zpTLSelectGetHorizScale(ZPTLSelect* selection, float* value);
// 1 with the start's text rise and SuperScript value (1, -1 or 0) when every rise agrees
// (paragraph marks and line breaks skipped); 0 when mixed.
int zpTLSelectGetTextRise(ZPTLSelect* selection, float* rise, int32_t* superscript);
// 0 with the common fill and stroke colours; each state is -3 one colour of its own, -2 mixed, -1
// none; *strokeOn 1 when the start is stroked (-2 mixed). DVK_ERR_TYPE_CHECK "No Text Selection"
// without a start.
int zpTLSelectGetColours(ZPTLSelect* selection, ZPColour* fill, ZPColour* stroke, int32_t* fillState,
                         int32_t* strokeState, int32_t* strokeOn);
// 0 with the start's stroke line width, or -1 in *width when widths differ. DVK_ERR_TYPE_CHECK
// "No Text Selection" without a start.
int zpTLSelectGetLineWidth(ZPTLSelect* selection, float* width);
// The start's value of a private key (FID, HREF ...) when every character but paragraph marks
// holds an equal one; NULL otherwise.
ZPObj* zpTLSelectGetCharKey(ZPTLSelect* selection, const char* key);
// A new sorted font list (zpFontListFree) of the fonts the selected characters use, their
// dictionaries given a name first; NULL and count 0 on failure or when there are none.
ZPFontListEntry* zpTLSelectGetFontList(ZPDoc* doc, ZPTLSelect* selection, int32_t* count);
// Selected characters that hold Unicode values.
int32_t zpTLSelectCountUnicode(ZPTLSelect* selection);
// 1 when every selected character could be shown after a change to the font: the font shows it,
// a substitute exists, it is a space, or it is a ligature whose letters the font shows.
int zpTLSelectCanSetFont(ZPTLSelect* selection, ZPFont* font);
// The attribute dictionary of the galley that holds the selection's line; NULL without one.
ZPDict* zpTLSelectGetGalleyDict(ZPTLSelect* selection);
// The character's script from its text attributes: 1 superscript, -1 subscript, 0 neither.
int32_t zpTLCharGetScript(const ZPText* character);
// Makes a font dictionary carry a name: a BaseFont (a name, or a string left as read) or a Name is
// kept; without either a made-up "type3FontN" is stored under Name. 0, or the error.
int zpFontDictEnsureName(ZPDict* fontDict);
