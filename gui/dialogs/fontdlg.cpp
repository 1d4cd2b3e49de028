// The font browser: see fontdlg.h.
#include "gui/dialogs/fontdlg.h"

#include <unistd.h>

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <cstring>

#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "export/dvkfontpreview.h"
#include "fonts/zpdocfonts.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontname.h"
#include "fonts/zpsysfonts.h"
#include "gui/text/textformatboxes.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "pdf/zpsettings.h"
#include "platform/appfolders.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "runtime/fontname.h"
#include "runtime/ichar.h"

namespace {

// Item data of the separator row; the other rows carry their own row number instead.
constexpr long kSeparatorData = 2147483647;
constexpr const char16_t kExampleSample[] = u"ABfg27";

std::string folder(unsigned kind) {
  char path[APP_PATH_SIZE] = "";
  GetAppFolder(kind, path);
  return path;
}

// Brings a font name into one common form, so that the current font and the recently added names
// are handed on alike. A null name gives the same result as an empty one.
std::string tidied(const char* name) {
  char out[ZPFONTNAME_SIZE] = "";
  zpFontNameTidy(nullptr, out, name ? name : "", nullptr, 0);
  return out;
}

// A new wxBitmap has undefined pixels, so it is painted white before it stands in for an example
// that has not been loaded.
wxBitmap placeholder() {
  wxBitmap bitmap(FONT_EXAMPLE_PICTURE_WIDTH, FONT_EXAMPLE_PICTURE_HEIGHT, 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  return bitmap;
}

// Returns false and leaves *out alone when the path is empty or the file is unreadable or not a
// valid PNG. LoadExample relies on this to try again on a later timer tick.
bool loadPicture(const std::string& path, wxBitmap* out) {
  if (path.empty() || access(path.c_str(), R_OK) != 0) return false;
  // The PNG handler is registered once, on first need; wxImage owns it from then on.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxLogNull quiet;  // a damaged picture is skipped, not reported
  wxImage image;
  if (!image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG) || !image.IsOk()) return false;
  *out = wxBitmap(image);
  return out->IsOk();
}

}  // namespace

