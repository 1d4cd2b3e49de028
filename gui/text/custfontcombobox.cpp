// The font list box (custfontcombobox.h).
#include "gui/text/custfontcombobox.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/settings.h>

#include "text/zptlselect.h"
#include "edit/zptlselect_attribs.h"
#include "content/zptextvisual.h"
#include "fonts/zpdocfonts.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontaudit.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontname.h"
#include "fonts/zpfontsearch.h"
#include "fonts/zpsysfonts.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/fontname.h"
#include "runtime/ichar.h"
#include "text/zptext.h"

namespace {

// The separator between the document's fonts and the installed ones.
const std::string kSeparator(71, '-');
// Item height in pixels at 96 dots per inch.
constexpr int kItemHeight = 16;
// Matched as parts of a name, so "ZapfDingbats" and "Wingdings 3" count as well.
constexpr const char* kSymbolNames[] = {"Symbol", "Wingdings", "Webdings", "Dingbats"};

}  // namespace

// The input is cut to ZPFONTNAME_TIDY_INPUT bytes first, so names that differ only after that
// point tidy to the same text.
std::string TidiedFontName(const std::string& name) {
  char out[ZPFONTNAME_SIZE];
  zpFontNameTidy(nullptr, out, name.substr(0, ZPFONTNAME_TIDY_INPUT).c_str(), nullptr, 0);
  return out;
}

ZPFontListEntry* InstalledFontList(ZPDoc* pdf, int32_t* count) {
  *count = 0;
  ZPFontListEntry* list = pdf ? zpSystemFontListGet(pdf, count, zpGetFontListFilter()) : nullptr;
  if (!list) *count = 0;
  return list;
}

bool IsSymbolFontName(const std::string& name) {
  for (const char* symbol : kSymbolNames)
    if (strcasestr(name.c_str(), symbol)) return true;
  return false;
}

std::u16string SymbolFontSample(const std::string& name) {
  if (name.find("Wingdings") != std::string::npos) return {0x21, 0x22, 0x25, 0x24};
  return {0x22, 0x51, 0x57, 0x44};
}

// Two passes, so an exact name further down wins over an earlier one that only tidies alike. With
// "ABCDEF+Arial" at 0 and "Arial" at 1, "Arial" selects 1; without the second entry it selects 0,
// through the tidied names.
int FontEntryForName(const std::vector<std::string>& names, const std::string& name) {
  if (name.empty() || name == "EditControl") return 0;
  for (size_t i = 0; i < names.size(); i++)
    if (names[i] == name) return int(i);
  const std::string wanted = TidiedFontName(name);
  // Empty entries, such as the one SelectFontByName puts in for the separator, are passed over so
  // that they cannot match a name that tidies to nothing.
  for (size_t i = 0; i < names.size(); i++)
    if (!names[i].empty() && TidiedFontName(names[i]) == wanted) return int(i);
  return -1;
}

// With the items "Any", "A", "B" and top 1, "B" is erased at index 2 and inserted at 1, giving
// "Any", "B", "A".
bool PutRecentFontFirst(std::vector<std::string>& items, const std::string& name, size_t top) {
  if (name.empty()) return false;
  if (top < items.size() && items[top] == name) return false;
  for (size_t i = 0; i < items.size(); i++)
    if (i != top && items[i] == name) {
      items.erase(items.begin() + long(i));
      break;
    }
  // The limit lets a list shorter than top take the name at its end instead of inserting past it.
  items.insert(items.begin() + long(std::min(top, items.size())), name);
  return true;
}

CCustFontComboBox::CCustFontComboBox(wxWindow* parent, int id, bool blankItem)
    : wxOwnerDrawnComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxSize(260, -1), 0, nullptr,
                           wxCB_READONLY),
      m_blankItem(blankItem) {}

