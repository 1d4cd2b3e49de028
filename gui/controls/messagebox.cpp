/*
 * Builds the text of a message box from a caller's text, a string resource or the engine's last
 * error, and turns the answer into a bool. ShowMessage and ShowMessageId meet in ShowMessageText,
 * while ShowMessageUtf8 and ShowLastError lay out the error their own way. CMsgBox stands apart:
 * it runs its own modal dialog, which its timer can end.
 */
#include "gui/controls/messagebox.h"

#include <cstdlib>

#include <wx/generic/msgdlgg.h>

#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

namespace {
bool Accepted(int answer) { return answer == IDOK || answer == IDYES; }

wxString Utf8(const char* text) { return text ? wxString::FromUTF8(text) : wxString(); }

// The engine's messages are UTF-8; one that is not (a file name's raw bytes) is shown byte by byte.
wxString EngineMessage() {
  const char* message = dvkErrorGetMessage();
  if (!message) return wxString();
  wxString text = wxString::FromUTF8(message);
  // An empty result from a non-empty message means that the UTF-8 conversion failed.
  return text.empty() && *message ? wxString::From8BitData(message) : text;
}
}  // namespace

std::u16string IstrFromWxString(const wxString& text) {
  std::u16string out;
  if (ichar* converted = utf8toistrAlloc(text.utf8_string().c_str())) {
    // The converted buffer belongs to this function, so it is copied and then freed.
    out = converted;
    free(converted);
  }
  return out;
}

wxString WxStringFromIstr(const ichar* text) {
  wxString out;
  if (!text) return out;
  for (const ichar* p = text; *p; ++p) {
    char32_t c = *p;
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. Reading p[1] stays inside the
      // text, as it is at worst the terminator.
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(p[1]) - 0xDC00);
      ++p;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    out += wxUniChar(c);
  }
  return out;
}

void ShowLastError() {
  wxString text = Utf8(dvkErrorCodeText(dvkErrorGetCode())) + ":\n" + EngineMessage();
  AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

bool ShowMessageUtf8(const char* text, bool question, bool appendError) {
  wxString box = Utf8(text);
  unsigned type = MB_ICONEXCLAMATION;
  if (appendError) {
    box += "\n\n'" + Utf8(dvkErrorCodeText(dvkErrorGetCode())) + "'\n" + EngineMessage();
    type = MB_ICONERROR;
  }
  type |= question ? (appendError ? MB_OKCANCEL : MB_YESNO) : MB_OK;
  return Accepted(AfxMessageBox(box, type));
}

namespace {
// ShowMessage's box for a text already converted.
bool ShowMessageText(wxString box, bool question, bool appendError) {
  unsigned type = MB_ICONEXCLAMATION;
  if (appendError) {
    box += "\n" + LoadErrorText(dvkErrorGetCode()) + ", " + EngineMessage();
    type = MB_ICONERROR;
  }
  // An error question keeps Yes/No here, unlike in ShowMessageUtf8, which offers OK/Cancel.
  type |= question ? MB_YESNO : MB_OK;
  return Accepted(AfxMessageBox(box, type));
}
}  // namespace

bool ShowMessage(const ichar* text, bool question, bool appendError) {
  return ShowMessageText(WxStringFromIstr(text), question, appendError);
}

bool ShowMessageId(unsigned id, bool question, bool appendError) {
  wxString text;
  if (!LoadString(id, text) || text.empty()) text = "There has been an error";
  return ShowMessageText(text, question, appendError);
}

CMsgBox::CMsgBox(wxWindow* parent) : m_timer(this, kTimerId) {
  // Without a parent no window is created, and ShowTimed then returns false.
  if (parent) Create(parent, 1000, wxDefaultPosition, wxSize(0, 0), 0, "{62BAB41D-B6BB-402C-89EF-5B86830DF68C}");
  if (GetHandle()) Hide();
  Bind(wxEVT_TIMER, &CMsgBox::OnTimer, this, kTimerId);
}

CMsgBox::~CMsgBox() { m_timer.Stop(); }

bool CMsgBox::ShowTimed(const wxString& message, const wxString& title) {
  // The modal loop still handles events, so a second call can arrive while a box is up; it is
  // refused, as m_box tracks just one.
  if (!GetParent() || m_box) return false;
  m_strTitle = title;
  m_closedByTimer = false;
  // The toolkit's own dialog class, so that the timer can end this box's modal loop.
  wxGenericMessageDialog box(this, message, title, wxOK | wxICON_INFORMATION | wxCENTRE);
  m_box = &box;
  m_timer.StartOnce(kTimeoutMs);
  box.ShowModal();
  m_timer.Stop();
  // The box lives on this stack frame, so the pointer must not outlast the call.
  m_box = nullptr;
  return true;
}

void CMsgBox::OnTimer(wxTimerEvent&) {
  m_timer.Stop();
  // The user may already have ended the loop when the timer event arrives; EndModal is valid only
  // while the dialog is modal.
  if (m_box && m_box->IsModal()) {
    m_closedByTimer = true;
    m_box->EndModal(wxID_OK);
  }
}
