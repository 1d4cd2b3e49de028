// The engine's rich-text (RTF) reader: RTF bytes into plain 16-bit text and runs of the same
// character and paragraph format, the way the HTML run reader gives text and runs.
//
// It reads groups, control words with their parameters, \'hh bytes in the code page of the font
// (or of \ansicpg), \uN with the \ucN characters after it skipped, the font table (face names and
// the roman family) and the colour table; destinations that hold no text of the body (\*, \pict,
// \info, \stylesheet, headers, footers, field instructions ...) are skipped. Paragraph ends (\par,
// \row) give a line feed, line breaks (\line) a carriage return, \tab and \cell a tab.
//
// RTF is outside data: nesting, text, tables and names are bounded, numbers are clamped, and
// damaged input gives an error or the text read before the damage, never more. A surrogate \uN
// without its pair becomes U+FFFD.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One run of text of one format; a run never spans a change of format.
struct ZPRTFRun {
  int32_t first = 0, last = -1;   // inclusive indices into the text (16-bit units)
  uint16_t flags = 0;             // ZP_STYLED_* character bits, ZP_STYLED_ROMAN for a roman face
  int32_t sizeHalfPoints = 24;    // \fs
  int32_t riseHalfPoints = 0;     // \up (positive), \dn (negative)
  bool hasColour = false;         // false: the automatic colour (\cf0 or none)
  uint32_t colour = 0;            // 0xRRGGBB
  std::string font;               // face name (UTF-8), "" none
  // The paragraph's format where the run stands (what a paragraph end in the run closes).
  uint16_t alignment = 1;         // ZP_STYLED_ALIGN_*: \ql (or none) 1, \qc 2, \qr 4, \qj 8
  int32_t leftIndentTwips = 0;    // \li
  int32_t rightIndentTwips = 0;   // \ri
  int32_t firstIndentTwips = 0;   // \fi, the first line against the others
};

struct ZPRTFText {
  std::u16string text;
  std::vector<ZPRTFRun> runs;  // in text order, covering every unit of the text
};

// Bounds of the reader.
constexpr int kZPRTFMaxDepth = 256;             // nested groups
constexpr size_t kZPRTFMaxChars = size_t{1} << 20;  // units of text
constexpr size_t kZPRTFMaxTableEntries = 4096;  // fonts, colours
constexpr size_t kZPRTFMaxNameBytes = 256;      // a font's face name

// Reads size bytes of RTF into out (emptied first). 0 when the document was read (an end missing
// its closing braces counts as read); DVK_ERR_SYNTAX when the bytes do not start with "{\rtf";
// DVK_ERR_LIMIT_CHECK when a bound above was passed, out then holding the text read before;
// DVK_ERR_NO_MEMORY. Errors are recorded.
int zpRTFParseRuns(const char* data, size_t size, ZPRTFText* out);
