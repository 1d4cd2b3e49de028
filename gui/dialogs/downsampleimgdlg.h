// "Resample Images": for colour, greyscale and monochrome images each, whether they are touched, a
// resolution limit and the compression they are written with; colour images may become grey and
// image data hidden by clipping may go. OK hands the choices to the page view, which resamples at
// once (the pages of a range, or the selected images), or, in the save form of Save with reduced
// size, starts Save As and resamples every page inside the save. The choices are kept in the
// profile section "Downsample dialog".
#pragma once
#include <cstdint>
#include <vector>

#include "gui/controls/styledwrappers.h"
#include "gui/view/resampleoptions.h"

class COrvaloUnekView;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

// Image kinds of the dialog's groups.
enum : int { RESAMPLE_KIND_COLOUR = 0, RESAMPLE_KIND_GREY = 1, RESAMPLE_KIND_MONO = 2 };

// The dialog's choices as the profile keeps them (section "Downsample dialog").
struct DownsampleSettings {
  int pageRangeRadio = 1;            // 0 current page, 1 all pages, 2 range
  int from = 1, to = 1;
  int toGrey = 0, removeHidden = 0;
  int kind[3] = {1, 1, 1};           // "Colour Images", "Greyscale Images", "Monochrome Images"
  int limit[3] = {1, 1, 1};          // their "Limit to:" boxes
  int dpi[3] = {72, 72, 72};
  int quality[2] = {75, 75};         // colour and greyscale JPEG quality
  int compression[3] = {0, 0, 0};    // the "Format as:" entries
};
// The settings in the profile; a missing value takes its default, and a stored resolution or
// quality of 0 counts as missing.
DownsampleSettings LoadDownsampleSettings();
void SaveDownsampleSettings(const DownsampleSettings& settings);

class DownsampleImgDlg : public CBCGPDialogStyled, public ResampleSaveDialog {
 public:
  DownsampleImgDlg();
  // The view whose document (or selected images) the dialog works on.
  void SetTarget(COrvaloUnekView* view, bool selectedImages);
  // Fills the controls from the profile (DoModal runs it first).
  bool OnInitDialog();
  // IDOK once the choices were applied (or, in the save form, once the document was saved with
  // them); IDCANCEL when the dialog was cancelled. A test's hook that answers OK reaches OnOK here.
  int DoModal() override;
  // Apply-now form: ApplyToPages. Save form: the choices are checked, every page is marked edited
  // and Save As runs, which calls ApplyToPages; a cancelled Save As keeps the dialog open. True
  // when the dialog ended.
  bool OnOK();
  void OnCancel();
  // Reads the choices (unless the save form has read them), stores them, ends the dialog and has
  // the view resample. A choice that cannot be used is shown and the dialog stays open.
  void ApplyToPages() override;
  void SaveSettings();
  // The enabling of every control follows the boxes and lists (run after each click).
  void UpdateEnabling();

  int32_t m_bApplyNow = 1;
  int32_t m_bSelectedImages = 0;

  // Controls (tests fill them as a person would).
  wxCheckBox* GetKindCheck(int kind) const { return m_pKind[kind]; }
  wxCheckBox* GetLimitCheck(int kind) const { return m_pLimit[kind]; }
  wxTextCtrl* GetResolutionEdit(int kind) const { return m_pDpi[kind]; }
  wxChoice* GetFormatList(int kind) const { return m_pFormat[kind]; }
  wxTextCtrl* GetQualityEdit(int kind) const { return kind < 2 ? m_pQuality[kind] : nullptr; }
  wxCheckBox* GetToGreyCheck() const { return m_pToGrey; }
  wxCheckBox* GetRemoveHiddenCheck() const { return m_pRemoveHidden; }
  // 0 current page, 1 all pages, 2 range.
  wxRadioButton* GetRangeRadio(int which) const { return m_pRadio[which]; }
  wxTextCtrl* GetFirstPageEdit() const { return m_pFirst; }
  wxTextCtrl* GetLastPageEdit() const { return m_pLast; }
  // The last choices read (the pages point into the dialog).
  const ResampleOptions& GetOptions() const { return m_options; }

 private:
  void BuildKindGroup(wxSizer* column, int kind);
  void BuildRangeGroup(wxSizer* column);
  // The page range of the controls (1-based first and last); false after telling the user.
  bool GetPageRange(int32_t* first, int32_t* last);
  // The controls into m_options and m_pages; false after telling the user.
  bool ReadOptions();
  void EndDialog(int id);

  COrvaloUnekView* m_pView = nullptr;
  int32_t m_nPageCount = 0;
  ResampleOptions m_options{};
  std::vector<int32_t> m_pages;
  bool m_bRead = false;   // the save form read the choices before its Save As
  bool m_bEnded = false;  // ended through OK or Cancel

  wxCheckBox* m_pKind[3] = {};
  wxCheckBox* m_pLimit[3] = {};
  wxTextCtrl* m_pDpi[3] = {};
  wxStaticText* m_pDpiLabel[3] = {};
  wxStaticText* m_pFormatLabel[3] = {};
  wxChoice* m_pFormat[3] = {};
  wxTextCtrl* m_pQuality[2] = {};
  wxStaticText* m_pQualityLabel[2] = {};
  wxStaticText* m_pPercent[2] = {};
  wxCheckBox* m_pToGrey = nullptr;
  wxCheckBox* m_pRemoveHidden = nullptr;
  wxStaticBox* m_pRangeBox = nullptr;
  wxRadioButton* m_pRadio[3] = {};
  wxTextCtrl* m_pFirst = nullptr;
  wxTextCtrl* m_pLast = nullptr;
  wxStaticText* m_pTo = nullptr;
  wxStaticText* m_pOf = nullptr;
  wxStaticText* m_pCount = nullptr;
};
