/*
 * Picks, accepts and names files for the program's windows. A dropped file goes from the drop
 * target to its edit, which asks AcceptsFile before it keeps the path and shows the name part. The
 * file dialog puts an off call and an on call to the idle switch around its modal loop; that
 * switch is the one state shared between objects here. The label is built in two steps: the
 * constructor stores its data, then Create makes the window, measures the name and pins the
 * position.
 */
#include "gui/controls/filewindows.h"

#include <string>
#include <vector>

#include <wx/dcclient.h>
#include <wx/dnd.h>
#include <wx/filename.h>
#include <wx/settings.h>

#include "document/zpdocapi.h"
#include "gui/controls/themecolours.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "runtime/utils.h"

wxString GetFileNamePart(const wxString& path) {
  const std::string utf8 = path.utf8_string();
  // The name is at most the whole path, so the path's bytes plus a terminator are room enough.
  std::vector<char> name(utf8.size() + 1);
  dvkPathSplit(nullptr, name.data(), utf8.c_str());
  return wxString::FromUTF8(name.data());
}

bool IsReadablePDFPath(const wxString& path) {
  const std::string utf8 = path.utf8_string();
  if (utf8.empty() && !path.empty()) return false;
  // The ending is tested first, so that a file of another kind is never opened.
  if (utf8.size() < 4 || wxString::FromUTF8(utf8.substr(utf8.size() - 4)).Lower() != ".pdf") return false;
  ZPDoc* doc = zpDocOpen(utf8.c_str());
  if (!doc) return false;
  zpDocClose(doc);
  return true;
}

wxRect FileNameLabelRect(const wxSize& parentClient, int nameWidth) {
  // A name 85 wide in a client area 400 high gives x 20, y 360, width 105, height 20.
  return wxRect(20, parentClient.GetHeight() - 40, nameWidth + 20, 20);
}

// ---- The file dialog --------------------------------------------------------------------------

namespace {
std::function<void(bool)>& TimedIdleSwitch() {
  static std::function<void(bool)> change;
  return change;
}
}  // namespace

void SetTimedIdleSwitch(std::function<void(bool on)> change) { TimedIdleSwitch() = std::move(change); }

CMvFileDialog::CMvFileDialog(bool open, const wxString& defaultExt, const wxString& fileName, long style,
                             const wxString& filter, wxWindow* parent, const wxString& title, const wxString& folder)
    : wxFileDialog(parent, title, folder, fileName, filter,
                   (style & ~(wxFD_OPEN | wxFD_SAVE)) | (open ? wxFD_OPEN : wxFD_SAVE)),
      m_defaultExt(defaultExt) {}

int CMvFileDialog::DoModal() {
  // The idle work runs on a timer that would go on firing under the dialog's own loop.
  const std::function<void(bool)> change = TimedIdleSwitch();
  // The switch was copied above, so both calls reach the same function even if SetTimedIdleSwitch
  // replaces it meanwhile.
  if (change) change(false);
  const int answer = ShowModal() == wxID_OK ? IDOK : IDCANCEL;
  if (change) change(true);
  return answer;
}

wxString CMvFileDialog::GetPathName() const {
  wxString path = GetChosenPath(*this);
  if (path.empty() || HasFlag(wxFD_OPEN) || m_defaultExt.empty()) return path;
  // With "pdf" as default, "report" becomes "report.pdf" while "report.txt" stays as typed.
  if (!wxFileName(path).HasExt()) path += "." + m_defaultExt;
  return path;
}

// ---- Drop-target edits ----------------------------------------------------------------------

namespace {
class EditDropTarget : public wxFileDropTarget {
 public:
  explicit EditDropTarget(CDropFileEdit* edit) : m_edit(edit) {}
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override { return m_edit->OnDropFiles(files); }

 private:
  CDropFileEdit* m_edit;
};
}  // namespace

void CDropFileEdit::SetPath(const wxString& path) {
  m_strPath = path;
  ChangeValue(GetFileNamePart(path));
}

// The window owns its drop target and deletes the old one when another, or null, is set.
void CDropFileEdit::AcceptDroppedFiles(bool accept) { SetDropTarget(accept ? new EditDropTarget(this) : nullptr); }

bool CDropFileEdit::OnDropFiles(const wxArrayString& files) {
  if (files.empty() || !AcceptsFile(files[0])) return false;
  SetPath(files[0]);
  return true;
}

// ---- The file-name label --------------------------------------------------------------------

namespace {
constexpr int kFileNameWindowId = 4851;
}

CFileNameWindow::CFileNameWindow(wxWindow* parent, wxWindow* owner, const char* path)
    : m_pParent(parent), m_pOwner(owner), m_name(GetFileNamePart(wxString::FromUTF8(path ? path : ""))) {}

bool CFileNameWindow::Create() {
  const wxSize client = m_pParent ? m_pParent->GetClientSize() : wxSize();
  const bool made = m_pParent && wxWindow::Create(m_pParent, kFileNameWindowId, wxPoint(20, client.GetHeight() - 40),
                                                  wxSize(2000 - 20, 20), wxBORDER_NONE);
  m_font = wxFont(wxFontInfo(wxSize(0, 12)).FaceName("Arial"));
  if (!m_font.IsOk()) m_font = wxFont(wxFontInfo(wxSize(0, 12)).FaceName("Helvetica"));
  if (!made) return false;
  Bind(wxEVT_PAINT, &CFileNameWindow::OnPaint, this);
  Bind(wxEVT_SET_FOCUS, &CFileNameWindow::OnSetFocus, this);
  wxClientDC dc(this);
  dc.SetFont(m_font);
  // The width given at creation is provisional, since the name can be measured only once the
  // window and font exist.
  SetSize(FileNameLabelRect(client, dc.GetTextExtent(m_name).GetWidth()));
  // Set last: until now DoSetSize passes positions through unchanged.
  m_bAnchored = true;
  Disable();
  return true;
}

void CFileNameWindow::Show(int command) { wxWindow::Show(command != 0); }

void CFileNameWindow::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetPen(wxPen(ColourFromRef(GetThemeColour(COLOR_WINDOWFRAME)), 1));
  dc.SetBrush(wxBrush(ColourFromRef(GetThemeColour(COLOR_WINDOW))));
  dc.DrawRectangle(0, 0, size.GetWidth(), size.GetHeight());
  dc.SetFont(m_font);
  dc.SetTextForeground(*wxBLACK);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const int height = dc.GetTextExtent(m_name).GetHeight();
  // The 10 on the left matches the 20 that FileNameLabelRect adds to the name's width, leaving 10
  // on each side.
  dc.DrawText(m_name, 10, (size.GetHeight() - height) / 2);
}

void CFileNameWindow::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  // Replaces the caller's position but keeps its size. It only corrects calls that reach it; it
  // does not itself watch the parent for resizing.
  if (m_bAnchored && m_pParent) {
    x = 20;
    y = m_pParent->GetClientSize().GetHeight() - 40;
  }
  wxWindow::DoSetSize(x, y, width, height, sizeFlags);
}

void CFileNameWindow::OnSetFocus(wxFocusEvent&) {
  if (m_pParent) m_pParent->SetFocus();
}
