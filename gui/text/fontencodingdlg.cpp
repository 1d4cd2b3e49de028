// The font remapping dialog (fontencodingdlg.h).
#include "gui/text/fontencodingdlg.h"

#include <cstdio>
#include <cstdlib>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <unistd.h>

#include <cstring>

#include <wx/utils.h>

#include "content/pictures/zpocr.h"
#include "document/zppage.h"
#include "export/dvkfontremap.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/spelllanguages.h"
#include "gui/controls/taskdialog.h"
#include "render/ripcharimage.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "gui/controls/messagebox.h"
#include "gui/text/custfontcombobox.h"
#include "gui/text/insertcharwnd.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"

namespace {

// The whole text as a number of the base (only its digits, none empty); false otherwise.
bool parseIn(const std::string& text, int base, uint32_t* out) {
  // Eight characters keep the sum within 32 bits: the largest values are FFFFFFFF in hex and
  // 99999999 in decimal.
  if (text.empty() || text.size() > 8) return false;
  uint32_t value = 0;
  for (char c : text) {
    // A character that is no digit becomes 99, so the one test against the base rejects it along
    // with digits too large, such as 8 in octal.
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    if (digit >= base) return false;
    value = value * uint32_t(base) + uint32_t(digit);
  }
  *out = value;
  return true;
}

std::string format(const char* pattern, uint32_t value) {
  // A 32-bit value needs at most 11 octal digits, so the buffer holds the number under any of the
  // three patterns.
  char buffer[32];
  snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

}  // namespace

ExportCodeTexts ExportCodeTextsFor(const char16_t* character) {
  // Exactly one UTF-16 unit has a code to edit: the letter A gives 65, 101 and 41. Null, empty or
  // longer text gives dashes and disabled fields.
  if (!character || !character[0] || character[1]) return {"-", "-", "-", false};
  const uint32_t c = character[0];
  return {format("%u", c), format("%o", c), format("%X", c), true};
}

TypedCode TypedCodeRule(CodeField field, const std::string& decimal, const std::string& octal,
                        const std::string& hex) {
  TypedCode out;
  const int base = field == CodeField::Decimal ? 10 : field == CodeField::Octal ? 8 : 16;
  const std::string& own = field == CodeField::Decimal ? decimal : field == CodeField::Octal ? octal : hex;
  // The decimal field is checked against the hex one; the others against the decimal one.
  const std::string& other = field == CodeField::Decimal ? hex : decimal;
  const int otherBase = field == CodeField::Decimal ? 16 : 10;
  uint32_t value = 0, current = 0;
  // The other field still holds the code in force, because only the field being left was typed in.
  const bool hasCurrent = parseIn(other, otherBase, &current);
  // Unreadable input is replaced by the code in force: 9 typed as octal while decimal shows 65
  // becomes 101. If the other field is a dash, so is this one.
  if (!parseIn(own, base, &value)) {
    out.rewrite = true;
    if (!hasCurrent) out.text = "-";
    else out.text = format(field == CodeField::Decimal ? "%u" : field == CodeField::Octal ? "%o" : "%X", current);
    return out;
  }
  // An unchanged field is left alone: decimal 65 beside hex 41 is the same value. Decimal 66
  // beside hex 41 is assigned. Zero and values above 16 bits are ignored without a rewrite.
  if (value == 0 || value > 0xFFFF || (hasCurrent && value == current)) return out;
  out.assign = true;
  out.value = value;
  return out;
}

// The base dialog brings the font list and the character grid; this adds the code fields and reset
// buttons below them, if the base has set a sizer.
FontEncodingDlg::FontEncodingDlg(wxWindow* parent, COrvaloUnekView* view) : InsertCharDialog(parent, view, 1) {
  auto* codes = new wxBoxSizer(wxHORIZONTAL);
  codes->Add(new wxStaticText(this, wxID_ANY, "Export as:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  auto field = [&](const char* label, wxTextCtrl** out) {
    codes->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    *out = new wxTextCtrl(this, wxID_ANY, "-", wxDefaultPosition, wxSize(70, -1));
    codes->Add(*out, 0, wxRIGHT, 8);
  };
  field("&decimal", &m_decimal);
  field("&octal", &m_octal);
  field("&hex", &m_hex);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* reset = new wxButton(this, wxID_ANY, "&Reset");
  auto* resetAll = new wxButton(this, wxID_ANY, "Reset &All");
  m_autoCorrect = new wxButton(this, wxID_ANY, "Auto Correct");
  for (wxButton* b : {reset, resetAll, m_autoCorrect}) buttons->Add(b, 0, wxRIGHT, 6);
  if (wxSizer* top = GetSizer()) {
    top->Add(codes, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    top->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    top->SetSizeHints(this);
  }
  const std::pair<wxTextCtrl*, CodeField> fields[] = {
      {m_decimal, CodeField::Decimal}, {m_octal, CodeField::Octal}, {m_hex, CodeField::Hex}};
  for (const auto& [control, kind] : fields) {
    // A plain copy for the handler, since lambdas could not capture structured bindings before
    // C++20.
    const CodeField which = kind;
    // A typed code takes effect when the field is left (Enter leaves it too).
    control->Bind(wxEVT_KILL_FOCUS, [this, which](wxFocusEvent& e) {
      OnCodeFieldDone(which);
      e.Skip();
    });
  }
  reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnResetFont(); });
  resetAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnResetAll(); });
  m_autoCorrect->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAutoCorrect(); });
}

