// The stamp properties dialog on a real view under Xvfb: an "Approved" stamp made at test time by
// tvtool and shown twice its artwork's size becomes "Draft" with its height kept (judged by qpdf's
// JSON and by what pdftoppm draws inside its rectangle), its title following the stamp, and the
// frame's stamp tool takes "Draft" next; Cancel changes nothing; a typed opacity above 100 shows
// 100, and an opacity change alone writes CA and leaves the texts.
#include <gtest/gtest.h>

#include <wx/bmpcbox.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>

#include "annots/zpfannot.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotobjects.h"
#include "gui/annots/commentfiles_testutil.h"
#include "gui/annots/stampdlg.h"
#include "gui/gui_testutil.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "pdf/zpserialise.h"
#include "tool_testutil.h"

namespace {

// Runs the stamp properties dialog on a stamp in an opened page and checks the result in three
// places: the live annotation, the frame's stamp tool and the saved file. makeStampPage() writes
// the input and open() loads it into the shared file_, which the other helpers then use, so both
// steps have to succeed first. properties() answers the dialog through the world's hook while the
// test's callback works its controls. saveAndJudge() then writes a copy and returns a textual
// description of its comments for the tests to search.
constexpr const char* kInner = "TAVELO_STAMP_WINDOW_TEST";

class StampWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(900, 800)); }

  // An "Approved" stamp titled "Approved" whose rectangle is twice its artwork's size (258 by 72
  // points, the top-left corner at 40, 380): a reader scales the appearance into it.
  bool makeStampPage(const std::string& path, std::string* log) {
    const std::string made = dir.file("stamp.pdf"), qdf = dir.file("stamp-qdf.pdf"), edited = dir.file("edited-qdf.pdf");
    if (!makeCommentedPage(dir, {{"Stamp 40,380,200,300 --name Approved"}}, made, log)) return false;
    // Without compressed streams and object streams, the page becomes plain text that a string
    // search can edit.
    if (run("qpdf --qdf --object-streams=disable " + q(made) + " " + q(qdf)).status != 0) return false;
    std::string text = readFile(qdf);
    // The match depends on qpdf's layout, one number to a line and /Rect directly before /Subtype.
    // The tool's own rectangle is 129 by 36.
    const std::string rect = "/Rect [\n    40\n    344\n    169\n    380\n  ]\n  /Subtype /Stamp";
    const size_t at = text.find(rect);
    if (at == std::string::npos) {
      *log = "no stamp rectangle in\n" + text;
      return false;
    }
    // Left 40 and top 380 stay; 298 - 40 = 258 and 380 - 308 = 72 double both sides. The
    // replacement has another length, which shifts the byte offsets behind it, so fix-qdf has to
    // rebuild the cross-reference table afterwards.
    text.replace(at, rect.size(), "/Rect [ 40 308 298 380 ]\n  /Subj (Approved)\n  /Subtype /Stamp");
    writeFile(edited, text);
    return run("fix-qdf " + q(edited) + " > " + q(path)).status == 0;
  }
  bool open(const std::string& path) {
    file_ = std::make_unique<doctest::OpenedFile>(path, true);
    if (!file_->pdf) return false;
    COrvaloUnekView& view = *file_->view;
    view.SelectMouseMode(MOUSE_MODE_HAND, false);
    view.GoToPage(0, 1);
    if (view.SetZoom(1.0, ZOOM_FREE) != 0) return false;
    // stamp() walks the annotation master's object list, so the page's objects must be built
    // before a test asks for one.
    return PumpUntil([&] { return view.GetAnnotMaster()->IsPageBuilt(0) && view.IsFullyDrawn(); }, 30);
  }
  // Returns the first stamp in the list, or null with a recorded failure. The object type is
  // tested before the cast, which is valid only for a note.
  CAnnotNote* stamp() {
    for (CAnnotMovableRect* o = file_->view->GetAnnotMaster()->GetFirstObject(); o; o = o->m_pNext)
      if (o->m_nObjType == ANNOT_OBJ_NOTE && o->m_nKind == ZPANNOT_STAMP) return static_cast<CAnnotNote*>(o);
    ADD_FAILURE() << "no stamp";
    return nullptr;
  }
  // Shows the dialog for the note, lets edit work on it, and returns what ShowProperties() gives.
  // A null note shows nothing and so fails the count below.
  int properties(CAnnotNote* n, const std::function<void(StampDialog&)>& edit, int answer = IDOK) {
    int shown = 0;
    world->dialog = [&](CDialog& d) {
      auto* dialog = dynamic_cast<StampDialog*>(&d);
      // Any other dialog is cancelled and not counted, so exactly one stamp dialog must appear.
      // The int cast gives both returns the single type that lambda deduction requires.
      if (!dialog) return int(IDCANCEL);
      shown++;
      edit(*dialog);
      return answer;
    };
    const int rc = n ? n->ShowProperties() : IDCANCEL;
    EXPECT_EQ(shown, 1);
    return rc;
  }
  // Writes to a new file, so the opened one stays as the test made it.
  std::string saveAndJudge(const std::string& name) {
    const std::string out = dir.file(name + ".pdf");
    EXPECT_EQ(zpSerialise(out.c_str(), file_->pdf, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    return judgeComments(dir, out);
  }

  // Empty until open(); stamp() and saveAndJudge() dereference it unchecked.
  std::unique_ptr<doctest::OpenedFile> file_;
};

TEST_F(StampWindow, DraftReplacesApprovedAtTheSameHeightAndIsTheStampToolsNext) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("qpdf") || !have("pdftoppm") || !have("fix-qdf")) GTEST_SKIP() << "qpdf and poppler-utils are needed";
  const std::string path = dir.file("approved.pdf");
  std::string log;
  ASSERT_TRUE(makeStampPage(path, &log)) << log;
  ASSERT_TRUE(open(path));
  ViewHost* host = ViewHost::Get();
  ASSERT_NE(host, nullptr);
  // Starts the tool from a known choice: 0 after Cancel shows it was left alone, and 5 after OK
  // must come from the dialog.
  host->SetStampIndex(0, -1);
  CAnnotNote* n = stamp();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->GetStampName(), "Approved");

  // Cancel, with another stamp chosen: nothing changes.
  EXPECT_EQ(properties(n, [](StampDialog& d) { d.GetIconList()->SetSelection(5); }, IDCANCEL), IDCANCEL);
  EXPECT_EQ(n->GetStampName(), "Approved");
  EXPECT_FALSE(file_->doc->IsModified());
  EXPECT_EQ(host->GetStampIndex(), 0);

  EXPECT_EQ(properties(n,
                       [](StampDialog& d) {
                         EXPECT_EQ(d.GetTitle(), "Stamp Properties");
                         EXPECT_EQ(d.GetOpenIndex(), 0);
                         EXPECT_EQ(d.GetIconList()->GetCount(), 23u);
                         EXPECT_TRUE(d.GetIconList()->IsEnabled());
                         EXPECT_EQ(d.GetTitleEdit()->GetValue(), "Approved");
                         d.GetIconList()->SetSelection(5);
                         // wxWidgets sends no event for a selection set in code, so the handler is
                         // called by hand.
                         d.OnStampChanged();
                         EXPECT_EQ(d.GetTitleEdit()->GetValue(), "Draft");
                       }),
            IDOK);
  EXPECT_EQ(n->GetStampName(), "Draft");
  EXPECT_EQ(n->GetSubject(), u"Draft");
  EXPECT_EQ(host->GetStampIndex(), 5);
  EXPECT_EQ(host->GetUserStampIndex(), -1);
  EXPECT_TRUE(file_->doc->IsModified());
  // The height stays 72; the width is Draft's (89 points of artwork) times two.
  EXPECT_NEAR(n->m_rect.top - n->m_rect.bottom, 72.0f, 0.01f);
  // The scale is 72 / 36 = 2, so 89 * 2 = 178; a width left at 258 would fail.
  EXPECT_NEAR(n->m_rect.right - n->m_rect.left, 178.0f, 1.0f);
  // Left and top are the fixed corner, so the narrower stamp gives way at its right edge.
  EXPECT_NEAR(n->m_rect.left, 40.0f, 0.01f);
  EXPECT_NEAR(n->m_rect.top, 380.0f, 0.01f);

  const std::string judged = saveAndJudge("draft");
  // rfind with position 0 tests only the start of the text. A failed check stops here, since there
  // would be no comment line to read.
  ASSERT_EQ(judged.rfind("check failed", 0), std::string::npos) << judged;
  const std::string line = judgedLine(judged, 0);
  EXPECT_EQ(line.rfind("Stamp ", 0), 0u) << judged;
  // The spaces on both sides make the whole field match, not just a prefix of a longer value.
  EXPECT_NE(line.find(" Name=/Draft "), std::string::npos) << line;
  EXPECT_NE(line.find(" H=72.0 "), std::string::npos) << line;
  // pdftoppm draws the new artwork inside the rectangle (Draft's letters and frame at twice size).
  EXPECT_GT(judgedCount(line, "ink"), 1500) << line;
  // front() is evaluated only when the expectation fails, which means the list is not empty.
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(StampWindow, AnOpacityAloneIsWrittenAndATypedOpacityStopsAtAHundred) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("qpdf") || !have("pdftoppm") || !have("fix-qdf")) GTEST_SKIP() << "qpdf and poppler-utils are needed";
  const std::string path = dir.file("approved.pdf");
  std::string log;
  ASSERT_TRUE(makeStampPage(path, &log)) << log;
  ASSERT_TRUE(open(path));
  CAnnotNote* n = stamp();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(properties(n,
                       [](StampDialog& d) {
                         EXPECT_EQ(d.GetOpacityEdit()->GetValue(), "100");
                         d.GetOpacityEdit()->ChangeValue("250");
                         // ChangeValue() sends no text event, so the handler runs by hand; it must
                         // bring 250 down to 100 in both the edit and the slider.
                         d.OnOpacityText();
                         EXPECT_EQ(d.GetOpacityEdit()->GetValue(), "100");
                         EXPECT_EQ(d.GetOpacitySlider()->GetValue(), 100);
                         d.GetOpacitySlider()->SetValue(40);
                         d.OnOpacitySlider();
                         EXPECT_EQ(d.GetOpacityEdit()->GetValue(), "40");
                       }),
            IDOK);
  // The stamp list was not touched, so name and subject must survive an OK that changes only the
  // opacity.
  EXPECT_EQ(n->GetStampName(), "Approved");
  EXPECT_EQ(n->GetSubject(), u"Approved");
  const std::string line = judgedLine(saveAndJudge("opacity"), 0);
  EXPECT_NE(line.find(" Name=/Approved "), std::string::npos) << line;
  // The slider's 40 percent is stored as 40 / 100 = 0.4.
  EXPECT_NE(line.find(" CA=0.4 "), std::string::npos) << line;
  EXPECT_GT(judgedCount(line, "ink"), 1500) << line;
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
