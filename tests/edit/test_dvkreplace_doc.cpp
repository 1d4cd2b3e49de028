// Replace All over a document read from a file: every match replaced with the case of what it
// replaces, each an undo step of its own, a cancelled run, and every match redacted in one step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "analysis/dvkpage.h"
#include "boxtext_testutil.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/dvkfind.h"
#include "edit/dvkreplace.h"
#include "edit/zpredact.h"
#include "edit/zpreplace.h"
#include "edit/zpselect.h"
#include "analysis/runway.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf_bytes_testutil.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "tool_testutil.h"

namespace {

std::u16string str(const ichar* t) { return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u"(null)"; }

std::string page(const std::string& text) {
  std::string content = "BT /F1 12 Tf 72 700 Td (" + text + ") Tj ET";
  return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// Page 1 holds the word twice (once with a capital), page 2 not at all.
const std::vector<std::string> kDoc = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 5 0 R /Resources << /Font << /F1 7 0 R >> >> >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 6 0 R /Resources << /Font << /F1 7 0 R >> >> >>",
    page("Harbour lights and the harbour wall"),
    page("Hills and sheep"),
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
};

struct InfoFreer {
  void operator()(ZPReplaceInfo* info) const { zpReplaceInfoFree(info); }
};

class DocReplace : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  Runway* runway = nullptr;
  DVKDoc* doc = nullptr;
  std::vector<DVKPage*> held;  // the pages stay while the test looks at them, as a view holds them
  std::unique_ptr<ZPReplaceInfo, InfoFreer> info{zpReplaceInfoCreate()};
  DVKFind* find = nullptr;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    runway = runwayCreate(nullptr);
    std::string path = dir.file("doc.pdf");
    writeFile(path, makePdf(kDoc));
    doc = dvkDocOpen(runway, path.c_str(), 0);
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    for (int32_t i = 0; i < 2; i++) held.push_back(dvkDocGetPage(doc, i));
    find = dvkFindCreate(doc, u"harbour", 0, 0);
    ASSERT_NE(find, nullptr) << dvkErrorGetMessage();
    dvkFindSetZPDoc(find, dvkDocGetZPDoc(doc));
    info->text = u"port";
    info->reflowMode = ZPREPLACE_REFLOW_PARA;
  }
  void TearDown() override {
    dvkFindFree(find);
    if (doc) zpSelectUndoFlush(zpDocGetSelect(dvkDocGetZPDoc(doc)));
    for (auto it = held.rbegin(); it != held.rend(); ++it) dvkPageFree(*it);
    dvkDocFree(doc);
    runwayFree(runway);
  }

  // The text of the page's boxes, each line followed by '|'.
  std::u16string pageText(int32_t n) { return boxLinesText(held[size_t(n)]->corePage); }
};

TEST_F(DocReplace, EveryMatchIsReplacedInItsCaseAndUndoneOneByOne) {
  ASSERT_EQ(dvkReplaceAll(find, info.get()), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpReplaceInfoChangeCount(info.get()), 2);
  EXPECT_EQ(find->matchCount, 2);
  const std::u16string replaced = pageText(0);
  EXPECT_NE(replaced.find(u"Port lights and the port wall"), std::u16string::npos) << std::string(replaced.begin(), replaced.end());
  EXPECT_EQ(pageText(1).find(u"port"), std::u16string::npos);
  EXPECT_EQ(str(info->text), u"port");

  ZPSelect* select = zpDocGetSelect(dvkDocGetZPDoc(doc));
  for (int i = 0; i < 2; i++) zpUndoInfoFree(zpSelectUndo(select));
  const std::u16string back = pageText(0);
  EXPECT_NE(back.find(u"Harbour lights and the harbour wall"), std::u16string::npos) << std::string(back.begin(), back.end());
}

