/*
 * Counts words and characters in a page range or the edited story, on the GUI thread, inside a
 * modal dialog. SetUp hands over the document and selection and must come before DoModal, which
 * fills the controls from them. OnCount then installs its own progress object on the document's
 * runway, and the three static callbacks bring the running total, the percentage and the stop test
 * back to the dialog. The stop test also runs the dialog's events, so handlers can fire in the
 * middle of a count; m_bCounting and m_bStop keep them in step.
 */
#include "gui/dialogs/wordcountdlg.h"

#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <cstdlib>
#include <string>

#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdocapi.h"
#include "document/zpdoc_state.h"
#include "edit/zpwordcount.h"
#include "gui/controls/messagebox.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "gui/view/viewhost.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/ichar.h"

namespace {

constexpr unsigned kStringBadRange = 2534;  // "Please enter a valid page range"

// Writes *out only on success. The text must pass the number-label test and also parse as a whole
// number.
bool pageNumber(const wxString& text, int32_t* out) {
  ichar* wide = utf8toistrAlloc(text.utf8_str());
  const bool label = wide && istrIsNumberLabel(wide);
  free(wide);
  if (!label) return false;
  long value = 0;
  // Where long is 64 bits, 3000000000 parses but does not fit int32_t, so the limits are tested
  // before the cast.
  if (!text.Strip(wxString::both).ToLong(&value) || value < INT32_MIN || value > INT32_MAX) return false;
  *out = int32_t(value);
  return true;
}

// A negative value is shown as 0, since the cast to unsigned would turn it into a huge number.
wxString thousands(int32_t value) {
  char text[32];
  return wxString::FromUTF8(dvkFormatThousands(text, static_cast<uint32_t>(value < 0 ? 0 : value)));
}

}  // namespace

// With 10 pages, "2" and "5" give 1 and 4, while "5" and "2" are refused. On failure *first and
// *last keep their old values, and with a page count of 0 no range passes.
int WordCountParseRange(const wxString& firstText, const wxString& lastText, int32_t pageCount, int32_t* first,
                        int32_t* last) {
  int32_t a = 0, b = 0;
  if (!pageNumber(firstText, &a) || !pageNumber(lastText, &b) || a < 1 || a > b || b > pageCount) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_OUT_OF_RANGE, "%s", "Page Range");
    return DVK_ERR_OUT_OF_RANGE;
  }
  *first = a - 1;
  *last = b - 1;
  return 0;
}

// 1234 words and 5678 characters give "1,234 (5,678 chars)".
wxString WordCountResultText(int32_t words, int32_t chars) {
  return wxString::Format("%s (%s chars)", thousands(words), thousands(chars));
}

