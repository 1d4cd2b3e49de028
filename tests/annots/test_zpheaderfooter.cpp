// Header and footer boxes: where each position puts its box inside the margins, its alignment
// letter, and freeing the settings' buffers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "annots/zpheaderfooter.h"
#include "document/dvkheaderitem.h"
#include "runtime/dvkbuffer.h"

namespace {

TEST(HeaderFooter, BoxAndLetterOfEveryPosition) {
  const ZPRect page{792, 0, 0, 612};  // top, left, bottom, right
  struct Case {
    int position;
    ZPRect box;  // top, left, bottom, right
    char letter;
  } cases[] = {
      // Margins: top 10, left 20, bottom 30, right 40.
      {3, {782, 172, 582, 572}, 'R'},
      {4, {782, 0, 582, 612}, 'C'},
      {5, {230, 20, 30, 420}, 'L'},
      {6, {230, 172, 30, 572}, 'R'},
      {7, {230, 0, 30, 612}, 'C'},
      {2, {782, 20, 582, 420}, 'L'},
      {0, {782, 20, 582, 420}, 'L'},
      {200, {782, 20, 582, 420}, 'L'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    DVKHeaderItem item{};
    item.position = static_cast<uint8_t>(c.position);
    item.marginTop = 10;
    item.marginLeft = 20;
    item.marginBottom = 30;
    item.marginRight = 40;
    ZPRect out{};
    ASSERT_EQ(zpHeaderFooterBox(&item, &page, &out), &out);
    EXPECT_FLOAT_EQ(out.top, c.box.top);
    EXPECT_FLOAT_EQ(out.left, c.box.left);
    EXPECT_FLOAT_EQ(out.bottom, c.box.bottom);
    EXPECT_FLOAT_EQ(out.right, c.box.right);
    EXPECT_EQ(zpHeaderFooterAlignLetter(c.position), c.letter);
  }
  DVKHeaderItem item{};
  EXPECT_EQ(zpHeaderFooterBox(&item, &page, nullptr), nullptr);
}

TEST(HeaderFooter, BottomRightOnLetterWithEvenMargins) {
  DVKHeaderItem item{};
  item.position = 6;
  item.marginTop = item.marginLeft = item.marginBottom = item.marginRight = 36;
  const ZPRect page{792, 0, 0, 612};
  ZPRect out{};
  zpHeaderFooterBox(&item, &page, &out);
  EXPECT_FLOAT_EQ(out.left, 176);
  EXPECT_FLOAT_EQ(out.right, 576);
  EXPECT_FLOAT_EQ(out.bottom, 36);
  EXPECT_FLOAT_EQ(out.top, 236);
}

TEST(HeaderFooter, FreeingTwiceFreesOnce) {
  DVKHeaderItem item{};
  item.textBuffer = dvkBufferCreateX();
  item.savedTextBuffer = dvkBufferCreateX();
  ASSERT_TRUE(item.textBuffer && item.savedTextBuffer);
  ASSERT_EQ(dvkBufferAppendStr(item.textBuffer, "Page [PAGENUM]"), 0);
  item.text = static_cast<char16_t*>(calloc(8, sizeof(char16_t)));
  zpHeaderFooterSettingsFree(&item);
  EXPECT_EQ(item.textBuffer, nullptr);
  EXPECT_EQ(item.savedTextBuffer, nullptr);
  EXPECT_EQ(item.text, nullptr);
  zpHeaderFooterSettingsFree(&item);  // a double free would abort under the sanitizer
  zpHeaderFooterSettingsFree(nullptr);
}

}  // namespace
