// The trusted certificates dialog: its working lists without a display, and under Xvfb the dialog
// over a trust store file: rows, Delete's enabling, the warnings of Add, Update now against a local
// server and OK.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include "gui/controls/digitalsigtrustman.h"
#include "gui/controls/formserver_testutil.h"
#include "gui/gui_testutil.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "security/cert_testutil.h"
#include "security/trustlist_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// Two certificates and a file that is none, beside a trust store holding the first as an anchor.
struct TrustFixture {
  TempDir dir;
  std::string store = dir.file("signaturetrust.xml");
  bool made = false;
  TrustFixture() {
    made = makeTestCert(dir.file("zed"), "/CN=Zed/emailAddress=zed@x.org/O=Zed CA") &&
           makeTestCert(dir.file("amy"), "/CN=Amy/O=Amy CA");
    writeFile(dir.file("junk.cer"), "no certificate");
    if (made) made = tvtool("sig-trust " + q(store) + " add-anchor " + q(dir.file("zed.cer"))).status == 0;
  }
  std::string listed() const { return tvtool("sig-trust " + q(store)).out; }
  // The listing without its first line, the update time.
  std::string listedCerts() const {
    const std::string out = listed();
    return out.substr(out.find('\n') + 1);
  }
};

std::vector<std::string> names(const TrustManLists& lists, int tab) {
  std::vector<std::string> out;
  for (const TrustManRow& row : lists.Rows(tab)) out.push_back(row.name.utf8_string() + " | " + row.issuer.utf8_string());
  return out;
}

}  // namespace

TEST(TrustManLists, AddDeleteAndSave) {
  if (!have("openssl")) GTEST_SKIP() << "the openssl program makes the certificates";
  TrustFixture f;
  ASSERT_TRUE(f.made);
  SignatureTrust trust(f.store);
  TrustManLists lists;
  ASSERT_EQ(lists.Load(trust), 0) << dvkErrorGetMessage();
  EXPECT_EQ(names(lists, 0), (std::vector<std::string>{"Zed <zed@x.org> | Zed CA"}));
  EXPECT_TRUE(lists.Rows(1).empty());
  // Rows sort by name; the same file twice in one list is refused, in the other list it is taken.
  EXPECT_EQ(lists.Add(0, f.dir.file("amy.p7c")), TrustManLists::ADDED);
  EXPECT_EQ(names(lists, 0), (std::vector<std::string>{"Amy | Amy CA", "Zed <zed@x.org> | Zed CA"}));
  EXPECT_EQ(lists.Add(0, f.dir.file("amy.cer")), TrustManLists::ALREADY_THERE);
  EXPECT_EQ(lists.Add(1, f.dir.file("amy.cer")), TrustManLists::ADDED);
  EXPECT_EQ(lists.Add(1, f.dir.file("junk.cer")), TrustManLists::NOT_PARSED);
  // Nothing reaches the store before Save.
  EXPECT_EQ(f.listed(), "updated: 0\nanchor: Zed <zed@x.org> | Zed CA\n");
  ASSERT_EQ(lists.Save(trust), 0);
  // In store order: the rows were sorted, the stores keep the order of adding.
  EXPECT_EQ(f.listed(), "updated: 0\nanchor: Zed <zed@x.org> | Zed CA\nanchor: Amy | Amy CA\nself-signed: Amy | Amy CA\n");
  // Deleting every row and saving leaves both user lists empty.
  for (int tab = 0; tab < 2; tab++) {
    std::vector<X509*> all;
    for (const TrustManRow& row : lists.Rows(tab)) all.push_back(row.cert);
    lists.Delete(tab, all);
    EXPECT_TRUE(lists.Rows(tab).empty());
  }
  ASSERT_EQ(lists.Save(trust), 0);
  EXPECT_EQ(f.listed(), "updated: 0\n");
}

// The update runs beside the caller, which can stop it: a server that never answers is left.
TEST(TrustListUpdate, StopsWhenTheCallerStopsWaiting) {
  TempDir dir;
  FormServer server;
  ASSERT_NE(server.port(), 0);
  server.answer("/tl12.acrobatsecuritysettings", 0, "");
  SignatureTrust trust(dir.file("trust.xml"));
  int asked = 0;
  wxString reason;
  EXPECT_EQ(RunTrustListUpdate(trust, wxString::FromUTF8(server.url("")), [&] { return ++asked < 3; }, &reason),
            DVK_ERR_CANCEL);
  EXPECT_GE(asked, 3);
  EXPECT_EQ(reason, "The trust list update was cancelled");
  EXPECT_EQ(dvkErrorGetCode(), 0);
  EXPECT_EQ(trust.getUpdateTime(), 0);
}

// ---- The dialog on a display --------------------------------------------------------------------

namespace {

constexpr const char* kInner = "TAVELO_TEST_TRUSTMAN_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_controls_tests");

