// The form tools and the field clipboard of the annotation layer in a real window under Xvfb, driven
// through the view's mouse handlers and the frame's commands: a drag makes a field of the tool's
// kind with the profile's settings (a check box square however wide the drag), a click or a tiny
// drag makes none, a radio button drawn after selecting one joins its field, Undo takes a new
// field off its page, pasting twice makes two fields of their own from what was copied, a right
// click in a form mode offers "Paste" of the copied field, the properties command reaches the
// selected widget's sheet, and a signature field comes only after the Sign Document dialog gave
// the identity that signs it (Cancel makes none).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <wx/textctrl.h>

#include "annots/zpacroform.h"
#include "annots/zpannot.h"
#include "annots/zpformcreate.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotwidget.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/resource.h"
#include "gui/features/ui/digitalsigdialog.h"
#include "gui/features/ui/passworddlg.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf_bytes_testutil.h"
#include "security/sign_testutil.h"
#include "security/zpdocsecurity.h"
#include "platform/gui/profile.h"
#include "platform/gui/profile_testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_FORMPLACE_WINDOW_TEST";
constexpr unsigned kDown = COrvaloUnekView::MOUSE_KEY_LBUTTON;

std::string onePage() {
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] >>"});
}

class FormPlaceWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(900, 800)); }

  static ViewPoint at(COrvaloUnekView& view, float x, float y) {
    COrvaloUnekViewLayout& layout = view.GetLayout();
    return layout.ViewToClient(layout.PageToScreenPoint(0, ZPPoint{x, y}));
  }
  // A drag between two page points through the view's handlers.
  static void drag(COrvaloUnekView& view, ZPPoint from, ZPPoint to) {
    const ViewPoint a = at(view, from.x, from.y), b = at(view, to.x, to.y);
    view.OnLButtonDown(kDown, a);
    for (int i = 1; i <= 4; i++) view.OnMouseMove(kDown, ViewPoint{a.x + (b.x - a.x) * i / 4, a.y + (b.y - a.y) * i / 4});
    view.OnLButtonUp(0, b);
  }
  static std::vector<ZPAcroForm*> fields(ZPDoc* pdf) {
    std::vector<ZPAcroForm*> out;
    ZPPage* page = zpDocGetLoadedPage(pdf, 0);
    for (ZPAcroForm* r = page ? zpPageGetFieldList(page) : nullptr; r; r = zpAcroFormGetNext(r)) out.push_back(r);
    return out;
  }
  static std::string nameOf(ZPAcroForm* r) {
    char* name = zpFieldGetFullName(zpAcroFormGetTerminalField(r));
    std::string out = name ? name : "";
    free(name);
    return out;
  }
  static int32_t annotCount(ZPDoc* pdf) { return zpPageGetAnnotCount(zpDocGetLoadedPage(pdf, 0)); }
  // The file opened and its page shown whole, in the form tool of the command.
  bool open(doctest::OpenedFile& file, unsigned tool) {
    if (!file.pdf) return false;
    COrvaloUnekView& view = *file.view;
    view.GoToPage(0, 1);
    if (view.SetZoom(1.0, ZOOM_FIT_PAGE) != 0) return false;
    if (!PumpUntil([&] { return view.GetAnnotMaster()->IsPageBuilt(0) && view.IsFullyDrawn(); }, 30)) return false;
    world->frame->OnAnnotOrFieldTool(tool);
    return view.GetMouseMode() == 24 + int(tool - ID_FORMTEXT);
  }
};

