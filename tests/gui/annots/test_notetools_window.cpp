// The comment tools of the annotation layer in a real window under Xvfb, driven through the view's
// mouse handlers and the frame's tool commands: each shape tool's drag makes an annotation of its
// kind where it was dragged, in the tool's style, with its "add ..." step, which Undo takes away;
// a click makes nothing and records nothing; a scribble ends where the pointer did; a polygon
// takes a corner at each press and ends with a double click or with its tool, and a note's opacity
// becomes that of the next shapes; a sticky note's click makes a Text note with its pop-up and the
// pop-up's text as contents; the stamp tool places the frame's stamp at its size or the width
// dragged; a shape cut short leaves no annotation; the first press without an author name only
// asks for it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <wx/textctrl.h>

#include "annots/zpannot.h"
#include "annots/zpfannot.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotobjects.h"
#include "gui/annots/notepopup.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/resource.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf_bytes_testutil.h"
#include "platform/gui/profile.h"
#include "platform/gui/profile_testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_NOTETOOLS_WINDOW_TEST";
constexpr unsigned kDown = COrvaloUnekView::MOUSE_KEY_LBUTTON;

std::string onePage() {
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] >>"});
}

// The numbers of an array entry (one level of nested arrays flattened).
std::vector<float> numbers(ZPDict* dict, const char* key) {
  std::vector<float> out;
  ZPObj* value = dict ? zpDictProbe(dict, key) : nullptr;
  if (!value || value->kind != ZPOBJ_ARRAY) return out;
  for (int32_t i = 0; i < zpArrayGetCount(value->payload.array); i++) {
    ZPObj* item = zpArrayGet(value->payload.array, i);
    float v = 0;
    if (item && item->kind == ZPOBJ_ARRAY) {
      for (int32_t k = 0; k < zpArrayGetCount(item->payload.array); k++)
        if (zpObjGetFiniteNumber(zpArrayGet(item->payload.array, k), &v)) out.push_back(v);
    } else if (zpObjGetFiniteNumber(item, &v)) {
      out.push_back(v);
    }
  }
  return out;
}

float borderWidth(ZPDict* dict) {
  ZPDict* bs = dict ? zpDictProbeDict(dict, "BS") : nullptr;
  float w = -1;
  if (!bs || !zpObjGetFiniteNumber(zpDictProbe(bs, "W"), &w)) return -1;
  return w;
}

class NoteToolsWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(900, 800)); }

  static ViewPoint at(COrvaloUnekView& view, float x, float y) {
    COrvaloUnekViewLayout& layout = view.GetLayout();
    return layout.ViewToClient(layout.PageToScreenPoint(0, ZPPoint{x, y}));
  }
  static void press(COrvaloUnekView& view, ZPPoint p) {
    view.OnLButtonDown(kDown, at(view, p.x, p.y));
    view.OnLButtonUp(0, at(view, p.x, p.y));
  }
  // A drag between two page points through the view's handlers.
  static void drag(COrvaloUnekView& view, ZPPoint from, ZPPoint to) {
    const ViewPoint a = at(view, from.x, from.y), b = at(view, to.x, to.y);
    view.OnLButtonDown(kDown, a);
    for (int i = 1; i <= 4; i++) {
      view.OnMouseMove(kDown, ViewPoint{a.x + (b.x - a.x) * i / 4, a.y + (b.y - a.y) * i / 4});
      // The freehand tool takes a sample at most once a millisecond.
      wxMilliSleep(3);
    }
    view.OnLButtonUp(0, b);
  }
  static std::vector<ZPAnnot*> annots(ZPDoc* pdf) {
    std::vector<ZPAnnot*> out;
    ZPPage* page = zpDocGetLoadedPage(pdf, 0);
    for (ZPAnnot* a = page ? zpPageGetAnnotList(page) : nullptr; a; a = a->next)
      if (a->kind != ZPANNOT_POPUP) out.push_back(a);
    return out;
  }
  static std::string undoLabel(ZPDoc* pdf) {
    const char* label = zpSelectUndoGetLabel(zpDocGetSelect(pdf));
    return label ? label : "";
  }
  // The file opened and its page shown whole, in the tool of the command.
  bool open(doctest::OpenedFile& file, unsigned tool) {
    if (!file.pdf) return false;
    COrvaloUnekView& view = *file.view;
    view.GoToPage(0, 1);
    if (view.SetZoom(1.0, ZOOM_FIT_PAGE) != 0) return false;
    if (!PumpUntil([&] { return view.GetAnnotMaster()->IsPageBuilt(0) && view.IsFullyDrawn(); }, 30)) return false;
    world->frame->OnAnnotOrFieldTool(tool);
    return view.GetMouseMode() != 0;
  }
  std::string save(ZPDoc* pdf, const std::string& name) {
    const std::string out = dir.file(name);
    EXPECT_EQ(zpSerialise(out.c_str(), pdf, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    if (have("qpdf")) EXPECT_EQ(run("qpdf --check " + q(out)).status, 0) << run("qpdf --check " + q(out)).out;
    return out;
  }
};

TEST_F(NoteToolsWindow, EachShapeToolMakesItsKindWhereDraggedInItsStyleAndUndoTakesItAway) {
  if (!doctest::OnTheDisplay(kInner)) return;
  SetProfileUserName("Ada Lovelace");
  const std::string path = dir.file("shapes.pdf");
  writeFile(path, onePage());
  doctest::OpenedFile file(path, true);
  ASSERT_TRUE(open(file, ID_ANNOTSQUARE)) << dvkErrorGetMessage();
  COrvaloUnekView& view = *file.view;
  CAnnotMaster* layer = view.GetAnnotMaster();
  const struct {
    unsigned command;
    int mode;
    uint8_t kind;
    const char* label;
  } tools[] = {{ID_ANNOTSQUARE, 31, ZPANNOT_SQUARE, "add square"},
               {ID_ANNOTSQUARE + 1, 32, ZPANNOT_CIRCLE, "add ellipse"},
               {ID_ANNOTSQUARE + 5, 35, ZPANNOT_LINE, "add line"},
               {ID_ANNOTSQUARE + 4, 34, ZPANNOT_INK, "add scribble"}};
  const float tolerance = 1.0f;
  float y = 360;
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.label);
    world->frame->OnAnnotOrFieldTool(tool.command);
    ASSERT_EQ(view.GetMouseMode(), tool.mode);
    const size_t before = annots(file.pdf).size();
    const std::string lastStep = undoLabel(file.pdf);
    // A click draws nothing: no annotation, no step.
    press(view, ZPPoint{300, y});
    EXPECT_FALSE(layer->IsCreatingNote());
    EXPECT_EQ(annots(file.pdf).size(), before);
    EXPECT_EQ(undoLabel(file.pdf), lastStep);

    drag(view, ZPPoint{100, y}, ZPPoint{200, y - 50});
    ASSERT_EQ(annots(file.pdf).size(), before + 1) << dvkErrorGetMessage();
    ZPAnnot* made = annots(file.pdf).back();
    EXPECT_EQ(made->kind, tool.kind);
    EXPECT_EQ(undoLabel(file.pdf), tool.label);
    EXPECT_EQ(layer->GetSelectedDict(), made->dict);
    EXPECT_EQ(numbers(made->dict, "C"), (std::vector<float>{1, 0, 0}));
    EXPECT_FLOAT_EQ(borderWidth(made->dict), 3);
    EXPECT_EQ(zpDictProbe(made->dict, "IC"), nullptr);  // unfilled
    const std::vector<float> r = numbers(made->dict, "Rect");
    ASSERT_EQ(r.size(), 4u);
    if (tool.kind == ZPANNOT_SQUARE || tool.kind == ZPANNOT_CIRCLE) {
      // The shape and its border inside the rectangle dragged.
      EXPECT_NEAR(r[0], 100, tolerance);
      EXPECT_NEAR(r[1], y - 50, tolerance);
      EXPECT_NEAR(r[2], 200, tolerance);
      EXPECT_NEAR(r[3], y, tolerance);
    } else {
      // The stroke of a line or scribble reaches half its width past its points.
      EXPECT_NEAR(r[0], 100 - 1.5f, tolerance);
      EXPECT_NEAR(r[3], y + 1.5f, tolerance);
      EXPECT_NEAR(r[2], 200 + 1.5f, tolerance);
      EXPECT_NEAR(r[1], y - 50 - 1.5f, tolerance);
    }
    if (tool.kind == ZPANNOT_LINE) {
      const std::vector<float> l = numbers(made->dict, "L");
      ASSERT_EQ(l.size(), 4u);
      EXPECT_NEAR(l[0], 100, tolerance);
      EXPECT_NEAR(l[1], y, tolerance);
      EXPECT_NEAR(l[2], 200, tolerance);
      EXPECT_NEAR(l[3], y - 50, tolerance);
    }
    if (tool.kind == ZPANNOT_INK) EXPECT_GE(numbers(made->dict, "InkList").size(), 4u);
    y -= 80;
  }
  const std::string saved = save(file.pdf, "shapes-saved.pdf");

  // Undo, newest first: each step takes its annotation and its object away.
  for (size_t left = 4; left-- > 0;) {
    view.OnEditUndo();
    ASSERT_TRUE(PumpUntil([&] { return layer->IsPageBuilt(0) && view.IsFullyDrawn(); }, 30));
    EXPECT_EQ(annots(file.pdf).size(), left);
    EXPECT_EQ(layer->GetObjectCount(), int32_t(left));
  }
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