bool FontEncodingDlg::OnInitDialog() {
  // Only the document's fonts can be remapped: the installed ones stay out of the list.
  const int32_t noSystemFonts = zpGetNoSystemFonts();
  zpSetNoSystemFonts(1);
  const bool ok = InsertCharDialog::OnInitDialog();
  zpSetNoSystemFonts(noSystemFonts);
  return ok;
}

wxTextCtrl* FontEncodingDlg::GetCodeField(CodeField field) const {
  return field == CodeField::Decimal ? m_decimal : field == CodeField::Octal ? m_octal : m_hex;
}

void FontEncodingDlg::ShowExportCode(const char16_t* character) {
  const ExportCodeTexts t = ExportCodeTextsFor(character);
  // ChangeValue sets the text without sending a text event, so filling the fields does not look
  // like typing.
  m_decimal->ChangeValue(t.decimal);
  m_octal->ChangeValue(t.octal);
  m_hex->ChangeValue(t.hex);
  for (wxTextCtrl* c : {m_decimal, m_octal, m_hex}) c->Enable(t.enabled);
}

void FontEncodingDlg::MarkCurrentFontRemapped() {
  // The fonts form a set, so one marked several times is still committed or reset once on closing.
  if (ZPFont* font = GetCurFont()) m_remapped.insert(font);
}

void FontEncodingDlg::ShowAutoCorrect(bool show) {
  m_autoCorrect->Show(show);
  Layout();
}

ZPFont* FontEncodingDlg::SelectedGlyphFont(int32_t* code) const {
  CInsertCharWnd* grid = GetGrid();
  const ZPFontMappedChar* entry = grid && grid->IsShown() ? grid->GetEntry(grid->GetSelected()) : nullptr;
  if (!entry) return nullptr;
  // An entry without a font of its own belongs to the grid's first font, as do all entries when
  // the grid shows just one. The code is written only when an entry is found.
  ZPFont* font = grid->GetFontCount() == 1 || !entry->font ? grid->GetFont(0) : entry->font;
  *code = entry->value;
  return font;
}

void FontEncodingDlg::RefreshGrid() {
  if (CInsertCharWnd* grid = GetGrid()) {
    grid->Refresh();
    grid->ShowSelectionInfo();
  }
}

bool FontEncodingDlg::AssignToSelected(uint32_t value) {
  int32_t code = 0;
  ZPFont* font = SelectedGlyphFont(&code);
  // Only a glyph that exports as exactly one character can be given another.
  if (!font || value == 0 || value > 0xFFFF || GetGrid()->getMappedIchar(GetGrid()->GetSelected()).size() != 1)
    return false;
  if (dvkFontRemapCode(font, uint32_t(code), ichar(value)) != 0) {
    ShowLastError();
    return false;
  }
  // Recorded only after the remap succeeded, so OnClose knows which fonts to commit or undo.
  m_remapped.insert(font);
  RefreshGrid();
  return true;
}

void FontEncodingDlg::OnCodeFieldDone(CodeField field) {
  // Runs each time a field loses focus, changed or not; the rule asks for a rewrite or an
  // assignment, never both.
  const TypedCode t = TypedCodeRule(field, m_decimal->GetValue().utf8_string(), m_octal->GetValue().utf8_string(),
                                    m_hex->GetValue().utf8_string());
  if (t.rewrite) GetCodeField(field)->ChangeValue(wxString::FromUTF8(t.text));
  if (t.assign) AssignToSelected(t.value);
}

void FontEncodingDlg::OnResetFont() {
  ZPFont* font = GetCurFont();
  if (!font) return;
  dvkFontRemapReset(font);
  // Once forgotten here, the font is neither committed nor reset by OnClose.
  m_remapped.erase(font);
  RefreshGrid();
}

void FontEncodingDlg::OnResetAll() {
  CCustFontComboBox* list = GetFontList();
  for (int i = 0; list && i < list->Shape().documentFonts; i++)
    if (ZPFont* font = GetFontAt(i)) dvkFontRemapReset(font);
  // Catches remapped fonts that are not among the document fonts in the list; one found in both is
  // simply reset twice.
  for (ZPFont* font : m_remapped) dvkFontRemapReset(font);
  m_remapped.clear();
  RefreshGrid();
}

