// The save of a whole document: the driver that prepares a document, runs the writer
// (pdf/zpserialise.h) over its objects and writes the cross-reference section and trailer. It reads
// the whole document (pages and their content, fonts to subset, security, portfolios), so it stands
// above those layers; the layers below it save through the hooks it installs in the writer
// (zpSaveInstall, at the engine's set-up).
#pragma once
#include <cstdint>
#include "pdf/zpserialise.h"

// Installs the save's hooks in the writer (ZPSaveHooks). Any number of calls.
void zpSaveInstall();
// What zpSerialise, zpSerialiseRewritePage and zpDocMarkReachable run.
int zpSaveDocument(const char* path, ZPDoc* doc, int option1, int option2, int option3, int option4,
                   int option5, ZPSaveOptions* options, int option6);
int zpSaveRewritePage(ZPPage* page, int option1);
int zpSaveMarkReachable(ZPDoc* doc);

// The number of objects the document's last save left out because they could not be read or
// written (0 before any save).
int32_t zpSerialiseGetOmitted(const ZPDoc* doc);
// The references of the objects the document's last save left out, in the order of the
// cross-reference table: up to max of them into refs; returns how many there are.
int32_t zpSerialiseListOmitted(const ZPDoc* doc, uint32_t* refs, int32_t max);
// For each of count references of objects the last save left out, the first page (0-based) whose
// dictionary reaches it (through its resources, contents, annotations...; not through its parent
// or other pages), or -1 when no page does, into pages.
void zpSerialiseOmittedPages(ZPDoc* doc, const uint32_t* refs, int32_t count, int32_t* pages);

// ---- Header, cross-reference section and trailer --------------------------------------------
// Writes the version line, the PDF/A comment, updates the Info dictionary (ModDate, the
// application's keys and Creator), writes the Encrypt dictionary and refreshes the entry count.
// Creates the context on path when context is NULL. The context, or NULL with the error (a context
// created here is freed; a given one is left to the caller).
ZPSerialiser* zpSerialiseHeader(ZPSerialiser* context, const char* path, ZPDoc* doc);
// Info: ModDate, DVKAppName, DVKAppVersion, DVKAppPlatform and the application's name in Creator.
int zpSerialiseDocInfo(ZPSerialiser* context);
// The next unused object number after written record index (0 when none).
int32_t zpSerialiseNextFree(ZPSerialiser* context, int32_t record);
// Puts the trailer keys (Size, Info, Root, Prev for a signature update, ID, Encrypt) into dict.
int zpSerialiseTrailer(ZPSerialiser* context, ZPDict* dict);
int zpSerialiseXRefTable(ZPSerialiser* context);
int zpSerialiseXRefStream(ZPSerialiser* context);
// Writes the cross-reference section and trailer, flushes the file to the disk and puts it in the
// target's place (unless the context is marked to discard it), restores hidden catalog entries and
// frees the context. With keepPages 0 the edit counts of loaded pages are cleared. 0 or the error.
int zpSerialiseXRef(ZPSerialiser* context, int keepPages);

// ---- Save driver -----------------------------------------------------------------------------
// Runs a save on a context made by zpSerialiserCreate; always consumes the context.
int zpSerialiseRun(ZPSerialiser* context);
// With more than 500 pages, switches the thread's optimise and tidy-resources settings off.
void zpSerialiseDisableOptimise(ZPDoc* doc);
// Prepares every page for writing; an edited page is written again by zpSerialiseRewritePage.
// 0 or the error that stopped it.
int zpDocPreparePages(ZPDoc* doc, int option1, ZPSaveOptions* options);
// Removes ExtGState, Font, XObject and ColorSpace resources that refer to missing objects (free or
// not in the table) or are of the wrong kind; one whose object is there but cannot be read stays
// for the writer to leave out and report. 0 or an error code.
int zpDocTidyPageResourceTypes(ZPPage* page);
// Without PDF/A mode: the file stops claiming PDF/A. The PDF/A identification (the part and
// conformance properties, as attributes or elements) leaves the catalog's XMP metadata, which is
// then held in memory unfiltered with its true length; the rest of the packet, the output intents
// and the pages' transparency groups stay. Metadata that cannot be decoded is left as it is. 0 or
// an error code.
int zpDocRemovePDFAClaim(ZPDoc* doc);
// Whether the stream being written is encrypted with AES.
int zpSerialiseStreamUsesAES(ZPSerialiser* context, ZPStream* stream);
