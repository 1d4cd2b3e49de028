// Redaction of a text selection (blanked characters under the redaction box, given back by undo)
// and the redaction records a save reads: collected without duplicates, and kept when their
// records leave the stack without being undone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "edit/test_zptlselect_fixture.h"
#include "edit/zpredact.h"
#include "edit/zpselect.h"
#include "edit/zpselect_internal.h"
#include "edit/zpselectundo.h"
#include "pdf/zpsettings.h"
#include "text/zptldecorate.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "edit/zpcharedit_type.h"

namespace {

class RedactTest : public TextSelectTest {
 protected:
  ZPTLine* first = nullptr;

  // A box holding "pay invoice now" at size 10.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TextSelectTest::SetUp());
    ZPRect rect{250, 20, 150, 420};
    first = zpPageAddTextGalley(page, &rect, font, 10, 0);
    ASSERT_NE(first, nullptr) << dvkErrorGetMessage();
    const std::u16string text = u"pay invoice now";
    ASSERT_EQ(zpTLInsertString(first, 0, reinterpret_cast<const ichar*>(text.c_str()), font, 10, nullptr, nullptr),
              int32_t(text.size()))
        << dvkErrorGetMessage();
    page->galleysBuilt = 1;
  }

  ZPText* at(int i) { return zpVisualAsText(first->chars[i]); }
  std::u16string codes() {
    std::u16string out;
    for (int32_t i = 0; i < first->count; i++) out += char16_t(at(i)->chars->chars[0].code);
    return out;
  }

  // Redacts characters from..to (inclusive) as the text tool does, recording the word.
  void redact(int from, int to, const char16_t* word) {
    Sel s(zpTLSelectRange(first, from, first, to));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(zpSelectUndoBegin(select, "Redact"), 0);
    ASSERT_EQ(zpTLSelectRedact(select, s.get()), 0) << dvkErrorGetMessage();
    ASSERT_EQ(zpSelectUndoSaveRedaction(select, word, 1, 0), 0);
    ASSERT_EQ(zpSelectUndoEndMark(select), 0);
  }

  int32_t collected() {
    int32_t n = -1;
    free(zpSelectUndoGetRedactions(select, &n));
    return n;
  }
};

TEST_F(RedactTest, BlanksTheSelectionUnderTheBoxAndUndoGivesItBack) {
  const ichar* label = zpSetRedactLabel(u"GONE");
  const int32_t edits = zpPageGetEditCount(page);
  redact(4, 10, u"invoice");
  zpSetRedactLabel(label);
  EXPECT_GT(zpPageGetEditCount(page), edits);  // the page is written again at the save
  const char16_t blank = 0xE001;
  EXPECT_EQ(codes(), u"pay " + std::u16string(7, blank) + u" now\n");
  for (int i = 4; i <= 10; i++) {
    EXPECT_EQ(at(i)->chars->chars[0].unicode, blank) << i;
    ZPTextDecoration* d = zpTextGetDecoration(&at(i)->header);
    ASSERT_TRUE(zpTDIsOn(d, ZPTD_STRIKE)) << i;
    int widthAuto = 1;
    EXPECT_NEAR(zpTDGetWidth(d, ZPTD_STRIKE, 10, &widthAuto), 11, 1e-4) << i;
    EXPECT_EQ(widthAuto, 0);
    EXPECT_EQ(std::u16string(d->slot[ZPTD_STRIKE].lineText), u"GONE");
  }
  EXPECT_FALSE(zpTDIsOn(zpTextGetDecoration(&at(3)->header), ZPTD_STRIKE));
  EXPECT_TRUE(zpDocHasRedactions(doc));
  EXPECT_EQ(collected(), 1);

  ASSERT_TRUE(undo());
  EXPECT_EQ(codes(), u"pay invoice now\n");
  for (int i = 4; i <= 10; i++) {
    EXPECT_EQ(at(i)->chars->chars[0].unicode, u"pay invoice now"[i]) << i;
    EXPECT_FALSE(zpTDIsOn(zpTextGetDecoration(&at(i)->header), ZPTD_STRIKE)) << i;
  }
  EXPECT_FALSE(zpDocHasRedactions(doc));
  EXPECT_EQ(collected(), 0);
}

