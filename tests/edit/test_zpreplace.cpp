// Replacement in text lines: the text of a selection replaced (and undone), a one-line replacement
// placed by its alignment in reflow mode Text, formatted characters, a field's own options, and
// the option names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "edit/test_zptlselect_fixture.h"
#include "content/zpcolour.h"
#include "edit/zpreplace.h"
#include "edit/zptlselect_attribs.h"
#include "edit/zptlselect_set.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "text/zpstyle.h"
#include "text/zptldecorate.h"

namespace {

// Replaces and formats selected characters in small galleys through a ZPReplaceInfo, then reads
// the result back from the line, the selection and the info's output fields. replace() runs
// zpTLSelectReplace between an undo begin and an end mark, so a single undo() has to take back
// whatever the call changed. The info is owned by a unique_ptr whose deleter is zpReplaceInfoFree.
// Options set in it stay there for the next call, so a test sets back by hand what a later step
// must not see. The last tests read a field's own options and convert option names without
// replacing anything.
struct InfoFreer {
  void operator()(ZPReplaceInfo* info) const { zpReplaceInfoFree(info); }
};
using Info = std::unique_ptr<ZPReplaceInfo, InfoFreer>;

class TextReplace : public TextSelectTest {
 protected:
  // Shared by the replace() calls of one test. gtest builds a new fixture object for each test, so
  // no option reaches another test.
  Info info{zpReplaceInfoCreate()};

  // zpTLSelectReplace as one undo step.
  int replace(ZPTLSelect* s) {
    // EXPECT and not ASSERT, since a fatal assertion needs a function returning void. The end mark
    // is set after a failed replacement too, so that no step stays open, and the caller gets the
    // replacement's own result code.
    EXPECT_EQ(zpSelectUndoBegin(select, "Replace Text"), 0);
    int rc = zpTLSelectReplace(s, info.get());
    zpSelectUndoEndMark(select);
    return rc;
  }

  // The e entry of the text matrix is its horizontal translation, so this is where the character
  // starts, in points.
  static float penX(ZPVisual* v) { return zpVisualAsText(v)->matrix.e; }
  static ZPText* at(ZPTLine* l, int i) { return zpVisualAsText(l->chars[i]); }

