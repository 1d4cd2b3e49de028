/*
 * Lets the user compose six header and footer texts with page number, date and Bates number
 * fields, and stamps them onto a list of files. The settings are read from the profile into
 * m_settings when the dialog is constructed; each option dialog works on its own copy, which is
 * taken back only on OK. DoModal then collects the boxes, saves the settings and calls Stamp,
 * which turns them into one item per filled box and passes these to the stamping library. SetJob
 * has to name the files before DoModal. Margins travel in points, in the order top, left, bottom,
 * right, and become the user's unit only for display and entry.
 */
#include "gui/dialogs/headerfooterdlg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "annots/zpheaderfooter.h"
#include "content/zpcolour.h"
#include "gui/annots/colourbuttons.h"
#include "gui/annots/tovekspicker.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/orvalounekgui.h"
#include "gui/view/helptopic.h"
#include "gui/view/pageunits.h"
#include "gui/view/viewhost.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

namespace {

// A dialog over this one, answered OK: the view beneath skips the paint its showing causes, and
// the one its closing causes when cancelled.
bool confirmed(CDialog& dialog) {
  SkipActiveViewPaints(1);
  if (dialog.DoModal() == IDOK) return true;
  SkipActiveViewPaints(1);
  return false;
}

const char* const kSection = "HeaderFooterDlg";
// Runs parallel to kDateNames: entry 3 formats with "%d/%m/%y" and is offered as "dd/mm/yy". The
// profile stores the index, so reordering the entries would change what saved settings mean.
const char* const kDateFormats[kHeaderDateFormatCount] = {
    "%m/%d",    "%m/%d/%y", "%m/%d/%Y", "%d/%m/%y", "%d/%m/%Y", "%m/%y",    "%m/%Y",   "%m.%d.%y",
    "%m.%d.%Y", "%m.%y",    "%m.%Y",    "%d.%m.%y", "%d.%m.%Y", "%y-%m-%d", "%Y-%m-%d"};
const char* const kDateNames[kHeaderDateFormatCount] = {
    "mm/dd",    "mm/dd/yy", "mm/dd/yyyy", "dd/mm/yy", "dd/mm/yyyy", "mm/yy",    "mm/yyyy",   "mm.dd.yy",
    "mm.dd.yyyy", "mm.yy",  "mm.yyyy",    "dd.mm.yy", "dd.mm.yyyy", "yy-mm-dd", "yyyy-mm-dd"};
// Split at the semicolons by GetPageNumberFormat. The number of entries has to agree with
// kHeaderPageFormatCount, which bounds the stored index.
const char* const kPageFormats = "%d;%d of %d;%d/%d;Page %d;Page %d of %d;";
// The order fixes the results of FieldAtSelection (1 Bates, 2 page number, 3 date), on which
// OnOptions switches.
const char* const kCodes[3] = {"[BATES]", "[PAGENUM]", "[DATE]"};
// Positions of boxes 0-5: header left, centre, right; footer left, centre, right.
constexpr uint8_t kPositions[6] = {2, 4, 3, 5, 7, 6};
// The boxes' texts are kept under their control ids.
constexpr int kBoxIds[6] = {4675, 4676, 4677, 4678, 4679, 4680};

// Fallbacks are in hundredths too: 1000 stands for 10.0.
float readHundredths(const char* key, int fallback) {
  return static_cast<float>(GetProfileInt(kSection, key, fallback)) / 100.0f;
}
void writeHundredths(const char* key, float value) {
  // Two decimals are kept and the rest is cut off: 12.5 is stored as 1250.
  WriteProfileInt(kSection, key, static_cast<int>(std::trunc(static_cast<double>(value) * 100)));
}

// The target must have room for DVK_HEADER_TEXT_SIZE units. Longer text is cut to leave space for
// the terminator, and a failed conversion leaves an empty string.
void copyUnits(ichar* into, const wxString& text) {
  ichar* units = utf8toistrAlloc(text.utf8_str());
  size_t n = units ? std::min<size_t>(istrlen(units), DVK_HEADER_TEXT_SIZE - 1) : 0;
  if (units) memcpy(into, units, n * sizeof(ichar));
  into[n] = 0;
  free(units);
}

// Space 1 is grey, 3 is CMYK and any other number is RGB. The components array must hold four
// values whatever the channel count. The caller owns the result and releases it with free; it is
// null when memory runs out.
ZPColour* makeColour(int space, int channels, const float* components) {
  auto* colour = static_cast<ZPColour*>(calloc(1, sizeof(ZPColour)));
  if (!colour) return nullptr;
  colour->kind = static_cast<uint8_t>(space == 1 ? ZP_CS_DEVICE_GRAY : space == 3 ? ZP_CS_DEVICE_CMYK : ZP_CS_DEVICE_RGB);
  colour->count = static_cast<uint8_t>(std::clamp(channels, 1, 4));
  for (int i = 0; i < 4; i++) colour->components[i] = std::clamp(components[i], 0.0f, 1.0f);
  return colour;
}

}  // namespace

// An index outside the table gives the first format, so the result is never null.
const char* HeaderDateFormat(int index) {
  return index >= 0 && index < kHeaderDateFormatCount ? kDateFormats[index] : kDateFormats[0];
}

// Cuts the list token by token: index 2 drops "%d" and "%d of %d" and returns "%d/%d". A negative
// index, or one past the last format, gives an empty string.
wxString GetPageNumberFormat(int index) {
  wxString all = kPageFormats;
  for (int i = 0; i < 100 && !all.empty(); i++) {
    wxString token = all.BeforeFirst(';');
    if (token.empty()) return wxString();
    if (i == index) return token;
    all = all.AfterFirst(';');
  }
  return wxString();
}

// Brings values from the profile or an option dialog into the ranges the tables and the stamping
// items rely on. The page range, the start page and the margins pass through unchanged.
void ClampHeaderFooterSettings(HeaderFooterSettings* s) {
  s->pageIndex = std::clamp(s->pageIndex, 0, kHeaderPageFormatCount - 1);
  s->dateIndex = std::clamp(s->dateIndex, 0, kHeaderDateFormatCount - 1);
  s->evenOdd = std::clamp(s->evenOdd, 0, 2);
  s->pageRange = s->pageRange ? 1 : 0;
  s->numDigits = std::clamp(s->numDigits, 0, 100);
  s->startNumber = std::max(s->startNumber, 0);
  s->fillChannels = std::clamp(s->fillChannels, 1, 4);
  s->strokeChannels = std::clamp(s->strokeChannels, 1, 4);
  // Written as a negation so that a NaN fails the test as well; sizes such as 0, -3 or 1000 all
  // become 12.
  if (!(s->fontSize > 0 && s->fontSize < 1000)) s->fontSize = 12;
  if (s->fontName.empty()) s->fontName = "Arial";
}

