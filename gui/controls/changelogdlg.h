// The change log of a document: who changed which pages when, as the document's change records
// hold it, newest first, and which editor saved it last.
#pragma once
#include <vector>

#include <wx/string.h>

#include "gui/controls/styledwrappers.h"

struct ZPDoc;
class wxStaticText;
class wxTextCtrl;

struct ChangeLogRow {
  wxString date;
  wxString user;
  wxString pages;
};

// The list's rows: one per change record, the last record first; a document without records gives
// the one row "Never edited by ..." (its date column holds the text, the others are empty).
std::vector<ChangeLogRow> ChangeLogRows(ZPDoc* doc);
// "NAME VERSION, PLATFORM" of the editor that saved the document last; empty when the document
// does not name one.
wxString ChangeLogEditorText(ZPDoc* doc);

// The dialog's place is kept under the name "ChangeLog": the caller restores it.
class CChangeLog : public CBCGPDialogStyled {
 public:
  CChangeLog(ZPDoc* doc, wxWindow* parent);
  wxListCtrl* GetList() const { return m_pList; }
  // The "Last modified using:" field; hidden when the document names no editor.
  wxTextCtrl* GetEditorField() const { return m_pEditor; }

 private:
  void OnHelp();

  ZPDoc* m_pDoc;
  wxListCtrl* m_pList = nullptr;
  wxStaticText* m_pEditorLabel = nullptr;
  wxTextCtrl* m_pEditor = nullptr;
};
