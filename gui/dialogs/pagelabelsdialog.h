// The page labels dialog: lists the page-label ranges of a PDF document and adds, replaces or
// deletes them. Every change is made at once in the document; the caller learns from the changed
// flag whether anything was.
#pragma once
#include <cstdint>

#include "platform/gui/dialog.h"

class wxButton;
class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;
struct ZPDoc;

// The style choice's index of a label style name ("D", "R", "r", "A", "a"; none is 0, anything else
// shows as decimal) and back (NULL for 0 and indexes outside the list).
int PageLabelStyleIndex(const char* style);
const char* PageLabelStyleName(int index);

class CPageLabels : public CDialog {
 public:
  CPageLabels(ZPDoc* doc, wxWindow* parent);
  // The current page (0-based): proposed as the start page of a new range.
  void SetCurPage(int32_t page);
  // "&Close" ends the dialog with IDOK; whether anything was changed is IsChanged.
  int DoModal() override;
  bool IsChanged() const { return m_nChanged != 0; }

  // Adds (or replaces) the range the fields describe; a start page outside the document shows
  // "Please enter a valid page range" and changes nothing. False then.
  bool OnAdd();
  // Deletes the selected range; nothing without a selection.
  void OnDelete();
  // Selects a row of the list and shows its range in the fields (-1: none).
  void SelectRow(long row);

  wxListCtrl* GetList() const { return m_pList; }
  wxTextCtrl* GetStartPageEdit() const { return m_pStartPage; }
  wxTextCtrl* GetPrefixEdit() const { return m_pPrefix; }
  wxTextCtrl* GetStartNumberEdit() const { return m_pStartNumber; }
  wxChoice* GetStyleChoice() const { return m_pStyle; }
  wxButton* GetAddButton() const { return m_pAdd; }
  wxButton* GetDeleteButton() const { return m_pDelete; }

 private:
  void FillList();
  void OnSelectionChanged(wxListEvent& event);

  ZPDoc* m_pDoc;
  int32_t m_nChanged = 0;
  int32_t m_nCurPage = 0;
  int32_t m_nPageCount = 0;
  wxListCtrl* m_pList = nullptr;
  wxTextCtrl* m_pStartPage = nullptr;
  wxStaticText* m_pCount = nullptr;
  wxTextCtrl* m_pPrefix = nullptr;
  wxTextCtrl* m_pStartNumber = nullptr;
  wxChoice* m_pStyle = nullptr;
  wxButton* m_pAdd = nullptr;
  wxButton* m_pDelete = nullptr;
};