TEST_F(FormPlaceWindow, ADragMakesAFieldOfTheToolsKindAndAClickMakesNone) {
  if (!doctest::OnTheDisplay(kInner)) return;
  SetProfileUserName("Ada Lovelace");
  // "Arial" is not a name new fields use; both colours "none" come back as grey and black.
  WriteProfileString("WidgetPrefs", "FontName", "Arial");
  WriteProfileInt("WidgetPrefs", "FontSize", 9);
  const std::string path = dir.file("form.pdf");
  writeFile(path, onePage());
  doctest::OpenedFile file(path, true);
  ASSERT_TRUE(open(file, ID_FORMTEXT)) << dvkErrorGetMessage();
  COrvaloUnekView& view = *file.view;
  CAnnotMaster* layer = view.GetAnnotMaster();

  // A click and a drag under 2 units make nothing, and say nothing.
  drag(view, ZPPoint{50, 300}, ZPPoint{50, 300});
  EXPECT_FALSE(layer->IsDrawingField());
  EXPECT_EQ(layer->CreateField(24, 0, ZPRect{301, 50, 300, 51.5f}), nullptr);
  EXPECT_TRUE(fields(file.pdf).empty());
  EXPECT_FALSE(file.doc->IsModified());

  // The text field: where it was dragged, selected, in the page's Annots, one undo step.
  drag(view, ZPPoint{50, 300}, ZPPoint{200, 270});
  ASSERT_EQ(fields(file.pdf).size(), 1u) << dvkErrorGetMessage();
  ZPAcroForm* text = fields(file.pdf)[0];
  EXPECT_EQ(text->kind, ZPFIELD_TEXT);
  EXPECT_NEAR(text->rect.left, 50, 1.5);
  EXPECT_NEAR(text->rect.right, 200, 1.5);
  EXPECT_NEAR(text->rect.top, 300, 1.5);
  EXPECT_NEAR(text->rect.bottom, 270, 1.5);
  EXPECT_EQ(nameOf(text).rfind("Text", 0), 0u) << nameOf(text);
  auto* widget = dynamic_cast<CAnnotWidget*>(layer->GetSelectedAnnot());
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->m_pField, text);
  EXPECT_EQ(annotCount(file.pdf), 1);
  EXPECT_TRUE(file.doc->IsModified());
  EXPECT_STREQ(zpSelectUndoGetLabel(zpDocGetSelect(file.pdf)), "add form element");
  const char* da = zpFieldGetDA(text->widget);
  ASSERT_NE(da, nullptr);
  // The standard font (under the name the form's resources give it), never Arial.
  EXPECT_NE(std::string(da).find(" 9 Tf"), std::string::npos) << da;
  EXPECT_EQ(std::string(da).find("Arial"), std::string::npos) << da;

  // The check box: square, however wide the drag.
  world->frame->OnAnnotOrFieldTool(ID_FORMTEXT + 2);
  ASSERT_EQ(view.GetMouseMode(), 26);
  drag(view, ZPPoint{50, 200}, ZPPoint{170, 170});
  ASSERT_EQ(fields(file.pdf).size(), 2u) << dvkErrorGetMessage();
  ZPAcroForm* box = fields(file.pdf)[1];
  EXPECT_EQ(box->kind, ZPFIELD_BUTTON);
  EXPECT_FALSE(zpAcroFormIsRadio(box));
  const float w = box->rect.right - box->rect.left, h = box->rect.top - box->rect.bottom;
  EXPECT_GT(w, 20);
  EXPECT_NEAR(w, h, 1.01) << w << " x " << h;
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(FormPlaceWindow, ARadioButtonDrawnAfterSelectingOneJoinsItsFieldAndUndoTakesFieldsAway) {
  if (!doctest::OnTheDisplay(kInner)) return;
  SetProfileUserName("Ada Lovelace");
  const std::string path = dir.file("radio.pdf");
  writeFile(path, onePage());
  doctest::OpenedFile file(path, true);
  ASSERT_TRUE(open(file, ID_FORMTEXT + 4)) << dvkErrorGetMessage();
  COrvaloUnekView& view = *file.view;
  CAnnotMaster* layer = view.GetAnnotMaster();

  drag(view, ZPPoint{50, 300}, ZPPoint{70, 280});
  ASSERT_EQ(fields(file.pdf).size(), 1u) << dvkErrorGetMessage();
  // The first one is selected after it was made; the second one joins it.
  drag(view, ZPPoint{100, 300}, ZPPoint{120, 280});
  ASSERT_EQ(fields(file.pdf).size(), 2u) << dvkErrorGetMessage();
  ZPAcroForm* first = fields(file.pdf)[0];
  ZPAcroForm* second = fields(file.pdf)[1];
  EXPECT_TRUE(zpAcroFormIsRadio(first) && zpAcroFormIsRadio(second));
  EXPECT_EQ(nameOf(first), nameOf(second));
  EXPECT_EQ(zpAcroFormGetTerminalField(first), zpAcroFormGetTerminalField(second));
  // Selecting nothing first starts a field of its own.
  layer->Deselect();
  view.OnLButtonDown(kDown, at(view, 300, 50));  // a press away from the buttons: nothing selected
  view.OnLButtonUp(0, at(view, 300, 50));
  drag(view, ZPPoint{200, 300}, ZPPoint{220, 280});
  ASSERT_EQ(fields(file.pdf).size(), 3u);
  EXPECT_NE(nameOf(fields(file.pdf)[2]), nameOf(first));
  EXPECT_EQ(annotCount(file.pdf), 3);

  // Undo, newest first: each step takes its field and its widget's object off the page.
  for (size_t left = 2;; left--) {
    view.OnEditUndo();
    ASSERT_TRUE(PumpUntil([&] { return layer->IsPageBuilt(0) && view.IsFullyDrawn(); }, 30));
    EXPECT_EQ(fields(file.pdf).size(), left);
    EXPECT_EQ(annotCount(file.pdf), int32_t(left));
    int widgets = 0;
    for (CAnnotMovableRect* o = layer->GetFirstObject(); o; o = o->m_pNext) widgets += o->m_nObjType == ANNOT_OBJ_WIDGET;
    EXPECT_EQ(widgets, int(left));
    if (left == 0) break;
  }
  EXPECT_FALSE(zpSelectCanUndo(zpDocGetSelect(file.pdf)));
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

// A page built again after a field was made has an object of the field from the page's Annots,
// without the record: undoing the field takes that object too, before its widget goes.
TEST_F(FormPlaceWindow, UndoTakesTheObjectOfAFieldBuiltFromThePageAgain) {
  if (!doctest::OnTheDisplay(kInner)) return;
  SetProfileUserName("Ada Lovelace");
  const std::string path = dir.file("rebuilt.pdf");
  writeFile(path, onePage());
  doctest::OpenedFile file(path, true);
  ASSERT_TRUE(open(file, ID_FORMTEXT)) << dvkErrorGetMessage();
  COrvaloUnekView& view = *file.view;
  CAnnotMaster* layer = view.GetAnnotMaster();
  drag(view, ZPPoint{50, 300}, ZPPoint{200, 270});
  ASSERT_EQ(fields(file.pdf).size(), 1u) << dvkErrorGetMessage();
  ZPDict* widget = fields(file.pdf)[0]->widget;
  view.BuildPageAnnotations(0);
  ASSERT_NE(layer->FindByDict(widget), nullptr);
  ZPUndoInfo* info = zpSelectUndoForView(zpDocGetSelect(file.pdf));
  ASSERT_NE(info, nullptr) << dvkErrorGetMessage();
  bool handled = false;
  EXPECT_EQ(UndoAnnotationLayerStep(&view, info, &handled), 0) << dvkErrorGetMessage();
  zpUndoInfoFree(info);
  EXPECT_TRUE(handled);
  EXPECT_EQ(layer->FindByDict(widget), nullptr);
  EXPECT_TRUE(fields(file.pdf).empty());
  EXPECT_EQ(annotCount(file.pdf), 0);
}

// The undo step of a field names its page: undoing a field of the second page shows that page,
// not the first.
TEST_F(FormPlaceWindow, TheUndoStepOfAFieldNamesItsPage) {
  if (!doctest::OnTheDisplay(kInner)) return;
  SetProfileUserName("Ada Lovelace");
  const std::string path = dir.file("two.pdf");
  writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] >>"}));
  doctest::OpenedFile file(path, true);
  ASSERT_TRUE(open(file, ID_FORMTEXT)) << dvkErrorGetMessage();
  COrvaloUnekView& view = *file.view;
  CAnnotMaster* layer = view.GetAnnotMaster();
  ASSERT_NE(layer->CreateField(24, 1, ZPRect{300, 50, 270, 200}), nullptr) << dvkErrorGetMessage();
  ZPUndoRecord* step = zpSelectUndoPeek(zpDocGetSelect(file.pdf));
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->page, 1);
  EXPECT_STREQ(step->label, "add form element");
}