// Works in three steps that depend on each other: the names come first, then the walk over the
// characters sorts them under those names, then the items are appended. The first item is cleared,
// so here a list entry and its index in the shape are the same number.
bool CCustFontComboBox::FillFromSelection(ZPDoc* pdf, ZPTLSelect* selection) {
  m_pdf = pdf;
  m_firstItem.clear();
  Clear();
  m_documentNames.clear();
  m_installedNames.clear();
  m_installedIndex.clear();
  m_selectionChars.clear();
  m_shape = FontListShape{};
  int32_t count = 0;
  ZPFontListEntry* list = pdf && selection ? zpTLSelectGetFontList(pdf, selection, &count) : nullptr;
  for (int32_t i = 0; list && i < count; i++) {
    // The name is copied, because the engine's list is freed before the names are used.
    const std::string name = list[i].name;
    bool seen = name.empty();
    for (const std::string& n : m_documentNames) seen = seen || n == name;
    if (!seen) m_documentNames.push_back(name);
  }
  if (list) zpFontListFree(list, count);
  dvkErrorClear();
  // Each font's selected characters, each code once, in text order.
  m_selectionChars.resize(m_documentNames.size());
  struct Walk {
    CCustFontComboBox* box;
  } walk{this};
  // The callback captures nothing so that it can be passed as a plain function pointer; it reaches
  // the box through the data pointer instead.
  zpTLSelectEnumChars(
      selection,
      [](ZPVisual* character, ZPTLine*, int32_t, void* data) {
        CCustFontComboBox* box = static_cast<Walk*>(data)->box;
        ZPText* t = zpVisualAsText(character);
        char name[ZPFONTLIST_NAME_SIZE] = "";
        if (!t || !t->font || zpFontGetName(t->font, name, sizeof name) == 0) return 0;
        // The document names are unique, so at most one entry takes the character; a font that is
        // not among them is ignored.
        for (size_t k = 0; k < box->m_documentNames.size(); k++) {
          if (box->m_documentNames[k] != name) continue;
          const ichar code = ichar(zpTextGetCode(character));
          std::vector<ZPFontMappedChar>& chars = box->m_selectionChars[k];
          bool seen = false;
          // A code counts as seen only together with its font object. Two font objects that share
          // a name can therefore each contribute the same code to one entry.
          for (const ZPFontMappedChar& c : chars) seen = seen || (c.value == code && c.font == t->font);
          if (!seen) chars.push_back(ZPFontMappedChar{code, t->font});
        }
        return 0;
      },
      &walk);
  dvkErrorClear();
  m_shape.documentFonts = int(m_documentNames.size());
  for (const std::string& name : m_documentNames) Append(wxString::FromUTF8(name));
  Append(kSeparator);
  return !m_documentNames.empty();
}

ZPFontMappedChar* CCustFontComboBox::SelectionChars(int n, int32_t* count) const {
  *count = 0;
  // n is an index of the shape. After FillFromView the character lists are empty, so the answer is
  // null for any entry.
  if (!m_shape.IsDocument(n) || size_t(n) >= m_selectionChars.size() || m_selectionChars[size_t(n)].empty())
    return nullptr;
  const std::vector<ZPFontMappedChar>& chars = m_selectionChars[size_t(n)];
  // The caller gets its own block from dvkMalloc, so refilling the box later does not affect it.
  auto* copy = static_cast<ZPFontMappedChar*>(dvkMalloc(chars.size() * sizeof(ZPFontMappedChar), "SelectionChars"));
  if (!copy) return nullptr;
  std::copy(chars.begin(), chars.end(), copy);
  *count = int32_t(chars.size());
  return copy;
}

bool CCustFontComboBox::FillFromView(ZPDoc* pdf, const wxString& firstItem) {
  m_pdf = pdf;
  m_firstItem = firstItem;
  Clear();
  if (!m_firstItem.empty()) Append(m_firstItem);
  m_selectionChars.clear();
  m_documentNames.clear();
  m_installedNames.clear();
  m_installedIndex.clear();
  if (pdf) {
    int32_t count = 0;
    ZPFontListEntry* list = zpDocGetFontList(pdf, &count);
    if (!list) count = 0;
    // The fonts added to the document lately come first, unless the document already uses them.
    int32_t recentCount = 0;
    // Walked from the last element to the first, so the end of the engine's array heads the box.
    if (ZPAddedFontName* recent = zpDocGetRecentlyAddedFontNames(pdf, &recentCount))
      for (int32_t r = recentCount - 1; r >= 0; r--) {
        char* utf8 = recent[r].name ? istrtoUTF8Alloc(recent[r].name) : nullptr;
        const std::string name = utf8 ? utf8 : "";
        free(utf8);
        if (name.empty()) continue;
        bool used = false;
        // The subset prefix is skipped on the document's side: a document font "ABCDEF+Arial"
        // keeps a recent "Arial" out of the list.
        for (int32_t i = 0; i < count && !used; i++)
          used = zpFontNameCompare(dvkFontNameSkipSubset(list[i].name), name.c_str()) != 0;
        for (const std::string& n : m_documentNames) used = used || n == name;
        if (!used) m_documentNames.push_back(name);
      }
    // Here names are compared exactly, prefix included, so "ABCDEF+Arial" and "Arial" both get an
    // entry.
    for (int32_t i = 0; i < count; i++) {
      const std::string name = list[i].name;
      if (name.empty()) continue;
      bool seen = false;
      for (const std::string& n : m_documentNames) seen = seen || n == name;
      if (!seen) m_documentNames.push_back(name);
    }
    // Callers that want the document's fonts only keep the installed ones out.
    ZPFontListEntry* installed = zpGetNoSystemFonts() ? nullptr : InstalledFontList(pdf, &count);
    for (int32_t i = 0; installed && i < count; i++)
      if (installed[i].name[0]) {
        // The two vectors grow together. Nameless entries are skipped, so a font's place in the
        // box can differ from its place in the engine's list: if entry 1 has no name, entry 2
        // becomes m_installedNames[1] with index 2 beside it.
        m_installedNames.emplace_back(installed[i].name);
        m_installedIndex.push_back(int(i));
      }
    dvkErrorClear();
  }
  m_shape.documentFonts = int(m_documentNames.size());
  // The shape counts a separator even when none is appended. That happens only without installed
  // fonts, and then index D is the blank item or past the end, which the shape calls no font
  // either way.
  m_shape.installedFonts = int(m_installedNames.size());
  for (const std::string& name : m_documentNames) Append(wxString::FromUTF8(name));
  // A list of the document's fonts only has nothing to set apart.
  if (!zpGetNoSystemFonts()) Append(kSeparator);
  for (const std::string& name : m_installedNames) Append(wxString::FromUTF8(name));
  if (m_blankItem) Append("");
  return !m_documentNames.empty() || !m_installedNames.empty();
}

