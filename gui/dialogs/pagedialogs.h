// The page dialogs: plain dialogs that collect a page range (and what else a page command needs)
// and hand it to the view's page operations on OK. Their fields are ordinary controls in tab order:
// the page range first, then the command's own fields.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "platform/gui/dialog.h"

class COrvaloUnekView;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxSizer;
class wxStaticText;
class wxTextCtrl;
struct ZPDoc;
struct ZPRect;

// Reads a page list typed by the user: 1-based numbers and runs ("2-3", "1,3-4", " 5 "), commas
// between the items. The 0-based indexes in ascending order, each once. False, with pages empty,
// for text that is not such a list, a run that goes down, or a page outside 1..pageCount.
bool ParsePageRange(const std::string& text, int32_t pageCount, std::vector<int32_t>* pages);

// The range a page dialog proposes: the first and last page (0-based) selected in the shown
// thumbnail pane when they are among pageCount pages, else the current page twice.
std::pair<int32_t, int32_t> ProposedPages(int32_t current, int32_t pageCount);

// A dialog that asks for a page range of the active document: the current page, all pages, or the
// pages "from" to "to", optionally restricted to even or odd page numbers. Each subclass says which
// of these choices it offers. OK reads the range; a range that cannot be read says "Please enter a
// valid page range" (core error 19 "Page Range") and the dialog stays open. After OK the command's
// work runs on the pages chosen.
class PageRangeDialog : public CDialog {
 public:
  enum : unsigned {
    RANGE_CURRENT = 1,   // "&Current page"
    RANGE_ALL = 2,       // "&All Pages"
    RANGE_RESTRICT = 4,  // "&Restrict to:" even and odd pages
    // A typed page list ("1,3-4") in one field instead of the choices above, for dialogs that keep
    // their own radios and fill the list from them (GetRangeEdit).
    RANGE_TYPED = 8,
    // No range at all: the dialog's own fields say where its work goes (blank pages).
    RANGE_NONE = 16,
  };
  PageRangeDialog(wxWindow* parent, COrvaloUnekView* view, const wxString& title, unsigned choices = RANGE_TYPED);
  // The modal run (or the test hook); on IDOK the fields are read once more and the work runs.
  // IDCANCEL when the fields cannot be read.
  int DoModal() override;
  bool TransferDataFromWindow() override;

  wxTextCtrl* GetRangeEdit() const { return m_pRange; }  // RANGE_TYPED only
  wxTextCtrl* GetFirstEdit() const { return m_pFirst; }
  wxTextCtrl* GetLastEdit() const { return m_pLast; }
  wxRadioButton* GetCurrentRadio() const { return m_pCurrent; }
  wxRadioButton* GetAllRadio() const { return m_pAll; }
  wxRadioButton* GetRangeRadio() const { return m_pRangeRadio; }
  wxChoice* GetRestrictChoice() const { return m_pRestrict; }
  // Chooses "&Page:" with first..last (1-based) and a restriction, as the user does.
  void SetRange(int32_t first, int32_t last, int restriction = 0);
  // The pages read by the last TransferDataFromWindow.
  const std::vector<int32_t>& GetPages() const { return m_pages; }
  // The range read (1-based, last the page count for all pages) and its restriction; false after
  // telling the user why it cannot be read.
  bool GetPageRange(int32_t* first, int32_t* last, int* restriction);
  // Set by the last GetPageRange when the range is 1 to the page count, typed, without restriction.
  bool IsWholeDocument() const { return m_bWholeDocument; }
  int32_t GetPageCount() const { return m_nPageCount; }

  // The radios' enabling.
  void OnCurrentPage();
  void OnAllPages();
  void OnPageRange();

 protected:
  wxWindow* Body() const { return m_pBody; }
  // The dialog's window placement is restored under placeName when it opens and saved there when
  // it closes; a help topic gets a "&Help" button (added by Finish). Before Finish.
  void SetPlaceAndHelp(const char* placeName, const char* helpTopic);
  // Finishes the layout with the Help (when there is a topic), OK and Cancel buttons.
  void Finish();
  // The command's own fields, read after the range; false with a message shown when they are wrong.
  virtual bool ReadFields() { return true; }
  // The command's work on the pages read.
  virtual void Apply() = 0;
  // A message about the fields (a message box; the test hook sees it).
  static void Complain(const wxString& text);
  // "Please enter a valid page range", with core error 19 "Page Range" recorded.
  static void ComplainRange();
  // The range's pages are those of another document (a file to insert from): count pages, 1 to
  // count proposed, "All Pages" checked when offered.
  void SetRangePageCount(int32_t count);
  // Where pages go among targetCount pages: the placement list "After"/"Before" and the radios
  // "&First page", "&Last page" and pageLabel with its edit (the current page, checked), with "of
  // targetCount" when showCount; in tab order. ReadPlacement reads them: false after "Please
  // enter a valid page range".
  void AddPlacement(wxSizer* sizer, const wxString& pageLabel, int32_t targetCount, bool showCount);
  bool ReadPlacement();
  // After a good ReadPlacement: the 0-based page the pages go after or before, and which.
  int32_t m_nPosition = 0;
  int m_nPlacement = 0;  // 0 after, 1 before

 public:
  wxChoice* GetPlacementChoice() const { return m_pPlacement; }
  wxRadioButton* GetFirstPageRadio() const { return m_pFirstPage; }
  wxRadioButton* GetLastPageRadio() const { return m_pLastPage; }
  wxRadioButton* GetPositionRadio() const { return m_pPositionRadio; }
  wxTextCtrl* GetPositionEdit() const { return m_pPosition; }
  // "&First page" and "&Last page" close the position edit, the page radio opens it.
  void OnPositionChoice();

