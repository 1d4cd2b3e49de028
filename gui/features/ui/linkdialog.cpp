/*
 * Makes or changes a link or box annotation in the PDF that a view shows. Create builds the
 * controls once; SetupForLink then ties the dialog to a view and to an existing link or a new
 * rectangle, and must come before OnOK can do anything. In between, OnTypeChange keeps one text
 * for each kind of type and swaps the controls, with m_nType naming the type whose text is in the
 * edit field. OnOK makes a new annotation, deletes the one being edited and writes the type's
 * settings. The window is hidden rather than destroyed afterwards, so the same dialog serves the
 * next link.
 */
#include "gui/features/ui/linkdialog.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "annots/dvkannot.h"
#include "annots/zpannot.h"
#include "annots/zpfannot_edit.h"
#include "document/zpdocapi.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/messagebox.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvaloannotrect.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/jsontext.h"

namespace {

constexpr int kTemplateId = 4076;
constexpr unsigned kStringGoToHint = 352;      // "Use the toolbars or the mouse to go to the page ..."
constexpr unsigned kStringSelectFile = 237;    // "Select file to open"
constexpr unsigned kStringFileFilter = 317;    // "All Files (*.*)|*.*|PDF (*.pdf)|*.pdf||"
constexpr unsigned kStringFileNotFound = 2422; // "%s\nFile not found\nPlease verify ..."
constexpr unsigned kStringBadRange = 2534;     // "Please enter a valid page range"
// OnOK keeps at most kLabelMax - 1 = 99 bytes of a label.
constexpr size_t kLabelMax = 100;

// The entries of the type list; "Dravik" is the product's brand word in the box names.
constexpr const char* kTypeNames[LINK_TYPE_COUNT] = {"Go To View",       "Dravik Crop Box", "Dravik Image Box",
                                                     "Dravik Table Box", "Open File",       "World Wide Web Link"};
// Each type's description text.
constexpr unsigned kTypeDescriptions[LINK_TYPE_COUNT] = {203, 89, 85, 87, 353, 354};
// The annotation kind and link type each type makes (the view's CreateLink).
constexpr int kTypeKinds[LINK_TYPE_COUNT] = {ANNOT_RECT_LINK,      ANNOT_RECT_CROP_BOX, ANNOT_RECT_IMAGE_BOX,
                                             ANNOT_RECT_TABLE_BOX, ANNOT_RECT_LINK,     ANNOT_RECT_LINK};
// Indexed, like the three type tables above, by the row of the type list, so the four must keep
// one order. Go To View, Open File and World Wide Web Link share ANNOT_RECT_LINK, and this table
// is what tells them apart.
constexpr int kTypeLinkTypes[LINK_TYPE_COUNT] = {ANNOT_LINK_GOTO, 1, 1, 1, ANNOT_LINK_LAUNCH, ANNOT_LINK_URI};
// The zoom entries' descriptions.
constexpr unsigned kZoomDescriptions[3] = {355, 357, 356};

// The fallback is used when the string table has no text for the id.
wxString text(unsigned id, const char* fallback) {
  wxString loaded;
  return LoadString(id, loaded) ? loaded : wxString::FromUTF8(fallback);
}

// The buffer lives only in this function, so its bytes are copied out, by length rather than up to
// a null.
std::string utf8(const wxString& s) {
  const wxScopedCharBuffer buffer = s.utf8_str();
  return std::string(buffer.data(), buffer.length());
}

// The PDF document the view shows.
ZPDoc* ShownPdf(COrvaloUnekView* view) {
  if (!view) return nullptr;
  // The view's own PDF comes first; GetViewPdfDoc is asked when it has none.
  return view->GetPdfDoc() ? view->GetPdfDoc() : GetViewPdfDoc(view);
}

// wxRect's right and bottom are the last pixels inside, so 1 is added to give the edge just past
// them: left 10 and width 5 give GetRight() 14, written as 15.
std::string rectJson(const wxRect& r) {
  return "[" + std::to_string(r.GetLeft()) + ", " + std::to_string(r.GetTop()) + ", " + std::to_string(r.GetRight() + 1) +
         ", " + std::to_string(r.GetBottom() + 1) + "]";
}

}  // namespace