FontDlg::FontDlg(wxWindow* parent) : m_examplesTimer(this) {
  Create(parent, wxID_ANY, "Font Browser", wxDefaultPosition, wxDefaultSize,
         wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "FontBrowser");
  const int gap = FromDIP(6);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* filterRow = new wxBoxSizer(wxHORIZONTAL);
  filterRow->Add(new wxStaticText(this, wxID_ANY, "&Filter:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  m_pFilter = new wxTextCtrl(this, wxID_ANY, "");
  filterRow->Add(m_pFilter, 1, wxRIGHT, gap);
  auto* reset = new wxButton(this, wxID_ANY, "&Reset");
  filterRow->Add(reset, 0);
  column->Add(filterRow, 0, wxEXPAND | wxALL, gap);

  auto* lists = new wxBoxSizer(wxHORIZONTAL);
  m_pFamilies = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(FromDIP(300), FromDIP(320)),
                               wxLC_REPORT | wxLC_SINGLE_SEL);
  // The example picture first, the family's name in the last column.
  m_pFamilies->AppendColumn("", wxLIST_FORMAT_LEFT, FONT_EXAMPLE_PICTURE_WIDTH + FromDIP(8));
  m_pFamilies->AppendColumn(LoadStringOr(815, "Family"), wxLIST_FORMAT_LEFT, FromDIP(200));
  lists->Add(m_pFamilies, 2, wxEXPAND | wxRIGHT, gap);
  m_pVariations = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(FromDIP(160), FromDIP(320)),
                                 wxLC_REPORT | wxLC_SINGLE_SEL);
  m_pVariations->AppendColumn(LoadStringOr(816, "Variation"), wxLIST_FORMAT_LEFT, FromDIP(140));
  lists->Add(m_pVariations, 1, wxEXPAND);
  column->Add(lists, 1, wxEXPAND | wxLEFT | wxRIGHT, gap);

  m_pPreview = new wxStaticBitmap(this, wxID_ANY, wxBitmap(FONT_PREVIEW_WIDTH, FONT_PREVIEW_HEIGHT, 24));
  column->Add(m_pPreview, 0, wxALL, gap);
  m_pWarning = new wxStaticText(this, wxID_ANY, "This font does not contain all the characters required");
  m_pWarning->SetForegroundColour(wxColour(255, 0, 0));
  m_pWarning->Hide();
  column->Add(m_pWarning, 0, wxLEFT | wxRIGHT, gap);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_pUse = new wxButton(this, wxID_OK, "&Use Font");
  buttons->Add(m_pUse, 0, wxRIGHT, gap);
  buttons->Add(new wxButton(this, wxID_CANCEL, "&Cancel"), 0, wxRIGHT, gap);
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  buttons->Add(help, 0);
  column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, gap);
  SetSizerAndFit(column);

  m_pFamilies->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { OnFamilyChanged(e.GetIndex()); });
  // Setting a selection from code sends this event as well. During OnFamilyChanged
  // m_bFillingVariations is set, so such an event neither draws a preview nor counts as the user's
  // choice.
  m_pVariations->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { OnVariationChanged(e.GetIndex(), !m_bFillingVariations); });
  // A double click in either list acts as "&Use Font".
  for (wxListCtrl* list : {m_pFamilies, m_pVariations})
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) {
      // The same sequence wxDialog runs for its OK button: TransferDataFromWindow loads the font,
      // and if that fails the dialog stays open.
      if (Validate() && TransferDataFromWindow()) EndModal(wxID_OK);
    });
  m_pFilter->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnFilter(); });
  reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // Clear sends wxEVT_TEXT, so OnFilter brings back the whole list without a call here.
    m_pFilter->Clear();
    m_pFilter->SetFocus();
  });
  help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowHelpTopic("FontBrowser"); });
  // Enter moves on to the next control rather than pressing the default button.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER) {
      // With the focus on "&Use Font", Enter falls through to Skip and presses the button. On any
      // other control, Cancel included, it moves the focus.
      if (wxWindow* focus = FindFocus(); focus && focus != m_pUse) {
        focus->Navigate();
        return;
      }
    }
    e.Skip();
  });
  // The pictures the example worker writes appear while the dialog shows.
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { LoadVisibleExamples(); });
}

// The timer stops first, so that no tick reaches lists that are being freed.
FontDlg::~FontDlg() {
  m_examplesTimer.Stop();
  FreeFamilies();
  free(m_pszSampleText);
  zpFontListFree(m_pSysFonts, m_nSysFonts);
}

// Takes ownership of sampleText, which must come from malloc. An empty text is freed at once and
// treated as none, which makes RenderSample use the general preview folder. DoModal frees the text
// when it ends, so it has to be set again for each run.
void FontDlg::SetSelectionInfo(ichar* sampleText, const char* fontName) {
  free(m_pszSampleText);
  m_pszSampleText = sampleText && *sampleText ? sampleText : nullptr;
  if (sampleText && !*sampleText) free(sampleText);
  m_szCurrentFont = fontName && *fontName ? fontName : NoCommonFontText();
}

// Has to run before DoModal, because OnInitDialog builds the families from the lists read here.
// The old families are dropped first, since their variations hold indexes into the old system
// list. Where a list cannot be had its count is set to 0, so pointer and count agree.
void FontDlg::ReloadFontLists(COrvaloUnekView* view) {
  FreeFamilies();
  m_pView = view;
  m_pDoc = view ? view->GetPdfDoc() : nullptr;
  m_pDocFonts = m_pDoc ? zpDocGetFontList(m_pDoc, &m_nDocFonts) : nullptr;
  if (!m_pDocFonts) m_nDocFonts = 0;
  zpFontListFree(m_pSysFonts, m_nSysFonts);
  m_pSysFonts = nullptr;
  m_nSysFonts = 0;
  // Without system fonts the list stays empty, and Render then refuses every index.
  if (!zpGetNoSystemFonts()) {
    wxBusyCursor wait;
    zpSetDefaultFontListFilter(zpFontEnumInstalled);
    m_pSysFonts = zpSystemFontListGet(nullptr, &m_nSysFonts, zpGetFontListFilter());
    if (!m_pSysFonts) m_nSysFonts = 0;
  }
  m_recent.clear();
  int32_t count = 0;
  if (ZPAddedFontName* names = m_pDoc ? zpDocGetRecentlyAddedFontNames(m_pDoc, &count) : nullptr)
    for (int32_t i = 0; i < count; i++)
      if (char* utf8 = istrtoUTF8Alloc(names[i].name)) {
        m_recent.push_back(tidied(utf8));
        free(utf8);
      }
  dvkErrorClear();
}

