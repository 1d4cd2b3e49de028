// The in-place field windows: the rules they share (fonts, colours, which window a widget gets),
// the container every kind is, the text field, and the values they write with their undo steps.
#include "gui/annots/widgetfield.h"

#include <wx/dcclient.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <span>
#include <vector>

#include "annots/zpacroform.h"
#include "annots/zpfannot.h"
#include "annots/zpwidgetappear.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "edit/zpselectundo_objects.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotwidget.h"
#include "gui/controls/messagebox.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpsettings.h"
#include "pdf/zputils.h"
#include "runtime/diag.h"
#include "runtime/quad.h"

// ---- Rules -------------------------------------------------------------------------------------------

FieldLogFont MapStandardFont(const char* fontName, double size) {
  FieldLogFont out;
  out.height = std::abs(int(std::lround(size)));
  const std::string name = fontName ? fontName : "";
  struct Entry {
    const char* name;
    int family;  // 0 Courier, 1 Arial, 2 Times New Roman
    bool bold, italic;
  };
  static constexpr Entry kFonts[] = {
      {"Courier", 0, false, false},
      {"Courier-Oblique", 0, false, true},
      {"CourierOblique", 0, false, true},
      {"Courier-Bold", 0, true, false},
      {"CourierBold", 0, true, false},
      {"Courier-Bold-Oblique", 0, true, true},
      {"CourierBoldOblique", 0, true, true},
      {"Helvetica", 1, false, false},
      {"Helvetica-Oblique", 1, false, true},
      {"HelveticaOblique", 1, false, true},
      {"Helvetica-Bold", 1, true, false},
      {"Helvetica-Bold-Oblique", 1, true, true},
      {"HelveticaBoldOblique", 1, true, true},
      {"Times-Roman", 2, false, false},
      {"TimesRoman", 2, false, false},
      {"Times", 2, false, false},
      {"Times-Italic", 2, false, true},
      {"TimesItalic", 2, false, true},
      {"Times-Bold", 2, true, false},
      {"TimesBold", 2, true, false},
      {"Times-Bold-Italic", 2, true, true},
      {"TimesBoldItalic", 2, true, true},
  };
  for (const Entry& e : kFonts) {
    if (name != e.name) continue;
    out.bold = e.bold;
    out.italic = e.italic;
    out.face = e.family == 0 ? (int(std::lround(size)) >= 10 ? "Courier" : "Arial") : e.family == 1 ? "Arial" : "Times New Roman";
    return out;
  }
  out.face = name;
  return out;
}

wxFont MakeFieldFont(const FieldLogFont& font) {
  const int height = std::max(1, font.height);
  auto make = [&](const std::string& face) {
    wxFontInfo info(wxSize(0, height));
    info.FaceName(wxString::FromUTF8(face)).Bold(font.bold).Italic(font.italic);
    return wxFont(info);
  };
  wxFont f = font.face.empty() ? wxFont() : make(font.face);
  if (!f.IsOk()) f = make("Arial");
  return f;
}

COLORREF FieldColourRef(const int32_t* rgb) {
  if (!rgb || rgb[0] < 0) return CLR_INVALID;
  auto c = [](int32_t v) { return unsigned(std::clamp(v, 0, 255)); };
  return RGB(c(rgb[0]), c(rgb[1]), c(rgb[2]));
}

double FieldShownFontSize(const ZPAcroForm* field) {
  if (!field) return 12;
  if (field->fontSize > 0) return field->fontSize;
  if (field->flags & ZPFIELD_MULTILINE) return 12;
  // An automatic size fills a line of the box, as the appearance does (and never grows past 12).
  const double height = std::fabs(double(field->rect.top) - double(field->rect.bottom));
  return std::clamp(height * 0.7, 4.0, 12.0);
}

// The engine's show-widgets setting shades the fields in place of their appearances.
bool WidgetAppearancesHidden() { return zpGetShowWidgets() != 0; }

