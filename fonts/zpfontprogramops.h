// The interpreter operators that font programs use: eexec and closefile switch an embedded Type 1
// program into and out of its encrypted part, StandardEncoding pushes the standard encoding, and a
// bare WMode in a CMap program reads as a literal name.
#pragma once
#include <cstddef>
#include "pdf/zpfobject.h"

// file eexec: continues reading the file through the decrypting feed of its encrypted part.
int zpEexecOp(ZPParseContext* context, ZPObj* op);
// file closefile: ends the encrypted part and returns to the file that ran eexec.
int zpCloseFileOp(ZPParseContext* context, ZPObj* op);
// StandardEncoding: a new array of the 256 StandardEncoding names (.notdef where there is none).
int zpStandardEncodingOp(ZPParseContext* context, ZPObj* op);
// WMode: pushes the name WMode.
int zpWModeOp(ZPParseContext* context, ZPObj* op);

// The decrypting feeds eexec made on this thread that are still open: a run that reads a program
// notes the mark before and releases from it after, so a program that never reaches its closefile
// leaves nothing behind.
size_t zpEexecFeedsMark();
void zpEexecFeedsRelease(size_t mark);