WordCountDlg::WordCountDlg(wxWindow* parent) {
  Create(parent, wxID_ANY, "Word Count");
  const int gap = FromDIP(6);
  auto* column = new wxBoxSizer(wxVERTICAL);
  m_pHeading = new wxStaticText(this, wxID_ANY, "Count words in:");
  column->Add(m_pHeading, 0, wxALL, 2 * gap);
  auto* pagesRow = new wxBoxSizer(wxHORIZONTAL);
  // wxRB_GROUP starts the group that the story button, created later without the flag, joins; the
  // two exclude each other.
  m_pPages = new wxRadioButton(this, wxID_ANY, "&Pages:", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pFirst = new wxTextCtrl(this, wxID_ANY, "1", wxDefaultPosition, wxSize(FromDIP(50), -1));
  m_pLast = new wxTextCtrl(this, wxID_ANY, "1", wxDefaultPosition, wxSize(FromDIP(50), -1));
  m_pOf = new wxStaticText(this, wxID_ANY, "0");
  pagesRow->Add(m_pPages, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  pagesRow->Add(m_pFirst, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  pagesRow->Add(new wxStaticText(this, wxID_ANY, "&to:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  pagesRow->Add(m_pLast, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  pagesRow->Add(new wxStaticText(this, wxID_ANY, "of"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  pagesRow->Add(m_pOf, 0, wxALIGN_CENTER_VERTICAL);
  column->Add(pagesRow, 0, wxLEFT | wxRIGHT, 3 * gap);
  m_pStory = new wxRadioButton(this, wxID_ANY, "C&urrent story");
  column->Add(m_pStory, 0, wxALL, 3 * gap);
  auto* resultRow = new wxBoxSizer(wxHORIZONTAL);
  resultRow->Add(new wxStaticText(this, wxID_ANY, "Total number of words:"), 0, wxRIGHT, gap);
  m_pResult = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(160), -1));
  resultRow->Add(m_pResult, 1);
  column->Add(resultRow, 0, wxLEFT | wxRIGHT | wxEXPAND, 2 * gap);
  // The range of 100 matches the clamp in WordCountProgressPercent.
  m_pGauge = new wxGauge(this, wxID_ANY, 100);
  column->Add(m_pGauge, 0, wxALL | wxEXPAND, 2 * gap);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_pCount = new wxButton(this, wxID_ANY, "Cou&nt");
  m_pStop = new wxButton(this, wxID_ANY, "&Stop");
  m_pClose = new wxButton(this, wxID_CANCEL, "&Close");
  m_pCount->SetDefault();
  for (wxButton* button : {m_pCount, m_pStop, m_pClose}) buttons->Add(button, 0, wxALL, gap / 2);
  column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 2 * gap);
  SetSizerAndFit(column);
  m_pCount->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCount(); });
  m_pStop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStop(); });
  m_pClose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
  m_pPages->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnPagesRadio(); });
  // Entering either page field chooses the Pages option. The event is skipped so that the control
  // still does its own focus handling.
  for (wxTextCtrl* edit : {m_pFirst, m_pLast})
    edit->Bind(wxEVT_SET_FOCUS, [this, edit](wxFocusEvent& e) {
      edit->SelectAll();
      SelectPages();
      e.Skip();
    });
  // Escape during a count stops it; otherwise it closes as Close does.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() != WXK_ESCAPE) return e.Skip();
    if (m_bCounting)
      m_bStop = true;
    else
      OnCancel();
  });
  // The event is not skipped, so the default close does not run. During a count the request is
  // ignored, because OnCount is still on the stack and using the dialog.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    if (!m_bCounting) OnCancel();
  });
  ApplyVisualManagerStyle();
}

void WordCountDlg::SetUp(wxWindow* frame, COrvaloUnekView* view, ZPDoc* doc, ZPTLSelect* storySelection) {
  m_pFrame = frame;
  m_pView = view;
  m_pDoc = doc;
  m_pStorySelection = storySelection;
  CTextEditor* editor = view ? view->FindTextEditor() : nullptr;
  // The Text Plus mode is read once, here; a later change in the editor is not seen until the next
  // SetUp. A non-null editor implies a non-null view.
  m_bTextPlus = editor && view->IsTextEditActive() && editor->TextPlusMode() != 0;
}

int32_t WordCountDlg::PageCount() const { return m_pDoc ? zpDocGetPageCount(m_pDoc) : 0; }

bool WordCountDlg::OnInitDialog() {
  if (!m_pStorySelection) {
    m_pStory->Disable();
    m_pPages->SetValue(true);
  } else {
    m_pStory->Enable();
    m_pStory->SetValue(true);
  }
  m_pStop->Disable();
  m_pOf->SetLabel(thousands(PageCount()));
  // Plain digits, unlike the label above: a grouped number such as "1,234" would fail to parse
  // when read back.
  m_pLast->ChangeValue(wxString::Format("%d", PageCount()));
  m_pFirst->ChangeValue("1");
  if (m_bTextPlus) m_pHeading->SetLabel("Count words added using the Text Plus tool in:");
  Layout();
  return true;
}

void WordCountDlg::SelectPages() {
  m_pPages->SetValue(true);
  m_pStory->SetValue(false);
}

void WordCountDlg::OnPagesRadio() {
  m_pFirst->SelectAll();
  SelectPages();
  // Taking the focus also fires the field's focus handler, which selects the text and the Pages
  // option again.
  m_pFirst->SetFocus();
}

