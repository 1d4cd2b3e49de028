// Decorations of text: every character may own a record of its underline (slot 0) and its
// strike-through (slot 1). The records are written into the page's content as DvkTDD points and
// read back from them; ruled lines that lie under or through text on pages made elsewhere are
// taken over as records when a galley's lines are built (text/zptldecorate_lines.h draws them).
#pragma once
#include <cstddef>
#include <cstdint>

#include "content/zpcolour.h"
#include "runtime/zpmatrix.h"

struct DVKChain;
struct ZPPage;
struct ZPTLine;
struct ZPTLSelect;
struct ZPVisual;

enum { ZPTD_UNDER = 0, ZPTD_STRIKE = 1, ZPTD_LINE_TEXT_SIZE = 40, ZPTD_UID_SIZE = 10 };

// Bits of a selection's common record that tell which aspects differ among its characters.
enum : uint8_t {
  ZPTD_MIXED_COLOUR = 1,
  ZPTD_MIXED_OFFSET = 2,
  ZPTD_MIXED_WIDTH = 4,
  ZPTD_MIXED_ON = 8,
  ZPTD_MIXED_OFFSET_AUTO = 16,
  ZPTD_MIXED_WIDTH_AUTO = 32,
  ZPTD_MIXED_COLOUR_AUTO = 64,
  ZPTD_MIXED_LINE_TEXT = 128,
};

struct ZPTDSlot {
  uint8_t on;
  uint8_t offsetAuto;   // 1: the offset follows the font size
  uint8_t widthAuto;    // 1: the line width follows the font size
  uint8_t colourAuto;   // 1: the line takes the text's fill colour; 0: colour, written with a uid
  uint8_t mixed;        // ZPTD_MIXED_* (a selection's common record only)
  uint8_t trailBlank;   // the recognised line also covered a trailing blank
  float offset;         // centre of the line above the baseline (negative below)
  float width;
  float extBefore;      // how far the line starts before the first character's origin
  float extAfter;       // how far it runs past the last character's end
  char16_t lineText[ZPTD_LINE_TEXT_SIZE];  // shown along a strike-through line; zero-terminated
  char uid[ZPTD_UID_SIZE];                 // ties the slot to its coloured line path
  ZPColour colour;
};

struct ZPTextDecoration {
  ZPTDSlot slot[2];
};

// ---- Records (a slot other than 0 or 1, or a NULL record, reads as off, 0 or black; setters
// ignore it) -----------------------------------------------------------------------------------
int zpTDIsOn(const ZPTextDecoration* d, int slot);
void zpTDSetOn(ZPTextDecoration* d, int slot, int value);
void zpTDClearOn(ZPTextDecoration* d);
// Offset and width in use for a font size: the stored value, or the size's share when automatic.
float zpTDGetOffset(const ZPTextDecoration* d, int slot, float size, int* outAuto);
float zpTDGetWidth(const ZPTextDecoration* d, int slot, float size, int* outAuto);
void zpTDGetColour(const ZPTextDecoration* d, int slot, ZPColour* out);
int zpTDIsColourAuto(const ZPTextDecoration* d, int slot);
void zpTDGetExtensions(const ZPTextDecoration* d, int slot, float* before, float* after);
// Setters clear the mixed bit of the aspect they set.
void zpTDSetOffset(ZPTextDecoration* d, int slot, float value);
void zpTDSetWidth(ZPTextDecoration* d, int slot, float value);
void zpTDSetColour(ZPTextDecoration* d, int slot, const ZPColour* colour);
void zpTDSetOffsetAuto(ZPTextDecoration* d, int slot, int value);
void zpTDSetWidthAuto(ZPTextDecoration* d, int slot, int value);
void zpTDSetColourAuto(ZPTextDecoration* d, int slot, int value);
// At most 39 units into the strike-through's line text (NULL empties it).
void zpTDSetLineText(ZPTextDecoration* d, const char16_t* text);
int zpTDIsUniform(const ZPTextDecoration* d, int slot, int bits);
void zpTDClearMixed(ZPTextDecoration* d, int slot, int bits);
// Whether two records draw the same line in the slot (extensions, line text and uid aside).
int zpTDSlotEqual(int slot, const ZPTextDecoration* a, const ZPTextDecoration* b);
int zpTDEqual(const ZPTextDecoration* a, const ZPTextDecoration* b);
// A copy in the pool (a dvkMalloc block without one); NULL on failure.
ZPTextDecoration* zpTDDup(DVKChain* pool, const ZPTextDecoration* d);
// After a transform: fixed widths and offsets take the vertical scale, extensions the horizontal.
void zpTDScale(ZPTextDecoration* d, const ZPMatrix* m);
size_t zpTDRecordSize();
// A record with both slots off and automatic, black.
void zpTDInit(ZPTextDecoration* d);

