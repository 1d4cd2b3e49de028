// PDFDocEncoding, the 8-bit encoding of text strings outside content streams: the calling thread's
// byte-to-Unicode table in the core context, and single-byte conversion both ways.
#pragma once
#include <cstdint>
#include "runtime/dvktypes.h"

// Empties the calling thread's table, then gives each PDFDocEncoding byte that differs from Latin-1
// its Unicode text. 0, or the error code recorded while making a text (24 without a context).
int zpDocEncodingInit();
// Frees the texts of the 256 slots (nothing without a context).
void zpDocEncodingFree();
// The calling thread's 256 slots (NULL without a context).
ichar** zpGetDocEncodingTable();
// The entry of a byte, or NULL when the byte stands for the Unicode character of the same value.
const ichar* zpPDFDocToUnicodeEntry(int code);
// One byte of PDFDocEncoding as a 16-bit unit, and back (a unit without a code gives 0x7F); these
// need no core context.
ichar zpPDFDocByteToUnicode(uint8_t byte);
uint8_t zpPDFDocByteFromUnicode(ichar unit);
