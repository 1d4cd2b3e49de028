// "Note Properties": the comment properties dialog of a note.
#include "gui/annots/commentpropsdlg.h"

#include <wx/app.h>
#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstring>

#include "annots/zpannot.h"
#include "annots/zpfannot.h"
#include "document/zppage.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotobjects.h"
#include "gui/annots/colourbuttons.h"
#include "gui/annots/notepopup.h"
#include "gui/controls/messagebox.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekview_public.h"
#include "runtime/diag.h"

namespace {

// The position in this table is the list selection, the index that mark draws by and the value in
// NoteDialogValues, so a new order here needs the same order in mark's switch.
constexpr const char* kIconNames[NOTEDLG_ICON_COUNT] = {"Comment", "Help", "Insert", "Key",
                                                        "NewParagraph", "Note", "Paragraph"};
constexpr int kIconSize = 20;

// The cast relies on ichar being a 16-bit unit like char16_t. The text is read up to its
// terminating zero.
wxString fromU16(const std::u16string& text) { return wxStringFromIstr(reinterpret_cast<const ichar*>(text.c_str())); }

// Clamping comes first because converting a float outside the range of unsigned char is undefined.
// The product is truncated, not rounded: 0.5 gives 127.5 and so 127.
unsigned char byteOf(float v) { return static_cast<unsigned char>(std::clamp(v, 0.0f, 1.0f) * 255); }

// A picture drawn pixel by pixel (no display needed): yellow with a black frame and the icon's mark.
void mark(wxImage& image, int index) {
  // Points outside the 20 x 20 picture are dropped, so a mark may run over the edge without
  // writing outside the pixel data.
  auto black = [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < kIconSize && y < kIconSize) image.SetRGB(x, y, 0, 0, 0);
  };
  // Steps along the longer axis so that the line has no gaps, with both ends included. For (4,15)
  // to (9,5) there are 10 steps, and step 5 lands on x = 4 + 25/10 = 6, y = 15 - 50/10 = 10. A
  // line of zero length has 0 steps, and the test on steps keeps it from dividing by zero.
  auto line = [&](int x0, int y0, int x1, int y1) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; i++)
      black(x0 + (steps ? (x1 - x0) * i / steps : 0), y0 + (steps ? (y1 - y0) * i / steps : 0));
  };
  switch (index) {
    case 0:  // Comment: lines of text in a bubble
      for (int y = 6; y <= 12; y += 3) line(5, y, 14, y);
      line(6, 15, 4, 18);
      break;
    case 1:  // Help: a question mark
      line(7, 5, 12, 5), line(12, 5, 12, 9), line(12, 9, 9, 11), line(9, 11, 9, 13), black(9, 15);
      break;
    case 2:  // Insert: a caret
      line(4, 15, 9, 5), line(9, 5, 14, 15);
      break;
    case 3:  // Key: a ring and a bit
      line(4, 6, 8, 6), line(8, 6, 8, 10), line(8, 10, 4, 10), line(4, 10, 4, 6), line(8, 8, 15, 8), line(13, 8, 13, 11);
      break;
    case 4:  // NewParagraph: a turning arrow
      line(14, 4, 14, 12), line(14, 12, 5, 12), line(5, 12, 8, 9), line(5, 12, 8, 15);
      break;
    case 5:  // Note: a page with a folded corner
      line(5, 4, 12, 4), line(12, 4, 15, 7), line(15, 7, 15, 16), line(15, 16, 5, 16), line(5, 16, 5, 4);
      line(7, 9, 13, 9), line(7, 12, 13, 12);
      break;
    default:  // Paragraph: the pilcrow
      line(9, 4, 9, 16), line(12, 4, 12, 16), line(7, 4, 13, 4), line(6, 5, 6, 8), line(6, 8, 9, 9);
      break;
  }
}

// An invalid image becomes an empty bitmap, so a list entry still gets its name when its picture
// could not be made.
wxBitmap bitmapOf(const wxImage& image) { return image.IsOk() ? wxBitmap(image) : wxBitmap(); }

}  // namespace