 protected:
  // Proposes the range first..last (1-based) and checks "Current page" when it is the current page
  // alone, "All Pages" when it is every page (when offered), "Page:" otherwise.
  void ProposeRange(int32_t first, int32_t last);

  COrvaloUnekView* m_pView;
  int32_t m_nPageCount = 0;
  int32_t m_nCurrent = 0;  // the view's current page, 0-based

 private:
  wxWindow* m_pBody = nullptr;
  wxRadioButton* m_pCurrent = nullptr;
  wxRadioButton* m_pAll = nullptr;
  wxRadioButton* m_pRangeRadio = nullptr;
  wxTextCtrl* m_pFirst = nullptr;
  wxTextCtrl* m_pLast = nullptr;
  wxTextCtrl* m_pRange = nullptr;
  wxChoice* m_pRestrict = nullptr;
  wxStaticText* m_pCountText = nullptr;
  wxChoice* m_pPlacement = nullptr;
  wxRadioButton* m_pFirstPage = nullptr;
  wxRadioButton* m_pLastPage = nullptr;
  wxRadioButton* m_pPositionRadio = nullptr;
  wxTextCtrl* m_pPosition = nullptr;
  int32_t m_nTargetCount = 0;
  bool m_bWholeDocument = false;
  const char* m_placeName = nullptr;
  const char* m_helpTopic = nullptr;
  wxString m_firstShown;  // the first number as last shown, for the one-page range that follows it
  std::vector<int32_t> m_pages;
};

// Deletes the pages of the range.
// There is no "All Pages" choice, and a range that covers every page is refused: a document keeps
// at least one page. The range proposed is the thumbnail pane's selection or the current page.
class DeletePageDialog : public PageRangeDialog {
 public:
  DeletePageDialog(wxWindow* parent, COrvaloUnekView* view);

 protected:
  bool ReadFields() override;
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
// with "-%03d.pdf" (one page) or "-%03d-%03d.pdf" (a run) in the document's folder. With "Save each
// page as a separate PDF" each page goes into a file of its own in the folder of that name. The
// view's ExtractPageList writes them.
class ExtractPageDialog : public PageRangeDialog {
 public:
  ExtractPageDialog(wxWindow* parent, COrvaloUnekView* view);
  wxTextCtrl* GetFileEdit() const { return m_pFile; }
  wxCheckBox* GetEachPageCheck() const { return m_pEachPage; }
  bool EachPage() const;

 protected:
  bool ReadFields() override;
  void Apply() override;

 private:
  void ProposeName();
  wxTextCtrl* m_pFile = nullptr;
  wxCheckBox* m_pEachPage = nullptr;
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
};

// Mode 1 removes the crop of the pages of the range ("Remove Crop"), mode 2 crops them to the
// extent of their content ("Auto Crop"), with "&Set Page Media Box" also setting the MediaBox.
class CropPageDialog : public PageRangeDialog {
 public:
  CropPageDialog(wxWindow* parent, COrvaloUnekView* view, int mode);
  int GetMode() const { return m_nMode; }
  wxCheckBox* GetMediaBoxCheck() const { return m_pMediaBox; }

 protected:
  void Apply() override;

 private:
  int m_nMode;
  wxCheckBox* m_pMediaBox = nullptr;
};

// The margins dialog: four distances (top, left, bottom, right) in the ruler unit. In margins mode
// (0) they are the margin guides measured inward from each page's CropBox, and OK stores them on
// every page of the range; the document is then modified. In crop mode (1, "Crop Pages") they are
// the insets of the CropBox from the MediaBox as the page is shown, and OK crops every page of the
// range to its MediaBox inset by them; a rectangle drawn with the crop tool (the current page's own
// coordinates) presets them.
class Margin : public PageRangeDialog {
 public:
  Margin(wxWindow* parent, COrvaloUnekView* view, int mode, const ZPRect* cropRect = nullptr);
  int GetMode() const { return m_nMode; }
  // The margins (left, top, right, bottom; points) that cut box to rect, rect first clipped to
  // box (both own coordinates, y up); false, margins untouched, when rect leaves nothing of box.
  static bool MarginsForRect(const ZPRect& box, const ZPRect& rect, float margins[4]);
  // Distances (top, left, bottom, right) of a page turned clockwise by quarter quarter-turns: from
  // its own unturned sides to the sides it shows (toShown), or back.
  static void TurnDistances(const float in[4], int quarter, bool toShown, float out[4]);
  // Presets the margins (points), written in the ruler unit as the dialog shows them.
  void SetMargins(float left, float top, float right, float bottom);
  // "Re&set": every distance 0.
  void OnReset();
  // "Tie &values together" set or cleared, as the user does.
  void SetTie(bool on);
  // The edits: 0 "&Top:", 1 "&Left:", 2 "&Bottom:", 3 "Ri&ght:".
  wxTextCtrl* GetEdit(int side) const { return m_pEdits[side]; }
  wxCheckBox* GetTieCheck() const { return m_pTie; }
  // The ruler unit's name and points per unit.
  const char* GetUnitName() const { return m_pUnitName; }
  float GetUnitFactor() const { return m_fFactor; }

 protected:
  bool ReadFields() override;
  void Apply() override;

 private:
  void ApplyMargins(ZPDoc* pdf);
  void ApplyCrop(ZPDoc* pdf);
  void ShowDistances(const float distances[4]);
  void OnEditChanged(int side);
  int m_nMode;
  const char* m_pUnitName = "points";
  float m_fFactor = 1;
  bool m_bTie = false;
  wxTextCtrl* m_pEdits[4] = {};
  wxCheckBox* m_pTie = nullptr;
  float m_distances[4] = {};  // top, left, bottom, right in points
  wxString m_shown[4];        // the fields' texts as written for them
};