WidgetWindowKind WidgetWindowKindOf(int fieldType, uint32_t flags, bool hidden) {
  switch (fieldType) {
    case ZPFIELD_BUTTON:
      if (hidden) return WIDGET_WND_NONE;
      if (flags & ZPFIELD_RADIO) return WIDGET_WND_RADIO;
      if (flags & ZPFIELD_PUSHBUTTON) return WIDGET_WND_BUTTON;
      return WIDGET_WND_CHECK;
    case ZPFIELD_TEXT:
      return (flags & ZPFIELD_READONLY) || hidden ? WIDGET_WND_NONE : WIDGET_WND_TEXT;
    case ZPFIELD_CHOICE:
      return (flags & ZPFIELD_COMBO) ? WIDGET_WND_COMBO : WIDGET_WND_LIST;
    default:
      return WIDGET_WND_NONE;
  }
}

// ---- Values and their undo ---------------------------------------------------------------------------

namespace {

// The page record the layer holds for the widget's page; null when it holds none.
ZPPage* layerPage(CAnnotWidget* w) {
  if (!w || !w->m_pMaster) return nullptr;
  const auto& pages = w->m_pMaster->GetPages();
  const auto it = pages.find(w->m_nPage);
  return it == pages.end() ? nullptr : it->second;
}

// The field's value as it stands, for the undo step: a one-item array holding a copy of V, or
// null when the field has none (in the document's pool, which outlives the step).
ZPArray* keepValue(ZPDoc* doc, ZPAcroForm* field) {
  ZPArray* kept = zpArrayCreate(doc, 1);
  if (!kept) return nullptr;
  ZPDict* holder = zpFieldFindInheritable(field->widget, "V");
  ZPObj* v = holder ? zpDictProbe(holder, "V") : nullptr;
  if (v) {
    ZPObj copy{};
    if (zpObjDeepCopy(doc, v, &copy) || zpArraySet(kept, 0, &copy)) return nullptr;
  }
  return kept;
}

bool sameField(ZPAcroForm* a, ZPAcroForm* b) {
  return a == b || (a && b && zpAcroFormGetTerminalField(a) == zpAcroFormGetTerminalField(b));
}

// After a value changed: every widget of the field on the page shows it (new appearances where
// the value is drawn, the cached state lists dropped for buttons), the page is edited and redrawn.
void valueChanged(COrvaloUnekView* view, ZPPage* page, int32_t pageIndex, ZPAcroForm* field) {
  ZPDoc* doc = view ? view->GetPdfDoc() : nullptr;
  if (!doc || !page || !field) return;
  std::vector<ZPRect> areas;
  for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = r->next) {
    if (!sameField(r, field)) continue;
    if (r != field) zpAcroFormRefreshValue(page, r);
    areas.push_back(r->rect);
    if (r->kind == ZPFIELD_BUTTON) {
      zpAcroFormForgetAppearance(r);
      // A state without an appearance of its own is drawn anew at the save.
      ZPDict* ap = zpDictProbeDict(r->widget, "AP");
      ZPDict* n = ap ? zpDictProbeDict(ap, "N") : nullptr;
      ZPObj* as = zpDictProbe(r->widget, "AS");
      const char* state = as && zpObjGetType(as) == ZPOBJ_NAME ? zpNameGetStr(zpObjGetName(as)) : nullptr;
      if (!n || !state || !zpDictProbe(n, state)) r->dirty = 1;
      continue;
    }
    r->dirty = 1;
    // The page shows the new value at once; a field whose appearance cannot be built keeps its
    // old one on screen, and the save sets NeedAppearances for it.
    if (zpAcroFormUpdateAppearance(page, r)) dvkErrorClear();
  }
  zpPageSetEdited(page);
  zpDocSetModified(doc);
  if (COrvaloUnekDoc* d = view->GetDocument()) d->SetModifiedFlag(true);
  // The widgets' areas are drawn again in the page's pictures; the page and its objects (the
  // windows among them) stay.
  COrvaloUnekViewLayout& layout = view->GetLayout();
  DVKQuadSpace space;
  const bool turned = layout.GetPageSource() && layout.GetPageSource()->GetViewRotation(pageIndex, &space) == 0;
  for (ZPRect& a : areas) {
    a.left -= 2;
    a.bottom -= 2;
    a.right += 2;
    a.top += 2;
    if (turned) dvkQuadSpaceMapRect(&space, &a);
  }
  view->RedrawEditedArea(pageIndex, std::span<const ZPRect>(areas.data(), areas.size()));
}

}  // namespace

