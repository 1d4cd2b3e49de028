// Header and footer boxes: where each position puts its box inside the margins, its alignment
// letter, and freeing the settings' buffers; cutting a text into its field macros and the texts
// the fields become (page numbers, Bates numbers, document numbers), formats from the user read
// safely.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "annots/zpheaderfooter.h"
#include "document/dvkheaderitem.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/ichar.h"

#include <string>
#include <vector>

namespace {

// The box is 400 wide and 200 high, set against the margins of its own corner. For position 3, the
// top is 792 - 10 = 782 and the bottom 782 - 200 = 582, while the right is 612 - 40 = 572 and the
// left 572 - 400 = 172. Centred positions 4 and 7 span the page's full width, 0 to 612, so the
// side margins play no part in them. Positions 0 and 200 show that values outside the named ones
// fall back to the top left.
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
    // Zeroed afresh for each case, so nothing carries over from the position before.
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
  // With nowhere to write the box the call returns null; otherwise it hands back the pointer it
  // was given.
  DVKHeaderItem item{};
  EXPECT_EQ(zpHeaderFooterBox(&item, &page, nullptr), nullptr);
}

// With the four margins equal, the corner sums are easy to follow: right 612 - 36 = 576, left 576
// - 400 = 176, bottom 36, top 36 + 200 = 236.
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

// The first call must set each pointer to null as well as free it, because that is what lets the
// second call find nothing left to release.
TEST(HeaderFooter, FreeingTwiceFreesOnce) {
  DVKHeaderItem item{};
  item.textBuffer = dvkBufferCreateX();
  item.savedTextBuffer = dvkBufferCreateX();
  ASSERT_TRUE(item.textBuffer && item.savedTextBuffer);
  ASSERT_EQ(dvkBufferAppendStr(item.textBuffer, "Page [PAGENUM]"), 0);
  // The text has to be a heap block, since freeing the settings releases it along with the two
  // buffers.
  item.text = static_cast<char16_t*>(calloc(8, sizeof(char16_t)));
  zpHeaderFooterSettingsFree(&item);
  EXPECT_EQ(item.textBuffer, nullptr);
  EXPECT_EQ(item.savedTextBuffer, nullptr);
  EXPECT_EQ(item.text, nullptr);
  zpHeaderFooterSettingsFree(&item);  // a double free would abort under the sanitizer
  zpHeaderFooterSettingsFree(nullptr);
}

// Widens byte by byte, so it is right for ASCII only: a character of several UTF-8 bytes would
// become several units.
std::u16string u(const char* text) {
  std::u16string out;
  for (; *text; text++) out += static_cast<char16_t>(*text);
  return out;
}

std::vector<std::u16string> split(const char* text) {
  std::u16string wide = u(text);
  // Starting at -1 keeps the loop from running if the call leaves the count alone. The runs are
  // copied before they are freed, as the array and its strings go together.
  int32_t count = -1;
  ichar** runs = zpHeaderSplitTextIntoMacros(wide.c_str(), &count);
  std::vector<std::u16string> out;
  for (int32_t i = 0; runs && i < count; i++) out.emplace_back(runs[i]);
  zpHeaderRunsFree(runs, count);
  return out;
}

