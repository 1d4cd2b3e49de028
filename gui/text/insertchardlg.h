// The "Character Palette": the glyphs of one font in a grid (CInsertCharWnd), stepping through the
// document's fonts and the installed ones, narrowing the grid to typed characters, and inserting
// the chosen glyph at the caret of the in-place text editor. The font list's order and the moves
// through it are plain functions below, reached without a display.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/dialog.h"

class CCustFontComboBox;
class CInsertCharWnd;
class COrvaloUnekView;
class CTextEditor;
class wxButton;
class wxStaticText;
class wxTextCtrl;
struct FontListShape;
struct ZPDoc;
struct ZPFont;

// ---- The moves through the font list (custfontcombobox.h gives its shape).
// The entry "<<" moves to (the separator skipped); the same entry when there is none.
int FontEntryPrevious(const FontListShape& shape, int current);
// The entry ">>" moves to (the separator skipped); the same entry at the last font.
int FontEntryNext(const FontListShape& shape, int current);
// The entry a choice in the list lands on: the separator moves to the font above it when the user
// came from below (and to the one below otherwise); the blank item keeps the old entry.
int FontEntryChosen(const FontListShape& shape, int chosen, int old);
// Whether "<<" and ">>" can move from the entry.
bool FontEntryHasPrevious(const FontListShape& shape, int current);
bool FontEntryHasNext(const FontListShape& shape, int current);
// The counter "%d/%d": the font's position (the separator not counted) and the number of fonts.
std::string FontEntryCounter(const FontListShape& shape, int current);

class InsertCharDialog : public CDialog {
 public:
  // remapMode is the font remapping dialog's; the palette passes 0.
  InsertCharDialog(wxWindow* parent, COrvaloUnekView* view, int remapMode = 0);
  ~InsertCharDialog() override;
  // The opener's context: the view, the frame, the editor (or null) and a font name to show first
  // (or empty).
  void SetContext(COrvaloUnekView* view, wxWindow* frame, CTextEditor* editor, const wxString& initialFont);
  void SetRemapAllowed(int allowed) { m_remapAllowed = allowed; }
  // What "&Remap..." does with the current font's name; without it the remapping dialog opens.
  void SetRemapHandler(std::function<void(const wxString&)> handler) { m_remapHandler = std::move(handler); }
  // Builds the grid and chooses the first font; IDCANCEL when the palette cannot open.
  int DoModal() override;
  virtual bool OnInitDialog();

  // The buttons' actions (tests call them on a dialog that a modal hook holds).
  void OnPrevious();
  void OnNext();
  void OnFontChosen(int entry);
  void OnSearch();
  void OnResetSearch();
  void OnInsert();
  void OnInvert();
  void OnRemap();
  // Saves the position and ends the dialog; the remapping dialog keeps or drops its changes first.
  virtual void OnClose(int result);

  // What the font remapping dialog, which runs this dialog in remap mode, supplies: the selected
  // glyph's one exported character (null when it has not exactly one), the mark of the current
  // font entry as remapped, and whether its "Auto Correct" button shows. The palette has none.
  virtual void ShowExportCode(const char16_t* /*character*/) {}
  virtual void MarkCurrentFontRemapped() {}
  virtual void ShowAutoCorrect(bool /*show*/) {}
  // A character typed on the grid in remap mode: the remapping dialog gives it to the selected
  // glyph (true when it did).
  virtual bool RemapSelectedGlyph(uint32_t /*character*/) { return false; }

  // The grid reports the selection's names and the font's type.
  void SetGlyphInfo(const wxString& names, const wxString& code, const wxString& glyphName);
  void SetFontInfo(const wxString& type, const wxString& source);
  bool IsRemapMode() const { return m_remapMode != 0; }
  // The font name of an entry (as the list shows it) and the document font object of an entry.
  std::string GetFontName(int entry) const;
  std::string GetCurFontName() const;
  ZPFont* GetFontAt(int entry) const;
  ZPFont* GetCurFont() const { return GetFontAt(m_current); }

  COrvaloUnekView* GetView() const { return m_view; }
  CCustFontComboBox* GetFontList() const { return m_fontList; }
  CInsertCharWnd* GetGrid() const { return m_grid; }
  int GetCurrent() const { return m_current; }
  wxButton* GetInsertButton() const { return m_insert; }
  wxButton* GetPreviousButton() const { return m_previous; }
  wxButton* GetNextButton() const { return m_next; }
  wxButton* GetSearchButton() const { return m_search; }
  wxButton* GetResetSearchButton() const { return m_resetSearch; }
  wxButton* GetRemapButton() const { return m_remap; }
  wxStaticText* GetCounter() const { return m_counter; }
  wxStaticText* GetGlyphLabel() const { return m_glyphLabel; }
  wxStaticText* GetCharNameLabel() const { return m_charName; }
  wxTextCtrl* GetSearchText() const { return m_searchText; }

 private:
  bool InitFontList();
  void ShowFont(int entry);
  void MoveTo(int entry, bool fromList);
  void UpdateButtons();
  void ShowGrid(bool show);
  std::string InitialFontName() const;

  COrvaloUnekView* m_view = nullptr;
  wxWindow* m_frame = nullptr;
  ZPDoc* m_pdf = nullptr;
  CTextEditor* m_editor = nullptr;
  wxString m_initialFont;
  std::string m_lastShown;
  int m_current = -1;
  int m_remapMode = 0;
  int m_remapAllowed = 0;
  bool m_initialised = false;
  std::function<void(const wxString&)> m_remapHandler;

  CCustFontComboBox* m_fontList = nullptr;
  CInsertCharWnd* m_grid = nullptr;
  wxButton* m_previous = nullptr;
  wxButton* m_next = nullptr;
  wxButton* m_invert = nullptr;
  wxButton* m_search = nullptr;
  wxButton* m_resetSearch = nullptr;
  wxButton* m_insert = nullptr;
  wxButton* m_remap = nullptr;
  wxStaticText* m_counter = nullptr;
  wxStaticText* m_glyphLabel = nullptr;
  wxStaticText* m_charName = nullptr;
  wxStaticText* m_fontInfo = nullptr;
  wxTextCtrl* m_searchText = nullptr;
};

// Runs the font remapping dialog (fontencodingdlg.h), the palette in its remap mode, for the view:
// with the editor (null unless it holds a text selection) and the font of that name shown first
// when one is given.
void RunFontEncodingDlg(wxWindow* frame, COrvaloUnekView* view, CTextEditor* editor, const wxString& font);