// The values fill the struct in its declaration order, so a field added in the middle shifts each
// row. The default row, with everything off, also covers the -1 of an empty selection.
LinkTypeControls LinkTypeControlsOf(int type) {
  switch (type) {
    case LINK_TYPE_GOTO: return {"&Zoom:", true, false, false, false, false, false, false};
    case LINK_TYPE_CROP_BOX: return {nullptr, false, true, false, false, false, false, false};
    case LINK_TYPE_IMAGE_BOX: return {"&Label:", false, true, true, false, false, false, false};
    case LINK_TYPE_TABLE_BOX: return {"&Label:", false, true, true, false, false, true, false};
    case LINK_TYPE_OPEN_FILE: return {"&File:", false, false, true, true, true, false, true};
    case LINK_TYPE_WEB: return {"&URL:", false, false, true, false, false, false, false};
    default: return {nullptr, false, false, false, false, false, false, false};
  }
}

CLinkDialog::CLinkDialog() = default;

// The constructor makes no window; the control pointers are set here, so this must succeed before
// SetupForLink or the handlers use them.
bool CLinkDialog::Create(wxWindow* parent) {
  if (!wxDialog::Create(parent, kTemplateId, "Link Properties", wxDefaultPosition, wxDefaultSize,
                        wxDEFAULT_DIALOG_STYLE))
    return false;
  m_pFrame = parent;
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* typeBox = new wxStaticBoxSizer(wxVERTICAL, this, "Link Type:");
  auto* typeRow = new wxBoxSizer(wxHORIZONTAL);
  typeRow->Add(new wxStaticText(typeBox->GetStaticBox(), wxID_ANY, "&Type:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  wxArrayString types;
  for (const char* name : kTypeNames) types.Add(name);
  m_pTypeList = new wxChoice(typeBox->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize, types);
  typeRow->Add(m_pTypeList, 1);
  typeBox->Add(typeRow, 0, wxEXPAND | wxALL, 4);
  // The size is fixed because the text changes with the type; without wxST_NO_AUTORESIZE each
  // SetLabel would resize the control.
  m_pDescription = new wxStaticText(typeBox->GetStaticBox(), wxID_ANY, wxString(), wxDefaultPosition, wxSize(360, 48),
                                    wxST_NO_AUTORESIZE);
  typeBox->Add(m_pDescription, 0, wxEXPAND | wxALL, 4);
  m_pVisible = new wxCheckBox(typeBox->GetStaticBox(), wxID_ANY, "Link is always &visible");
  typeBox->Add(m_pVisible, 0, wxALL, 4);
  top->Add(typeBox, 0, wxEXPAND | wxALL, 8);

  auto* options = new wxStaticBoxSizer(wxVERTICAL, this, "Options:");
  wxWindow* box = options->GetStaticBox();
  m_pCaption = new wxStaticText(box, wxID_ANY, "&Zoom:");
  options->Add(m_pCaption, 0, wxALL, 4);
  wxArrayString zooms;
  zooms.Add("Fit in Window");
  zooms.Add("Fit View");
  zooms.Add("Fixed");
  m_pZoomList = new wxChoice(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, zooms);
  options->Add(m_pZoomList, 0, wxEXPAND | wxALL, 4);
  m_pZoomDescription = new wxStaticText(box, wxID_ANY, wxString(), wxDefaultPosition, wxSize(360, 32),
                                        wxST_NO_AUTORESIZE);
  options->Add(m_pZoomDescription, 0, wxEXPAND | wxALL, 4);
  m_pEdit = new wxTextCtrl(box, wxID_ANY);
  options->Add(m_pEdit, 0, wxEXPAND | wxALL, 4);
  // wxRB_GROUP starts a group that the next two buttons join, which makes the three exclude one
  // another.
  m_pRadios[0] = new wxRadioButton(box, wxID_ANY, "&Current page", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pRadios[1] = new wxRadioButton(box, wxID_ANY, "Current page to &end");
  m_pRadios[2] = new wxRadioButton(box, wxID_ANY, "Current page to p&age:");
  options->Add(m_pRadios[0], 0, wxALL, 2);
  options->Add(m_pRadios[1], 0, wxALL, 2);
  auto* pageRow = new wxBoxSizer(wxHORIZONTAL);
  pageRow->Add(m_pRadios[2], 0, wxALIGN_CENTER_VERTICAL);
  m_pPageEdit = new wxTextCtrl(box, wxID_ANY, wxString(), wxDefaultPosition, wxSize(60, -1));
  pageRow->Add(m_pPageEdit, 0, wxLEFT | wxRIGHT, 4);
  m_pOf = new wxStaticText(box, wxID_ANY, "of");
  pageRow->Add(m_pOf, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  m_pPageCount = new wxStaticText(box, wxID_ANY, "0");
  pageRow->Add(m_pPageCount, 0, wxALIGN_CENTER_VERTICAL);
  options->Add(pageRow, 0, wxALL, 2);
  m_pBrowse = new wxButton(box, wxID_ANY, "&Browse...");
  options->Add(m_pBrowse, 0, wxALL, 4);
  m_pIgnoreBorders = new wxCheckBox(box, wxID_ANY, "Ignore &borders when calculating table");
  options->Add(m_pIgnoreBorders, 0, wxALL, 4);
  auto* openRow = new wxBoxSizer(wxHORIZONTAL);
  m_pOpenInLabel = new wxStaticText(box, wxID_ANY, "&Open in:");
  openRow->Add(m_pOpenInLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  wxArrayString openIn;
  openIn.Add("Window set by user preference");
  openIn.Add("New Window");
  openIn.Add("Existing Window");
  m_pOpenIn = new wxChoice(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, openIn);
  openRow->Add(m_pOpenIn, 1);
  options->Add(openRow, 0, wxEXPAND | wxALL, 4);
  top->Add(options, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, wxID_HELP, "&Help"), 0, wxRIGHT, 6);
  buttons->AddStretchSpacer();
  m_pOK = new wxButton(this, wxID_OK, "OK");
  buttons->Add(m_pOK, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
  top->Add(buttons, 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(top);

  // Test runs read the type and the text from the state the program writes.
  const auto stateChanged = [] {
    if (ViewAppState* app = GetViewAppState()) app->WriteTestState();
  };
  m_pTypeList->Bind(wxEVT_CHOICE, [this, stateChanged](wxCommandEvent&) {
    OnTypeChange();
    stateChanged();
  });
  // SetValue and typing raise this event, ChangeValue does not; ShowTypeControls uses ChangeValue,
  // so swapping the text writes no state halfway through a type change.
  m_pEdit->Bind(wxEVT_TEXT, [stateChanged](wxCommandEvent& e) {
    stateChanged();
    e.Skip();
  });
  m_pZoomList->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnZoomChange(); });
  m_pRadios[2]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnToPage(); });
  m_pBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
  BindHelpTopic(this, FindWindow(wxID_HELP), "Hyperlinks1");
  // These handlers do not skip their events, so wxDialog's own handling of OK and Cancel does not
  // run: OnOK can refuse and leave the window open.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
  // The event is neither skipped nor answered with Destroy, so the close button hides the window
  // as Cancel does.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
  // Destroy events of child windows travel up to here too; the check saves the position once, for
  // the dialog itself.
  Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
    if (e.GetEventObject() == this) OnDestroy();
    e.Skip();
  });

  // The set-up of the window (once).
  m_nType = -1;
  m_pDescription->SetLabel(text(kStringGoToHint, "Use the toolbars or the mouse to go to the page and view to be displayed."));
  m_pTypeList->SetSelection(LINK_TYPE_GOTO);
  // SetSelection raises no event, so the handlers are called by hand here and below.
  OnTypeChange();
  m_pZoomList->SetSelection(0);
  OnZoomChange();
  m_pOpenIn->SetSelection(0);
  // INT32_MIN stands for a missing entry; 0 or -1 would not do, since a window on a second screen
  // can have negative coordinates.
  const int x = GetProfileInt("LinkDialog", "X", INT32_MIN), y = GetProfileInt("LinkDialog", "Y", INT32_MIN);
  if (x != INT32_MIN && y != INT32_MIN) Move(x, y);
  return true;
}

