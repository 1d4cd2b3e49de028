// "Word Count": the words and characters of the story being edited or of a page range of the active
// document, counted with a progress bar, a running total and a Stop button (Escape stops too). In
// the editor's Text Plus mode only text added with the Text Plus tool is counted.
#pragma once
#include <cstdint>

#include <wx/string.h>

#include "gui/controls/styledwrappers.h"

class COrvaloUnekView;
class wxButton;
class wxGauge;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;
struct ZPDoc;
struct ZPTLSelect;

// The range of the two edits in a document of pageCount pages: each text must be a page number
// and 1 <= first <= last <= pageCount hold. 0 with *first and *last 0-based, or the error code
// (DVK_ERR_OUT_OF_RANGE "Page Range" recorded).
int WordCountParseRange(const wxString& firstText, const wxString& lastText, int32_t pageCount, int32_t* first,
                        int32_t* last);
// "WORDS (CHARS chars)" with comma thousands separators.
wxString WordCountResultText(int32_t words, int32_t chars);

class WordCountDlg : public CBCGPDialogStyled {
 public:
  explicit WordCountDlg(wxWindow* parent = nullptr);
  // The frame, the view and document counted, and the story's selection or null (kept, not owned);
  // the Text Plus mode is the view's editor's.
  void SetUp(wxWindow* frame, COrvaloUnekView* view, ZPDoc* doc, ZPTLSelect* storySelection);
  bool OnInitDialog();
  int DoModal() override;

  void OnCount();
  void OnStop() { m_bStop = true; }
  void OnPagesRadio();
  void OnCancel();

  wxRadioButton* GetPagesRadio() const { return m_pPages; }
  wxRadioButton* GetStoryRadio() const { return m_pStory; }
  wxTextCtrl* GetFirstEdit() const { return m_pFirst; }
  wxTextCtrl* GetLastEdit() const { return m_pLast; }
  wxStaticText* GetPageCountText() const { return m_pOf; }
  wxStaticText* GetResultText() const { return m_pResult; }
  wxStaticText* GetHeading() const { return m_pHeading; }
  wxButton* GetCountButton() const { return m_pCount; }
  wxButton* GetStopButton() const { return m_pStop; }
  bool IsTextPlus() const { return m_bTextPlus; }

  // The progress callbacks of a count (the dialog is the user data).
  static void WordCountProgressMessage(void* dialog, int level, const char* text);
  static void WordCountProgressPercent(void* dialog, int percent, int64_t position, int64_t count);
  static int WordCountCancelTest(void* dialog);

 private:
  void SelectPages();
  int32_t PageCount() const;

  wxWindow* m_pFrame = nullptr;
  COrvaloUnekView* m_pView = nullptr;
  ZPDoc* m_pDoc = nullptr;
  ZPTLSelect* m_pStorySelection = nullptr;
  bool m_bTextPlus = false;
  bool m_bStop = false;
  bool m_bCounting = false;

  wxStaticText* m_pHeading = nullptr;
  wxRadioButton* m_pPages = nullptr;
  wxRadioButton* m_pStory = nullptr;
  wxTextCtrl* m_pFirst = nullptr;
  wxTextCtrl* m_pLast = nullptr;
  wxStaticText* m_pOf = nullptr;
  wxStaticText* m_pResult = nullptr;
  wxGauge* m_pGauge = nullptr;
  wxButton* m_pCount = nullptr;
  wxButton* m_pStop = nullptr;
  wxButton* m_pClose = nullptr;
};
