// "Document Fonts": every font of the active document with its name, type, the program that draws
// it, whether it maps to Unicode and its glyph count. From a selected row the user goes on to replace
// the font throughout the document (the frame's replace-font dialog) or to remap its encoding.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "gui/controls/styledwrappers.h"

class ViewHost;
class wxButton;
class wxStaticText;
struct ZPDoc;

// One row of the list: the columns in order (column 0, the name after its subset tag, stays hidden).
struct DocFontRow {
  std::string bareName, name, type, actual, unicode, glyphs;
};
// The document's fonts as the list shows them; examining (may be empty) is told n (from 1) of count
// before each font is asked for its facts.
std::vector<DocFontRow> DocumentFontRows(ZPDoc* pdf, const std::function<void(int, int)>& examining = {});
// "&Replace..." is enabled exactly when the item is a row of the list and it became selected.
bool DocFontsReplaceEnabled(long item, long fontCount, bool selected);
// The list's width: 4, the columns from 1 on, and a vertical scroll bar's width with more than ten
// fonts.
int DocFontsListWidth(const std::vector<int>& visibleColumnWidths, long fontCount, int scrollBarWidth);

class CDocumentFonts : public CBCGPDialogStyled {
 public:
  enum { COLUMN_COUNT = 6 };
  // charMapAllowed shows "Re&map...".
  CDocumentFonts(wxWindow* parent, bool charMapAllowed);
  bool OnInitDialog();
  int DoModal() override;

  void OnItemChanged(long item, bool selected);
  // Ends with OK and opens the frame's replace-font dialog on the selected font.
  void OnReplace();
  // Ends with Cancel and opens the font's encoding for remapping.
  void OnRemap();

  CBCGPListCtrlStyled* GetList() const { return m_pList; }
  wxStaticText* GetCountText() const { return m_pCount; }
  wxButton* GetReplaceButton() const { return m_pReplace; }
  wxButton* GetRemapButton() const { return m_pRemap; }
  long GetFontCount() const { return m_nFontCount; }
  // Column col of the selected row; empty without one.
  std::string SelectedColumn(int col) const;

 private:
  void FillList(ZPDoc* pdf);
  void FitColumns();
  void FitDialog();
  void End(int id);

  bool m_bCharMap;
  CBCGPListCtrlStyled* m_pList = nullptr;
  wxStaticText* m_pCount = nullptr;
  wxButton* m_pReplace = nullptr;
  wxButton* m_pRemap = nullptr;
  wxButton* m_pOK = nullptr;
  long m_nFontCount = 0;
};
