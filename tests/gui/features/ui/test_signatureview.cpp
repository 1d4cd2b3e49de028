// The signatures pane: the rules of its texts without a display, and under Xvfb the pane over the
// list of a file tvtool signs at test time: the tree, the details of a chosen certificate with its
// trust line, Add for a certificate no list trusts, and a root clearing the details.
#include <gtest/gtest.h>

#include <string>

#include <wx/button.h>
#include <wx/frame.h>

#include "document/zpdocapi.h"
#include "gui/controls/xhtmltree.h"
#include "gui/features/ui/signatureview.h"
#include "gui/view/dravikwinutils.h"
#include "gui/gui_testutil.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "security/sign_testutil.h"
#include "security/zpdocsignatures.h"
#include "security/zpsignature_verify.h"
#include "security/zpsigtrust.h"
#include "testutil.h"
#include "tool_testutil.h"

// The first test calls the text helpers with fixed arguments and needs no window. The second runs
// twice: the outer process starts this program again under a virtual display, and the inner one,
// marked by an environment variable, runs PaneOverASignedFile. There one SignatureTrust serves the
// signature list, the add callback and the final anchor count, so what the pane adds can be read
// back. Items are selected in the tree and checked on the detail form, with the event loop pumped
// in between.
TEST(SignatureViewRules, RootsTrustLinesAndDetails) {
  EXPECT_EQ(SignatureRootText("Ann <ann@x.org>", 0), "Ann <ann@x.org>");
  // The index counts from zero and the name from one, so index 1 gives "Signature 2"; null and
  // empty texts both fall back to it.
  EXPECT_EQ(SignatureRootText(nullptr, 1), "Signature 2");
  EXPECT_EQ(SignatureRootText("", 0), "Signature 1");
  const struct {
    int trust;
    const char* line;
  } lines[] = {{0, ""},
               {1, "Adobe Approved Trust List (AATL)"},
               {2, "European Union Trust List (EUTL)"},
               {3, "User trusted anchor"},
               {4, "Windows trusted anchor"},
               {5, "User trusted self signing certificate"},
               {6, "Windows trusted self signing certificate"},
               {7, ""},
               {-1, ""}};
  for (const auto& c : lines) EXPECT_EQ(TrustSourceLine(c.trust), wxString::FromUTF8(c.line)) << c.trust;
  EXPECT_EQ(FormatSigTime(0), "");
  // The labels are padded to the longest ("Valid from:", "Signed on:" one shorter) with braille blanks.
  const wxString blank(wxUniChar(0x2800));
  // "Valid from:" has 11 characters, "Valid to:" 9 and "Signed on:" 10, hence two blanks and one.
  EXPECT_EQ(SignatureDetailsText("Ann", "Works", "A", "B", "C", "User trusted anchor"),
            "Ann\nWorks\n\nValid from:\tA\nValid to:" + blank + blank + "\tB\n\nSigned on:" + blank +
                "\tC\n\nUser trusted anchor");
  // An empty second argument drops its line, while an empty signing time or trust line keeps its
  // label and line breaks.
  EXPECT_EQ(SignatureDetailsText("Ann", "", "A", "B", "", ""),
            "Ann\n\nValid from:\tA\nValid to:" + blank + blank + "\tB\n\nSigned on:" + blank + "\t\n\n");
}

namespace {

constexpr const char* kInner = "TAVELO_SIGNATURE_VIEW_TEST";
// Initialised before main, so the display is registered before the tests start; the outer run gets
// null and opens none.
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_features_ui_tests");

// The item whose shown text is text, depth first.
wxTreeItemId findItem(CXHtmlTree* tree, const wxTreeItemId& parent, const wxString& text) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk(); item = tree->GetNextChild(parent, cookie)) {
    if (tree->GetItemText(item, true) == text) return item;
    // Each level walks with its own cookie, and an item is compared before its children, so the
    // first match from the top wins.
    if (wxTreeItemId found = findItem(tree, item, text); found.IsOk()) return found;
  }
  return wxTreeItemId();
}

