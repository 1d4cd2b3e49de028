// A rectangle of the current page exported on its own: the on-page table box writes what lies in
// it (tables, text, pictures) to an HTML, RTF or text file through a normal export run with its
// settings changed for the region and put back afterwards.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct DVKExportPrefs;
struct DVKExportRun;
struct ZPDoc;

// Puts back the settings a region export changes (ignoreText, outputFormat, retainLayout,
// filePerPage, preserveLineBreaks, renderPage, imageFormat) from a saved copy.
void orvaloRestoreSettings(DVKExportPrefs* prefs, const DVKExportPrefs* copy);
// "%s%02d-%02d": the document's file name without folder and extension, the 1-based page and the
// region number.
std::string orvaloRegionFileName(int32_t regionNumber, int32_t page, const char* documentPath);
// Exports the region rect (page points, y upwards) of run->firstPage and the pages after it
// (pageCount pages, at most to the document's last) in prefs->outputFormat into the file
// run->outputFolder/run->outputName. The settings are put back on every path. 0 or the error.
int orvaloExportTableRegion(DVKExportRun* run, const ZPRect* rect, int32_t regionNumber, int32_t pageCount,
                            ZPDoc* zpDoc);
// The text of the region over the run's page range: the DOCUMENT markup around each page's PAGE
// markup around the items that lie in the region. A new text (free()), or NULL with the error.
ichar* orvaloTableRegionText(DVKExportRun* run, const ZPRect* rect);
// Writes the region's text into the file at path (replacing it only when complete). 0 or the error.
int orvaloWriteTableRegion(DVKExportRun* run, const std::string& path, const ZPRect* rect);