int WidgetFieldChangeWith(CAnnotWidget* widget, const char* label, int (*change)(void*), void* user) {
  ZPAcroForm* field = widget ? widget->m_pField : nullptr;
  COrvaloUnekView* view = widget ? widget->m_pView : nullptr;
  ZPDoc* doc = view ? view->GetPdfDoc() : nullptr;
  ZPPage* page = layerPage(widget);
  if (!field || !doc || !page) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "The field is not on a page of the view");
    return DVK_ERR_INVALID_ARG;
  }
  ZPArray* kept = keepValue(doc, field);
  dvkErrorClear();
  int rc = change(user);
  if (rc) return rc;
  valueChanged(view, page, widget->m_nPage, field);
  ZPSelect* select = zpDocGetSelect(doc);
  if (!kept) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return zpSelectUndoSaveFieldValue(select, widget->m_nPage, kept, field->widget, label, &field->rect);
}

int UndoFieldValueStep(COrvaloUnekView* view, const ZPUndoInfo* info, bool* handled) {
  if (handled) *handled = false;
  if (!view || !info || info->uiType != ZPUNDO_FIELD_VALUE) return 0;
  if (handled) *handled = true;
  ZPDoc* doc = view->GetPdfDoc();
  auto* kept = static_cast<ZPArray*>(info->uiObject);
  auto* widgetDict = static_cast<ZPDict*>(info->uiObject2);
  if (!doc || !kept || !widgetDict) return 0;
  // The page that holds the widget now (pages may have moved since).
  const int32_t index = zpDocFindAnnotPage(doc, widgetDict);
  ZPPage* page = index >= 0 ? zpDocGetPage(doc, index) : nullptr;
  ZPAcroForm* field = page ? zpPageFindFieldByWidget(page, widgetDict) : nullptr;
  if (!field) {
    // The field went with its page (or otherwise): nothing is left to take back.
    if (page) zpPageRelease(page);
    dvkErrorClear();
    return 0;
  }
  const ZPObj* value = zpArrayGetCount(kept) > 0 ? zpArrayGet(kept, 0) : nullptr;
  if (value && zpObjGetType(value) == ZPOBJ_NULL) value = nullptr;
  int rc = 0;
  if (field->kind == ZPFIELD_BUTTON) {
    const char* state = value && zpObjGetType(value) == ZPOBJ_NAME ? zpNameGetStr(zpObjGetName(value)) : "Off";
    rc = zpAcroFormSetRadioChoice(doc, field, state);
    if (rc) rc = zpAcroFormSetValue(doc, field, value, 0);
  } else {
    rc = zpAcroFormSetValue(doc, field, value, 0);
  }
  if (!rc) rc = zpAcroFormRefreshValue(page, field);
  if (!rc) {
    valueChanged(view, page, index, field);
    if (CAnnotMaster* layer = view->GetAnnotMaster()) {
      // The windows of the field show what it holds now.
      for (CAnnotMovableRect* o = layer->GetFirstObject(); o; o = o->m_pNext) {
        if (o->m_nObjType != ANNOT_OBJ_WIDGET) continue;
        auto* w = static_cast<CAnnotWidget*>(o);
        if (!sameField(w->m_pField, field) || !w->GetFieldWindow()) continue;
        w->DestroyFieldWindow();
        w->CreateFieldWindow();
        w->RefreshFieldWindow(WidgetAppearancesHidden());
      }
    }
  }
  zpPageRelease(page);
  return rc;
}

// ---- WidgetField ------------------------------------------------------------------------------------

WidgetField::WidgetField(CAnnotWidget* widget, COrvaloUnekView* view) : m_pWidget(widget), m_pView(view) {}

WidgetField::~WidgetField() {
  if (m_nPrevAccel)
    if (ViewHost* host = ViewHost::Get()) host->SetAcceleratorTable(m_nPrevAccel);
}

ZPAcroForm* WidgetField::Field() const { return m_pWidget ? m_pWidget->m_pField : nullptr; }

