// Replacement in text lines: the text of a selection replaced (and undone), a one-line replacement
// placed by its alignment in reflow mode Text, formatted characters, a field's own options, and
// the option names.
#include <gtest/gtest.h>

#include <memory>

#include "edit/test_zptlselect_fixture.h"
#include "edit/zpreplace.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "text/zpstyle.h"
#include "text/zptldecorate.h"

namespace {

struct InfoFreer {
  void operator()(ZPReplaceInfo* info) const { zpReplaceInfoFree(info); }
};
using Info = std::unique_ptr<ZPReplaceInfo, InfoFreer>;

class TextReplace : public TextSelectTest {
 protected:
  Info info{zpReplaceInfoCreate()};

  // zpTLSelectReplace as one undo step.
  int replace(ZPTLSelect* s) {
    EXPECT_EQ(zpSelectUndoBegin(select, "Replace Text"), 0);
    int rc = zpTLSelectReplace(s, info.get());
    zpSelectUndoEndMark(select);
    return rc;
  }

  static float penX(ZPVisual* v) { return zpVisualAsText(v)->matrix.e; }
};

TEST_F(TextReplace, TheTextOfASelectionIsReplacedAndUndoneInOneStep) {
  ZPTLine* l = placed("one two three\n");
  box({l});
  Sel s(zpTLSelectRange(l, 4, l, 6));
  ASSERT_EQ(selText(s.get()), u"two");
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
  Sel word(zpTLSelectRange(c[0], 6, c[0], 9));
  info->text = u"";
  ASSERT_EQ(replace(word.get()), 0) << dvkErrorGetMessage();
  EXPECT_EQ(chainText(c[0]), u"alpha  |gamma delta\n|");
  EXPECT_EQ(word->length, 0);
  EXPECT_EQ(info->reflowNeeded, 0);

  // From the first line into the second: the new text stands where the old one ended.
  Sel across(zpTLSelectRange(c[0], 2, c[1], 2));
  info->text = u"XY";
  ASSERT_EQ(replace(across.get()), 0) << dvkErrorGetMessage();
  EXPECT_EQ(chainText(c[0]), u"al|XYma delta\n|");
  EXPECT_EQ(selText(across.get()), u"XY");
}

TEST_F(TextReplace, AOneLineReplacementInTextModeStandsByItsAlignment) {
  // Characters are 5 points wide: "ab" (10 points) becomes "cdef" (20 points).
  const struct {
    int align;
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
    EXPECT_NEAR(penX(l->chars[2]) - penX(l->chars[1]), 5, 0.01);
  }
}

TEST_F(TextReplace, FormattedCharactersAndAParagraphMarkThatCentres) {
  ZPTLine* l = placed("ab\n");
  box({l});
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

  ZPReplaceChar mark{};
  mark.code = 10;
  mark.flags = ZPREPLACE_ALIGN_CENTER;
  ASSERT_EQ(zpTLApplyReplaceCharFormat(l, l->count - 1, &mark), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpTLGetParaAlign(l), 'C');
  EXPECT_EQ(zpTLInsertFormattedChars(nullptr, 0, chars), -1);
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
  info->reflowMode = ZPREPLACE_REFLOW_PARA;
  zpReplaceInfoReadFieldOptions(s.get(), info.get());
  EXPECT_EQ(info->reflowMode, ZPREPLACE_REFLOW_LINE);
  EXPECT_EQ(info->align, 'C');
}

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
