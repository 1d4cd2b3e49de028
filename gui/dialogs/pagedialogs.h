// The page dialogs: plain dialogs that collect a page range (and what else a page command needs)
// and hand it to the view's page operations on OK. Their fields are ordinary controls in tab order:
// the page range first, then the command's own fields.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/dialog.h"

class COrvaloUnekView;
class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;
struct ZPDoc;
struct ZPRect;

// Reads a page range typed by the user: 1-based numbers and runs ("2-3", "1,3-4", " 5 "), commas
// between the items. The 0-based indexes in ascending order, each once. False, with pages empty,
// for text that is not such a list, a run that goes down, or a page outside 1..pageCount.
bool ParsePageRange(const std::string& text, int32_t pageCount, std::vector<int32_t>* pages);

// A dialog with a page range field, preset to the view's current page. OK reads the range; a range
// that cannot be read shows why and the dialog stays open. After OK the command's work runs.
class PageRangeDialog : public CDialog {
 public:
  PageRangeDialog(wxWindow* parent, COrvaloUnekView* view, const wxString& title);
  // The modal run (or the test hook); on IDOK the fields are read once more and the work runs.
  // IDCANCEL when the fields cannot be read.
  int DoModal() override;
  bool TransferDataFromWindow() override;

  wxTextCtrl* GetRangeEdit() const { return m_pRange; }
  // The pages read by the last TransferDataFromWindow.
  const std::vector<int32_t>& GetPages() const { return m_pages; }

 protected:
  // Adds the dialog's own fields below the range (called by the subclasses' constructors) and
  // finishes the layout with the OK and Cancel buttons.
  wxWindow* Body() const { return m_pBody; }
  void Finish();
  // The command's own fields, read after the range; false with a message shown when they are wrong.
  virtual bool ReadFields() { return true; }
  // The command's work on the pages read.
  virtual void Apply() = 0;
  // A message about the fields (a message box; the test hook sees it).
  static void Complain(const wxString& text);

  COrvaloUnekView* m_pView;
  int32_t m_nPageCount = 0;

 private:
  wxWindow* m_pBody = nullptr;
  wxTextCtrl* m_pRange = nullptr;
  std::vector<int32_t> m_pages;
};

// Deletes the pages of the range.
class DeletePageDialog : public PageRangeDialog {
 public:
  DeletePageDialog(wxWindow* parent, COrvaloUnekView* view);

 protected:
  void Apply() override;
};

// Turns the pages of the range: "&Clockwise 90" (turn 1), "&Anti-Clockwise 90" (turn 0) or a half
// turn (turn 2), preset by the command.
class RotatePageDialog : public PageRangeDialog {
 public:
  RotatePageDialog(wxWindow* parent, COrvaloUnekView* view, int turn);
  int GetTurn() const;

 protected:
  void Apply() override;

 private:
  wxRadioButton* m_pClockwise = nullptr;
  wxRadioButton* m_pAntiClockwise = nullptr;
  wxRadioButton* m_pHalf = nullptr;
};

// Writes the pages of the range into a new PDF file (".pdf" added when the name lacks it); an
// existing file is replaced only when the user agrees. The proposed name is the document's base name
// with "-%03d.pdf" (one page) or "-%03d-%03d.pdf" (a run) in the document's folder.
class ExtractPageDialog : public PageRangeDialog {
 public:
  ExtractPageDialog(wxWindow* parent, COrvaloUnekView* view);
  wxTextCtrl* GetFileEdit() const { return m_pFile; }

 protected:
  bool ReadFields() override;
  void Apply() override;

 private:
  void ProposeName();
  wxTextCtrl* m_pFile = nullptr;
  std::string m_path;
};

// Moves a run of pages (the range must be one run) before or after a target page.
class ReorderPageDialog : public PageRangeDialog {
 public:
  ReorderPageDialog(wxWindow* parent, COrvaloUnekView* view, ZPDoc* pdf, int32_t pageCount, int32_t current);

 protected:
  bool ReadFields() override;
  void Apply() override;

 private:
  ZPDoc* m_pPdf;
  wxTextCtrl* m_pTarget = nullptr;
  wxRadioButton* m_pBefore = nullptr;
  wxRadioButton* m_pAfter = nullptr;
  int32_t m_nTarget = 0;
};

// Mode 1 removes the crop of the pages of the range, mode 2 crops them to their content.
class CropPageDialog : public PageRangeDialog {
 public:
  CropPageDialog(wxWindow* parent, COrvaloUnekView* view, int mode);
  int GetMode() const { return m_nMode; }

 protected:
  void Apply() override;

 private:
  int m_nMode;
};

// The margins dialog, four distances in points (left, top, right, bottom). In crop mode (1) it crops
// the pages of the range by them, taken from each page's CropBox. In margins mode (0) it opens with
// the current page's margin widths and stores the distances as the margins of every page of the
// range (measured inward from the CropBox); the document is then modified. In crop mode a crop
// rectangle (the current page's own coordinates, as the crop tool gives it) presets the margins
// that cut the current page to it, within its CropBox, and the dialog says which rectangle it got.
class Margin : public PageRangeDialog {
 public:
  Margin(wxWindow* parent, COrvaloUnekView* view, int mode, const ZPRect* cropRect = nullptr);
  int GetMode() const { return m_nMode; }
  // The margins (left, top, right, bottom; points) that cut box to rect, rect first clipped to
  // box (both own coordinates, y up); false, margins untouched, when rect leaves nothing of box.
  static bool MarginsForRect(const ZPRect& box, const ZPRect& rect, float margins[4]);
  // Presets the margins (points).
  void SetMargins(float left, float top, float right, float bottom);

 protected:
  bool ReadFields() override;
  void Apply() override;

 private:
  void ApplyMargins(ZPDoc* pdf);
  int m_nMode;
  wxTextCtrl* m_pEdits[4] = {};
  float m_margins[4] = {};
};
