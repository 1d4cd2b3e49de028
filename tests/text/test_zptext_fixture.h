// A page loaded from a content stream that shows text in one small test font (/F1), and the text
// visuals it holds.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/content_testutil.h"
#include "content/zpvisual.h"
#include "runtime/diag.h"
#include "text/zptext.h"

class TextPageTest : public ContentFileTest {
 protected:
  // The media box of the pages show loads.
  std::string mediaBox = "0 0 600 300";

  // A TrueType font without a program: 'A' 500 units wide, 'B' 250, the space 250 (WinAnsi).
  static std::string testFont() {
    return "<< /Type /Font /Subtype /TrueType /BaseFont /TestFont /FirstChar 32 /LastChar 66 /Widths [250 "
           "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 500 250] /Encoding /WinAnsiEncoding"
           " /FontDescriptor << /Type /FontDescriptor /FontName /TestFont /Flags 32 /FontBBox [0 -250 1000 750]"
           " /ItalicAngle 0 /Ascent 750 /Descent -250 /CapHeight 700 /StemV 80 >> >>";
  }

  // Loads a page of the content (extra objects numbered from 5 on) and gives its text visuals.
  std::vector<ZPText*> showAll(const std::string& content, const std::vector<std::string>& extra = {}) {
    loadContent(content, mediaBox, "<< /Font << /F1 " + testFont() + " >> >>", extra);
    EXPECT_EQ(status, 0) << dvkErrorGetMessage();
    return runs();
  }
  // The first text visual of such a page; NULL when it has none.
  ZPText* show(const std::string& content, const std::vector<std::string>& extra = {}) {
    std::vector<ZPText*> all = showAll(content, extra);
    return all.empty() ? nullptr : all[0];
  }

  // The text visuals of the page as they stand, depth first.
  std::vector<ZPText*> runs() {
    std::vector<ZPText*> out;
    for (ZPVisual* v = page ? page->head->next : nullptr; v; v = zpVisualWalkNext(v))
      if (ZPText* t = zpVisualAsText(v)) out.push_back(t);
    return out;
  }
};
