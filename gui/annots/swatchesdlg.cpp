// The Swatches dialog.
#include "gui/annots/swatchesdlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "content/zpcolour.h"
#include "content/zpcolourcat.h"
#include "content/zpgstate.h"
#include "edit/zpselect_common.h"
#include "gui/annots/fillorline.h"
#include "gui/annots/swatchlist.h"
#include "gui/controls/colourvalue.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"

namespace {

constexpr int kListId = 4003;
constexpr const char* kPositionKey = "SwatchesDialog";

// A colour of the selection or the drawing attributes as the dialog shows it.
SwatchColour shownColour(ZPPage* page, const ZPColour& colour, bool none) {
  SwatchColour out;
  // A colour of the bad kind is shown as no colour, just like one the caller marks as none; the
  // rgb parts then keep their defaults.
  out.none = none || colour.kind == ZP_CS_BAD;
  if (!out.none) {
    // The cell colour is packed as 0xRRGGBB and split into parts from 0 to 1: 0xFF8000 gives 1.0,
    // about 0.502 and 0.
    const uint32_t rgb = SwatchCellRGB(page, &colour);
    out.rgb[0] = float((rgb >> 16) & 0xFF) / 255;
    out.rgb[1] = float((rgb >> 8) & 0xFF) / 255;
    out.rgb[2] = float(rgb & 0xFF) / 255;
  }
  return out;
}

COLORREF refOf(const SwatchColour& c) {
  // Adding 0.5 rounds to the nearest byte. A part stored as 128/255 may multiply back to slightly
  // under 128, and plain truncation would then give 127.
  return RGB(unsigned(c.rgb[0] * 255 + 0.5f), unsigned(c.rgb[1] * 255 + 0.5f), unsigned(c.rgb[2] * 255 + 0.5f));
}

}  // namespace

// The closing calls depend on their order: LoadCurrentColours finds the view that FillList takes
// its page from, and FitToColumns measures the columns FillList has sized. OnSwatchChanged ignores
// selections until m_bReady is set, so filling the list cannot replace the colours just loaded.
CSwatches::CSwatches(wxWindow* parent)
    : CBCGPDialogStyled(parent, wxID_ANY, "Swatches", wxDefaultPosition, wxDefaultSize,
                        wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  // Black fill, no line, until the view's colours are read.
  m_line.none = true;
  const int gap = FromDIP(8);
  auto* column = new wxBoxSizer(wxVERTICAL);
  m_pList = new CSwatchList(this, kListId);
  m_pList->SetMinSize(FromDIP(wxSize(-1, 200)));
  column->Add(m_pList, 1, wxEXPAND | wxALL, gap);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* previewBox = new wxBoxSizer(wxVERTICAL);
  m_pPreview = new CFillOrLine(this, wxID_ANY, FromDIP(wxSize(64, 64)));
  // The button event carries no position, so the handler asks the preview where it was last
  // clicked.
  m_pPreview->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPreviewClicked(m_pPreview->GetLastClick()); });
  previewBox->Add(new wxStaticText(this, wxID_ANY, "Fill or Stroke"), 0, wxBOTTOM, gap / 2);
  previewBox->Add(m_pPreview, 0);
  row->Add(previewBox, 0, wxRIGHT, gap);
  auto* right = new wxBoxSizer(wxVERTICAL);
  m_pCount = new wxStaticText(this, wxID_ANY, "No of &Colours :");
  m_pRestrict = new wxCheckBox(this, wxID_ANY, "Restrict to text colours");
  right->Add(m_pCount, 0, wxBOTTOM, gap);
  right->Add(m_pRestrict, 0);
  row->Add(right, 1);
  column->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  buttons->Add(ok, 0, wxALL, gap / 2);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, gap / 2);
  // Help has no topic for this dialog: the button is there and does nothing.
  buttons->Add(new wxButton(this, wxID_HELP, "&Help"), 0, wxALL, gap / 2);
  column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, gap);
  SetSizer(column);

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOkButton(); }, wxID_OK);
  // Escape and the close box come here too: the place is kept however the dialog ends.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    SaveWindowPosition(kPositionKey, this);
    EndModal(wxID_CANCEL);
  }, wxID_CANCEL);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) {}, wxID_HELP);
  m_pRestrict->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { OnRestrictToTextColours(e.IsChecked()); });
  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { OnSwatchChanged(e.GetIndex()); });
  m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) {
    // Activating a row, as by a double click, closes the dialog only when some row is marked.
    if (m_pList->GetMarkedRow() >= 0) OnOkButton();
  });

  LoadCurrentColours();
  UpdatePreview();
  FillList();
  FitToColumns();
  ApplyVisualManagerStyle();
  RestoreDialogPosition(kPositionKey, this);
  m_bReady = true;
  CentreOnParent();
}

// Replaces both colours and makes the fill the active one, whereas LoadCurrentColours starts on
// the line.
void CSwatches::SetColours(const SwatchColour& fill, const SwatchColour& line) {
  m_fill = fill;
  m_line = line;
  m_bFillActive = true;
  UpdatePreview();
}

wxString CSwatches::GetCountText() const { return m_pCount->GetLabel(); }

