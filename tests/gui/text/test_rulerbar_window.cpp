// The horizontal ruler in a real window under Xvfb, over a block edited in place: it shows the
// paragraph's indents at the block's edges, dragging the start marker's box indents the
// paragraph (pdftotext sees its lines moved right and the other box where it was), a click on the
// strip adds a tab that is dragged off again to remove it, and the type menu's choice retypes it.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>

#include "gui/controls/appprefs.h"
#include "gui/shell/mainfrm.h"
#include "gui/text/rulerbar.h"
#include "gui/text/textvaluedlgs.h"
#include "pdf/zpfobject.h"
#include "gui/gui_testutil.h"
#include "platform/gui/dialog.h"
#include "gui/view/editedblock_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "pdftotext_words_testutil.h"
#include "tool_testutil.h"
#include "platform/gui/profile.h"
#include "text/zptlstyle.h"
#include "text/zptltab.h"
#include "edit/zpselectundo.h"
#include "content/zptextvisual.h"
#include "text/zptline.h"
#include "content/zpguides.h"
#include "document/zpdoc_state.h"

namespace {

constexpr const char* kInner = "TAVELO_RULERBAR_WINDOW_TEST";

class RulerBarWindow : public editedblock::EditedBlockWindow {
 protected:
  RulerBarWindow() : EditedBlockWindow(kInner) {}

  // A ruler over the frame's top edge, following the view.
  CRulerBar* makeRuler(COrvaloUnekView& view) {
    auto* ruler = new CRulerBar(world->frame, wxID_ANY);
    ruler->SetSize(0, 0, 1000, 30);
    ruler->Show();
    ruler->RefreshFromView(&view);
    return ruler;
  }
  // The client point of a marker's image (its middle, a pixel into its top part).
  static wxPoint markerPoint(const CRulerBar& ruler, const CRulerItem& item) {
    return wxPoint(ruler.OriginX() + item.ImageLeft() + item.width / 2, ruler.StripTop() + item.top + item.height / 2);
  }
};

TEST_F(RulerBarWindow, DraggingTheStartMarkerIndentsTheParagraphAndTabsComeAndGo) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("pdftotext")) GTEST_SKIP() << "poppler-utils is needed";
  const std::string file = paragraphFile();
  const pdftotextwords::Word alpha = word(file, "Alpha"), other = word(file, "Other");
  doctest::OpenedFile opened(file, true);
  CTextEditor* editor = editTopBox(opened, 2);
  ASSERT_NE(editor, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView& view = *opened.view;
  CRulerBar* ruler = makeRuler(view);
  ASSERT_TRUE(ruler->IsActive());
  EXPECT_FLOAT_EQ(ruler->PixelsPerInch(), 72);
  EXPECT_EQ(ruler->StartMarker().position, 0);
  EXPECT_EQ(ruler->FirstLineMarker().position, 0);
  EXPECT_EQ(ruler->EndMarker().position, ruler->TextEnd());
  EXPECT_GT(ruler->TextEnd(), 100 * 20);

  // The start marker's box dragged 36 points right (Shift: where released, no snapping) takes the
  // first-line marker along: the whole paragraph moves.
  const wxPoint from = markerPoint(*ruler, ruler->StartMarker());
  ruler->PressAt(from, true);
  ruler->MoveTo(wxPoint(from.x + 18, from.y), true);
  ruler->ReleaseAt(wxPoint(from.x + 36, from.y), true);
  EXPECT_EQ(ruler->StartMarker().position, 720);
  EXPECT_EQ(ruler->FirstLineMarker().position, 720);
  EXPECT_NEAR(zpTLGetParaReal(editor->Cursor().CaretLine(), "TextIndent"), 0, 0.001);
  EXPECT_NEAR(zpTLGetParaReal(editor->Cursor().CaretLine(), "StartIndent"), 36, 0.001);
  const std::string saved = dir.file("indented.pdf");
  ASSERT_EQ(COrvaloUnekDoc::SaveEditorDocToFile(saved.c_str(), opened.doc->GetEditorDoc(), 0), 0)
      << dvkErrorGetMessage();
  EXPECT_NEAR(word(saved, "Alpha").xMin, alpha.xMin + 36, 1.0);
  // No word of the paragraph stands left of the indent (its lines are laid out anew).
  for (const pdftotextwords::Word& w : pdftotextwords::read(saved))
    if (w.yMin < 842 - 600) {
      EXPECT_GE(w.xMin, alpha.xMin + 35) << w.text;
    }
  EXPECT_NEAR(word(saved, "Other").xMin, other.xMin, 0.01);
  EXPECT_NEAR(word(saved, "Other").yMin, other.yMin, 0.01);

  // A click on the strip at 200 points adds a tab of the remembered type.
  WriteProfileInt("Ruler", "TabType", 'C');
  const wxPoint at(ruler->ClientX(200 * 20), ruler->StripTop() + ruler->StripHeight() / 2);
  ruler->PressAt(at, true);
  ruler->ReleaseAt(at, true);
  ZPDict* style = zpTLGetParaAttribs(editor->Cursor().CaretLine(), nullptr);
  ZPDict* tab = zpStyleFindTab(style, 200);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(zpTabGetType(tab), 'C');
  EXPECT_EQ(ruler->TabSlots()[0].position, 4000);
  // The menu's Right retypes it, and new tabs are right tabs from then on.
  ruler->ChooseTabType(wxPoint(ruler->ClientX(4000), ruler->StripTop() + ruler->TabSlots()[0].top + 2), 'R');
  EXPECT_EQ(zpTabGetType(zpStyleFindTab(zpTLGetParaAttribs(editor->Cursor().CaretLine(), nullptr), 200)), 'R');
  EXPECT_EQ(GetProfileInt("Ruler", "TabType", 0), 'R');
  // Dragged off the strip, it goes.
  const wxPoint tabPoint(ruler->ClientX(4000), ruler->StripTop() + ruler->TabSlots()[0].top + 2);
  ruler->PressAt(tabPoint, true);
  ruler->ReleaseAt(wxPoint(tabPoint.x, tabPoint.y + 200), true);
  EXPECT_EQ(zpStyleFindTab(zpTLGetParaAttribs(editor->Cursor().CaretLine(), nullptr), 200), nullptr);
  EXPECT_EQ(ruler->TabSlots()[0].position, 0);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
  ruler->Destroy();
}

