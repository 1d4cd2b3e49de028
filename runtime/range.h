// Page ranges typed by users ("1-3,5,#") and the lists of pages they select.
#pragma once
#include <cstddef>
#include <cstdint>

// A page index that stands for the last page of the document.
enum : int32_t { DVK_RANGE_LAST_PAGE = 1000000 };
enum { DVK_RANGE_MAX_PARTS = 50 };

// A set of page spans. Indexes are 0-based; DVK_RANGE_LAST_PAGE stands for the last page. A
// zero-filled record is an empty range.
struct DVKPageRange {
  int32_t parts[DVK_RANGE_MAX_PARTS][2];  // (first, last); a typed "5-3" is kept reversed
  int32_t count;
  int32_t lowestFirst;                     // 1,000,000 when parsing starts
  int32_t highestLast;                     // 0 when parsing starts
  int32_t span;                            // sum of |first - last| over parts added with dvkRangeAddPart
};

// Parses a range text: parts separated by ','; each part is a 1-based page number, two numbers
// joined by '-' (blanks allowed around them), "#" for the last page (also as the second number) or
// "-1" for all pages. 0, or DVK_ERR_SYNTAX "Invalid range component" (a part that is not one of
// those, page 0, a number above 1,000,000) or DVK_ERR_BUFFER_TOO_SMALL "Range too complex" (a part
// over 98 characters, over 24 parts). An empty text gives an empty range.
int dvkRangeParse(DVKPageRange* range, const char* text);
// As dvkRangeParse, for a range typed where every part must name its pages (a command line): the
// "-1" shorthand for every page is DVK_ERR_SYNTAX "Invalid range component '-1'", and an empty (or
// blank) text DVK_ERR_SYNTAX "Empty range".
int dvkRangeParseNamed(DVKPageRange* range, const char* text);
// One part (up to its end or a ','): 0, or 12 as above.
int dvkRangeParsePart(const char* part, int32_t* first, int32_t* last);
// The range as 1-based text ("1-3,5", "4-#") in at most min(12, outSize - 1) characters; 0, or
// DVK_ERR_BUFFER_TOO_SMALL "Range too complex" when it does not fit (out then holds the parts that
// fitted).
int dvkRangeToText(char* out, size_t outSize, const DVKPageRange* range);
// Appends a part; 0, or DVK_ERR_LIMIT_CHECK "Too many parts to range" when 49 parts are held.
int dvkRangeAddPart(DVKPageRange* range, int32_t first, int32_t last);
// 1 when the 0-based page lies in a part of the range for a document of pageCount pages; 0 otherwise
// and for a NULL range. A reversed part covers the pages between its ends.
int dvkRangeContains(int32_t page, int32_t pageCount, const DVKPageRange* range);
// Pages of part i as stored (|last - first| + 1); the sum over all parts; the stored ends.
// 0 for a NULL range, -1 for an index outside the parts.
int32_t dvkRangePartLength(const DVKPageRange* range, int32_t i);
int32_t dvkRangeCountPages(const DVKPageRange* range);
int32_t dvkRangePartFirst(const DVKPageRange* range, int32_t i);
int32_t dvkRangePartLast(const DVKPageRange* range, int32_t i);

// The pages a range selects in a document of pageCount pages, as 0-based indexes in the order of its
// parts (a reversed part "5-3" gives 4, 3, 2; a page named twice comes twice). *pages is a new array
// (free with free()), *count its length. 0, or the error: DVK_ERR_INVALID_ARG (NULL argument),
// DVK_ERR_SYNTAX or DVK_ERR_BUFFER_TOO_SMALL from parsing, DVK_ERR_SYNTAX for an empty range,
// DVK_ERR_OUT_OF_RANGE "Page %d is outside the document (%d pages)" when a part names a page beyond
// the last, DVK_ERR_NO_MEMORY out of memory. On failure *pages is NULL and *count 0.
int dvkRangePageList(const DVKPageRange* range, int32_t pageCount, int32_t** pages, int32_t* count);
// dvkRangeParse followed by dvkRangePageList.
int dvkRangeParsePages(const char* text, int32_t pageCount, int32_t** pages, int32_t* count);