// A selection that holds nothing but the paragraph's control characters is left alone.
TEST_F(RedactTest, LeavesControlCharactersAlone) {
  int32_t last = first->count - 1;
  ASSERT_TRUE(zpTLIsControlChar(first, last));
  std::u16string before = codes();
  Sel s(zpTLSelectRange(first, last, first, last));
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(zpTLSelectRedact(select, s.get()), 0);
  EXPECT_EQ(codes(), before);
  EXPECT_FALSE(zpTDIsOn(zpTextGetDecoration(first->chars[last]), ZPTD_STRIKE));
}

TEST_F(RedactTest, CollectsEachTextOnceUnderEachSwitches) {
  ASSERT_EQ(zpSelectUndoSaveRedaction(select, u"invoice", 1, 0), 0);
  ASSERT_EQ(zpSelectUndoSaveRedaction(select, u"invoice", 1, 0), 0);
  ASSERT_EQ(zpSelectUndoSaveRedaction(select, u"amount", 1, 0), 0);
  EXPECT_EQ(collected(), 2);
  // A whole-word entry does not cover what a plain one also replaces inside longer words.
  ASSERT_EQ(zpSelectUndoSaveRedaction(select, u"invoice", 0, 0), 0);
  int32_t n = 0;
  ZPRedaction** all = zpSelectUndoGetRedactions(select, &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(std::u16string(all[0]->text), u"amount");
  EXPECT_EQ(std::u16string(all[1]->text), u"invoice");
  EXPECT_EQ(std::u16string(all[2]->text), u"invoice");
  EXPECT_NE(all[1]->wholeWord, all[2]->wholeWord);
  free(all);
  // Nothing with the switch off (while font dictionaries are written).
  int was = zpSetRedactSwitch(0);
  EXPECT_EQ(collected(), 0);
  zpSetRedactSwitch(was);
}

// What is blanked stays blanked once its records are gone: a flush, the memory cap dropping the
// oldest steps, or a redaction made while nothing records must still be replaced by every save.
TEST_F(RedactTest, RedactionsOutliveTheirRecords) {
  redact(4, 10, u"invoice");
  zpSelectUndoFlush(select);
  EXPECT_EQ(zpDocGetUndoCount(doc), 0);
  EXPECT_TRUE(zpDocHasRedactions(doc));
  EXPECT_EQ(collected(), 1);

  {
    int64_t cap = zpSetUndoMemoryLimit(1);
    ASSERT_EQ(zpSelectUndoBegin(select, "one"), 0);
    ASSERT_EQ(zpSelectUndoSaveRedaction(select, u"pay", 1, 0), 0);
    ASSERT_EQ(zpSelectUndoEndMark(select), 0);
    ASSERT_EQ(zpSelectUndoBegin(select, "two"), 0);
    ASSERT_EQ(zpSelectUndoSaveRedaction(select, u"now", 1, 0), 0);
    ASSERT_EQ(zpSelectUndoEndMark(select), 0);
    zpSetUndoMemoryLimit(cap);
  }
  EXPECT_EQ(collected(), 3);

  zpSelectUndoSuspend(select, 1);
  int32_t records = zpDocGetUndoCount(doc);
  ASSERT_EQ(zpSelectUndoSaveRedaction(select, u"other", 1, 0), 0);
  zpSelectUndoSuspend(select, 0);
  EXPECT_EQ(zpDocGetUndoCount(doc), records);
  EXPECT_EQ(collected(), 4);

  // The writer's copy holds the texts apart from the stack.
  int32_t n = 0;
  ZPRedaction** copy = nullptr;
  ASSERT_EQ(zpDocCopyRedactions(doc, &copy, &n), 0);
  ASSERT_EQ(n, 4);
  zpSelectUndoFlush(select);
  EXPECT_EQ(std::u16string(copy[0]->text), u"invoice");
  free(copy);
}

}  // namespace