// Writes the position that Create reads back when the dialog is next built.
void CLinkDialog::OnDestroy() {
  const wxPoint at = GetPosition();
  WriteProfileInt("LinkDialog", "X", at.x);
  WriteProfileInt("LinkDialog", "Y", at.y);
}

// Rows 0, 1 and 2 become modes 1, 2 and 3. No selection, or no list yet, gives 1. LoadAction does
// the reverse with fit - 1.
int CLinkDialog::GetZoomMode() const {
  const int selection = m_pZoomList ? m_pZoomList->GetSelection() : 0;
  return selection == 1 ? 2 : selection == 2 ? 3 : 1;
}

// Returns an error code before touching any state when view is null, and 0 otherwise. A null link
// means a new one between first and second. The rectangle is kept both in view and in page
// coordinates because CreateLink is given both.
int CLinkDialog::SetupForLink(COrvaloUnekView* view, DVKAnnot* link, const ViewPoint& first, const ViewPoint& second) {
  if (!view) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "The link dialog has no view");
    return DVK_ERR_INVALID_ARG;
  }
  m_pView = view;
  if (wxWindow* canvas = view->GetCanvas()) {
    // Centred on the view.
    const wxRect area(canvas->GetScreenPosition(), canvas->GetSize());
    const wxSize size = GetSize();
    Move(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2);
  }
  // Zero-based and fixed from here on: the link belongs to this page even if the user moves to
  // another while the dialog is open. A negative page number counts as the first page.
  m_nCurPage = std::max(view->GetCurPageNum(), 0);
  m_pLink = link;
  // Must precede the OnTypeChange calls below. With the old type still set, the text left in the
  // field from the previous link would be stored over the strings cleared here.
  m_nType = -1;
  m_pszFile.clear();
  m_pszUrl.clear();
  m_pszLabel.clear();
  m_nPageCount = view->GetLayout().GetPageCount();
  m_pPageCount->SetLabel(std::to_string(m_nPageCount));
  m_pPageEdit->SetValue(std::to_string(m_nCurPage + 1));
  CAnnotRect& rect = view->GetAnnotRect();
  if (link) {
    const ZPRect box = *dvkAnnotGetBBox(link);
    m_ptPage[0] = ZPPoint{box.left, box.top};
    m_ptPage[1] = ZPPoint{box.right, box.bottom};
    // The old link's box is turned into view coordinates as well, so OnOK handles a changed link
    // like a newly drawn one.
    const ViewRect shown = rect.PageBoxOnView(m_nCurPage, box);
    m_ptScreen[0] = ViewPoint{shown.left, shown.top};
    m_ptScreen[1] = ViewPoint{shown.right, shown.bottom};
    LoadLink();
  } else {
    m_ptScreen[0] = first;
    m_ptScreen[1] = second;
    ZPRect box{};
    if (rect.ViewRectOnPage(m_nCurPage, ViewRect{first.x, first.y, second.x, second.y}, &box) == 0) {
      m_ptPage[0] = ZPPoint{box.left, box.top};
      m_ptPage[1] = ZPPoint{box.right, box.bottom};
    } else {
      // A rectangle that cannot be mapped to the page does not stop the set-up: the error is
      // dropped and the page points become zero.
      dvkErrorClear();
      m_ptPage[0] = m_ptPage[1] = ZPPoint{0, 0};
    }
    // The type last chosen stays; its text starts empty.
    if (m_pTypeList->GetSelection() < 0) m_pTypeList->SetSelection(LINK_TYPE_GOTO);
    // Needed even though the selection did not change: m_nType is -1, so this refreshes the
    // controls and empties the field.
    OnTypeChange();
  }
  UpdatePageRadios();
  return 0;
}

