// Text lines built by hand on a loaded page: characters are copies of one character shown by the
// content stream, given their own codes; control characters are in the document's control font.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/content_testutil.h"
#include "content/zptextvisual.h"
#include "fonts/zpsysfonts.h"
#include "text/zptlgalley.h"
#include "text/zptext.h"
#include "text/zptline.h"

class TextLineTest : public ContentFileTest {
 protected:
  ZPText* model = nullptr;
  ZPFont* control = nullptr;
  ZPFont* font = nullptr;
  std::vector<ZPTLine*> made;  // lines live in the page's pool; their character buffers do not

  // A symbolic font read through its ToUnicode map: every code from 32 to 255 is 500 units wide
  // and reads as ASCII; code 128 reads as the two letters x and y, code 173 as a soft hyphen.
  static std::string fontDict() {
    std::string widths;
    for (int c = 32; c <= 255; c++) widths += "500 ";
    return "<< /Type /Font /Subtype /TrueType /BaseFont /TestFont /FirstChar 32 /LastChar 255 /Widths [" + widths +
           "] /ToUnicode 5 0 R /FontDescriptor << /Type /FontDescriptor /FontName"
           " /TestFont /Flags 4 /FontBBox [0 -250 1000 750] /ItalicAngle 0 /Ascent 750 /Descent -250"
           " /CapHeight 700 /StemV 80 >> >>";
  }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ContentFileTest::SetUp());
    std::string cmap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def 1 begincodespacerange"
        " <00> <FF> endcodespacerange 2 beginbfchar <80> <00780079> <AD> <00AD> endbfchar 1 beginbfrange <20>"
        " <7E> <0020> endbfrange endcmap CMapName currentdict /CMap defineresource pop end end";
    std::string stream = "<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream";
    ZPVisual* first = loadContent("BT /F1 10 Tf 100 200 Td (A) Tj ET", "0 0 300 300",
                                  "<< /Font << /F1 " + fontDict() + " >> >>", {stream});
    ASSERT_EQ(status, 0) << dvkErrorGetMessage();
    for (ZPVisual* v = first; v && !model; v = zpVisualWalkNext(v)) model = zpVisualAsText(v);
    ASSERT_NE(model, nullptr);
    font = model->font;
    control = zpDocCreateControlFont(doc);
    ASSERT_NE(control, nullptr) << dvkErrorGetMessage();
  }

  void TearDown() override {
    // Lines outside any galley are not freed with the page: their buffers go here.
    for (ZPTLine* l : made) zpTLClearGalleyLines(l);
    ContentFileTest::TearDown();
  }

  // Keeps a line made outside the fixture (a copy, a detached box) for the clearing at the end.
  ZPTLine* keep(ZPTLine* l) {
    if (l) made.push_back(l);
    return l;
  }

  // A character of the code in the page's pool, not yet on the page.
  ZPText* ch(int code, bool isControl = false) {
    ZPText* t = zpTextCopy(page->visPool, model);
    EXPECT_NE(t, nullptr);
    zpVisualSetNext(&t->header, nullptr);
    zpVisualSetPrev(&t->header, nullptr);
    t->chars->count = 1;
    t->chars->chars[0].code = uint16_t(code);
    if (isControl) t->font = control;
    return t;
  }

  // A line of the text: '\n' is a paragraph mark, '\r' a line break, '\1' a provisional mark;
  // linked after the given line.
  ZPTLine* line(const std::string& text, ZPTLine* after = nullptr, ZPTextGalley* galley = nullptr) {
    ZPTLine* l = keep(zpTLCreate(page));
    EXPECT_NE(l, nullptr);
    l->galley = galley ? galley : (after ? after->galley : nullptr);
    for (unsigned char c : text) {
      bool isControl = c == '\n' || c == '\r' || c == '\1';
      EXPECT_EQ(zpTLPutCharPtr(l, l->count, &ch(c, isControl)->header), 0);
    }
    zpTLLink(after, l);
    return l;
  }

  // A chain of lines, one per text.
  std::vector<ZPTLine*> chain(const std::vector<std::string>& texts) {
    std::vector<ZPTLine*> lines;
    for (const std::string& t : texts) lines.push_back(line(t, lines.empty() ? nullptr : lines.back()));
    return lines;
  }

  static std::u16string text(ZPTLine* l) {
    ichar* s = zpTLGetText(l);
    std::u16string out = s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : u"(null)";
    free(s);
    return out;
  }
};