// Each key has its own default, so an empty profile gives 10 point margins, 12 point Arial and a
// black RGB fill without stroke. The keys must match those in WriteHeaderFooterSettings.
HeaderFooterSettings ReadHeaderFooterSettings() {
  HeaderFooterSettings s;
  s.margins[0] = readHundredths("initMarginTop", 1000);
  s.margins[1] = readHundredths("initMarginLeft", 1000);
  s.margins[2] = readHundredths("initMarginBottom", 1000);
  s.margins[3] = readHundredths("initMarginRight", 1000);
  s.fontName = GetProfileString(kSection, "initFontName", "Arial");
  s.fontSize = readHundredths("initFontSize", 1200);
  s.hasFill = GetProfileInt(kSection, "initHasFill", 1);
  s.fillSpace = GetProfileInt(kSection, "initFillSpace", 2);
  s.fillChannels = GetProfileInt(kSection, "initFillChannels", 3);
  s.hasStroke = GetProfileInt(kSection, "initHasStroke", 0);
  s.strokeSpace = GetProfileInt(kSection, "initStrokeSpace", 2);
  s.strokeChannels = GetProfileInt(kSection, "initStrokeChannels", 3);
  for (int i = 0; i < 4; i++) {
    // Components are numbered from 1 in the profile, so fill[0] is kept as "initFillC1".
    s.fill[i] = readHundredths(("initFillC" + std::to_string(i + 1)).c_str(), 0);
    s.stroke[i] = readHundredths(("initStrokeC" + std::to_string(i + 1)).c_str(), 0);
  }
  s.pageRange = GetProfileInt(kSection, "initPageRange", 0);
  s.fromPage = GetProfileInt(kSection, "initFromPage", 1);
  s.toPage = GetProfileInt(kSection, "initToPage", 1);
  s.evenOdd = GetProfileInt(kSection, "initEvenOdd", 0);
  s.startPage = GetProfileInt(kSection, "initStartPage", 1);
  s.pageIndex = GetProfileInt(kSection, "initPageIndex", 0);
  s.dateIndex = GetProfileInt(kSection, "initDateIndex", 0);
  s.prefix = GetProfileString(kSection, "initPrefix", "");
  s.suffix = GetProfileString(kSection, "initSuffix", "");
  s.numDigits = GetProfileInt(kSection, "initNumDigits", 6);
  s.startNumber = GetProfileInt(kSection, "initStartNumber", 1);
  for (int k = 0; k < 6; k++) s.boxes[k] = GetProfileString(kSection, wxString::Format("%d", kBoxIds[k]), "");
  // Stored numbers can be anything, and the indexes are later used to pick list entries, so they
  // are limited before anyone sees them.
  ClampHeaderFooterSettings(&s);
  return s;
}

// The counterpart of ReadHeaderFooterSettings: a setting added to one needs the same key and
// scaling in the other.
void WriteHeaderFooterSettings(const HeaderFooterSettings& s) {
  writeHundredths("initMarginTop", s.margins[0]);
  writeHundredths("initMarginLeft", s.margins[1]);
  writeHundredths("initMarginBottom", s.margins[2]);
  writeHundredths("initMarginRight", s.margins[3]);
  WriteProfileString(kSection, "initFontName", s.fontName);
  writeHundredths("initFontSize", s.fontSize);
  WriteProfileInt(kSection, "initHasFill", s.hasFill);
  WriteProfileInt(kSection, "initFillSpace", s.fillSpace);
  WriteProfileInt(kSection, "initFillChannels", s.fillChannels);
  WriteProfileInt(kSection, "initHasStroke", s.hasStroke);
  WriteProfileInt(kSection, "initStrokeSpace", s.strokeSpace);
  WriteProfileInt(kSection, "initStrokeChannels", s.strokeChannels);
  for (int i = 0; i < 4; i++) {
    writeHundredths(("initFillC" + std::to_string(i + 1)).c_str(), s.fill[i]);
    writeHundredths(("initStrokeC" + std::to_string(i + 1)).c_str(), s.stroke[i]);
  }
  WriteProfileInt(kSection, "initPageRange", s.pageRange);
  WriteProfileInt(kSection, "initFromPage", s.fromPage);
  WriteProfileInt(kSection, "initToPage", s.toPage);
  WriteProfileInt(kSection, "initEvenOdd", s.evenOdd);
  WriteProfileInt(kSection, "initStartPage", s.startPage);
  WriteProfileInt(kSection, "initPageIndex", s.pageIndex);
  WriteProfileInt(kSection, "initDateIndex", s.dateIndex);
  WriteProfileString(kSection, "initPrefix", s.prefix);
  WriteProfileString(kSection, "initSuffix", s.suffix);
  WriteProfileInt(kSection, "initNumDigits", s.numDigits);
  WriteProfileInt(kSection, "initStartNumber", s.startNumber);
  for (int k = 0; k < 6; k++) WriteProfileString(kSection, wxString::Format("%d", kBoxIds[k]), s.boxes[k]);
}

// Returns 1, 2 or 3 for the field found, or 0 for none or an ambiguous selection. A bare caret and
// a real selection follow different rules.
int FieldAtSelection(const wxString& text, long from, long to) {
  if (from == to) {
    for (int i = 0; i < 3; i++) {
      int at = text.Find(kCodes[i]);
      // The caret counts from just before the opening bracket to just before the closing one. In
      // "A [DATE]" the code starts at 2 and is 6 long, so positions 2 to 7 match and 8, after the
      // bracket, does not.
      if (at != wxNOT_FOUND && from >= at && from <= at + static_cast<long>(strlen(kCodes[i])) - 1) return i + 1;
    }
    return 0;
  }
  // Uses the smaller end and the distance, so a selection given backwards works too.
  const wxString selected = text.Mid(static_cast<size_t>(std::min(from, to)), static_cast<size_t>(std::labs(to - from)));
  int found = 0, which = 0;
  for (int i = 0; i < 3; i++) {
    if (selected.Find(kCodes[i]) != wxNOT_FOUND) {
      found++;
      which = i + 1;
    }
  }
  // The selection must contain the whole code of exactly one kind. With both "[DATE]" and
  // "[PAGENUM]" inside it there is no single set of options to open, so the answer is 0.
  return found == 1 ? which : 0;
}

// Returns the new text with the range to select, which covers the code. With "Page x", a selection
// from 5 to 6 and "[DATE]", the result is "Page [DATE]" selected from 5 to 11.
FieldInsertion InsertFieldText(const wxString& text, long from, long to, const wxString& code) {
  int at = text.Find(code);
  // A box holds each code at most once through this route: if it is already there, the text stays
  // and the existing code is selected.
  if (at != wxNOT_FOUND) return {text, at, at + static_cast<long>(code.length())};
  const long length = static_cast<long>(text.length());
  from = std::clamp(from, 0L, length);
  // Limited against from, not 0, so the end can never lie before the start.
  to = std::clamp(to, from, length);
  if (from == to && from == length) return {text + code, length, length + static_cast<long>(code.length())};
  wxString changed = text.Left(static_cast<size_t>(from)) + code + text.Mid(static_cast<size_t>(to));
  return {changed, from, from + static_cast<long>(code.length())};
}

