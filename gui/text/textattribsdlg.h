// "Tag (for field replacement)": the selected text of the in-place editor becomes a named text
// field, so that field replacement can later put other text in its place, with how that text
// reflows, aligns, changes case, spaces its letters and behaves when empty. The field's settings
// are a Field dictionary of the document; the characters carry its id. Everything done while the
// dialog is open undoes as one step "TextAttribs"; Cancel takes back what the apply button did.
// The rules of the controls are plain functions, so that tests reach them without a display.
#pragma once
#include <cstdint>
#include <string>

#include <wx/string.h>

#include "gui/controls/styledwrappers.h"

class COrvaloUnekView;
class CTextEditor;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;
struct ZPDict;
struct ZPTLSelect;

// ---- Rules (no display) ----------------------------------------------------------------------------

// The field name proposed for selected text: soft hyphens left out, cut to 25 characters, white
// space at both ends stripped.
std::u16string ProposedFieldName(const std::u16string& selected);

// The lists: reflow items 0 "New Text Only" ("Text"), 1 "Containing Line" ("Line"), 2
// "Containing Paragraph" ("Para"); case 0 None, 1 Upper, 2 Lower; control 0 None, 1 DeletePara;
// field type 0 Single, 1 Multiple.
int ReflowItemOfName(const char* name);
const char* ReflowNameOfItem(int item);
int CaseItemOfName(const char* name);
const char* CaseNameOfItem(int item);
int ControlItemOfName(const char* name);
const char* ControlNameOfItem(int item);
int FieldTypeItemOfName(const char* name, int defaultItem);
const char* FieldTypeNameOfItem(int item);

// Alignment codes: 0 Auto, 'L', 'C', 'R', 'F'. The item of the list that the reflow item shows (the
// five-item list for Containing Line, the three-item list otherwise), and the code that OK stores
// from the lists (Containing Paragraph always Auto).
int AlignItemOfCode(int reflowItem, int code);
int AlignCodeOfItems(int reflowItem, int lineItem, int textItem);
// The stored name of a code: "Auto", "Start", "Center", "End", "Justify" (Auto for others).
const char* AlignNameOfCode(int code);
// Which alignment list shows and which is enabled for a reflow item.
struct AlignListsShown {
  bool lineShown = false, lineEnabled = false, textShown = false, textEnabled = false;
};
AlignListsShown AlignListsFor(int reflowItem);

// The letter spacing the dialog starts with: a field's "LetterSpace" (chosen "Set to:" when not 0),
// else the selection's common spacing, or its mean where that is 0 or not common ("Set to:" above
// 50); without either, 0 and "Reset".
struct LetterSpacingStart {
  int value = 0;
  bool set = false;
};
LetterSpacingStart LetterSpacingStartFor(bool hasField, int fieldValue, bool hasSelection, bool commonKnown,
                                         float common, bool meanKnown, float mean);

// ---- The dialog ------------------------------------------------------------------------------------

class CTextAttribsDlg : public CBCGPDialogStyled {
 public:
  explicit CTextAttribsDlg(COrvaloUnekView* view);
  ~CTextAttribsDlg() override;
  int DoModal() override;

  void OnOK();
  void OnCancel();
  void OnRemove();
  // The apply button: the letter spacing of the edit on the selection at once.
  void OnApplySpacing();
  void OnReflowChanged();
  // OK follows the field name.
  void UpdateOK();

  ZPDict* GetFieldDict() const { return m_pField; }
  wxTextCtrl* GetNameEdit() const { return m_pName; }
  wxChoice* GetReflowList() const { return m_pReflow; }
  wxChoice* GetLineAlignList() const { return m_pAlignLine; }
  wxChoice* GetTextAlignList() const { return m_pAlignText; }
  wxButton* GetOKButton() const { return m_pOK; }
  wxButton* GetRemoveButton() const { return m_pRemove; }
  wxTextCtrl* GetSpacingEdit() const { return m_pSpacing; }
  wxRadioButton* GetSetToButton() const { return m_pSetTo; }

 private:
  void Build();
  void Init();
  // The undo group of the dialog closed; with takeBack its records undone.
  void CloseUndoGroup(bool takeBack);
  void Finish(int code);
  // OK's work: the field's settings stored and the selection tagged; false when no field could
  // be made (the dialog stays open).
  bool Apply();
  ZPTLSelect* Selection();

  COrvaloUnekView* m_pView = nullptr;
  CTextEditor* m_pEditor = nullptr;
  ZPDict* m_pField = nullptr;
  int m_nAlign = 'L';
  int m_nFieldType = 1;
  bool m_bGrouped = false;
  bool m_bDone = false;  // OK, Remove or Cancel has done its work
  wxTextCtrl* m_pName = nullptr;
  wxTextCtrl* m_pDescription = nullptr;
  wxChoice* m_pReflow = nullptr;
  wxChoice* m_pAlignLine = nullptr;
  wxChoice* m_pAlignText = nullptr;
  wxRadioButton* m_pReset = nullptr;
  wxRadioButton* m_pSetTo = nullptr;
  wxTextCtrl* m_pSpacing = nullptr;
  wxButton* m_pApply = nullptr;
  wxChoice* m_pControl = nullptr;
  wxChoice* m_pFieldTypeList = nullptr;
  wxChoice* m_pCase = nullptr;
  wxCheckBox* m_pRepeatable = nullptr;
  wxButton* m_pOK = nullptr;
  wxButton* m_pRemove = nullptr;
};
