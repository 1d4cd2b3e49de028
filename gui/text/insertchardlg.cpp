// The "Character Palette" (insertchardlg.h).
#include "gui/text/insertchardlg.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "edit/zptlselect_attribs.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontname.h"
#include "fonts/zpsysfonts.h"
#include "fonts/zpunicode.h"
#include "gui/controls/messagebox.h"
#include "gui/text/custfontcombobox.h"
#include "gui/text/insertcharwnd.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "pdf/zpsettings.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "text/zptlselect.h"

namespace {

// Both the palette and its remap mode save and restore their window position under this one key,
// in OnClose and OnInitDialog, so each opens where the other was last closed.
constexpr const char* kPositionKey = "FontEncodingDialog";
// The grid's size: cells of 64 by 64 pixels.
constexpr int kCell = 64;

// Lets unique_ptr release buffers that must go back through free(): the word selection, the common
// font name and the converted search text.
struct FreeDeleter {
  void operator()(void* p) const { free(p); }
};

}  // namespace

// ---- The font list's rules

int FontEntryPrevious(const FontListShape& shape, int current) {
  // An empty list has current -1, which comes back unchanged, as does entry 0. With 3 document
  // fonts the separator is entry 3, so going back from 4 passes over it to 2.
  if (current <= 0) return current;
  int to = current - 1;
  // Without document fonts the separator is entry 0, so stepping back from entry 1 gives -1; the
  // IsFont test then keeps the old entry.
  if (to == shape.documentFonts) to--;
  return shape.IsFont(to) ? to : current;
}

int FontEntryNext(const FontListShape& shape, int current) {
  // The mirror of FontEntryPrevious: with 3 document fonts, entry 2 moves to 3, the separator, and
  // so on to 4.
  if (current >= shape.LastFont()) return current;
  int to = current + 1;
  if (to == shape.documentFonts) to++;
  return shape.IsFont(to) ? to : current;
}

int FontEntryChosen(const FontListShape& shape, int chosen, int old) {
  if (chosen == shape.documentFonts) {
    // With the separator at 3, coming from entry 5 lands on 2 and coming from entry 1 lands on 4.
    // When the separator is entry 0 nothing lies above it, so the move is downwards whatever the
    // old entry was.
    const int to = old >= chosen && chosen != 0 ? chosen - 1 : chosen + 1;
    return shape.IsFont(to) ? to : old;
  }
  return shape.IsFont(chosen) ? chosen : old;
}

bool FontEntryHasPrevious(const FontListShape& shape, int current) {
  // The moves return the current entry when they cannot go anywhere, so comparing the two keeps
  // the button state in step with what a click would do.
  return FontEntryPrevious(shape, current) != current;
}

bool FontEntryHasNext(const FontListShape& shape, int current) { return FontEntryNext(shape, current) != current; }

std::string FontEntryCounter(const FontListShape& shape, int current) {
  // Entries past the separator lose one place: with 3 document fonts, entry 4 is the fourth font
  // and shows as "4/...". Entry -1, used for an empty list, gives position 0.
  const int position = current > shape.documentFonts ? current - 1 : current;
  return std::to_string(position + 1) + "/" + std::to_string(shape.N() - 1);
}

// ---- InsertCharDialog