// A scribble is smoothed in groups of three points, and still ends where the pointer did, whatever
// its number of points: its rectangle holds its ends and its ink list ends at the last point.
TEST_F(NoteToolsWindow, AScribbleEndsWhereThePointerDidWhateverItsNumberOfPoints) {
  if (!doctest::OnTheDisplay(kInner)) return;
  SetProfileUserName("Ada Lovelace");
  const std::string path = dir.file("scribble.pdf");
  writeFile(path, onePage());
  doctest::OpenedFile file(path, true);
  ASSERT_TRUE(open(file, ID_ANNOTSQUARE + 4)) << dvkErrorGetMessage();
  COrvaloUnekView& view = *file.view;
  // Smooth Lines on, as the program starts (its settings are the engine's, for this thread).
  const uint8_t smooth = zpSetSmoothLines(1);
  for (int moves = 6; moves <= 8; moves++) {
    SCOPED_TRACE(moves);
    // A bow: right and down, out to the side and back.
    const float top = 380 - 100.0f * (moves - 6);
    std::vector<ZPPoint> way;
    for (int i = 0; i <= moves; i++)
      way.push_back(ZPPoint{100 + 12.5f * i + 60.0f * i * (moves - i) / (moves * moves / 4.0f), top - 9.0f * i});
    view.OnLButtonDown(kDown, at(view, way[0].x, way[0].y));
    for (const ZPPoint& p : way) {
      wxMilliSleep(3);
      view.OnMouseMove(kDown, at(view, p.x, p.y));
    }
    view.OnLButtonUp(0, at(view, way.back().x, way.back().y));
    ASSERT_EQ(annots(file.pdf).size(), size_t(moves - 5)) << dvkErrorGetMessage();
    ZPDict* ink = annots(file.pdf).back()->dict;
    const std::vector<float> r = numbers(ink, "Rect");
    ASSERT_EQ(r.size(), 4u);
    // The curve runs through every third point, near the others: it holds its ends.
    for (const ZPPoint& p : {way.front(), way.back()}) {
      EXPECT_LE(r[0], p.x + 1) << p.x;
      EXPECT_GE(r[2], p.x - 1) << p.x;
      EXPECT_LE(r[1], p.y + 1) << p.y;
      EXPECT_GE(r[3], p.y - 1) << p.y;
    }
    const std::vector<float> list = numbers(ink, "InkList");
    ASSERT_GE(list.size(), 4u);
    EXPECT_NEAR(list[list.size() - 2], way.back().x, 1);
    EXPECT_NEAR(list.back(), way.back().y, 1);
  }
  zpSetSmoothLines(smooth);
}