void FontDlg::FreeFamilies() {
  m_docFamilies.clear();
  m_sysFamilies.clear();
  m_rows.clear();
  if (m_pFamilies) m_pFamilies->DeleteAllItems();
  if (m_pVariations) m_pVariations->DeleteAllItems();
  // SetImageList leaves ownership with the dialog, so the control must let go of the list before
  // m_images deletes it.
  if (m_pFamilies) m_pFamilies->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
  m_images.reset();
  m_imageShown.clear();
}

bool FontDlg::OnInitDialog() {
  wxBusyCursor wait;
  m_pszPreferredStyle.clear();
  m_nLastFamilyRow = -1;
  m_pChosen = nullptr;
  m_chosenName.clear();
  m_exampleFolder = folder(APP_FOLDER_FONT_EXAMPLE);
  m_previewFolder = folder(APP_FOLDER_FONT_PREVIEW);
  m_selectFolder = folder(APP_FOLDER_FONT_SELECT);
  char path[APP_PATH_SIZE] = "";
  GetAppFile(APP_FILE_NEW_DOC_TEMPLATE, path);
  m_template = path;
  // Selection events are ignored while the rows are built. The flag is cleared before
  // SelectCurrentFont, whose selection must reach OnFamilyChanged to fill the variations.
  m_bFilling = true;
  m_docFamilies = LoadFamilies(ReadFontFaces(m_pDocFonts, m_nDocFonts), FONT_KIND_DOCUMENT);
  MergeDocFamilies(m_docFamilies);
  m_sysFamilies = LoadFamilies(ReadFontFaces(m_pSysFonts, m_nSysFonts), FONT_KIND_SYSTEM);
  // One slot for each family and a spare one between the two groups. With 3 document and 10 system
  // families there are 14 slots: 0 to 2 for the document, 3 unused, 4 to 13 for the system. The
  // sizes are taken after MergeDocFamilies, which may change the document's families.
  m_images = std::make_unique<wxImageList>(FONT_EXAMPLE_PICTURE_WIDTH, FONT_EXAMPLE_PICTURE_HEIGHT, true,
                                           int(m_docFamilies.size() + m_sysFamilies.size() + 1));
  const wxBitmap blank = placeholder();
  for (size_t i = 0; i < m_docFamilies.size() + m_sysFamilies.size() + 1; i++) m_images->Add(blank);
  m_imageShown.assign(m_docFamilies.size() + m_sysFamilies.size() + 1, false);
  m_pFamilies->SetImageList(m_images.get(), wxIMAGE_LIST_SMALL);
  FillFamilyList();
  m_bFilling = false;
  SelectCurrentFont();
  LoadVisibleExamples();
  m_pUse->Enable(m_pVariations->GetSelectedItemCount() > 0);
  RestoreDialogPosition("FontDialog", this);
  m_pFilter->SetFocus();
  return true;
}

// Fills the lists before the window shows, and looks for new example pictures every 700 ms while
// it is open. m_pChosen is set by TransferDataFromWindow before the dialog ends with IDOK, so the
// font is already loaded when ApplySelectedFont runs. The font lists outlive the run; the families
// and the sample text do not.
int FontDlg::DoModal() {
  OnInitDialog();
  m_examplesTimer.Start(700);
  const int result = CBCGPDialogStyled::DoModal();
  m_examplesTimer.Stop();
  SaveWindowPosition("FontDialog", this);
  if (result == IDOK && m_pChosen) ApplySelectedFont();
  FreeFamilies();
  free(m_pszSampleText);
  m_pszSampleText = nullptr;
  return result;
}

