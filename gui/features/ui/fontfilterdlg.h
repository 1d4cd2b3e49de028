// The "Bookmark Font Filters" dialog: the fonts that automatic bookmarks consider. With filters,
// only text in one of their fonts becomes a bookmark; without, every font counts ("All fonts").
// The list's rules (FontFilterList) are plain so that tests reach them without a display.
#pragma once
#include <string>
#include <vector>

#include "gui/controls/styledwrappers.h"

class wxButton;
class wxListCtrl;
class wxStaticText;
struct DVKDoc;
struct ZPFont;

// The list the dialog shows: the document's filters in their order, or the one entry "All fonts"
// (no font) when there are none, and what the buttons may do.
class FontFilterList {
 public:
  struct Entry {
    std::string name;
    ZPFont* font = nullptr;  // null for "All fonts"; a filter read back by name may have none
    bool isFilter = true;
  };
  // current: the name of the font of the text at the caret (empty for none), and its font.
  FontFilterList(std::vector<Entry> filters, std::string current, ZPFont* currentFont);

  const std::vector<Entry>& Entries() const { return m_entries; }
  const std::string& CurrentName() const { return m_current; }
  // "&Add To Filters": the current font is appended (replacing "All fonts"); a font already
  // listed, no current font or a second addition in one opening does nothing. True when added.
  bool Add();
  // "&Delete": the selected entries go; an empty list shows "All fonts" again. The index to
  // select afterwards (the last removed one's, within the list).
  int Delete(const std::vector<int>& selected);
  bool CanAdd() const;
  // With the selection (its first index, -1 for none): a selected filter can be deleted.
  bool CanDelete(int firstSelected) const;
  // The filters OK stores, in list order.
  std::vector<Entry> Filters() const;

 private:
  void ShowAllFonts();
  std::vector<Entry> m_entries;
  std::string m_current;
  ZPFont* m_currentFont;
  bool m_added = false;
};

// "All fonts" and "<None>" as the dialog shows them.
std::string FontFilterAllFontsText();
std::string FontFilterNoneText();

class CFontFilter : public CBCGPDialogStyled {
 public:
  // doc: the editor document whose filters are edited; current: the font of the text at the caret
  // (null for none) and its name as the font box shows it.
  CFontFilter(DVKDoc* doc, ZPFont* current, const std::string& currentName, wxWindow* parent);
  virtual bool OnInitDialog();
  int DoModal() override;
  // OK: the document's filters become the list's.
  void OnOK();
  void OnAddToFilters();
  void OnDeleteFilters();
  void UpdateButtons();
  void FillFilterList();

  wxListCtrl* GetList() const { return m_pList; }
  wxButton* GetAddButton() const { return m_pAdd; }
  wxButton* GetDeleteButton() const { return m_pDelete; }
  wxStaticText* GetCurrentLabel() const { return m_pCurrent; }
  FontFilterList& Rules() { return m_rules; }

 private:
  std::vector<int> Selected() const;
  DVKDoc* m_pDoc;
  FontFilterList m_rules;
  wxListCtrl* m_pList = nullptr;
  wxButton* m_pAdd = nullptr;
  wxButton* m_pDelete = nullptr;
  wxStaticText* m_pCurrent = nullptr;
};