// With a first item and three document fonts, entry 0 maps to -1 and is no font, 1 to 3 are the
// document's, 4 is the separator, and 5 maps to 4, giving 4 - 3 - 1 = 0, the first installed font.
std::string CCustFontComboBox::FontName(int entry) const {
  const int n = ShapeIndex(entry);
  if (m_shape.IsDocument(n)) return m_documentNames[size_t(n)];
  if (m_shape.IsInstalled(n)) return m_installedNames[size_t(n - m_shape.documentFonts - 1)];
  return {};
}

int CCustFontComboBox::InstalledIndex(int entry) const {
  const int n = ShapeIndex(entry);
  return m_shape.IsInstalled(n) ? m_installedIndex[size_t(n - m_shape.documentFonts - 1)] : -1;
}

// Builds a list of names parallel to the items, with "" for the separator, so that the index found
// is also the list entry. A result of -1 is wxNOT_FOUND, which clears the selection; a box without
// fonts keeps the selection it has.
void CCustFontComboBox::SelectFontByName(const std::string& name) {
  if (m_shape.documentFonts == 0 && m_shape.installedFonts == 0) return;
  std::vector<std::string> names;
  const int first = m_firstItem.empty() ? 0 : 1;
  if (first) names.push_back(m_firstItem.utf8_string());
  for (int i = first; i < m_shape.N() + first; i++) names.push_back(FontName(i));
  SetSelection(FontEntryForName(names, name));
}

void CCustFontComboBox::SelectByText(const wxString& text) {
  if (GetCount() == 0) return;
  if (text.empty() || text == "EditControl") {
    SetSelection(0);
    return;
  }
  SetSelection(FindString(text, true));
}

// With nothing selected the entry is -1, which the shape does not count as a font, so that case
// ends at the first check too.
ZPFont* CCustFontComboBox::GetChosenFont() const {
  const int entry = GetSelection();
  if (!m_pdf || !m_shape.IsFont(ShapeIndex(entry))) return nullptr;
  const std::string name = FontName(entry);
  ZPFont* font = nullptr;
  if (m_shape.IsDocument(ShapeIndex(entry))) {
    font = zpDocGetFontByName(m_pdf, name.c_str(), 0, 0);
    if (!font) {
      // A font added lately that no page uses yet: loaded again from the installed fonts.
      dvkErrorClear();
      int32_t count = 0;
      ZPFontListEntry* installed = InstalledFontList(m_pdf, &count);
      // A document name may carry a subset prefix that the installed name lacks, hence the tidied
      // comparison; the first match is loaded.
      const std::string wanted = TidiedFontName(name);
      for (int32_t k = 0; installed && k < count && !font; k++)
        if (TidiedFontName(installed[k].name) == wanted) font = zpFontListLoadEntry(m_pdf, installed, k, 0);
    }
  } else {
    int32_t count = 0;
    // The list is fetched again, and the index stored at filling time is used on it. That index
    // means the same font only while the list and its filter stay as they were; the count check
    // just keeps it within bounds.
    ZPFontListEntry* installed = InstalledFontList(m_pdf, &count);
    const int k = InstalledIndex(entry);
    if (installed && k >= 0 && k < count) font = zpFontListLoadEntry(m_pdf, installed, k, 0);
  }
  return font;
}

