// The comparison attached to a document: the other file of a comparison opened beside it (the
// comparison document), the mode it was compared in, the document of difference pictures
// (appearance mode: the base of the comparison document), the text differences (text mode) and
// the per-page result of the run. The attachment belongs to the document: closing the document
// closes the comparison document, its base document and its differences.
#pragma once
#include <cstdint>
#include <vector>

#include "analysis/dvkcompare.h"

struct ZPDoc;

enum { ZPDOC_COMPARISON_PATH_SIZE = 512 };

// Opens path as the comparison document of doc in mode (DVK_COMPARE_PIXELS or DVK_COMPARE_TEXT),
// closing the one attached before. basePath (may be null): the document of difference pictures,
// opened as the comparison document's base; in appearance mode it is a file the comparison made,
// registered as a temporary file of doc (deleted when doc closes). differences (may be null) are
// taken over by the comparison document. 0, or the error: the open error of path (nothing
// attached), or of basePath (the comparison document stays attached without a base); a path
// longer than ZPDOC_COMPARISON_PATH_SIZE - 1 is refused with DVK_ERR_INVALID_ARG.
int zpDocOpenComparison(ZPDoc* doc, const char* path, int32_t mode, const char* basePath,
                        std::vector<ZPDifference>* differences);
// Closes the comparison document and opens it again with the same path, mode, base path,
// differences and result. 0 or the error; DVK_ERR_INVALID_ARG without a comparison document.
int zpDocReloadComparison(ZPDoc* doc);
// Closes the comparison document (with its base and differences); the mode becomes 0.
void zpDocCloseComparisonDoc(ZPDoc* doc);

bool zpDocHasComparisonDoc(ZPDoc* doc);
ZPDoc* zpDocGetComparisonDoc(ZPDoc* doc);
int32_t zpDocGetComparisonMode(ZPDoc* doc);
// The comparison document's path; null when none.
const char* zpDocGetComparisonPath(ZPDoc* doc);
// The base document of a comparison document (null when none).
ZPDoc* zpDocGetComparisonBase(ZPDoc* comparison);
// The base document's path copied into buffer (512 bytes); empty text and null when none.
const char* zpDocGetComparisonBasePath(ZPDoc* comparison, char buffer[ZPDOC_COMPARISON_PATH_SIZE]);
// Attaches another comparison document (borrowed from the caller from now on owned by doc) and
// gives back the old one, which the caller then owns (its base and differences go with it).
ZPDoc* zpDocSwapComparisonDoc(ZPDoc* doc, ZPDoc* comparison);

// The comparison document's differences (null when none); with detach the caller owns them.
std::vector<ZPDifference>* zpDocTakeDifferences(ZPDoc* comparison, int detach);
// Its records in page order and their count (null and 0 when none).
const ZPDifference* zpDocGetDifferences(ZPDoc* comparison, int32_t* count);
void zpDocFreeDifferences(ZPDoc* comparison);
// The first record of the page (0-based) and how many records of that page follow from it; null
// and 0 when the page has none.
const ZPDifference* zpPageGetDifferences(ZPDoc* comparison, int32_t pageIndex, int32_t* count);

// The result of the run kept with the comparison document for the views (its per-page
// percentages replace those kept before); null when none.
void zpDocSetComparisonResult(ZPDoc* comparison, const DVKCompareJob& job);
const DVKCompareJob* zpDocGetComparisonResult(ZPDoc* comparison);

// The close hook of the analysis layer: a document that closes takes its comparison with it, and a
// comparison document its base and differences.
void zpDocComparisonClosing(ZPDoc* doc);