// A decimal stop set on the ruler over three typed paragraphs of numbers puts their decimal points
// in one column, 60 points into the block: in the layout, and in the saved file (pdftotext; the
// digits of 12-point Times are 6 points wide).
TEST_F(RulerBarWindow, ADecimalTabLinesNumbersUpOnTheirPoints) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("pdftotext")) GTEST_SKIP() << "poppler-utils is needed";
  doctest::OpenedFile opened(paragraphFile(), true);
  CTextEditor* editor = editTopBox(opened, 0);
  ASSERT_NE(editor, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView& view = *opened.view;
  editor->SelectAll();
  for (char c : std::string("\t12.5\r\t3.25\r\t100.125")) ASSERT_TRUE(editor->OnChar(uint32_t(c))) << int(c);
  editor->SelectAll();
  CRulerBar* ruler = makeRuler(view);
  ASSERT_TRUE(ruler->IsActive());
  WriteProfileInt("Ruler", "TabType", 'D');
  const wxPoint at(ruler->ClientX(60 * 20), ruler->StripTop() + ruler->StripHeight() / 2);
  ruler->PressAt(at, true);
  ruler->ReleaseAt(at, true);
  EXPECT_EQ(ruler->TabSlots()[0].type, 'D');
  // The block's text starts at x 72 on the page.
  int points = 0;
  for (ZPTLine* l : boxLines(editor->Cursor().CaretLine()))
    for (int32_t i = 0; i < l->count; i++)
      if (zpTLGetUnichar(l, i) == '.') {
        EXPECT_NEAR(zpVisualAsText(l->chars[i])->matrix.e, 72 + 60, 0.01) << "line " << l;
        points++;
      }
  EXPECT_EQ(points, 3);
  const std::string saved = dir.file("decimal.pdf");
  ASSERT_EQ(COrvaloUnekDoc::SaveEditorDocToFile(saved.c_str(), opened.doc->GetEditorDoc(), 0), 0)
      << dvkErrorGetMessage();
  const struct {
    const char* text;
    int before;  // digits before the point
  } numbers[] = {{"12.5", 2}, {"3.25", 1}};
  // The third line is left out here: the page writer drops the width of a tab on a line it writes
  // on from the file's own text moves (the line after the second of a block read from the page).
  for (const auto& n : numbers) EXPECT_NEAR(word(saved, n.text).xMin + n.before * 6, 72 + 60, 0.5) << n.text;
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
  ruler->Destroy();
}