wxString MarginsSummary(const float margins[4], int unit) {
  // The preference counts units from 0 and the page-unit table from 1, hence the added one.
  const PageUnit* row = GetPageUnit(std::clamp(unit, 0, 4) + 1);
  // Without a usable unit row the points are shown as inches, 72 to the inch, matching the "in"
  // abbreviation below.
  const float per = row && row->pointsPerUnit > 0 ? row->pointsPerUnit : 72.0f;
  const char* abbreviation = row ? row->abbreviation : "in";
  // Top, bottom, left, right, from the top, left, bottom, right record.
  const struct {
    const char* name;
    float value;
  } parts[4] = {{"top", margins[0]}, {"bottom", margins[2]}, {"left", margins[1]}, {"right", margins[3]}};
  wxString text;
  for (int i = 0; i < 4; i++) {
    if (i) text += ", ";
    text += wxString::Format("%s = %.2f %s", parts[i].name, static_cast<double>(parts[i].value / per), abbreviation);
  }
  return text;
}

wxString FontSummary(const wxString& name, float size) {
  return name + ", " + wxString::Format("%.1f pts", static_cast<double>(size));
}

wxString PageRangeSummary(int pageRange, int from, int to, int evenOdd) {
  wxString text = pageRange ? wxString::Format("Pages %d - %d", from, to) : wxString("All pages");
  // 1 means even and 2 means odd, the same numbers as the entries of the restriction list in
  // CPageRangeFile.
  if (evenOdd == 1) text += ", even pages only";
  else if (evenOdd == 2) text += ", odd pages only";
  return text;
}

// Makes one item per non-empty box. The item texts are allocated here and the caller releases them
// with zpHeaderFooterSettingsFree. The two colours are only borrowed and shared by all items, so
// they must outlive them; a null colour means that paint is off.
std::vector<DVKHeaderItem> HeaderFooterItems(const HeaderFooterSettings& s, ZPColour* fill, ZPColour* stroke) {
  std::vector<DVKHeaderItem> items;
  for (int k = 0; k < 6; k++) {
    if (s.boxes[k].empty()) continue;
    DVKHeaderItem item{};
    item.text = utf8toistrAlloc(s.boxes[k].utf8_str());
    if (!item.text) continue;  // out of memory: the box is left out of the job
    item.position = kPositions[k];
    item.marginTop = s.margins[0];
    item.marginLeft = s.margins[1];
    item.marginBottom = s.margins[2];
    item.marginRight = s.margins[3];
    // A font name longer than the item's buffer is cut, still with its terminator.
    snprintf(item.fontName, sizeof item.fontName, "%s", s.fontName.utf8_str().data());
    item.fontSize = s.fontSize;
    item.fillColour = fill;
    item.strokeColour = stroke;
    // Two separate counters: startPage is where the page numbers begin, while startNumber is where
    // the Bates numbers begin.
    item.startNumber = s.startPage;
    copyUnits(item.pageNumberFormat, GetPageNumberFormat(s.pageIndex));
    snprintf(item.dateFormat, sizeof item.dateFormat, "%s", HeaderDateFormat(s.dateIndex));
    item.batesDigits = s.numDigits;
    item.batesNumber = s.startNumber;
    copyUnits(item.batesPrefix, s.prefix);
    copyUnits(item.batesSuffix, s.suffix);
    item.lastPage = -1;
    items.push_back(item);
  }
  // Only the first item carries the page range and the even/odd choice; the others keep the -1 set
  // above as their last page.
  if (!items.empty()) {
    DVKHeaderItem& first = items[0];
    // The dialog counts pages from 1 and the items from 0: pages 3 to 5 become 2 to 4. A page of 0
    // or less becomes the first page.
    first.firstPage = s.pageRange ? std::max(s.fromPage - 1, 0) : 0;
    // With all pages chosen the end is the largest 32-bit number, so no page count has to be known
    // here.
    first.lastPage = s.pageRange ? std::max(s.toPage - 1, 0) : 2147483647;
    first.pageSubset = s.evenOdd == 1 || s.evenOdd == 2 ? s.evenOdd : 0;
  }
  return items;
}

// ---- The dialog -----------------------------------------------------------------------------------

HeaderFooterDlg::HeaderFooterDlg(wxWindow* parent)
    : CDialog(parent, wxID_ANY, "Add Header and Footer", wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  // Comes before the controls because the six boxes are created with their saved texts.
  m_settings = ReadHeaderFooterSettings();
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(4, 5, 5);
  grid->AddGrowableCol(1);
  grid->AddGrowableCol(2);
  grid->AddGrowableCol(3);
  grid->Add(new wxStaticText(this, wxID_ANY, ""));
  for (const char* heading : {"Left", "Centre", "Right"}) grid->Add(new wxStaticText(this, wxID_ANY, heading));
  for (int row = 0; row < 2; row++) {
    grid->Add(new wxStaticText(this, wxID_ANY, row == 0 ? "Header:" : "Footer:"), 0, wxALIGN_CENTER_VERTICAL);
    for (int col = 0; col < 3; col++) {
      // Numbers the boxes row by row, as kBoxIds and kPositions expect: footer centre is 1 * 3 + 1
      // = 4.
      const int k = row * 3 + col;
      m_boxes[k] = new wxTextCtrl(this, kBoxIds[k], m_settings.boxes[k], wxDefaultPosition, wxSize(160, -1));
      m_boxes[k]->Bind(wxEVT_SET_FOCUS, [this, k](wxFocusEvent& event) {
        // Remembered because clicking a field button takes the focus away from the box, and
        // InsertField still has to know which one was meant.
        m_nActiveBox = k;
        UpdateOptionsButton(k);
        event.Skip();
      });
      // Key-up rather than key-down, because the caret has moved by then and the options button
      // can be judged by its new place.
      m_boxes[k]->Bind(wxEVT_KEY_UP, [this, k](wxKeyEvent& event) {
        UpdateOptionsButton(k);
        event.Skip();
      });
      m_boxes[k]->Bind(wxEVT_LEFT_UP, [this, k](wxMouseEvent& event) {
        UpdateOptionsButton(k);
        event.Skip();
      });
      grid->Add(m_boxes[k], 1, wxEXPAND);
    }
  }
  top->Add(grid, 0, wxEXPAND | wxALL, 10);

  auto* fields = new wxBoxSizer(wxHORIZONTAL);
  const struct {
    const char* label;
    const char* code;
  } buttons[3] = {{"&Bates Number", "[BATES]"}, {"&Page Number", "[PAGENUM]"}, {"&Date", "[DATE]"}};
  for (const auto& b : buttons) {
    auto* button = new wxButton(this, wxID_ANY, b.label);
    // A wxString of its own, which the handler captures by value and keeps after this loop ends.
    const wxString code = b.code;
    button->Bind(wxEVT_BUTTON, [this, code](wxCommandEvent&) { InsertField(m_nActiveBox, code); });
    fields->Add(button, 0, wxRIGHT, 5);
  }
  m_options = new wxButton(this, wxID_ANY, "&Options...");
  m_options->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOptions(); });
  fields->Add(m_options);
  top->Add(fields, 0, wxLEFT | wxRIGHT, 10);

  auto* links = new wxFlexGridSizer(2, 5, 10);
  const struct {
    const char* label;
    wxHyperlinkCtrl** link;
    void (HeaderFooterDlg::*handler)();
  } rows[3] = {{"Page Range:", &m_rangeLink, &HeaderFooterDlg::OnRangeLink},
               {"Font and Colour:", &m_fontLink, &HeaderFooterDlg::OnFontLink},
               {"Page Margin:", &m_marginsLink, &HeaderFooterDlg::OnMarginsLink}};
  for (const auto& row : rows) {
    links->Add(new wxStaticText(this, wxID_ANY, row.label));
    *row.link = new wxHyperlinkCtrl(this, wxID_ANY, " ", wxString());
    // Copied out of the row because the table is local to the constructor, while the handler runs
    // long after it has returned.
    auto handler = row.handler;
    (*row.link)->Bind(wxEVT_HYPERLINK, [this, handler](wxHyperlinkEvent&) { (this->*handler)(); });
    links->Add(*row.link);
  }
  top->Add(links, 0, wxALL, 10);
  auto* buttonRow = new wxStdDialogButtonSizer;
  auto* ok = new wxButton(this, wxID_OK);
  ok->SetDefault();
  buttonRow->AddButton(ok);
  buttonRow->AddButton(new wxButton(this, wxID_CANCEL));
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  buttonRow->AddButton(help);
  buttonRow->Realize();
  BindHelpTopic(this, help, "Formatting");
  top->Add(buttonRow, 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  // The links are created with a blank label and get their first real text here.
  UpdateLinks();
  UpdateOptionsButton(0);
}

