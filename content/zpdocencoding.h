// PDFDocEncoding, the 8-bit encoding of text strings outside content streams: the calling thread's
// byte-to-Unicode table in the core context, and single-byte conversion both ways.
#pragma once
#include <cstdint>
#include "runtime/dvktypes.h"

struct ZPCharArray;

// Empties the calling thread's table, then gives each PDFDocEncoding byte that differs from Latin-1
// its Unicode text (from four-digit hexadecimal texts). 0, or the error code recorded while making
// a text (24 without a context). Run when a core context is created.
int zpInitPDFDocToUnicode();
int zpDocEncodingInit();  // the same
// Frees the texts of the 256 slots (nothing without a context); run when a core context ends.
void zpTermPDFDocToUnicode();
void zpDocEncodingFree();  // the same
// Stores at a code (0-255) the text of up to four groups of four hexadecimal digits, each one
// 16-bit unit; the stored text, or NULL (DVK_ERR_OUT_OF_RANGE for a code outside 0-255 or a bad
// digit, DVK_ERR_NO_MEMORY).
const ichar* zpSetPDFDocToUnicode(int code, const char* hex);
// The lowest code whose entry starts with the unit; -1 when none (a unit that stands for itself
// has no entry).
int zpUnicodeToPDFDoc(ichar unit);
// A new 16-bit text (caller frees) of a PDF text string: UTF-16BE after FE FF, else every byte
// through the table (a byte without an entry is itself). NULL on failure.
ichar* zpICharFromPDFDoc(const char* bytes, size_t count);
// A new character array (heap; caller frees) in which each character whose code has an entry
// becomes one character per unit of it (code and Unicode value set to the unit, the rest copied);
// an empty entry drops the character. NULL on failure.
ZPCharArray* zpCharArrayFromPDFDoc(const ZPCharArray* chars);
// The same, keeping each character's second value (the code of its font) as it was.
ZPCharArray* zpCharArrayFromPDFDocKeepCode(const ZPCharArray* chars);
// The calling thread's 256 slots (NULL without a context).
ichar** zpGetDocEncodingTable();
// The entry of a byte, or NULL when the byte stands for the Unicode character of the same value.
const ichar* zpPDFDocToUnicodeEntry(int code);
// One byte of PDFDocEncoding as a 16-bit unit, and back (a unit without a code gives 0x7F); these
// need no core context.
ichar zpPDFDocByteToUnicode(uint8_t byte);
uint8_t zpPDFDocByteFromUnicode(ichar unit);
