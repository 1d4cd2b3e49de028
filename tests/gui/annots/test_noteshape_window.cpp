// The shape comments' properties dialog on a real view under Xvfb, answered as a user would set
// it: squares, circles, lines and polygons made at test time by tvtool are saved with the line
// colour, the fill and the border width the dialog set (judged by qpdf's JSON and by what
// pdftoppm draws inside each rectangle); Cancel leaves the comment and the layer's styles as they
// were, and OK without a change gives the layer the style and changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "annots/zpfannot.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotobjects.h"
#include "gui/annots/colourbuttons.h"
#include "gui/annots/commentfiles_testutil.h"
#include "gui/annots/noteshapedlg.h"
#include "gui/gui_testutil.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpserialise.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_NOTESHAPE_WINDOW_TEST";

const std::vector<CommentSpec> kShapes = {
    {"Square 40,40,140,100 --colour 1,0,0"},
    {"Circle 200,40,300,100"},
    {"Line 40,200,140,260"},
    {"Polygon 200,200,300,260"},
};

class NoteShapeWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(900, 800)); }

  // The file opened in a view with its page's objects built; false when that fails.
  bool open(const std::string& path) {
    file_ = std::make_unique<doctest::OpenedFile>(path, true);
    if (!file_->pdf) return false;
    COrvaloUnekView& view = *file_->view;
    view.SelectMouseMode(MOUSE_MODE_HAND, false);
    view.GoToPage(0, 1);
    if (view.SetZoom(1.0, ZOOM_FREE) != 0) return false;
    return PumpUntil([&] { return view.GetAnnotMaster()->IsPageBuilt(0) && view.IsFullyDrawn(); }, 30);
  }
  CAnnotNote* note(uint8_t kind) {
    for (CAnnotMovableRect* o = layer()->GetFirstObject(); o; o = o->m_pNext)
      if (o->m_nObjType == ANNOT_OBJ_NOTE && o->m_nKind == kind) return static_cast<CAnnotNote*>(o);
    ADD_FAILURE() << "no note of kind " << int(kind);
    return nullptr;
  }
  CAnnotMaster* layer() { return file_->view->GetAnnotMaster(); }
  // The note's properties, answered by edit (which sees the shape dialog) and then answer.
  int properties(CAnnotNote* n, const std::function<void(NoteShapeDialog&)>& edit, int answer = IDOK) {
    int shown = 0;
    world->dialog = [&](CDialog& d) {
      auto* dialog = dynamic_cast<NoteShapeDialog*>(&d);
      if (!dialog) return int(IDCANCEL);
      shown++;
      edit(*dialog);
      return answer;
    };
    const int rc = n ? n->ShowProperties() : IDCANCEL;
    EXPECT_EQ(shown, 1);
    return rc;
  }
  std::string saveAndJudge(const std::string& name) {
    const std::string out = dir.file(name + ".pdf");
    EXPECT_EQ(zpSerialise(out.c_str(), file_->pdf, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    return judgeComments(dir, out);
  }

  std::unique_ptr<doctest::OpenedFile> file_;
};

constexpr float kBlue[3] = {0, 0, 1}, kGreen[3] = {0, 1, 0};

TEST_F(NoteShapeWindow, EachShapeIsSavedWithTheColoursAndWidthTheDialogSet) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf and poppler-utils are needed";
  const std::string path = dir.file("shapes.pdf");
  std::string log;
  ASSERT_TRUE(makeCommentedPage(dir, kShapes, path, &log)) << log;
  ASSERT_TRUE(open(path));
  const struct {
    uint8_t kind;
    const char* caption;
    bool fill;  // the fill box ticked, in green
  } rows[] = {{ZPANNOT_SQUARE, "Square Properties", true},
              {ZPANNOT_CIRCLE, "Circle Properties", true},
              {ZPANNOT_LINE, "Line Properties", false},
              {ZPANNOT_POLYGON, "Polygon Properties", false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.caption);
    CAnnotNote* n = note(r.kind);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(properties(n,
                         [&](NoteShapeDialog& d) {
                           EXPECT_EQ(d.GetTitle(), r.caption);
                           EXPECT_EQ(d.GetWidthEdit()->GetValue(), "1.00");
                           EXPECT_EQ(d.GetOpacityEdit()->GetValue(), "100");
                           // A line without fill cannot be filled.
                           EXPECT_EQ(d.GetFilledBox()->IsEnabled(), r.kind != ZPANNOT_LINE);
                           EXPECT_FALSE(d.GetFilledBox()->GetValue());
                           d.SetCurrentStroke(kBlue);
                           EXPECT_EQ(d.GetLineButton()->GetColour(), RGB(0, 0, 255));
                           d.GetWidthEdit()->ChangeValue("4.00");
                           if (r.fill) {
                             d.GetFilledBox()->SetValue(true);
                             d.OnFillCheck();
                             EXPECT_TRUE(d.GetFillButton()->IsEnabled());
                             d.SetCurrentFill(kGreen);
                             EXPECT_EQ(d.GetFillButton()->GetColour(), RGB(0, 255, 0));
                           }
                         }),
              IDOK);
  }
  EXPECT_TRUE(file_->doc->IsModified());
  // The width of every next shape, the square's style as the dialog showed it.
  EXPECT_FLOAT_EQ(layer()->GetLineWidth(), 4.0f);
  EXPECT_TRUE(layer()->GetSquareStyle().filled);
  EXPECT_FLOAT_EQ(layer()->GetSquareStyle().stroke[2], 1.0f);
  EXPECT_FLOAT_EQ(layer()->GetLineStroke()[2], 1.0f);

  // The square's fill taken away again.
  EXPECT_EQ(properties(note(ZPANNOT_SQUARE),
                       [&](NoteShapeDialog& d) {
                         EXPECT_TRUE(d.GetFilledBox()->GetValue());
                         EXPECT_EQ(d.GetWidthEdit()->GetValue(), "4.00");
                         d.GetFilledBox()->SetValue(false);
                         d.OnFillCheck();
                         EXPECT_FALSE(d.GetFillButton()->IsEnabled());
                       }),
            IDOK);

  const std::string judged = saveAndJudge("edited");
  ASSERT_EQ(judged.rfind("check failed", 0), std::string::npos) << judged;
  const std::string square = judgedLine(judged, 0), circle = judgedLine(judged, 1), line = judgedLine(judged, 2),
                    polygon = judgedLine(judged, 3);
  for (const std::string& l : {square, circle, line, polygon}) {
    EXPECT_NE(l.find(" C=[0.000, 0.000, 1.000] "), std::string::npos) << l;
    EXPECT_NE(l.find(" W=4 "), std::string::npos) << l;
    // Drawn in the new colour inside its rectangle.
    EXPECT_GT(judgedCount(l, "blue"), 60) << l;
  }
  EXPECT_NE(square.find(" IC=- "), std::string::npos) << square;
  EXPECT_EQ(judgedCount(square, "green"), 0) << square;
  EXPECT_NE(circle.find(" IC=[0.000, 1.000, 0.000] "), std::string::npos) << circle;
  EXPECT_GT(judgedCount(circle, "green"), 1500) << circle;
  EXPECT_NE(line.find(" IC=- "), std::string::npos) << line;
  EXPECT_NE(judgedLine(judged, 4).find("outside blue=0 green=0"), std::string::npos) << judged;
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(NoteShapeWindow, CancelChangesNothingAndOkWithoutAChangeOnlyGivesTheStyle) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf and poppler-utils are needed";
  const std::string path = dir.file("shapes.pdf");
  std::string log;
  ASSERT_TRUE(makeCommentedPage(dir, kShapes, path, &log)) << log;
  const std::string before = judgeComments(dir, path);
  ASSERT_TRUE(open(path));
  CAnnotNote* square = note(ZPANNOT_SQUARE);
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(properties(square,
                       [&](NoteShapeDialog& d) {
                         d.SetCurrentStroke(kBlue);
                         d.GetWidthEdit()->ChangeValue("6.00");
                         d.GetOpacityEdit()->ChangeValue("150");
                         d.OnOpacityText();
                         EXPECT_EQ(d.GetOpacityEdit()->GetValue(), "100");
                         d.GetTitleEdit()->ChangeValue("Changed");
                       },
                       IDCANCEL),
            IDCANCEL);
  EXPECT_FALSE(file_->doc->IsModified());
  EXPECT_EQ(square->GetAnnot()->normal.changed, 0u);
  EXPECT_FLOAT_EQ(layer()->GetLineWidth(), 3.0f);  // the layer's default, untouched
  EXPECT_FALSE(layer()->GetSquareStyle().filled);

  // OK on the polygon without a change: the layer takes its style, the document stays unchanged.
  EXPECT_EQ(properties(note(ZPANNOT_POLYGON), [](NoteShapeDialog&) {}), IDOK);
  EXPECT_FALSE(file_->doc->IsModified());
  EXPECT_FLOAT_EQ(layer()->GetLineWidth(), 1.0f);
  EXPECT_FLOAT_EQ(layer()->GetPolygonStyle().stroke[0], 0.0f);  // the polygon's black

  EXPECT_EQ(saveAndJudge("unchanged"), before);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
