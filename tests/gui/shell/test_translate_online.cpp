// The translation account's document services against the tests' own service: a document without
// DocUid sends nothing; the validation follows the account server and the session; the session and
// the document's identifier go escaped in the body, never in the address; the original comes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/dvkcomparedoc.h"
#include "document/zpdocapi.h"
#include "document/zpprivdict.h"
#include "edit/reportlab_testutil.h"
#include "gui/shell/framedoc_testutil.h"
#include "gui/view/comparisonview.h"
#include "gui/shell/mainfrm_translate_online.h"
#include "pdf_testutil.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "platform/gui/profile_testutil.h"
#include "runtime/diag.h"
#include "tool_testutil.h"
#include "translate_server_testutil.h"

namespace {

struct TranslateOnline : ::testing::Test {
  ScopedEnv noProxy{"no_proxy", "*"};
  ScopedEnv noProxyUpper{"NO_PROXY", "*"};
  ScopedGlobal global;
  ScopedZpd zpd;
  ScopedProfile profile;
  TempDir dir;
  std::vector<std::string> boxes;
  void SetUp() override {
    SetMessageBoxHook([this](const wxString& text, unsigned) {
      boxes.push_back(text.utf8_string());
      return IDOK;
    });
  }
  void TearDown() override { SetMessageBoxHook(nullptr); }
};

TEST_F(TranslateOnline, ValidationAndDownloadOfTheOriginal) {
  const std::string original = reportlabtest::pdf(dir, "original.pdf", "c.drawString(72, 700, 'Das Original')\n");
  ASSERT_FALSE(original.empty());
  TranslateServer server(original);
  ASSERT_NE(server.port, 0);
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port) + "/acct";
  ZPDoc* doc = zpDocOpen(original.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();

  TranslateAccount account;
  account.sessionId = "sess";
  WriteProfileString("GeneralInfo", "TranslateServer", base + "//");
  // No DocUid: nothing is sent.
  EXPECT_FALSE(ValidateDocUid(account, doc, true, true));
  EXPECT_EQ(DownloadOriginal(account, doc), 0);
  EXPECT_TRUE(server.requests().empty());

  ASSERT_EQ(zpDocSetPrivateString(doc, "DocUid", "good-uid"), 0);
  EXPECT_TRUE(DocHasTranslationUid(doc));
  EXPECT_EQ(GetTranslateServer(account), base);
  // The first validation on a server the session was not made for remembers it and answers false.
  EXPECT_FALSE(ValidateDocUid(account, doc, true, true));
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(ValidateDocUid(account, doc, true, true));
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].find("\"path\": \"/acct/segments/validate_uid/\""), std::string::npos) << requests[0];
  EXPECT_NE(requests[0].find("session_id=sess&uid=good-uid&edit_count=0&compare_count=1"), std::string::npos);

  // The original comes back as the document's comparison document, in a file of the document's.
  ASSERT_EQ(DownloadOriginal(account, doc), 1);
  ASSERT_NE(zpDocGetComparisonDoc(doc), nullptr);
  const std::string path = zpDocGetComparisonPath(doc);
  EXPECT_EQ(readFile(path), readFile(original));
  requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[1].find("\"path\": \"/acct/segments/remote_download_original/\""), std::string::npos) << requests[1];
  EXPECT_NE(requests[1].find("session_id=sess&uid=good-uid"), std::string::npos);
  // Attached, it is not fetched again.
  EXPECT_EQ(DownloadOriginal(account, doc), 1);
  EXPECT_EQ(server.requests().size(), 2u);
  zpDocCloseComparisonDoc(doc);

  // A document the account no longer holds: said so, and nothing downloads.
  ASSERT_EQ(zpDocSetPrivateString(doc, "DocUid", "gone uid&x=1"), 0);
  boxes.clear();
  EXPECT_FALSE(ValidateDocUid(account, doc, false, true));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Unable to locate original."), std::string::npos);
  EXPECT_NE(server.requests().back().find("uid=gone%20uid%26x%3D1&edit_count=1&compare_count=0"), std::string::npos)
      << server.requests().back();
  EXPECT_EQ(DownloadOriginal(account, doc), 0);
  EXPECT_EQ(zpDocGetComparisonDoc(doc), nullptr);
  for (const std::string& request : server.requests()) EXPECT_EQ(request.find("?"), std::string::npos) << request;

  // No session: nothing is sent.
  account.sessionId.clear();
  const size_t sent = server.requests().size();
  EXPECT_FALSE(ValidateDocUid(account, doc, true, false));
  EXPECT_EQ(server.requests().size(), sent);
  zpDocClose(doc);
  EXPECT_FALSE(exists(path));  // the downloaded original went with the document
}

TEST_F(TranslateOnline, RepliesThatAreNotObjectsAreInvalid) {
  TranslateServer server;
  ASSERT_NE(server.port, 0);
  const std::string original = reportlabtest::pdf(dir, "o.pdf", "c.drawString(72, 700, 'x')\n");
  ASSERT_FALSE(original.empty());
  ZPDoc* doc = zpDocOpen(original.c_str());
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(zpDocSetPrivateString(doc, "DocUid", "good-uid"), 0);
  TranslateAccount account;
  account.sessionId = "sess";
  struct Case {
    const char* mode;
    const char* shown;
  } cases[] = {{"garbage", "Returned data from server invalid"}, {"error", "validate documents unique id"}};
  for (const Case& c : cases) {
    WriteProfileString("GeneralInfo", "TranslateServer", "http://127.0.0.1:" + std::to_string(server.port) + "/" + c.mode);
    account.rememberedServer = GetTranslateServer(account);
    boxes.clear();
    EXPECT_FALSE(ValidateDocUid(account, doc, true, false)) << c.mode;
    ASSERT_EQ(boxes.size(), 1u) << c.mode;
    EXPECT_NE(boxes[0].find(c.shown), std::string::npos) << boxes[0];
    EXPECT_EQ(dvkErrorGetCode(), 0);
  }
  zpDocClose(doc);
}

}  // namespace

