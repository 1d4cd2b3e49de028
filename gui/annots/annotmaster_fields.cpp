// The annotation layer's form fields: finding a record's widget, the windows of all widgets
// together, and the fields the form tools and the field clipboard make.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <wx/clipbrd.h>
#include <wx/utils.h>

#include "annots/zpacroform.h"
#include "annots/zpformcreate.h"
#include "annots/zpwidgetpaste.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo_objects.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/signatureappearance.h"
#include "gui/annots/annotwidget.h"
#include "gui/annots/usernamedlg.h"
#include "gui/annots/widgetfield.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/taskdialog.h"
#include "gui/view/drawtools.h"
#include "gui/view/objclipboard.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "pdf/zpfdict.h"
#include "platform/gui/profile.h"
#include "platform/gui/refresh.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/quad.h"
#include "security/zpdocsecurity.h"
#include "security/zpsigidentity.h"

namespace {

// The kinds whose windows show the engine's values (push buttons show none).
bool showsValue(const CAnnotWidget* w) {
  switch (w->m_nFieldType) {
    case ZPFIELD_BUTTON:
      return !(w->m_nFieldFlags & ZPFIELD_PUSHBUTTON);
    case ZPFIELD_TEXT:
    case ZPFIELD_CHOICE:
    case ZPFIELD_LINK_BUTTON:
    case ZPFIELD_ICON_BUTTON:
      return true;
    default:
      return false;
  }
}

// Strings of the form tools and the field clipboard.
constexpr unsigned kStringInsertFailed = 899;     // "Unable to insert form element:\n"
constexpr unsigned kStringSignatureFailed = 900;  // "Unable to add Signature:\n"
constexpr unsigned kStringAddField = 847;         // "add form element"
constexpr unsigned kStringCutField = 842;         // "cut form element"
constexpr unsigned kStringPasteField = 858;       // "paste form element"

// The smallest field the form tools make, in page units either way.
constexpr float kMinFieldSide = 2.0f;
// Signature fields are printed and locked (annotation flags 4 and 128).
constexpr int32_t kSignatureAnnotFlags = 132;
// The screen area repainted round a new field, in pixels on every side.
constexpr int32_t kFieldRepaintGrow = 4;

constexpr const char* kPrefsSection = "WidgetPrefs";

// An undo label of the string table as the engine keeps labels (UTF-8).
std::string labelOf(unsigned id) { return std::string(LoadString(id).utf8_str().data()); }

// A profile text into a fixed field of the settings: cut to the field's size less one byte.
void readText(const char* key, const char* fallback, char* out, size_t size) {
  const wxString value = GetProfileString(kPrefsSection, key, wxString::FromUTF8(fallback));
  std::string bytes(value.utf8_str().data());
  if (bytes.size() > size - 1) {
    // Cut before a character, never inside one.
    size_t n = size - 1;
    while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) n--;
    bytes.resize(n);
  }
  std::memcpy(out, bytes.data(), bytes.size());
  out[bytes.size()] = 0;
}

void readColour(const char* keys[3], int fallback, int32_t out[3]) {
  for (int i = 0; i < 3; i++) out[i] = GetProfileInt(kPrefsSection, keys[i], fallback);
}

// The client area of the page's view rectangle mapped to the screen, grown by grow pixels.
void repaintPageRect(COrvaloUnekView* view, int32_t page, const ZPRect& own, int32_t grow) {
  wxWindow* canvas = view ? view->GetCanvas() : nullptr;
  ZPPage* record = view && view->GetPdfDoc() ? zpDocGetLoadedPage(view->GetPdfDoc(), page) : nullptr;
  if (!canvas || !record) return;
  DVKQuadSpace space{};
  zpPageGetQuadSpace(record, &space);
  ZPRect shown = own;
  dvkQuadSpaceMapRect(&space, &shown);
  dvkRectNormalise(&shown);
  // The page's picture shows the new widget (or no longer shows a removed one).
  view->RedrawEditedArea(page, shown);
  COrvaloUnekViewLayout& layout = view->GetLayout();
  const ViewRect c = layout.ViewRectToClient(layout.PageToScreenRect(page, shown));
  RefreshArea(canvas, wxRect(c.left - grow, c.top - grow, c.Width() + 2 * grow, c.Height() + 2 * grow), true);
}

template <typename F>
void forEachWidget(CAnnotMovableRect* first, F&& f) {
  for (CAnnotMovableRect* o = first; o; o = o->m_pNext)
    if (o->m_nObjType == ANNOT_OBJ_WIDGET) f(static_cast<CAnnotWidget*>(o));
}

}  // namespace