// Reads the link into the controls, trying its action first and its box kind when it has none. The
// strings must be filled before OnTypeChange, which copies the one for the selected type into the
// edit field.
void CLinkDialog::LoadLink() {
  if (const char* action = dvkAnnotGetActionName(m_pLink)) {
    LoadAction(action);
  } else if (const char* kind = dvkAnnotGetBoxKind(m_pLink)) {
    if (!strcmp(kind, DVK_ANNOT_KIND_IMAGE_BOX)) {
      m_pTypeList->SetSelection(LINK_TYPE_IMAGE_BOX);
    } else if (!strcmp(kind, DVK_ANNOT_KIND_TABLE_BOX)) {
      m_pTypeList->SetSelection(LINK_TYPE_TABLE_BOX);
      int32_t flags = 0;
      if (m_pLink->annot) zpAnnotGetLinkActionFlags(m_pLink->annot, &flags);
      // Bit 0 of the flags is the check box; OnOK writes the same bit.
      m_pIgnoreBorders->SetValue((flags & 1) != 0);
    } else if (!strcmp(kind, DVK_ANNOT_KIND_CROP_BOX)) {
      m_pTypeList->SetSelection(LINK_TYPE_CROP_BOX);
    }
    // The returned string belongs to the caller, so it is copied and then freed with free, as in
    // LoadAction.
    if (char* label = m_pLink->annot ? zpAnnotGetIID(m_pLink->annot) : nullptr) {
      m_pszLabel = label;
      free(label);
    }
  }
  dvkErrorClear();
  OnTypeChange();
  int32_t width = 0;
  int dashed = 0;
  if (m_pLink->annot && zpAnnotGetBorderWidth(m_pLink->annot, &width, &dashed) != 0) dvkErrorClear();
  // width stays 0 when there is no border or it cannot be read, and the box is then unticked.
  m_pVisible->SetValue(width > 0);
  const int newWindow = m_pLink->annot ? zpAnnotGetNewWindow(m_pLink->annot) : 0;
  // A value outside the list's three rows falls back to the first.
  m_pOpenIn->SetSelection(newWindow >= 0 && newWindow <= 2 ? newWindow : 0);
}