TEST_F(NoteToolsWindow, APolygonTakesACornerAtEachPressAndEndsWithADoubleClickOrItsTool) {
  if (!doctest::OnTheDisplay(kInner)) return;
  SetProfileUserName("Ada Lovelace");
  const std::string path = dir.file("polygon.pdf");
  writeFile(path, onePage());
  doctest::OpenedFile file(path, true);
  ASSERT_TRUE(open(file, ID_ANNOTSQUARE + 3)) << dvkErrorGetMessage();
  COrvaloUnekView& view = *file.view;
  CAnnotMaster* layer = view.GetAnnotMaster();
  ASSERT_EQ(view.GetMouseMode(), 33);
  // The layer's styles: a filled blue polygon 2 wide, with half its opacity from the last note.
  const float blue[3] = {0, 0, 1}, yellow[3] = {1, 1, 0};
  layer->SetPolygonStyle(blue, yellow, true, 2);
  press(view, ZPPoint{100, 300});
  EXPECT_TRUE(layer->IsDrawingPolygon());
  press(view, ZPPoint{200, 300});
  press(view, ZPPoint{150, 220});
  view.OnLButtonDblClk(0, at(view, 150, 220));
  EXPECT_FALSE(layer->IsDrawingPolygon());
  ASSERT_EQ(annots(file.pdf).size(), 1u) << dvkErrorGetMessage();
  ZPAnnot* polygon = annots(file.pdf)[0];
  EXPECT_EQ(polygon->kind, ZPANNOT_POLYGON);
  EXPECT_EQ(undoLabel(file.pdf), "add polygon");
  const std::vector<float> vertices = numbers(polygon->dict, "Vertices");
  ASSERT_GE(vertices.size(), 6u);
  EXPECT_NEAR(vertices[0], 100, 1);
  EXPECT_NEAR(vertices[1], 300, 1);
  EXPECT_NEAR(vertices[2], 200, 1);
  EXPECT_NEAR(vertices[5], 220, 1);
  EXPECT_EQ(numbers(polygon->dict, "C"), (std::vector<float>{0, 0, 1}));
  EXPECT_EQ(numbers(polygon->dict, "IC"), (std::vector<float>{1, 1, 0}));
  EXPECT_FLOAT_EQ(borderWidth(polygon->dict), 2);
  // The opacity a note is given becomes the opacity of the shapes drawn next.
  auto* object = dynamic_cast<CAnnotNote*>(layer->FindByDict(polygon->dict));
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->SetOpacity(0.5f), 0) << dvkErrorGetMessage();
  EXPECT_FLOAT_EQ(layer->GetOpacity(), 0.5f);

  // A second polygon ends when another tool is chosen; one corner alone makes nothing.
  press(view, ZPPoint{50, 100});
  press(view, ZPPoint{120, 100});
  world->frame->OnAnnotOrFieldTool(ID_ANNOTSQUARE);
  EXPECT_FALSE(layer->IsDrawingPolygon());
  ASSERT_EQ(annots(file.pdf).size(), 2u);
  EXPECT_FLOAT_EQ(annots(file.pdf)[1]->opacity, 0.5f);
  world->frame->OnAnnotOrFieldTool(ID_ANNOTSQUARE + 3);
  press(view, ZPPoint{50, 50});
  view.OnLButtonDblClk(0, at(view, 50, 50));
  EXPECT_EQ(annots(file.pdf).size(), 2u);
  EXPECT_EQ(layer->GetObjectCount(), 2);
  save(file.pdf, "polygon-saved.pdf");
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(NoteToolsWindow, AStickyNoteClickMakesATextNoteWithItsPopUpAndTheTypedContents) {
  if (!doctest::OnTheDisplay(kInner)) return;
  SetProfileUserName("Ada Lovelace");
  const std::string path = dir.file("note.pdf");
  writeFile(path, onePage());
  doctest::OpenedFile file(path, true);
  ASSERT_TRUE(open(file, ID_NOTETOOL)) << dvkErrorGetMessage();
  COrvaloUnekView& view = *file.view;
  CAnnotMaster* layer = view.GetAnnotMaster();
  ASSERT_EQ(view.GetMouseMode(), MOUSE_MODE_STICKY_NOTE);
  const ViewPoint click = at(view, 120, 300);
  view.OnLButtonDown(kDown, click);
  ASSERT_EQ(annots(file.pdf).size(), 1u) << dvkErrorGetMessage();
  ZPAnnot* note = annots(file.pdf)[0];
  EXPECT_EQ(note->kind, ZPANNOT_TEXT);
  ASSERT_NE(note->popupDict, nullptr);
  EXPECT_EQ(undoLabel(file.pdf), "add sticky note");
  auto* object = dynamic_cast<CAnnotNote*>(layer->FindByDict(note->dict));
  ASSERT_NE(object, nullptr);
  CNoteWnd* popup = object->GetNoteWnd();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->IsShown());
  // The pop-up has the press; its release places it at its new size and gives its text the keys.
  popup->FinishDrag(false);
  if (popup->HasCapture()) popup->ReleaseMouse();
  view.OnLButtonUp(0, click);
  popup->GetEdit()->SetValue("Check the figures");
  EXPECT_EQ(std::u16string(note->contents ? note->contents : u""), u"Check the figures");
  // The icon's top-left corner lies 11 pixels up and left of the click.
  const float zoom = float(view.GetZoomFactor());
  const std::vector<float> r = numbers(note->dict, "Rect");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_NEAR(r[0], 120 - 11 / zoom, 1);
  EXPECT_NEAR(r[3], 300 + 11 / zoom, 1);
  EXPECT_LT(r[1], 300);
  EXPECT_GT(r[2], 120);
  const std::vector<float> p = numbers(note->popupDict, "Rect");
  ASSERT_EQ(p.size(), 4u);
  // The pop-up keeps its pixel size at every zoom.
  EXPECT_NEAR(p[2] - p[0], NOTEWND_NEW_SIZE / zoom, 1);
  save(file.pdf, "note-saved.pdf");

  // Undo takes the note and its pop-up away.
  view.OnEditUndo();
  ASSERT_TRUE(PumpUntil([&] { return layer->IsPageBuilt(0) && view.IsFullyDrawn(); }, 30));
  EXPECT_TRUE(annots(file.pdf).empty());
  EXPECT_EQ(zpPageGetAnnotCount(zpDocGetLoadedPage(file.pdf, 0)), 0);
  EXPECT_EQ(layer->GetObjectCount(), 0);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(NoteToolsWindow, TheStampToolPlacesTheFramesStampAtItsSizeOrTheWidthDragged) {
  if (!doctest::OnTheDisplay(kInner)) return;
  SetProfileUserName("Ada Lovelace");
  const std::string path = dir.file("stamp.pdf");
  writeFile(path, onePage());
  doctest::OpenedFile file(path, true);
  ASSERT_TRUE(open(file, ID_ANNOTSQUARE + 6)) << dvkErrorGetMessage();
  COrvaloUnekView& view = *file.view;
  CAnnotMaster* layer = view.GetAnnotMaster();
  ASSERT_EQ(view.GetMouseMode(), 36);
  press(view, ZPPoint{50, 350});
  ASSERT_EQ(annots(file.pdf).size(), 1u) << dvkErrorGetMessage();
  ZPAnnot* stamp = annots(file.pdf)[0];
  EXPECT_EQ(stamp->kind, ZPANNOT_STAMP);
  EXPECT_STREQ(stamp->icon, "Approved");
  EXPECT_EQ(std::u16string(stamp->subject ? stamp->subject : u""), u"Approved");
  EXPECT_EQ(undoLabel(file.pdf), "add stamp");
  EXPECT_FALSE(layer->IsCreatingNote());
  const std::vector<float> r = numbers(stamp->dict, "Rect");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_NEAR(r[0], 50, 1);
  EXPECT_NEAR(r[3], 350, 1);
  const float width = r[2] - r[0], height = r[3] - r[1];
  EXPECT_GT(width, 20);
  EXPECT_GT(height, 5);

  // Dragged 2.5 times as wide: as high in proportion.
  drag(view, ZPPoint{50, 200}, ZPPoint{50 + 2.5f * width, 180});
  ASSERT_EQ(annots(file.pdf).size(), 2u) << dvkErrorGetMessage();
  const std::vector<float> big = numbers(annots(file.pdf)[1]->dict, "Rect");
  ASSERT_EQ(big.size(), 4u);
  EXPECT_NEAR(big[2] - big[0], 2.5f * width, 1.5);
  EXPECT_NEAR(big[3] - big[1], 2.5f * height, 1.5);
  EXPECT_NEAR(big[3], 200, 1);
  const std::string saved = save(file.pdf, "stamp-saved.pdf");
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

// The page's objects built again while a square is dragged out: the tool ends, and the press's
// annotation goes with it rather than staying half-made on the page.
TEST_F(NoteToolsWindow, AShapeCutShortLeavesNoAnnotation) {
  if (!doctest::OnTheDisplay(kInner)) return;
  SetProfileUserName("Ada Lovelace");
  const std::string path = dir.file("cut.pdf");
  writeFile(path, onePage());
  doctest::OpenedFile file(path, true);
  ASSERT_TRUE(open(file, ID_ANNOTSQUARE)) << dvkErrorGetMessage();
  COrvaloUnekView& view = *file.view;
  CAnnotMaster* layer = view.GetAnnotMaster();
  const ViewPoint a = at(view, 100, 300), b = at(view, 200, 250);
  view.OnLButtonDown(kDown, a);
  view.OnMouseMove(kDown, ViewPoint{(a.x + b.x) / 2, (a.y + b.y) / 2});
  ASSERT_TRUE(layer->IsCreatingNote());
  ASSERT_EQ(annots(file.pdf).size(), 1u);
  view.BuildPageAnnotations(0);
  EXPECT_FALSE(layer->IsCreatingNote());
  EXPECT_TRUE(annots(file.pdf).empty());
  view.OnMouseMove(kDown, b);
  view.OnLButtonUp(0, b);
  EXPECT_TRUE(annots(file.pdf).empty());
  EXPECT_EQ(zpPageGetAnnotCount(zpDocGetLoadedPage(file.pdf, 0)), 0);
  EXPECT_EQ(layer->GetObjectCount(), 0);
}

TEST_F(NoteToolsWindow, TheFirstPressWithoutAnAuthorNameOnlyAsksForIt) {
  if (!doctest::OnTheDisplay(kInner)) return;
  WriteProfileString("GeneralInfo", "UserName", "");
  const std::string path = dir.file("noname.pdf");
  writeFile(path, onePage());
  doctest::OpenedFile file(path, true);
  ASSERT_TRUE(open(file, ID_ANNOTSQUARE)) << dvkErrorGetMessage();
  COrvaloUnekView& view = *file.view;
  int asked = 0;
  world->dialog = [&](CDialog&) {
    asked++;
    return int(IDCANCEL);
  };
  drag(view, ZPPoint{100, 300}, ZPPoint{200, 250});
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(annots(file.pdf).empty());
  EXPECT_FALSE(view.GetAnnotMaster()->IsCreatingNote());
  SetProfileUserName("Ada Lovelace");
  drag(view, ZPPoint{100, 300}, ZPPoint{200, 250});
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(annots(file.pdf).size(), 1u) << dvkErrorGetMessage();
  // The author is the profile's name.
  EXPECT_EQ(std::u16string(annots(file.pdf)[0]->title ? annots(file.pdf)[0]->title : u""), u"Ada Lovelace");
}

}  // namespace