CAnnotWidget* CAnnotMaster::FindFieldView(const ZPAcroForm* field) const {
  if (!field) return nullptr;
  for (CAnnotMovableRect* o = m_pObjects; o; o = o->m_pNext)
    if (o->m_nObjType == ANNOT_OBJ_WIDGET && static_cast<CAnnotWidget*>(o)->m_pField == field)
      return static_cast<CAnnotWidget*>(o);
  return nullptr;
}

WidgetField* CAnnotMaster::FindFieldWindow(CAnnotWidget* widget, bool backwards) const {
  if (!widget || !widget->m_pField) return nullptr;
  const auto it = m_pages.find(widget->m_nPage);
  if (it == m_pages.end()) return nullptr;
  ZPAcroForm* next = zpPageGetNextFocusField(it->second, widget->m_pField, backwards ? 1 : 0);
  CAnnotWidget* other = FindFieldView(next);
  return other ? other->GetFieldWindow() : nullptr;
}

void CAnnotMaster::RefreshFieldWindows() {
  forEachWidget(m_pObjects, [](CAnnotWidget* w) {
    if (!showsValue(w)) return;
    w->DestroyFieldWindow();
    w->CreateFieldWindow();
    w->RefreshFieldWindow(false);
  });
}

void CAnnotMaster::ShowFields(bool appearancesHidden) {
  forEachWidget(m_pObjects, [appearancesHidden](CAnnotWidget* w) { w->RefreshFieldWindow(appearancesHidden); });
}

void CAnnotMaster::EnableFieldWindows(bool enable) {
  m_bWidgetWindowsEnabled = enable;
  forEachWidget(m_pObjects, [enable](CAnnotWidget* w) { w->EnableFieldWindow(enable); });
}

void CAnnotMaster::NotifyFieldsLoaded() {
  forEachWidget(m_pObjects, [](CAnnotWidget* w) { w->LoadRadioGroup(); });
}

void CAnnotMaster::CloseRadioWindows(const char* fieldName) {
  if (!fieldName) return;
  forEachWidget(m_pObjects, [fieldName](CAnnotWidget* w) {
    const ZPAcroForm* f = w->m_pField;
    if (f && zpAcroFormIsRadio(w->m_pField) && f->name && !std::strcmp(f->name, fieldName)) w->DestroyFieldWindow();
  });
}

CAnnotWidget* CAnnotMaster::AddFieldView(ZPAcroForm* field, int32_t page, const ZPRect& rect, const char* undoText) {
  ZPDoc* pdf = m_pView ? m_pView->GetPdfDoc() : nullptr;
  if (!field || !pdf) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", "CAnnotMaster::AddFieldView: no field or document");
    return nullptr;
  }
  // The object must not outlive its page: the layer holds the page while it has objects of it.
  if (!IsPageBuilt(page) && m_pView) m_pView->BuildPageAnnotations(page);
  if (!IsPageBuilt(page)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "CAnnotMaster::AddFieldView: the page's objects cannot be built");
    return nullptr;
  }
  // The page's build may have made the object already: from the page's field list, or from its
  // Annots without the record, which the record's object replaces.
  CAnnotWidget* widget = FindFieldView(field);
  if (!widget) {
    if (CAnnotMovableRect* known = FindByDict(field->widget)) Remove(known);
    widget = new CAnnotWidget(field, this, m_pView, page);  // joins the live list
  }
  widget->LoadRadioGroup();
  widget->EnableFieldWindow(false);
  // The step names the widget's dictionary, which lives as long as the document; the object may
  // go with its page before the step is undone.
  ZPSelect* select = zpDocGetSelect(pdf);
  if (select && zpSelectUndoSaveWidgetAdd(select, field->widget, undoText ? undoText : "", &field->rect, page) != 0)
    ShowLastError();  // the field is there; only its undo is missing, which the user is told
  Select(widget);
  if (COrvaloUnekDoc* doc = m_pView->GetDocument()) doc->SetModifiedFlag(true);
  repaintPageRect(m_pView, page, rect, kFieldRepaintGrow);
  return widget;
}

uint32_t CAnnotMaster::FieldKindOfMode(int mode) {
  switch (mode) {
    case 24: return ZPNEWFIELD_TEXT;
    case 25: return ZPNEWFIELD_BUTTON;
    case 26: return ZPNEWFIELD_CHECKBOX;
    case 27: return ZPNEWFIELD_COMBO;
    case 28: return ZPNEWFIELD_RADIO;
    case 29: return ZPNEWFIELD_LISTBOX;
    case 30: return ZPNEWFIELD_SIGNATURE;
    default: return 0;
  }
}

