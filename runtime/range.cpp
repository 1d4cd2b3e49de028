// Page ranges typed by users.
#include "runtime/range.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"

namespace {

const int kMaxParsedParts = 24;
const size_t kMaxPartText = 98;
const size_t kMaxRangeText = 12;

int invalidPart(const char* part, size_t n) {
  // The part may end at a comma rather than a terminator, so it is copied to give %s a terminated
  // string.
  std::string text(part, n);
  DVKERR(DVK_ERR_SYNTAX, zpGStrTr("Invalid range component '%s'\n"), text.c_str());
  return DVK_ERR_SYNTAX;
}

int tooComplex() {
  DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", zpGStrTr("Range too complex"));
  return DVK_ERR_BUFFER_TOO_SMALL;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A 1-based page number (1 to 1,000,000) or "#" as a 0-based index; p moves past it.
bool readPage(const char*& p, const char* end, int32_t* page) {
  if (p < end && *p == '#') {
    p++;
    *page = DVK_RANGE_LAST_PAGE;
    return true;
  }
  if (p >= end || *p < '0' || *p > '9') return false;
  // Leaving the loop at the first value above 1,000,000 keeps number small, so a digit string of
  // any length cannot overflow it.
  int64_t number = 0;
  for (; p < end && *p >= '0' && *p <= '9'; p++) {
    number = number * 10 + (*p - '0');
    // Page 1,000,001 would become the index that stands for the last page.
    if (number > DVK_RANGE_LAST_PAGE) return false;
  }
  // Catches "0" and "000"; leading zeros are otherwise harmless, "007" giving index 6.
  if (number < 1) return false;
  *page = static_cast<int32_t>(number - 1);
  return true;
}

// Turns the last-page marker into a real index: in a 10-page document "#" becomes 9. With
// pageCount 0 it becomes -1, which dvkRangePageList rejects as out of range.
int32_t resolve(int32_t page, int32_t pageCount) { return page >= DVK_RANGE_LAST_PAGE ? pageCount - 1 : page; }

}  // namespace

// Reads only up to the first comma or the terminator, so dvkRangeParse can pass a pointer into the
// middle of its text. Both outputs may be null and are written only once the whole part has proved
// valid.
int dvkRangeParsePart(const char* part, int32_t* first, int32_t* last) {
  if (!part) return invalidPart("", 0);
  size_t n = strcspn(part, ",");
  const char* end = part + n;
  const char* p = part;
  while (p < end && isBlank(*p)) p++;
  int32_t a = 0, b = 0;
  // Tested before readPage, which accepts no leading '-'. Only blanks may follow the 1: "-12"
  // stops at the 2 and is invalid.
  if (end - p >= 2 && p[0] == '-' && p[1] == '1') {
    const char* q = p + 2;
    while (q < end && isBlank(*q)) q++;
    if (q != end) return invalidPart(part, n);
    a = 0;
    b = DVK_RANGE_LAST_PAGE;
  } else {
    if (!readPage(p, end, &a)) return invalidPart(part, n);
    // A lone page is a span of one, so "5" gives (4, 4) while "5 - 3" gives (4, 2), its order
    // kept.
    b = a;
    while (p < end && isBlank(*p)) p++;
    if (p < end && *p == '-') {
      p++;
      while (p < end && isBlank(*p)) p++;
      if (!readPage(p, end, &b)) return invalidPart(part, n);
      while (p < end && isBlank(*p)) p++;
    }
    // Anything left over makes the part invalid, as the second '-' in "1-2-3" does.
    if (p != end) return invalidPart(part, n);
  }
  if (first) *first = a;
  if (last) *last = b;
  return 0;
}

int dvkRangeParse(DVKPageRange* range, const char* text) {
  if (!range || !text) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkRangeParse: no range or text");
    return DVK_ERR_INVALID_ARG;
  }
  // Only the counters are reset; entries of parts at or beyond count keep their old contents and
  // must not be read. On a later error the range still holds the parts accepted before it.
  range->count = 0;
  range->highestLast = 0;
  range->span = 0;
  range->lowestFirst = DVK_RANGE_LAST_PAGE;
  const char* p = text;
  while (*p) {
    size_t n = strcspn(p, ",");
    // Blanks count towards the length, and this test precedes parsing, so an overlong part is
    // reported as too complex even when it is malformed too.
    if (n > kMaxPartText) return tooComplex();
    int32_t first = 0, last = 0;
    int rc = dvkRangeParsePart(p, &first, &last);
    if (rc) return rc;
    if (range->count >= kMaxParsedParts) return tooComplex();
    range->parts[range->count][0] = first;
    range->parts[range->count][1] = last;
    range->count++;
    if (first < range->lowestFirst) range->lowestFirst = first;
    if (last > range->highestLast) range->highestLast = last;
    p += n;
    // Stepping over the comma may reach the terminator, so "1," is accepted as one part, whereas
    // "1,,2" and ",1" contain an empty part and fail.
    if (*p == ',') p++;
  }
  return 0;
}

