// Font lists and display lists: characters of text visuals recorded in their fonts' entries, text
// relinked to the list's fonts, one font's text shown.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "content/content_testutil.h"
#include "content/zptextvisual.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"

namespace {

// /F1 Helvetica (subset-tagged), /F2 Courier, /F3 the same Helvetica under another tag.
const std::vector<std::string> kFonts = {
    "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Helvetica >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /GHIJKL+Helvetica >>"};
const std::string kResources = "<< /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R >> >>";

class FontListVisuals : public ContentFileTest {
 protected:
  ZPVisual* list = nullptr;
  std::vector<ZPText*> texts;
  void SetUp() override {
    ContentFileTest::SetUp();
    // Helvetica at the bottom left, Courier beside it, Helvetica again at the top, then a path.
    list = loadContent("BT 3 Tr /F1 20 Tf 10 10 Td (ABA) Tj ET BT /F2 20 Tf 100 10 Td (C) Tj ET "
                       "BT /F3 20 Tf 10 170 Td (D) Tj ET 0 0 5 5 re f",
                       "0 0 200 200", kResources, kFonts);
    ASSERT_NE(list, nullptr);
    for (ZPVisual* v = list; v; v = zpVisualWalkNext(v))
      if (ZPText* t = zpVisualAsText(v)) texts.push_back(t);
    ASSERT_EQ(texts.size(), 3u);
  }
  ZPFontListEntry* entryOf(ZPFont* font, int32_t* index = nullptr) {
    int32_t count = 0;
    ZPFontListEntry* entries = zpDocGetFontList(doc, &count);
    int32_t at = zpFontListIndexOfFont(entries, count, font);
    if (index) *index = at;
    return at < 0 ? nullptr : &entries[at];
  }
};

TEST_F(FontListVisuals, MergingRecordsEachCharacterOnceInItsFontsEntry) {
  int32_t before = 0;
  zpDocGetFontList(doc, &before);
  ASSERT_EQ(before, 3);
  int32_t count = 0;
  ZPFontListEntry* merged = zpDocGetFontListX(doc, list, &count);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(count, 3);  // no font the list did not have
  int32_t at = -1;
  ASSERT_NE(entryOf(texts[0]->font, &at), nullptr);
  int32_t n = 0;
  ZPFontMappedChar* chars = zpFontListLoadICharArray(merged, at, &n);
  ASSERT_EQ(n, 2);  // A, B (A once)
  EXPECT_EQ(chars[0].value, u'A');
  EXPECT_EQ(chars[1].value, u'B');
  EXPECT_EQ(chars[0].font, texts[0]->font);
  free(chars);
}

TEST_F(FontListVisuals, RelinkingGivesTextTheListFontOfItsName) {
  // Without a list there is nothing to relink to.
  EXPECT_EQ(zpDocRelinkTextFonts(doc, list), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("No fonts in the document"), std::string::npos);
  dvkErrorClear();
  int32_t count = 0;
  ZPFontListEntry* entries = zpDocGetFontList(doc, &count);
  ASSERT_EQ(count, 3);
  ASSERT_NE(texts[0]->font, texts[2]->font);
  EXPECT_EQ(zpDocRelinkTextFonts(doc, list), 0);
  // Both Helvetica texts now use the first Helvetica entry of the list; Courier keeps its font.
  EXPECT_EQ(texts[0]->font, texts[2]->font);
  EXPECT_GE(zpFontListIndexOfFont(entries, count, texts[0]->font), 0);
  EXPECT_STREQ(entries[zpFontListIndexOfFont(entries, count, texts[1]->font)].name, "Courier");
}

TEST_F(FontListVisuals, HighlightingShowsOneFamilyInTheRectangle) {
  ZPRect bottom;
  bottom.left = 0;
  bottom.right = 200;
  bottom.bottom = 0;
  bottom.top = 60;
  ASSERT_NE(texts[0]->renderMode & ZPTEXT_RENDER_MODE_MASK, 0);
  ASSERT_EQ(zpDocHighlightFont(doc, "Helvetica", list, &bottom), 0);
  EXPECT_EQ(texts[0]->renderMode & ZPTEXT_RENDER_MODE_MASK, 0);  // filled
  EXPECT_EQ(texts[0]->header.hidden, 0);
  EXPECT_FLOAT_EQ(texts[1]->header.alpha, 0.2f);                 // other text in the rectangle
  EXPECT_EQ(texts[1]->header.hidden, 0);
  EXPECT_NE(texts[2]->header.hidden, 0);                         // outside it
  ZPVisual* last = zpVisualListGetLast(list);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->type, ZPVISUAL_PATH);
  EXPECT_NE(last->hidden, 0);
  EXPECT_EQ(zpDocHighlightFont(doc, nullptr, list, &bottom), DVK_ERR_INVALID_ARG);
}

}  // namespace
