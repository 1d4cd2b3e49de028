// Clipboard rich text to the styled records a paste inserts: what each character and paragraph end
// takes from the RTF's formats, and clipboard data that is no usable RTF giving no records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/zpcolour.h"
#include "edit/zprtfread.h"
#include "gui/view/teclipboard_format.h"
#include "runtime/diag.h"

namespace {

// A record as text: the character, b i s _ ^ u r for its flags (or the alignment code after a
// '=' on a paragraph end), @size, +rise, #fill, and indents [start,first,end] on paragraph ends.
std::string describe(const ZPStyledChar& r) {
  char buffer[96];
  std::string out;
  if (r.character == 10) out = "\\n";
  else if (r.character == 13) out = "\\r";
  else if (r.character == 9) out = "\\t";
  else if (r.character < 128) out = char(r.character);
  else out = "U+" + std::to_string(unsigned(r.character));
  if (r.character == 10) {
    out += "=" + std::to_string(r.flags);
    snprintf(buffer, sizeof buffer, "[%g,%g,%g]", r.startIndent, r.firstLineOffset, r.endIndent);
    return out + buffer;
  }
  const char* bits = "bis_^ur";
  std::string flags;
  for (int i = 0; i < 7; i++)
    if (r.flags & (1 << i)) flags += bits[i];
  if (!flags.empty()) out += "/" + flags;
  snprintf(buffer, sizeof buffer, "@%g", r.size);
  out += buffer;
  if (r.rise != 0) snprintf(buffer, sizeof buffer, "%+g", r.rise), out += buffer;
  if (r.fill.kind) snprintf(buffer, sizeof buffer, "#%06X", zpColourGetRGBValue(nullptr, &r.fill)), out += buffer;
  if (r.stroke.kind) out += "!stroke";
  return out;
}

std::string pasted(const std::string& rtf) {
  std::vector<ZPStyledChar> records;
  if (!TEClipboardRTFToStyleChars(rtf.data(), rtf.size(), nullptr, &records)) return "(none)";
  EXPECT_EQ(records.back().character, 0);
  std::string out;
  for (size_t i = 0; i + 1 < records.size(); i++) out += (out.empty() ? "" : " ") + describe(records[i]);
  return out;
}

TEST(TEClipPasteRTF, CharactersAndParagraphEndsTakeTheirFormats) {
  const struct {
    const char* rtf;
    const char* records;
  } cases[] = {
      // Size in half-points, the automatic colour black, every character effect and the roman face.
      {R"({\rtf1{\fonttbl{\f0\froman Times;}{\f1 Arial;}}\f1\fs48 a\b b\i\ul\strike c\plain\f0\sub d\super e})",
       "a@24#000000 b/b@24#000000 c/bisu@24#000000 d/_r@12#000000 e/^r@12#000000"},
      // Rises, the colour table, and a character after a paragraph end taking its own format again.
      {R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green128\blue255;}\cf1\up6 x\dn4\cf2 y\par\cf0\up0 z})",
       "x@12+3#FF0000 y@12-2#0080FF \\n=1[0,0,0] z@12#000000"},
      // A paragraph end: its alignment code in the flags and its indents in points; a line break 13.
      {R"({\rtf1\qc\li720\ri360\fi-180 a\line b\par\pard\qr r\par\qj j\par\ql l\par})",
       "a@12#000000 \\r@12#000000 b@12#000000 \\n=2[36,-9,18] r@12#000000 \\n=4[0,0,0] j@12#000000 \\n=8[0,0,0] "
       "l@12#000000 \\n=1[0,0,0]"},
      {R"({\rtf1 \tab x})", "\\t@12#000000 x@12#000000"},
      // No usable rich text: no records, and the paste takes the plain text.
      {"plain text", "(none)"},
      {"{\\rtf1{\\*\\generator only a destination;}}", "(none)"},
  };
  for (const auto& c : cases) EXPECT_EQ(pasted(c.rtf), c.records) << c.rtf;
}

TEST(TEClipPasteRTF, ClipboardBytesEndAtAZeroByteAndTooMuchTextGivesNoRecords) {
  // Programs end clipboard text with a zero byte; what follows it is not read.
  const std::string ended("{\\rtf1 ab\0{\\b cd}}", 18);
  EXPECT_EQ(pasted(ended), "a@12#000000 b@12#000000");

  std::string rtf = "{\\rtf1 ";
  rtf.append(300000, 'x');
  rtf += "}";
  std::vector<ZPStyledChar> records;
  EXPECT_FALSE(TEClipboardRTFToStyleChars(rtf.data(), rtf.size(), nullptr, &records));
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_LIMIT_CHECK);
  EXPECT_TRUE(records.empty());
}

}  // namespace