// ---- Rules ------------------------------------------------------------------------------------------

const char* NoteDialogIconName(int index) {
  // Index -1, which stands for no selection, gives null like every other index outside the table.
  return index >= 0 && index < NOTEDLG_ICON_COUNT ? kIconNames[index] : nullptr;
}

int NoteDialogIconIndex(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < NOTEDLG_ICON_COUNT; i++)
    if (!std::strcmp(kIconNames[i], name)) return i;
  return -1;
}

// An index outside the table still gives a picture, because mark falls through to its default
// case, the pilcrow.
wxImage NoteDialogIconImage(int index) {
  wxImage image(kIconSize, kIconSize);
  if (!image.IsOk()) return image;
  unsigned char* data = image.GetData();
  // wxImage stores three bytes per pixel in the order red, green, blue. The fill must be exactly
  // 255, 255, 0, since NoteDialogTintIcon recognises the pixels to recolour by that value. Frame
  // and mark are black and so survive the tinting.
  for (int i = 0; i < kIconSize * kIconSize; i++) {
    data[3 * i] = 255;
    data[3 * i + 1] = 255;
    data[3 * i + 2] = 0;
  }
  for (int k = 0; k < kIconSize; k++) {
    image.SetRGB(k, 0, 0, 0, 0);
    image.SetRGB(k, kIconSize - 1, 0, 0, 0);
    image.SetRGB(0, k, 0, 0, 0);
    image.SetRGB(kIconSize - 1, k, 0, 0, 0);
  }
  mark(image, index);
  return image;
}

wxImage NoteDialogTintIcon(const wxImage& icon, const float colour[3]) {
  // wxImage shares its pixels between plain copies, and writing through GetData would change them
  // all. Copy gives this picture its own pixels, which keeps the caller's icon yellow for the next
  // tint.
  wxImage out = icon.Copy();
  if (!out.IsOk() || !colour) return out;
  unsigned char* data = out.GetData();
  const unsigned char r = byteOf(colour[0]), g = byteOf(colour[1]), b = byteOf(colour[2]);
  const size_t n = size_t(out.GetWidth()) * size_t(out.GetHeight());
  for (size_t i = 0; i < n; i++) {
    unsigned char* p = data + 3 * i;
    // Exact comparison: a pixel even slightly off pure yellow keeps its colour.
    if (p[0] == 255 && p[1] == 255 && p[2] == 0) {
      p[0] = r;
      p[1] = g;
      p[2] = b;
    }
  }
  return out;
}

NoteDialogPlan NoteDialogPlanFor(const NoteDialogValues& v) {
  NoteDialogPlan plan;
  // A note whose icon name is not in the list starts at -1. Leaving it there changes nothing,
  // while picking entry 3 sets the icon. A selection that went from 2 to -1 is no change either,
  // as there is no name to write.
  plan.setIcon = v.chosenIcon != v.initialIcon && v.chosenIcon >= 0;
  // The floats can be compared exactly because the current colour starts as a bit copy of the
  // initial one. An untouched colour therefore never counts as a change, and one differing
  // component is enough for one.
  if (v.hasColour)
    for (int i = 0; i < 3; i++)
      if (v.currentColour[i] != v.initialColour[i]) plan.setColour = true;
  plan.setTexts = v.title != v.subject || v.chosenAuthor != v.author;
  plan.stampDate = plan.setTexts || plan.setIcon || plan.setColour;
  return plan;
}

// ---- The dialog -------------------------------------------------------------------------------------

