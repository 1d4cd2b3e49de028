// Marked content and the text-mapping services of the page content layer: the thread's
// PDFDocEncoding-to-Unicode table and the boolean literals of the interpreter.
#pragma once
#include <cstdint>
#include "runtime/dvktypes.h"

struct ZPParseContext;
struct ZPObj;

// Empties the calling thread's table, then gives each PDFDocEncoding byte that differs from Latin-1
// its Unicode text. 0, or the error code recorded while making a text (24 without a context).
int zpDocEncodingInit();
// Frees the texts of the 256 slots (nothing without a context).
void zpDocEncodingFree();
// The entry of a byte, or NULL when the byte stands for the Unicode character of the same value.
const ichar* zpPDFDocToUnicodeEntry(int code);
// One byte of PDFDocEncoding as a 16-bit unit, and back (a unit without a code gives 0x7F); these
// need no core context.
ichar zpPDFDocByteToUnicode(uint8_t byte);
uint8_t zpPDFDocByteFromUnicode(ichar unit);

// "true" and "false": push the boolean.
int zpfTrue(ZPParseContext* context, ZPObj* op);
int zpfFalse(ZPParseContext* context, ZPObj* op);

struct ZPDict;
// For a dictionary whose Type is OCG or OCMD: marks it "Is_OCG", links it to the current top layer
// as its "Parent" (stopping when it is already on the stack) and pushes it (100 at most). 1, or 0
// for other dictionaries.
int zpMCPushLayer(ZPParseContext* context, ZPDict* dict);