// An action other than the three named here returns early, leaving the type selection and the
// stored strings as they were.
void CLinkDialog::LoadAction(const char* name) {
  if (!strcmp(name, "GoTo")) {
    m_pTypeList->SetSelection(LINK_TYPE_GOTO);
    ZPDoc* pdf = m_pView ? ShownPdf(m_pView) : nullptr;
    const int fit = pdf ? m_pView->GetLinkFitMode(m_pLink) : 0;
    // Fit modes 1 to 3 are rows 0 to 2; with another value the zoom last chosen stays.
    if (fit >= 1 && fit <= 3) m_pZoomList->SetSelection(fit - 1);
    OnZoomChange();
  } else if (!strcmp(name, "Launch")) {
    m_pTypeList->SetSelection(LINK_TYPE_OPEN_FILE);
  } else if (!strcmp(name, "URI")) {
    m_pTypeList->SetSelection(LINK_TYPE_WEB);
  } else {
    return;
  }
  // File and URL are both read whatever the type, so each is there if the user switches to the
  // other.
  if (char* file = zpAnnotGetFile(m_pLink->annot)) {
    m_pszFile = file;
    free(file);
  }
  if (char* url = zpAnnotGetURL(m_pLink->annot)) {
    m_pszUrl = url;
    free(url);
  }
}

void CLinkDialog::UpdatePageRadios() {
  int32_t pages = 1, last = m_nPageCount;
  if (m_pLink) {
    const DVKPageRange* range = dvkAnnotGetRange(m_pLink);
    if (range && range->count > 0) {
      pages = dvkRangePartLength(range, 0);
      const int32_t a = dvkRangePartFirst(range, 0), b = dvkRangePartLast(range, 0);
      // Takes the length of the range's first part and counts it from the current page, one-based
      // for display. A part from 4 to 7 with m_nCurPage 4 gives 3 + 4 + 1 = 8; max and min let the
      // part run backwards.
      last = std::max(a, b) - std::min(a, b) + m_nCurPage + 1;
    }
  }
  m_pPageEdit->SetValue(std::to_string(last));
  // One page is tested first, so a one-page document shows "Current page". "To end" needs a range
  // as long as the whole document: in ten pages, a link from page 3 to the end has 8 and shows as
  // "to page" 10.
  if (pages <= 1) m_pRadios[0]->SetValue(true);
  else if (pages >= m_nPageCount) m_pRadios[1]->SetValue(true);
  else m_pRadios[2]->SetValue(true);
}

