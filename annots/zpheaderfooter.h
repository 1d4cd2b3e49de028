// Headers, footers and Bates numbers: where a header or footer box lies on a page, the field
// macros of its text and the texts they become, stamping them on the pages of a document as one
// form per page, and stamping a run of files with numbers that go on from file to file.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runtime/ichar.h"
#include "runtime/zpmatrix.h"

struct DVKHeaderItem;
struct ZPDoc;

// Box sizes: side boxes are 400 points wide, centred ones span the page; every box is 200 high.
constexpr float ZP_HEADER_BOX_WIDTH = 400.0f;
constexpr float ZP_HEADER_BOX_HEIGHT = 200.0f;

// The box of the settings' position on the page box (the page's CropBox) inside its margins, into
// out; returns out (NULL when out or the settings are NULL).
ZPRect* zpHeaderFooterBox(const DVKHeaderItem* settings, const ZPRect* pageBox, ZPRect* out);
// 'R' for positions 3 and 6, 'C' for 4 and 7, 'L' for every other.
char zpHeaderFooterAlignLetter(int position);
// Frees the two buffers and the text and clears their pointers; the record stays. NULL accepted.
void zpHeaderFooterSettingsFree(DVKHeaderItem* settings);

// ---- Field macros ---------------------------------------------------------------------------------
enum {
  ZP_HEADER_FIELD_TEXT = 0,
  ZP_HEADER_FIELD_PAGENUM = 1,
  ZP_HEADER_FIELD_BATES = 2,
  ZP_HEADER_FIELD_DATE = 3,
  ZP_HEADER_FIELD_PAGECOUNT = 4,
  ZP_HEADER_FIELD_DOCCOUNT = 5,
  ZP_HEADER_FIELD_DOCNUM = 6,
};

// The text cut into plain runs and "[MACRO]" runs (brackets kept); each run and the array are heap
// blocks (zpHeaderRunsFree). NULL with error 1 for an empty text.
ichar** zpHeaderSplitTextIntoMacros(const ichar* text, int32_t* count);
void zpHeaderRunsFree(ichar** runs, int32_t count);
// The field kind of a run (ZP_HEADER_FIELD_*): one of the six macro names exactly, else 0.
int zpHeaderFooterFieldKind(const ichar* run);

// The item's page-number format filled with number and count into out (outSize units, always
// terminated). The format is the user's: only %d conversions (with flags and a width up to 20)
// and %% are read, the first %d taking the number and the second the count; anything else is
// copied as it stands, so no format can reach past its arguments. 0, or 1 when out was too small
// (the text is cut).
int zpHeaderFooterFormatNumber(const ichar* format, int32_t number, int32_t count, ichar* out, size_t outSize);
// Prefix, the Bates number zero-padded to the item's digits (not padded at 0 or less), suffix: a
// new heap text, NULL when out of memory.
ichar* dvkFieldMacroGenBatesNumber(const DVKHeaderItem* first);

// State of one stamping run: the document being stamped (from 1) and the documents of the run.
struct ZPHeaderFooterRun {
  int32_t documentNumber;
  int32_t documentCount;
  float opacity;        // of the stamp, 0 < opacity <= 1; 0 counts as opaque
  int32_t pagesStamped; // over the run
};

// The text of a field of that kind for the current page, from the first item's settings and the
// run; a new heap text (a plain run's own text for kind 0 is not made here: NULL).
ichar* zpHeaderFooterFieldText(const DVKHeaderItem* first, int kind, const ZPHeaderFooterRun* run);
// The item's whole text for the current page, every macro replaced (the first item gives the
// numbers and formats); a new heap text, NULL with the error.
ichar* zpHeaderFooterExpandText(const DVKHeaderItem* items, int32_t index, const ZPHeaderFooterRun* run);

// ---- Stamping -----------------------------------------------------------------------------------
// Takes every header and footer stamp off the page (the drawings of forms marked DravikHeader and
// their resource names); *removed counts them. 0 or the error code.
int zpHeaderFooterRemove(ZPDoc* doc, int32_t pageIndex, int32_t* removed);
// Stamps the items on the pages of the first item's range and subset, each page with a form of
// its own named "DravikFormH-" and its index, replacing an earlier stamp; the Bates number grows
// by one for every page stamped. 0, DVK_ERR_CANCEL, or the error code (pages stamped before it
// keep their stamp).
int zpHeaderFooterStampDoc(ZPDoc* doc, DVKHeaderItem* items, int32_t count, ZPHeaderFooterRun* run);

// Where a stamped file is written: output itself when it ends in ".pdf", else the source's name in
// the folder output. Into out (size bytes); 0 or DVK_ERR_BUFFER_TOO_SMALL.
int zpHeaderFooterTarget(const char* source, const char* output, char* out, size_t size);
// Opens the file, stamps it and saves it to its target, which is replaced only by a complete
// file. 0 or the error code.
int dvkHeaderFooterStampFile(const char* path, DVKHeaderItem* items, int32_t count, const char* output,
                             ZPHeaderFooterRun* run);

// One file of a run that was not stamped.
struct ZPHeaderFooterFailure {
  char* path;       // heap copy
  int32_t code;
  char* message;    // heap copy of the recorded error
};
// What a run did: files stamped and the files that failed, for the user to see.
struct ZPHeaderFooterReport {
  int32_t stamped;
  int32_t failureCount;
  ZPHeaderFooterFailure* failures;
};
void zpHeaderFooterReportFree(ZPHeaderFooterReport* report);

// Stamps every file in order with one run (document numbers and the Bates number go on from file
// to file); a file that cannot be read or stamped goes into the report (and the trace), uses up no
// numbers, and the run goes on. 0, DVK_ERR_CANCEL when the user cancelled, or the error code of the
// first file that failed (the report lists them all).
int dvkHeaderFooterAddToFiles(DVKHeaderItem* items, int32_t count, const char* const* paths, int32_t fileCount,
                              const char* output, float opacity, ZPHeaderFooterReport* report);