void FontDlg::FillFamilyList() {
  ShowRows(FamilyRows(m_docFamilies, m_sysFamilies, m_recent));
}

void FontDlg::ShowRows(const std::vector<FontRow>& rows) {
  // The earlier value is restored at the end, so a call from OnInitDialog does not switch events
  // back on too soon.
  const bool filling = m_bFilling;
  m_bFilling = true;
  m_pFamilies->DeleteAllItems();
  m_pVariations->DeleteAllItems();
  // Row numbers now mean other families. Without this, choosing row 0 after filtering would be
  // ignored if row 0 had been the last family chosen.
  m_nLastFamilyRow = -1;
  // Must come before the loop, because FamilyAt looks the rows up in m_rows.
  m_rows = rows;
  for (size_t r = 0; r < rows.size(); r++) {
    const long row = long(r);
    if (rows[r].kind == 0) {
      m_pFamilies->InsertItem(row, "", -1);
      m_pFamilies->SetItem(row, 1, kFontSeparatorText);
      m_pFamilies->SetItemData(row, kSeparatorData);
      continue;
    }
    const bool doc = rows[r].kind == FONT_KIND_DOCUMENT;
    // The same formula as in ImageSlotOf, which uses family.index. The two agree as long as that
    // index is the family's position in its own array.
    const int image = doc ? rows[r].family : rows[r].family + int(m_docFamilies.size()) + 1;
    m_pFamilies->InsertItem(row, "", image);
    m_pFamilies->SetItem(row, 1, wxString::FromUTF8(FamilyAt(row)->family));
    m_pFamilies->SetItemData(row, long(r));
  }
  m_bFilling = filling;
}

// Returns null for a row out of range, -1 included, and for the separator, so callers can pass a
// list control's answer straight in. The pointer refers into the family arrays and is good until
// they are refilled.
const FontFamilyEntry* FontDlg::FamilyAt(long row) const {
  if (row < 0 || size_t(row) >= m_rows.size() || m_rows[size_t(row)].kind == 0) return nullptr;
  const FontRow& r = m_rows[size_t(row)];
  const auto& array = r.kind == FONT_KIND_DOCUMENT ? m_docFamilies : m_sysFamilies;
  return r.family >= 0 && size_t(r.family) < array.size() ? &array[size_t(r.family)] : nullptr;
}

size_t FontDlg::ImageSlotOf(const FontFamilyEntry& family) const {
  return family.kind == FONT_KIND_DOCUMENT ? size_t(family.index) : size_t(family.index) + m_docFamilies.size() + 1;
}

bool FontDlg::ExampleShownAt(long row) const {
  const FontFamilyEntry* family = FamilyAt(row);
  const size_t slot = family ? ImageSlotOf(*family) : m_imageShown.size();
  return slot < m_imageShown.size() && m_imageShown[slot];
}