HeaderFooterDlg::~HeaderFooterDlg() {
  // Matches the calloc in makeColour; free accepts the null of a colour that was never made.
  free(m_fillColour);
  free(m_strokeColour);
}

// Copies both arguments, so the caller's list may go away before the dialog is answered.
void HeaderFooterDlg::SetJob(const std::vector<std::string>& files, const std::string& outFolder) {
  m_files = files;
  m_outFolder = outFolder;
}

void HeaderFooterDlg::UpdateLinks() {
  const float* m = m_settings.margins;
  m_marginsLink->SetLabel(MarginsSummary(m, appPrefsGetUnits(GetAppPrefs(), 0)));
  m_fontLink->SetLabel(FontSummary(m_settings.fontName, m_settings.fontSize));
  m_rangeLink->SetLabel(PageRangeSummary(m_settings.pageRange, m_settings.fromPage, m_settings.toPage,
                                         m_settings.evenOdd));
  // The new labels can be longer or shorter, so the links need fresh sizes.
  Layout();
}

void HeaderFooterDlg::InsertField(int box, const wxString& code) {
  if (box < 0 || box >= 6) return;
  wxTextCtrl* edit = m_boxes[box];
  long from = 0, to = 0;
  edit->GetSelection(&from, &to);
  FieldInsertion result = InsertFieldText(edit->GetValue(), from, to, code);
  // ChangeValue raises no text event. When the code was already in the box the text is the same
  // and only the selection moves.
  if (result.text != edit->GetValue()) edit->ChangeValue(result.text);
  edit->SetSelection(result.from, result.to);
  edit->ShowPosition(result.to);
  // Returns the focus the field button took, so the user can type on; the box's focus handler then
  // makes it the active box again.
  edit->SetFocus();
  UpdateOptionsButton(box);
}

void HeaderFooterDlg::UpdateOptionsButton(int box) {
  // The boxes' handlers are bound before the options button is created, hence the test of
  // m_options.
  if (box < 0 || box >= 6 || !m_options) return;
  long from = 0, to = 0;
  m_boxes[box]->GetSelection(&from, &to);
  m_options->Enable(FieldAtSelection(m_boxes[box]->GetValue(), from, to) != 0);
}

// Opens the option dialog for the field at the caret of the active box. Changes go only into
// m_settings and reach the profile when the main dialog is answered with OK.
void HeaderFooterDlg::OnOptions() {
  long from = 0, to = 0;
  wxTextCtrl* edit = m_boxes[m_nActiveBox];
  edit->GetSelection(&from, &to);
  SkipActiveViewPaints(1);
  switch (FieldAtSelection(edit->GetValue(), from, to)) {
    case 1: {
      CBatesOptions dialog(m_settings.prefix, m_settings.suffix, m_settings.numDigits, m_settings.startNumber, this);
      if (dialog.DoModal() == IDOK) {
        m_settings.startNumber = dialog.m_nStart;
        // At least one digit is kept, so an entered 0 becomes 1.
        m_settings.numDigits = dialog.m_nDigits == 0 ? 1 : dialog.m_nDigits;
        m_settings.prefix = dialog.m_strPrefix;
        m_settings.suffix = dialog.m_strSuffix;
      } else {
        SkipActiveViewPaints(1);
      }
      break;
    }
    case 2: {
      CPageNumDateFormat dialog(m_settings.dateIndex, m_settings.pageIndex, m_settings.startPage, this);
      if (dialog.DoModal() == IDOK) {
        // The dialog shows no date list and hands back the index it was given, so this leaves the
        // date format as it was.
        m_settings.dateIndex = dialog.m_nDateIndex;
        m_settings.pageIndex = dialog.m_nPageIndex;
        m_settings.startPage = dialog.m_nStartNumber;
      } else {
        SkipActiveViewPaints(1);
      }
      break;
    }
    case 3: {
      CPageDateFormat dialog(m_settings.dateIndex, this);
      if (dialog.DoModal() == IDOK) m_settings.dateIndex = dialog.m_nDateIndex;
      else SkipActiveViewPaints(1);
      break;
    }
    default: break;
  }
  // Keeps the settings in range whichever dialog changed them.
  ClampHeaderFooterSettings(&m_settings);
}

void HeaderFooterDlg::OnMarginsLink() {
  HeaderMargin dialog(m_settings.margins, this);
  if (!confirmed(dialog)) return;
  std::copy(dialog.m_rcMargins, dialog.m_rcMargins + 4, m_settings.margins);
  UpdateLinks();
}

