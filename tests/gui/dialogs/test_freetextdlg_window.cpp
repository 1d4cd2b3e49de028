// The free-text comment's properties dialog on a real view under Xvfb, on a comment made at test
// time by tvtool: the dialog shows the comment's text with the shape dialog's controls that a free
// text does not use disabled; OK with a new text and a new text colour saves both (judged by qpdf's
// JSON and by what pdftoppm draws inside the rectangle); an emptied text box, or Cancel, leaves
// the text and its date as they were.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>

#include "annots/zpfannot.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotobjects.h"
#include "gui/annots/commentfiles_testutil.h"
#include "gui/dialogs/freetextdlg.h"
#include "gui/gui_testutil.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpserialise.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_FREETEXTDLG_WINDOW_TEST";

// The opened file is a member of this class and the world belongs to the base, so the file is
// destroyed first, while the frame it was opened in still exists.
class FreeTextDialogWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(900, 800)); }

  // Opens the file and brings page 0 to a known state: hand tool, free zoom of 1. False means that
  // the file, the zoom or the drawing failed.
  bool open(const std::string& path) {
    file_ = std::make_unique<doctest::OpenedFile>(path, true);
    if (!file_->pdf) return false;
    COrvaloUnekView& view = *file_->view;
    view.SelectMouseMode(MOUSE_MODE_HAND, false);
    view.GoToPage(0, 1);
    if (view.SetZoom(1.0, ZOOM_FREE) != 0) return false;
    // The comment objects appear while events are being handled. Without this wait freeText()
    // could walk a list that is not built yet.
    return PumpUntil([&] { return view.GetAnnotMaster()->IsPageBuilt(0) && view.IsFullyDrawn(); }, 30);
  }
  // Gives the first free text in the master's linked list. The object type is tested before the
  // cast, because the list also holds objects that are not notes. ADD_FAILURE does not end the
  // test, so callers still have to check for null.
  CAnnotNote* freeText() {
    for (CAnnotMovableRect* o = file_->view->GetAnnotMaster()->GetFirstObject(); o; o = o->m_pNext)
      if (o->m_nObjType == ANNOT_OBJ_NOTE && o->m_nKind == ZPANNOT_FREETEXT) return static_cast<CAnnotNote*>(o);
    ADD_FAILURE() << "no free text";
    return nullptr;
  }
  // Opens the comment's properties, lets edit act on the dialog as the user would, and closes it
  // with answer. Returns what ShowProperties gives. Exactly one dialog must have appeared, so a
  // null comment or a dialog that never opened fails here, even where IDCANCEL was expected.
  int properties(CAnnotNote* n, const std::function<void(FreeTextDialog&)>& edit, int answer = IDOK) {
    int shown = 0;
    world->dialog = [&](CDialog& d) {
      auto* dialog = dynamic_cast<FreeTextDialog*>(&d);
      if (!dialog) return int(IDCANCEL);
      shown++;
      edit(*dialog);
      return answer;
    };
    const int rc = n ? n->ShowProperties() : IDCANCEL;
    EXPECT_EQ(shown, 1);
    return rc;
  }
  // Writes the document in its present state to a new file and judges that, so the checks cover
  // what was saved and not only what is in memory. The file stays in the temporary directory under
  // name.pdf.
  std::string saveAndJudge(const std::string& name) {
    const std::string out = dir.file(name + ".pdf");
    EXPECT_EQ(zpSerialise(out.c_str(), file_->pdf, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    return judgeComments(dir, out);
  }
  // The text starts out blue, which lets the tests tell the old colour from the new red both in
  // the dialog and in the drawn page.
  bool makePage(const std::string& path, std::string* log) {
    return makeCommentedPage(dir, {{"FreeText 60,200,340,260 --contents 'Hello there' --colour 0,0,1"}}, path, log);
  }

  std::unique_ptr<doctest::OpenedFile> file_;
};

constexpr float kRed[3] = {1, 0, 0};

TEST_F(FreeTextDialogWindow, ANewTextAndTextColourAreSaved) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf and poppler-utils are needed";
  const std::string path = dir.file("freetext.pdf");
  std::string log;
  ASSERT_TRUE(makePage(path, &log)) << log;
  ASSERT_TRUE(open(path));
  CAnnotNote* n = freeText();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(properties(n,
                       [](FreeTextDialog& d) {
                         EXPECT_EQ(d.GetTitle(), "Freetext Properties");
                         EXPECT_STREQ(d.GetHelpTopic(), "AnnotFreeText");
                         EXPECT_EQ(d.GetTextEdit()->GetValue(), "Hello there");
                         // A fatal assertion in this lambda leaves only the lambda. The edits
                         // below would then be missing, and the checks after the dialog would fail
                         // too.
                         ASSERT_TRUE(d.GetOriginalText().has_value());
                         EXPECT_FALSE(d.GetTitleEdit()->IsEnabled());
                         EXPECT_FALSE(d.GetFilledBox()->IsEnabled());
                         EXPECT_FALSE(d.GetFillLabel()->IsEnabled());
                         // The captions run against the accessor names: the disabled control
                         // behind GetFillLabel reads "Line colour:" and the one behind
                         // GetLineLabel reads "Fill colour:".
                         EXPECT_EQ(d.GetFillLabel()->GetLabel(), "Line colour:");
                         EXPECT_EQ(d.GetLineLabel()->GetLabel(), "Fill colour:");
                         EXPECT_FALSE(d.GetWidthEdit()->IsEnabled());
                         EXPECT_FALSE(d.GetPtsLabel()->IsEnabled());
                         // The text's colour is the dialog's line colour.
                         EXPECT_FLOAT_EQ(d.GetCurrentStroke()[2], 1.0f);
                         // ChangeValue sends no text event, so the new text has to be read from
                         // the box when the dialog is accepted.
                         d.GetTextEdit()->ChangeValue("Goodbye now");
                         d.SetCurrentStroke(kRed);
                       }),
            IDOK);
  EXPECT_TRUE(file_->doc->IsModified());
  EXPECT_EQ(n->GetContents(), u"Goodbye now");
  EXPECT_FALSE(n->GetModDate().empty());

  const std::string judged = saveAndJudge("edited");
  // rfind with position 0 can match only at the very start, so this asks whether the report begins
  // with "check failed".
  ASSERT_EQ(judged.rfind("check failed", 0), std::string::npos) << judged;
  const std::string line = judgedLine(judged, 0);
  EXPECT_EQ(line.rfind("FreeText ", 0), 0u) << judged;
  EXPECT_NE(line.find(" Contents=u:Goodbye now"), std::string::npos) << line;
  EXPECT_NE(line.find(" 1 0 0 rg"), std::string::npos) << line;  // the text colour of its DA
  // Drawn red inside the rectangle, the old blue gone.
  EXPECT_GT(judgedCount(line, "red"), 40) << line;
  EXPECT_EQ(judgedCount(line, "blue"), 0) << line;
  // The second line of the report covers the page outside the rectangle, where no blue may remain
  // either.
  EXPECT_NE(judgedLine(judged, 1).find("outside blue=0"), std::string::npos) << judged;
  // pdftotext comes with the same poppler-utils package as pdftoppm, so the check at the top
  // covers it.
  const ToolRun text = run("pdftotext " + q(dir.file("edited.pdf")) + " -");
  EXPECT_NE(text.out.find("Goodbye now"), std::string::npos) << text.out;
  // The streamed text is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(FreeTextDialogWindow, AnEmptiedTextOrCancelLeavesTheTextAndItsDate) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf and poppler-utils are needed";
  const std::string path = dir.file("freetext.pdf");
  std::string log;
  ASSERT_TRUE(makePage(path, &log)) << log;
  // Judged from the file before it is opened, as the reference for the copy saved at the end.
  const std::string before = judgeComments(dir, path);
  ASSERT_TRUE(open(path));
  CAnnotNote* n = freeText();
  ASSERT_NE(n, nullptr);
  const std::string date = n->GetModDate();
  EXPECT_EQ(properties(n, [](FreeTextDialog& d) { d.GetTextEdit()->ChangeValue("Changed"); }, IDCANCEL), IDCANCEL);
  // An emptied box still returns IDOK though nothing is changed, so the result alone does not tell
  // whether the comment was edited.
  EXPECT_EQ(properties(n, [](FreeTextDialog& d) { d.GetTextEdit()->ChangeValue(""); }), IDOK);
  // OK without touching the text rewrites nothing either.
  EXPECT_EQ(properties(n, [](FreeTextDialog&) {}), IDOK);
  // All three attempts ran on the same comment, so one comparison covers them: a rewrite by any of
  // them would show in the date, in the modified flag or in the saved copy.
  EXPECT_EQ(n->GetModDate(), date);
  EXPECT_FALSE(file_->doc->IsModified());
  EXPECT_EQ(saveAndJudge("unchanged"), before);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