// Applies the row from LinkTypeControlsOf and loads the type's stored text. It does not save the
// text it replaces; OnTypeChange must have done that first.
void CLinkDialog::ShowTypeControls(int type) {
  const LinkTypeControls c = LinkTypeControlsOf(type);
  m_pDescription->SetLabel(type >= 0 && type < LINK_TYPE_COUNT ? LoadString(kTypeDescriptions[type]) : wxString());
  m_pCaption->Show(c.caption != nullptr);
  if (c.caption) m_pCaption->SetLabel(c.caption);
  m_pZoomList->Show(c.zoom);
  m_pZoomDescription->Show(c.zoom);
  for (wxRadioButton* radio : m_pRadios) radio->Show(c.range);
  m_pPageEdit->Show(c.range);
  m_pOf->Show(c.range);
  m_pPageCount->Show(c.range);
  m_pEdit->Show(c.edit);
  m_pBrowse->Show(c.browse);
  m_pBrowse->Enable(c.browseEnabled);
  m_pIgnoreBorders->Show(c.ignoreBorders);
  m_pOpenInLabel->Show(c.openInEnabled);
  m_pOpenIn->Show(c.openInEnabled);
  m_pOpenIn->Enable(c.openInEnabled);
  // Types without a text leave the hidden field alone, and OnTypeChange stores nothing from it
  // when they are left.
  if (type == LINK_TYPE_OPEN_FILE) m_pEdit->ChangeValue(wxString::FromUTF8(m_pszFile));
  else if (type == LINK_TYPE_WEB) m_pEdit->ChangeValue(wxString::FromUTF8(m_pszUrl));
  else if (type == LINK_TYPE_IMAGE_BOX || type == LINK_TYPE_TABLE_BOX) m_pEdit->ChangeValue(wxString::FromUTF8(m_pszLabel));
  // Hidden controls take no room in a sizer, so the remaining ones have to be placed again.
  Layout();
}

// The text is stored under the old type before the new selection is looked at. A file name typed
// under Open File therefore survives a change to World Wide Web Link and back. Choosing the same
// type again still stores the text but leaves the controls alone.
void CLinkDialog::OnTypeChange() {
  const std::string typed = utf8(m_pEdit->GetValue());
  if (m_nType == LINK_TYPE_OPEN_FILE) m_pszFile = typed;
  else if (m_nType == LINK_TYPE_WEB) m_pszUrl = typed;
  else if (m_nType == LINK_TYPE_IMAGE_BOX || m_nType == LINK_TYPE_TABLE_BOX) m_pszLabel = typed;
  const int selection = m_pTypeList->GetSelection();
  if (selection == m_nType) return;
  ShowTypeControls(selection);
  m_nType = selection;
}

void CLinkDialog::OnZoomChange() {
  const int selection = m_pZoomList->GetSelection();
  // Guards the table index: no selection shows the first entry's description.
  const unsigned id = kZoomDescriptions[selection == 1 || selection == 2 ? selection : 0];
  m_pZoomDescription->SetLabel(LoadString(id));
}

void CLinkDialog::OnToPage() {
  m_pPageEdit->SelectAll();
  m_pPageEdit->SetFocus();
}

void CLinkDialog::OnBrowse() {
  if (!m_pView || !ShownPdf(m_pView)) return;
  // The typed name decides where the chooser starts; the folder last used is taken when it has no
  // path.
  m_pszFile = utf8(m_pEdit->GetValue());
  const wxFileName current(wxString::FromUTF8(m_pszFile));
  wxString folder = current.GetPath();
  ViewAppState* app = GetViewAppState();
  if (folder.empty() && app) folder = app->m_strOpenFolder;
  wxString filter = LoadString(kStringFileFilter);
  if (filter.empty()) filter = "All Files (*.*)|*|PDF (*.pdf)|*.pdf;*.PDF";
  const wxString title = text(kStringSelectFile, "Select file to open");
  wxString name = current.GetFullName();
  // Bounded: a user who keeps choosing missing files is asked again, a few times at most.
  for (int round = 0; round < 100; round++) {
    CMvFileDialog chooser(true, wxString(), name, 0, filter, this, title, folder);
    if (chooser.DoModal() != IDOK) return;
    const wxString path = GetChosenPath(chooser);
    if (wxFileName::FileExists(path)) {
      if (app) app->m_strOpenFolder = wxFileName(path).GetPath();
      m_pszFile = utf8(path);
      m_pEdit->ChangeValue(path);
      return;
    }
    wxString message = text(kStringFileNotFound, "%s\nFile not found\nPlease verify the correct file name was given");
    // The path is put in as text rather than through a format call, so a percent sign in it stays
    // as it is.
    message.Replace("%s", path, false);
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    // The next round opens in the folder of the missing file with its name filled in.
    folder = wxFileName(path).GetPath();
    name = wxFileName(path).GetFullName();
  }
}

