// Joining files into one document: the pages of PDF files and portfolios in order, and picture files
// each put on a page of its own (a layer above the pages it copies and the pictures it places).
#pragma once
#include <cstdint>

struct ZPDoc;
struct ZPGState;

// Adds the image file as a page (a new last page, or page 0 when first is set). Needs the image
// insertion of the content layer: 26 while it is not there.
int zpDocAppendDocument(ZPDoc* doc, const char* imagePath, int first, ZPGState* graphicsState);
// A new document holding the pages of every file in order, or NULL with the error. Every 100 added
// pages the result is saved to a temporary file and reopened, so that the source files are
// released; the last such file is deleted when the result closes.
ZPDoc* zpDocJoinFiles(const char* const* paths, int32_t count, const char* templatePath,
                      ZPGState* graphicsState, int markEdited);
