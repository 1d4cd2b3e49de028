// Splitting a document into new files of a given number of pages each; the document itself is
// not changed.
#pragma once
#include <cstdint>
#include <string>

struct DVKProgress;
struct ZPDoc;

// The number of parts a split of pageCount pages into parts of perPart pages makes (the last part
// takes what remains); 0 when perPart or pageCount is below 1.
int32_t zpDocSplitPartCount(int32_t pageCount, int32_t perPart);
// The file of one part: "FOLDER/BASE-FFF-LLL.pdf" with the 1-based first and last page, at least
// three digits each.
std::string zpDocSplitPartPath(const char* folder, const char* base, int32_t first, int32_t last);
// The progress of part (1-based) of parts: the whole part of 100 / parts * part, in single
// precision, as the split reports it.
int zpDocSplitPercent(int32_t part, int32_t parts);
// Writes the parts of doc into folder, named by zpDocSplitPartPath, in order. Before each part the
// progress (may be NULL) gets its percentage and "extracting pages F to L"; a cancel there ends
// the split with DVK_ERR_CANCEL. Stops at the first part that fails and returns its error; the
// parts written before stay. perPart below 1 is refused (DVK_ERR_INVALID_ARG) before anything is
// written, as is a document without pages. *written (may be NULL) counts only the files written.
int zpDocSplit(ZPDoc* doc, const char* folder, const char* base, int32_t perPart, DVKProgress* progress,
               int32_t* written);
