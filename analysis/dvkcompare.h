// Document comparison: two PDF files compared page by page, by their pictures (each page of both
// rendered at 150 dpi and compared pixel by pixel, the differences drawn as the pages of a
// comparison document) or by their text (the paragraphs of each page's text boxes compared
// character by character, each difference kept with its rectangle, its text and the runs of
// differing positions; where a paragraph's lines break plays no part).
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
  ZPRect rect;              // the second document's paragraph (widened), or one left over on one side
  int32_t pageIndex;        // from 0
  std::u16string text;      // the second paragraph's units up to the shorter length, or a left-over one
  std::vector<std::pair<int32_t, int32_t>> ranges;  // (start, count) runs of differing positions
  uint8_t wholeParagraph;   // the paragraph has no counterpart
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

// One 16-bit unit of a paragraph's text with what its character looks like.
struct DVKCompareItem {
  char16_t unit = 0;
  uint16_t code = 0;             // the character's code in its font
  float size = 0;                // font size
  uint8_t fills = 1, strokes = 0;
  uint32_t fill = 0, stroke = 0; // RGB values of the colours it paints with
  std::string font;              // the font's name
  uint8_t wrap = 0;              // the space where a line wraps (no character: its code is not compared)
};
struct DVKCompareParagraph {
  std::vector<DVKCompareItem> items;
  ZPRect rect;                   // union of its lines
  std::u16string text() const;
};
// The comparison of two paragraphs (exposed for tests): appends a difference when the lengths
// differ or a position differs. Two positions differ by their units or codes, and unless textOnly
// by fill or stroke use, a size more than 0.1 apart, the font name (tidied, any case) or the
// colour painted with.
void dvkCompareParagraphs(const DVKCompareParagraph& a, const DVKCompareParagraph& b, int32_t page, bool textOnly,
                          std::vector<ZPDifference>* out);