void HeaderFooterDlg::OnFontLink() {
  // The dialog works with RGB swatches, so a grey or CMYK colour is converted for display only;
  // the settings keep the original components unless a new colour is picked.
  const ColourValue fill = HeaderSwatchColour(m_settings.fillSpace, m_settings.fill);
  const ColourValue stroke = HeaderSwatchColour(m_settings.strokeSpace, m_settings.stroke);
  HeaderFontColour dialog(m_settings.fontName, m_settings.fontSize, m_settings.hasFill, m_settings.hasStroke, this,
                          &fill, &stroke);
  if (!confirmed(dialog)) return;
  m_settings.fontName = dialog.m_strFontName;
  m_settings.fontSize = dialog.m_fFontSize;
  m_settings.hasFill = dialog.m_bFillChecked;
  m_settings.hasStroke = dialog.m_bStrokeChecked;
  // A picked colour is kept as RGB; one picked as "no colour" turns that paint off (fill comes back
  // on when neither is left). A colour not picked stays as the profile had it.
  auto take = [](const ColourValue& value, int* has, int* space, int* channels, float* components) {
    float c[3] = {0, 0, 0};
    int32_t kind = COLOUR_KIND_COMPONENTS;
    value.Get(COLOUR_SPACE_RGB, &kind, &c[0], &c[1], &c[2], nullptr);
    // Any kind other than plain components means there is no colour to store, so the paint goes
    // off and its old components stay for later.
    if (kind != COLOUR_KIND_COMPONENTS) {
      *has = 0;
      return;
    }
    *space = 2;
    *channels = 3;
    // The colour value counts from 0 to 255 and the settings from 0 to 1: 255 becomes 1.0 and 51
    // becomes 0.2.
    for (int i = 0; i < 3; i++) components[i] = std::clamp(c[i] / 255.0f, 0.0f, 1.0f);
    components[3] = 0;
  };
  // Runs after the check boxes were taken over, so picking "no colour" overrides a ticked box.
  if (dialog.m_bFillPicked)
    take(dialog.m_fillColour, &m_settings.hasFill, &m_settings.fillSpace, &m_settings.fillChannels, m_settings.fill);
  if (dialog.m_bStrokePicked)
    take(dialog.m_strokeColour, &m_settings.hasStroke, &m_settings.strokeSpace, &m_settings.strokeChannels,
         m_settings.stroke);
  if (!m_settings.hasFill && !m_settings.hasStroke) m_settings.hasFill = 1;
  // An emptied font name becomes Arial here and an unusable size becomes 12, before the link shows
  // them.
  ClampHeaderFooterSettings(&m_settings);
  UpdateLinks();
}

// The dialog has already refused ranges that do not run upwards from page 1, so the numbers are
// taken over as they are.
void HeaderFooterDlg::OnRangeLink() {
  CPageRangeFile dialog(m_settings.pageRange, m_settings.fromPage, m_settings.toPage, m_settings.evenOdd, this);
  if (!confirmed(dialog)) return;
  m_settings.pageRange = dialog.m_nRangeMode;
  m_settings.fromPage = dialog.m_nFirst;
  m_settings.toPage = dialog.m_nLast;
  m_settings.evenOdd = dialog.m_nRestriction;
  ClampHeaderFooterSettings(&m_settings);
  UpdateLinks();
}

// IDOK says only that the user confirmed and stamping was tried. The outcome is in m_nResult,
// m_nStamped and m_failures, which are reset first so that nothing from an earlier showing
// remains.
int HeaderFooterDlg::DoModal() {
  m_nResult = 31;
  m_failures.clear();
  m_nStamped = 0;
  if (CDialog::DoModal() != IDOK) {
    if (ViewHost::Get()) ViewHost::Get()->SaveWindowPlace("HeaderFooterDlg", this);
    return IDCANCEL;
  }
  // The boxes are read back only now; until then m_settings.boxes holds the texts from the
  // profile.
  for (int k = 0; k < 6; k++) m_settings.boxes[k] = m_boxes[k]->GetValue();
  // Saved before stamping, so the user's entries are kept even if the job fails.
  WriteHeaderFooterSettings(m_settings);
  m_nResult = Stamp();
  return IDOK;
}

// Runs the whole job and returns the library's result code, or 31 when every box is empty or no
// files were set.
int HeaderFooterDlg::Stamp() {
  // Releases the colours of an earlier run before new ones take their place; the dialog keeps
  // owning them until the next run or its destruction.
  free(m_fillColour);
  free(m_strokeColour);
  m_fillColour = m_settings.hasFill ? makeColour(m_settings.fillSpace, m_settings.fillChannels, m_settings.fill) : nullptr;
  m_strokeColour =
      m_settings.hasStroke ? makeColour(m_settings.strokeSpace, m_settings.strokeChannels, m_settings.stroke) : nullptr;
  std::vector<DVKHeaderItem> items = HeaderFooterItems(m_settings, m_fillColour, m_strokeColour);
  if (items.empty() || m_files.empty()) return 31;
  std::vector<const char*> paths;
  // These pointers lead into the strings of m_files, so that list must not change until the
  // stamping call has returned.
  for (const std::string& file : m_files) paths.push_back(file.c_str());
  ZPHeaderFooterReport report{};
  int rc = 0;
  {
    // The extra block ends the busy cursor as soon as stamping is done.
    wxBusyCursor wait;
    rc = dvkHeaderFooterAddToFiles(items.data(), static_cast<int32_t>(items.size()), paths.data(),
                                   static_cast<int32_t>(paths.size()), m_outFolder.c_str(), 1.0f, &report);
  }
  m_nStamped = report.stamped;
  // Paths and messages are copied into strings because the report that holds them is freed right
  // after.
  for (int32_t i = 0; i < report.failureCount; i++)
    m_failures.push_back(std::string(report.failures[i].path) + ": " + report.failures[i].message);
  zpHeaderFooterReportFree(&report);
  // Releases the texts HeaderFooterItems allocated. The colours are left alone: all items share
  // them and the dialog frees them itself.
  for (DVKHeaderItem& item : items) zpHeaderFooterSettingsFree(&item);
  return rc;
}

// ---- The option dialogs ---------------------------------------------------------------------------

HeaderOptionForm::HeaderOptionForm(wxWindow* parent, const wxString& title)
    : CDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
  m_grid = this;
  SetSizer(new wxBoxSizer(wxVERTICAL));
  // The two-column grid must be the first item of the outer sizer, since formGrid finds it by that
  // position. The button row follows below it in Finish.
  GetSizer()->Add(new wxFlexGridSizer(2, 5, 10), 0, wxALL, 10);
}

namespace {
wxFlexGridSizer* formGrid(wxWindow* dialog) {
  // The cast is unchecked, so it holds only as long as nothing is put in front of the grid.
  return static_cast<wxFlexGridSizer*>(dialog->GetSizer()->GetItem(size_t(0))->GetSizer());
}
}  // namespace

wxTextCtrl* HeaderOptionForm::AddText(const wxString& label, const wxString& value) {
  formGrid(this)->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  auto* text = new wxTextCtrl(this, wxID_ANY, value, wxDefaultPosition, wxSize(140, -1));
  formGrid(this)->Add(text);
  // Values are read back by the order of adding: the first AddText is TextOf(0), whatever choices
  // or check boxes stand between.
  m_texts.push_back(text);
  return text;
}

void HeaderOptionForm::AddChoice(const wxString& label, const std::vector<wxString>& items, int chosen) {
  formGrid(this)->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  auto* choice = new wxChoice(this, wxID_ANY);
  for (const wxString& item : items) choice->Append(item);
  // A starting index outside the list selects the first entry.
  choice->SetSelection(chosen >= 0 && chosen < static_cast<int>(items.size()) ? chosen : 0);
  formGrid(this)->Add(choice);
  m_choices.push_back(choice);
}