// ---- Characters --------------------------------------------------------------------------------
ZPTextDecoration* zpTextGetDecoration(const ZPVisual* character);
// Turns a slot on or off (list labels are left alone); turning on makes the record in the page's
// pool when missing. 0 or the pool's error.
int zpTextSetDecoration(ZPPage* page, ZPVisual* character, int slot, int on);
int zpTDCharIsUnderlined(const ZPVisual* character);
// A selection's common record is built character by character: the first character's slot is
// copied (mixed 0; a character without a record counts as the default one), each further one sets
// the mixed bits of the aspects where it differs. Automatic widths and offsets compare by the
// values they give at each character's size.
void zpTDAddToCommon(ZPTextDecoration* common, int slot, const ZPVisual* character, int first);
// Gives the character every aspect of the common record's slot that is not mixed (on through
// zpTextSetDecoration); control characters and list labels are left alone. 0 or the pool's error.
int zpTDApplyCommon(ZPPage* page, ZPVisual* character, const ZPTextDecoration* common, int slot);
// Records the character's decoration as it is now (text-line undo record 0x802A) while the
// document records undo and no reflow runs. 0 or the recorder's error.
int zpTDSaveUndo(ZPPage* page, ZPVisual* character, int32_t pageNum);
// Puts back a record saved for undo (zpTDRecordSize bytes; NULL or shorter: the character had
// none). 0 or the pool's error.
int zpTDRestore(ZPPage* page, ZPVisual* character, const void* saved, size_t size);
int zpTDCharIsStruck(const ZPVisual* character);

// ---- Selections ----------------------------------------------------------------------------------
// The common record of the selection's characters (control characters left out) with the mixed
// bits of the slot: a dvkMalloc block the caller frees; NULL on failure.
ZPTextDecoration* zpTLSelectGetCommonDecoration(ZPTLSelect* selection, int slot);
// Gives every selected character (not control characters or list labels) each aspect of the slot
// that is not mixed, with an undo record of its decoration, then stamps the characters and lays
// their lines out again. 0 or the first error.
int zpTLSelectSetDecoration(ZPTLSelect* selection, const ZPTextDecoration* common, int slot);

// ---- Written form ------------------------------------------------------------------------------
// The entries of a slot's properties ("/o ... /w ... /uid /... /l (...) "): a dvkMalloc text the
// caller frees; NULL on failure. The line text is an escaped PDF string (UTF-16BE with its
// byte-order mark when it is not plain ASCII); an empty uid of a fixed colour gets a random one.
char* zpTDToStr(ZPVisual* character, int slot);
// The whole DvkTDD point written before a character whose decoration differs from the last one
// written: a dvkMalloc text, or NULL (with no error) when there is nothing to write.
char* zpTDMarkToStr(ZPVisual* character);
// The DvkTDD point of a record; for NULL, or a record with both slots off, the point that ends the
// decorations of the characters before it. A dvkMalloc text, or NULL on failure.
char* zpTDRecordToMark(ZPTextDecoration* d);
// Applies the DvkTDD points to the characters after them and removes the points. 0 or the error.
int zpPageReadDecorationMarks(ZPPage* page);
// Gives the slots with a DvkTDA point's uid the colour of the path after it; removes both.
int zpPageReadDecorationColours(ZPPage* page);

// ---- Recognition ------------------------------------------------------------------------------
// Restores the stored decorations of the chain's page and takes over the ruled lines under or
// through its text. 0 or the error; characters already changed keep their records.
int computeDecoration(ZPTLine* first);
// computeDecoration with the outline display mode off and the document's change marking
// suspended, both restored afterwards.
int zpTLDetectDecorations(ZPTLine* first);