TEST_F(FormPlaceWindow, CopyThenPasteTwiceMakesFieldsOfTheirOwnInThePageShown) {
  if (!doctest::OnTheDisplay(kInner)) return;
  SetProfileUserName("Ada Lovelace");
  const std::string path = dir.file("paste.pdf");
  writeFile(path, onePage());
  doctest::OpenedFile file(path, true);
  ASSERT_TRUE(open(file, ID_FORMTEXT)) << dvkErrorGetMessage();
  COrvaloUnekView& view = *file.view;
  CAnnotMaster* layer = view.GetAnnotMaster();
  drag(view, ZPPoint{20, 250}, ZPPoint{120, 230});
  ASSERT_EQ(fields(file.pdf).size(), 1u) << dvkErrorGetMessage() << " " << at(view, 20, 390).x << "," << at(view, 20, 390).y
                                         << " " << view.GetCanvas()->GetClientSize().y;
  EXPECT_FALSE(view.HasCopiedFormField());

  // Copy through the view's command, as Edit > Copy gives it in a form mode.
  ASSERT_TRUE(view.CanCopy());
  ASSERT_TRUE(view.ObjectClipboardCommand(ID_EDIT_COPY));
  EXPECT_TRUE(view.HasCopiedFormField());
  EXPECT_EQ(layer->GetCopiedFieldPage(), 0);
  EXPECT_TRUE(view.ObjectClipboardCommandState(ID_EDIT_PASTE));
  ASSERT_TRUE(view.ObjectClipboardCommand(ID_EDIT_PASTE));
  ASSERT_EQ(fields(file.pdf).size(), 2u) << dvkErrorGetMessage();
  // The paste is the copied field: the next paste copies it, whatever happens to the first.
  ZPAcroForm* pasted = fields(file.pdf)[1];
  EXPECT_EQ(dynamic_cast<CAnnotWidget*>(layer->GetSelectedAnnot())->m_pField, pasted);
  // The clipboard holds the field as it was copied or last pasted: a change made to the fields
  // since does not reach the next paste (and a field deleted since leaves it whole).
  ZPRect taller = pasted->rect;
  taller.top = taller.bottom + 44;
  ASSERT_NE(zpAcroFormSetRect(file.pdf, pasted, &taller), nullptr);
  ASSERT_NE(zpAcroFormSetRect(file.pdf, fields(file.pdf)[0], &taller), nullptr);
  ASSERT_TRUE(view.ObjectClipboardCommand(ID_EDIT_PASTE));
  ASSERT_EQ(fields(file.pdf).size(), 3u) << dvkErrorGetMessage();
  ZPAcroForm* again = fields(file.pdf)[2];
  EXPECT_EQ(again->kind, ZPFIELD_TEXT);
  EXPECT_NEAR(again->rect.top - again->rect.bottom, 20, 1.5);

  // Three fields of their own names, each inside the page (the page is shown whole).
  std::set<std::string> names;
  for (ZPAcroForm* r : fields(file.pdf)) {
    names.insert(nameOf(r));
    EXPECT_GE(r->rect.left, 0);
    EXPECT_LE(r->rect.right, 400);
    EXPECT_GE(r->rect.bottom, 0);
    EXPECT_LE(r->rect.top, 400);
  }
  EXPECT_EQ(names.size(), 3u);
  EXPECT_STREQ(zpSelectUndoGetLabel(zpDocGetSelect(file.pdf)), "paste form element");
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

// Right-clicks the canvas at the client point and types keys (xdotool names) into the menu while
// the events are pumped here; true once xdotool has done it all.
bool rightClickAndType(COrvaloUnekView& view, const TempDir& dir, ViewPoint client, const std::string& keys) {
  const wxPoint at = view.GetCanvas()->ClientToScreen(wxPoint(client.x, client.y));
  const std::string done = dir.file("xdo-done");
  run("(xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " sleep 0.3 click 3 sleep 1 key " +
      keys + " sleep 0.3; touch " + q(done) + ") >/dev/null 2>&1 &");
  const bool finished = PumpUntil([&] { return exists(done); }, 30);
  PumpUntil([] { return false; }, 0.5);
  return finished;
}

TEST_F(FormPlaceWindow, ARightClickInAFormModeOffersPasteAndThePropertiesCommandReachesTheSheet) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("xdotool")) GTEST_SKIP() << "xdotool is needed";
  SetProfileUserName("Ada Lovelace");
  const std::string path = dir.file("menu.pdf");
  writeFile(path, onePage());
  doctest::OpenedFile file(path, true);
  ASSERT_TRUE(open(file, ID_FORMTEXT + 1)) << dvkErrorGetMessage();
  COrvaloUnekView& view = *file.view;
  CAnnotMaster* layer = view.GetAnnotMaster();
  // Nothing copied: the click away from the fields shows no menu (Escape then does nothing).
  ASSERT_TRUE(rightClickAndType(view, dir, at(view, 200, 100), "Escape"));
  EXPECT_TRUE(fields(file.pdf).empty());

  drag(view, ZPPoint{50, 300}, ZPPoint{150, 270});
  ASSERT_EQ(fields(file.pdf).size(), 1u) << dvkErrorGetMessage();
  ASSERT_EQ(layer->CopyField(0), 0) << dvkErrorGetMessage();
  // "Paste", the menu's one item.
  ASSERT_TRUE(rightClickAndType(view, dir, at(view, 200, 100), "Down Return"));
  ASSERT_EQ(fields(file.pdf).size(), 2u) << dvkErrorGetMessage();
  EXPECT_TRUE(fields(file.pdf)[1]->flags & ZPFIELD_PUSHBUTTON);  // a push button like the copied one

  // The properties command runs the selected widget's sheet: a dialog, or the sheet's reason
  // why it cannot run; without a selected widget nothing at all.
  int asked = 0;
  world->dialog = [&](CDialog&) {
    asked++;
    return int(IDCANCEL);
  };
  layer->Deselect();
  world->frame->OnFieldProperties();
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
  ASSERT_NE(layer->FindFieldView(fields(file.pdf)[1]), nullptr);
  layer->Select(layer->FindFieldView(fields(file.pdf)[1]));
  world->frame->OnFieldProperties();
  EXPECT_EQ(asked + int(world->messages.size()), 1);
}

