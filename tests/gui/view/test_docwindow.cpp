// The document on a display: the password loop with its dialogs, cancelling it, and the window a
// failed open must not leave behind. Runs under Xvfb in a child process (DocWindow.OnADisplay).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/docview.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "doc_testfiles.h"
#include "docwindow_testutil.h"
#include "gui/features/ui/passworddlg.h"
#include "gui/controls/progressdialog.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/gui_testutil.h"
#include "pdf/zpd.h"
#include "pdf/zpsettings.h"
#include "pdf_testutil.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"

namespace {

constexpr const char* kInner = "TAVELO_TEST_DOC_DISPLAY";

[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_view_tests");

using doctest::g_openWindows;
using doctest::TestTemplate;

// What each password dialog showed, and the answers it gave in turn ("" is Cancel).
struct PasswordAnswers {
  std::vector<std::string> answers;
  std::vector<bool> retryShown;
  std::vector<std::string> prompts;
  size_t next = 0;
  void install() {
    SetModalHook([this](CDialog& dialog) {
      auto* password = dynamic_cast<PasswordDlg*>(&dialog);
      if (!password || next >= answers.size()) return int(IDCANCEL);
      retryShown.push_back(password->GetRetryLine()->IsShown());
      prompts.push_back(password->GetPromptLine()->GetLabel().utf8_string());
      const std::string& answer = answers[next++];
      if (answer.empty()) return int(IDCANCEL);
      password->GetPasswordEdit()->SetValue(wxString::FromUTF8(answer));
      password->TransferDataFromWindow();
      return int(IDOK);
    });
  }
};

class DocOnDisplay : public doctest::DocumentTest {
 protected:
  std::string encrypted;

  void SetUp() override {
    if (!IsInnerDisplayRun(kInner)) GTEST_SKIP() << "runs in the child that DocWindow.OnADisplay starts";
    DocumentTest::SetUp();
    std::string plain = doctest::textPagesPdf(dir, "plain.pdf", 2);
    ASSERT_FALSE(plain.empty());
    encrypted = doctest::aes256Copy(dir, plain, "aes256.pdf");
    ASSERT_FALSE(encrypted.empty());
  }
  void TearDown() override {
    SetModalHook(nullptr);
    DocumentTest::TearDown();
    FreeDocumentEngine();
  }
};

TEST_F(DocOnDisplay, TwoWrongPasswordsThenTheRightOneOpenTheFileAndClosingWipesIt) {
  PasswordAnswers answers;
  answers.answers = {"wrong", "also wrong", "user"};
  answers.install();
  auto* doc = new COrvaloUnekDoc;
  ASSERT_TRUE(doc->OnOpenDocument(wxString::FromUTF8(encrypted))) << dvkErrorGetMessage();
  EXPECT_EQ(answers.retryShown, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(answers.prompts[0], "A password is required to view this document");
  EXPECT_TRUE(doc->IsLoaded());
  EXPECT_EQ(doc->GetPageCount(), 2);
  EXPECT_EQ(doc->GetOpenPassword(), "user");
  EXPECT_TRUE(messages.empty());
  // The engine's own copy of the password is gone once the document holds its keys.
  ichar stored[128] = {};
  EXPECT_EQ(zpGetUserPassword(stored), 0);
  EXPECT_TRUE(doc->OnCloseDocument());
  EXPECT_EQ(doc->GetOpenPassword(), "");
  EXPECT_EQ(doc->GetEditorDoc(), nullptr);
  delete doc;
}

TEST_F(DocOnDisplay, CancelGivesCode61TheOpenMessageAndNoWindow) {
  PasswordAnswers answers;
  answers.answers = {"wrong", ""};
  answers.install();
  wxDocManager manager;
  auto* docTemplate = new TestTemplate(&manager);
  EXPECT_EQ(OpenDocumentWithTemplate(docTemplate, wxString::FromUTF8(encrypted)), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 61);
  EXPECT_EQ(answers.retryShown, (std::vector<bool>{false, true}));
  EXPECT_EQ(manager.GetDocuments().GetCount(), 0u);
  EXPECT_EQ(g_openWindows, 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Cannot open PDF file:\n\"" + encrypted + "\"\n\n");

  // The same template opens the file with the right password, and closing takes the window down.
  answers.answers = {"user"};
  answers.next = 0;
  answers.retryShown.clear();
  COrvaloUnekDoc* doc = OpenDocumentWithTemplate(docTemplate, wxString::FromUTF8(encrypted));
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(g_openWindows, 1);
  EXPECT_EQ(doc->GetPageView() != nullptr, true);
  EXPECT_TRUE(manager.CloseDocument(doc));
  EXPECT_EQ(g_openWindows, 0);
  EXPECT_EQ(manager.GetDocuments().GetCount(), 0u);
}

TEST_F(DocOnDisplay, AModifiedDocumentIsNotClosedWithoutAsking) {
  wxDocManager manager;
  auto* docTemplate = new TestTemplate(&manager);
  std::string plain = dir.file("plain.pdf");
  COrvaloUnekDoc* doc = OpenDocumentWithTemplate(docTemplate, wxString::FromUTF8(plain));
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  doc->SetModifiedFlag(true);
  // Cancel: the window stays with its document loaded.
  SetMessageBoxHook([this](const wxString& text, unsigned) {
    messages.push_back(text.utf8_string());
    return IDCANCEL;
  });
  EXPECT_FALSE(manager.CloseDocument(doc));
  EXPECT_TRUE(doc->IsLoaded());
  EXPECT_EQ(g_openWindows, 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("plain.pdf"), std::string::npos) << messages[0];
  // Don't Save: it closes.
  SetMessageBoxHook([](const wxString&, unsigned) { return IDNO; });
  EXPECT_TRUE(manager.CloseDocument(doc));
  EXPECT_EQ(g_openWindows, 0);
}

TEST_F(DocOnDisplay, StopInTheProgressWindowCancelsTheLoadSilently) {
  // Stop is pressed while the password is asked; the right password is given all the same.
  bool stopped = false;
  SetModalHook([&stopped](CDialog& dialog) {
    // The shown one (those of earlier loads wait for their deletion, hidden).
    for (wxWindow* window : wxTopLevelWindows)
      if (auto* progress = dynamic_cast<CProgressDialog*>(window); progress && progress->IsShown()) {
        EXPECT_EQ(progress->GetTitle(), "Loading...");
        wxCommandEvent click(wxEVT_BUTTON, progress->GetStopButton()->GetId());
        progress->GetStopButton()->ProcessWindowEvent(click);
        EXPECT_FALSE(stopped);
        stopped = true;
      }
    auto& password = dynamic_cast<PasswordDlg&>(dialog);
    password.GetPasswordEdit()->SetValue("user");
    password.TransferDataFromWindow();
    return int(IDOK);
  });
  COrvaloUnekDoc doc;
  EXPECT_FALSE(doc.OnOpenDocument(wxString::FromUTF8(encrypted)));
  EXPECT_TRUE(stopped);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_CANCEL);
  EXPECT_FALSE(doc.IsLoaded());
  EXPECT_EQ(doc.GetOpenPassword(), "");
  EXPECT_TRUE(messages.empty());
  // The progress window went with the load (destroyed, deleted at the next idle time).
  for (wxWindow* window : wxTopLevelWindows)
    if (dynamic_cast<CProgressDialog*>(window)) {
      EXPECT_FALSE(window->IsShown());
      EXPECT_TRUE(wxPendingDelete.Member(window));
    }
}

TEST(DocWindow, OnADisplay) { ExpectPassesUnderXvfb(kInner, "DocOnDisplay.*", 4); }

}  // namespace
