/*
 * Checks what a document keeps in its private dictionary: a uid and language, a few switches, the
 * grid settings, and a change log whose records name edited pages. A test builds a document in
 * memory or opens one from bytes, changes it through the library, then reads the entries back. For
 * the log, edit counts on loaded pages are the input: zpDocAddChangeInfo turns them into one-based
 * text such as "2-5" and joins it with what the current record already names. The tests therefore
 * reset the counts between calls, and raise changeNumber on a created document before they expect
 * a record.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "doc_testutil.h"
#include "document/zpprivdict.h"
#include "pdf/zpfarray.h"
#include "document/zpdoc_state.h"
#include "document/zpdoc_view.h"

namespace {

class PrivateTest : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, so the document goes before the
  // library state set up ahead of it.
  ScopedGlobal global;
  ScopedZpd zpd;
  MemDoc m;

  std::string pagesText(ZPDict* record) {
    char buffer[ZPDOC_CHANGE_TEXT_SIZE];
    int length = zpDictGetCString(record, "Pages", buffer);
    return length < 0 ? "<none>" : std::string(buffer);
  }

  // Labels let a page name its parent before the parent is defined. For n = 2 the kids read "@p0
  // @p1 " and the count is 2. A failed ASSERT here leaves just this helper, not the calling test.
  void makePages(int n) {
    std::string kids;
    for (int i = 0; i < n; i++) {
      kids += "@p" + std::to_string(i) + " ";
      m.define("p" + std::to_string(i), "<< /Type /Page /Parent @root >>");
    }
    m.define("root", "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
    ASSERT_EQ(m.loadPages("root"), 0);
  }

  // Counts an edit on each listed page (0-based), holding the page loaded.
  void edit(std::initializer_list<int> pages) {
    for (int n : pages) {
      ZPPage* page = zpDocGetPage(m.doc, n);
      ASSERT_NE(page, nullptr);
      // The count stays on the page's record in doc->pages after the release, which is where
      // clearEdits finds it.
      zpPageSetEdited(page);
      zpPageRelease(page);
    }
  }

  // Slots of pages not loaded may be null, hence the check. After the reset, the next log call
  // sees just the edits made since.
  void clearEdits() {
    for (int32_t i = 0; i < m.doc->pageCount; i++)
      if (m.doc->pages && m.doc->pages[i]) m.doc->pages[i]->editCount = 0;
  }
};

TEST_F(PrivateTest, PrivateDictionaryIsCreatedOnceWithUidAndLanguage) {
  EXPECT_EQ(zpDocHasPrivateDict(m.doc), 0);
  // Both members are set before the first zpDocGetPrivateDict call because creating the dictionary
  // copies them in; the language number is stored as text, "7".
  strcpy(m.doc->docUid, "uid-42");
  m.doc->targetLang = 7;
  ZPDict* priv = zpDocGetPrivateDict(m.doc);
  ASSERT_NE(priv, nullptr);
  EXPECT_EQ(zpDocHasPrivateDict(m.doc), 1);
  EXPECT_EQ(zpDocGetPrivateDict(m.doc), priv);
  char* uid = zpDocGetPrivateString(m.doc, "DocUid");
  char* lang = zpDocGetPrivateString(m.doc, "TargetLang");
  char* missing = zpDocGetPrivateString(m.doc, "Nothing");
  EXPECT_STREQ(uid, "uid-42");
  EXPECT_STREQ(lang, "7");
  EXPECT_STREQ(missing, "");
  // The strings belong to the caller, even the empty one given for a missing key.
  free(uid);
  free(lang);
  free(missing);
  EXPECT_EQ(zpDocGetPrivateString(m.doc, nullptr), nullptr);

  // With the members emptied, the load calls can get these values from the dictionary alone.
  m.doc->docUid[0] = '\0';
  m.doc->targetLang = 0;
  EXPECT_STREQ(zpDocLoadDocUid(m.doc), "uid-42");
  EXPECT_EQ(zpDocLoadTargetLang(m.doc), 7);
  EXPECT_EQ(m.doc->targetLang, 7);
  zpDocRemoveDocUid(m.doc);
  // The load above had filled docUid again, so null here shows that text left in the member is not
  // handed back once the entry is gone.
  EXPECT_EQ(zpDocLoadDocUid(m.doc), nullptr);

  // A uid longer than the record's member is cut, never written past it.
  std::string longUid(400, 'u');
  ASSERT_EQ(zpDocSetPrivateString(m.doc, "DocUid", longUid.c_str()), 0);
  ASSERT_NE(zpDocLoadDocUid(m.doc), nullptr);
  // The last byte of the member holds the terminator, so one character less than its size is kept
  // of the 400.
  EXPECT_EQ(strlen(m.doc->docUid), static_cast<size_t>(ZPDOC_UID_SIZE - 1));

  EXPECT_EQ(zpDocGetPrivateDict(nullptr), nullptr);
  EXPECT_EQ(zpDocSetPrivateString(m.doc, "Key", nullptr), 0);
}

TEST_F(PrivateTest, SwitchesAndGridSettingsRoundTrip) {
  // Without entries, locking counts as allowed and automatic translation as off.
  EXPECT_EQ(zpDocLockingAllowed(m.doc), 1);
  EXPECT_EQ(zpDocHasAutoTrans(m.doc), 0);
  ASSERT_EQ(zpDocSetLockingAllowed(m.doc, 0), 0);
  EXPECT_EQ(zpDocLockingAllowed(m.doc), 0);
  ASSERT_EQ(zpDocSetDisplayUnits(m.doc, "mm"), 0);
  // The unit is stored as a name object, not a string, so the lookup asks for ZPOBJ_NAME.
  EXPECT_STREQ(zpNameGetStr(zpDictGet(zpDocGetPrivateDict(m.doc), "DisplayUnits", ZPOBJ_NAME)->payload.name), "mm");

  zpDocView(m.doc)->showGuides = 1;
  zpDocView(m.doc)->snapToGrid = 0;
  zpDocView(m.doc)->showGrid = 1;
  zpDocView(m.doc)->gridSpacing = 36.5f;
  zpDocView(m.doc)->gridDivisions = 4;
  ASSERT_EQ(zpDocSaveGridSettings(m.doc), 0);
  // Overwriting the view between save and load proves the values come from the dictionary.
  // snapToGrid keeps its 0, so for it the test shows just that loading does not turn it on.
  zpDocView(m.doc)->showGuides = zpDocView(m.doc)->showGrid = 0;
  zpDocView(m.doc)->gridSpacing = 0;
  zpDocView(m.doc)->gridDivisions = 0;
  zpDocLoadGridSettings(m.doc);
  EXPECT_EQ(zpDocView(m.doc)->showGuides, 1);
  EXPECT_EQ(zpDocView(m.doc)->showGrid, 1);
  EXPECT_EQ(zpDocView(m.doc)->snapToGrid, 0);
  EXPECT_FLOAT_EQ(zpDocView(m.doc)->gridSpacing, 36.5f);
  EXPECT_EQ(zpDocView(m.doc)->gridDivisions, 4);

  // Defaults without entries; an integer spacing is accepted.
  zpDictRemove(zpDocGetPrivateDict(m.doc), zpNameIntern("GridDivisions"));
  ZPObj value;
  zpDictPut(zpDocGetPrivateDict(m.doc), zpNameIntern("GridSpacing"), zpObjSetInt(18, &value));
  zpDocLoadGridSettings(m.doc);
  EXPECT_FLOAT_EQ(zpDocView(m.doc)->gridSpacing, 18.0f);
  EXPECT_EQ(zpDocView(m.doc)->gridDivisions, 8);
  // A missing entry is a normal case: the default of 8 divisions is used and no error stays set.
  EXPECT_EQ(dvkErrorGetCode(), 0);
}

TEST_F(PrivateTest, ChangeListTextsParseToZeroBasedPages) {
  struct Case {
    const char* text;
    std::vector<int32_t> want;
  };
  // Text pages count from 1 and results from 0, so "3-5" gives 2, 3, 4. A reversed range gives
  // nothing, a space after a comma is skipped, and "x", which has no digits, still gives index 0.
  const Case cases[] = {
      {"1,3-5,9", {0, 2, 3, 4, 8}}, {"5-3", {}}, {"", {}}, {"7", {6}}, {"2, 4-5", {1, 3, 4}}, {"x", {0}},
  };
  for (const Case& c : cases) {
    // Starting at -1 makes sure the parser writes the count, also for empty text.
    int32_t count = -1;
    int32_t* pages = makeArrayFromChangeList(c.text, &count);
    EXPECT_EQ(std::vector<int32_t>(pages, pages + count), c.want) << c.text;
    free(pages);
  }
  // A hostile range does not make an unbounded list.
  int32_t count = 0;
  int32_t* pages = makeArrayFromChangeList("1-2000000000", &count);
  EXPECT_LE(count, 1 << 20);
  free(pages);
}

TEST_F(PrivateTest, OnePeriodKeepsOneRecordMergingEditedPages) {
  makePages(6);
  EXPECT_EQ(zpDocAddChangeInfo(m.doc), 0);  // a created document records nothing
  EXPECT_EQ(zpDocGetChangeLog(m.doc), nullptr);
  // Any number above the created state's zero would not do for the checks below: 1 is the period
  // whose single record they expect, with 2 as the next number.
  zpDocChanges(m.doc)->changeNumber = 1;

  edit({1});
  ASSERT_EQ(zpDocAddChangeInfo(m.doc), 0) << dvkErrorGetMessage();
  // With the first edit cleared, the 2 in "2,5" can come just from the text already in the record.
  clearEdits();
  edit({4});
  ASSERT_EQ(zpDocAddChangeInfo(m.doc), 0);
  ZPArray* log = zpDocGetChangeLog(m.doc);
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(zpArrayGetCount(log), 1);
  ZPDict* record = zpObjGetDict(zpArrayGet(log, 0));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(pagesText(record), "2,5");
  clearEdits();
  edit({2, 3});
  ASSERT_EQ(zpDocAddChangeInfo(m.doc), 0);
  // Indexes 2 and 3 are pages 3 and 4, which fill the gap in "2,5". The record pointer fetched
  // earlier shows the new text, so the record is changed in place.
  EXPECT_EQ(pagesText(record), "2-5");
  EXPECT_EQ(zpDocGetNextChangeNum(m.doc), 2);

  char buffer[ZPDOC_CHANGE_TEXT_SIZE];
  EXPECT_STREQ(zpDocGetChangePagesText(buffer, log, 0), "2-5");
  EXPECT_STRNE(zpDocGetChangeDate(buffer, log, 0), "");
  EXPECT_STREQ(zpDocGetChangePagesText(buffer, log, 3), "");
  clearEdits();
}

// The pages a record already names, as the log writes them or otherwise, joined with the pages
// edited since (0-based) on a document of 6 pages.
TEST_F(PrivateTest, RecordedPagesJoinEditedPages) {
  struct Case {
    const char* recorded;
    std::vector<int> edited;
    const char* want;
  };
  // Page 9 is kept although the document has 6 pages, and so is page 0. Text out of order keeps
  // its order: "5,2" with index 0 becomes "1,5,2". The open range in "1-,4" counts as page 1, and
  // "2-2" shrinks to "2".
  const Case cases[] = {
      {"2-3,6", {3}, "2-4,6"},    {"1,3", {1}, "1-3"},     {"4-5,9", {0, 5}, "1,4-6,9"},
      {"1-6", {2}, "1-6"},        {"2", {}, "2"},          {"5,2", {0}, "1,5,2"},
      {"2-2", {1}, "2"},          {"0,3", {2}, "0,3"},     {"1-,4", {4}, "1,4-5"},
  };
  makePages(6);
  zpDocChanges(m.doc)->changeNumber = 1;
  // This edit serves just to get a record; each case then replaces its Pages text.
  edit({0});
  ASSERT_EQ(zpDocAddChangeInfo(m.doc), 0) << dvkErrorGetMessage();
  ZPDict* record = zpObjGetDict(zpArrayGet(zpDocGetChangeLog(m.doc), 0));
  ASSERT_NE(record, nullptr);
  for (const Case& c : cases) {
    clearEdits();
    ASSERT_EQ(zpDictSetString(record, "Pages", c.recorded), 0);
    // edit takes an initializer_list, which a vector cannot be turned into, so the pages go one at
    // a time.
    for (int n : c.edited) edit({n});
    ASSERT_EQ(zpDocAddChangeInfo(m.doc), 0) << c.recorded;
    EXPECT_EQ(pagesText(record), c.want) << c.recorded;
  }
  clearEdits();
}

// A caller that writes one page records that page alone, joined as above; the edits of other
// pages are left to the next full record.
TEST_F(PrivateTest, OnePageIsRecordedAlone) {
  makePages(6);
  zpDocChanges(m.doc)->changeNumber = 1;
  ZPPage* page = zpDocGetPage(m.doc, 3);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(zpDocAddPageChangeInfo(m.doc, page), 0) << dvkErrorGetMessage();
  ASSERT_NE(zpDocGetChangeLog(m.doc), nullptr);
  ZPDict* record = zpObjGetDict(zpArrayGet(zpDocGetChangeLog(m.doc), 0));
  ASSERT_NE(record, nullptr);
  // The call makes the record even so, but gives it no Pages entry.
  EXPECT_EQ(pagesText(record), "<none>");  // not edited: nothing to record
  edit({1, 3});
  ASSERT_EQ(zpDocAddPageChangeInfo(m.doc, page), 0);
  EXPECT_EQ(pagesText(record), "4");
  ASSERT_EQ(zpDictSetString(record, "Pages", "3,4"), 0);  // not as the log writes it: every page is looked at
  ASSERT_EQ(zpDocAddPageChangeInfo(m.doc, page), 0);
  // The log would have written "3-4". Since it did not write "3,4", the edit waiting on page 2 is
  // taken in too, giving "2-4".
  EXPECT_EQ(pagesText(record), "2-4");
  ASSERT_EQ(zpDocAddChangeInfo(m.doc), 0);
  EXPECT_EQ(pagesText(record), "2-4");

  MemDoc other;
  // The page belongs to m.doc, so another document must refuse to record it.
  EXPECT_NE(zpDocAddPageChangeInfo(other.doc, page), 0);
  dvkErrorClear();
  zpPageRelease(page);
  clearEdits();
}

TEST_F(PrivateTest, OpenedDocumentWritesAfterEarlierRecords) {
  ensureStopOperators();
  // Objects are numbered by their place in the list: 3 and 4 are the two change records, 5 is the
  // page.
  std::string pdf = makePdf({
      "<< /Type /Catalog /Pages 2 0 R /Pallex << /Changes [3 0 R 4 0 R] >> >>",
      "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
      "<< /User () /Pages (1) /ModDate (D:20240102030405) >>",
      "<< /Pages (1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35,36,37,38,39,40) >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
  });
  ZPDoc* doc = zpDocOpenStream(seekableFeed(pdf), "mem.pdf");
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  // Two records are in the file, so the new period is number 3, and its record lands at index 2
  // without touching the earlier ones.
  EXPECT_EQ(zpDocChanges(doc)->changeNumber, 3);
  EXPECT_EQ(zpDocGetNextChangeNum(doc), 3);
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  zpPageSetEdited(page);
  ASSERT_EQ(zpDocAddChangeInfo(doc), 0) << dvkErrorGetMessage();
  ZPArray* log = zpDocGetChangeLog(doc);
  ASSERT_EQ(zpArrayGetCount(log), 3);
  char buffer[ZPDOC_CHANGE_TEXT_SIZE];
  EXPECT_STREQ(zpDocGetChangePagesText(buffer, log, 2), "1");
  // A User entry that is present but empty reads "(unknown)"; a record without the entry gives an
  // empty text.
  EXPECT_STREQ(zpDocGetChangeUser(buffer, log, 0), "(unknown)");
  EXPECT_STREQ(zpDocGetChangeUser(buffer, log, 1), "");
  std::string shown = zpDocGetChangePagesText(buffer, log, 1);
  // Long page text is cut for display: 96 characters and three dots make 99.
  EXPECT_EQ(shown.size(), 99u);
  EXPECT_EQ(shown.substr(96), "...");
  EXPECT_STRNE(zpDocGetChangeDate(buffer, log, 0), "");
  EXPECT_STREQ(zpDocGetChangeDate(buffer, log, 1), "");
  // Reset by hand, since clearEdits works on m.doc and this is another document.
  page->editCount = 0;
  zpPageRelease(page);
  zpDocClose(doc);
}

}  // namespace