void TrustDialog() {
  if (!have("openssl")) GTEST_SKIP() << "the openssl program makes the certificates";
  ScopedDialogHooks hooks;
  TrustFixture f;
  ASSERT_TRUE(f.made);
  std::vector<std::string> messages;
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    messages.push_back(text.utf8_string());
    return IDOK;
  });
  SignatureTrust trust(f.store);
  bool documentOpen = false;
  CDigitalSigTrustMan::Hooks dialogHooks;
  dialogHooks.formatTime = [](int64_t time, wxString* date, wxString* clock) {
    *date = wxString::Format("D%lld", static_cast<long long>(time));
    *clock = "T";
  };
  dialogHooks.documentOpen = [&] { return documentOpen; };
  wxString address;
  dialogHooks.trustListAddress = [&] { return address; };
  CDigitalSigTrustMan dialog(nullptr, &trust, dialogHooks);
  dialog.Show();
  EXPECT_EQ(dialog.GetUpdatedLabel()->GetLabel(), "Adobe and european trusted certificates last updated D0 at T");
  wxListCtrl* anchors = dialog.GetList(0);
  ASSERT_EQ(anchors->GetItemCount(), 1);
  EXPECT_EQ(anchors->GetItemText(0, 0), "Zed <zed@x.org>");
  EXPECT_EQ(anchors->GetItemText(0, 1), "Zed CA");
  EXPECT_EQ(dialog.GetList(1)->GetItemCount(), 0);

  // Add without a document does nothing (no file dialog opens).
  dialog.OnAdd();
  EXPECT_TRUE(messages.empty());
  dialog.AddFile(wxString::FromUTF8(f.dir.file("zed.p7c")));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Certificate is already in this trust list!");
  dialog.AddFile(wxString::FromUTF8(f.dir.file("junk.cer")));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], "Could not parse \"" + f.dir.file("junk.cer") + "\" as a trusted certificate");
  dialog.AddFile(wxString::FromUTF8(f.dir.file("amy.cer")));
  ASSERT_EQ(anchors->GetItemCount(), 2);
  EXPECT_EQ(anchors->GetItemText(0, 0), "Amy");

  // Delete follows the selection of either list.
  EXPECT_FALSE(dialog.GetDeleteButton()->IsEnabled());
  anchors->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  PumpUntil([&] { return dialog.GetDeleteButton()->IsEnabled(); }, 2);
  EXPECT_TRUE(dialog.GetDeleteButton()->IsEnabled());
  dialog.OnDelete();
  ASSERT_EQ(anchors->GetItemCount(), 1);
  EXPECT_EQ(anchors->GetItemText(0, 0), "Amy");
  EXPECT_FALSE(dialog.GetDeleteButton()->IsEnabled());

  // The other tab takes the same certificate.
  dialog.OnTabChanged(1);
  EXPECT_EQ(dialog.GetCurrentList(), dialog.GetList(1));
  dialog.AddFile(wxString::FromUTF8(f.dir.file("zed.cer")));
  EXPECT_EQ(dialog.GetList(1)->GetItemCount(), 1);
  EXPECT_EQ(messages.size(), 2u);

  // Update now: without an address it says so; a damaged list warns with the reason; and the
  // label changes only when both lists came. An update is in effect at once, OK or not.
  const wxString label = dialog.GetUpdatedLabel()->GetLabel();
  dialog.OnUpdateNow();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[2], "No address is set for the trust lists in this installation.");
  FormServer server;
  address = wxString::FromUTF8(server.url("/"));
  server.answer("/tl12.acrobatsecuritysettings", 200, trustListOf({base64Of(f.dir.file("amy.cer"))}));
  server.answer("/eutl12.acrobatsecuritysettings", 200, trustListOf({"QUJDRA=="}));
  dialog.OnUpdateNow();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[3].rfind("Could not update trusted root certificates from the web!\n\nThe trust list ", 0), 0u)
      << messages[3];
  EXPECT_NE(messages[3].find("is damaged: a certificate cannot be read"), std::string::npos) << messages[3];
  EXPECT_EQ(dialog.GetUpdatedLabel()->GetLabel(), label);
  server.answer("/eutl12.acrobatsecuritysettings", 200, trustListOf({base64Of(f.dir.file("zed.cer"))}));
  dialog.OnUpdateNow();
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_EQ(messages[4], "The trusted certificates have been updated.");
  EXPECT_EQ(dialog.GetUpdatedLabel()->GetLabel(),
            wxString::Format("Adobe and european trusted certificates last updated D%lld at T",
                             static_cast<long long>(trust.getUpdateTime())));
  EXPECT_NE(dialog.GetUpdatedLabel()->GetLabel(), label);

  // Help opens the dialog's topic.
  std::string topic;
  dialogHooks.showHelp = [&](const char* name) { topic = name; };
  CDigitalSigTrustMan helped(nullptr, &trust, dialogHooks);
  wxCommandEvent help(wxEVT_BUTTON, wxID_HELP);
  helped.ProcessWindowEvent(help);
  EXPECT_EQ(topic, "Managetrustedcertificates");

  // The user lists change only on OK.
  EXPECT_EQ(f.listedCerts(), "adobe: Amy | Amy CA\neuropean: Zed <zed@x.org> | Zed CA\nanchor: Zed <zed@x.org> | Zed CA\n");
  EXPECT_TRUE(dialog.SaveLists());
  EXPECT_EQ(f.listedCerts(),
            "adobe: Amy | Amy CA\neuropean: Zed <zed@x.org> | Zed CA\nanchor: Amy | Amy CA\nself-signed: Zed <zed@x.org> | Zed CA\n");
  dialog.Hide();
}

}  // namespace

TEST(TrustDialog, ManageTrustedCertificatesUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return TrustDialog();
  ExpectPassesUnderXvfb(kInner, "TrustDialog.ManageTrustedCertificatesUnderXvfb");
}