void CAnnotMaster::ReadFieldDefaults(ZPWidgetPrefs* p) {
  if (!p) return;
  zpWidgetPrefsInit(p);
  const char* background[3] = {"BGR", "BGG", "BGB"};
  const char* border[3] = {"BCR", "BCG", "BCB"};
  const char* text[3] = {"FontR", "FontG", "FontB"};
  readColour(background, 192, p->background);
  readColour(border, 0, p->borderColour);
  // Neither a background nor a border would leave a field nobody sees: both come back.
  const auto none = [](const int32_t c[3]) { return std::any_of(c, c + 3, [](int32_t v) { return v == -1; }); };
  if (none(p->background) && none(p->borderColour))
    for (int i = 0; i < 3; i++) p->background[i] = 192, p->borderColour[i] = 0;
  p->borderWidth = GetProfileInt(kPrefsSection, "BS", -1);
  readText("FontName", "Helvetica", p->fontResource, sizeof p->fontResource);
  // New fields use the standard font under its short name or Helvetica, whatever the profile says.
  if (std::strcmp(p->fontResource, "Helv") != 0) std::snprintf(p->fontResource, sizeof p->fontResource, "Helvetica");
  readText("BaseFont", "Helvetica", p->baseFont, sizeof p->baseFont);
  if (!p->baseFont[0]) std::snprintf(p->baseFont, sizeof p->baseFont, "Helvetica");
  p->fontSize = GetProfileInt(kPrefsSection, "FontSize", 12);
  readColour(text, 0, p->textColour);
  p->annotFlags = GetProfileInt(kPrefsSection, "F", 4);
  p->readOnly = GetProfileInt(kPrefsSection, "readOnly", -1);
  p->required = GetProfileInt(kPrefsSection, "required", -1);
  p->alignment = GetProfileInt(kPrefsSection, "newAlign", -1);
  p->maxLen = GetProfileInt(kPrefsSection, "maxLen", -1);
  p->textFlags = GetProfileInt(kPrefsSection, "textFf", -1);
  p->signatureText[0] = 0;
  readText("caStr", "", p->checkCaption, sizeof p->checkCaption);
  p->choiceFlags = GetProfileInt(kPrefsSection, "comboFf", -1);
}

bool CAnnotMaster::SignNewField(ZPDoc* doc, ZPWidgetPrefs* prefs) {
  ViewHost* host = ViewHost::Get();
  if (!doc || !prefs || !host) {
    dvkErrorNotInVersion("CAnnotMaster::SignNewField without a frame to sign with");
    return false;
  }
  std::string appearance;
  zpDigitalSig* signer = host->RunSignDialog(m_pView, &appearance);
  if (!signer) return false;  // cancelled, or the identity did not open (recorded)
  const std::string image = host->GetCurrentSignaturePath();
  std::string look = image;
  if (!appearance.empty()) {
    // The chosen template, filled with this signer's details, is the field's look; the
    // hand-written image goes into the template's picture placeholder.
    DVKDoc* editor = m_pView->GetDocument() ? m_pView->GetDocument()->GetEditorDoc() : nullptr;
    SignatureAppearanceFacts facts = SignatureAppearanceFactsOf(signer);
    if (!image.empty()) {
      facts.imagePath = CroppedSignatureImage(editor, image);
      // Uncropped, the picture is only smaller in its box.
      if (facts.imagePath.empty()) {
        dvkErrorClear();
        facts.imagePath = image;
      }
    }
    if (FillSignatureAppearance(editor, appearance, facts, &look) != 0) {
      zpDigitalSigFree(signer);
      return false;
    }
  }
  zpDocSetSigner(doc, signer);
  if (!look.empty() && zpDocSetSignerImage(doc, look.c_str()) != 0) {
    zpDocClearSigner(doc);
    return false;
  }
  std::snprintf(prefs->signatureText, sizeof prefs->signatureText, "%s", appearance.empty() ? "" : look.c_str());
  return true;
}