double WidgetField::FieldZoom() const {
  const double zoom = m_pView ? m_pView->GetZoomFactor() : 1.0;
  return zoom > 0 && std::isfinite(zoom) ? zoom : 1.0;
}

bool WidgetField::CreateContainer(wxWindow* parent, const wxRect& rect) {
  if (!wxWindow::Create(parent, wxID_ANY, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE | wxTAB_TRAVERSAL))
    return false;
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &WidgetField::OnPaint, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent&) { Layout_(); });
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) {
    if (wxWindow* c = Control()) c->SetFocus();
  });
  Bind(wxEVT_CHAR_HOOK, &WidgetField::OnCharHook, this);
  return true;
}

void WidgetField::OnCharHook(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (key == WXK_TAB && !event.ControlDown() && !event.AltDown() && TabMoves()) {
    MoveByTab(event.ShiftDown());
    return;
  }
  if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !event.HasAnyModifiers() && OnEnter()) return;
  event.Skip();
}

bool WidgetField::MoveByTab(bool backwards) {
  WidgetField* next = m_pWidget ? m_pWidget->GetNextFieldWindow(backwards) : nullptr;
  if (next && next != this) next->FocusAndReveal();
  return true;
}

void WidgetField::FocusAndReveal() {
  if (m_pWidget) m_pWidget->ScrollIntoView();
  if (Kind() == WIDGET_WND_TEXT && m_pWidget) {
    // A text field opens for typing even while the page shows its appearance, where the widget is
    // now (the view may have scrolled while the window was hidden).
    SetActive(true);
    const ViewRect c = m_pWidget->ClientRect();
    SetSize(wxRect(c.left, c.top, std::max(1, c.Width()), std::max(1, c.Height())));
    Show();
  }
  if (wxWindow* c = Control()) c->SetFocus();
}

void WidgetField::SetActive(bool active) {
  m_bActive = active;
  Refresh();
}

void WidgetField::OnControlFocus(bool gained) {
  ViewHost* host = ViewHost::Get();
  if (gained) {
    HideTip();
    if (host && !m_nPrevAccel) m_nPrevAccel = host->SetAcceleratorTable(kFieldAccelerators);
    m_bActive = true;
  } else {
    if (host && m_nPrevAccel) host->SetAcceleratorTable(m_nPrevAccel);
    m_nPrevAccel = 0;
    m_bActive = false;
  }
  Refresh();
}

wxColour WidgetField::ContainerColour() const {
  return ColourFromRef(WidgetAppearancesHidden() ? kFieldHighlight : RGB(255, 255, 255));
}

void WidgetField::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  Paint(dc);
}

void WidgetField::Paint(wxDC& dc) {
  const wxColour c = ContainerColour();
  if (!c.IsOk()) return;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(c));
  dc.DrawRectangle(wxRect(GetClientSize()));
  PaintFrame(dc);
}

wxFont WidgetField::ScaledFont() const {
  ZPAcroForm* f = Field();
  return MakeFieldFont(MapStandardFont(f ? f->fontFamily : nullptr, FieldShownFontSize(f) * FieldZoom()));
}

void WidgetField::Layout_() {
  wxWindow* c = Control();
  if (!c) return;
  c->SetSize(wxRect(GetClientSize()));
  c->SetFont(ScaledFont());
}

void WidgetField::ShowField(bool show, bool withControl) {
  if (withControl)
    if (wxWindow* c = Control()) c->Show(show);
  Show(show);
}

bool WidgetField::Show(bool show) {
  m_bShowAsked = show;
  return wxWindow::Show(show && IsThisEnabled());
}

bool WidgetField::Enable(bool enable) {
  const bool changed = wxWindow::Enable(enable);
  wxWindow::Show(m_bShowAsked && enable);
  return changed;
}

void WidgetField::ShowTip(const wxPoint& screen, const wxString& text) {
  if (!m_pView || !m_pView->GetCanvas()) return;
  wxString shown = text;
  if (shown.empty()) {
    char* name = Field() ? zpFieldGetFullName(Field()->widget) : nullptr;
    shown = wxString::FromUTF8(name ? name : "");
    free(name);
  }
  if (shown.empty()) return;
  const wxPoint client = m_pView->GetCanvas()->ScreenToClient(screen);
  m_pView->ShowTip(std::string(shown.utf8_str()), this, true, ViewPoint{client.x, client.y}, 1);
}

