// Auto-translate on a real frame under Xvfb against the tests' own translation service: without a
// service set up the command says so and sends nothing; the consent is asked (and, refused, nothing
// is sent), the target-language dialog lists the service's languages, the key comes from the
// translation account with the machine's identifier, and the page's text comes back translated;
// a second translation of the document asks no consent and keeps its language; a stopped run shows
// no error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>

#include "edit/reportlab_testutil.h"
#include "gui/controls/commandenabling.h"
#include "gui/controls/progressdialog.h"
#include "gui/controls/resource.h"
#include "gui/dialogs/translatedlgs.h"
#include "gui/shell/framedoc_testutil.h"
#include "gui/shell/mainfrm_translate.h"
#include "pdf/zpserialise.h"
#include "platform/gui/dialog.h"
#include "platform/gui/profile.h"
#include "tool_testutil.h"
#include "translate_server_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_AUTOTRANSLATE_WINDOW_TEST";

// The dialogs of the command: the consent ticked (or refused), the language chosen by its label;
// the progress dialog is left to run its work in place.
struct Answers {
  bool consent = true;
  bool doNotDisplay = true;
  std::string language = "German - Deutsch";
  std::vector<std::string> seen;
  std::vector<std::string> languages;
  bool languageBoxEnabled = true;
  bool okEnabled = true;
  bool stop = false;  // the progress dialog's Stop pressed before the work's first test

  int Answer(CDialog& dialog) {
    if (auto* confirm = dynamic_cast<CAutoTransConfirmDlg*>(&dialog)) {
      seen.push_back("consent");
      if (confirm->GetOk()->IsEnabled()) seen.push_back("ok enabled before the confirmation");
      if (!consent) return IDCANCEL;
      confirm->GetConfirm()->SetValue(true);
      confirm->UpdateButtons();
      confirm->GetDoNotDisplay()->SetValue(doNotDisplay);
      return confirm->TransferDataFromWindow() ? IDOK : IDCANCEL;
    }
    if (auto* target = dynamic_cast<TargetLangDlg*>(&dialog)) {
      seen.push_back("language");
      wxChoice* box = target->GetLanguageBox();
      languages.clear();
      for (unsigned i = 0; i < box->GetCount(); i++) languages.push_back(box->GetString(i).utf8_string());
      languageBoxEnabled = box->IsEnabled();
      okEnabled = target->GetOk()->IsEnabled();
      if (box->IsEnabled()) box->SetStringSelection(wxString::FromUTF8(language));
      return target->TransferDataFromWindow() ? IDOK : IDCANCEL;
    }
    if (auto* progress = dynamic_cast<COrvaloProgress*>(&dialog)) {
      seen.push_back("progress");
      if (stop) progress->OnStop();
      return IDCANCEL;
    }
    seen.push_back("other");
    return IDCANCEL;
  }
};

std::string pageText(FrameWithDocument& w, const std::string& name) {
  const std::string out = w.dir.file(name);
  if (zpSerialise(out.c_str(), w.doc->GetPdfDoc(), 0, 0, 0, 0, 0, nullptr, 0) != 0) return "(not saved)";
  // Line breaks aside: the translation reflows.
  std::string text;
  for (char c : runStdout("pdftotext -q " + q(out) + " -").out) text += c == '\n' ? ' ' : c;
  return text;
}

