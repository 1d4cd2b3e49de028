// The Problem Report dialog: the findings of a preflight of the active document, one problem at a
// time, with the kind of object, the problem and the page; the view goes to the page of each. Three
// boxes choose which kinds are shown (colour spaces, low resolution, overset text); other kinds
// always are. Before a save, "Save Anyway..." lets the save go on.
#pragma once
#include <cstdint>

#include "gui/controls/styledwrappers.h"

class COrvaloUnekView;
class wxButton;
class wxCheckBox;
class wxStaticText;
struct ZPFlightCheck;
struct ZPFlightCheckItem;

class CFlightCheckDialog : public CBCGPDialogStyled {
 public:
  enum { SHOWN_KINDS = 3 };

  explicit CFlightCheckDialog(wxWindow* parent);
  ~CFlightCheckDialog() override;

  // The view whose document was checked and the results, which the dialog owns from now on. With
  // showFirst the first problem is shown as the dialog opens.
  void SetResults(COrvaloUnekView* view, ZPFlightCheck* results, bool showFirst = true);
  // -1 leaves the kind's box as it is, 0 clears it, 1 checks it when the dialog shows.
  void SetShowState(int kind, int state);

  // IDOK for "Save Anyway...", IDCANCEL for "OK" (and when nobody can answer).
  int DoModal() override;

  void OnShowWindow();
  // Shows the next problem of a shown kind and takes the view to it; false at the end of the list
  // (after saying so; the next call starts from the first problem again).
  bool OnShowNextProblem();
  void OnOK();
  void OnCancel();

  bool IsKindShown(int32_t kind) const;
  int32_t GetCurrentIndex() const { return m_nIndex; }
  int GetShownNumber() const { return m_nNumber; }
  wxCheckBox* GetKindBox(int kind) const { return m_pBoxes[kind]; }
  wxStaticText* GetCountText(int kind) const { return m_pCounts[kind]; }
  wxStaticText* GetProblemText() const { return m_pProblem; }
  wxStaticText* GetObjectTypeText() const { return m_pObjectType; }
  wxStaticText* GetPageText() const { return m_pPage; }
  wxButton* GetSaveAnywayButton() const { return m_pSaveAnyway; }

 private:
  bool FindNextShown();
  void ShowItem();
  void ApplyShowStates();
  void TakeViewToItem(const ZPFlightCheckItem* item);
  void FreeResults();

  COrvaloUnekView* m_pView = nullptr;
  ZPFlightCheck* m_pResults = nullptr;
  const ZPFlightCheckItem* m_pItem = nullptr;
  int32_t m_nIndex = -1;
  int m_nNumber = 0;
  int m_states[SHOWN_KINDS] = {-1, -1, -1};
  bool m_bShowFirst = true;
  bool m_bEnded = false;
  bool m_bSelectionTold = false;

  wxCheckBox* m_pBoxes[SHOWN_KINDS] = {};
  wxStaticText* m_pCounts[SHOWN_KINDS] = {};
  wxStaticText* m_pNumber;
  wxStaticText* m_pProblem;
  wxStaticText* m_pObjectType;
  wxStaticText* m_pPage;
  wxButton* m_pSaveAnyway;
};