void WidgetField::HideTip() {
  if (m_pView && m_pView->TipShowsField()) m_pView->HideTip();
}

void WidgetField::ShowFieldTip(const wxPoint& screen) {
  char* tip = Field() ? zpAcroFormGetTooltipUTF8(Field()) : nullptr;
  const wxString text = wxString::FromUTF8(tip ? tip : "");
  free(tip);
  ShowTip(screen, text);
}

// ---- WidgetTextField --------------------------------------------------------------------------------

bool WidgetTextField::Create(wxWindow* parent, const wxRect& rect) {
  ZPAcroForm* f = Field();
  if (!f || !CreateContainer(parent, rect)) return false;
  long style = wxBORDER_NONE | wxTE_PROCESS_TAB;
  if (f->flags & ZPFIELD_MULTILINE) style |= wxTE_MULTILINE | wxTE_NO_VSCROLL;
  if (f->flags & ZPFIELD_READONLY) style |= wxTE_READONLY;
  if (f->flags & 0x2000) style |= wxTE_PASSWORD;
  if (!(f->flags & ZPFIELD_MULTILINE) && !(f->flags & 0x800000)) style |= wxHSCROLL;
  style |= f->hAlign == 'L' ? wxTE_LEFT : f->hAlign == 'C' ? wxTE_CENTER : wxTE_RIGHT;
  // Lone CRs of the stored value are line breaks already made CR LF by the reader.
  wxString text = f->value ? wxStringFromIstr(f->value) : wxString();
  if (!(f->flags & ZPFIELD_MULTILINE)) text.Replace("\r\n", " ");
  m_pEdit = new wxTextCtrl(this, WIDGET_EDIT_ID, wxString(), wxPoint(0, 0), GetClientSize(), style);
  if (f->maxLen && !(f->flags & ZPFIELD_MULTILINE)) {
    m_pEdit->SetMaxLength(f->maxLen);
  } else if (f->maxLen) {
    // The toolkit limits single lines only: a multi-line text is cut back to the limit.
    m_pEdit->Bind(wxEVT_TEXT, [this, limit = f->maxLen](wxCommandEvent& e) {
      e.Skip();
      const wxString text = m_pEdit->GetValue();
      if (text.length() > limit) {
        const long at = m_pEdit->GetInsertionPoint();
        m_pEdit->ChangeValue(text.Left(limit));
        m_pEdit->SetInsertionPoint(std::min<long>(at, long(limit)));
      }
    });
  }
  if (!text.empty()) m_pEdit->ChangeValue(text);
  m_pEdit->SetFont(ScaledFont());
  if (f->flags & ZPFIELD_READONLY) m_pEdit->Disable();
  ApplyColours();
  m_pEdit->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    OnControlFocus(true);
    ApplyColours();
    e.Skip();
  });
  m_pEdit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    e.Skip();
    // The frame's keys come back before the next window takes the focus (and its own keys).
    OnControlFocus(false);
    // The focus goes once this handler is done: the commit may move it to the view.
    CallAfter([this] { CommitText(); });
  });
  m_pEdit->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    ShowFieldTip(m_pEdit->ClientToScreen(e.GetPosition()));
    e.Skip();
  });
  return true;
}

wxWindow* WidgetTextField::Control() const { return m_pEdit; }

bool WidgetTextField::MoveByTab(bool backwards) {
  WidgetField* next = m_pWidget ? m_pWidget->GetNextFieldWindow(backwards) : nullptr;
  if (!next || next == this) return true;
  // The text goes in as the focus leaves, and the next field keeps the focus.
  m_bTabMove = true;
  next->FocusAndReveal();
  return true;
}

bool WidgetTextField::TabMoves() const { return m_pWidget && m_pWidget->CanTakeFocus(); }

