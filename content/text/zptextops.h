// The text-state and text-showing operators of content streams. The text state lives in the page's
// current graphics state; every shown string becomes a text visual (content/zptextvisual.h) whose glyphs are
// laid out at once (content/text/zptextlayout.h).
#pragma once
#include <cstdint>
#include "runtime/zpmatrix.h"

struct ZPCharArray;
struct ZPDict;
struct ZPGState;
struct ZPObj;
struct ZPPage;
struct ZPParseContext;
struct ZPString;

// ---- Operator handlers (pdf/zpoptable.cpp) ------------------------------------------------------
// Each pops its operands and returns 0 or an error code. A missing operand makes Tf, Tj, TJ, Tr
// and " do nothing (0); the numeric operators give the stack error. A number that is not finite is
// refused with DVK_ERR_TYPE_CHECK, as an operand of the wrong type is.
int zpfBeginText(ZPParseContext* ctx, ZPObj* op);           // BT
int zpfEndText(ZPParseContext* ctx, ZPObj* op);             // ET
int zpfSetCharSpacing(ZPParseContext* ctx, ZPObj* op);      // Tc
int zpfSetWordSpacing(ZPParseContext* ctx, ZPObj* op);      // Tw
int zpfSetHorizScale(ZPParseContext* ctx, ZPObj* op);       // Tz
int zpfSetLeading(ZPParseContext* ctx, ZPObj* op);          // TL
int zpfSetRise(ZPParseContext* ctx, ZPObj* op);             // Ts
int zpfSetFont(ZPParseContext* ctx, ZPObj* op);             // Tf
int zpfMoveText(ZPParseContext* ctx, ZPObj* op);            // Td
int zpfMoveTextSetLeading(ZPParseContext* ctx, ZPObj* op);  // TD
int zpfSetTextMatrix(ZPParseContext* ctx, ZPObj* op);       // Tm
int zpfNextLine(ZPParseContext* ctx, ZPObj* op);            // T*
int zpfSetRenderMode(ZPParseContext* ctx, ZPObj* op);       // Tr
int zpfShowText(ZPParseContext* ctx, ZPObj* op);            // Tj
int zpfShowTextArray(ZPParseContext* ctx, ZPObj* op);       // TJ
int zpfNextLineShow(ZPParseContext* ctx, ZPObj* op);        // '
int zpfNextLineShowSpaced(ZPParseContext* ctx, ZPObj* op);  // "
int zpfSetGlyphWidth(ZPParseContext* ctx, ZPObj* op);       // d0
int zpfSetGlyphWidthBBox(ZPParseContext* ctx, ZPObj* op);   // d1

// ---- Showing strings ----------------------------------------------------------------------------
// Makes the text visual of one string on the context's page and links it after the page's last
// visual; adjust runs the letter-spacing adjustment (not for render mode 3). 0 or an error code.
// A run that no later string joins (settled) takes its characters in the page's pool at once;
// otherwise they stay on the heap to grow until zpTextFinishLast moves them.
int zpTextShowString(ZPParseContext* ctx, const ZPString* string, int adjust, bool settled = false);
// Appends a string's codes to the page's last visual (a TJ string joining the previous one).
int zpTextAppendString(ZPParseContext* ctx, const ZPString* string);
// Moves the last visual's character array from the heap into the page's pool.
void zpTextFinishLast(ZPPage* page);
// A new heap array holding first's entries then second's; NULL when either is missing (or
// DVK_ERR_NO_MEMORY).
ZPCharArray* zpCharArrayConcat(const ZPCharArray* first, const ZPCharArray* second);
// Inserts a break marker (code 0xFFFC, unset positions) after each letter spaced further from the
// next than a space is wide. A new heap array, or NULL when nothing changed.
ZPCharArray* adjustText(ZPParseContext* ctx, const ZPCharArray* chars);

// An ExtGState's Font entry ([font size]) selects the font and size as Tf does; 0 without one.
int zpGStateSetFontFromExtGState(ZPPage* page, ZPDict* extGState);
// Installs what the graphics state asks of the text operators (the Font entry of an ExtGState,
// content/zpgstate.h) for the whole process; calling it again changes nothing.
void zpTextOpsInstallHooks();