std::string AutoCorrectLanguage(const char* spellLanguageName) {
  // A part of the name is enough here, so a regional variant of English or Portuguese finds its
  // language. Other names must match the engine's list exactly.
  if (!spellLanguageName || strstr(spellLanguageName, "English")) return "English";
  if (strstr(spellLanguageName, "Portuguese")) return "Portuguese";
  // Only the engine's own languages can be asked for; another name reads as English.
  for (const char* name : kOcrLanguageNames)
    if (strcmp(name, spellLanguageName) == 0) return name;
  return "English";
}

void FontEncodingDlg::OnAutoCorrect() {
  CInsertCharWnd* grid = GetGrid();
  ZPDoc* pdf = GetView() ? GetView()->GetPdfDoc() : nullptr;
  if (!grid || !pdf || grid->GetCount() == 0) return;
  // With a selection the grid holds its characters alone: those glyphs are read the same way.
  if (ShowAutoCorrectTaskDialog(this) != 1) return;
  const SpellLanguage* row = nullptr;
  AppPrefs* prefs = GetAppPrefs();
  const char* spell = prefs && appPrefsFindLanguage(prefs, &row) >= 0 && row ? row->displayName : nullptr;
  ZPOcrEngine engine;
  zpOcrEngineInit(&engine);
  int rc = zpOcrStart(&engine);
  // Each step runs only if the one before succeeded; the first failure releases the engine and
  // ends the command before a glyph is touched.
  if (!rc) rc = zpOcrApplyOptions(&engine, AutoCorrectLanguage(spell).c_str(), 0);
  if (!rc) rc = zpOcrSetSingleCharacter(&engine, true);
  if (rc) {
    zpOcrEngineRelease(&engine);
    ShowLastError();
    return;
  }
  wxBusyCursor busy;
  ZPPage* page = zpDocGetPage(pdf, GetView()->GetCurPageNum());
  const int32_t count = grid->GetCount();
  bool changed = false;
  for (int32_t i = 0; i < count && !rc; i++) {
    const ZPFontMappedChar* entry = grid->GetEntry(i);
    // The same choice of font as in SelectedGlyphFont, made for each entry in turn.
    ZPFont* font = !entry ? nullptr : grid->GetFontCount() == 1 || !entry->font ? grid->GetFont(0) : entry->font;
    if (!font) continue;
    const int32_t code = entry->value;
    char16_t character = 0;
    char* picture = page ? ripGetCharacterImage(page, font, code, 100, 0) : nullptr;
    if (!picture) {
      // A glyph that draws nothing is a space.
      dvkErrorClear();
      character = u' ';
    } else {
      rc = zpOcrRecogniseCharacter(&engine, picture, &character);
      // The picture is a file named by an allocated string, so the file is deleted and then the
      // string freed, even when recognition failed.
      unlink(picture);
      free(picture);
    }
    // A glyph for which no character was recognised keeps its present code; an engine error also
    // ends the loop.
    if (rc || !character) continue;
    if (dvkFontRemapCode(font, uint32_t(code), ichar(character)) == 0) {
      m_remapped.insert(font);
      changed = true;
    }
  }
  if (page) zpPageRelease(page);
  zpOcrEngineRelease(&engine);
  // Glyphs remapped before an error stay remapped and recorded, so the grid is refreshed before
  // the error is shown.
  if (changed) RefreshGrid();
  if (rc) ShowLastError();
}

void FontEncodingDlg::OnClose(int result) {
  ZPDoc* pdf = GetView() ? GetView()->GetPdfDoc() : nullptr;
  bool changed = false;
  for (ZPFont* font : m_remapped) {
    // Leaving by anything but OK, or without a document, undoes the remaps of each recorded font.
    if (result != IDOK || !pdf) {
      dvkFontRemapReset(font);
      continue;
    }
    // A font whose encoding cannot be written keeps its changes in the input map.
    const int rc = dvkFontRemapCommit(pdf, font);
    // One successful commit is enough to mark the document changed. A cancelled commit is passed
    // over silently, and other failures do not stop the remaining fonts.
    if (rc == 0) changed = true;
    else if (rc != DVK_ERR_CANCEL) ShowLastError();
  }
  m_remapped.clear();
  if (changed && GetView() && GetView()->GetDocument()) GetView()->GetDocument()->SetModifiedFlag(true);
  // The base closes the dialog last, after the fonts are settled while the view can still be asked
  // for its document.
  InsertCharDialog::OnClose(result);
}

void RunFontEncodingDlg(wxWindow* frame, COrvaloUnekView* view, CTextEditor* editor, const wxString& font) {
  if (!view || !view->GetPdfDoc()) return;
  FontEncodingDlg dialog(frame, view);
  // The context has to be set before DoModal, which does not return until the dialog is closed.
  dialog.SetContext(view, frame, editor, font);
  dialog.DoModal();
}