InsertCharDialog::InsertCharDialog(wxWindow* parent, COrvaloUnekView* view, int remapMode)
    : CDialog(parent, wxID_ANY, "Character Palette", wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_view(view),
      m_pdf(view ? view->GetPdfDoc() : nullptr),
      m_remapMode(remapMode) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* fonts = new wxBoxSizer(wxHORIZONTAL);
  fonts->Add(new wxStaticText(this, wxID_ANY, "Font:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  m_fontList = new CCustFontComboBox(this, wxID_ANY, !remapMode);
  fonts->Add(m_fontList, 1, wxEXPAND | wxRIGHT, 6);
  m_previous = new wxButton(this, wxID_ANY, "<<", wxDefaultPosition, wxSize(36, -1));
  m_next = new wxButton(this, wxID_ANY, ">>", wxDefaultPosition, wxSize(36, -1));
  // The long sample text makes the sizer reserve enough width for large counters; UpdateButtons or
  // InitFontList puts the real one in.
  m_counter = new wxStaticText(this, wxID_ANY, "999/999");
  fonts->Add(m_previous, 0, wxRIGHT, 2);
  fonts->Add(m_next, 0, wxRIGHT, 6);
  fonts->Add(m_counter, 0, wxALIGN_CENTER_VERTICAL);
  top->Add(fonts, 0, wxEXPAND | wxALL, 8);

  // The grid goes where the placeholder stands; the window itself is made when the dialog opens.
  auto* middle = new wxBoxSizer(wxHORIZONTAL);
  m_grid = new CInsertCharWnd(this);
  if (m_grid->Create(wxRect(0, 0, kCell * kGlyphGridColumns + 20, kCell * kGlyphGridRows), this)) {
    m_grid->SetMinSize(wxSize(kCell * kGlyphGridColumns + 20, kCell * kGlyphGridRows));
    middle->Add(m_grid, 0, wxRIGHT, 8);
  } else {
    // A grid that could not be created is dropped and the pointer cleared. The dialog still gets
    // built, so code that uses m_grid has to allow for null; OnInitDialog reports the failure.
    delete m_grid;
    m_grid = nullptr;
  }
  auto* side = new wxBoxSizer(wxVERTICAL);
  m_insert = new wxButton(this, wxID_ANY, "&Insert");
  auto* close = new wxButton(this, wxID_OK, "Close");
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  m_remap = new wxButton(this, wxID_ANY, "&Remap...");
  m_invert = new wxButton(this, wxID_ANY, "In&vert");
  for (wxButton* b : {m_insert, close, help, m_remap, m_invert}) side->Add(b, 0, wxEXPAND | wxBOTTOM, 4);
  close->SetDefault();
  // The remapping dialog keeps its changes with OK and has no way back to itself.
  if (remapMode) {
    m_insert->SetLabel("&OK");
    close->SetLabel("&Cancel");
    m_remap->Hide();
  }
  middle->Add(side, 0);
  top->Add(middle, 0, wxLEFT | wxRIGHT, 8);

  // The remapping dialog names the three lines for what they show there: the glyph's raw code,
  // the characters it exports as, and the font's type.
  auto infoLine = [this, top](const char* caption, wxStaticText** value) {
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    if (caption) line->Add(new wxStaticText(this, wxID_ANY, caption), 0, wxRIGHT, 6);
    *value = new wxStaticText(this, wxID_ANY, "");
    line->Add(*value, 1);
    top->Add(line, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
  };
  infoLine(remapMode ? "Raw value is..." : "Glyph:", &m_glyphLabel);
  infoLine(remapMode ? "Exports as..." : nullptr, &m_charName);
  infoLine(remapMode ? "Font type" : nullptr, &m_fontInfo);

  auto* search = new wxBoxSizer(wxHORIZONTAL);
  m_searchText = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(140, -1), wxTE_PROCESS_ENTER);
  m_search = new wxButton(this, wxID_ANY, "Search");
  m_resetSearch = new wxButton(this, wxID_ANY, "Reset Search");
  search->Add(m_searchText, 1, wxRIGHT, 6);
  search->Add(m_search, 0, wxRIGHT, 4);
  search->Add(m_resetSearch, 0);
  top->Add(search, 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(top);

  m_previous->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPrevious(); });
  m_next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNext(); });
  m_fontList->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnFontChosen(m_fontList->GetSelection()); });
  m_insert->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnInsert(); });
  m_invert->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnInvert(); });
  m_remap->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemap(); });
  m_search->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSearch(); });
  m_resetSearch->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnResetSearch(); });
  m_searchText->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_search->Enable(!m_searchText->IsEmpty()); });
  m_searchText->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnSearch(); });
  // The button carries wxID_OK in both modes, but in remap mode it is labelled Cancel and has to
  // pass IDCANCEL. The handler does not skip the event, so the standard wxID_OK handling never
  // sees it. OnClose is virtual, so the remapping dialog's override runs.
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClose(IsRemapMode() ? IDCANCEL : IDOK); });
  BindHelpTopic(this, help, IsRemapMode() ? "Remappingfonts" : "CharacterpaletteSpecialcharacter");
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnClose(IDCANCEL); });
  // Enter inserts, outside the search field.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    const int key = e.GetKeyCode();
    // Enter in the search field is left alone so that the field's own handler can start the
    // search. In remap mode it is passed on too, because there OnInsert would close the dialog
    // with OK.
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && FindFocus() != m_searchText && !IsRemapMode()) {
      OnInsert();
      return;
    }
    if (key == WXK_ESCAPE) {
      OnClose(IDCANCEL);
      return;
    }
    e.Skip();
  });
}