int dvkRangeParseNamed(DVKPageRange* range, const char* text) {
  // A null argument is handed on so that dvkRangeParse records the error.
  if (!range || !text) return dvkRangeParse(range, text);
  const char* p = text;
  while (isBlank(*p)) p++;
  if (!*p) {
    *range = DVKPageRange{};
    DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("Empty range"));
    return DVK_ERR_SYNTAX;
  }
  // "-1" reads as every page to a dialog that offers it, but typed as an argument it is far more
  // likely a slip for a page number.
  for (p = text; *p;) {
    size_t n = strcspn(p, ",");
    const char* a = p;
    const char* b = p + n;
    while (a < b && isBlank(*a)) a++;
    while (b > a && isBlank(b[-1])) b--;
    if (b - a == 2 && a[0] == '-' && a[1] == '1') return invalidPart(p, n);
    p += n;
    if (*p == ',') p++;
  }
  return dvkRangeParse(range, text);
}

int dvkRangeToText(char* out, size_t outSize, const DVKPageRange* range) {
  if (!out || outSize == 0) return tooComplex();
  out[0] = 0;
  if (!range) return 0;
  // The limit leaves room for the terminator, which is why both copies of size() + 1 bytes fit in
  // out.
  size_t limit = outSize - 1 < kMaxRangeText ? outSize - 1 : kMaxRangeText;
  std::string text;
  for (int32_t i = 0; i < range->count && i < DVK_RANGE_MAX_PARTS; i++) {
    int32_t first = range->parts[i][0], last = range->parts[i][1];
    std::string part = first >= DVK_RANGE_LAST_PAGE ? "#" : std::to_string(static_cast<int64_t>(first) + 1);
    if (last != first) part += "-" + (last >= DVK_RANGE_LAST_PAGE ? std::string("#") : std::to_string(static_cast<int64_t>(last) + 1));
    // The comma is joined to the part before measuring, so a part goes in whole or not at all.
    // Parts (0, 2) and (4, 4) give "1-3" and then ",5".
    if (!text.empty()) part = "," + part;
    if (text.size() + part.size() > limit) {
      memcpy(out, text.c_str(), text.size() + 1);
      return tooComplex();
    }
    text += part;
  }
  memcpy(out, text.c_str(), text.size() + 1);
  return 0;
}

int dvkRangeAddPart(DVKPageRange* range, int32_t first, int32_t last) {
  if (!range) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkRangeAddPart: no range");
    return DVK_ERR_INVALID_ARG;
  }
  // A negative count is refused as well, since it would index before the array.
  if (range->count < 0 || range->count >= DVK_RANGE_MAX_PARTS - 1) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "%s", zpGStrTr("Too many parts to range"));
    return DVK_ERR_LIMIT_CHECK;
  }
  if (range->count == 0) {  // a zero-filled record starts here
    range->lowestFirst = first;
    range->highestLast = last;
  }
  range->parts[range->count][0] = first;
  range->parts[range->count][1] = last;
  range->count++;
  if (first < range->lowestFirst) range->lowestFirst = first;
  if (last > range->highestLast) range->highestLast = last;
  // Adds the distance between the ends, not the number of pages: (2, 4) adds 2 and a single page
  // adds 0.
  range->span += first > last ? first - last : last - first;
  return 0;
}

int dvkRangeContains(int32_t page, int32_t pageCount, const DVKPageRange* range) {
  if (!range) return 0;
  // Bounding i by the array size as well as by count keeps the reads inside parts even if count is
  // too large.
  for (int32_t i = 0; i < range->count && i < DVK_RANGE_MAX_PARTS; i++) {
    int32_t a = resolve(range->parts[i][0], pageCount), b = resolve(range->parts[i][1], pageCount);
    if (a > b) {  // a reversed part ("5-3") covers the same pages as "3-5"
      int32_t t = a;
      a = b;
      b = t;
    }
    if (page >= a && page <= b) return 1;
  }
  return 0;
}