void RunInner() {
  ScopedEnv noProxy("no_proxy", "*");
  ScopedEnv noProxyUpper("NO_PROXY", "*");
  TranslateServer server;
  ASSERT_NE(server.port, 0);
  FrameWithDocument w;
  const std::string file = reportlabtest::pdf(w.dir, "page.pdf",
                                              "c.setFont('Helvetica', 12)\n"
                                              "c.drawString(72, 700, 'The harbour lights shone over the water')\n"
                                              "c.drawString(72, 686, 'while the boats came home.')\n");
  ASSERT_FALSE(file.empty());
  ASSERT_TRUE(w.Open(file, "page"));
  Answers answers;
  SetModalHook([&](CDialog& dialog) { return answers.Answer(dialog); });

  // No service set up: said so, nothing asked, nothing sent.
  EXPECT_TRUE(w.frame->OnCmdMsg(ID_TRANSLATE_AUTO, CN_COMMAND, nullptr));
  ASSERT_EQ(w.shown.size(), 1u);
  EXPECT_NE(w.shown[0].find("none is set up"), std::string::npos) << w.shown[0];
  EXPECT_TRUE(answers.seen.empty());
  EXPECT_TRUE(server.requests().empty());

  WriteProfileString("AutoTrans", "ServiceAddress", server.base("upper"));
  WriteProfileString("AutoTrans", "AccountAddress", "http://127.0.0.1:" + std::to_string(server.port) + "/account/");
  // The consent refused: nothing is sent.
  w.shown.clear();
  answers.consent = false;
  EXPECT_TRUE(w.frame->OnCmdMsg(ID_TRANSLATE_AUTO, CN_COMMAND, nullptr));
  EXPECT_EQ(answers.seen, (std::vector<std::string>{"consent"}));
  EXPECT_TRUE(server.requests().empty());

  // Consent, languages, key, translation.
  answers.consent = true;
  answers.seen.clear();
  EXPECT_TRUE(w.frame->OnCmdMsg(ID_TRANSLATE_AUTO, CN_COMMAND, nullptr));
  EXPECT_EQ(answers.seen, (std::vector<std::string>{"consent", "language", "progress"}));
  EXPECT_TRUE(w.shown.empty()) << w.shown[0];
  EXPECT_EQ(answers.languages,
            (std::vector<std::string>{"Afrikaans - Afrikaans", "Arabic - العربية", "Chinese Simplified - 中文 (简体)",
                                      "Chinese Traditional - 繁體中文", "German - Deutsch", "Japanese - 日本語",
                                      "Korean - 한국어", "Zulu - Isi-Zulu"}));
  const auto requests = server.requests();
  ASSERT_GE(requests.size(), 3u);
  EXPECT_NE(requests[0].find("/account/auto_trans_apikey?version="), std::string::npos) << requests[0];
  EXPECT_NE(requests[0].find("&mac="), std::string::npos);
  EXPECT_NE(requests[1].find("/upper/languages?api-version=3.0"), std::string::npos) << requests[1];
  EXPECT_NE(requests[2].find("to=de&textType=html"), std::string::npos) << requests[2];
  EXPECT_NE(requests[2].find("\"key\": \"k3y-from-account\""), std::string::npos) << requests[2];
  const std::string text = pageText(w, "translated.pdf");
  EXPECT_NE(text.find("THE HARBOUR LIGHTS SHONE OVER THE WATER WHILE THE BOATS CAME HOME."), std::string::npos) << text;
  EXPECT_NE(GetProfileString("GeneralInfo", "TargetLang_Auto").utf8_string(), "");

  // Again: no consent (not to be shown again), the language kept.
  answers.seen.clear();
  EXPECT_TRUE(w.frame->OnCmdMsg(ID_TRANSLATE_AUTO, CN_COMMAND, nullptr));
  EXPECT_EQ(answers.seen, (std::vector<std::string>{"language", "progress"}));
  EXPECT_FALSE(answers.languageBoxEnabled);
  EXPECT_TRUE(w.shown.empty()) << w.shown[0];

  // Stopped: the run ends without an error message and the page stays as it was.
  const size_t sent = server.requests().size();
  answers.seen.clear();
  answers.stop = true;
  EXPECT_TRUE(w.frame->OnCmdMsg(ID_TRANSLATE_AUTO, CN_COMMAND, nullptr));
  EXPECT_EQ(answers.seen, (std::vector<std::string>{"language", "progress"}));
  EXPECT_TRUE(w.shown.empty()) << w.shown[0];
  for (size_t i = sent; i < server.requests().size(); i++)
    EXPECT_EQ(server.requests()[i].find("/translate?"), std::string::npos) << server.requests()[i];
  EXPECT_EQ(pageText(w, "stopped.pdf"), text);

  // A service that cannot be reached: the language box stays empty, the error is shown, OK is off
  // and nothing is translated.
  WriteProfileString("AutoTrans", "ServiceAddress", "http://127.0.0.1:1/");
  answers.seen.clear();
  answers.stop = false;
  w.shown.clear();
  EXPECT_TRUE(w.frame->OnCmdMsg(ID_TRANSLATE_AUTO, CN_COMMAND, nullptr));
  EXPECT_EQ(answers.seen, (std::vector<std::string>{"language"}));
  EXPECT_TRUE(answers.languages.empty());
  EXPECT_FALSE(answers.okEnabled);
  ASSERT_EQ(w.shown.size(), 1u);
  EXPECT_NE(w.shown[0].find("Unable to get translation languages from the cloud"), std::string::npos) << w.shown[0];
  EXPECT_EQ(pageText(w, "unreached.pdf"), text);

  SetModalHook(nullptr);
  w.doc->SetModifiedFlag(false);
}

}  // namespace

TEST(AutoTranslateWindow, ConsentLanguagesKeyAndTranslationOnARealFrame) {
  if (IsInnerDisplayRun(kInner)) return RunInner();
  ExpectPassesUnderXvfb(kInner, "AutoTranslateWindow.ConsentLanguagesKeyAndTranslationOnARealFrame");
}

TEST(AutoTranslateEnabling, NeedsADocumentAndNoDiagnosticEditing) {
  CommandState s;
  EXPECT_FALSE(EvaluateCommandRule(ID_TRANSLATE_AUTO, s).enable.value_or(true));
  s.viewDocLoaded = true;
  EXPECT_TRUE(EvaluateCommandRule(ID_TRANSLATE_AUTO, s).enable.value_or(false));
  s.diagnosticEditing = true;
  EXPECT_FALSE(EvaluateCommandRule(ID_TRANSLATE_AUTO, s).enable.value_or(true));
}

TEST(AutoTranslateKey, RepliesGiveTheKeyAndItsUsage) {
  ZPMTSettings settings;
  zpMTInitSettings(&settings);
  EXPECT_TRUE(ReadApiKeyReply("abc123:42\n", &settings));
  EXPECT_STREQ(settings.key, "abc123");
  EXPECT_EQ(settings.usageId, 42);
  EXPECT_TRUE(ReadApiKeyReply("whole-key", &settings));
  EXPECT_STREQ(settings.key, "whole-key");
  EXPECT_EQ(settings.usageId, 0);
  EXPECT_FALSE(ReadApiKeyReply("", &settings));
  const std::string query = BuildApiKeyQuery(9, 1);
  EXPECT_EQ(query.rfind("?version=5.0.0&build=0&product=TaveloPDF&plang=9&slang=1&type=", 0), 0u) << query;
  EXPECT_NE(query.find("&platform=linux&mac="), std::string::npos) << query;
  EXPECT_EQ(PrimaryLanguageId("de"), 0x07);
  EXPECT_EQ(PrimaryLanguageId("pt-BR"), 0x16);
  EXPECT_EQ(PrimaryLanguageId("xx"), 0x09);
}