// Fills range with one part of zero-based pages, both ends included, starting at the current page.
// The radio buttons count for the box types alone, which must stay consecutive from crop to table;
// a link covers just the current page. On false a message was shown and range is untouched.
bool CLinkDialog::ReadPageRange(int type, DVKPageRange* range) {
  int32_t last = m_nCurPage;
  if (type >= LINK_TYPE_CROP_BOX && type <= LINK_TYPE_TABLE_BOX) {
    if (m_pRadios[1]->GetValue()) {
      last = m_nPageCount - 1;
    } else if (m_pRadios[2]->GetValue()) {
      const std::string typed = utf8(m_pPageEdit->GetValue());
      int32_t number = 0;
      const char* begin = typed.data();
      while (begin < typed.data() + typed.size() && *begin == ' ') begin++;
      // from_chars does not skip spaces, so leading ones were stepped over and trailing ones are
      // allowed here. "12 " gives 11, while an empty text, "12a" or a number too large gives -1,
      // which the check below rejects.
      const auto [end, ec] = std::from_chars(begin, typed.data() + typed.size(), number);
      last = ec == std::errc() && std::all_of(end, typed.data() + typed.size(), [](char c) { return c == ' '; })
                 ? number - 1
                 : -1;
    }
  }
  // With ten pages and m_nCurPage 4, typing "5" gives 4 and is accepted as a single page; "4"
  // gives 3, before the current page, and "11" gives 10, past the end.
  if (last >= m_nPageCount || last < m_nCurPage) {
    ShowMessageId(kStringBadRange);
    return false;
  }
  *range = DVKPageRange{};
  range->parts[0][0] = m_nCurPage;
  range->parts[0][1] = last;
  range->count = 1;
  range->lowestFirst = m_nCurPage;
  range->highestLast = last;
  return true;
}