TEST_F(FormPlaceWindow, ASignatureFieldComesOnlyFromTheSignDialogsIdentity) {
  if (!doctest::OnTheDisplay(kInner)) return;
  SignKit kit;
  REQUIRE_KIT(kit);
  SetProfileUserName("Ada Lovelace");
  const std::string path = dir.file("sign.pdf");
  writeFile(path, onePage());
  doctest::OpenedFile file(path, true);
  ASSERT_TRUE(open(file, ID_FORMTEXT)) << dvkErrorGetMessage();
  CAnnotMaster* layer = file.view->GetAnnotMaster();

  // Cancel in the dialog: no field, no signer, nothing said.
  std::vector<std::string> asked;
  world->dialog = [&](CDialog& shown) {
    asked.push_back(shown.GetTitle().utf8_string());
    return int(IDCANCEL);
  };
  EXPECT_EQ(layer->CreateField(30, 0, ZPRect{300, 50, 250, 200}), nullptr);
  EXPECT_EQ(asked, std::vector<std::string>{"Sign Document"});
  EXPECT_TRUE(fields(file.pdf).empty());
  EXPECT_EQ(annotCount(file.pdf), 0);
  EXPECT_FALSE(file.doc->IsModified());
  EXPECT_EQ(zpDocGetSigner(file.pdf), nullptr);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();

  // Sign with the certificate file of the history and its password: the field is made, and the
  // document holds the identity that signs it at the next save.
  WriteProfileString("DigitalSig", "Certificate", "Ann Signer <ann@example.org>\n");
  WriteProfileString("DigitalSig", "CertificateFileName", wxString::FromUTF8(kit.f("ann.p12") + "\n"));
  asked.clear();
  world->dialog = [&](CDialog& shown) {
    asked.push_back(shown.GetTitle().utf8_string());
    if (auto* password = dynamic_cast<PasswordDlg*>(&shown)) {
      password->GetPasswordEdit()->SetValue("secret");
      password->TransferDataFromWindow();
      return int(IDOK);
    }
    if (dynamic_cast<DigitalSigDialog*>(&shown)) return shown.TransferDataFromWindow() ? int(IDOK) : int(IDCANCEL);
    return int(IDOK);  // the hint to save
  };
  CAnnotWidget* widget = layer->CreateField(30, 0, ZPRect{300, 50, 250, 200});
  ASSERT_NE(widget, nullptr) << dvkErrorGetMessage();
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked[0], "Sign Document");
  EXPECT_EQ(asked[1], "Password");  // Sign asks for the file's password
  EXPECT_TRUE(file.doc->IsModified());
  const ZPDocPendingSignature* pending = zpDocGetPendingSignature(file.pdf);
  ASSERT_NE(pending, nullptr);
  EXPECT_EQ(pending->signer->status, 0);
  EXPECT_STREQ(pending->field, "Signature-1-1");
  EXPECT_EQ(pending->page, 0);
  EXPECT_TRUE(zpDocPendingFieldExists(file.pdf));
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace

