// The Article Properties dialog on a display (a child run under Xvfb): a thread's information
// loaded ("Untitled" for an empty title) and saved, the bead copied onto the pages typed, page
// numbers refused, and the article tool's properties operation answering OK and Cancel.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "annots/dvkannot.h"
#include "annots/zparticle.h"
#include "document/doc_testutil.h"
#include "gui/controls/messagebox.h"
#include "gui/features/ui/orvarticleprefs.h"
#include "gui/gui_testutil.h"
#include "gui/view/layout_testutil.h"
#include "gui/view/rects_testutil.h"
#include "gui/view/orvaloarticlerect.h"
#include "pdf/zpfdict.h"
#include "pdf/zpserialise.h"
#include "pdf_bytes_testutil.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_TEST_ARTICLE_PREFS_DISPLAY";

[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_view_tests");

std::string u8(const wxString& text) { return text.utf8_string(); }

std::string info(ZPDict* thread, const char* key) {
  ichar text[64];
  if (zpThreadGetiInfo(thread, key, text, 64) < 0) return "-";
  return u8(WxStringFromIstr(text));
}

// A six-page document with one thread: a bead on page 1 and the dialog's bead on page 3.
class ArticlePrefs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!IsInnerDisplayRun(kInner)) GTEST_SKIP() << "runs in the child that ArticlePrefsDialog.OnADisplay starts";
    ASSERT_EQ(m.definePages(6), 0);
    thread = zpDocAddThread(m.doc);
    const ZPRect r{700, 72, 600, 300};
    ASSERT_NE(zpThreadInsertBead(m.doc, thread, nullptr, 0, &r), nullptr);
    bead = zpThreadInsertBead(m.doc, thread, nullptr, 2, &r);
    ASSERT_NE(bead, nullptr);
    SetMessageBoxHook([this](const wxString& text, unsigned) {
      messages.push_back(u8(text));
      return IDOK;
    });
  }
  void TearDown() override {
    SetModalHook(nullptr);
    SetMessageBoxHook(nullptr);
  }
  std::vector<int32_t> pages() {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < zpThreadGetBeadCount(thread); i++) out.push_back(zpBeadGetPageIndex(m.doc, zpThreadGetBead(thread, i)) + 1);
    return out;
  }

  ScopedGlobal global;
  ScopedZpd zpd;
  MemDoc m;
  ZPDict* thread = nullptr;
  ZPDict* bead = nullptr;
  std::vector<std::string> messages;
};