// The grid goes first: it reports to this dialog while it lives.
InsertCharDialog::~InsertCharDialog() { delete m_grid; }

// Call this before DoModal: OnInitDialog reads the editor and the initial font to fill the list
// and choose the first entry. Clearing m_lastShown keeps a name from an earlier context from
// suppressing a redraw in MoveTo.
void InsertCharDialog::SetContext(COrvaloUnekView* view, wxWindow* frame, CTextEditor* editor,
                                  const wxString& initialFont) {
  m_view = view;
  m_pdf = view ? view->GetPdfDoc() : nullptr;
  m_frame = frame;
  m_editor = editor;
  m_initialFont = initialFont;
  m_lastShown.clear();
}

int InsertCharDialog::DoModal() {
  // The font list is filled before the modal loop starts, so a refusal from InitFontList returns
  // IDCANCEL without entering the loop.
  if (!OnInitDialog()) return IDCANCEL;
  return CDialog::DoModal();
}

bool InsertCharDialog::OnInitDialog() {
  m_initialised = true;
  if (!m_grid) {
    // The dialog stays up without a grid.
    AfxMessageBox(wxString::Format("MFC Sub View Creation: %d, MFC sub View", 4) +
                      wxString::FromUTF8(dvkErrorGetMessage()),
                  MB_OK | MB_ICONSTOP);
    return true;
  }
  if (IsRemapMode()) {
    wxString caption = m_editor ? "&Remap selected characters..." : "&Remap fonts...";
    caption.Replace("&", "");
    SetTitle(caption);
  }
  // Without a document the list stays unfilled and the dialog still opens; the one way to fail
  // here is a selection whose fonts cannot be listed.
  if (m_pdf && !InitFontList()) return false;
  RestoreDialogPosition(kPositionKey, this);
  // UpdateButtons touches this button only when remapping is allowed, so the disabled state set
  // here lasts.
  if (!m_remapAllowed) m_remap->Disable();
  m_search->Disable();
  m_resetSearch->Disable();
  return true;
}

// Sources are tried in order: the name the opener gave, the common font of the editor's selection,
// then that of the word at the caret. An empty result means that no font is preferred.
std::string InsertCharDialog::InitialFontName() const {
  if (!m_initialFont.empty()) return m_initialFont.utf8_string();
  if (!m_editor || !m_editor->Cursor().CaretLine()) return {};
  // Owns the word selection made below and must outlive text, which may point into it. The
  // editor's own selection is only borrowed and is not freed here.
  std::unique_ptr<ZPTLSelect, FreeDeleter> word;
  ZPTLSelect* text = m_editor->Cursor().Selection();
  if (!text) {
    // The word the caret stands in or just after.
    const int32_t at = m_editor->Cursor().CaretIndex() > 0 ? m_editor->Cursor().CaretIndex() - 1 : 0;
    word.reset(zpTLSelectWord(m_editor->Cursor().CaretLine(), at));
    text = word.get();
  }
  if (!text) return {};
  int paragraphFont = 0;
  std::unique_ptr<char, FreeDeleter> name(zpTLSelectGetCommonFontName(text, &paragraphFont));
  // Failing to find a common font is an ordinary outcome here, so any error it left is cleared and
  // cannot turn up in a later message.
  dvkErrorClear();
  return name ? TidiedFontName(name.get()) : std::string();
}

