// What to do with PDF files dropped on a page view: "Drag & Drop Single PDF" for one file dropped on
// a loaded document (open it, in this window or a new one, insert it, place one of its pages, or
// compare it), "Drag & Drop" for several files (open them all, join them, make a portfolio, or
// compare a pair). Each dialog performs the choice itself after OK and remembers it.
#pragma once
#include <string>
#include <vector>

#include <wx/string.h>

#include "gui/controls/styledwrappers.h"

class COrvaloUnekView;
class wxRadioButton;
class wxStaticText;

// The single-file choices; also the value the view remembers (any other value preselects opening).
enum DropFileChoice { DROP_FILE_OPEN = 1, DROP_FILE_INSERT = 2, DROP_FILE_PLACE = 3, DROP_FILE_NEW_WINDOW = 4,
                      DROP_FILE_COMPARE = 5 };

// The page count of a PDF file; -1 when it does not open (nothing stays recorded).
int DroppedPdfPageCount(const char* path);

class DropFileDialog : public CBCGPDialogStyled {
 public:
  explicit DropFileDialog(wxWindow* parent = nullptr);
  // owner: the view the dialog is shown for; target: the view that inserts, places or compares;
  // path: the dropped file (UTF-8); remembered: the target's last choice.
  void SetUp(COrvaloUnekView* owner, COrvaloUnekView* target, const std::string& path, int remembered);

  // Disables what cannot be done for this file and this document and checks the remembered
  // choice when it is allowed, else opening.
  virtual bool OnInitDialog();
  // Remembers the checked choice in the target view and performs it: 0, or the error code (shown).
  int OnOK();
  // OnInitDialog, the dialog, and OnOK after OK. IDOK or IDCANCEL.
  int DoModal() override;

  // The checked choice (a DropFileChoice).
  int GetChoice() const;
  wxRadioButton* GetRadio(int choice) const;
  wxStaticText* GetCompareNote() const { return m_pCompareNote; }
  // What OnOK answered; 0 before it ran.
  int GetResult() const { return m_nResult; }

 private:
  COrvaloUnekView* m_pOwner = nullptr;
  COrvaloUnekView* m_pTarget = nullptr;
  std::string m_path;
  int m_nRemembered = 0;
  int m_nResult = 0;
  // In the order shown: open, new window, insert, place, compare.
  wxRadioButton* m_pRadio[5] = {};
  wxStaticText* m_pCompareNote = nullptr;
};

// The radios of the multi-file choice, in the order shown; also the stored "initRadio" value.
enum DropMultiChoice { DROP_MULTI_OPEN_ALL = 0, DROP_MULTI_JOIN = 1, DROP_MULTI_PORTFOLIO = 2,
                       DROP_MULTI_SIDE_BY_SIDE = 3, DROP_MULTI_HIGHLIGHT = 4 };

class DropFileMultiDialog : public CBCGPDialogStyled {
 public:
  DropFileMultiDialog();
  // The view (the dialog asks only whether it holds a document) and the files (UTF-8, in order).
  void SetFiles(COrvaloUnekView* owner, COrvaloUnekView* target, int count, const char* const* paths);

  // Whether the pair may be compared, then the choices that need it disabled and the stored choice
  // checked when it is allowed, else "Open all PDFs".
  virtual bool OnInitDialog();
  // Performs the checked choice and stores it: 0, or the error code (shown).
  int OnOK();
  int DoModal() override;

  int GetChoice() const;
  wxRadioButton* GetRadio(int choice) const { return choice >= 0 && choice < 5 ? m_pRadio[choice] : nullptr; }
  wxStaticText* GetNote(int which) const { return m_pNote[which ? 1 : 0]; }
  bool PairQualifies() const { return m_bPairQualifies; }
  int GetResult() const { return m_nResult; }

 private:
  COrvaloUnekView* m_pTarget = nullptr;
  std::vector<std::string> m_paths;
  bool m_bPairQualifies = false;
  int m_nResult = 0;
  wxRadioButton* m_pRadio[5] = {};
  wxStaticText* m_pNote[2] = {};  // side by side, highlight differences
};