  // An installed font of a family with a bold face, or NULL.
  ZPFont* sans() { return zpSystemFindFont(doc, "DejaVuSans"); }
  // Callers look for the family with find() == 0, so a name with anything in front of the family
  // does not count as a match.
  static std::string fontName(const ZPText* t) {
    char name[256] = "";
    zpFontGetName(t->font, name, sizeof name);
    return name;
  }
};

// Each format change of a replacement, on the new text or on the selection in place, and undoing
// the replacement's one step takes it away again.
struct FormatCase {
  // Also steers the checks: a name containing "fill" expects no reflow, and "family", "font" or a
  // name starting with "bold" expects the galley's fontChanged flag. Renaming a case can change
  // what is tested.
  const char* name;
  bool inSans;    // the line is set in an installed family first
  bool withText;  // "two" becomes "XYZ"; otherwise "two" is formatted in place
  std::function<void(ZPReplaceInfo*, ZPFont* sans)> configure;
  // Asked of one character at a time. It must be false before the replacement and for the
  // neighbours afterwards, so a predicate that holds for plain text fails at the first check.
  std::function<bool(ZPText*)> applied;
};

TEST_F(TextReplace, EachFormatChangeIsMadeAndUndoneInOneStep) {
  // Static, because the lambda below takes its address without a capture, which the language
  // allows only for a variable with static storage.
  static ZPColour red{};
  zpColourSetRGB(&red, 1, 0, 0);
  red.useMark = -3;
  const FormatCase cases[] = {
      {"family", false, false, [](ZPReplaceInfo* i, ZPFont*) { i->familyName = "DejaVu Sans"; },
       [](ZPText* t) { return fontName(t).find("DejaVu") == 0; }},
      {"font", false, false, [](ZPReplaceInfo* i, ZPFont* f) { i->font = f; },
       [](ZPText* t) { return fontName(t).find("DejaVu") == 0; }},
      {"bold", true, false, [](ZPReplaceInfo* i, ZPFont*) { i->weight = 1; },
       [](ZPText* t) { return zpTextIsBold(&t->header) == 1 && zpTextIsItalic(&t->header) == 0; }},
      {"bold italic", true, false, [](ZPReplaceInfo* i, ZPFont*) { i->weight = 3; },
       [](ZPText* t) { return zpTextIsBold(&t->header) == 1 && zpTextIsItalic(&t->header) == 1; }},
      {"fill colour", false, false, [](ZPReplaceInfo* i, ZPFont*) { i->fillColour = &red; },
       [](ZPText* t) { return t->fillColour.kind == ZP_CS_DEVICE_RGB && t->fillColour.components[0] == 1; }},
      {"no fill", false, false, [](ZPReplaceInfo* i, ZPFont*) { i->fillNone = 1; },
       [](ZPText* t) { return !zpVisualIsFilled(&t->header); }},
      {"letter spacing", false, true,
       [](ZPReplaceInfo* i, ZPFont*) {
         i->letterSpacingSet = 1;
         i->letterSpacing = 100;  // thousandths of the 10-point size
       },
       [](ZPText* t) { return std::fabs(t->charSpacing - 1.0f) < 1e-4f; }},
      {"word spacing", false, true,
       [](ZPReplaceInfo* i, ZPFont*) {
         // Thousandths of the font size again: 50 / 1000 * 10 points gives the 0.5 expected below.
         i->wordSpacingSet = 1;
         i->wordSpacing = 50;
       },
       // The spacing the user set; the line's layout decides where it shows.
       [](ZPText* t) { return std::fabs(t->ownWordSpacing - 0.5f) < 1e-4f; }},
      {"horizontal scale", false, true,
       [](ZPReplaceInfo* i, ZPFont*) {
         i->horizScaleSet = 1;
         i->horizScale = 80;
       },
       [](ZPText* t) { return t->horizontalScale == 80; }},
      // Spacing goes with a format change in place too.
      {"size and scale", false, false,
       [](ZPReplaceInfo* i, ZPFont*) {
         i->fontSize = 12;
         i->horizScaleSet = 1;
         i->horizScale = 80;
       },
       [](ZPText* t) { return t->fontSize == 12 && t->horizontalScale == 80; }},
  };
  // Looked up before the loop, so a missing font skips the whole table, including the colour and
  // spacing cases that do not use it.
  ZPFont* installed = sans();
  if (!installed) GTEST_SKIP() << "DejaVu Sans is not installed";
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    ZPTLine* l = placed("one two three\n");
    ZPTextGalley* g = box({l});
    if (c.inSans) {
      // The newline is the last character, so count - 2 ends the range just before it: "one two
      // three\n" has 14 characters and the range is 0 to 12.
      Sel all(zpTLSelectRange(l, 0, l, l->count - 2));
      int any = 0;
      // A step of its own, so that the undo() further down takes back the replacement alone and
      // leaves the line in the installed family.
      ASSERT_EQ(zpSelectUndoBegin(select, "setup"), 0);
      ASSERT_EQ(zpTLSelectSetFont(all.get(), installed, 0, 0, &any), 0);
      zpSelectUndoEndMark(select);
      ASSERT_EQ(any, 1);
    }
    // Indices 4 to 6 are "two". Seeing the predicate false here proves that a later true comes
    // from the replacement.
    for (int i = 4; i <= 6; i++) ASSERT_FALSE(c.applied(at(l, i))) << i;
    Info made(zpReplaceInfoCreate());
    ZPReplaceInfo* one = made.get();
    // replace() reads the fixture's info, so the fresh one is swapped in and the fixture's waits
    // in made until the swap at the end of the pass. Without a fresh info the options of earlier
    // cases would add up. The raw pointer follows the object, not its holder, and so stays right
    // after the swap.
    std::swap(info, made);
    // As long as "two", so indices 4 to 6 and the neighbours 3 and 7 mean the same with and
    // without new text.
    if (c.withText) one->text = u"XYZ";
    c.configure(one, installed);
    Sel s(zpTLSelectRange(l, 4, l, 6));
    ASSERT_EQ(replace(s.get()), 0) << dvkErrorGetMessage();
    EXPECT_EQ(text(l), c.withText ? u"one XYZ three\n" : u"one two three\n");
    // Colours repaint in place; everything else asks for the text to be laid out again.
    const bool colour = std::strstr(c.name, "fill") != nullptr;
    EXPECT_EQ(one->reflowNeeded, colour ? 0 : 1);
    for (int i = 4; i <= 6; i++) EXPECT_TRUE(c.applied(at(l, i))) << i;
    // A change of font or face marks the galley for the refit after the run.
    const bool fontChange = !std::strcmp(c.name, "family") || !std::strcmp(c.name, "font") ||
                            !std::strncmp(c.name, "bold", 4);
    EXPECT_EQ(g->fontChanged, fontChange ? 1 : 0);
    // The spaces on both sides of the word lie outside the selection and must keep their format.
    EXPECT_FALSE(c.applied(at(l, 3)));
    EXPECT_FALSE(c.applied(at(l, 7)));
    ASSERT_TRUE(undo());
    EXPECT_EQ(text(l), u"one two three\n");
    for (int i = 3; i <= 7; i++) EXPECT_FALSE(c.applied(at(l, i))) << i;
    std::swap(info, made);
  }
}