TEST_F(ArticlePrefs, LoadingFillsTheEditsAndTheDuplicateGroup) {
  ASSERT_EQ(zpThreadSetInfo(m.doc, thread, "Title", u""), 0);
  ASSERT_EQ(zpThreadSetInfo(m.doc, thread, "Subject", u"News \u00e9"), 0);
  auto* dialog = new COrvArticlePrefs(nullptr);
  EXPECT_EQ(dialog->LoadThread(m.doc, nullptr, nullptr), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_STREQ(dvkErrorGetMessage(), "No thread provided to load data from.");
  ASSERT_EQ(dialog->LoadThread(m.doc, thread, bead), 0);
  SetModalHook([](CDialog&) { return int(IDCANCEL); });
  EXPECT_EQ(dialog->DoModal(), IDCANCEL);
  EXPECT_EQ(dialog->GetTitle(), "Article Properties");
  EXPECT_EQ(dialog->GetTitleEdit()->GetValue(), "Untitled");  // present but empty
  EXPECT_EQ(u8(dialog->GetSubjectEdit()->GetValue()), "News \xC3\xA9");
  EXPECT_EQ(dialog->GetAuthorEdit()->GetValue(), "");  // missing
  EXPECT_TRUE(dialog->GetDuplicateCheck()->IsEnabled());
  EXPECT_FALSE(dialog->GetPageEdit()->IsEnabled());
  EXPECT_EQ(dialog->GetBeadNumber()->GetLabel(), "2");
  EXPECT_EQ(dialog->GetPageEdit()->GetValue(), "3");
  EXPECT_EQ(dialog->GetPageCount()->GetLabel(), "6");
  dialog->GetDuplicateCheck()->SetValue(true);
  dialog->OnDuplicate();
  EXPECT_TRUE(dialog->GetPageEdit()->IsEnabled());
  EXPECT_EQ(info(thread, "Title"), "");  // Cancel wrote nothing
  // Help opens the dialog's topic; an installation without a help site says so.
  ASSERT_NE(dialog->FindWindow(wxID_HELP), nullptr);
  wxCommandEvent help(wxEVT_BUTTON, wxID_HELP);
  help.SetEventObject(dialog->FindWindow(wxID_HELP));
  dialog->FindWindow(wxID_HELP)->ProcessWindowEvent(help);
  EXPECT_EQ(messages, std::vector<std::string>{"No help location is set in this installation."});
  // Without a bead there is nothing to duplicate.
  ASSERT_EQ(dialog->LoadThread(m.doc, thread, nullptr), 0);
  dialog->DoModal();
  EXPECT_FALSE(dialog->GetDuplicateCheck()->IsEnabled());
  dialog->Destroy();
}

// For the bead on page 3 of 6: the page typed, whether Duplicate is checked, and the outcome.
TEST_F(ArticlePrefs, OkWritesTheEntriesAndCopiesTheBeadToThePageTyped) {
  struct Case {
    const char* typed;
    bool checked;
    bool accepted;
    std::vector<int32_t> pages;
  };
  const Case cases[] = {
      {"6", true, true, {1, 3, 4, 5, 6}},
      {"3", true, true, {1, 3}},  // its own page
      {"2", true, true, {1, 3}},
      {"6", false, true, {1, 3}},  // unchecked: the edit does not count
      {"1", true, false, {1, 3}},
      {"7", true, false, {1, 3}},
      {"99999999999999999999", true, false, {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.checked ? " checked" : ""));
    // Back to the two beads: copies of the previous case are taken off the end.
    ZPDict* first = zpThreadGetFirstBead(thread);
    ASSERT_EQ(zpDictPutRef(bead, "N", zpDictGetID(first)), 0);
    ASSERT_EQ(zpDictPutRef(first, "V", zpDictGetID(bead)), 0);
    ASSERT_EQ(zpThreadSetInfo(m.doc, thread, "Title", u"Old"), 0);
    messages.clear();
    auto* dialog = new COrvArticlePrefs(nullptr);
    ASSERT_EQ(dialog->LoadThread(m.doc, thread, bead), 0);
    bool accepted = false;
    SetModalHook([&](CDialog&) {
      dialog->GetTitleEdit()->ChangeValue("New title");
      dialog->GetKeywordsEdit()->ChangeValue("k1 k2");
      dialog->GetDuplicateCheck()->SetValue(c.checked);
      dialog->OnDuplicate();
      dialog->GetPageEdit()->ChangeValue(c.typed);
      accepted = dialog->TransferDataFromWindow();
      return int(accepted ? IDOK : IDCANCEL);
    });
    dialog->DoModal();
    dialog->Destroy();
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(pages(), c.pages);
    if (c.accepted) {
      EXPECT_TRUE(messages.empty());
      EXPECT_EQ(info(thread, "Title"), "New title");
      EXPECT_EQ(info(thread, "Keywords"), "k1 k2");
      EXPECT_EQ(info(thread, "Author"), "");  // written from its empty edit
    } else {
      EXPECT_EQ(messages, std::vector<std::string>{"Please enter a valid page range"});
      EXPECT_EQ(info(thread, "Title"), "Old");
    }
  }
}

// The article tool's operation over a real layout: Cancel gives 31 and changes nothing; OK saves
// and repaints the view.
TEST(ArticlePrefsTool, ThreadPropertiesAnswersCancelAndOk) {
  if (!IsInnerDisplayRun(kInner)) GTEST_SKIP() << "runs in the child that ArticlePrefsDialog.OnADisplay starts";
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  const std::string in = dir.file("in.pdf");
  writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}));
  ZPDoc* doc = zpDocOpen(in.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  {
    ZPDocPageSource source(doc);
    COrvaloUnekViewLayout layout;
    layout.SetWindow(windowOf(900, 900));
    layout.SetPageSource(&source);
    layout.CalcPageLayout();
    rectstest::RecordingRectHost host(layout, doc, kArticleRectKind);
    CArticleRect article;
    article.SetHost(&host);
    ZPDict* thread = zpDocAddThread(doc);
    const ZPRect r{700, 72, 600, 300};
    ZPDict* bead = zpThreadInsertBead(doc, thread, nullptr, 0, &r);
    ASSERT_EQ(article.SetBead(bead), 1);
    article.SetContinuing(1);

    SetModalHook([](CDialog&) { return int(IDCANCEL); });
    EXPECT_EQ(article.ThreadProperties(), DVK_ERR_CANCEL);
    EXPECT_EQ(info(thread, "Title"), "-");
    EXPECT_TRUE(article.IsContinuing());

    SetModalHook([](CDialog& dialog) {
      auto& prefs = static_cast<COrvArticlePrefs&>(dialog);
      prefs.GetTitleEdit()->ChangeValue("Column");
      prefs.GetDuplicateCheck()->SetValue(true);
      prefs.OnDuplicate();
      prefs.GetPageEdit()->ChangeValue("2");
      return int(prefs.TransferDataFromWindow() ? IDOK : IDCANCEL);
    });
    host.invalidated.clear();
    EXPECT_EQ(article.ThreadProperties(), 0) << dvkErrorGetMessage();
    SetModalHook(nullptr);
    EXPECT_EQ(info(thread, "Title"), "Column");
    EXPECT_EQ(zpThreadGetBeadCount(thread), 2);
    EXPECT_EQ(zpBeadGetPageIndex(doc, zpThreadGetBead(thread, 1)), 1);
    EXPECT_FALSE(host.invalidated.empty());
    EXPECT_FALSE(article.IsContinuing());  // the tool's bead ended

    // The saved file holds the title and the copied bead as a reader sees them.
    if (have("qpdf")) {
      const std::string out = dir.file("out.pdf");
      ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
      EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
      // Each page's B lists its own bead, not the whole ring: "False" there.
      EXPECT_EQ(rectstest::ThreadsOf(dir, out),
                "threads 1\nbeads 2 back True\ntitle u:Column\npages [1, 2]\nlisted on 1 False\nlisted on 2 False\n");
    }
  }
  zpDocClose(doc);
}

TEST(ArticlePrefsDialog, OnADisplay) { ExpectPassesUnderXvfb(kInner, "ArticlePrefs.*:ArticlePrefsTool.*", 3); }

}  // namespace