// Returns true once the window is hidden, false when it stays open. The range is checked before
// the frame is erased, so a refused range leaves the drawn frame and the link unchanged.
bool CLinkDialog::OnOK() {
  COrvaloUnekView* view = m_pView;
  ZPDoc* pdf = view ? ShownPdf(view) : nullptr;
  if (!pdf) return false;
  const int type = m_pTypeList->GetSelection();
  DVKPageRange range{};
  if (!ReadPageRange(type, &range)) return false;
  CAnnotRect& rect = view->GetAnnotRect();
  rect.EraseFrame();
  rect.Reset();
  // With no type selected the window closes without changing the link.
  if (type < 0 || type >= LINK_TYPE_COUNT) {
    Hide();
    return true;
  }
  // The new link is made before the old one goes, so that a failure leaves the old one in place.
  dvkErrorClear();
  DVKAnnot* made = view->CreateLink(kTypeKinds[type], &range, m_ptScreen, kTypeLinkTypes[type], m_ptPage);
  if (!made || !made->annot) {
    ShowLastError();
    return false;
  }
  if (m_pLink) view->DeleteLinkItem(m_pLink);
  // Set at once, so that if a later step fails and the user presses OK again, the annotation just
  // made is replaced instead of a second one being added.
  m_pLink = made;
  ZPDict* annot = made->annot;
  // rc carries the first error through the steps below, each of which is skipped once it is set.
  int rc = zpAnnotSetBorderWidth(annot, m_pVisible->GetValue() ? 1 : 0);
  // Cleared for every type; the image and table boxes write their label into it again below.
  if (!rc) rc = zpAnnotSetIID(annot, nullptr);
  const std::string typed = utf8(m_pEdit->GetValue());
  if (!rc && type == LINK_TYPE_GOTO) rc = view->RecordGoToView(annot, GetZoomMode());
  if (!rc && type == LINK_TYPE_WEB) {
    // Kept as typed: the address is a string of the link, never a command.
    m_pszUrl = typed;
    rc = zpAnnotSetURL(annot, m_pszUrl.c_str());
  } else if (!rc && type == LINK_TYPE_OPEN_FILE) {
    m_pszFile = typed;
    rc = zpAnnotSetFile(annot, m_pszFile.c_str());
    // -1 for no selection is stored as 0, the user preference.
    if (!rc) zpAnnotSetNewWindow(annot, std::max(m_pOpenIn->GetSelection(), 0));
  } else if (!rc && (type == LINK_TYPE_IMAGE_BOX || type == LINK_TYPE_TABLE_BOX)) {
    m_pszLabel = typed.substr(0, kLabelMax - 1);
    dvkAnnotSetLabel(made, m_pszLabel.c_str());
    // Read back from made so that the annotation gets the label as it was stored; an empty one
    // removes the entry.
    rc = zpAnnotSetIID(annot, made->label[0] ? made->label : nullptr);
    if (!rc && type == LINK_TYPE_TABLE_BOX) {
      int32_t flags = 0;
      // The flags are read first so that the other bits survive: 6 becomes 7 when ticked, and 7
      // becomes 6 when not.
      rc = zpAnnotGetLinkActionFlags(annot, &flags);
      if (!rc) rc = zpAnnotSetLinkActionFlags(annot, m_pIgnoreBorders->GetValue() ? (flags | 1) : (flags & ~1));
    }
  }
  // Comes before the check of rc because the annotation was already replaced, even if one of its
  // settings failed.
  zpDocSetModified(pdf);
  if (COrvaloUnekDoc* doc = view->GetDocument()) doc->SetModifiedFlag(true);
  if (rc) {
    ShowLastError();
    return false;
  }
  // The user may have moved away to choose the target. Going back to the link's page must wait
  // until RecordGoToView has run.
  view->GoToPage(m_nCurPage, 1);
  view->RedrawAll();
  Hide();
  view->RefreshLinks();
  if (ViewAppState* app = GetViewAppState()) app->WriteTestState();
  return true;
}

// Leaves the link alone and only clears the frame. m_pView may be null after ForgetView.
void CLinkDialog::OnCancel() {
  if (m_pView) {
    m_pView->RedrawAll();
    m_pView->GetAnnotRect().EraseFrame();
    m_pView->GetAnnotRect().Reset();
  }
  Hide();
  if (ViewAppState* app = GetViewAppState()) app->WriteTestState();
}

// Must be called before the view is destroyed. Other views are ignored; for its own the dialog
// drops both pointers, so a later OnOK finds no PDF and does nothing.
void CLinkDialog::ForgetView(COrvaloUnekView* view) {
  if (!view || view != m_pView) return;
  m_pView = nullptr;
  m_pLink = nullptr;
  Hide();
}

// Gives "null" for a missing or hidden dialog. Inside the object, controls that the current type
// hides also get null as their rectangle.
std::string LinkDialogStateJson(CLinkDialog* dialog, const wxPoint& origin) {
  if (!dialog || !dialog->IsShown()) return "null";
  const auto place = [&](wxWindow* window) {
    if (!window || !window->IsShownOnScreen()) return std::string("null");
    return rectJson(wxRect(window->GetScreenPosition() - origin, window->GetSize()));
  };
  return "{\"type\": " + std::to_string(dialog->GetType()) +
         ", \"text\": " + dvkJsonQuote(utf8(dialog->GetEdit()->GetValue())) + ", \"rect\": " + place(dialog) +
         ", \"typeRect\": " + place(dialog->GetTypeList()) + ", \"editRect\": " + place(dialog->GetEdit()) +
         ", \"okRect\": " + place(dialog->GetOKButton()) + ", \"cancelRect\": " + place(dialog->FindWindow(wxID_CANCEL)) +
         "}";
}
