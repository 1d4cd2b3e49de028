// PDF/A conversion: a save in PDF/A mode turns the document in memory into a PDF/A document before
// it is written (annotations, actions, optional content, embedded files, fonts and images made
// compliant, an sRGB output intent added) and gives the file its XMP metadata. What cannot be made
// compliant fails the save with a message that names the rule, so that no file claims PDF/A and
// breaks it.
#pragma once
#include <cstdint>
#include <string>

#include "pdf/zpserialise.h"

struct ZPDoc;

// Error of a document the conversion cannot make compliant (the message names the rule).
enum { ZPPDFA_ERR_RULE = 35 };

// The part and conformance letter a PDF/A mode declares: 4 is 2B, 5 is 2U, 7 is 3B, 8 is 3U, any
// other non-zero value 1B.
void zpPDFAGetPart(int32_t mode, int32_t* part, char* conformance);

// Converts the document for the thread's PDF/A mode (zpGetSavePDFA). For part 1 what the pages
// draw with transparency is drawn into opaque pictures by the engine's rasteriser (the render and
// inline-image callbacks of the editor are not needed and may be null); transparency left where
// no picture can take its place (an annotation's appearance) fails the conversion naming it. An
// encrypted document is refused with 35 before anything changes; any other failure leaves the
// changes made so far in memory. 0 or the error.
int zpDocConvertToPDFA(ZPDoc* doc, ZPPdfaRenderFn render, ZPPdfaInlineImageFn inlineImage, void* editorDoc);

// Builds the XMP packet of the document's Info for the mode and stores it, uncompressed, as the
// catalog's Metadata; Info dates and texts it had to clean are written back. 0 or the error.
int zpDocAddPDFAMetaData(ZPDoc* doc);

// Whether the catalog's OutputIntents holds a dictionary whose S contains "PDFA" in any case.
int zpDocHasPDFAOutputIntent(ZPDoc* doc);

// The XMP text of a PDF date ("D:20240101120000" gives "2024-01-01T12:00:00Z", "+01'30'" gives
// "+01:30"); *fixed is the PDF date to write back when the given one lacks a time zone or cannot
// be read (then the current time). Exposed for tests.
std::string zpPDFAXMPDate(const char* pdfDate, std::string* fixed);
// Text escaped for XML character data and attribute values (all five reserved characters).
std::string zpPDFAEscapeXML(const std::string& text);