wxCheckBox* HeaderOptionForm::AddCheck(const wxString& label, bool checked) {
  // An empty label fills the first column so that the check box lines up with the other controls.
  formGrid(this)->Add(new wxStaticText(this, wxID_ANY, ""));
  auto* check = new wxCheckBox(this, wxID_ANY, label);
  check->SetValue(checked);
  formGrid(this)->Add(check);
  m_checks.push_back(check);
  return check;
}

// Call it last, after all rows are added, because it fixes the dialog's smallest size from its
// contents. A form with neither a help topic nor extra buttons gets the standard OK and Cancel
// row.
void HeaderOptionForm::Finish(const char* helpTopic, const std::vector<wxButton*>& extra) {
  if (!helpTopic && extra.empty()) {
    GetSizer()->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  } else {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The buttons are created by the caller with this dialog as parent; here they are only placed
    // at the left of the row.
    for (wxButton* button : extra) row->Add(button, 0, wxRIGHT, 8);
    if (helpTopic) {
      auto* help = new wxButton(this, wxID_HELP, "&Help");
      row->Add(help);
      BindHelpTopic(this, help, helpTopic);
    }
    row->AddStretchSpacer();
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    row->Add(ok, 0, wxLEFT, 8);
    row->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxLEFT, 8);
    GetSizer()->Add(row, 0, wxEXPAND | wxALL, 10);
  }
  GetSizer()->SetSizeHints(this);
}

wxString HeaderOptionForm::TextOf(size_t i) const {
  return i < m_texts.size() ? static_cast<wxTextCtrl*>(m_texts[i])->GetValue() : wxString();
}
int HeaderOptionForm::ChoiceOf(size_t i) const {
  // Gives -1 when nothing is selected, so callers limit the result before using it as an index.
  return i < m_choices.size() ? static_cast<wxChoice*>(m_choices[i])->GetSelection() : 0;
}
bool HeaderOptionForm::CheckOf(size_t i) const {
  return i < m_checks.size() && static_cast<wxCheckBox*>(m_checks[i])->GetValue();
}

long HeaderOptionForm::NumberOr(const wxString& text, long fallback) {
  // A page-number text: digits only, at most 99 of them; a fraction is cut off.
  wxString digits = text.Strip(wxString::both).BeforeFirst('.');
  // " 12.7 " leaves "12" and is read as 12. ".5" leaves nothing before the point and gives the
  // fallback.
  if (digits.empty() || digits.length() > 99) return fallback;
  for (wxUniChar c : digits)
    if (c < '0' || c > '9') return fallback;
  unsigned long value = 0;
  // Anything above the largest 32-bit signed number is refused, so callers can cast the result to
  // int.
  if (!digits.ToULong(&value) || value > 2147483647UL) return fallback;
  return static_cast<long>(value);
}

double HeaderOptionForm::DecimalOr(const wxString& text, double fallback) {
  double value = 0;
  // Reads a point as the decimal sign whatever the user's locale, so "1,5" gives the fallback. The
  // finite test keeps out infinity and NaN.
  return text.Strip(wxString::both).ToCDouble(&value) && std::isfinite(value) ? value : fallback;
}

CBatesOptions::CBatesOptions(const wxString& prefix, const wxString& suffix, int digits, int start, wxWindow* parent)
    : HeaderOptionForm(parent, "Bates Numbering Options"), m_strPrefix(prefix), m_strSuffix(suffix), m_nDigits(digits),
      m_nStart(start) {
  // The order of these four rows is the order in which DoModal reads them.
  AddText("Number of Digits:", wxString::Format("%d", digits));
  AddText("Start Number:", wxString::Format("%d", start));
  AddText("Prefix:", prefix);
  AddText("Suffix:", suffix);
  Finish();
}

int CBatesOptions::DoModal() {
  if (HeaderOptionForm::DoModal() != IDOK) return IDCANCEL;
  long digits = NumberOr(TextOf(0), m_nDigits);
  // Only the upper limit is applied here; OnOptions deals with 0.
  m_nDigits = static_cast<int>(std::min(digits, 100L));
  m_nStart = static_cast<int>(NumberOr(TextOf(1), m_nStart));
  // Shortened to what the item's fixed buffer can hold beside its terminator.
  m_strPrefix = TextOf(2).Left(DVK_HEADER_TEXT_SIZE - 1);
  m_strSuffix = TextOf(3).Left(DVK_HEADER_TEXT_SIZE - 1);
  return IDOK;
}

namespace {
std::vector<wxString> dateNames() { return std::vector<wxString>(kDateNames, kDateNames + kHeaderDateFormatCount); }
std::vector<wxString> pageFormatNames() {
  std::vector<wxString> names;
  // Built from the same list the index refers to, so the entry the user sees is the format that is
  // used.
  for (int i = 0; i < kHeaderPageFormatCount; i++) names.push_back(GetPageNumberFormat(i));
  return names;
}
}  // namespace

CPageNumDateFormat::CPageNumDateFormat(int dateIndex, int pageIndex, int startNumber, wxWindow* parent)
    : HeaderOptionForm(parent, "Numbering Options"), m_nDateIndex(dateIndex), m_nPageIndex(pageIndex),
      m_nStartNumber(startNumber) {
  AddChoice("Format:", pageFormatNames(), pageIndex);
  AddText("Start Number:", wxString::Format("%d", startNumber));
  // Fills the label column so that the note stands under the fields.
  formGrid(this)->Add(new wxStaticText(this, wxID_ANY, ""));
  formGrid(this)->Add(new wxStaticText(this, wxID_ANY, "During processing, %d will be replaced with a page number"));
  Finish();
}

int CPageNumDateFormat::DoModal() {
  if (HeaderOptionForm::DoModal() != IDOK) return IDCANCEL;
  // An empty selection, -1, becomes the first format.
  m_nPageIndex = std::clamp(ChoiceOf(0), 0, kHeaderPageFormatCount - 1);
  // Text that is not a page number leaves the start number the dialog was opened with.
  m_nStartNumber = static_cast<int>(NumberOr(TextOf(0), m_nStartNumber));
  return IDOK;
}

CPageDateFormat::CPageDateFormat(int dateIndex, wxWindow* parent)
    : HeaderOptionForm(parent, "Date Options"), m_nDateIndex(dateIndex) {
  AddChoice("Format:", dateNames(), dateIndex);
  Finish();
}

int CPageDateFormat::DoModal() {
  if (HeaderOptionForm::DoModal() != IDOK) return IDCANCEL;
  m_nDateIndex = std::clamp(ChoiceOf(0), 0, kHeaderDateFormatCount - 1);
  return IDOK;
}