bool InsertCharDialog::InitFontList() {
  // Remapping selected characters lists the fonts of the selection only.
  if (IsRemapMode() && m_editor && m_editor->Cursor().Selection()) {
    if (!m_fontList->FillFromSelection(m_pdf, m_editor->Cursor().Selection())) {
      AfxMessageBox("Unable to open character palette. the selected character/s are from the control font and "
                    "cannot be remapped.",
                    MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
  } else {
    m_fontList->FillFromView(m_pdf);
  }
  const FontListShape& shape = m_fontList->Shape();
  const std::string name = InitialFontName();
  // With no fonts at all, m_current becomes -1 and ShowFont is not called. The method still
  // succeeds, so the dialog opens with its font buttons off.
  if (shape.documentFonts + shape.installedFonts == 0) {
    m_insert->Disable();
    m_remap->Disable();
    m_previous->Disable();
    m_next->Disable();
    m_current = -1;
    m_counter->SetLabel(FontEntryCounter(shape, m_current));
    return true;
  }
  // Without a name the first font shows, and there is nowhere to insert.
  m_current = shape.documentFonts > 0 ? 0 : shape.documentFonts + 1;
  if (!name.empty() && name != "EditControl") {
    for (int i = 0; i < shape.N(); i++)
      if (shape.IsFont(i) && TidiedFontName(m_fontList->FontName(i)) == name) {
        m_current = i;
        break;
      }
  }
  // The entry equals m_current already; passing false for fromList is what makes MoveTo load the
  // font into the grid.
  MoveTo(m_current, false);
  return true;
}

void InsertCharDialog::UpdateButtons() {
  const FontListShape& shape = m_fontList->Shape();
  // In the palette this button needs an editor to insert into. In remap mode it is the OK button
  // and needs only a current font.
  m_insert->Enable(m_current >= 0 && (m_editor || IsRemapMode()));
  // Installed fonts start at documentFonts + 1, so the button is off for them.
  if (m_remapAllowed) m_remap->Enable(m_current >= 0 && m_current <= shape.documentFonts);
  m_next->Enable(FontEntryHasNext(shape, m_current));
  m_previous->Enable(FontEntryHasPrevious(shape, m_current));
  m_counter->SetLabel(FontEntryCounter(shape, m_current));
}

// A move with fromList false always reloads the grid. A choice from the list skips the reload when
// the entry is unchanged or its name equals the one last shown. Selection, counter and buttons are
// brought up to date in either case.
void InsertCharDialog::MoveTo(int entry, bool fromList) {
  const bool changed = entry != m_current || !fromList;
  m_current = entry;
  m_fontList->SetSelection(entry);
  const std::string name = GetFontName(entry);
  if (changed && (m_lastShown.empty() || m_lastShown != name || !fromList)) ShowFont(entry);
  UpdateButtons();
}

void InsertCharDialog::OnPrevious() {
  const int to = FontEntryPrevious(m_fontList->Shape(), m_current);
  if (to != m_current) MoveTo(to, false);
}

void InsertCharDialog::OnNext() {
  const int to = FontEntryNext(m_fontList->Shape(), m_current);
  if (to != m_current) MoveTo(to, false);
}

void InsertCharDialog::OnFontChosen(int entry) {
  const int to = FontEntryChosen(m_fontList->Shape(), entry, m_current);
  if (to == m_current) {
    // The control already displays the separator or blank item the user picked, so its selection
    // is put back to the entry in force.
    m_fontList->SetSelection(m_current);
    return;
  }
  MoveTo(to, true);
}

std::string InsertCharDialog::GetFontName(int entry) const { return m_fontList->FontName(entry); }

std::string InsertCharDialog::GetCurFontName() const {
  const std::string name = GetFontName(m_current);
  // An entry without a stored font name falls back to the text the list displays, provided
  // m_current is a valid index; otherwise the empty name is returned.
  if (!name.empty() || m_current < 0 || m_current >= int(m_fontList->GetCount())) return name;
  return m_fontList->GetString(unsigned(m_current)).utf8_string();
}

ZPFont* InsertCharDialog::GetFontAt(int entry) const {
  // Installed entries give null, since only the document's fonts are searched. If several font
  // objects share the name, the first one is returned.
  if (!m_pdf || !m_fontList->Shape().IsDocument(entry)) return nullptr;
  const std::string name = GetFontName(entry);
  int32_t count = 0;
  ZPFontListEntry* list = zpDocGetFontList(m_pdf, &count);
  for (int32_t i = 0; list && i < count; i++)
    if (list[i].font && name == list[i].name) return list[i].font;
  return nullptr;
}

void InsertCharDialog::ShowGrid(bool show) {
  if (m_grid) m_grid->Show(show);
  m_glyphLabel->Show(show);
  m_charName->Show(show);
  m_fontInfo->Show(show);
}

void InsertCharDialog::ShowFont(int entry) {
  ZPPage* page = m_view ? m_view->GetCurPage() : nullptr;
  if (!m_pdf || !page || !m_grid) return;
  const FontListShape& shape = m_fontList->Shape();
  const std::string name = GetFontName(entry);
  if (shape.IsDocument(entry)) {
    m_lastShown = name.substr(0, 511);
    // The document's font objects of that name, else the installed fonts of that family.
    std::vector<ZPFont*> found;
    int32_t count = 0;
    ZPFontListEntry* list = zpDocGetFontList(m_pdf, &count);
    for (int32_t i = 0; list && i < count; i++)
      if (list[i].font && name == list[i].name) found.push_back(list[i].font);
    ZPFont** fonts = nullptr;
    int32_t n = 0;
    if (!found.empty()) {
      // The grid receives this array through SetFontAndPage and it is not freed here afterwards;
      // only the failure path below frees it.
      fonts = static_cast<ZPFont**>(dvkMalloc(found.size() * sizeof(ZPFont*), "InsertCharDialog fonts"));
      if (fonts) {
        memcpy(fonts, found.data(), found.size() * sizeof(ZPFont*));
        n = int32_t(found.size());
      }
    } else {
      int32_t installed = 0;
      ZPFontListEntry* system = InstalledFontList(m_pdf, &installed);
      // No loaded document font has this name, so installed fonts matching it stand in. The call
      // also sets n.
      fonts = zpSystemFontGetMatchingFontsArray(m_pdf, &n, name.c_str(), 0, 0, 0, system, installed);
    }
    // Success is judged by the array and its count, so leftover error text is cleared before it
    // can reach a later message box.
    dvkErrorClear();
    if (!fonts || n <= 0) {
      free(fonts);
      // Hides the info lines along with the grid, so the previous font's glyph details do not stay
      // on view for a font that has nothing to show.
      ShowGrid(false);
      return;
    }
    // Remapping selected characters shows those characters only.
    int32_t selected = 0;
    // Null with a count of 0 outside selection remapping, which places no restriction on the
    // glyphs shown.
    ZPFontMappedChar* entries = IsRemapMode() && m_editor ? m_fontList->SelectionChars(entry, &selected) : nullptr;
    m_grid->SetFontAndPage(fonts, n, page, entries, entries ? selected : 0);
    ShowGrid(true);
    m_resetSearch->Disable();
    if (IsRemapMode()) {
      bool embedded = false;
      // One embedded entry of this name is enough to offer Auto Correct, even if other entries of
      // the same name are not embedded.
      for (int32_t i = 0; list && i < count; i++)
        if (name == list[i].name && zpFontListIsEmbedded(list, i)) embedded = true;
      ShowAutoCorrect(embedded);
    }
    return;
  }
  // The separator and the blank item are neither kind of font and leave the grid unchanged.
  if (!shape.IsInstalled(entry)) return;
  m_lastShown = name.substr(0, 511);
  int32_t installed = 0;
  ZPFontListEntry* system = InstalledFontList(m_pdf, &installed);
  const int k = m_fontList->InstalledIndex(entry);
  // The index is checked against the list just fetched; a missing list or an index out of range
  // ends in the same message as a font that fails to load.
  ZPFont* font = system && k >= 0 && k < installed ? zpFontListLoadEntry(m_pdf, system, k, 0) : nullptr;
  if (!font) {
    AfxMessageBox("Unable to Parse Font, " + wxString::FromUTF8(dvkErrorGetMessage()), MB_OK | MB_ICONSTOP);
    return;
  }
  auto* fonts = static_cast<ZPFont**>(dvkMalloc(sizeof(ZPFont*), "InsertCharDialog font"));
  if (!fonts) return;
  fonts[0] = font;
  m_grid->SetFontAndPage(fonts, 1, page, nullptr, 0);
  ShowGrid(true);
  m_resetSearch->Disable();
  if (IsRemapMode()) ShowAutoCorrect(zpFontListIsEmbedded(system, k) != 0);
}

void InsertCharDialog::OnSearch() {
  if (!m_grid || !m_view || !m_view->GetCurPage() || m_searchText->IsEmpty()) return;
  std::unique_ptr<ichar, FreeDeleter> text(istrFromWxStringAlloc(m_searchText->GetValue()));
  if (!text) return;
  m_grid->Search(text.get());
  // Reset Search is offered only when the search left the grid with a saved list to go back to.
  m_resetSearch->Enable(m_grid->HasSavedList());
}

void InsertCharDialog::OnResetSearch() {
  if (m_grid) m_grid->ResetSearch();
  m_resetSearch->Disable();
  // ChangeValue sends no text event, so the handler that normally follows the field does not run
  // and the Search button is disabled by hand below.
  m_searchText->ChangeValue("");
  m_search->Disable();
}

void InsertCharDialog::OnInsert() {
  // In remap mode this button is OK: closing with IDOK is what keeps the changes.
  if (IsRemapMode()) {
    OnClose(IDOK);
    return;
  }
  // A hidden grid still holds the font shown before: nothing of it may be inserted.
  if (!m_grid || !m_grid->IsShown()) return;
  const ZPFontMappedChar* entry = m_grid->GetEntry(m_grid->GetSelected());
  if (!entry || !m_editor) return;
  // The entry's own font shows the glyph; a single font shows them all.
  ZPFont* font = m_grid->GetFontCount() == 1 ? m_grid->GetFont(0) : entry->font;
  if (!font) font = m_grid->GetFont(0);
  if (!font) return;
  const int32_t code = entry->value;
  bool allowed = false;
  uint32_t ch = uint32_t(code);
  // Cleared so that the refusal message below can only show an error raised by this attempt.
  dvkErrorClear();
  // A Type 1 font accepts a code that has a glyph name. What gets inserted is its Unicode value,
  // so a named glyph whose value is 0 is still refused below.
  if (font->kind & ZPFONT_KIND_TYPE1) {
    allowed = zpFontGetCodeGlyphName(font, code) != nullptr;
    ch = zpFontCodeToUnicode(font, uint32_t(code));
  } else {
    // A symbol font takes its own code; other fonts the code's Unicode value.
    char name[ZPFONTNAME_SIZE] = "";
    zpFontGetName(font, name, sizeof name);
    // ch starts as the raw code, and a symbolic font keeps it: code 65 is inserted as 65. Any
    // other font has it replaced by the mapped Unicode value, where 0 means refusal.
    if (!zpFontNameIsSymbolic(name, font->symbolFlag)) ch = zpFontCodeToUnicode(font, uint32_t(code));
    int hasWidth = 0;
    // zpFontCheckChar reports success as 0. The test for ch comes first so that an unmapped code
    // is not looked up.
    allowed = ch != 0 && zpFontCheckChar(font, ichar(ch), nullptr, &hasWidth, 0) == 0;
  }
  if (!allowed || ch == 0) {
    AfxMessageBox("This font does not allow this character to be inserted" + wxString::FromUTF8(dvkErrorGetMessage()),
                  MB_OK | MB_ICONSTOP);
    return;
  }
  m_editor->InsertSpecial(ch, font);
}

void InsertCharDialog::OnInvert() {
  if (m_grid) m_grid->ToggleInvert();
}

void InsertCharDialog::OnRemap() {
  // The order matters: the name is read while this palette is still open, and OnClose then saves
  // the position that the remapping dialog restores. The null editor passed below makes that
  // dialog list the document's fonts rather than a selection's.
  const wxString name = wxString::FromUTF8(GetCurFontName());
  OnClose(IDCANCEL);
  if (m_remapHandler) m_remapHandler(name);
  else RunFontEncodingDlg(m_frame, m_view, nullptr, name);
}

void InsertCharDialog::OnClose(int result) {
  // The position is saved whatever the result, cancelling included. Any result other than IDOK
  // ends the dialog as cancelled, and when it is not running modally nothing beyond the saving
  // happens.
  SaveWindowPosition(kPositionKey, this);
  if (IsModal()) EndModal(result == IDOK ? wxID_OK : wxID_CANCEL);
}

void InsertCharDialog::SetGlyphInfo(const wxString& names, const wxString& code, const wxString& glyphName) {
  // The name comes first and the code in brackets: "A" with code "65" reads "A (65)".
  m_glyphLabel->SetLabel(wxString::Format("%s (%s)", glyphName, code));
  m_charName->SetLabel(names);
}

void InsertCharDialog::SetFontInfo(const wxString& type, const wxString& source) {
  m_fontInfo->SetLabel(wxString::Format("%s %s", type, source));
}