bool CAnnotMaster::StartField(int mode, const ViewPoint& point) {
  if (!m_pView || !m_pView->GetPdfDoc()) return false;
  if (!HasProfileUserName()) {
    // The name is asked first; the user draws the field again.
    CUserNameDlg dialog(m_pView->GetCanvas());
    dialog.DoModal();
    return true;
  }
  int32_t page = m_pView->GetLayout().PageAtPoint(point);
  if (page < 0) page = m_pView->GetCurPageNum();
  if (page < 0) return false;
  m_pPrevSelected = m_pSelected;
  Select(nullptr);
  m_pFieldTracker = std::make_unique<RectangleTracker>(m_pView, page);
  m_pFieldTracker->kind = mode;
  m_pFieldTracker->forceSquare = mode == 26 || mode == 28;
  m_pFieldTracker->Begin(point);
  return true;
}

void CAnnotMaster::EndField() {
  std::unique_ptr<RectangleTracker> tracker = std::move(m_pFieldTracker);
  if (!tracker || !tracker->Finish()) return;
  CreateField(tracker->kind, tracker->GetToolPage(), tracker->result);
}

CAnnotWidget* CAnnotMaster::CreateField(int mode, int32_t page, const ZPRect& rect) {
  const uint32_t kind = FieldKindOfMode(mode);
  ZPDoc* pdf = m_pView ? m_pView->GetPdfDoc() : nullptr;
  ZPRect area = rect;
  dvkRectNormalise(&area);
  if (!kind || !pdf || !(area.right - area.left >= kMinFieldSide) || !(area.top - area.bottom >= kMinFieldSide))
    return nullptr;
  const bool signature = kind == ZPNEWFIELD_SIGNATURE;
  const unsigned failure = signature ? kStringSignatureFailed : kStringInsertFailed;
  dvkErrorClear();
  ZPWidgetPrefs prefs;
  ReadFieldDefaults(&prefs);
  if (signature) prefs.annotFlags = kSignatureAnnotFlags;
  COrvaloUnekDoc* owner = m_pView ? m_pView->GetDocument() : nullptr;
  const bool hadChanges = owner && owner->IsModified();
  if (signature && !SignNewField(pdf, &prefs)) {
    if (dvkErrorGetCode() != 0 && dvkErrorGetCode() != DVK_ERR_CANCEL) ShowMessageId(failure, false, true);
    return nullptr;
  }
  ZPPage* record = zpDocGetPage(pdf, page);
  ZPAcroForm* field = nullptr;
  if (record) {
    // A new radio button joins the radio field of the widget selected before the press.
    auto* before = dynamic_cast<CAnnotWidget*>(m_pPrevSelected);
    ZPAcroForm* joined = before && before->m_nPage == page ? before->m_pField : nullptr;
    field = zpPageAddWidget(record, &prefs, kind, &area, 0, 0, joined);
  }
  if (!field) {
    if (dvkErrorGetCode() != 0) ShowMessageId(failure, false, true);
    if (record) zpPageRelease(record);
    if (signature) zpDocClearSigner(pdf);
    return nullptr;
  }
  // The page's Annots and the form's Fields list the field now, as a save would: the page's
  // picture shows it and other readers of the document see it.
  if (zpDocAddNewFieldsToAcroForm(pdf) != 0) ShowLastError();
  CAnnotWidget* widget = AddFieldView(field, page, field->rect, labelOf(kStringAddField).c_str());
  zpPageRelease(record);
  if (!widget) ShowMessageId(failure, false, true);
  if (widget && signature) {
    // The next save signs this field with the pending signer; what changes after it is known by
    // the document's change count.
    char name[ZPDICT_CSTRING_SIZE] = "";
    if (zpDictGetCString(field->widget, "T", name) < 0 ||
        zpDocSetSignerField(pdf, page, name, hadChanges, zpDocGetChangeCount(pdf)) != 0)
      ShowLastError();
    ShowAddSignatureSaveTaskDialog(m_pView->GetCanvas());
  }
  return widget;
}

int CAnnotMaster::CopyField(int32_t page) {
  auto* widget = dynamic_cast<CAnnotWidget*>(m_pSelected);
  if (!widget || !widget->m_pField) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "No form field is selected to copy");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDict* copy = zpAcroFormCopyWidgetDict(widget->m_pField);
  if (!copy) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  m_pClipFieldDict = copy;
  m_nClipFieldKind = zpAcroFormGetPasteKind(widget->m_pField);
  m_nClipFieldPage = page >= 0 ? page : widget->m_nPage;
  // The next Paste pastes the field, not what the clipboard held before.
  if (wxTheClipboard && wxTheClipboard->Open()) {
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
  }
  const std::string objects = GetObjectClipboardPath();
  if (!objects.empty()) std::remove(objects.c_str());
  return 0;
}