// The frame's comparison of a translated document with its original, on a real frame under Xvfb:
// the original comes from the account into the comparison view beside the translation; called
// again, the split closes and nothing is fetched again; a document the account no longer holds is
// said so, and an original that cannot be had is reported as such.
namespace {

constexpr const char* kInner = "TAVELO_TRANSLATE_ORIGINAL_WINDOW_TEST";

void RunOriginalInner() {
  ScopedEnv noProxy("no_proxy", "*");
  ScopedEnv noProxyUpper("NO_PROXY", "*");
  FrameWithDocument w;
  const std::string original = reportlabtest::pdf(w.dir, "original.pdf", "c.drawString(72, 700, 'Das Original')\n");
  const std::string translated = reportlabtest::pdf(w.dir, "translated.pdf", "c.drawString(72, 700, 'The original')\n");
  ASSERT_FALSE(original.empty());
  ASSERT_TRUE(w.Open(translated, "translated"));
  // The view's own document window and canvas, which the comparison splits.
  ASSERT_TRUE(w.view->OnCreate(w.doc, 0));
  ASSERT_NE(w.view->GetCanvas(), nullptr);
  TranslateServer server(original), empty;
  ASSERT_NE(server.port, 0);
  ASSERT_NE(empty.port, 0);
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port) + "/acct";
  ZPDoc* pdf = w.view->GetPdfDoc();
  ASSERT_EQ(zpDocSetPrivateString(pdf, "DocUid", "good-uid"), 0);
  WriteProfileString("GeneralInfo", "TranslateServer", base);
  w.frame->m_translateAccount.sessionId = "sess";
  w.frame->m_translateAccount.rememberedServer = base;
  EXPECT_FALSE(CanCompareWithOriginal(w.frame, nullptr));

  EXPECT_EQ(w.frame->CompareWithOriginal(COMPARE_LAYOUT_SIDE_BY_SIDE), 0) << (w.shown.empty() ? "" : w.shown[0]);
  EXPECT_TRUE(w.shown.empty());
  ASSERT_NE(zpDocGetComparisonDoc(pdf), nullptr);
  EXPECT_EQ(readFile(zpDocGetComparisonPath(pdf)), readFile(original));
  EXPECT_EQ(w.frame->GetComparisonSplit(w.view), COMPARE_LAYOUT_SIDE_BY_SIDE);
  EXPECT_NE(w.view->GetComparisonView(), nullptr);
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_NE(server.requests()[1].find("remote_download_original"), std::string::npos);

  // Again, through the translation flow's command: the split closes; nothing more is asked of the
  // account.
  w.frame->OnCompareHorizontalAlt();
  EXPECT_EQ(w.frame->GetComparisonSplit(w.view), COMPARE_LAYOUT_NONE);
  // Opened above and below, the original already attached is shown without a new download.
  w.frame->OnCompareVerticalAlt();
  EXPECT_EQ(w.frame->GetComparisonSplit(w.view), COMPARE_LAYOUT_ABOVE_BELOW);
  for (size_t i = 2; i < server.requests().size(); i++)
    EXPECT_EQ(server.requests()[i].find("remote_download_original"), std::string::npos) << server.requests()[i];
  w.frame->CloseActiveComparison();

  // No longer held by the account: said so, nothing downloaded.
  ASSERT_EQ(zpDocSetPrivateString(pdf, "DocUid", "gone-uid"), 0);
  w.shown.clear();
  EXPECT_NE(w.frame->CompareWithOriginal(COMPARE_LAYOUT_SIDE_BY_SIDE), 0);
  ASSERT_EQ(w.shown.size(), 1u);
  EXPECT_NE(w.shown[0].find("Unable to locate original."), std::string::npos) << w.shown[0];
  EXPECT_EQ(zpDocGetComparisonDoc(pdf), nullptr);
  EXPECT_EQ(w.frame->GetComparisonSplit(w.view), COMPARE_LAYOUT_NONE);

  // Held, but the original cannot be had: "Unable to download comparison PDF".
  const std::string other = "http://127.0.0.1:" + std::to_string(empty.port) + "/acct";
  ASSERT_EQ(zpDocSetPrivateString(pdf, "DocUid", "good-uid"), 0);
  WriteProfileString("GeneralInfo", "TranslateServer", other);
  w.frame->m_translateAccount.rememberedServer = other;
  w.shown.clear();
  EXPECT_EQ(w.frame->CompareWithOriginal(COMPARE_LAYOUT_SIDE_BY_SIDE), 64);
  ASSERT_EQ(w.shown.size(), 1u);
  EXPECT_NE(w.shown[0].find("Unable to download comparison PDF"), std::string::npos) << w.shown[0];
  EXPECT_EQ(w.frame->GetComparisonSplit(w.view), COMPARE_LAYOUT_NONE);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  w.doc->SetModifiedFlag(false);
}

}  // namespace

TEST(TranslateOriginalWindow, TheOriginalComesFromTheAccountIntoTheComparisonView) {
  if (IsInnerDisplayRun(kInner)) return RunOriginalInner();
  ExpectPassesUnderXvfb(kInner, "TranslateOriginalWindow.TheOriginalComesFromTheAccountIntoTheComparisonView");
}