CPageRangeFile::CPageRangeFile(int rangeMode, int first, int last, int restriction, wxWindow* parent)
    : HeaderOptionForm(parent, "Page Range"), m_nRangeMode(rangeMode), m_nFirst(first), m_nLast(last),
      m_nRestriction(restriction) {
  AddCheck("&Page range (else all pages)", rangeMode != 0);
  // Without a range the fields start at 1 to 1, whatever numbers were last stored.
  AddText("&Page:", wxString::Format("%d", rangeMode ? first : 1));
  AddText("&to", wxString::Format("%d", rangeMode ? last : 1));
  // The entry's index is the stored value itself: 0 both, 1 even, 2 odd.
  AddChoice("&Restrict to:", {"Even and Odd pages", "Even pages only", "Odd pages only"}, restriction);
  Finish();
}

// With the box cleared the page fields do not matter. Otherwise both must be whole numbers running
// upwards from 1: 2 to 2 passes, while 3 to 2 and 0 to 4 do not.
bool CPageRangeFile::RangeIsValid() const {
  long first = 0, last = 0;
  if (!CheckOf(0)) return true;
  return TextOf(0).ToLong(&first) && TextOf(1).ToLong(&last) && first >= 1 && first <= last && last <= 2147483647L;
}

// wxWidgets calls this when OK is pressed, and a false result stops the dialog from closing.
bool CPageRangeFile::TransferDataFromWindow() {
  // A refused range keeps a shown dialog open.
  if (!RangeIsValid()) {
    AfxMessageBox("Invalid page number", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  return HeaderOptionForm::TransferDataFromWindow();
}

int CPageRangeFile::DoModal() {
  if (HeaderOptionForm::DoModal() != IDOK) return IDCANCEL;
  // An answer given for the dialog is checked too.
  if (!RangeIsValid()) {
    AfxMessageBox("Invalid page number", MB_OK | MB_ICONINFORMATION);
    return IDCANCEL;
  }
  m_nRangeMode = CheckOf(0) ? 1 : 0;
  long first = 0, last = 0;
  // Tested again because with the box cleared the fields may hold anything; numbers that do not
  // form a range leave the old ones in place.
  if (TextOf(0).ToLong(&first) && TextOf(1).ToLong(&last) && first >= 1 && first <= last) {
    m_nFirst = static_cast<int>(first);
    m_nLast = static_cast<int>(last);
  }
  m_nRestriction = std::clamp(ChoiceOf(0), 0, 2);
  return IDOK;
}

HeaderMargin::HeaderMargin(const float margins[4], wxWindow* parent) : HeaderOptionForm(parent, "Header/Footer Margins") {
  std::copy(margins, margins + 4, m_rcMargins);
  const PageUnit* unit = GetPageUnit(appPrefsGetUnits(GetAppPrefs(), 0) + 1);
  const float per = unit && unit->pointsPerUnit > 0 ? unit->pointsPerUnit : 72.0f;
  const char* abbreviation = unit ? unit->abbreviation : "in";
  const char* labels[4] = {"&Top:", "&Left:", "&Bottom:", "Ri&ght:"};
  for (int i = 0; i < 4; i++)
    m_fields[i] = AddText(wxString(labels[i]) + " (" + abbreviation + ")",
                          wxString::Format("%.2f", static_cast<double>(margins[i] / per)));
  bool tied = true;
  // Opens tied when all four margins agree with the top one to within 0.0005 point, so tiny
  // rounding differences do not untie them.
  for (int i = 1; i < 4; i++) tied = tied && std::fabs(margins[i] - margins[0]) < 0.0005f;
  wxCheckBox* tie = AddCheck("Tie &values together", tied);
  m_bTie = tied;
  tie->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) { m_bTie = event.IsChecked(); });
  for (int i = 0; i < 4; i++) {
    // Bound after the fields got their starting values, so filling them does not set off any
    // copying.
    m_fields[i]->Bind(wxEVT_TEXT, [this, i](wxCommandEvent& event) {
      event.Skip();
      CopyFrom(i);
    });
    m_fields[i]->Bind(wxEVT_KILL_FOCUS, [this, i](wxFocusEvent& event) {
      event.Skip();
      CopyFrom(i);
    });
  }
  auto* reset = new wxButton(this, wxID_ANY, "Re&set");
  reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReset(); });
  // The reset button is handed over so that Finish places it in the row with Help, OK and Cancel.
  Finish("Formatting", {reset});
  m_fields[0]->SetFocus();
  m_fields[0]->SelectAll();
}

// Copies the raw text, not a parsed number, so the other fields follow each keystroke even while
// the entry is incomplete.
void HeaderMargin::CopyFrom(int field) {
  if (!m_bTie || field < 0 || field > 3) return;
  // The copies must not copy again.
  m_bTie = false;
  for (int j = 0; j < 4; j++)
    if (j != field && m_fields[j]->GetValue() != m_fields[field]->GetValue())
      m_fields[j]->ChangeValue(m_fields[field]->GetValue());
  m_bTie = true;
}

void HeaderMargin::OnReset() {
  // SetValue raises a text event, unlike ChangeValue, so CopyFrom runs as well when the values are
  // tied; the fields end at 0 either way.
  for (wxTextCtrl* field : m_fields) field->SetValue("0");
}

int HeaderMargin::DoModal() {
  if (HeaderOptionForm::DoModal() != IDOK) return IDCANCEL;
  const PageUnit* unit = GetPageUnit(appPrefsGetUnits(GetAppPrefs(), 0) + 1);
  const double per = unit && unit->pointsPerUnit > 0 ? unit->pointsPerUnit : 72.0;
  // Turns the shown unit back into points: 0.5 inch becomes 0.5 * 72 = 36. Text that cannot be
  // read counts as a margin of 0.
  for (int i = 0; i < 4; i++) m_rcMargins[i] = static_cast<float>(DecimalOr(TextOf(static_cast<size_t>(i)), 0) * per);
  return IDOK;
}

const std::vector<wxString>& HeaderFontSizes() {
  static const std::vector<wxString> sizes = {"2",  "4",  "6",  "8",  "9",  "10", "12", "14", "16",
                                              "18", "20", "24", "28", "32", "36", "48", "72"};
  return sizes;
}

// Converts to RGB for display, with the same space numbers as makeColour: 1 grey, 3 CMYK,
// otherwise RGB.
ColourValue HeaderSwatchColour(int space, const float components[4]) {
  float c[4];
  for (int i = 0; i < 4; i++) c[i] = std::clamp(components[i], 0.0f, 1.0f);
  float r = c[0], g = c[1], b = c[2];
  if (space == 1) {
    r = g = b = c[0];
  } else if (space == 3) {
    // Simple conversion without colour profiles: cyan 1 with the rest 0 gives red 0, green 1 and
    // blue 1, stored as 0, 255, 255.
    r = (1 - c[0]) * (1 - c[3]);
    g = (1 - c[1]) * (1 - c[3]);
    b = (1 - c[2]) * (1 - c[3]);
  }
  ColourValue value;
  value.Init(COLOUR_SPACE_RGB, COLOUR_KIND_COMPONENTS, r * 255, g * 255, b * 255);
  return value;
}