void FontDlg::SelectCurrentFont() {
  const FontMatch match = FindCurrentFont(m_rows, m_docFamilies, m_sysFamilies, tidied(m_szCurrentFont.c_str()),
                                          NoCommonFontText());
  if (match.row < 0) return;
  // Loads the examples around the match ahead of scrolling to it: a match at row 20 covers rows 13
  // to 26, one at row 3 covers rows 0 to 9.
  for (long r = std::max(0L, long(match.row) - 7); r <= long(match.row) + 6 && r < long(m_rows.size()); r++) LoadExample(r);
  const FontFamilyEntry* family = FamilyAt(match.row);
  // Set before the row is selected, because the selection event runs OnFamilyChanged, which passes
  // this style to PickVariation.
  m_pszPreferredStyle = family->variations[size_t(match.variation)].compactStyle;
  m_pFamilies->SetItemState(match.row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                            wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_pFamilies->EnsureVisible(match.row);
}

// Rebuilds the variations for a newly chosen family. Choosing the same row again keeps the list
// and its selection. The separator has no family, so it returns before m_nLastFamilyRow changes
// and the variations on show still belong to that row.
void FontDlg::OnFamilyChanged(long row) {
  if (m_bFilling || row == m_nLastFamilyRow) return;
  const FontFamilyEntry* family = FamilyAt(row);
  if (!family) return;
  m_nLastFamilyRow = row;
  m_bFillingVariations = true;
  m_pVariations->DeleteAllItems();
  m_pUse->Enable(false);
  for (size_t v = 0; v < family->variations.size(); v++) {
    m_pVariations->InsertItem(long(v), wxString::FromUTF8(family->variations[v].uniqueStyle));
    m_pVariations->SetItemData(long(v), long(v));
  }
  const int32_t pick = PickVariation(*family, m_pszPreferredStyle);
  if (pick >= 0) {
    m_pVariations->SetItemState(pick, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pVariations->EnsureVisible(pick);
  }
  // Cleared before the call below, which would otherwise return at once. Passing false keeps the
  // automatic pick from replacing the preferred style.
  m_bFillingVariations = false;
  if (pick >= 0) OnVariationChanged(pick, false);
}

void FontDlg::OnVariationChanged(long item, bool byUser) {
  if (m_bFillingVariations) return;
  const FontFamilyEntry* family = FamilyAt(m_nLastFamilyRow);
  if (!family || item < 0 || size_t(item) >= family->variations.size()) {
    m_pUse->Enable(false);
    m_pPreview->Hide();
    return;
  }
  m_pUse->Enable(true);
  const FontVariationEntry& variation = family->variations[size_t(item)];
  const std::string path = RenderSample(*family, variation);
  wxBitmap picture;
  if (loadPicture(path, &picture)) {
    m_pPreview->SetBitmap(picture);
    m_pPreview->Show();
  } else {
    m_pPreview->Hide();
  }
  // Only a choice by the user is remembered. Someone who picks a bold style and passes through a
  // family without one is still offered bold in the next family that has it, as far as
  // PickVariation finds a match.
  if (byUser) m_pszPreferredStyle = variation.compactStyle;
  Layout();
}

// A filter text selects the first row left, while an empty one goes back to the current font and
// makes its style the preferred one again. In both cases the selection event refreshes variations
// and preview.
void FontDlg::OnFilter() {
  const std::string text = m_pFilter->GetValue().utf8_string();
  if (text.empty()) {
    FillFamilyList();
    SelectCurrentFont();
  } else {
    ShowRows(FilteredRows(m_docFamilies, m_sysFamilies, text));
    if (!m_rows.empty()) {
      m_pFamilies->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
      m_pFamilies->EnsureVisible(0);
    }
  }
  LoadVisibleExamples();
}

void FontDlg::LoadVisibleExamples() {
  if (!m_pFamilies || m_rows.empty()) return;
  const long top = std::max(0L, m_pFamilies->GetTopItem());
  const long page = std::max(1, m_pFamilies->GetCountPerPage());
  // The upper bound is inclusive, to take in a row that is only partly visible: top 10 with 12
  // rows a page covers rows 10 to 22. Rows already loaded cost little, as LoadExample returns
  // early for them.
  for (long r = top; r <= top + page && r < long(m_rows.size()); r++) LoadExample(r);
}

// Finds the installed font with exactly the same display name and returns its index in
// m_pSysFonts, which is what Render expects, or -1 if there is none.
int32_t FontDlg::InstalledIndexOf(const FontVariationEntry& variation) const {
  for (const FontFamilyEntry& f : m_sysFamilies)
    for (const FontVariationEntry& v : f.variations)
      if (v.displayName == variation.displayName) return v.index;
  return -1;
}

void FontDlg::LoadExample(long row) {
  const FontFamilyEntry* family = FamilyAt(row);
  if (!family || family->variations.empty()) return;
  const size_t slot = ImageSlotOf(*family);
  if (slot >= m_imageShown.size() || m_imageShown[slot]) return;
  const FontVariationEntry& first = family->variations[0];
  const std::string path = FontCachePath(m_exampleFolder, family->family, first.style);
  // Installed families show what the example worker wrote; a document's family is drawn here, in
  // the installed font of its name.
  if (family->kind == FONT_KIND_DOCUMENT && !path.empty() && access(path.c_str(), F_OK) != 0) {
    const int32_t installed = InstalledIndexOf(first);
    if (installed >= 0) Render(installed, path, FONT_EXAMPLE_PICTURE_WIDTH, FONT_EXAMPLE_PICTURE_HEIGHT, kExampleSample, nullptr);
  }
  wxBitmap picture;
  if (!loadPicture(path, &picture)) return;
  m_images->Replace(int(slot), picture);
  // Marked only once a picture has really loaded, so a file that is absent or incomplete is tried
  // again at the next timer tick.
  m_imageShown[slot] = true;
  m_pFamilies->RefreshItem(row);
}

// Draws one face of m_pSysFonts into a picture file at path, using a document opened from the
// template, so m_pDoc is not involved. Returns true only if the preview call succeeded and the
// file can be read. If missing is given, it tells whether characters of the sample were not found
// in the font.
bool FontDlg::Render(int32_t index, const std::string& path, int width, int height, const ichar* sample, bool* missing) {
  if (missing) *missing = false;
  if (m_template.empty() || index < 0 || index >= m_nSysFonts) return false;
  Runway* runway = runwayCreate(nullptr);
  DVKDoc* doc = runway ? dvkDocOpen(runway, m_template.c_str(), 0) : nullptr;
  int rc = doc ? 0 : DVK_ERR_OPEN_FAILED;
  if (!rc) {
    // The preview is written to a file, so its folder is created first.
    const std::string dir = path.substr(0, path.rfind('/'));
    rc = dvkMakePath(dir.c_str());
  }
  DVKFontPreview request{};
  if (!rc) {
    request.doc = doc;
    request.list = m_pSysFonts;
    request.count = m_nSysFonts;
    request.index = index;
    request.width = width;
    request.height = height;
    request.path = path.c_str();
    request.sample = sample;
    request.fontSize = height <= FONT_EXAMPLE_PICTURE_HEIGHT ? 14 : 0;
    request.missingChars = missing ? 1 : 0;
    rc = dvkFontPreviewCreate(&request);
  }
  // request starts out zeroed, so after an earlier failure missing is null here, the answer is
  // false and free does nothing. The pointer is tested before it is freed.
  if (missing) *missing = request.missing != nullptr;
  free(request.missing);
  // The document was opened in the runway, so it is freed before it.
  if (doc) dvkDocFree(doc);
  if (runway) runwayFree(runway);
  dvkErrorClear();
  return rc == 0 && access(path.c_str(), R_OK) == 0;
}

// Returns the path of a picture for the variation, or an empty string when none can be made, which
// hides the preview. The file name depends on family and style but not on the sample text, so
// previews of selected text have a folder of their own.
std::string FontDlg::RenderSample(const FontFamilyEntry& family, const FontVariationEntry& variation) {
  const std::string& dir = m_pszSampleText ? m_selectFolder : m_previewFolder;
  const std::string path = FontCachePath(dir, family.family, variation.uniqueStyle);
  if (path.empty()) return "";
  // A cached preview with the selection's text is the selection's only when it was the last drawn.
  if (access(path.c_str(), R_OK) == 0 && (!m_pszSampleText || path == m_szLastPreview)) {
    m_pWarning->Hide();
    return path;
  }
  // A document's variation has no index in the system list, so the installed font of the same name
  // is drawn. If there is none, the index is -1 and Render fails.
  const int32_t index = family.kind == FONT_KIND_SYSTEM ? variation.index : InstalledIndexOf(variation);
  bool missing = false;
  if (!Render(index, path, FromDIP(FONT_PREVIEW_WIDTH), FromDIP(FONT_PREVIEW_HEIGHT), m_pszSampleText, &missing)) {
    m_pWarning->Hide();
    return "";
  }
  m_pWarning->Show(missing);
  m_szLastPreview = path;
  return path;
}

ZPFont* FontDlg::LoadFont(const FontFamilyEntry& family, const FontVariationEntry& variation) {
  if (!m_pDoc) return nullptr;
  ZPFont* font = nullptr;
  if (family.kind == FONT_KIND_SYSTEM) {
    ZPFontListEntry* entry = zpFontListEntryAt(m_pSysFonts, variation.index);
    if (!entry) return nullptr;
    // The list is the dialog's, not the document's: the entry does not keep the document's font.
    ZPFont* savedFont = entry->font;
    ZPDict* savedDict = entry->fontDict;
    font = zpFontListLoadEntry(m_pDoc, m_pSysFonts, variation.index, 0);
    entry->font = savedFont;
    entry->fontDict = savedDict;
  } else {
    // A document's font is looked for among the installed fonts first; the one in the document
    // itself is the fallback.
    font = zpFontListLoadFont(m_pSysFonts, m_nSysFonts, m_pDoc, variation.displayName.c_str(), 1);
    if (!font) font = zpDocFindFont(m_pDoc, variation.displayName.c_str());
  }
  if (font) {
    // The name is recorded in the document only after a successful load; ReloadFontLists reads
    // these names back into m_recent.
    if (ichar* name = utf8toistrAlloc(variation.displayName.c_str())) {
      zpDocAddRecentlyAddedFontName(m_pDoc, name);
      free(name);
    }
  }
  dvkErrorClear();
  return font;
}

// Looks the name up as LoadFont does for a document's family, but without adding it to the
// recently added names. The UTF-8 form is cut to 127 bytes, so of a 200-byte name only the first
// 127 count.
ZPFont* FontDlg::LoadFontByName(const ichar* name) {
  if (!m_pDoc || !name) return nullptr;
  char* utf8 = istrtoUTF8Alloc(name);
  if (!utf8) return nullptr;
  if (strlen(utf8) > 127) utf8[127] = '\0';
  ZPFont* font = zpFontListLoadFont(m_pSysFonts, m_nSysFonts, m_pDoc, utf8, 1);
  if (!font) font = zpDocFindFont(m_pDoc, utf8);
  free(utf8);
  dvkErrorClear();
  return font;
}

// Loads the font while the dialog is still open. It returns false, and the dialog stays, when the
// separator or nothing is selected or the font does not load. m_pChosen is cleared first, so a
// failed attempt cannot leave an earlier font to be applied.
bool FontDlg::TransferDataFromWindow() {
  m_pChosen = nullptr;
  const long row = m_pFamilies->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  const long item = m_pVariations->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  const FontFamilyEntry* family = FamilyAt(row);
  if (!family || item < 0 || size_t(item) >= family->variations.size()) return false;
  wxBusyCursor wait;
  m_pChosen = LoadFont(*family, family->variations[size_t(item)]);
  m_chosenName = family->variations[size_t(item)].displayName;
  return m_pChosen != nullptr;
}

// Needs m_pChosen, which DoModal checks. Selected text in the editor takes the font directly;
// without a selection the name only goes into the font box.
void FontDlg::ApplySelectedFont() {
  CTextEditor* editor = m_pView ? m_pView->FindTextEditor() : nullptr;
  if (editor && editor->HasSelection()) {
    editor->SetFont(m_pChosen, nullptr, 0);
    return;
  }
  if (TextFontBox* box = FindTextFontBox(GetParent())) {
    char name[ZPFONTNAME_SIZE] = "";
    zpFontGetName(m_pChosen, name, sizeof name);
    // If the font gives no name of its own, the display name chosen in the list is shown. The
    // subset prefix of a PDF font name is skipped for display.
    box->ShowFontName(dvkFontNameSkipSubset(name[0] ? name : m_chosenName.c_str()));
  }
}
