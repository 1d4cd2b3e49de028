// Copies of selected text: the character buffer, and the HTML written for the clipboard (its spans,
// paragraphs and scripts, escaping, and that an independent HTML parser reads it cleanly).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "content/zpcolour.h"
#include "edit/test_zptlselect_attribs_fixture.h"
#include "edit/zptlcopy.h"
#include "fonts/zpfont.h"
#include "pdf/zpfdict.h"
#include "runtime/dvkbuffer.h"
#include "runtime/ichar.h"
#include "text/zpstyle.h"
#include "text/zptldecorate.h"
#include "tool_testutil.h"

namespace {

class TextCopy : public TextAttribsTest {
 protected:
  std::string html(ZPTLSelect* s) {
    std::unique_ptr<ZPTLCopy, SelFreer> copy(zpTLCopy(s));
    EXPECT_NE(copy, nullptr);
    ichar* h = zpTLCopyToHTML(copy.get(), doc);
    EXPECT_NE(h, nullptr);
    char* utf8 = h ? istrtoUTF8Alloc(h) : nullptr;
    std::string out = utf8 ? utf8 : "";
    free(utf8);
    free(h);
    return out;
  }
};

const std::string kSpan = "<span style = \"font-family: TestFont;font-size: 10px;color: #000000;\">";

TEST_F(TextCopy, CharBufferHoldsTheCopiedCharactersAndSpaces) {
  std::vector<ZPTLine*> c = placedChain({"ab", "cd\n"});
  Sel s(zpTLSelectRange(c[0], 1, c[1], 0));
  DVKBuffer* b = zpTLSelectGetCharBuffer(s.get());
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(dvkBufferGetLength(b), int64_t(3 * sizeof(void*)));
  auto** entries = reinterpret_cast<ZPVisual**>(dvkBufferGetData(b));
  EXPECT_EQ(entries[0], c[0]->chars[1]);
  EXPECT_EQ(entries[1], nullptr);  // the wrapped line end reads as a space
  EXPECT_EQ(entries[2], c[1]->chars[0]);
  dvkBufferFree(b);
}

TEST_F(TextCopy, ParagraphsSpansAndScripts) {
  // Each paragraph opens its own span even when nothing changed; the last one is closed once.
  std::vector<ZPTLine*> c = placedChain({"ab\n", "cd"});
  Sel two(zpTLSelectRange(c[0], 0, c[1], 1));
  EXPECT_EQ(html(two.get()), "<p>" + kSpan + "ab</span></p>\n<p>" + kSpan + "cd</span></p>");

  // Subscript, then superscript straight after it, then plain text: scripts sit inside their
  // span, and sizes are the nominal ones.
  ZPTLine* l = placed("xyzw\r", nullptr, 100);
  script(l->chars[1], -1);
  script(l->chars[2], 1);
  Sel s(zpTLSelectRange(l, 0, l, 4));
  EXPECT_EQ(html(s.get()), "<p>" + kSpan + "x</span>" + kSpan + "<sub>y</sub></span>" + kSpan + "<sup>z</sup></span>" +
                               kSpan + "w<br></span></p>");
}

TEST_F(TextCopy, SizesRoundAndColoursAreHex) {
  ZPTLine* l = placed("ab", nullptr, 100);
  ZPText* a = zpVisualAsText(l->chars[0]);
  ZPText* b = zpVisualAsText(l->chars[1]);
  a->fontSize = 11.5f;
  b->fontSize = 10.4f;
  zpColourSetRGBValue(&b->fillColour, 0xFF0000);
  Sel s(zpTLSelectRange(l, 0, l, 1));
  EXPECT_EQ(html(s.get()),
            "<p><span style = \"font-family: TestFont;font-size: 12px;color: #000000;\">a</span>"
            "<span style = \"font-family: TestFont;font-size: 10px;color: #FF0000;\">b</span></p>");
}

TEST_F(TextCopy, MarkupInTheTextIsEscapedAndTheDocumentParses) {
  if (!have("xmllint")) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  const std::string text = "<b> & \"x\" 'y'";
  ZPTLine* l = placed(text + "\n");
  ZPFont* bold = named("TestFont-Bold");
  ZPFont* italic = named("TestFont-Italic");
  for (int i = 0; i < 3; i++) zpVisualAsText(l->chars[i])->font = bold;  // <b>
  zpVisualAsText(l->chars[4])->font = italic;                            // &
  script(l->chars[7], 1);                                                // x
  ZPTextDecoration under{};
  zpTDSetOn(&under, ZPTD_UNDER, 1);
  ZPText* underlined = zpVisualAsText(l->chars[8]);
  underlined->decorations = &under;  // "
  Sel s(zpTLSelectRange(l, 0, l, int32_t(text.size()) - 1));
  std::string h = html(s.get());
  underlined->decorations = nullptr;
  EXPECT_NE(h.find("font-weight: bold;"), std::string::npos) << h;
  EXPECT_NE(h.find("font-style: italic;"), std::string::npos) << h;
  EXPECT_NE(h.find("<sup>x</sup>"), std::string::npos) << h;
  EXPECT_NE(h.find("<U>&quot;</U>"), std::string::npos) << h;
  EXPECT_NE(h.find("&lt;b&gt;</span>"), std::string::npos) << h;
  EXPECT_EQ(h.find("<b>"), std::string::npos) << h;

  TempDir dir;
  writeFile(dir.file("copy.html"), "<html><body>" + h + "</body></html>");
  ToolRun check = run("xmllint --html --noout " + q(dir.file("copy.html")));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out, "");
  ToolRun body = runStdout("xmllint --html --xpath 'string(//body)' " + q(dir.file("copy.html")));
  EXPECT_EQ(body.status, 0);
  EXPECT_EQ(body.out, text + "\n");  // xmllint ends its answer with a line feed
}

}  // namespace
