// A portfolio opened on a real frame under Xvfb shows its initial member (the one its Collection
// names, else the first), listed and selected in the portfolio pane; a member that does not open
// leaves the portfolio's own pages shown and says why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/zpdoccollection.h"
#include "gui/controls/appprefs.h"
#include "gui/features/ui/collectionpane.h"
#include "gui/gui_testutil.h"
#include "gui/shell/framedoc_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf_bytes_testutil.h"
#include "platform/gui/dialog.h"
#include "platform/gui/profile_testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_PORTFOLIO_WINDOW_TEST";

std::string stream(const std::string& bytes) {
  return "<< /Type /EmbeddedFile /Length " + std::to_string(bytes.size()) + " >>\nstream\n" + bytes + "\nendstream";
}

std::string pagesPdf(int count) {
  // Each page says its number, in a font of the file's own.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (int i = 0; i < count; i++) {
    kids += std::to_string(4 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
    objects.push_back(stream("BT /F1 12 Tf 20 100 Td (Member page " + std::to_string(i + 1) + ") Tj ET"));
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>";
  return makePdf(objects);
}

// A one-page portfolio of a.pdf (2 pages), b.pdf (3 pages) and c.pdf (broken), with collection
// written into its catalog.
std::string portfolioPdf(const std::string& collection) {
  return makePdf({"<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(a.pdf) 4 0 R (b.pdf) 6 0 R "
                  "(c.pdf) 8 0 R] >> >> " + collection + " >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>",
                  "<< /Type /Filespec /F (a.pdf) /UF (a.pdf) /EF << /F 5 0 R >> >>", stream(pagesPdf(2)),
                  "<< /Type /Filespec /F (b.pdf) /UF (b.pdf) /EF << /F 7 0 R >> >>", stream(pagesPdf(3)),
                  "<< /Type /Filespec /F (c.pdf) /UF (c.pdf) /EF << /F 9 0 R >> >>", stream("not a pdf at all")});
}

struct Case {
  const char* collection;
  int32_t member;  // -1: the portfolio's own page
  int32_t pages;
  const char* title;
};

void RunInner(const Case& c) {
  FrameWithDocument w;
  const std::string file = w.dir.file("shown.pdf");
  writeFile(file, portfolioPdf(c.collection));
  ASSERT_TRUE(w.Open(file, "shown"));
  // The window comes forward, as the program's does after an open: the panes follow it.
  w.view->SetActive(true);
  ZPDoc* pdf = w.doc->GetPdfDoc();
  ASSERT_NE(pdf, nullptr);
  ZPDoc* portfolio = zpDocGetCollectionParent(pdf) ? zpDocGetCollectionParent(pdf) : pdf;
  EXPECT_TRUE(zpDocIsCollection(portfolio));
  EXPECT_EQ(pdf != portfolio ? zpDocGetCollectionIndex(pdf) : -1, c.member);
  EXPECT_EQ(w.doc->GetPageCount(), c.pages);
  EXPECT_EQ(w.doc->GetTitle().utf8_string(), c.title);
  // The window stands for the portfolio's file whatever it shows.
  EXPECT_EQ(w.doc->GetPathName(), file);
  EXPECT_EQ(w.shown.size(), c.member < 0 ? 1u : 0u) << (w.shown.empty() ? "" : w.shown.front());
  auto* pane = dynamic_cast<CollectionPane*>(w.frame->FindPaneWindow("Portfolios"));
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return w.frame->GetAuiManager().GetPane("Portfolios").IsShown(); }, 10));
  EXPECT_EQ(pane->GetList()->GetItemCount(), 3);
  if (c.member < 0) return;
  EXPECT_EQ(pane->SelectedMembers(), std::vector<int32_t>{c.member});

  // Saved while another member is shown, the portfolio is loaded again on its initial member.
  const int32_t other = c.member == 0 ? 1 : 0;
  ASSERT_EQ(w.doc->OpenCollectionMember(other), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpDocGetCollectionIndex(w.doc->GetPdfDoc()), other);
  // The save asks for the author's name when the profile has none; no other dialog comes up.
  ScopedProfile profile;
  SetProfileUserName("Ada Lovelace");
  std::vector<std::string> dialogs;
  SetModalHook([&](CDialog& dialog) {
    dialogs.push_back(dialog.GetTitle().utf8_string());
    return int(IDCANCEL);
  });
  const bool saved = w.doc->DoSave(file);
  SetModalHook(nullptr);
  EXPECT_TRUE(dialogs.empty()) << dialogs.front();
  ASSERT_TRUE(saved) << (w.shown.empty() ? dvkErrorGetMessage() : w.shown.back());
  w.doc->UpdateTitle();  // as the save command does after the save
  pdf = w.doc->GetPdfDoc();
  ASSERT_NE(pdf, nullptr);
  ASSERT_NE(zpDocGetCollectionParent(pdf), nullptr);
  EXPECT_EQ(zpDocGetCollectionIndex(pdf), c.member);
  EXPECT_EQ(w.doc->GetPageCount(), c.pages);
  EXPECT_EQ(w.doc->GetTitle().utf8_string(), c.title);
  EXPECT_EQ(w.doc->GetPathName(), file);
  EXPECT_FALSE(w.doc->IsModified());
  const ToolRun listed = runStdout("qpdf --list-attachments " + q(file));
  for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) EXPECT_NE(listed.out.find(name), std::string::npos) << listed.out;
  // The members keep their pages and their text.
  for (const char* name : {"a.pdf", "b.pdf"}) {
    const std::string member = w.dir.file(std::string("saved-") + name);
    ASSERT_EQ(run("qpdf --show-attachment=" + std::string(name) + " " + q(file) + " > " + q(member)).status, 0);
    const std::string text = runStdout("pdftotext " + q(member) + " -").out;
    EXPECT_NE(text.find("Member page 2"), std::string::npos) << name << ": " << text;
  }
}

}  // namespace

// Each case in a process of its own: the application starts once a process.
TEST(PortfolioWindow, OpensOnTheMemberItsCollectionNames) {
  if (IsInnerDisplayRun(kInner)) return RunInner({"/Collection << /Type /Collection /D (b.pdf) >>", 1, 3, "b.pdf"});
  ExpectPassesUnderXvfb(kInner, "PortfolioWindow.OpensOnTheMemberItsCollectionNames");
}

TEST(PortfolioWindow, OpensOnTheFirstMemberWhenItsCollectionNamesNone) {
  if (IsInnerDisplayRun(kInner)) return RunInner({"/Collection << /Type /Collection >>", 0, 2, "a.pdf"});
  ExpectPassesUnderXvfb(kInner, "PortfolioWindow.OpensOnTheFirstMemberWhenItsCollectionNamesNone");
}

TEST(PortfolioWindow, AMemberThatDoesNotOpenLeavesThePortfolioShown) {
  if (IsInnerDisplayRun(kInner)) return RunInner({"/Collection << /Type /Collection /D (c.pdf) >>", -1, 1, "shown.pdf"});
  ExpectPassesUnderXvfb(kInner, "PortfolioWindow.AMemberThatDoesNotOpenLeavesThePortfolioShown");
}