TEST_F(TextReplace, AWeightOrFamilyTheFontsLackIsAnErrorWithItsName) {
  ZPTLine* l = placed("ab\n");
  box({l});
  Sel s(zpTLSelectRange(l, 0, l, 1));
  // Bold can be simulated; an italic face cannot.
  info->weight = 2;
  EXPECT_EQ(replace(s.get()), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_STREQ(dvkErrorGetMessage(), "Some of the characters are unavailable in the target font weight: Italic");
  // Takes the weight request back, so that the second error comes from the family name alone.
  info->weight = -1;
  info->familyName = "NoSuchFamilyAnywhere";
  EXPECT_EQ(replace(s.get()), 50);
  EXPECT_STREQ(dvkErrorGetMessage(), "Some of the characters are unavailable in the target font family");
  // Neither refused call may have left the first character in another font.
  EXPECT_EQ(zpVisualAsText(l->chars[0])->font, font);
}

TEST_F(TextReplace, TheTextOfASelectionIsReplacedAndUndoneInOneStep) {
  ZPTLine* l = placed("one two three\n");
  box({l});
  Sel s(zpTLSelectRange(l, 4, l, 6));
  ASSERT_EQ(selText(s.get()), u"two");
  // Kept across the replacement for two checks: its font is compared with that of the new
  // characters, and undo has to put this same object back, not a copy of it.
  ZPVisual* oldT = l->chars[4];
  info->text = u"seventy";
  ASSERT_EQ(replace(s.get()), 0) << dvkErrorGetMessage();
  EXPECT_EQ(text(l), u"one seventy three\n");
  // The selection now covers the new text, which is recorded as one change and needs a reflow.
  EXPECT_EQ(selText(s.get()), u"seventy");
  EXPECT_EQ(s->length, 7);
  ASSERT_EQ(zpReplaceInfoChangeCount(info.get()), 1);
  EXPECT_EQ(zpReplaceInfoGetChange(info.get(), 0)->kind, ZPREPLACE_CHANGE_TEXT);
  EXPECT_EQ(zpReplaceInfoGetChange(info.get(), 0)->index, -1);
  // With one change recorded only index 0 exists; asking past the end gives null.
  EXPECT_EQ(zpReplaceInfoGetChange(info.get(), 1), nullptr);
  EXPECT_EQ(info->reflowNeeded, 1);
  // The new characters are made like the last one they replace.
  EXPECT_EQ(zpVisualAsText(l->chars[4])->font, zpVisualAsText(oldT)->font);

  ASSERT_TRUE(undo());
  EXPECT_EQ(text(l), u"one two three\n");
  EXPECT_EQ(l->chars[4], oldT);
}

TEST_F(TextReplace, AnEmptyTextDeletesAndASelectionAcrossLinesIsReplaced) {
  std::vector<ZPTLine*> c = placedChain({"alpha beta ", "gamma delta\n"});
  box(c);
  // 6 to 9 is "beta" without the spaces around it. Both stay, so "alpha" is followed by two
  // spaces.
  Sel word(zpTLSelectRange(c[0], 6, c[0], 9));
  // An empty string deletes the selection, whereas text left unset keeps the characters and only
  // formats them.
  info->text = u"";
  ASSERT_EQ(replace(word.get()), 0) << dvkErrorGetMessage();
  EXPECT_EQ(chainText(c[0]), u"alpha  |gamma delta\n|");
  EXPECT_EQ(word->length, 0);
  // Deleting asks for no reflow, unlike putting new text in, which sets this to 1 in the test
  // above.
  EXPECT_EQ(info->reflowNeeded, 0);

  // From the first line into the second: the new text stands where the old one ended.
  Sel across(zpTLSelectRange(c[0], 2, c[1], 2));
  // The lines are now "alpha" with two spaces and "gamma delta". Both ends of the range are
  // included, so from index 2 to index 2 takes "pha  " and "gam", leaving "al" and "ma delta".
  info->text = u"XY";
  ASSERT_EQ(replace(across.get()), 0) << dvkErrorGetMessage();
  EXPECT_EQ(chainText(c[0]), u"al|XYma delta\n|");
  EXPECT_EQ(selText(across.get()), u"XY");
}

TEST_F(TextReplace, AOneLineReplacementInTextModeStandsByItsAlignment) {
  // Characters are 5 points wide: "ab" (10 points) becomes "cdef" (20 points).
  const struct {
    int align;
    // The old text covers 105 to 115. Left keeps the start at 105, centre keeps the middle at 110
    // (110 - 10 = 100), and right keeps the end at 115 (115 - 20 = 95).
    float firstX;  // where the first new character stands; "ab" began at 105
  } cases[] = {{'L', 105}, {'C', 100}, {'R', 95}, {0, 105}};  // Auto: the paragraph's, Start here
  for (const auto& c : cases) {
    ZPTLine* l = placed("xabx\n");
    box({l});
    Sel s(zpTLSelectRange(l, 1, l, 2));
    info->text = u"cdef";
    info->align = c.align;
    info->reflowMode = ZPREPLACE_REFLOW_TEXT;
    ASSERT_EQ(replace(s.get()), 0) << dvkErrorGetMessage();
    ASSERT_EQ(text(l), u"xcdefx\n");
    EXPECT_NEAR(penX(l->chars[1]), c.firstX, 0.01) << char(c.align ? c.align : '0');
    // The new text moves as a whole: its second character still stands one character width after
    // the first.
    EXPECT_NEAR(penX(l->chars[2]) - penX(l->chars[1]), 5, 0.01);
  }
}

TEST_F(TextReplace, FormattedCharactersAndAParagraphMarkThatCentres) {
  ZPTLine* l = placed("ab\n");
  box({l});
  // The functions below get no length. The zeroed third entry ends the array, which is why the
  // count is 2.
  ZPReplaceChar chars[3] = {};
  chars[0].code = 'X';
  chars[0].font = font;
  chars[0].size = 10;
  chars[0].flags = ZPREPLACE_UNDERLINE;
  chars[1].code = 'Y';
  chars[1].font = font;
  chars[1].size = 10;
  EXPECT_EQ(zpReplaceCharsLength(chars), 2);
  EXPECT_EQ(zpReplaceCharsAreRTL(chars), 0);
  ASSERT_EQ(zpTLInsertFormattedChars(l, 1, chars), 2) << dvkErrorGetMessage();
  EXPECT_EQ(text(l), u"aXYb\n");
  EXPECT_EQ(zpTextGetDecoration(l->chars[1]) != nullptr, true);

  // Alignment belongs to the paragraph, so it travels on the paragraph mark: code 10, applied to
  // the newline at count - 1.
  ZPReplaceChar mark{};
  mark.code = 10;
  mark.flags = ZPREPLACE_ALIGN_CENTER;
  ASSERT_EQ(zpTLApplyReplaceCharFormat(l, l->count - 1, &mark), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpTLGetParaAlign(l), 'C');
  // A null line gives -1, which cannot be taken for a number of inserted characters.
  EXPECT_EQ(zpTLInsertFormattedChars(nullptr, 0, chars), -1);
}

TEST_F(TextReplace, FormattedCharactersTakeTheirWeightAndScript) {
  ZPFont* installed = sans();
  if (!installed) GTEST_SKIP() << "DejaVu Sans is not installed";
  const struct {
    uint16_t flags;
    float rise;
    int bold, italic;
    // 1 for superscript, -1 for subscript, 0 for neither.
    int32_t script;
  } cases[] = {
      {ZPREPLACE_BOLD, 0, 1, 0, 0},
      {ZPREPLACE_BOLD | ZPREPLACE_ITALIC, 0, 1, 1, 0},
      {ZPREPLACE_SUPERSCRIPT, 0, 0, 0, 1},
      {0, 2, 0, 0, 1},  // a rise above 0 raises
      {ZPREPLACE_SUBSCRIPT | ZPREPLACE_ITALIC, 0, 0, 1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    ZPTLine* l = placed("ab\n");
    box({l});
    ZPReplaceChar chars[2] = {};
    chars[0].code = 'X';
    chars[0].font = installed;
    chars[0].size = 10;
    chars[0].flags = c.flags;
    chars[0].rise = c.rise;
    Sel s(zpTLSelectRange(l, 0, l, 0));
    // The new characters come from this array instead of from text, with their own font, size and
    // flags. The array has to live until replace() returns.
    info->chars = chars;
    ASSERT_EQ(replace(s.get()), 0) << dvkErrorGetMessage();
    ASSERT_EQ(text(l), u"Xb\n");
    EXPECT_EQ(zpTextIsBold(l->chars[0]), c.bold);
    EXPECT_EQ(zpTextIsItalic(l->chars[0]), c.italic);
    EXPECT_EQ(zpTLCharGetScript(at(l, 0)), c.script);
    EXPECT_EQ(zpTLCharGetScript(at(l, 1)), 0);
    ASSERT_TRUE(undo());
    EXPECT_EQ(text(l), u"ab\n");
  }
  // The array belonged to a loop pass that has ended, while info lives as long as the fixture, so
  // the pointer is cleared.
  info->chars = nullptr;
}

TEST_F(TextReplace, AFieldsOwnOptionsAreRead) {
  ZPTLine* l = placed("[Name]\n");
  box({l});
  for (int32_t i = 0; i < 6; i++) {
    ZPText* t = zpVisualAsText(l->chars[i]);
    t->privateDict = zpDictCreate(doc);
    zpDictPutName(t->privateDict, "ReflowMode", "Line");
    zpDictPutName(t->privateDict, "Align", "Center");
  }
  Sel s(zpTLSelectRange(l, 0, l, 5));
  // Differs from what the field says, so the check shows the field's own option winning over one
  // already set.
  info->reflowMode = ZPREPLACE_REFLOW_PARA;
  zpReplaceInfoReadFieldOptions(s.get(), info.get());
  EXPECT_EQ(info->reflowMode, ZPREPLACE_REFLOW_LINE);
  EXPECT_EQ(info->align, 'C');
}

// Values outside the known ones fall back, and not to the same mode both ways: number 9 gives
// "Text", but an unknown name gives 2, which is "Para". For edit types the caller supplies the
// fallback for names, so "Other" with 5 gives 5.
TEST(ReplaceNames, ConvertBothWays) {
  auto str = [](ZPName* n) { return std::string(zpNameGetStr(n)); };
  EXPECT_EQ(str(zpReplaceReflowModeName(0)), "Text");
  EXPECT_EQ(str(zpReplaceReflowModeName(1)), "Line");
  EXPECT_EQ(str(zpReplaceReflowModeName(2)), "Para");
  EXPECT_EQ(str(zpReplaceReflowModeName(9)), "Text");
  EXPECT_EQ(zpReplaceReflowModeFromName(zpNameIntern("Line")), 1);
  EXPECT_EQ(zpReplaceReflowModeFromName(zpNameIntern("Text")), 0);
  EXPECT_EQ(zpReplaceReflowModeFromName(zpNameIntern("Other")), 2);
  EXPECT_EQ(str(zpReplaceCaseName(1)), "Upper");
  EXPECT_EQ(str(zpReplaceCaseName(2)), "Lower");
  EXPECT_EQ(str(zpReplaceCaseName(0)), "None");
  EXPECT_EQ(zpReplaceCaseFromName(zpNameIntern("Lower")), 2);
  EXPECT_EQ(zpReplaceCaseFromName(zpNameIntern("Upper")), 1);
  EXPECT_EQ(zpReplaceCaseFromName(zpNameIntern("None")), 0);
  EXPECT_EQ(zpReplaceEditTypeFromName(zpNameIntern("Single"), 5), 0);
  EXPECT_EQ(zpReplaceEditTypeFromName(zpNameIntern("Multiple"), 5), 1);
  EXPECT_EQ(zpReplaceEditTypeFromName(zpNameIntern("Other"), 5), 5);
  EXPECT_EQ(str(zpReplaceEditTypeName(0)), "Single");
  EXPECT_EQ(str(zpReplaceEditTypeName(7)), "Multiple");
}

}  // namespace
