// The Unicode values of a text visual's characters through its font, which the text layer, the
// font audit and the PDF/A font step read as the visual's text. The visual is the content layer's
// record (content/zptextvisual.h); what its codes stand for is its font's.
#pragma once

struct ZPCharArray;
struct ZPVisual;

// The characters as Unicode values through the font (codes below 32 read as space; the blank
// marker as U+0020; break markers left out): a new heap array (free()); each entry keeps its code
// and positions and holds its value in ZPChar::unicode (a code that maps to several values gives
// several entries). NULL with the error.
ZPCharArray* zpTextGetUnicode(const ZPVisual* text);
// The same for a code array given with the visual's font. Codes that hold Unicode values and codes
// of the control-character font are their own values (the blank marker still reads as a space in
// the first; a tab of the second stays 9).
ZPCharArray* zpTextCodesToUnicode(const ZPVisual* text, const ZPCharArray* codes);
// A copy of the codes without position-unset entries (heap, free()); NULL with the error.
ZPCharArray* zpCharArrayFromCodes(const ZPCharArray* codes);