int CAnnotMaster::CutField(int32_t page) {
  auto* widget = dynamic_cast<CAnnotWidget*>(m_pSelected);
  if (int rc = CopyField(page)) return rc;
  return widget->Delete(false, labelOf(kStringCutField).c_str());
}

int CAnnotMaster::PasteField(ZPDoc* doc, int32_t page) {
  if (!m_pClipFieldDict) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "No form field has been copied");
    return DVK_ERR_INVALID_ARG;
  }
  if (!doc || !m_pView || doc != m_pView->GetPdfDoc()) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", "CAnnotMaster::PasteField: not the view's document");
    return DVK_ERR_MISSING_ARGS;
  }
  wxBusyCursor busy;
  // The part of the page that shows: the client area without the margins beside the pages.
  ZPRect target{0, 0, 0, 0};
  bool hasTarget = false;
  if (wxWindow* canvas = m_pView->GetCanvas()) {
    COrvaloUnekViewLayout& layout = m_pView->GetLayout();
    const wxSize size = canvas->GetClientSize();
    ViewRect visible = layout.ClientRectToView(ViewRect{0, 0, size.x, size.y});
    const int32_t margin = layout.MarginX(layout.GetZoomFactor());
    if (margin > 0 && margin * 2 < visible.Width()) visible.left += margin, visible.right -= margin;
    ZPPage* record = zpDocGetLoadedPage(doc, page);
    if (record && layout.ScreenToPageRectOn(page, visible, &target) == 0) {
      DVKQuadSpace space{};
      zpPageGetQuadSpace(record, &space);
      dvkQuadSpaceRotateRect(&space, &target);
      dvkRectNormalise(&target);
      // Only what shows of the page itself: the area beside or below it is no place for a field.
      ZPRect crop{0, 0, 0, 0};
      zpPageGetCropBox(record, &crop);
      dvkRectNormalise(&crop);
      ZPRect within{0, 0, 0, 0};
      hasTarget = dvkRectIntersect(&within, &target, &crop) && within.right > within.left && within.top > within.bottom;
      target = within;
    }
  }
  ZPAcroForm* field = zpDocPasteWidget(doc, page, m_pClipFieldDict, m_nClipFieldKind, hasTarget ? &target : nullptr);
  if (!field) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  if (zpDocAddNewFieldsToAcroForm(doc) != 0) ShowLastError();
  CAnnotWidget* widget = AddFieldView(field, page, field->rect, labelOf(kStringPasteField).c_str());
  if (!widget) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  // The next paste copies this one.
  if (ZPDict* copy = zpAcroFormCopyWidgetDict(field)) {
    m_pClipFieldDict = copy;
    m_nClipFieldKind = zpAcroFormGetPasteKind(field);
    m_nClipFieldPage = page;
  }
  return 0;
}

bool CAnnotMaster::IsFieldSelected() const {
  const auto* o = dynamic_cast<const CAnnotMovableRect*>(m_pSelected);
  return o && o->m_nObjType == ANNOT_OBJ_WIDGET;
}

bool CAnnotMaster::ActivateFieldAt(const ViewPoint& point) {
  for (CAnnotMovableRect* o = m_pObjects; o; o = o->m_pNext)
    if (o->m_nObjType == ANNOT_OBJ_WIDGET && static_cast<CAnnotWidget*>(o)->ActivateTextField(point)) return true;
  return false;
}

void CAnnotMaster::EndFieldEditing() {
  auto* o = dynamic_cast<CAnnotMovableRect*>(m_pSelected);
  if (o && o->m_nObjType == ANNOT_OBJ_WIDGET) {
    // Disabling commits what was typed; the window then takes the layer's setting again.
    static_cast<CAnnotWidget*>(o)->EnableFieldWindow(false);
    static_cast<CAnnotWidget*>(o)->EnableFieldWindow(m_bWidgetWindowsEnabled);
  }
}

bool CAnnotMaster::HasPendingFieldInput() const {
  for (CAnnotMovableRect* o = m_pObjects; o; o = o->m_pNext)
    if (o->m_nObjType == ANNOT_OBJ_WIDGET)
      if (WidgetField* w = static_cast<CAnnotWidget*>(o)->GetFieldWindow(); w && w->HasPendingInput()) return true;
  return false;
}

void CAnnotMaster::CommitFieldInput() {
  forEachWidget(m_pObjects, [](CAnnotWidget* w) {
    if (WidgetField* window = w->GetFieldWindow()) window->CommitPending();
  });
}