NoteDialog::NoteDialog(int templateId, COrvaloUnekView* view, CAnnotNote* note, CNoteWnd* popup, const float* colour)
    : CBCGPDialogStyled(view ? view->GetCanvas() : nullptr, wxID_ANY, "Note Properties"),
      m_nTemplate(templateId),
      m_pView(view),
      m_pNote(note),
      m_pPopup(popup),
      m_bHasColour(colour != nullptr) {
  // Both copies start equal. The initial one stays as the baseline for NoteDialogPlanFor, and only
  // the current one follows the user's choice. With no colour both stay black.
  if (colour) {
    std::copy(colour, colour + 3, m_initialColour);
    std::copy(colour, colour + 3, m_currentColour);
  }
  const int gap = FromDIP(8);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* appearance = new wxStaticBoxSizer(wxVERTICAL, this, "&Appearance");
  m_pIcons = new wxBitmapComboBox(appearance->GetStaticBox(), NOTEDLG_ID_ICONS, wxString(), wxDefaultPosition,
                                  wxSize(FromDIP(200), -1), 0, nullptr, wxCB_READONLY);
  appearance->Add(m_pIcons, 0, wxALL | wxEXPAND, gap);
  // Only the comment template gets a colour button. For other templates m_pColour stays null,
  // which ShowColour checks.
  if (m_nTemplate == NOTEDLG_TEMPLATE_COMMENT) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(appearance->GetStaticBox(), wxID_ANY, "&Colour:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
             gap);
    m_pColour = new CColourButton(appearance->GetStaticBox(), NOTEDLG_ID_COLOUR, FromDIP(wxSize(48, 26)));
    row->Add(m_pColour, 0);
    appearance->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM, gap);
  }
  column->Add(appearance, 0, wxALL | wxEXPAND, gap);

  auto* properties = new wxStaticBoxSizer(wxVERTICAL, this, "Properties");
  auto* grid = new wxFlexGridSizer(2, gap / 2, gap);
  grid->AddGrowableCol(1);
  // Adds two cells to the two-column grid, label first, so each call fills exactly one row and the
  // edit lands in the growable column.
  auto field = [&](const char* label, int id, long style) {
    grid->Add(new wxStaticText(properties->GetStaticBox(), wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* edit = new wxTextCtrl(properties->GetStaticBox(), id, wxString(), wxDefaultPosition,
                                wxSize(FromDIP(240), -1), style);
    grid->Add(edit, 1, wxEXPAND);
    return edit;
  };
  m_pTitle = field("&Title:", NOTEDLG_ID_TITLE, 0);
  m_pAuthor = field("A&uthor:", NOTEDLG_ID_AUTHOR, 0);
  m_pModified = field("Mo&dified:", NOTEDLG_ID_MODIFIED, wxTE_READONLY);
  properties->Add(grid, 0, wxALL | wxEXPAND, gap);
  column->Add(properties, 0, wxLEFT | wxRIGHT | wxEXPAND, gap);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, NOTEDLG_ID_HELP, "&Help"), 0);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_OK, "&OK"), 0, wxRIGHT, gap);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
  column->Add(buttons, 0, wxALL | wxEXPAND, gap);
  SetSizerAndFit(column);

  // The handlers do not skip their events, so wxDialog's own handling of OK and Cancel does not
  // run after them.
  Bind(wxEVT_BUTTON, &NoteDialog::OnColour, this, NOTEDLG_ID_COLOUR);
  Bind(wxEVT_BUTTON, &NoteDialog::OnHelp, this, NOTEDLG_ID_HELP);
  Bind(wxEVT_BUTTON, &NoteDialog::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &NoteDialog::OnCancel, this, wxID_CANCEL);
  // Must follow the creation of the controls, which it fills without null checks. Called from a
  // constructor, the virtual call runs NoteDialog's own version, not an override in a derived
  // class.
  OnInitDialog();
  ApplyVisualManagerStyle();
  CentreOnParent();
}

NoteDialog::~NoteDialog() { FreeIconTable(); }

void NoteDialog::OnInitDialog() {
  if (m_pNote) {
    // ChangeValue, unlike SetValue, sends no text event, so filling the fields does not look like
    // typing.
    m_pTitle->ChangeValue(fromU16(m_pNote->GetSubject()));
    m_pAuthor->ChangeValue(fromU16(m_pNote->GetAuthor()));
    m_pModified->ChangeValue(fromU16(m_pNote->GetDate()));
  }
  // The icon table has to be loaded before ShowColour, because TintIcons rebuilds the list from
  // it.
  loadIconComboBox();
  if (m_nTemplate == NOTEDLG_TEMPLATE_COMMENT) ShowColour();
}

