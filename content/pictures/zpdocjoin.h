// Joining files into one document: the pages of PDF files and portfolios in order, and picture files
// each put on a page of its own (a layer above the pages it copies and the pictures it places).
#pragma once
#include <cstdint>

struct ZPDoc;
struct ZPGState;

// Adds the image file as a page (a new last page, or page 0 when first is set). Needs the image
// insertion of the content layer: 26 while it is not there.
int zpDocAppendDocument(ZPDoc* doc, const char* imagePath, int first, ZPGState* graphicsState);
// A new page showing the picture file whole, after page position (before it when before is 1; 0 in
// a document without pages), of the picture's size at one point a pixel (a picture larger than the
// largest page, 14400 points a side, is scaled down to fit it, keeping its proportions). The new
// page's index goes to *outIndex when given. A picture that cannot be read leaves no page behind.
// 0 or the error code (DVK_ERR_UNEXPECTED_FORMAT for a file no picture reader takes).
int zpDocInsertImagePage(ZPDoc* doc, const char* imagePath, int32_t position, int before, int32_t* outIndex);
// A new document holding the pages of every file in order, or NULL with the error. Every 100 added
// pages the result is saved to a temporary file and reopened, so that the source files are
// released; the last such file is deleted when the result closes.
ZPDoc* zpDocJoinFiles(const char* const* paths, int32_t count, const char* templatePath,
                      ZPGState* graphicsState, int markEdited);