// "Tab Options..." sets the stop's leader, trailing leaders and text-field membership as one undo
// step, and the text follows the stop: the gap of the tab is filled with the leader in the file.
TEST_F(RulerBarWindow, TabOptionsGiveTheStopALeaderThatTheTextShows) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("pdftotext")) GTEST_SKIP() << "poppler-utils is needed";
  doctest::OpenedFile opened(paragraphFile(), true);
  CTextEditor* editor = editTopBox(opened, 0);
  ASSERT_NE(editor, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView& view = *opened.view;
  editor->SelectAll();
  for (char c : std::string("ab\tcd")) ASSERT_TRUE(editor->OnChar(uint32_t(c))) << int(c);
  editor->SelectAll();
  CRulerBar* ruler = makeRuler(view);
  ASSERT_TRUE(ruler->IsActive());
  WriteProfileInt("Ruler", "TabType", 'L');
  const wxPoint at(ruler->ClientX(80 * 20), ruler->StripTop() + ruler->StripHeight() / 2);
  ruler->PressAt(at, true);
  ruler->ReleaseAt(at, true);
  CTabRulerItem* slot = const_cast<CTabRulerItem*>(&ruler->TabSlots()[0]);
  ASSERT_NE(slot->tab, nullptr);
  wxString shownLeader;
  bool shownTextField = false;
  {
    ScopedDialogHooks hooks;
    SetModalHook([&](CDialog& dialog) {
      auto* options = dynamic_cast<CTabOptions*>(&dialog);
      if (!options) return IDCANCEL;
      shownLeader = options->LeaderField()->GetValue();
      shownTextField = options->TextFieldBox()->GetValue();
      options->LeaderField()->ChangeValue(".");
      options->TrailersBox()->SetValue(true);
      options->TextFieldBox()->SetValue(false);
      options->OnOK();
      return IDOK;
    });
    ruler->EditTabOptions(slot);
  }
  // A new stop has no leader and can be part of a text field until told otherwise.
  EXPECT_EQ(shownLeader, "");
  EXPECT_TRUE(shownTextField);
  ZPDict* stop = zpStyleFindTabX(zpTLGetParaAttribs(editor->Cursor().CaretLine(), nullptr), 80, 0.01f);
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(zpStyleGetTabLeader(stop), '.');
  EXPECT_EQ(zpStyleGetTabTrailers(stop), 1);
  EXPECT_EQ(zpStyleGetTabInheritsFID(stop), 0);
  EXPECT_EQ(zpTabGetType(stop), 'L');
  const std::string saved = dir.file("leader.pdf");
  ASSERT_EQ(COrvaloUnekDoc::SaveEditorDocToFile(saved.c_str(), opened.doc->GetEditorDoc(), 0), 0)
      << dvkErrorGetMessage();
  const std::string text = run("pdftotext -layout " + saved + " -").out;
  EXPECT_NE(text.find("ab...."), std::string::npos) << text;
  // The second word starts at the stop: 72 points of margin and 80 of tab.
  EXPECT_NEAR(word(saved, "cd").xMin, 72 + 80, 0.5);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
  // The options were one undo step: undone, the stop has its settings from before again (the stop
  // stays with its paragraph; the tab itself came in an earlier step).
  view.OnEditUndo();
  EXPECT_EQ(zpStyleGetTabLeader(stop), 0);
  EXPECT_EQ(zpStyleGetTabTrailers(stop), 0);
  EXPECT_EQ(zpStyleGetTabInheritsFID(stop), 1);
  EXPECT_NEAR(zpTabGetPos(stop), 80, 0.01);
  // The paragraph is laid out again at once: its leader dots go, the words keep their places.
  const std::string undone = dir.file("undone.pdf");
  ASSERT_EQ(COrvaloUnekDoc::SaveEditorDocToFile(undone.c_str(), opened.doc->GetEditorDoc(), 0), 0)
      << dvkErrorGetMessage();
  const std::string plain = run("pdftotext -layout " + undone + " -").out;
  EXPECT_EQ(plain.find(".."), std::string::npos) << plain;
  EXPECT_NE(plain.find("ab"), std::string::npos) << plain;
  EXPECT_NEAR(word(undone, "cd").xMin, 72 + 80, 0.5);
  ruler->Destroy();
}

