// Changing the character attributes of a text selection: size, rise, decorations, spacing, scale,
// font, bold and italic, colours, stroke width and change stamps. Each setter walks the selected
// characters, records text-line undo records (the caller opens and closes the undo group) so that
// undoing the group restores the text, and lays the lines out again. Setters give 0 or the first
// failing code; characters changed before a failure stay changed.
#pragma once
#include <cstdint>

#include "text/zptlselect.h"

struct ZPColour;
struct ZPDoc;
struct ZPFont;
struct ZPText;
struct ZPTLine;
struct ZPVisual;

// The three undo snapshots most setters begin with: the selection, the galleys of its chain (taken
// even when a box holds one already, so that undo puts every character back where it stood) and
// the layout with the mode (2 unless a caller needs another). 0 or the first record's error.
int zpTLSelectSaveSnapshots(ZPTLSelect* selection, int mode);

// Every selected character whose size is positive takes the size (its nominal size too), each
// with a font-size record; the page counts an edit. 0, or the first record's error.
int zpTLSelectSetFontSize(ZPTLSelect* selection, float size);
// Every character but list labels gets rise × (start's font size / its font size), each with a
// rise record; the paragraphs are stamped with the change id and laid out again.
int zpTLSelectSetTextRise(ZPTLSelect* selection, float rise);
// Superscript (1), subscript (-1) or normal (0): raised or lowered characters first go back to the
// size and rise of the nearest earlier normal character (or their size / 0.625 and no rise); then
// for 1 or -1 each takes the size and rise of a neighbour already raised (lowered) the same way,
// else 0.625 of its size and half the start's size up (down). With size and rise records; the
// SuperScript key is set with its own undo.
int zpTLSelectSetSuperScript(ZPTLSelect* selection, int32_t value);
// The raised (direction 1) or lowered (-1) character just before index, else the one of the chain
// (before index in the line, then from the line on) whose size is nearest size, when nearer than
// 1.4 points; NULL when none.
ZPText* zpTLFindScriptNeighbour(ZPTLine* line, int direction, float size, int32_t index);
// The SuperScript style key of every character becomes value (1, -1 or 0); no undo, no size change.
int zpTLSelectSetSuperScriptKey(ZPTLSelect* selection, int32_t value);
// Decoration slot (0 underline, 1 strike-through) on or off for every character whose slot differs;
// marks other than the blank marker and list labels are left alone.
int zpTLSelectSetDecorationSlot(ZPTLSelect* selection, int slot, int on);
// Character spacing in thousandths of each character's text size: the value itself, or with a
// non-zero increment the present spacing plus increment thousandths. One spacing record holds the
// old values. mode is the layout snapshot's mode.
int zpTLSelectSetCharSpace(ZPTLSelect* selection, float value, int mode, float increment);
int zpTLSelectSetCharSpaceX(ZPTLSelect* selection, float value, int mode);
// Word spacing in thousandths of each character's text size.
int zpTLSelectSetWordSpace(ZPTLSelect* selection, float value, int mode);
// Horizontal scale in percent (above 0); one scale record holds the old values.
int zpTLSelectSetHorizScale(ZPTLSelect* selection, float percent);

// One character set in font: its Unicode values are mapped into the font's codes (or, with the
// thread entering Unicode values and a character that holds them, kept). A value the font cannot
// show takes a substitute font; without one the preview keeps the old font, otherwise the font is
// taken all the same (a ligature spelled with its letters when the font has them). A font change
// records the old font state. Characters without a font, of the control-mark font, or (unicodeOnly)
// not holding Unicode values are passed over. *changed (may be NULL) becomes 1 on a change.
int zpTextSetFont(ZPTLine* line, ZPVisual* character, ZPFont* font, int unicodeOnly, int preview, int* changed);
// Every character set in the font: with keepCodes it simply takes the font (codes kept, its
// Unicode flag cleared), otherwise through zpTextSetFont, then characters of several codes are
// split and the lines laid out again. *changed (may be NULL) tells whether a character changed.
// A failing record stops the walk; the answer is then still 0 with the error left in the slot.
int zpTLSelectSetFontX(ZPTLSelect* selection, ZPFont* font, int keepCodes, int unicodeOnly, int* changed,
                       int preview);
int zpTLSelectSetFont(ZPTLSelect* selection, ZPFont* font, int keepCodes, int unicodeOnly, int* changed);
// Every character set in the member of the family with its own font's style: an installed font
// first, else one of the document's. *lastFound (may be NULL) carries the member found last across
// calls. 15 "Font Family '%s' not available" when the family has no such member; the walk ends.
int zpTLSelectSetFontFamily(ZPTLSelect* selection, const char* family, ZPFont** lastFound, int* changed);
// Bold (1) and italic (2) bits of mask set to those of values on every character but marks and
// list labels: the family member of the wanted style (zpDocFindStyledFont); bold without a bold
// member is simulated. *success (may be NULL) is 0
// when some character could not take the style.
int zpTLSelectApplyStyle(ZPDoc* doc, ZPTLSelect* selection, int32_t mask, int32_t values, int* success);

// Colours of the selected characters, each change with a colour record, inside an undo group of
// their own ("change colour", "stroke colour", "remove stroke colour"). A colour whose useMark is
// -1 removes the paint. convert: the colour is set as DeviceRGB. Fill: every character but those
// of the control-mark font; stroke: every character but marks.
int zpTLSelectSetFillColour(ZPTLSelect* selection, const ZPColour* colour, int convert);
int zpTLSelectSetStrokeColour(ZPTLSelect* selection, const ZPColour* colour, int convert);
int zpTLSelectRemoveFill(ZPTLSelect* selection);
int zpTLSelectRemoveStroke(ZPTLSelect* selection);
// Every character takes the stroke width and render mode 2 (filled) or 1, keeping the mode's bit
// 0x10; the lines of the selection's galley are marked changed. No undo.
int zpTLSelectSetLineWidth(ZPTLSelect* selection, float width);
// Stamps the paragraphs (their "CI" attribute) and every character with the document's current
// change id, marks the lines changed and the pages edited; relayout lays the paragraphs out again.
int zpTLSelectMarkChanged(ZPTLSelect* selection, int relayout);

// A private per-character key (FID, HREF ...): an empty value (null, empty name or string, false,
// zero) removes it from every character; any other is stored, each character without a private
// dictionary getting one. A character whose FID differs gets its own copy first; other keys change
// a shared dictionary for every character that shares it. No undo.
int zpTLSelectSetCharKey(ZPTLSelect* selection, const char* key, const struct ZPObj* value);

// Case of the selected letters: 0 upper, 1 lower, 2 title (upper after a space, the first letter
// counting as after one, lower elsewhere). Each changed character takes the other case's code in
// its own font, with a font record for undo; a letter the font cannot type in that case stays.
int zpTLSelectChangeCase(ZPTLSelect* selection, int mode);

// The font, size and script changes of the selection (zpTLSelectSetFont, zpTLSelectSetFontSize,
// zpTLSelectSetSuperScript with 1, -1 or 0), then a check against an export document's font
// statistics (stats: its DVKDoc, or NULL for none): at the first character whose font, named
// without its subset prefix, and size the statistics lack, they are reset and the check stops.
// 0 or the change's error.
int zpTLSelectSetFontX(ZPTLSelect* selection, ZPFont* font, int keepCodes, int unicodeOnly, void* stats);
int zpTLSelectSetFontSizeX(ZPTLSelect* selection, float size, void* stats);
int zpTLSelectSetScriptX(ZPTLSelect* selection, int script, void* stats);
