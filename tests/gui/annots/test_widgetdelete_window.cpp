// Deleting, cutting and restoring form-field widgets, and moving radio buttons between groups, in a
// real window under Xvfb on the reportlab form of tests/gui/annots/widgetprefs_form.py: the saved
// file is judged by qpdf (--check, and its JSON read by widgetdelete_qpdf.py: no field left behind,
// no listing of a gone widget, every radio group's value naming the button shown on).
#include <gtest/gtest.h>

#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <string>

#include "annots/zpacroform.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotwidget.h"
#include "gui/annots/widgetfield.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/checksk.h"
#include "gui/controls/resource.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpserialise.h"
#include "platform/gui/profile.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_WIDGETDELETE_WINDOW_TEST";

class WidgetDeleteWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(900, 800)); }

  static ViewPoint at(COrvaloUnekView& view, float x, float y) {
    COrvaloUnekViewLayout& layout = view.GetLayout();
    return layout.ViewToClient(layout.PageToScreenPoint(0, ZPPoint{x, y}));
  }
  // The nth widget of the page whose field has that full name; null when none.
  static ZPAcroForm* field(ZPDoc* pdf, const char* name, int nth = 0) {
    ZPPage* page = zpDocGetLoadedPage(pdf, 0);
    for (ZPAcroForm* r = page ? zpPageGetFieldList(page) : nullptr; r; r = zpAcroFormGetNext(r)) {
      char* n = zpFieldGetFullName(r->widget);
      const bool match = n && !std::strcmp(n, name);
      free(n);
      if (match && nth-- == 0) return r;
    }
    return nullptr;
  }
  static int fieldCount(ZPDoc* pdf) {
    int n = 0;
    ZPPage* page = zpDocGetLoadedPage(pdf, 0);
    for (ZPAcroForm* r = page ? zpPageGetFieldList(page) : nullptr; r; r = zpAcroFormGetNext(r)) n++;
    return n;
  }
  // The reportlab form opened, its page shown whole and its objects built.
  bool openForm(std::unique_ptr<doctest::OpenedFile>& file) {
    const std::string path = dir.file("form.pdf");
    ToolRun r = run("/usr/bin/python3 " + q(testFile("gui/annots/widgetprefs_form.py")) + " " + q(path));
    if (r.status != 0) return false;
    file = std::make_unique<doctest::OpenedFile>(path, true);
    if (!file->pdf) return false;
    COrvaloUnekView& view = *file->view;
    view.GoToPage(0, 1);
    // At 100 % the whole page is shown in the frame.
    if (view.SetZoom(1.0, ZOOM_FREE) != 0) return false;
    return PumpUntil([&] { return view.GetAnnotMaster()->IsPageBuilt(0) && view.IsFullyDrawn(); }, 30);
  }
  // Saved as the program saves, checked by qpdf; the lines of widgetdelete_qpdf.py.
  std::string saveAndRead(ZPDoc* pdf, const std::string& name) {
    const std::string out = dir.file(name + ".pdf");
    EXPECT_EQ(zpSerialise(out.c_str(), pdf, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << check.out;
    return pythonOnQpdfJson(dir, name, testFile("gui/annots/widgetdelete_qpdf.py"), out);
  }
  // Right-clicks the middle of the widget, scrolled into view, and types keys (xdotool names) into
  // its menu while the events are pumped here; true once xdotool has done it all.
  bool rightClickAndType(COrvaloUnekView& view, CAnnotWidget* widget, const std::string& keys) {
    widget->ScrollIntoView();
    PumpUntil([&] { return view.IsFullyDrawn(); }, 10);
    const ZPRect& r = widget->m_rect;
    const ViewPoint client = at(view, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    const wxPoint screen = view.GetCanvas()->ClientToScreen(wxPoint(client.x, client.y));
    if (wxFindWindowAtPoint(screen) != view.GetCanvas()) return false;  // the widget is not shown
    const std::string done = dir.file("xdo-done");
    std::remove(done.c_str());
    run("(xdotool mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y) +
        " sleep 0.3 click 3 sleep 1 key " + keys + " sleep 0.3; touch " + q(done) + ") >/dev/null 2>&1 &");
    const bool finished = PumpUntil([&] { return exists(done); }, 30);
    PumpUntil([] { return false; }, 0.5);
    return finished;
  }
  void undo(COrvaloUnekView& view) {
    view.OnEditUndo();
    PumpUntil([&] { return view.GetAnnotMaster()->IsPageBuilt(0) && view.IsFullyDrawn(); }, 30);
  }
};

bool has(const std::string& lines, const std::string& line) { return lines.find(line + "\n") != std::string::npos; }
bool broken(const std::string& lines) {
  for (const char* word : {"dangling", "orphan", "unlisted"})
    if (lines.find(word) != std::string::npos) return true;
  return false;
}

TEST_F(WidgetDeleteWindow, ADeletedAndACutFieldLeaveTheFormAndUndoBringsThemBackWithTheirValues) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("qpdf") || !have("xdotool")) GTEST_SKIP() << "qpdf and xdotool are needed";
  SetProfileUserName("Ada Lovelace");
  std::unique_ptr<doctest::OpenedFile> file;
  ASSERT_TRUE(openForm(file)) << dvkErrorGetMessage();
  COrvaloUnekView& view = *file->view;
  CAnnotMaster* layer = view.GetAnnotMaster();
  ZPDoc* pdf = file->pdf;
  const int all = fieldCount(pdf);
  ZPAcroForm* city = field(pdf, "city");
  ZPAcroForm* colour = field(pdf, "colour");
  ASSERT_TRUE(city && colour);
  CAnnotWidget* cityObject = layer->FindFieldView(city);
  ASSERT_NE(cityObject, nullptr);

  // "Delete", the first item of the menu of a widget not selected in the form tool.
  world->frame->OnAnnotOrFieldTool(ID_FORMTEXT);
  ASSERT_EQ(view.GetMouseMode(), 24);
  int asked = 0;
  world->dialog = [&](CDialog&) {
    asked++;
    return int(IDCANCEL);
  };
  ASSERT_TRUE(rightClickAndType(view, cityObject, "Down Return"));
  EXPECT_EQ(asked, 0);
  ASSERT_EQ(field(pdf, "city"), nullptr) << dvkErrorGetMessage() << (world->messages.empty() ? "" : world->messages.front());
  EXPECT_EQ(fieldCount(pdf), all - 1);
  EXPECT_TRUE(layer->IsRemoved(cityObject));
  EXPECT_EQ(layer->FindFieldView(city), nullptr);
  EXPECT_EQ(cityObject->GetFieldWindow(), nullptr);
  EXPECT_STREQ(zpSelectUndoGetLabel(zpDocGetSelect(pdf)), "delete form element");
  EXPECT_TRUE(file->doc->IsModified());

  // Cut: the selected combo box is copied, then deleted with its own step.
  CAnnotWidget* colourObject = layer->FindFieldView(colour);
  ASSERT_NE(colourObject, nullptr);
  layer->Select(colourObject);
  ASSERT_EQ(layer->CutField(0), 0) << dvkErrorGetMessage();
  EXPECT_TRUE(view.HasCopiedFormField());
  EXPECT_EQ(field(pdf, "colour"), nullptr);
  EXPECT_STREQ(zpSelectUndoGetLabel(zpDocGetSelect(pdf)), "cut form element");

  std::string lines = saveAndRead(pdf, "deleted");
  EXPECT_FALSE(broken(lines)) << lines;
  EXPECT_EQ(lines.find("widget city"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("widget colour"), std::string::npos) << lines;
  EXPECT_TRUE(has(lines, "widget fruit AS=None V=Pear")) << lines;

  // Undo, newest first: the combo box, then the text field, each the same record as before with
  // an object and a window again (the view builds its objects anew after an undo).
  undo(view);
  ASSERT_EQ(field(pdf, "colour"), colour) << dvkErrorGetMessage();
  EXPECT_NE(layer->FindFieldView(colour), nullptr);
  EXPECT_STREQ(zpSelectUndoGetLabel(zpDocGetSelect(pdf)), "delete form element");
  // The view let go of its pages with the undo; the deleted text field stays for its step.
  EXPECT_TRUE(layer->IsRemoved(cityObject));
  undo(view);
  ASSERT_EQ(field(pdf, "city"), city) << dvkErrorGetMessage();
  EXPECT_FALSE(layer->IsRemoved(cityObject));
  ASSERT_NE(layer->FindFieldView(city), nullptr);
  EXPECT_NE(layer->FindFieldView(city)->GetFieldWindow(), nullptr);
  EXPECT_EQ(fieldCount(pdf), all);
  lines = saveAndRead(pdf, "restored");
  EXPECT_FALSE(broken(lines)) << lines;
  EXPECT_TRUE(has(lines, "widget city AS=None V=Oslo")) << lines;
  EXPECT_TRUE(has(lines, "widget colour AS=None V=Red")) << lines;
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();

  // A radio button, a kid of its group: deleted, it leaves the group's Kids; undone, it is back in
  // them (not a widget of the page that the form no longer reaches).
  CAnnotWidget* radio = layer->FindFieldView(field(pdf, "size", 1));
  ASSERT_NE(radio, nullptr);
  ASSERT_EQ(radio->Delete(false, "delete form element"), 0) << dvkErrorGetMessage();
  lines = saveAndRead(pdf, "oneradio");
  EXPECT_FALSE(broken(lines)) << lines;
  undo(view);
  ASSERT_NE(field(pdf, "size", 1), nullptr) << dvkErrorGetMessage();
  lines = saveAndRead(pdf, "tworadios");
  EXPECT_FALSE(broken(lines)) << lines;
  EXPECT_TRUE(has(lines, "group size V=/s ON=1")) << lines;
  EXPECT_TRUE(has(lines, "widget size AS=/Off V=/s")) << lines;

  // A deletion without undo frees the record with the object, and leaves no step.
  view.OnEditUndo();  // nothing left of the layer's to take back
  world->messages.clear();
  CAnnotWidget* fruit = layer->FindFieldView(field(pdf, "fruit"));
  ASSERT_NE(fruit, nullptr);
  const int steps = zpSelectCanUndo(zpDocGetSelect(pdf));
  ASSERT_EQ(fruit->Delete(true, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(field(pdf, "fruit"), nullptr);
  EXPECT_EQ(zpSelectCanUndo(zpDocGetSelect(pdf)), steps);  // no step of its own
  lines = saveAndRead(pdf, "nofruit");
  EXPECT_FALSE(broken(lines)) << lines;
  EXPECT_EQ(lines.find("widget fruit"), std::string::npos) << lines;
}

// A deleted widget kept for undo goes with the layer when the document closes: its record is
// freed then (the sanitizer build sees a leak or a double free otherwise).
TEST_F(WidgetDeleteWindow, AWidgetKeptForUndoGoesWithTheDocument) {
  if (!doctest::OnTheDisplay(kInner)) return;
  SetProfileUserName("Ada Lovelace");
  std::unique_ptr<doctest::OpenedFile> file;
  ASSERT_TRUE(openForm(file)) << dvkErrorGetMessage();
  CAnnotMaster* layer = file->view->GetAnnotMaster();
  CAnnotWidget* object = layer->FindFieldView(field(file->pdf, "agree"));
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->Delete(false, "delete form element"), 0) << dvkErrorGetMessage();
  EXPECT_TRUE(layer->IsRemoved(object));
  // A restore of an object the layer does not keep is refused.
  ZPUndoInfo info{};
  info.uiType = ZPUNDO_WIDGET_DELETE;
  info.uiObject = &info;
  bool handled = false;
  EXPECT_EQ(UndoAnnotationLayerStep(file->view, &info, &handled), DVK_ERR_NO_SUCH_OBJECT);
  EXPECT_TRUE(handled);
  file.reset();
}

// The selected button of "size" moves to a new group "tone": "size" is left with its other button
// and a value naming none (Off); then that button joins "tone" and "size" leaves the form.
TEST_F(WidgetDeleteWindow, ARadioButtonMovedToAnotherGroupKeepsEveryGroupsValueAndStatesAgreeing) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is needed";
  SetProfileUserName("Ada Lovelace");
  std::unique_ptr<doctest::OpenedFile> file;
  ASSERT_TRUE(openForm(file)) << dvkErrorGetMessage();
  ZPDoc* pdf = file->pdf;
  CAnnotMaster* layer = file->view->GetAnnotMaster();
  ZPAcroForm* s = field(pdf, "size", 0);
  ZPAcroForm* m = field(pdf, "size", 1);
  ASSERT_TRUE(s && m);
  ASSERT_TRUE(zpAcroFormIsOn(s) || zpAcroFormIsOn(m));
  if (!zpAcroFormIsOn(s)) std::swap(s, m);
  CAnnotWidget* sObject = layer->FindFieldView(s);
  CAnnotWidget* mObject = layer->FindFieldView(m);
  ASSERT_TRUE(sObject && mObject);
  ASSERT_NE(dynamic_cast<WidgetRadioField*>(sObject->GetFieldWindow()), nullptr);

  ASSERT_EQ(sObject->SetRadioGroup("tone", true), 0) << dvkErrorGetMessage();
  std::string lines = saveAndRead(pdf, "moved");
  EXPECT_FALSE(broken(lines)) << lines;
  EXPECT_TRUE(has(lines, "widget tone AS=/Off V=None")) << lines;
  EXPECT_TRUE(has(lines, "group tone V=None ON=0")) << lines;
  EXPECT_TRUE(has(lines, "group size V=/Off ON=0")) << lines;
  EXPECT_TRUE(has(lines, "widget size AS=/Off V=/Off")) << lines;

  // Into the existing group; a group of a name the page does not have is refused.
  EXPECT_EQ(mObject->SetRadioGroup("nope", false), DVK_ERR_DOES_NOT_EXIST);
  ASSERT_EQ(mObject->SetRadioGroup("tone", false), 0) << dvkErrorGetMessage();
  lines = saveAndRead(pdf, "joined");
  EXPECT_FALSE(broken(lines)) << lines;
  EXPECT_EQ(lines.find("size"), std::string::npos) << lines;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n') - 4, 3) << lines;  // the four others, tone and its two
  EXPECT_TRUE(has(lines, "group tone V=None ON=0")) << lines;
  // A click on the moved button turns it on in its new group and the other one stays off.
  auto* window = dynamic_cast<WidgetRadioField*>(mObject->GetFieldWindow());
  ASSERT_NE(window, nullptr);
  auto* check = dynamic_cast<CCheckSK*>(window->Control());
  ASSERT_NE(check, nullptr);
  check->Click();
  lines = saveAndRead(pdf, "chosen");
  EXPECT_TRUE(has(lines, "group tone V=/" + std::string(zpAcroFormGetRadioStateName(m)) + " ON=1")) << lines;
  EXPECT_FALSE(broken(lines)) << lines;
}

}  // namespace