void PaneOverASignedFile() {
  ScopedZpd engine;
  ASSERT_EQ(engine.status, 0);
  SignKit kit;
  REQUIRE_KIT(kit);
  ASSERT_EQ(tvtool("sign " + q(kit.f("in.pdf")) + " " + q(kit.f("signed.pdf")) + " --pkcs12 " + q(kit.f("ann.p12")) +
                   " --password secret").status, 0);
  SignatureTrust trust(kit.f("trust.xml"));
  ZPTrustedCert ca;
  zpTrustedCert(&ca, kit.f("ca.cer").c_str());
  // Added before the list is made with this trust; it is the first of the two anchors counted
  // later.
  ASSERT_EQ(trust.addUserAnchor(ca.cert), 0);
  zpTrustedCertFree(&ca);
  ZPDoc* doc = zpDocOpen(kit.f("signed.pdf").c_str());
  ASSERT_TRUE(doc);
  const zpDocDigitalSigs* list = zpDocGetSignatureList(doc, &trust, nullptr);
  ASSERT_TRUE(list);

  auto* frame = new wxFrame(nullptr, wxID_ANY, "signatures", wxDefaultPosition, wxSize(400, 600));
  auto* pane = new CSignatureView(frame, wxID_ANY);
  frame->Show();
  pane->FillFromList(list);
  EXPECT_TRUE(pane->IsFilled());
  const std::string state = pane->StateJson();
  // The searched text stops before the rectangle's numbers, which depend on the layout.
  EXPECT_NE(state.find("{\"text\": \"Ann Signer <ann@example.org>\", \"level\": 0, \"image\": 1, \"rect\": "), std::string::npos)
      << state;
  EXPECT_NE(state.find("{\"text\": \"Signature is valid\", \"level\": 1, \"image\": 0, \"rect\": "), std::string::npos);
  EXPECT_NE(state.find("{\"text\": \"Tavelo Test CA\", \"level\": 2, \"image\": 4, \"rect\": "), std::string::npos);
  EXPECT_NE(state.find("\"add\": null"), std::string::npos);

  CXHtmlTree* tree = pane->GetTree();
  CSignatureDetailForm* details = pane->GetDetails();
  // The authority the user trusts: its trust line, and Add shown but disabled.
  const wxTreeItemId authority = findItem(tree, tree->GetRootItem(), "Tavelo Test CA");
  ASSERT_TRUE(authority.IsOk());
  tree->SelectItem(authority);
  PumpUntil([&] { return details->GetAddButton()->IsShown(); }, 5);
  EXPECT_EQ(details->GetDetailsText().rfind("Tavelo Test CA\n\nValid from:", 0), 0u) << details->GetDetailsText();
  EXPECT_TRUE(details->GetDetailsText().EndsWith("\n\nUser trusted anchor")) << details->GetDetailsText();
  EXPECT_FALSE(details->GetAddButton()->IsEnabled());

  // The signer no list holds: Add keeps it as an anchor once.
  const wxTreeItemId signer = tree->GetLastChild(authority);
  ASSERT_TRUE(signer.IsOk());
  tree->SelectItem(signer);
  // Add is already shown from the authority, so only its becoming enabled tells that the new
  // selection has arrived.
  PumpUntil([&] { return details->GetAddButton()->IsEnabled(); }, 5);
  EXPECT_TRUE(details->GetAddButton()->IsEnabled());
  EXPECT_FALSE(details->GetDetailsText().Contains("trusted"));
  int added = 0;
  // The callback holds references to locals, so the pane must not call it after this function
  // returns.
  details->m_addAnchor = [&](X509* cert) {
    ++added;
    return trust.addUserAnchor(cert);
  };
  details->OnAdd();
  EXPECT_EQ(added, 1);
  EXPECT_FALSE(details->GetAddButton()->IsEnabled());
  ZPCertStore* anchors = trust.getUserAnchors();
  // The authority added at the start and the signer make two.
  EXPECT_EQ(zpCertStoreCount(anchors), 2);
  zpCertStoreFree(anchors);

  // A root clears the details.
  tree->SelectItem(findItem(tree, tree->GetRootItem(), "Ann Signer <ann@example.org>"));
  PumpUntil([&] { return !details->GetAddButton()->IsShown(); }, 5);
  EXPECT_FALSE(details->GetAddButton()->IsShown());
  EXPECT_EQ(details->GetDetailsText(), "");
  EXPECT_EQ(details->GetCertificate(), nullptr);

  pane->Reset();
  EXPECT_FALSE(pane->IsFilled());
  // Finding the empty items right after this prefix proves that nothing stands between the two
  // fields.
  EXPECT_EQ(pane->StateJson().find("\"items\": []"), std::string("{\"filled\": false, ").size());
  frame->Destroy();
  // Destroy defers the deletion; pumping with a condition that never holds gives it time before
  // the document closes.
  PumpUntil([] { return false; }, 0.2);
  zpDocClose(doc);
}

}  // namespace

TEST(SignatureViewWindow, ThePaneOverASignedFileUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return PaneOverASignedFile();
  // The filter must match this test's own name, or the inner run passes no test and the check
  // fails.
  ExpectPassesUnderXvfb(kInner, "SignatureViewWindow.ThePaneOverASignedFileUnderXvfb");
}
