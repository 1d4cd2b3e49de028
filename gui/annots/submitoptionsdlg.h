// The "Submit Form Options" dialog of a push button's SubmitForm action: the target address, the
// data format and which fields are sent. The Action page of the field's properties opens it and
// writes the action from its results.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "annots/zpformaction.h"

#include "gui/controls/styledwrappers.h"

class wxButton;
class wxCommandEvent;
class wxRadioButton;
class wxTextCtrl;
struct ZPAcroForm;
struct ZPDoc;

class SubmitOptions : public CBCGPDialogStyled {
 public:
  // list (count entries, exclude its Include/Exclude flag) is the creator's field list: the fields
  // chosen so far; it stays the creator's. The URL and format start as the widget's action has them.
  SubmitOptions(ZPDoc* doc, ZPAcroForm* field, const ZPFieldListEntry* list, int32_t count, int32_t exclude,
                wxWindow* parent = nullptr);
  ~SubmitOptions() override;
  // IDOK or IDCANCEL; after OK the results below hold the dialog's choices.
  int DoModal() override;

  // The chosen fields (null and 0 when none were chosen in the dialog); the caller owns the list
  // after this (free with free). The creator's list stands when the chooser never ran.
  ZPFieldListEntry* GetChosenFields(int32_t* count);
  // Whether the creator's list still stands (the chooser was not run with OK).
  bool KeepsCreatorList() const { return m_pList != nullptr; }

  std::string m_strURL;       // UTF-8
  bool m_bAllFields = true;   // every field is sent
  int32_t m_nFormat = 1;      // ZPSUBMIT_*

  // The controls, for the Action page's tests.
  wxTextCtrl* GetURLEdit() const { return m_pURL; }
  wxRadioButton* GetFormatButton(int32_t format) const;
  wxRadioButton* GetAllButton() const { return m_pAll; }
  wxRadioButton* GetOnlyButton() const { return m_pOnly; }
  wxButton* GetChooseButton() const { return m_pChoose; }
  // The rules of the buttons, as their clicks run them.
  void OnFormat(int32_t format);
  void OnAll();
  void OnOnly();
  void OnChoose();

 private:
  void InitFromAction();
  // The results from the controls.
  void ReadResults();
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);

  ZPDoc* m_pDoc;
  ZPAcroForm* m_pField;
  const ZPFieldListEntry* m_pList;  // the creator's, not owned; null once the chooser replaced it
  int32_t m_nListCount;
  int32_t m_nExclude;
  ZPFieldListEntry* m_pChosen = nullptr;  // owned until taken
  int32_t m_nChosenCount = 0;
  bool m_bEnded = false;  // the shown dialog's OK read the results

  wxTextCtrl* m_pURL = nullptr;
  wxRadioButton* m_pFormats[4] = {};  // FDF, XFDF, HTML, PDF
  wxRadioButton* m_pAll = nullptr;
  wxRadioButton* m_pOnly = nullptr;
  wxButton* m_pChoose = nullptr;
};

// What the dialog hands back after OK.
struct SubmitOptionsChoice {
  int32_t format = 1;        // ZPSUBMIT_*
  std::string url;           // UTF-8
  bool allFields = true;     // every field is sent; fields is empty
  std::vector<ZPFieldListEntry> fields;  // otherwise the fields to send
};
// Runs the dialog for the action with its current list (list, count, exclude as the constructor
// takes them; the caller lets the view skip its paints around it); after OK *out holds the
// choices, a list that left fields out turned into the fields sent. IDOK or IDCANCEL.
int RunSubmitOptions(ZPDoc* doc, ZPAcroForm* field, const ZPFieldListEntry* list, int32_t count, int32_t exclude,
                     SubmitOptionsChoice* out);