wxCoord CCustFontComboBox::OnMeasureItem(size_t) const { return FromDIP(kItemHeight); }

void CCustFontComboBox::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const {
  // The item can be -1 when nothing is selected, and GetString must not be asked for it.
  if (item < 0 || unsigned(item) >= GetCount()) return;
  const bool selected = (flags & wxODCB_PAINTING_SELECTED) != 0;
  dc.SetTextForeground(wxSystemSettings::GetColour(selected ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_WINDOWTEXT));
  const wxString text = GetString(unsigned(item));
  // Installed fonts show their names in themselves; the rest, and the symbol fonts, in the box's.
  const std::string name = m_shape.IsInstalled(ShapeIndex(item)) ? FontName(item) : std::string();
  const bool symbol = !name.empty() && IsSymbolFontName(name);
  wxFont own = GetFont().IsOk() ? GetFont() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  own.SetPointSize(9);
  wxFont face = own;
  if (!name.empty() && !symbol) {
    wxFont named(wxFontInfo(9).FaceName(wxString::FromUTF8(name.substr(0, 32))));
    if (named.IsOk()) face = named;
  }
  dc.SetFont(face);
  // The character height is that of the font now set in dc, so the font has to be set first. A row
  // of 16 and a height of 12 put the text 2 pixels down.
  const wxCoord y = rect.y + (rect.height - dc.GetCharHeight()) / 2;
  dc.DrawText(text, rect.x + 2, y);
  if (symbol) {
    // Measured while the name's font is still set; after the change to the sample's font the width
    // would be wrong and the gap of 5 pixels with it.
    const wxCoord width = dc.GetTextExtent(text).GetWidth();
    wxFont sample(wxFontInfo(10).FaceName(wxString::FromUTF8(name.substr(0, 32))));
    if (sample.IsOk()) {
      dc.SetFont(sample);
      const std::u16string codes = SymbolFontSample(name);
      wxString shown;
      for (char16_t c : codes) shown += wxUniChar(unsigned(c));
      dc.DrawText(shown, rect.x + 2 + width + 5, rect.y + (rect.height - dc.GetCharHeight()) / 2);
    }
  }
  dc.SetFont(own);
}

// PutRecentFontFirst works on a scratch copy of the texts here, only to tell whether anything
// would change. The real change must keep four things in step: the items, the name vectors, the
// installed indexes and the counts in the shape. With document fonts A, B and installed C, E,
// putting C first gives C, A, B, the separator, E, with counts 3 and 1.
bool CCustFontComboBox::PutFirst(const wxString& name) {
  std::vector<std::string> items;
  for (unsigned i = 0; i < GetCount(); i++) items.push_back(GetString(i).utf8_string());
  const size_t top = m_firstItem.empty() ? 0 : 1;
  const std::string wanted = name.utf8_string();
  if (!PutRecentFontFirst(items, wanted, top)) return false;
  // The name leaves the place it had (an installed font's too) and heads the document section.
  const int shown = FindString(name, true);
  if (shown != wxNOT_FOUND) {
    // Worked out before either count changes, because the index of an installed font depends on
    // documentFonts.
    const int n = ShapeIndex(shown);
    if (m_shape.IsDocument(n)) {
      m_documentNames.erase(m_documentNames.begin() + n);
      m_shape.documentFonts--;
    } else if (m_shape.IsInstalled(n)) {
      const size_t k = size_t(n - m_shape.documentFonts - 1);
      m_installedNames.erase(m_installedNames.begin() + long(k));
      m_installedIndex.erase(m_installedIndex.begin() + long(k));
      m_shape.installedFonts--;
    }
    Delete(unsigned(shown));
  }
  m_documentNames.insert(m_documentNames.begin(), wanted);
  m_shape.documentFonts++;
  if (!m_selectionChars.empty()) m_selectionChars.insert(m_selectionChars.begin(), {});
  Insert(name, unsigned(top));
  return true;
}

void CCustFontComboBox::AddRecentFont(const wxString& name, CCustFontComboBox* second) {
  if (name.empty()) return;
  const unsigned top = m_firstItem.empty() ? 0 : 1;
  // Already first here: nothing at all changes.
  if (!PutFirst(name)) return;
  SetSelection(int(top));
  if (second && second != this) {
    // The result is not needed: the second box selects its top font entry even if the name headed
    // it already. Its index is worked out separately, as only one of the boxes may have a first
    // item.
    second->PutFirst(name);
    second->SetSelection(int(second->m_firstItem.empty() ? 0 : 1));
  }
}