void NoteDialog::loadIconComboBox() {
  FreeIconTable();
  for (int i = 0; i < NOTEDLG_ICON_COUNT; i++) {
    // The table keeps the yellow original, and the list gets a bitmap made from it. Later tints
    // start again from the original.
    m_icons.emplace_back(kIconNames[i], NoteDialogIconImage(i));
    m_pIcons->Append(kIconNames[i], bitmapOf(m_icons.back().second));
  }
  m_nInitialIcon = m_pNote ? NoteDialogIconIndex(m_pNote->GetIconName().c_str()) : -1;
  m_pIcons->SetSelection(m_nInitialIcon >= 0 ? m_nInitialIcon : wxNOT_FOUND);
  // Only a sticky note has an icon to choose; a highlight shown here keeps its look.
  m_pIcons->Enable(!m_pNote || m_pNote->GetKind() == ZPANNOT_TEXT);
}

void NoteDialog::ShowColour() {
  if (m_pColour)
    m_pColour->SetColour(RGB(byteOf(m_currentColour[0]), byteOf(m_currentColour[1]), byteOf(m_currentColour[2])), false);
  TintIcons();
}

void NoteDialog::TintIcons() {
  // Clear also drops the selection, so it is saved first and restored after the refill. Otherwise
  // GetValues would report no chosen icon and OK would lose the user's pick.
  const int selected = m_pIcons->GetSelection();
  m_pIcons->Clear();
  for (const auto& [name, image] : m_icons)
    m_pIcons->Append(wxString::FromUTF8(name), bitmapOf(NoteDialogTintIcon(image, m_currentColour)));
  m_pIcons->SetSelection(selected);
}

// The bitmaps in the list are separate and stay. TintIcons needs the table, so any tinting has to
// happen before this.
void NoteDialog::FreeIconTable() { m_icons.clear(); }

void NoteDialog::SetCurrentColour(const float rgb[3]) {
  std::copy(rgb, rgb + 3, m_currentColour);
  ShowColour();
}

NoteDialogValues NoteDialog::GetValues() const {
  NoteDialogValues v;
  v.initialIcon = m_nInitialIcon;
  v.chosenIcon = m_pIcons->GetSelection();
  v.hasColour = m_bHasColour;
  std::copy(m_initialColour, m_initialColour + 3, v.initialColour);
  std::copy(m_currentColour, m_currentColour + 3, v.currentColour);
  // Without a note, subject and author stay empty.
  if (m_pNote) {
    v.subject = m_pNote->GetSubject();
    v.author = m_pNote->GetAuthor();
  }
  v.title = IstrFromWxString(m_pTitle->GetValue());
  v.chosenAuthor = IstrFromWxString(m_pAuthor->GetValue());
  return v;
}

