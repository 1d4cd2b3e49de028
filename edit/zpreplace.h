// Replacement in text lines: the text of one text selection replaced by new text (or by formatted
// characters), or its format changed in place, as a ZPReplaceInfo describes; the change list that
// a replacement run keeps; and the option names that field dictionaries and the user interface use.
#pragma once
#include <cstdint>

#include "content/zpcolour.h"
#include "text/zptlselect.h"
#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct DVKBuffer;
struct DVKAnnot;
struct ZPAutofitSettings;
struct ZPDict;
struct ZPDoc;
struct ZPFont;
struct ZPName;
struct ZPTLCopy;
struct ZPTLine;

// Reflow modes: the line laid out in place, only the replaced lines reflowed, the paragraph and
// galley reflowed.
enum : int32_t { ZPREPLACE_REFLOW_TEXT = 0, ZPREPLACE_REFLOW_LINE = 1, ZPREPLACE_REFLOW_PARA = 2 };
// Kinds of the problem callback's question.
enum : int32_t { ZPREPLACE_PROBLEM_MISSING_CHARS = 1, ZPREPLACE_PROBLEM_SINGLE_LINE = 3 };
// Kinds of change records.
enum : int32_t { ZPREPLACE_CHANGE_TEXT = 1, ZPREPLACE_CHANGE_LINK = 2 };

// Get text: (match, callout name, user data, out flag) -> non-zero to stop.
typedef int (*ZPReplaceGetTextFn)(ZPTLSelect* match, const char* calloutName, void* data, int32_t* flag);
// Problem: (kind, match, font, user data) -> the decision (see dvkReplaceFoundText).
typedef int (*ZPReplaceProblemFn)(int32_t kind, ZPTLSelect* match, ZPFont* font, void* data);
typedef void (*ZPReplaceChangedFn)(void* data);
// Before reflow: (match, user data) -> non-zero to stop.
typedef int (*ZPReplaceBeforeReflowFn)(ZPTLSelect* match, void* data);

struct ZPReplaceInfo {
  const ichar* text;                 // the caller's; NULL with formatted characters or a get-text callback
  const struct ZPReplaceChar* chars; // the caller's, ended by an entry of code 0
  ZPFont* font;                      // set or typed in; cleared after each replacement
  const char* fontName;              // UTF-8; loaded by the document-wide replace
  const char* familyName;            // UTF-8; non-empty: the family is changed
  int32_t weight;                    // -1 none, 0 Normal, 1 Bold, 2 Italic, 3 Bold Italic
  float fontSize;                    // 0 none
  ZPColour* fillColour;              // NULL or kind 0: no colour
  ZPColour* strokeColour;
  int32_t strokeNone;
  int32_t fillNone;
  uint8_t adaptCase;
  uint8_t keepMissingChars;
  int32_t align;                     // zpStyleAlignFromName's codes; 0 Auto
  int32_t reflowMode;                // ZPREPLACE_REFLOW_*
  const char* missingCharFormat;     // UTF-8 with one integer conversion
  ZPAutofitSettings* autofit;        // owned
  int32_t galleyReflowPolicy;        // 2: reflow a galley when the run moves on to another
  int32_t oversetResult;             // 1 when a reflowed galley ended overset
  uint8_t letterSpacingSet;
  uint8_t wordSpacingSet;
  uint8_t horizScaleSet;
  float letterSpacing;
  float wordSpacing;
  float horizScale;
  int32_t replaceCount;              // hyperlink replacements
  uint8_t reflowNeeded;              // a replacement changed text or format
  int32_t singleLineResult;
  DVKBuffer* changes;                // ZPReplaceChange records, owned
  ZPReplaceGetTextFn getText;
  ZPReplaceProblemFn problem;
  ZPReplaceChangedFn changed;
  ZPReplaceBeforeReflowFn beforeReflow;
  ichar missingChar;                 // the first character found missing
  int32_t redactMode;
  void* userData;
  uint8_t refitting;                 // 1 while the replacement refits the text it changed
};

struct ZPReplaceChange {
  int32_t kind;        // ZPREPLACE_CHANGE_*
  int32_t pageIndex;
  int32_t index;       // -1 for text; the link's position in its page's list
  ZPTLSelect select;   // text: a copy of the selection
  ZPDict* annotDict;   // links
  DVKAnnot* link;     // the link's annotation item
};

// Flags of a formatted character; for a paragraph mark the low bits give its paragraph's alignment.
enum : uint16_t {
  ZPREPLACE_BOLD = 0x01,
  ZPREPLACE_ITALIC = 0x02,
  ZPREPLACE_STRIKE = 0x04,
  ZPREPLACE_SUBSCRIPT = 0x08,
  ZPREPLACE_SUPERSCRIPT = 0x10,
  ZPREPLACE_UNDERLINE = 0x20,
  ZPREPLACE_ALIGN_START = 0x01,
  ZPREPLACE_ALIGN_CENTER = 0x02,
  ZPREPLACE_ALIGN_END = 0x04,
  ZPREPLACE_ALIGN_JUSTIFY = 0x08,
};