// The settings of new fields from the profile: the defaults, and the rules the form tools apply.
TEST(FieldDefaults, TheProfileGivesTheSettingsWithTheirDefaultsAndRules) {
  const std::string longCaption(150, 'x');
  const std::string wrapped = std::string(98, 'x') + "\xc3\xa9" + "yz";
  const struct {
    const char* what;
    std::vector<std::pair<const char*, const char*>> profile;
    int32_t background0, border0, fontSize, annotFlags, maxLen;
    const char *fontResource, *baseFont;
    size_t captionBytes;
  } table[] = {
      {"an empty profile", {}, 192, 0, 12, 4, -1, "Helvetica", "Helvetica", 0},
      {"Helv is kept", {{"FontName", "Helv"}}, 192, 0, 12, 4, -1, "Helv", "Helvetica", 0},
      {"another font becomes Helvetica", {{"FontName", "Arial"}, {"BaseFont", "Arial"}}, 192, 0, 12, 4, -1,
       "Helvetica", "Arial", 0},
      {"an empty base font", {{"BaseFont", ""}}, 192, 0, 12, 4, -1, "Helvetica", "Helvetica", 0},
      {"no background alone is kept", {{"BGG", "-1"}}, 192, 0, 12, 4, -1, "Helvetica", "Helvetica", 0},
      {"no background and no border", {{"BGR", "-1"}, {"BCB", "-1"}}, 192, 0, 12, 4, -1, "Helvetica", "Helvetica",
       0},
      {"values of the sheet", {{"BGR", "10"}, {"BCR", "20"}, {"FontSize", "8"}, {"F", "0"}, {"maxLen", "5"}}, 10, 20,
       8, 0, 5, "Helvetica", "Helvetica", 0},
      {"a caption longer than its field", {{"caStr", longCaption.c_str()}}, 192, 0, 12, 4, -1, "Helvetica",
       "Helvetica", 99},
      // 98 bytes, then a two-byte character that would end at byte 100: cut before it.
      {"a cut inside a character", {{"caStr", wrapped.c_str()}}, 192, 0, 12, 4, -1, "Helvetica", "Helvetica", 98},
  };
  for (const auto& row : table) {
    ScopedProfile profile;
    for (const auto& [key, value] : row.profile) WriteProfileString("WidgetPrefs", key, wxString::FromUTF8(value));
    ZPWidgetPrefs p;
    CAnnotMaster::ReadFieldDefaults(&p);
    EXPECT_EQ(p.background[0], row.background0) << row.what;
    EXPECT_EQ(p.borderColour[0], row.border0) << row.what;
    EXPECT_EQ(p.fontSize, row.fontSize) << row.what;
    EXPECT_EQ(p.annotFlags, row.annotFlags) << row.what;
    EXPECT_EQ(p.maxLen, row.maxLen) << row.what;
    EXPECT_STREQ(p.fontResource, row.fontResource) << row.what;
    EXPECT_STREQ(p.baseFont, row.baseFont) << row.what;
    EXPECT_EQ(std::string(p.checkCaption).size(), row.captionBytes) << row.what;
    EXPECT_EQ(p.borderWidth, -1) << row.what;
    EXPECT_EQ(p.textFlags, -1) << row.what;
    EXPECT_EQ(p.signatureText[0], 0) << row.what;
  }
  // "no background alone": the background keeps its none, the border its black.
  ScopedProfile profile;
  WriteProfileString("WidgetPrefs", "BGG", "-1");
  ZPWidgetPrefs p;
  CAnnotMaster::ReadFieldDefaults(&p);
  EXPECT_EQ(p.background[1], -1);
  // Both none: grey and black again.
  WriteProfileString("WidgetPrefs", "BCR", "-1");
  CAnnotMaster::ReadFieldDefaults(&p);
  EXPECT_EQ(p.background[1], 192);
  EXPECT_EQ(p.borderColour[0], 0);
}

TEST(FieldDefaults, EachFormModeMakesItsKindOfField) {
  const struct {
    int mode;
    uint32_t kind;
  } table[] = {{24, ZPNEWFIELD_TEXT},  {25, ZPNEWFIELD_BUTTON}, {26, ZPNEWFIELD_CHECKBOX}, {27, ZPNEWFIELD_COMBO},
               {28, ZPNEWFIELD_RADIO}, {29, ZPNEWFIELD_LISTBOX}, {30, ZPNEWFIELD_SIGNATURE}, {23, 0}, {31, 0}};
  for (const auto& row : table) EXPECT_EQ(CAnnotMaster::FieldKindOfMode(row.mode), row.kind) << row.mode;
}