// Each run asks the user interface once to ask again about missing characters, and every refit
// runs under the replacement-refit flag, which is off again afterwards.
TEST_F(DocReplace, ARunResetsTheMissingCharactersQuestionAndRefitsUnderTheRefitFlag) {
  static int resets = 0;
  resets = 0;
  dvkReplaceSetMissingCharsReset([] { resets++; });
  struct Seen {
    ZPReplaceInfo* info;
    int changes = 0;
    int refitting = 0;
  } seen{info.get()};
  info->changed = [](void* data) {
    auto* s = static_cast<Seen*>(data);
    s->changes++;
    s->refitting += s->info->refitting;
  };
  info->userData = &seen;
  const int rc = dvkReplaceAll(find, info.get());
  dvkReplaceSetMissingCharsReset(nullptr);
  ASSERT_EQ(rc, 0) << dvkErrorGetMessage();
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(seen.changes, 2);
  EXPECT_EQ(seen.refitting, 2);
  EXPECT_EQ(info->refitting, 0);
}

// A change of face marks the galley; a run that refits each galley as it leaves it clears the mark
// of the last one it refitted, and a run that leaves the refit to the lines keeps it.
TEST_F(DocReplace, TheFontChangedMarkLastsUntilTheGalleyIsRefitted) {
  for (int32_t policy : {0, 2}) {
    SCOPED_TRACE(policy);
    zpSelectUndoFlush(zpDocGetSelect(dvkDocGetZPDoc(doc)));
    dvkFindFree(find);
    find = dvkFindCreate(doc, u"harbour", 0, 0);
    ASSERT_NE(find, nullptr);
    dvkFindSetZPDoc(find, dvkDocGetZPDoc(doc));
    info->text = nullptr;
    info->weight = policy == 0 ? 1 : 0;  // bold, then back to normal
    info->reflowMode = ZPREPLACE_REFLOW_TEXT;
    info->galleyReflowPolicy = policy;
    ASSERT_EQ(dvkReplaceAll(find, info.get()), 0) << dvkErrorGetMessage();
    ASSERT_EQ(zpReplaceInfoChangeCount(info.get()), 2);
    ZPTextGalley* g = zpPageGetGalleyList(held[0]->corePage);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->fontChanged, policy == 2 ? 0 : 1);
  }
}

// A run gives 0 when it did its work, whatever error the thread held from an earlier call, and
// the error of the search when the search itself failed.
TEST_F(DocReplace, ARunReportsItsOwnOutcomeNotTheThreadsLastError) {
  ASSERT_EQ(dvkReplaceAll(find, info.get()), 0) << dvkErrorGetMessage();
  struct Case {
    const char* name;
    bool regex;
    int want;
  };
  const Case cases[] = {
      // The same search again, after an unrelated call failed: nothing is left to replace.
      {"search already at its end", false, 0},
      {"pattern that does not compile", true, DVK_ERR_BAD_EXPRESSION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DVKFind* search = find;
    if (c.regex) {
      search = dvkFindCreate(doc, u"(harbour", 0, 0);
      ASSERT_NE(search, nullptr) << dvkErrorGetMessage();
      dvkFindSetZPDoc(search, dvkDocGetZPDoc(doc));
      dvkFindSetRegex(search, 1);
    }
    DVKERR(DVK_ERR_INVALID_ARG, "an earlier failure");
    EXPECT_EQ(dvkReplaceAll(search, info.get()), c.want) << dvkErrorGetMessage();
    EXPECT_EQ(zpReplaceInfoChangeCount(info.get()), 0);
    if (c.want) {
      EXPECT_EQ(dvkErrorGetCode(), c.want);
    }
    if (search != find) dvkFindFree(search);
  }
}

TEST_F(DocReplace, ACancelledRunIsCode31) {
  dvkFindSetCallback(find, [](const char*, int32_t, void*) { return 1; }, nullptr);
  EXPECT_EQ(dvkReplaceAll(find, info.get()), DVK_ERR_CANCEL);
  EXPECT_EQ(zpReplaceInfoChangeCount(info.get()), 0);
  EXPECT_EQ(find->cancelled, 1);
}

TEST_F(DocReplace, RedactModeBlanksEveryMatchAsOneUndoStep) {
  info->redactMode = 1;
  int changes = 0;
  info->changed = [](void* data) { ++*static_cast<int*>(data); };
  info->userData = &changes;
  ZPDoc* core = dvkDocGetZPDoc(doc);
  ZPSelect* select = zpDocGetSelect(core);
  ASSERT_EQ(dvkReplaceAll(find, info.get()), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpReplaceInfoChangeCount(info.get()), 2);
  EXPECT_EQ(changes, 2);
  const std::u16string blanked = pageText(0);
  EXPECT_EQ(blanked.find(u"arbour"), std::u16string::npos) << std::string(blanked.begin(), blanked.end());
  EXPECT_NE(blanked.find(u" lights and the "), std::u16string::npos);
  EXPECT_EQ(str(info->text), u"port");  // nothing was typed in
  // The search text is recorded for the save.
  int32_t count = 0;
  ZPRedaction** recorded = zpSelectUndoGetRedactions(select, &count);
  EXPECT_EQ(count, 1);
  free(recorded);

  zpUndoInfoFree(zpSelectUndo(select));
  const std::u16string back = pageText(0);
  EXPECT_NE(back.find(u"Harbour lights and the harbour wall"), std::u16string::npos) << std::string(back.begin(), back.end());
  EXPECT_FALSE(zpSelectCanUndo(select));
  free(zpSelectUndoGetRedactions(select, &count));
  EXPECT_EQ(count, 0);
}

}  // namespace

