// The "Delete Article Thread" dialog: what to delete of an article thread when the user deletes a
// bead with the article tool (this bead, beads by number, the beads on some pages, or the thread).
#pragma once
#include <cstdint>

#include "gui/controls/styledwrappers.h"

class wxButton;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;
struct ZPDict;
struct ZPDoc;

class CArticleDeleteDialog : public CBCGPDialogStyled {
 public:
  // The choices, as GetMode answers them.
  enum { kNone = 0, kThisBead = 1, kBeadIds = 2, kBeadPages = 3, kEntireThread = 4 };

  explicit CArticleDeleteDialog(wxWindow* parent = nullptr);
  void SetBead(ZPDoc* doc, ZPDict* thread, ZPDict* bead);

  // Each radio's click: sets the mode and which number fields can be typed in.
  virtual void OnThisBead();
  virtual void OnBeadIds();
  virtual void OnBeadPages();
  virtual void OnEntireThread();

  // Fills the fields from the thread and the bead, and checks the first choice that applies.
  virtual bool OnInitDialog();
  // Reads the chosen range: false, with the reason shown, for a range outside the thread or the
  // document (the dialog stays open). A bead range covering every bead becomes the entire thread.
  bool OnOK();
  bool TransferDataFromWindow() override { return OnOK(); }
  int DoModal() override;

  int GetMode() const { return m_nMode; }
  // The chosen ranges, 0-based.
  int32_t GetFirstBead() const { return m_nFirstBead; }
  int32_t GetLastBead() const { return m_nLastBead; }
  int32_t GetFirstPage() const { return m_nFirstPage; }
  int32_t GetLastPage() const { return m_nLastPage; }

  wxRadioButton* GetRadio(int mode) const { return mode >= 1 && mode <= 4 ? m_pRadio[mode - 1] : nullptr; }
  wxTextCtrl* GetBeadEdit(int which) const { return m_pBeadEdit[which ? 1 : 0]; }
  wxTextCtrl* GetPageEdit(int which) const { return m_pPageEdit[which ? 1 : 0]; }
  wxStaticText* GetThreadLabel() const { return m_pThreadLabel; }

 private:
  void EnableEdits(bool beads, bool pages);

  ZPDoc* m_pDoc = nullptr;
  ZPDict* m_pThread = nullptr;
  ZPDict* m_pBead = nullptr;
  int32_t m_nFirstPage = 0, m_nLastPage = 0;
  int32_t m_nFirstBead = 0, m_nLastBead = 0;
  int m_nMode = kNone;
  int32_t m_nBeadCount = 0, m_nPageCount = 0;

  wxStaticText* m_pThreadLabel = nullptr;
  wxRadioButton* m_pRadio[4] = {};
  wxTextCtrl* m_pBeadEdit[2] = {};
  wxTextCtrl* m_pPageEdit[2] = {};
  wxStaticText* m_pBeadCount = nullptr;
  wxStaticText* m_pPageCount = nullptr;
};