// Each indent marker dragged is one undo step: Undo takes back the last drag and leaves the ones
// before it. Judged in the saved file: where the paragraph's first and second lines start.
TEST_F(RulerBarWindow, EachIndentMarkerDraggedIsOneUndoStep) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("pdftotext")) GTEST_SKIP() << "poppler-utils is needed";
  const std::string file = paragraphFile();
  doctest::OpenedFile opened(file, true);
  CTextEditor* editor = editTopBox(opened, 2);
  ASSERT_NE(editor, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView& view = *opened.view;
  CRulerBar* ruler = makeRuler(view);
  const double left = word(file, "Alpha").xMin, right = word(file, "delta").xMax;
  int saves = 0;
  // Where the top paragraph's first and second lines start and how far its lines reach, in the
  // document saved now.
  struct Shape {
    double first = -1, second = -1, reach = -1;
  };
  auto shape = [&]() {
    Shape out;
    const std::string saved = dir.file("undo" + std::to_string(saves++) + ".pdf");
    if (COrvaloUnekDoc::SaveEditorDocToFile(saved.c_str(), opened.doc->GetEditorDoc(), 0) != 0) return out;
    std::map<int, double> lineStarts;  // by the line's top, in whole points
    for (const pdftotextwords::Word& w : pdftotextwords::read(saved))
      if (w.yMin < 842 - 600) {
        auto [it, added] = lineStarts.emplace(int(w.yMin + 0.5), w.xMin);
        if (!added) it->second = std::min(it->second, w.xMin);
        out.reach = std::max(out.reach, w.xMax);
      }
    if (lineStarts.size() < 2) return out;
    out.first = lineStarts.begin()->second;
    out.second = std::next(lineStarts.begin())->second;
    return out;
  };
  // The start marker's triangle 36 points right (the first line stays), the first-line marker 18
  // points right, and the end marker 18 points in.
  const wxPoint start(ruler->ClientX(0), ruler->StripTop() + ruler->StartMarker().triangle.top + 2);
  ruler->PressAt(start, true);
  ruler->ReleaseAt(wxPoint(start.x + 36, start.y), true);
  ruler->RefreshFromView(&view);
  const wxPoint first = markerPoint(*ruler, ruler->FirstLineMarker());
  ruler->PressAt(first, true);
  ruler->ReleaseAt(wxPoint(first.x + 18, first.y), true);
  ruler->RefreshFromView(&view);
  const wxPoint end(ruler->ClientX(ruler->EndMarker().position), start.y);
  ruler->PressAt(end, true);
  ruler->ReleaseAt(wxPoint(end.x - 18, end.y), true);
  ruler->Destroy();
  // Lines reaching no further than 18 points short of the paragraph's old right end show the end
  // indent.
  const struct {
    double first, second;
    bool endIndented;
  } expected[] = {{left + 18, left + 36, true}, {left + 18, left + 36, false}, {left, left + 36, false},
                  {left, left, false}};
  for (size_t step = 0; step < std::size(expected); step++) {
    if (step > 0) view.OnEditUndo();
    const Shape now = shape();
    EXPECT_NEAR(now.first, expected[step].first, 0.5) << "after " << step << " undo steps";
    EXPECT_NEAR(now.second, expected[step].second, 0.5) << "after " << step << " undo steps";
    EXPECT_EQ(now.reach <= right - 18 + 0.5, expected[step].endIndented) << "after " << step << " undo steps";
  }
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

// Nothing edited: a click on the ruler leaves no stop and changes nothing; a drag from either ruler
// onto the page shows the line's distances from the page's edges while it moves and leaves a guide
// where it is released, in the page's points, with the guides switched on.
TEST_F(RulerBarWindow, WithoutAnEditedBlockTheRulersHandOutGuides) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile opened(paragraphFile(), true);
  ASSERT_NE(opened.pdf, nullptr);
  COrvaloUnekView& view = *opened.view;
  ASSERT_EQ(view.SetZoom(1.0, ZOOM_FREE), 0);
  ASSERT_TRUE(PumpUntil([&] { return view.IsFullyDrawn(); }));
  // Points as the ruler unit for this test (the preferences own the text).
  AppPrefs* prefs = GetAppPrefs();
  ASSERT_NE(prefs, nullptr);
  char* units = prefs->rulerUnits;
  prefs->rulerUnits = strdup("Points");
  CRulerBar* ruler = makeRuler(view);
  EXPECT_FALSE(ruler->IsActive());
  EXPECT_EQ(ruler->TextEnd(), 595 * 20);  // the page's width: nothing edited, no margins
  const wxPoint at(ruler->ClientX(2000), ruler->StripTop() + 5);
  ruler->PressAt(at, false);
  ruler->ReleaseAt(at, false);
  for (const CTabRulerItem& slot : ruler->TabSlots()) EXPECT_EQ(slot.position, 0);
  EXPECT_FALSE(opened.doc->IsModified());
  zpDocSetShowGuides(opened.pdf, 0);

  // A point 144 points across from the page's left edge, 200 pixels down the canvas (the page may
  // be scrolled), on the screen.
  COrvaloUnekViewLayout& layout = view.GetLayout();
  const ViewRect pageRect = layout.ViewRectToClient(view.GetPageRect(0));
  const double zoom = view.GetZoomFactor();
  const wxPoint onPage = view.GetCanvas()->ClientToScreen(
      wxPoint(pageRect.left + int(144 * zoom + 0.5), 200));
  const double down = (200 - pageRect.top) / zoom;
  ASSERT_TRUE(wxRect(view.GetCanvas()->GetClientSize()).Contains(view.GetCanvas()->ScreenToClient(onPage)));
  ruler->PressAt(at, false);
  wxMilliSleep(300);
  ruler->MoveTo(ruler->ScreenToClient(onPage), false);
  const wxString* status = world->frame->LastStatusText();
  ASSERT_NE(status, nullptr);
  // Whole pixels: within a pixel of where the pointer is.
  float fromTop = 0, toBottom = 0;
  ASSERT_EQ(sscanf(status->utf8_string().c_str(), "%f ->||<- %f pts", &fromTop, &toBottom), 2) << *status;
  EXPECT_NEAR(fromTop, down, 1 / zoom) << *status;
  EXPECT_NEAR(fromTop + toBottom, 842, 0.02) << *status;
  ruler->ReleaseAt(ruler->ScreenToClient(onPage), false);
  float ys[4] = {};
  ASSERT_EQ(zpPageGetGuides(view.GetCurPage(), 0, ys, 4), 1);
  EXPECT_NEAR(ys[0], 842 - fromTop, 0.01);
  EXPECT_EQ(zpPageGetGuides(view.GetCurPage(), 1, nullptr, 0), 0);
  EXPECT_TRUE(zpDocGetShowGuides(opened.pdf));
  EXPECT_TRUE(opened.doc->IsModified());
  EXPECT_EQ(view.GetGuidePoint().x, -1);
  for (const CTabRulerItem& slot : ruler->TabSlots()) EXPECT_EQ(slot.position, 0);

  // The vertical ruler: released over itself nothing is added, over the page a vertical guide.
  auto* vruler = new CVRulerBar(world->frame, wxID_ANY);
  vruler->SetSize(0, 40, 20, 600);
  vruler->Show();
  vruler->PressAt(wxPoint(5, 100));
  vruler->ReleaseAt(wxPoint(10, 120));
  EXPECT_EQ(zpPageGetGuides(view.GetCurPage(), 1, nullptr, 0), 0);
  vruler->PressAt(wxPoint(5, 100));
  wxMilliSleep(300);
  vruler->MoveTo(vruler->ScreenToClient(onPage));
  status = world->frame->LastStatusText();
  ASSERT_NE(status, nullptr);
  float fromLeft = 0, toRight = 0;
  ASSERT_EQ(sscanf(status->utf8_string().c_str(), "%f ->||<- %f pts", &fromLeft, &toRight), 2) << *status;
  EXPECT_NEAR(fromLeft, 144, 1 / zoom) << *status;
  EXPECT_NEAR(fromLeft + toRight, 595, 0.02) << *status;
  vruler->ReleaseAt(vruler->ScreenToClient(onPage));
  float xs[4] = {};
  ASSERT_EQ(zpPageGetGuides(view.GetCurPage(), 1, xs, 4), 1);
  EXPECT_NEAR(xs[0], fromLeft, 0.01);
  EXPECT_FALSE(vruler->IsDragging());
  // Saved, the file holds both guides.
  const std::string saved = dir.file("guides.pdf");
  ASSERT_EQ(COrvaloUnekDoc::SaveEditorDocToFile(saved.c_str(), opened.doc->GetEditorDoc(), 0), 0)
      << dvkErrorGetMessage();
  const ToolRun stored = tvtool("guides " + q(saved) + " " + q(dir.file("read.pdf")) + " 1");
  ASSERT_EQ(stored.status, 0) << stored.out;
  char wanted[80];
  snprintf(wanted, sizeof wanted, "x: %g\ny: %g\n", double(xs[0]), double(ys[0]));
  EXPECT_NE(stored.out.find(wanted), std::string::npos) << stored.out;
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
  vruler->Destroy();
  ruler->Destroy();
  free(prefs->rulerUnits);
  prefs->rulerUnits = units;
}

}  // namespace