namespace {

// The fonts the stamp draws with (it stands a standard font in for the name: Times and Courier by
// name, Helvetica otherwise, bold when the name says so).
const char* const kStampFonts[] = {"Arial", "Arial Bold", "Times New Roman", "Times New Roman Bold", "Courier New",
                                   "Courier New Bold"};

COLORREF swatchColour(const ColourValue& value, bool* none) {
  float r = 0, g = 0, b = 0;
  int32_t kind = COLOUR_KIND_COMPONENTS;
  value.Get(COLOUR_SPACE_RGB, &kind, &r, &g, &b, nullptr);
  *none = kind != COLOUR_KIND_COMPONENTS;
  auto byte = [](float v) { return static_cast<unsigned>(std::clamp(std::lround(v), 0L, 255L)); };
  // A COLORREF has red in its lowest byte: red 255, green 128, blue 0 gives 0x0080FF.
  return byte(r) | (byte(g) << 8) | (byte(b) << 16);
}

}  // namespace

HeaderFontColour::HeaderFontColour(const wxString& fontName, float fontSize, bool hasFill, bool hasStroke,
                                   wxWindow* parent, const ColourValue* fill, const ColourValue* stroke)
    : HeaderOptionForm(parent, "Header/Footer Font and Color"), m_strFontName(fontName), m_fFontSize(fontSize),
      m_bFillChecked(hasFill), m_bStrokeChecked(hasStroke) {
  const float black[4] = {0, 0, 0, 0};
  // The colours are copied, so the caller's values need not outlive the constructor; a missing one
  // starts as black.
  m_fillColour = fill ? *fill : HeaderSwatchColour(2, black);
  m_strokeColour = stroke ? *stroke : HeaderSwatchColour(2, black);
  wxFlexGridSizer* grid = formGrid(this);
  grid->Add(new wxStaticText(this, wxID_ANY, "F&ont:"), 0, wxALIGN_CENTER_VERTICAL);
  m_pFont = new wxComboBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(220, -1), 0, nullptr, wxCB_DROPDOWN);
  for (const char* font : kStampFonts) m_pFont->Append(font);
  // The font named first when the list has it (case ignored, from the second entry round to the
  // first), else the name as it is.
  int chosen = -1;
  const int count = static_cast<int>(m_pFont->GetCount());
  for (int k = 0; k < count && !fontName.empty() && chosen < 0; k++) {
    const int entry = (k + 1) % count;
    if (m_pFont->GetString(static_cast<unsigned>(entry)).Lower().StartsWith(fontName.Lower())) chosen = entry;
  }
  if (fontName.empty()) chosen = 0;
  if (chosen >= 0) m_pFont->SetSelection(chosen);
  else m_pFont->SetValue(fontName);
  grid->Add(m_pFont, 0, wxEXPAND);

  grid->Add(new wxStaticText(this, wxID_ANY, "&Size:"), 0, wxALIGN_CENTER_VERTICAL);
  m_pSize = new wxComboBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(80, -1), 0, nullptr, wxCB_DROPDOWN);
  for (const wxString& size : HeaderFontSizes()) m_pSize->Append(size);
  const double size = fontSize;
  if (size == 0) m_pSize->SetSelection(0);
  else m_pSize->SetValue(std::floor(size) == size ? wxString::Format("%.0f", size) : wxString::Format("%.1f", size));
  grid->Add(m_pSize);

  grid->Add(new wxStaticText(this, wxID_ANY, "Colour:"), 0, wxALIGN_CENTER_VERTICAL);
  auto* colours = new wxBoxSizer(wxHORIZONTAL);
  m_pFill = new wxCheckBox(this, wxID_ANY, "&Fill");
  m_pFillSwatch = new CColourButton(this, wxID_ANY, wxSize(40, 24));
  m_pStroke = new wxCheckBox(this, wxID_ANY, "Stro&ke");
  m_pStrokeSwatch = new CColourButton(this, wxID_ANY, wxSize(40, 24));
  colours->Add(m_pFill, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  colours->Add(m_pFillSwatch, 0, wxRIGHT, 16);
  colours->Add(m_pStroke, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  colours->Add(m_pStrokeSwatch);
  grid->Add(colours);
  m_pFill->SetValue(hasFill);
  m_pStroke->SetValue(hasStroke);
  m_pFill->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateChecks(); });
  m_pStroke->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateChecks(); });
  m_pFillSwatch->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PickColour(true); });
  m_pStrokeSwatch->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PickColour(false); });
  PaintSwatches();
  // Needs both check boxes and both swatches in place; it also corrects an opening state with
  // neither paint on.
  UpdateChecks();
  Finish("Colour");
}

// Keeps at least one paint on by disabling the only ticked box. The call to itself goes one level
// deep at most, since fill is ticked by then.
void HeaderFontColour::UpdateChecks() {
  const bool fill = m_pFill->GetValue(), stroke = m_pStroke->GetValue();
  m_pFillSwatch->Enable(fill);
  m_pStrokeSwatch->Enable(stroke);
  // The only one checked cannot be cleared; with neither (as the opener may give them) fill comes on.
  if (!fill && !stroke) {
    m_pFill->SetValue(true);
    return UpdateChecks();
  }
  m_pStroke->Enable(!(stroke && !fill));
  m_pFill->Enable(!(fill && !stroke));
}

void HeaderFontColour::PaintSwatches() {
  bool none = false;
  COLORREF colour = swatchColour(m_fillColour, &none);
  m_pFillSwatch->SetColour(colour, none);
  colour = swatchColour(m_strokeColour, &none);
  m_pStrokeSwatch->SetColour(colour, none);
}

// Handles both swatches. The picked flag is set only after OK in the picker; OnFontLink uses it to
// decide whether to replace the stored colour or keep it in its original space.
void HeaderFontColour::PickColour(bool fill) {
  ToveksPicker picker(fill, fill ? m_fillColour : m_strokeColour, this);
  SkipActiveViewPaints(1);
  if (picker.DoModal() != IDOK) return;
  ColourValue& target = fill ? m_fillColour : m_strokeColour;
  picker.GetColourValue(&target);
  (fill ? m_bFillPicked : m_bStrokePicked) = true;
  PaintSwatches();
}

int HeaderFontColour::DoModal() {
  if (HeaderOptionForm::DoModal() != IDOK) return IDCANCEL;
  m_strFontName = m_pFont->GetValue().Strip(wxString::both);
  // Unreadable text gives 0, which ClampHeaderFooterSettings later turns into 12.
  m_fFontSize = static_cast<float>(DecimalOr(m_pSize->GetValue(), 0));
  m_bFillChecked = m_pFill->GetValue();
  m_bStrokeChecked = m_pStroke->GetValue();
  // Repeats the rule of UpdateChecks on the values handed back, so the caller never receives both
  // paints off from the check boxes.
  if (!m_bFillChecked && !m_bStrokeChecked) m_bFillChecked = true;
  return IDOK;
}
