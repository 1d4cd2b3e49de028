// Document comparison: two PDF files compared page by page, by their pictures (each page of both
// rendered at 150 dpi and compared pixel by pixel, the differences drawn as the pages of a
// comparison document) or by their text (the lines of each page compared character by character,
// each difference kept with its rectangle, its text and the runs of differing positions).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/ichar.h"
#include "runtime/zpmatrix.h"

struct DVKProgress;
struct ZPSaveOptions;

enum : int32_t { DVK_COMPARE_PIXELS = 0, DVK_COMPARE_TEXT = 1 };
// Error of a mode the run does not know.
enum { DVK_COMPARE_ERR_MODE = 31 };

// One difference of a text comparison.
struct ZPDifference {
  ZPRect rect;              // the second document's line (widened), or a line left over on one side
  int32_t pageIndex;        // from 0
  std::u16string text;      // the second line's units up to the shorter length, or a left-over line
  std::vector<std::pair<int32_t, int32_t>> ranges;  // (start, count) runs of differing positions
  uint8_t wholeParagraph;   // the line has no counterpart
  uint8_t lengthDiffers;
};

struct DVKCompareJob {
  DVKProgress* progress = nullptr;  // may be null
  const char* path1 = nullptr;
  const char* path2 = nullptr;
  int32_t mode = DVK_COMPARE_PIXELS;
  uint8_t ignoreImages = 0;
  uint8_t ignoreText = 0;
  uint8_t textOnly = 0;          // text mode: only character codes are compared
  const char* outputPath = nullptr;   // pixels: the comparison document (none: not written)
  const char* basePath = nullptr;     // its base document (null: the new-document template)
  float resolution = 150;        // pixels: dots per inch of the renders
  // Results.
  std::vector<float> percentages;        // per compared page: mean absolute difference x 100
  std::vector<int64_t> differingPixels;  // per compared page: pixels that differ in any channel
  std::vector<int64_t> pixels;           // per compared page
  int32_t compared = 0;
  float average = 0;             // over the pages compared
  int32_t written = 0;           // a comparison document was written
  ZPSaveOptions* saveOptions = nullptr;
  std::vector<ZPDifference> differences;  // text mode, in page order
};

// Opens both files and compares them in the job's mode. 0, the open error of either file, the
// error of a render, picture or save, the cancel code, or DVK_COMPARE_ERR_MODE.
int dvkCompareRun(DVKCompareJob* job);

// The text comparison of two lines' units (exposed for tests): appends a difference when the
// lengths differ or a position differs. sameAt(i) tells whether position i agrees beyond its unit.
struct DVKCompareLine {
  std::u16string text;
  std::vector<float> sizes;      // font size of each unit
  ZPRect rect;
};
void dvkCompareLines(const DVKCompareLine& a, const DVKCompareLine& b, int32_t page, bool textOnly,
                     std::vector<ZPDifference>* out);
