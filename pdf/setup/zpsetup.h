// The engine's set-up of the per-thread core context (pdf/zpd.h): the object layer's part first,
// then what the layers above it add to the context: the operators of the content, font-program and
// CMap layers in the interpreter's table, the PDFDocEncoding table, the settings with the display
// colours, FreeType and the default enumerator of installed fonts. It stands above every layer it
// sets up, so none of them reaches up to it.
#pragma once

// Builds the calling thread's context, or raises its nesting level. 0 or an error code; after a
// failure the context stays attached at level 1 and zpdTerm frees it.
int zpdInit();
// Lowers the nesting level; the last call frees the context.
void zpdTerm();
// Registers every operator of the interpreter beyond the reader's (PostScript, calculator, content,
// font program and CMap operators) and sorts the table (used by zpdInit, after the reader's). 0, or
// the error of the failing registration (pdf/zpoptable.h).
int zpRegisterOperators();