void CSwatches::LoadCurrentColours() {
  m_pFrame = ViewHost::Get();
  m_pView = m_pFrame ? m_pFrame->ActiveView() : nullptr;
  // Without a view the constructor's black fill and empty line stay, and m_pView stays null, which
  // the later methods check for.
  if (!m_pView) return;
  ZPPage* page = m_pView->GetCurPage();
  ZPColour fill{}, line{};
  // Selected objects or edited text take precedence; the drawing attributes are read only when
  // neither is selected.
  if (m_pView->ObjectToolHasSelection() || m_pView->EditedTextSelection()) {
    int32_t fillKind = -3, lineKind = -3, stroked = 0;
    float width = 1;
    m_pView->GetSelectionColours(&fill, &line, &fillKind, &lineKind, &width, &stroked);
    // Only a colour common to the whole selection is shown. For every other kind the swatch
    // appears as none, not as the colour of one of the objects.
    m_fill = shownColour(page, fill, fillKind != ZPSELECT_COMMON);
    m_line = shownColour(page, line, lineKind != ZPSELECT_COMMON);
  } else if (ZPGState* attributes = m_pFrame->GetViewDrawingAttributes()) {
    zpvGStateGetFillColour(attributes, &fill);
    zpvGStateGetStrokeColour(attributes, &line);
    m_fill = shownColour(page, fill, false);
    m_line = shownColour(page, line, false);
  }
  // The preview starts on the line.
  m_bFillActive = false;
}

// Pushes the fill, the line and the active side to the preview control. It keeps no link to these
// members, so every change to them has to be followed by this call.
void CSwatches::UpdatePreview() {
  m_pPreview->SetLineSwatch(m_line.none ? COLOUR_KIND_NONE : COLOUR_KIND_COMPONENTS, m_line.none ? 0 : refOf(m_line));
  m_pPreview->SetFillSwatch(m_fill.none ? COLOUR_KIND_NONE : COLOUR_KIND_COMPONENTS, m_fill.none ? 0 : refOf(m_fill));
  m_pPreview->SetActiveLine(!m_bFillActive);
}

void CSwatches::FillList() {
  int32_t count = 0;
  const ZPColourEntry* entries = GetSwatchCatalogue(&count);
  // Without a view the list gets a null page, and the catalogue is still listed.
  m_pList->Fill(entries, count, m_pRestrict->IsChecked(), m_pView ? m_pView->GetCurPage() : nullptr);
  // The whole catalogue is counted, also while the list shows only text colours.
  m_pCount->SetLabel(wxString::Format("No of Colours : %d", count));
  m_pList->AutoSizeColumns();
}

// Fixes the dialog's width so that both list columns fit. It must run after FillList, since it
// reads the column widths set there.
void CSwatches::FitToColumns() {
  // The sizer has to place the list first; otherwise the client width read below would not be that
  // of the laid-out dialog.
  Layout();
  GetSizer()->SetSizeHints(this);
  const int columns = m_pList->GetColumnWidth(0) + m_pList->GetColumnWidth(1);
  // This is everything beside the list's client area: a dialog 400 wide with a client width of 360
  // gives 40. Columns of 420 then ask for 460, while columns of 300 ask for 340 and the width
  // stays 400.
  const int nonClient = GetSize().GetWidth() - m_pList->GetClientSize().GetWidth();
  const int width = std::max(nonClient + columns, GetSize().GetWidth());
  // Taller is allowed, wider or narrower is not: the width always fits the list's columns.
  SetSize(width, GetSize().GetHeight());
  // Equal minimum and maximum widths lock the width, the present height becomes the minimum, and
  // -1 leaves the maximum height open.
  SetSizeHints(width, GetSize().GetHeight(), width, -1);
}

void CSwatches::OnPreviewClicked(const wxPoint& at) {
  // The swap icon exchanges the two colours; anywhere else switches between them.
  if (m_pPreview->HitSwapIconAt(at)) std::swap(m_fill, m_line);
  else m_bFillActive = !m_bFillActive;
  UpdatePreview();
}

// Puts the colour of the selected row into the active side, fill or line, and refreshes the
// preview.
void CSwatches::OnSwatchChanged(long row) {
  if (!m_bReady) return;
  const long index = m_pList->IndexOfRow(row);
  // A row giving -2 stands for no choice at all, so neither the mark nor the colours change. The
  // no-colour row has its own value and is handled below.
  if (index == -2) return;
  m_pList->MarkRow(row);
  // A reference, so the assignments below write straight into m_fill or m_line.
  SwatchColour& active = m_bFillActive ? m_fill : m_line;
  if (index == CSwatchList::kNoColourRow) {
    // Assigning a fresh record first drops the index and colour of an earlier pick.
    active = SwatchColour{};
    active.none = true;
  } else {
    const ZPColour* colour = GetSwatchColour(int(index));
    if (!colour) return;
    active = shownColour(m_pView ? m_pView->GetCurPage() : nullptr, *colour, false);
    // shownColour returns a new record without the catalogue index, so index and chosen have to be
    // set after the assignment.
    active.index = index;
  }
  // Set for a picked row, the no-colour row included; colours loaded from the view do not pass
  // through here.
  active.chosen = true;
  UpdatePreview();
}

void CSwatches::OnRestrictToTextColours(bool on) {
  // Setting the box from code sends no checkbox event, so a direct call and a user's click both
  // refill the list exactly once.
  m_pRestrict->SetValue(on);
  FillList();
}

// Nothing is read from the controls here: m_fill and m_line were kept up to date by each pick and
// preview click.
void CSwatches::OnOkButton() {
  SaveWindowPosition(kPositionKey, this);
  EndModal(wxID_OK);
}
