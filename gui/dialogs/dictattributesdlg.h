// The Dictionary Attributes dialog: the typed attributes of one dictionary (a page's, a marked
// area's, a text galley's) as Property/Value rows, each edited with a control that fits its kind,
// and written back into the dictionary on OK. The kinds, keys, labels and choices come from the
// product configuration's Attributes section; an object without a dictionary gets one made from
// the definition of its kind.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gui/controls/styledwrappers.h"

class COrvaloUnekView;
class wxChoice;
class wxListCtrl;
class wxStaticText;
class wxTextCtrl;
struct EZXml;
struct ZPDict;
struct ZPDictAttrib;
struct ZPDoc;
struct ZPVisual;

class DictAttributesDlg : public CBCGPDialogStyled {
 public:
  // kindName: "PageAttributes", "AreaAttributes" or "GalleyAttributes". dict may be NULL: one is
  // made from the kind's definition. The view's document is marked modified on OK.
  DictAttributesDlg(ZPDoc* doc, ZPDict* dict, ZPVisual* visual, const char* kindName, COrvaloUnekView* view,
                    const wxString& caption, wxWindow* parent = nullptr);
  ~DictAttributesDlg() override;

  // IDOK when OK ended the dialog and the values were written; IDCANCEL otherwise (also when the
  // attributes cannot be read, after saying why).
  int DoModal() override;

  bool OnInitDialog();
  // Shows the attribute of a list row in the editor controls.
  void ShowRow(int row);
  // Takes the visible editor's value into the current row. With complain, a value that does not
  // suit the row's kind is refused aloud and the editor shows the row's value again; without, it is
  // left for the user to finish typing. False when the value was refused.
  bool ApplyValue(bool complain);
  bool OnOK();
  void OnCancel();

  ZPDict* GetDict() const { return m_pDict; }
  wxListCtrl* GetList() const { return m_pList; }
  wxTextCtrl* GetEdit() const { return m_pEdit; }
  wxChoice* GetBoolList() const { return m_pBool; }
  wxChoice* GetChoiceList() const { return m_pChoices; }
  wxStaticText* GetPropertyLabel() const { return m_pProperty; }
  int GetCurrentRow() const { return m_nRow; }

 private:
  bool LoadValidTypes();
  bool LoadAttributes(const char* typeName);
  int CreateAttributesDict();
  void FreeAttributes();
  int AttributeOfRow(int row) const;
  void SetRowValue(int row, const wxString& text);

  ZPDoc* m_pDoc;
  ZPDict* m_pDict;
  ZPVisual* m_pVisual;
  std::string m_kindName;
  COrvaloUnekView* m_pView;
  wxString m_caption;
  EZXml* m_pDefinitions;
  ZPDictAttrib* m_pAttribs = nullptr;
  int32_t m_nCount = 0;
  const char** m_pTypes = nullptr;
  int32_t m_nTypes = 0;
  std::vector<int> m_rows;  // the attribute of each list row (entries without a label have none)
  int m_nRow = 0;
  wxString m_true = "True";
  wxString m_false = "False";
  bool m_bEnded = false;

  wxListCtrl* m_pList;
  wxStaticText* m_pProperty;
  wxTextCtrl* m_pEdit;
  wxChoice* m_pBool;
  wxChoice* m_pChoices;
};
