// Paragraph attributes of text lines. A paragraph's attributes (alignment, indents, leading, space
// after, squeeze limits, colours, font) live in a Para style dict held by the paragraph's end mark:
// the first of the control characters (code 10, or 1 for a provisional mark) that end its last
// line. Any line of the paragraph finds that dict here; its keys are read through the Parent chain
// and written with undo (while no reflow runs) and reflow marking.
#pragma once
#include <cstdint>
#include <cstdio>

#include "pdf/zpfobject.h"

struct ZPColour;
struct ZPDict;
struct ZPDoc;
struct ZPPage;
struct ZPTextGalley;
struct ZPTLine;
struct ZPVisual;

// ---- Finding and reading the paragraph dict ----------------------------------------------------
// From the line on, the first line ending with a mark: the dict of the first mark of its trailing
// run of marks; *mark (optional) that character. NULL when no line ahead ends with a mark or the
// mark holds no dict.
ZPDict* zpTLGetParaAttribs(ZPTLine* line, ZPVisual** mark);
// The key's value through the Parent chain; NULL when absent.
ZPObj* zpTLGetParaAttr(ZPTLine* line, const char* key);
// A real, an integer converted; 0 for anything else or a missing key.
float zpTLGetParaReal(ZPTLine* line, const char* key);
// NoHyphenate, 0 when absent.
int32_t zpTLGetNoHyphenate(ZPTLine* line);
// LeadingMode when it is a name, else NULL.
ZPName* zpTLGetLeadingMode(ZPTLine* line);

// ---- Writing -----------------------------------------------------------------------------------
// Sets one key of the paragraph's dict. A value equal to the present (inherited) one does nothing.
// A shared named style is never written: the mark gets a private dict derived from it first. Unless
// the key is EditCount, the first lines of this paragraph and the next are marked changed. 0, the
// last error code when the paragraph has no dict, or the error of the derivation or the undo record
// (then nothing is stored).
int zpTLSetParaAttr(ZPTLine* line, const char* key, const ZPObj* value);
// zpTLSetParaAttr with x rounded to three decimals: truncate(x * 1000 + 0.5) / 1000.
int zpTLSetParaRealAttr(ZPTLine* line, const char* key, float x);
int zpTLSetLeadingMode(ZPTLine* line, const char* mode);
// Gives the paragraph a new attribute dict; when no mark lies ahead, the chain's last line gets a
// paragraph mark first (a NULL dict without a mark changes nothing). The chain's last line is
// marked for repaint and reflow. 0 or an error code.
int zpTLSetParaAttribs(ZPTLine* line, ZPDict* attributes);
// SuperScript (1 raised, -1 lowered) of one character, in the character's own attribute dict (made
// when missing, derived from a shared one), with undo. 0 or an error code.
int zpTLSetCharAttrib(ZPTLine* line, ZPVisual* character, int32_t value);

// ---- Leading -----------------------------------------------------------------------------------
// A missing LeadingMode reads as "Auto", and an Auto paragraph without Leading as 1.2.
// "Exactly" becomes "Auto" (Leading / size) or "Auto" becomes "Exactly" (Leading * size), the size
// being the line's size over the galley's text scale. 1 when the paragraph changed, else 0.
int zpTLLeadingToAuto(ZPTLine* line);
int zpTLLeadingToExactly(ZPTLine* line);
// One step more (*up != 0) or less leading: 1 point for AtLeast and Exactly, a factor 1.1 or 0.9 for
// Auto. Fits the selection's per-paragraph callbacks (dict: the paragraph's dict, unused). 0 or the
// error of the store.
int zpTLNudgeLeading(ZPTLine* line, ZPDict* dict, void* up);

// ---- Font and squeeze limits --------------------------------------------------------------------
// Font, FontSize, FSwatch and SSwatch of the paragraph from its first visible character (0 and -1
// for a control character); nothing without one. 0 or an error code.
int zpTLSetParaFontFromFirstChar(ZPTLine* line);
// The four squeeze ratios; each output keeps the caller's value when its key is absent or 0.
void zpTLGetSqueezeLimits(ZPTLine* line, float* minChar, float* maxChar, float* minWord, float* maxWord);
// Widens the stored limits (from 1, 1, 1, 1) to include the given ratios; no undo.
void zpTLWidenSqueezeLimits(ZPTLine* line, float minChar, float maxChar, float minWord, float maxWord);
// The fill and stroke colours of the paragraph's FSwatch (default 0) and SSwatch (default -1: the
// catalogue's first colour, painting nothing) from the document's colour catalogue. When neither is
// there, the fill becomes a one-component gray of the value the caller left in it. 1 when the
// stroke colour was found.
int zpTLGetParaColours(ZPTLine* line, ZPColour* fill, ZPColour* stroke);

// ---- SpaceAfter statistics ----------------------------------------------------------------------
// Adds value to the dict's StatRecord tally (a value within 0.0005 of a listed one counts for it).
// 0 or DVK_ERR_NO_MEMORY.
int zpStatRecordAdd(ZPDict* dict, float value);
// For a dict with a StatRecord: stores its most frequent value (the first on ties) under key as a
// real, then frees the record and removes StatRecord. kind names the caller's style kind (unused).
// 0 or the store's error.
int zpStatRecordAddFonts(const char* kind, ZPDict* dict, const char* key);
// Drops the dict's StatRecord without storing it (the writer never saves it).
void zpStatRecordDrop(ZPDict* dict);
// Collects the paragraphs' SpaceAfter from where their next lines stand and settles the named
// styles. Needs the baseline misfit of the reflow driver and the measured space after: not in this
// version (DVK_ERR_NOT_IN_VERSION).
int zpTLSettleSpaceAfter(ZPTLine* line);

// ---- Paragraph structure in generated content --------------------------------------------------
// What the content generator keeps per page while it writes a page's text: the current galley and
// the last paragraph dict written.
struct ZPTLParaMarkState {
  ZPTextGalley* galley;
  ZPDict* lastDict;
};
// Called before each character of a text galley is written. A paragraph dict not yet written gets a
// resource name of category "Para" and a DravikObject property block ("/DravikObject <<\n/Type
// /Para\n/Name NAME\n>> DP\n"): then 1. Otherwise, before the first character of a line, a
// LineWrap, LineBreak or LineHyphen mark by the previous line, and TabTrailers when the previous
// line has them: 0. 0 (with a log line) when the character is not in the galley or its paragraph
// has no dict; a write or resource failure is recorded and gives 0.
int zpTLWriteParaMarks(FILE* file, ZPPage* page, ZPVisual* character, ZPTLParaMarkState* state);

// Settles SpaceAfter of each anonymous paragraph dictionary from the start index. 0 or the first
// error.
int zpDocSettleAnonSpaceAfter(ZPDoc* doc);