// Joined again in order, the runs give back the whole text, brackets included. A ']' with no '['
// before it is plain text, and empty brackets still make a run of their own.
TEST(HeaderFooter, TextsAreCutIntoPlainRunsAndMacros) {
  struct Case {
    const char* text;
    std::vector<const char*> runs;
  } cases[] = {
      {"Page [PAGENUM] of [PAGECOUNT]", {"Page ", "[PAGENUM]", " of ", "[PAGECOUNT]"}},
      {"no brackets", {"no brackets"}},
      {"[BATES]", {"[BATES]"}},
      {"end [PAGENUM", {"end ", "[PAGENUM"}},           // unclosed: a last plain run
      {"a [x [DATE] b", {"a ", "[x ", "[DATE]", " b"}},  // a second '[' turns the first into text
      {"]x[]", {"]x", "[]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::u16string> expected;
    for (const char* run : c.runs) expected.push_back(u(run));
    EXPECT_EQ(split(c.text), expected);
  }
  // The 7 shows that the call itself writes the zero. Empty text returns null and records error 1,
  // which is cleared so that it does not linger into later tests.
  int32_t count = 7;
  EXPECT_EQ(zpHeaderSplitTextIntoMacros(u"", &count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(dvkErrorGetCode(), 1);
  dvkErrorClear();
}

// A run counts as a field only if it matches whole: brackets, capitals and no space around it.
// Everything else, null included, is kind 0, plain text.
TEST(HeaderFooter, FieldKindsAreTheSixNamesExactly) {
  struct Case {
    const char16_t* run;
    int kind;
  } cases[] = {
      {u"[PAGENUM]", 1}, {u"[BATES]", 2},   {u"[DATE]", 3},     {u"[PAGECOUNT]", 4}, {u"[DOCCOUNT]", 5},
      {u"[DOCNUM]", 6},  {u"[pagenum]", 0}, {u"[PAGENUM", 0},   {u"PAGENUM", 0},     {u" [BATES]", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(zpHeaderFooterFieldKind(c.run), c.kind) << istrPrintable(c.run);
  EXPECT_EQ(zpHeaderFooterFieldKind(nullptr), 0);
}

// The numbers 7 and 12 are used up in order by each accepted %d. Conversions left as text use
// none, so the %d after "%s %n %x" still gets 7, and a third %d finds no number and stays as
// written.
TEST(HeaderFooter, NumberFormatsReadOnlyDecimalConversions) {
  struct Case {
    const char16_t* format;
    const char* text;
  } cases[] = {
      {u"%d", "7"},
      {u"Page %d of %d", "Page 7 of 12"},
      {u"%03d/%d", "007/12"},
      {u"%-4d|", "7   |"},
      {u"%+d", "+7"},
      {u"100%% %d", "100% 7"},
      // Anything but %d stays text: a format from a settings file never reads past its numbers.
      {u"%s %n %x %d", "%s %n %x 7"},
      {u"%d %d %d", "7 12 %d"},
      {u"%999999d", "%999999d"},
      {u"trailing %", "trailing %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ichar out[100];
    EXPECT_EQ(zpHeaderFooterFormatNumber(c.format, 7, 12, out, 100), 0);
    EXPECT_EQ(std::u16string(out), u(c.text));
  }
  // Four units hold three characters and the terminator, so "Page 7" is cut to "Pag" and the call
  // returns 1, with the output still terminated.
  ichar small[4];
  EXPECT_EQ(zpHeaderFooterFormatNumber(u"Page %d", 7, 12, small, 4), 1);
  EXPECT_EQ(std::u16string(small), u"Pag");
}

// The digits are a minimum width, so 1234567 keeps all seven at width 6. Zero or negative digits
// mean no padding, and a minus sign takes up one place of the width: -5 at width 4 is "-005".
TEST(HeaderFooter, BatesNumbersArePaddedToTheirDigits) {
  struct Case {
    const char* prefix;
    int digits;
    int number;
    const char* suffix;
    const char* text;
  } cases[] = {
      {"ABC", 6, 42, "-X", "ABC000042-X"},
      {"ABC", 6, 1234567, "", "ABC1234567"},
      {"", 0, 5, "", "5"},
      {"N", -3, 5, "", "N5"},
      {"", 4, -5, "", "-005"},
      {"", 1000000, 1, "", nullptr},  // digits from a settings file: bounded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    DVKHeaderItem item{};
    utf8toistr(item.batesPrefix, c.prefix);
    utf8toistr(item.batesSuffix, c.suffix);
    item.batesDigits = c.digits;
    item.batesNumber = c.number;
    ichar* text = dvkFieldMacroGenBatesNumber(&item);
    ASSERT_NE(text, nullptr);
    // A null expected text marks the case where only the length is checked, because the million
    // digits asked for must be cut down.
    if (c.text) EXPECT_EQ(std::u16string(text), u(c.text));
    else EXPECT_LE(istrlen(text), 70u);
    free(text);
  }
}

// Page and Bates fields are filled from the items, [DOCNUM] and [DOCCOUNT] from the run; an
// unknown bracketed name is kept as typed.
TEST(HeaderFooter, AnItemsTextBecomesThePagesText) {
  DVKHeaderItem items[2]{};
  utf8toistr(items[0].batesPrefix, "B");
  items[0].batesDigits = 3;
  items[0].batesNumber = 9;
  items[0].currentNumber = 2;
  items[0].pageCount = 3;
  std::u16string first = u"Page [PAGENUM] of [PAGECOUNT] [BATES]";
  std::u16string second = u"Doc [DOCNUM]/[DOCCOUNT] [UNKNOWN]";
  // These texts belong to the local strings, so the items must not be passed to
  // zpHeaderFooterSettingsFree, which would free memory it does not own.
  items[0].text = first.data();
  items[1].text = second.data();
  // The second item's own numbers are not used: the first item's settings serve every item.
  items[1].currentNumber = 50;
  ZPHeaderFooterRun run{};
  run.documentNumber = 2;
  run.documentCount = 4;
  ichar* text = zpHeaderFooterExpandText(items, 0, &run);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"Page 2 of 3 B009");
  free(text);
  text = zpHeaderFooterExpandText(items, 1, &run);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"Doc 2/4 [UNKNOWN]");
  free(text);
  // The user's page-number format serves the page count too.
  utf8toistr(items[0].pageNumberFormat, "-%d-");
  // The format is applied to each field by itself, giving "-2-" and "-3-", and leaves the Bates
  // number as it was.
  text = zpHeaderFooterExpandText(items, 0, &run);
  EXPECT_EQ(std::u16string(text), u"Page -2- of -3- B009");
  free(text);
}

// A destination ending in .pdf, in either case, is taken as the file itself. Otherwise it is a
// folder that gets the source's last path part, joined by a single slash whether or not the folder
// already ends in one.
TEST(HeaderFooter, TargetsAreTheNamedFileOrTheSourcesNameInTheFolder) {
  char out[64];
  ASSERT_EQ(zpHeaderFooterTarget("/in/a.pdf", "/out/b.PDF", out, sizeof out), 0);
  EXPECT_STREQ(out, "/out/b.PDF");
  ASSERT_EQ(zpHeaderFooterTarget("/in/a.pdf", "/out", out, sizeof out), 0);
  EXPECT_STREQ(out, "/out/a.pdf");
  ASSERT_EQ(zpHeaderFooterTarget("a.pdf", "/out/", out, sizeof out), 0);
  EXPECT_STREQ(out, "/out/a.pdf");
  // The size passed is 16 although the array holds 64, which forces the error without any risk of
  // overrunning it.
  EXPECT_EQ(zpHeaderFooterTarget("/in/a.pdf", "/a/very/long/folder/name/that/does/not/fit/in/the/buffer", out, 16),
            DVK_ERR_BUFFER_TOO_SMALL);
  dvkErrorClear();
}

}  // namespace