struct ZPReplaceChar {
  uint16_t code;
  uint16_t flags;
  ZPFont* font;
  float size;
  float rise;           // > 0 superscript, < 0 subscript
  ZPColour fill;
  ZPColour stroke;      // set when its first byte is non-zero
};

// ---- The record ----------------------------------------------------------------------------------
// A zeroed record with an empty change list and weight -1; NULL (DVK_ERR_NO_MEMORY) on failure.
ZPReplaceInfo* zpReplaceInfoCreate();
// Frees the change list, the auto-fit settings and the record. NULL is ignored.
void zpReplaceInfoFree(ZPReplaceInfo* info);
// Change records. 0 or DVK_ERR_NO_MEMORY.
int zpReplaceInfoAddTextChange(ZPReplaceInfo* info, const ZPTLSelect* selection);
int zpReplaceInfoAddLinkChange(ZPReplaceInfo* info, ZPDict* annotDict, DVKAnnot* link, int32_t pageIndex,
                               int32_t index);
int32_t zpReplaceInfoChangeCount(const ZPReplaceInfo* info);
// The record at i, NULL outside 0..count - 1.
ZPReplaceChange* zpReplaceInfoGetChange(ZPReplaceInfo* info, int32_t i);
void zpReplaceInfoClearChanges(ZPReplaceInfo* info);
// 1 when the text change's paragraph, reflowed, no longer fits its boxes: what does not fit stays in
// the document as overset text (kept hidden), which the caller tells the user of.
int zpReplaceChangeIsOverset(ZPReplaceChange* change);
// A field's own options: "ReflowMode" and "Align" of the selection's characters (each only when
// every character but marks agrees) into the reflow mode and the alignment.
void zpReplaceInfoReadFieldOptions(ZPTLSelect* selection, ZPReplaceInfo* info);

// ---- Replacing -------------------------------------------------------------------------------------
// Replaces the selection's text by the info's text or formatted characters (inserted after it, then
// the old characters deleted without a reflow; the selection then covers the new characters), or,
// without either, applies the format part. The new characters take the look of the selection's
// last character unless the info names a font, size or colours. Reflowing is the caller's; in
// reflow mode Text a one-line replacement is placed in the line by its alignment. 0 or the first
// error (what was changed before it stays).
int zpTLSelectReplace(ZPTLSelect* selection, ZPReplaceInfo* info);
// The format part of the info (size, family, font, weight, colours) on the selection; *changed 1
// when size, family, font or weight changed something. 0 or the first error: 50 when characters
// cannot be shown in the family or font, 15 when the weight changes nothing.
int zpTLSelectApplyReplaceFormat(ZPTLSelect* selection, ZPReplaceInfo* info, int* changed);
// Inserts the formatted characters at index; the number inserted (those before a failing one), or
// -1 without a line or page.
int32_t zpTLInsertFormattedChars(ZPTLine* line, int32_t index, const ZPReplaceChar* chars);
// A formatted character's decorations, weight and script on the character at index of the line;
// a paragraph mark sets its paragraph's alignment instead. 0 or the first error.
int zpTLApplyReplaceCharFormat(ZPTLine* line, int32_t index, const ZPReplaceChar* format);
int32_t zpReplaceCharsLength(const ZPReplaceChar* chars);
int zpReplaceCharsAreRTL(const ZPReplaceChar* chars);
// Places the selection's characters again from its start, line by line; the pen after the last in
// pen (may be NULL).
void zpTLSelectReposition(ZPTLSelect* selection, ZPPoint* pen);
// A font taken from the system ("OffDisc") that the document's font list does not hold yet is
// named among the document's recently added fonts (under name, else its own name).
void zpDocNoteReplacementFont(ZPDoc* doc, ZPFont* font, const char* name);

// ---- Option names (interned PDF names) --------------------------------------------------------------
ZPName* zpReplaceReflowModeName(int32_t mode);        // "Text" 0, "Line" 1, "Para" 2, else "Text"
int32_t zpReplaceReflowModeFromName(const ZPName* name); // "Line" 1, "Text" 0, anything else 2
ZPName* zpReplaceCaseName(int32_t value);             // "Upper" 1, "Lower" 2, else "None"
int32_t zpReplaceCaseFromName(const ZPName* name);    // "Lower" 2, "Upper" 1, else 0
int32_t zpReplaceEditTypeFromName(const ZPName* name, int32_t def); // "Single" 0, "Multiple" 1
ZPName* zpReplaceEditTypeName(int32_t value);         // "Single" for 0, else "Multiple"