void WidgetTextField::ShowFieldTip(const wxPoint& screen) {
  if (m_pEdit && m_pEdit->HasFocus()) return;
  WidgetField::ShowFieldTip(screen);
}

wxColour WidgetTextField::ContainerColour() const {
  ZPAcroForm* f = Field();
  const COLORREF back = f ? FieldColourRef(f->background) : CLR_INVALID;
  if (f && (f->flags & ZPFIELD_READONLY)) return ColourFromRef(back == CLR_INVALID ? RGB(255, 255, 255) : back);
  if (WidgetAppearancesHidden()) return ColourFromRef(kFieldHighlight);
  return ColourFromRef(back == CLR_INVALID ? RGB(255, 255, 255) : back);
}

void WidgetTextField::ApplyColours() {
  ZPAcroForm* f = Field();
  if (!m_pEdit || !f) return;
  const COLORREF text = FieldColourRef(f->textColour);
  const COLORREF back = FieldColourRef(f->background);
  m_pEdit->SetForegroundColour(ColourFromRef(text == CLR_INVALID ? 0 : text));
  if (!m_bActive && WidgetAppearancesHidden() && !(f->flags & ZPFIELD_READONLY))
    m_pEdit->SetBackgroundColour(ColourFromRef(kFieldHighlight));
  else
    m_pEdit->SetBackgroundColour(ColourFromRef(back == CLR_INVALID ? RGB(255, 255, 255) : back));
  m_pEdit->Refresh();
}

void WidgetTextField::Layout_() {
  WidgetField::Layout_();
  ApplyColours();
}

namespace {

// The edit's text as a field value: the edit shows line breaks as LF, the value keeps them as the
// reader gives them (CR LF).
std::u16string editedValue(const wxTextCtrl* edit) {
  ichar* typed = istrFromWxStringAlloc(edit->GetValue());
  std::u16string edited = typed ? std::u16string(typed) : std::u16string();
  free(typed);
  std::u16string normal;
  for (size_t i = 0; i < edited.size(); i++) {
    if (edited[i] == u'\n' && (i == 0 || edited[i - 1] != u'\r')) normal.push_back(u'\r');
    normal.push_back(edited[i]);
  }
  return normal;
}

std::u16string fieldValue(const ZPAcroForm* f) { return f && f->value ? std::u16string(f->value) : std::u16string(); }

}  // namespace

bool WidgetTextField::HasPendingInput() const {
  const ZPAcroForm* f = Field();
  // Only a window being typed in: another one shows the field's value as it was last made.
  return m_pEdit && f && (m_bActive || m_pEdit->HasFocus()) && editedValue(m_pEdit) != fieldValue(f);
}

void WidgetTextField::CommitPending() {
  if (!HasPendingInput()) return;
  // Written as when the field is left; the focus leaves it as it would then.
  m_bTabMove = false;
  m_bForceCommit = true;
  CommitText();
  m_bForceCommit = false;
}

void WidgetTextField::CommitText() {
  if (m_bCommitting || !m_pEdit) return;
  // Only a window being left commits; a focus that came back before this ran keeps typing.
  if (m_pEdit->HasFocus() && !m_bTabMove && !m_bForceCommit) return;
  m_bCommitting = true;
  OnControlFocus(false);
  ZPAcroForm* f = Field();
  const std::u16string now = fieldValue(f);
  const std::u16string normal = editedValue(m_pEdit);
  if (f && normal != now) {
    ZPDoc* doc = m_pView ? m_pView->GetPdfDoc() : nullptr;
    const int rc = WidgetFieldChange(m_pWidget, "fill in form field",
                                     [&] { return zpAcroFormSetText(doc, f, reinterpret_cast<const ichar*>(normal.c_str())); });
    if (rc) ShowLastError();
  }
  const bool byTab = m_bTabMove;
  m_bTabMove = false;
  if (!byTab && m_pView && m_pView->GetCanvas() && m_pEdit->HasFocus()) m_pView->GetCanvas()->SetFocus();
  // While the page shows the field's appearance, the window goes until the field is opened again.
  if (!WidgetAppearancesHidden() && !m_pEdit->HasFocus()) Hide();
  ApplyColours();
  Refresh();
  m_bCommitting = false;
}