void NoteDialog::ApplyChanges() {
  // Set before anything else, so that DoModal does not apply the same changes again after OnOK.
  m_bApplied = true;
  if (!m_pNote) return;
  // Values and plan are taken once, before the note is touched. The later steps change the note's
  // texts, and comparing again afterwards would find no difference.
  const NoteDialogValues values = GetValues();
  const NoteDialogPlan plan = NoteDialogPlanFor(values);
  int rc = 0;
  if (plan.setIcon) {
    // The name cannot be null here: setIcon requires an index of at least 0, and the list holds
    // just the table's entries.
    const char* name = NoteDialogIconName(values.chosenIcon);
    rc = m_pNote->SetIconName(name);
    m_pNote->updateLastAnnot(name);
  }
  // From here on a nonzero rc skips the remaining steps and leads to ShowLastError. Steps already
  // done are not taken back.
  if (!rc && plan.setColour)
    rc = m_pNote->SetNoteColour(int(m_currentColour[0] * 255), int(m_currentColour[1] * 255),
                                int(m_currentColour[2] * 255));
  if (!rc && (plan.setIcon || plan.setColour)) {
    ZPDoc* pdf = m_pView ? m_pView->GetPdfDoc() : nullptr;
    ZPPage* page = pdf ? zpDocGetLoadedPage(pdf, m_pView->GetCurPageNum()) : nullptr;
    if (page) zpPageSetEdited(page);
  }
  if (!rc && plan.setTexts) {
    // SetTexts takes all four texts at once, so the unchanged date and contents are passed back
    // in. The local strings keep the pointers valid during the call.
    const std::u16string date = m_pNote->GetDate(), contents = m_pNote->GetContents();
    m_pNote->SetTexts(values.title.c_str(), values.chosenAuthor.c_str(), date.c_str(), contents.c_str());
    // The date is stamped after SetTexts, which has just put the old one back, and before
    // UpdateAnnot, so that the same update carries the new date.
    if (m_pPopup) m_pPopup->UpdateModDate();
    rc = m_pNote->UpdateAnnot();
    if (m_pPopup) {
      // Refresh only marks the window as needing paint; Update paints it at once.
      m_pPopup->Refresh();
      m_pPopup->Update();
    }
  } else if (!rc && plan.stampDate) {
    if (m_pPopup) m_pPopup->UpdateModDate();
    // The new date reaches the annotation with the colour or icon.
    rc = m_pNote->UpdateAnnot();
  }
  if (rc) ShowLastError();
}

int NoteDialog::DoModal() {
  // Cleared on each run, so a dialog shown again can apply again.
  m_bApplied = false;
  const int answer = CBCGPDialogStyled::DoModal();
  // A shown dialog applied its changes in OnOK; an answer from the test hook applies them here.
  if (answer == IDOK && !m_bApplied) ApplyChanges();
  FreeIconTable();
  return answer;
}

void NoteDialog::OnColour(wxCommandEvent&) {
  wxColourData data;
  data.SetChooseFull(true);
  data.SetColour(wxColour(byteOf(m_currentColour[0]), byteOf(m_currentColour[1]), byteOf(m_currentColour[2])));
  CAnnotMaster* layer = m_pNote ? m_pNote->m_pMaster : nullptr;
  if (layer)
    for (int i = 0; i < 16; i++) {
      // 0xFFFFFFFF marks a slot with no stored colour, which is left unset in the dialog. Other
      // values hold red in the high byte: 0x336699 is red 0x33, green 0x66, blue 0x99. COLORREF
      // has the opposite order.
      const uint32_t c = layer->GetCustomColour(i);
      if (c != 0xFFFFFFFFu) data.SetCustomColour(i, wxColour(c >> 16, (c >> 8) & 0xFF, c & 0xFF));
    }
  wxColourDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : this, &data);
  dialog.SetTitle("Choose Fill Colour");
  // Cancel returns before anything is stored, so edited custom colours are dropped together with
  // the choice.
  if (dialog.ShowModal() != wxID_OK) return;
  const wxColourData& chosen = dialog.GetColourData();
  if (layer)
    for (int i = 0; i < 16; i++) {
      const wxColour c = chosen.GetCustomColour(i);
      if (c.IsOk()) layer->SetCustomColour(i, (uint32_t(c.Red()) << 16) | (uint32_t(c.Green()) << 8) | c.Blue());
    }
  // Back to the 0..1 range that the dialog's colours use. Nothing reaches the note until OK.
  const wxColour c = chosen.GetColour();
  const float rgb[3] = {c.Red() / 255.0f, c.Green() / 255.0f, c.Blue() / 255.0f};
  SetCurrentColour(rgb);
}

void NoteDialog::OnHelp(wxCommandEvent&) { ShowHelpTopic("Properties1"); }

void NoteDialog::OnOK(wxCommandEvent&) {
  // Applied before EndModal, while the dialog is still running, so an error message appears over
  // it. The dialog closes even when a change failed.
  ApplyChanges();
  EndModal(wxID_OK);
}

void NoteDialog::OnCancel(wxCommandEvent&) {
  m_bApplied = true;  // nothing to apply
  EndModal(wxID_CANCEL);
}