int32_t dvkRangePartLength(const DVKPageRange* range, int32_t i) {
  if (!range) return 0;
  if (i < 0 || i >= range->count || i >= DVK_RANGE_MAX_PARTS) return -1;
  int64_t a = range->parts[i][0], b = range->parts[i][1];
  // The last-page marker is not resolved here, as no page count is known: "4-#" is stored as (3,
  // 1000000) and gives 999998. The 64-bit operands keep the subtraction from overflowing.
  return static_cast<int32_t>((a > b ? a - b : b - a) + 1);
}

int32_t dvkRangeCountPages(const DVKPageRange* range) {
  if (!range) return 0;
  int64_t total = 0;
  for (int32_t i = 0; i < range->count && i < DVK_RANGE_MAX_PARTS; i++) total += dvkRangePartLength(range, i);
  // Summed in 64 bits and capped, so the result never wraps to a negative number.
  return total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

int32_t dvkRangePartFirst(const DVKPageRange* range, int32_t i) {
  if (!range) return 0;
  if (i < 0 || i >= range->count || i >= DVK_RANGE_MAX_PARTS) return -1;
  return range->parts[i][0];
}

int32_t dvkRangePartLast(const DVKPageRange* range, int32_t i) {
  if (!range) return 0;
  if (i < 0 || i >= range->count || i >= DVK_RANGE_MAX_PARTS) return -1;
  return range->parts[i][1];
}

int dvkRangePageList(const DVKPageRange* range, int32_t pageCount, int32_t** pages, int32_t* count) {
  // Cleared before any check, so every error return leaves a null list and a zero count.
  if (pages) *pages = nullptr;
  if (count) *count = 0;
  if (!range || !pages || !count) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkRangePageList: missing argument");
    return DVK_ERR_INVALID_ARG;
  }
  int32_t parts = range->count < DVK_RANGE_MAX_PARTS ? range->count : DVK_RANGE_MAX_PARTS;
  if (parts <= 0) {
    DVKERR(DVK_ERR_SYNTAX, zpGStrTr("Invalid range component '%s'\n"), "");
    return DVK_ERR_SYNTAX;
  }
  // Check every part first, so that the size is known and bounded by the document.
  int64_t total = 0;
  for (int32_t i = 0; i < parts; i++) {
    int32_t a = resolve(range->parts[i][0], pageCount), b = resolve(range->parts[i][1], pageCount);
    // Checking the two ends is enough, because every page between them then lies in the document
    // too. The message shows 1-based numbers, with 0 for a negative index.
    for (int32_t page : {a, b}) {
      if (page < 0 || page >= pageCount) {
        DVKERR(DVK_ERR_OUT_OF_RANGE, zpGStrTr("Page %d is outside the document (%d pages)"),
               page < 0 ? 0 : page + 1, pageCount < 0 ? 0 : pageCount);
        return DVK_ERR_OUT_OF_RANGE;
      }
    }
    total += (a > b ? a - b : b - a) + 1;
  }
  int32_t* list = static_cast<int32_t*>(dvkMalloc(static_cast<size_t>(total) * sizeof(int32_t), "Range pages"));
  if (!list) return DVK_ERR_NO_MEMORY;
  int64_t n = 0;
  for (int32_t i = 0; i < parts; i++) {
    int32_t a = resolve(range->parts[i][0], pageCount), b = resolve(range->parts[i][1], pageCount);
    int32_t step = a <= b ? 1 : -1;
    // The end test comes after the store, so a single-page part writes one entry and the last page
    // is included in either direction: "5-3" runs 4, 3, 2.
    for (int32_t page = a;; page += step) {
      list[n++] = page;
      if (page == b) break;
    }
  }
  *pages = list;
  *count = static_cast<int32_t>(n);
  return 0;
}

int dvkRangeParsePages(const char* text, int32_t pageCount, int32_t** pages, int32_t* count) {
  // Repeated here because a parse error returns before dvkRangePageList could clear the outputs.
  // Empty text parses successfully and is then refused there for having no parts.
  if (pages) *pages = nullptr;
  if (count) *count = 0;
  DVKPageRange range{};
  int rc = dvkRangeParse(&range, text);
  if (rc) return rc;
  return dvkRangePageList(&range, pageCount, pages, count);
}
