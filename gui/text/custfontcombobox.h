// The font list box of the dialogs that choose a font: the document's font names (each once), a
// separator, the installed fonts and, where the dialog wants one, a trailing blank item. Each
// installed font's name is drawn in that font; symbol fonts show a sample of their glyphs beside
// the name. What decides the drawing and the look-ups is in plain functions below.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <wx/odcombo.h>

#include "fonts/zpfontlist.h"

struct ZPDoc;
struct ZPFont;
struct ZPFontListEntry;
struct ZPTLSelect;

// The name tidied as font names compare (subset prefix, punctuation and spaces dropped).
std::string TidiedFontName(const std::string& name);
// The installed fonts the document may use (the engine's font-list filter); null and *count 0
// without a document.
ZPFontListEntry* InstalledFontList(ZPDoc* pdf, int32_t* count);

// ---- The list's shape: D document fonts (0 to D - 1), the separator at D, the installed fonts
// D + 1 to N - 1 (N = D + S + 1), then the blank item at N.
struct FontListShape {
  int documentFonts = 0;   // D
  int installedFonts = 0;  // S
  int N() const { return documentFonts + installedFonts + 1; }
  int LastFont() const { return N() - 1; }
  bool IsDocument(int entry) const { return entry >= 0 && entry < documentFonts; }
  bool IsInstalled(int entry) const { return entry > documentFonts && entry < N(); }
  bool IsFont(int entry) const { return IsDocument(entry) || IsInstalled(entry); }
};

// Whether a font of that name draws pictures rather than letters ("Symbol", "Wingdings",
// "Webdings", "Dingbats", case ignored): its name is drawn in the box's own font.
bool IsSymbolFontName(const std::string& name);
// The four characters a symbol font's sample shows beside its name.
std::u16string SymbolFontSample(const std::string& name);
// The entry that a name selects among the names of the list: "" and "EditControl" select entry 0;
// otherwise the exact name, else the first whose tidied name (subset prefix, punctuation and
// spaces dropped) is the tidied name; -1 when none is.
int FontEntryForName(const std::vector<std::string>& names, const std::string& name);

// A font just chosen goes to the top of a list of item texts, at index top (after a first item such
// as "Any"): already there, nothing changes and false comes back; listed lower, it moves up; not
// listed, it is inserted. True when the list changed.
bool PutRecentFontFirst(std::vector<std::string>& items, const std::string& name, size_t top);

class CCustFontComboBox : public wxOwnerDrawnComboBox {
 public:
  CCustFontComboBox(wxWindow* parent, int id, bool blankItem);
  // Fills the list from the document's fonts and the installed ones (none while the engine keeps
  // system fonts out); false when it has no font.
  // A first item (such as "Any") heads the list when given; the entry indexes of the other calls
  // are then those of the list, the first item being no font.
  bool FillFromView(ZPDoc* pdf, const wxString& firstItem = wxString());
  // The first item's text, or empty without one.
  const wxString& FirstItem() const { return m_firstItem; }
  // A font just used goes to the top of the document section of this box and of second (when
  // given), and is selected in both; a box that already has it first is left alone.
  void AddRecentFont(const wxString& name, CCustFontComboBox* second = nullptr);
  // Fills the list with the fonts the selected characters use, and no installed ones; false when
  // they use none (the control font's marks only).
  bool FillFromSelection(ZPDoc* pdf, ZPTLSelect* selection);
  // After FillFromSelection: the selected characters in the font of document entry n (the caller
  // frees them); NULL with *count 0 otherwise.
  ZPFontMappedChar* SelectionChars(int n, int32_t* count) const;
  const FontListShape& Shape() const { return m_shape; }
  // The document font name of entry n (n < D) or the installed font's name (n > D); "" otherwise.
  std::string FontName(int n) const;
  // The index into the installed font list of entry n; -1 for other entries.
  int InstalledIndex(int n) const;
  // Selects the entry of a font name (FontEntryForName); nothing is selected when none matches.
  void SelectFontByName(const std::string& name);
  // Selects the entry whose text is exactly the text ("" and "EditControl": entry 0), else none.
  void SelectByText(const wxString& text);
  // The font of the selected entry: the document's font of that name, or the installed font loaded
  // into the document; null for the separator, the blank item and names that do not resolve.
  ZPFont* GetChosenFont() const;

 protected:
  void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
  wxCoord OnMeasureItem(size_t item) const override;

 private:
  // The shape's index of list entry n (the first item is before the shape).
  int ShapeIndex(int n) const { return m_firstItem.empty() ? n : n - 1; }
  // Puts name first in this box's document section; true when the box changed.
  bool PutFirst(const wxString& name);
  ZPDoc* m_pdf = nullptr;
  wxString m_firstItem;
  bool m_blankItem;
  FontListShape m_shape;
  std::vector<std::string> m_documentNames;
  std::vector<std::string> m_installedNames;
  std::vector<int> m_installedIndex;
  // After FillFromSelection: the selected characters of each document entry's font.
  std::vector<std::vector<ZPFontMappedChar>> m_selectionChars;
};