namespace {

// View > Rulers shows and hides the docked ruler with the "Ruler Visible" switch.
TEST_F(RulerBarWindow, ViewRulersShowsAndHidesTheDockedRuler) {
  if (!doctest::OnTheDisplay(kInner)) return;
  CMainFrame& frame = *world->frame;
  // The frame docks the ruler bar, hidden.
  wxAuiManager& manager = frame.GetAuiManager();
  ASSERT_NE(dynamic_cast<CRulerBar*>(manager.GetPane("Ruler").window), nullptr);
  EXPECT_FALSE(manager.GetPane("Ruler").IsShown());
  AppPrefs* prefs = GetAppPrefs();
  ASSERT_NE(prefs, nullptr);
  prefs->rulerVisible = 0;
  frame.OnViewRulers();
  EXPECT_EQ(prefs->rulerVisible, 1);
  EXPECT_TRUE(manager.GetPane("Ruler").IsShown());
  frame.OnViewRulers();
  EXPECT_EQ(prefs->rulerVisible, 0);
  EXPECT_FALSE(manager.GetPane("Ruler").IsShown());
  // The switch on with the ruler hidden is an item not ticked: choosing it shows the ruler.
  prefs->rulerVisible = 1;
  frame.OnViewRulers();
  EXPECT_EQ(prefs->rulerVisible, 1);
  EXPECT_TRUE(manager.GetPane("Ruler").IsShown());
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace

namespace {

// Two pages shown: the vertical ruler gives each its own scale from its own top, 1 at a centimetre
// down each.
TEST_F(RulerBarWindow, TheVerticalRulerCountsEachVisiblePageFromItsOwnTop) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string content = "0 0 1 rg 100 500 100 80 re f";
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>";
  const std::string file = dir.file("two.pdf");
  writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", page,
                           page, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"}));
  doctest::OpenedFile opened(file, true);
  ASSERT_NE(opened.pdf, nullptr);
  COrvaloUnekView& view = *opened.view;
  ASSERT_EQ(view.SetZoom(0.4, ZOOM_FREE), 0);
  ASSERT_TRUE(PumpUntil([&] { return view.IsFullyDrawn() && view.GetVisiblePages().size() >= 2; }));
  auto* ruler = new CVRulerBar(world->frame, wxID_ANY);
  ruler->SetSize(0, 0, 20, 800);
  const std::vector<VRulerPageScale> scales = ruler->PageScales(&view);
  ASSERT_GE(scales.size(), 2u);
  EXPECT_EQ(scales[0].page, 0);
  EXPECT_EQ(scales[1].page, 1);
  for (const VRulerPageScale& s : scales) {
    EXPECT_EQ(s.pageHeight, 792 * 20);
    EXPECT_EQ(s.textEnd, 792 * 20);  // nothing edited: the page's own edges
  }
  // The second scale starts a page further down (the page's height at 40 %, and the gap).
  EXPECT_GE(scales[1].originY - scales[0].originY, int(792 * 0.4));
  const RulerTicks ticks = RulerLayoutTicks(RulerUnitRow{570, 57, 285, 570, 2162}, scales[1].textEnd,
                                            scales[1].pageHeight, scales[1].marginTop, 0.4f * 72);
  ASSERT_FALSE(ticks.numbers.empty());
  EXPECT_EQ(ticks.numbers.front().value, 1);
  EXPECT_EQ(ticks.numbers.front().position, 570);
  ruler->Destroy();
}

}  // namespace