void WordCountDlg::OnCount() {
  // The count runs events through WordCountCancelTest, so a second call could arrive before the
  // first has returned.
  if (m_bCounting) return;
  wxBusyCursor wait;
  Runway* runway = GetDocRunway();
  // The runway's earlier progress object is remembered here and put back after the count.
  DVKProgress* kept = runway ? runwayGetProgress(runway) : nullptr;
  DVKProgress* progress = dvkProgressCreate(PageCount());
  if (progress)
    dvkProgressSetCallbacks(progress, &WordCountProgressMessage, &WordCountProgressPercent, &WordCountCancelTest,
                            nullptr, this);
  runwaySetProgress(runway, progress);
  m_bStop = false;
  m_bCounting = true;
  if (progress) {
    dvkProgressReset(progress);
    dvkProgressSetDone(progress, 0);
    // Level 0 is the level that WordCountProgressMessage writes to the result label, so the total
    // starts from 0.
    dvkProgressMessage(progress, 0, "%s", "0");
  }
  m_pClose->Disable();
  m_pCount->Disable();
  m_pStop->Enable();
  int32_t words = 0, chars = 0;
  if (m_pStory->GetValue() && m_pStorySelection) {
    words = zpTLSelectCountWords(m_pStorySelection);
    chars = zpTLSelectCountChars(m_pStorySelection);
  } else {
    int32_t first = 0, last = 0;
    if (WordCountParseRange(m_pFirst->GetValue(), m_pLast->GetValue(), PageCount(), &first, &last) != 0) {
      ShowMessageUtf8(LoadString(kStringBadRange).utf8_str());
    } else {
      ZPPageCallbacks callbacks{};
      COrvaloUnekDoc* doc = m_pView ? m_pView->GetDocument() : nullptr;
      // Without an editor document the callbacks stay zeroed, and the null loadPage makes the call
      // below pass no callbacks at all.
      if (doc && doc->GetEditorDoc()) dvkDocGetPageCallbacks(doc->GetEditorDoc(), &callbacks);
      words = zpDocCountWords(m_pDoc, first, last, callbacks.loadPage ? &callbacks : nullptr, m_bTextPlus ? 1 : 0,
                              &chars);
      // A negative count becomes 0 words and 0 characters. The error code is read before
      // dvkErrorClear wipes it, and a cancel shows no message.
      if (words < 0) {
        const int rc = dvkErrorGetCode();
        words = chars = 0;
        if (rc && rc != DVK_ERR_CANCEL) ShowMessageUtf8("", false, true);
      }
    }
  }
  // A stop is no failure: the count so far is the result.
  dvkErrorClear();
  // Replaces the running total; after a refused range it reads "0 (0 chars)".
  m_pResult->SetLabel(WordCountResultText(words, chars));
  // The old progress goes back before the new one is freed, so the runway never holds a freed
  // pointer.
  runwaySetProgress(runway, kept);
  dvkProgressFree(progress);
  m_bCounting = false;
  m_pClose->Enable();
  m_pStop->Disable();
  m_pCount->Enable();
}

void WordCountDlg::WordCountProgressMessage(void* dialog, int level, const char* text) {
  auto* self = static_cast<WordCountDlg*>(dialog);
  if (!self || !text) return;
  const uintptr_t id = reinterpret_cast<uintptr_t>(text);
  // The pointer itself may carry a string number: a value from 1 to 65535 is loaded from the
  // string table, and a larger one is read as UTF-8 text.
  const wxString shown = id >= 1 && id <= 65535 ? LoadString(unsigned(id)) : wxString::FromUTF8(text);
  if (level == 0)
    self->m_pResult->SetLabel(shown);
  else
    if (ViewHost* host = ViewHost::Get()) host->ShowStatusText(shown);
}

void WordCountDlg::WordCountProgressPercent(void* dialog, int percent, int64_t, int64_t) {
  auto* self = static_cast<WordCountDlg*>(dialog);
  if (self) self->m_pGauge->SetValue(percent < 0 ? 0 : percent > 100 ? 100 : percent);
}

// A non-zero result asks the count to stop. The flag is tested before the events run, so an
// earlier stop returns at once, and again after them, since they may have set it.
int WordCountDlg::WordCountCancelTest(void* dialog) {
  auto* self = static_cast<WordCountDlg*>(dialog);
  if (!self) return 0;
  if (self->m_bStop) return 1;
  // The dialog's own events run, so that Stop and Escape are seen during the count.
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
    loop->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT);
  return self->m_bStop ? 1 : 0;
}

void WordCountDlg::OnCancel() {
  SaveWindowPosition("WordCountDlg", this);
  // EndModal is valid only while the dialog is shown modally; otherwise just the position is
  // saved.
  if (IsModal()) EndModal(wxID_CANCEL);
}

int WordCountDlg::DoModal() {
  // Called directly so that the fields are filled before the dialog appears.
  OnInitDialog();
  return CBCGPDialogStyled::DoModal();
}