// The text blocks a changed page is built into again keep the characters that undo records name:
// a replacement undone after that build gives the page, and the saved file, their old text, in
// every reflow mode (the one that reflows nothing leaves the page's lines to the next build).
TEST_F(DocReplace, AReplacementIsUndoneAfterThePageIsBuiltIntoBlocksAgain) {
  ZPSelect* select = zpDocGetSelect(dvkDocGetZPDoc(doc));
  for (int32_t mode : {ZPREPLACE_REFLOW_TEXT, ZPREPLACE_REFLOW_LINE, ZPREPLACE_REFLOW_PARA}) {
    SCOPED_TRACE(mode);
    // A search and a replacement of their own: each run starts from the top.
    std::unique_ptr<ZPReplaceInfo, InfoFreer> run{zpReplaceInfoCreate()};
    run->text = u"port";
    run->reflowMode = mode;
    DVKFind* search = dvkFindCreate(doc, u"harbour", 0, 0);
    ASSERT_NE(search, nullptr) << dvkErrorGetMessage();
    dvkFindSetZPDoc(search, dvkDocGetZPDoc(doc));
    const int replaced = dvkReplaceAll(search, run.get());
    dvkFindFree(search);
    ASSERT_EQ(replaced, 0) << dvkErrorGetMessage();
    ASSERT_EQ(zpReplaceInfoChangeCount(run.get()), 2);
    int32_t boxes = 0;
    ASSERT_EQ(dvkPageBeginEdit(held[0], &boxes), 0) << dvkErrorGetMessage();
    EXPECT_NE(pageText(0).find(u"Port lights and the port wall"), std::u16string::npos);
    for (int i = 0; i < 2; i++) {
      ZPUndoInfo* undone = zpSelectUndo(select);
      EXPECT_NE(undone, nullptr) << dvkErrorGetMessage();
      zpUndoInfoFree(undone);
    }
    const std::u16string back = pageText(0);
    EXPECT_NE(back.find(u"Harbour lights and the harbour wall"), std::u16string::npos)
        << std::string(back.begin(), back.end());
    std::string out = dir.file("undone.pdf");
    ASSERT_EQ(zpSerialise(out.c_str(), dvkDocGetZPDoc(doc), 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    EXPECT_EQ(pdfPageTexts(out).at(0), "Harbour lights and the harbour wall");
  }
}
