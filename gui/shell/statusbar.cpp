/*
 * Shows the main window's status bar: a message field, panes about the page and the lock keys, and
 * for a PDF a padlock and a signature verdict. Plain functions decide which panes, widths, tips
 * and colours apply, and CMainStatusBar puts their answers into the window. ShowDocStatus picks
 * the pane set first, because the padlock and verdict are refused while their panes are absent.
 * Messages go from the SetStatusText functions through ShowStatusText to CStatusText::Offer, which
 * drops repeats and limits the rate. The panes are addressed by id and found by PaneIndex, since
 * their positions differ between sets.
 */
#include "gui/shell/statusbar.h"

#include <algorithm>
#include <ctime>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "gui/shell/mainfrm.h"
#include "gui/view/dravikwinutils.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"

// ---- The rules --------------------------------------------------------------------------------

namespace {
// The sets hold 8, 9 and 10 panes, listed from left to right. The counts must stay different,
// because SetIndicatorSet takes an equal count to mean that the panes are already in place.
constexpr unsigned kSet0[] = {STATUS_PANE_MESSAGE,    STATUS_PANE_OBJECT_SIZE, STATUS_PANE_PAGE_LABEL,
                              STATUS_PANE_PAGE_SIZE,  STATUS_PANE_OUTLINES,    STATUS_PANE_CAPS,
                              STATUS_PANE_NUM,        STATUS_PANE_SCROLL};
constexpr unsigned kSet1[] = {STATUS_PANE_SECURITY,   STATUS_PANE_MESSAGE,     STATUS_PANE_OBJECT_SIZE,
                              STATUS_PANE_PAGE_LABEL, STATUS_PANE_PAGE_SIZE,   STATUS_PANE_OUTLINES,
                              STATUS_PANE_CAPS,       STATUS_PANE_NUM,         STATUS_PANE_SCROLL};
constexpr unsigned kSet2[] = {STATUS_PANE_SECURITY,   STATUS_PANE_SIGNATURE,   STATUS_PANE_MESSAGE,
                              STATUS_PANE_OBJECT_SIZE, STATUS_PANE_PAGE_LABEL, STATUS_PANE_PAGE_SIZE,
                              STATUS_PANE_OUTLINES,   STATUS_PANE_CAPS,        STATUS_PANE_NUM,
                              STATUS_PANE_SCROLL};

// A text of the language tables, or its English form while the tables do not have it.
wxString text(unsigned id, const char* english) {
  wxString loaded;
  return LoadString(id, loaded) && !loaded.empty() ? loaded : wxString(english);
}

// A monotonic clock keeps the interval test in Offer right when the system time is set back or
// forward.
int64_t monotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The lowest byte is red: 0x96C8FF gives red 0xFF, green 0xC8 and blue 0x96, an orange.
const wxColour fromBgr(uint32_t bgr) { return wxColour(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
}  // namespace

// The spans refer to the constant arrays above, so they stay valid. An unknown number gives an
// empty span, by which SetIndicatorSet recognises it.
std::span<const unsigned> StatusIndicatorSet(int set) {
  switch (set) {
    case 0: return kSet0;
    case 1: return kSet1;
    case 2: return kSet2;
    default: return {};
  }
}

int StatusPaneWidth(unsigned paneId, int dpiX) {
  int width = 0;
  switch (paneId) {
    // A negative width tells wxStatusBar that the field takes the space the fixed ones leave.
    case STATUS_PANE_MESSAGE: return -1;
    case STATUS_PANE_PAGE_LABEL: width = 100; break;
    case STATUS_PANE_OBJECT_SIZE: width = 80; break;
    case STATUS_PANE_PAGE_SIZE: width = 100; break;
    case STATUS_PANE_OUTLINES: width = 70; break;
    // The panes whose width the kit took from their contents: an icon, the longest verdict, and
    // the lock indicators' "CAP", "NUM" and "SCRL".
    case STATUS_PANE_SECURITY: width = 24; break;
    case STATUS_PANE_SIGNATURE: width = 270; break;
    default: width = 40; break;
  }
  // The widths are for 96 dpi and are scaled in whole numbers: 100 at 144 dpi becomes 150. A dpi
  // of zero or less counts as 96.
  return width * (dpiX > 0 ? dpiX : 96) / 96;
}

// OnMotion subtracts 210 from these ids to index its English texts, so a new tip needs both an id
// that continues the row and a text there. 0 means no tip.
unsigned StatusPaneTipId(unsigned paneId) {
  switch (paneId) {
    case STATUS_PANE_PAGE_LABEL: return 210;
    case STATUS_PANE_OBJECT_SIZE: return 211;
    case STATUS_PANE_PAGE_SIZE: return 212;
    case STATUS_PANE_OUTLINES: return 213;
    default: return 0;
  }
}

int ChooseIndicatorSet(const DocStatusFacts& facts) {
  if (!facts.hasPdf) return 0;
  return facts.verdictKnown ? 2 : 1;
}

unsigned SecurityPaneTipId(int encryptionVersion) { return encryptionVersion > 0 ? 215 : 598; }

// Every verdict other than 0 and 1, negative ones included, gets the last look. The text ids must
// stay consecutive from 879, as SetSignaturePane uses their distance from it as an index.
SignatureLook SignaturePaneLook(int verdict) {
  switch (verdict) {
    case 0: return {879, 0x96FF96};
    case 1: return {880, 0x96C8FF};
    default: return {881, 0x9696FF};
  }
}

CStatusText::Step CStatusText::Offer(const wxString* given, int64_t now, bool diagnosticMode) {
  Step step;
  // While suppressed, an offer leaves no trace: neither the last text nor its time changes.
  if (m_bSuppressStatusText) return step;
  // Null stands for a blank. Backspace characters are removed before the comparison, so texts that
  // differ only in them count as equal.
  wxString shown = given ? *given : wxString(" ");
  shown.Replace("\b", "");
  if (shown == m_strLastStatus) return step;
  if (shown.empty() || shown == " ") {
    if (diagnosticMode) shown = text(214, "Diagnostic Mode");
    // Set ahead of the time test, so that clearing the message is not held up by a text shown just
    // before.
    step.showNow = true;
    step.immediate = shown;
  }
  // At most one change every 250 ms: a change within that time is dropped, not queued.
  if (now - m_nLastStatusTime < 250) return step;
  // The time moves on only for an accepted text. After one at 1000 ms, an offer at 1100 is dropped
  // and leaves the time at 1000, so an offer at 1250 is accepted.
  m_nLastStatusTime = now;
  m_strLastStatus = shown;
  step.changed = true;
  step.text = shown;
  return step;
}

// ---- The bar ----------------------------------------------------------------------------------

namespace {
// A padlock drawn at the bar's height: closed for an encrypted document, open otherwise.
wxBitmap padlock(bool closed, int size) {
  // At size 24 the body starts at x 4, y 12 and is 16 wide and 10 high. The shackle starts at x 6
  // when closed and at 10 when open, shifted aside by a fifth of the size.
  wxBitmap bitmap(size, size);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  const wxColour body = closed ? wxColour(0xC0, 0x90, 0x20) : wxColour(0x80, 0x80, 0x80);
  const int bodyTop = size / 2, margin = size / 6;
  dc.SetPen(wxPen(body, std::max(1, size / 8)));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  const int shackleLeft = size / 4 + (closed ? 0 : size / 5), shackleWidth = size / 2;
  dc.DrawRoundedRectangle(shackleLeft, margin, shackleWidth, size / 2, size / 5.0);
  dc.SetBrush(wxBrush(body));
  dc.DrawRectangle(margin, bodyTop, size - 2 * margin, size - bodyTop - margin / 2);
  // The bitmap has to leave the device context before it is used elsewhere, here to build the
  // mask.
  dc.SelectObject(wxNullBitmap);
  // White becomes transparent, which is why the background is cleared to white and the lock is
  // drawn in other colours. The bitmap takes ownership of the mask.
  wxMask* mask = new wxMask(bitmap, *wxWHITE);
  bitmap.SetMask(mask);
  return bitmap;
}
}  // namespace

CMainStatusBar::CMainStatusBar(wxWindow* parent, wxWindowID id)
    // Without wxSTB_SHOW_TIPS: the panes have tool tips of their own, which that style forbids.
    : wxStatusBar(parent, id, wxSTB_DEFAULT_STYLE & ~wxSTB_SHOW_TIPS) {
  m_clock = monotonicMilliseconds;
  // panes_ is still empty here, so this call builds the fields; the handlers bound below then find
  // panes to work with.
  SetIndicatorSet(0);
  Bind(wxEVT_SIZE, &CMainStatusBar::OnSize, this);
  Bind(wxEVT_LEFT_DCLICK, &CMainStatusBar::OnDoubleClick, this);
  Bind(wxEVT_MOTION, &CMainStatusBar::OnMotion, this);
  Bind(wxEVT_IDLE, &CMainStatusBar::OnIdle, this);
}

CMainStatusBar::~CMainStatusBar() = default;

bool CMainStatusBar::SetIndicatorSet(int set) {
  const std::span<const unsigned> ids = StatusIndicatorSet(set);
  if (ids.empty()) return false;
  set_ = set;
  // Panes are rebuilt only when their count changes (the sets differ in count).
  if (panes_.size() == ids.size()) return true;
  // The texts are collected by pane id while panes_ still describes the old layout, then written
  // back at the new positions. Page Size, for example, moves from field 3 to field 4 between sets
  // 0 and 1 and keeps its text.
  std::vector<wxString> texts;
  for (unsigned id : ids) texts.push_back(PaneIndex(id) >= 0 ? GetPaneText(id) : wxString());
  panes_.assign(ids.begin(), ids.end());
  std::vector<int> widths;
  for (unsigned id : ids) widths.push_back(StatusPaneWidth(id, GetDisplayMetrics().dpiX));
  SetFieldsCount(int(ids.size()), widths.data());
  for (size_t i = 0; i < ids.size(); ++i) wxStatusBar::SetStatusText(texts[i], int(i));
  // The child windows are hidden rather than destroyed, and are used again when their pane
  // returns.
  if (PaneIndex(STATUS_PANE_SECURITY) < 0 && security_) security_->Hide();
  if (PaneIndex(STATUS_PANE_SIGNATURE) < 0 && signature_) signature_->Hide();
  UpdateKeyLocks();
  PlacePaneWindows();
  return true;
}

int CMainStatusBar::PaneIndex(unsigned paneId) const {
  for (size_t i = 0; i < panes_.size(); ++i)
    if (panes_[i] == paneId) return int(i);
  return -1;
}

bool CMainStatusBar::SetPaneText(unsigned paneId, const wxString& value) {
  const int field = PaneIndex(paneId);
  // An unchanged text is not written again, which spares a redraw when OnIdle repeats the lock key
  // states.
  if (field < 0 || GetStatusText(field) == value) return false;
  wxStatusBar::SetStatusText(value, field);
  return true;
}

wxString CMainStatusBar::GetPaneText(unsigned paneId) const {
  const int field = PaneIndex(paneId);
  // The verdict is held by the label on top of the field, not by the field's own text.
  if (paneId == STATUS_PANE_SIGNATURE && signature_ && field >= 0) return signature_->GetLabel();
  return field < 0 ? wxString() : GetStatusText(field);
}

void CMainStatusBar::SetSecurityPane(int encryptionVersion) {
  // The version is remembered even when the current set has no security pane.
  encryptionVersion_ = encryptionVersion;
  if (PaneIndex(STATUS_PANE_SECURITY) < 0) return;
  // The icon follows the bar's height with a little room around it, but is never smaller than 12
  // pixels.
  const int size = std::max(12, GetClientSize().GetHeight() - 6);
  const wxBitmap icon = padlock(encryptionVersion > 0, size);
  if (!security_) {
    security_ = new wxStaticBitmap(this, wxID_ANY, icon);
    // Mouse events do not travel from a child window to its parent, so OnDoubleClick does not see
    // a click on the icon and the command is posted from here. The bar, as parent, destroys the
    // icon.
    security_->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) {
      wxCommandEvent command(wxEVT_MENU, int(STATUS_PANE_SECURITY));
      wxPostEvent(GetParent(), command);
    });
  } else {
    security_->SetBitmap(icon);
  }
  security_->SetToolTip(encryptionVersion > 0
                            ? text(215, "Secured document. Double-click to view security settings")
                            : text(598, "Unsecured document. Double-click to modify security settings"));
  security_->Show();
  PlacePaneWindows();
}

void CMainStatusBar::SetSignaturePane(int verdict) {
  if (PaneIndex(STATUS_PANE_SIGNATURE) < 0) return;
  const SignatureLook look = SignaturePaneLook(verdict);
  static const char* const kEnglish[] = {"This document's signature is certified.",
                                         "At least one signature has problems.",
                                         "At least one signature is invalid."};
  const wxString verdictText = text(look.textId, kEnglish[look.textId - 879]);
  if (!signature_) {
    // Without automatic resizing the label keeps the size PlacePaneWindows gives it, and a text
    // too long for it ends in an ellipsis.
    signature_ = new wxStaticText(this, wxID_ANY, verdictText, wxDefaultPosition, wxDefaultSize,
                                  wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    signature_->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) {
      wxCommandEvent command(wxEVT_MENU, int(STATUS_PANE_SIGNATURE));
      wxPostEvent(GetParent(), command);
    });
  } else {
    signature_->SetLabel(verdictText);
  }
  signature_->SetBackgroundColour(fromBgr(look.background));
  signature_->SetForegroundColour(*wxBLACK);
  signature_->Show();
  // Needed on each change, since a label just created has no place in its field yet.
  PlacePaneWindows();
}

void CMainStatusBar::ShowDocStatus(const DocStatusFacts& facts) {
  SetIndicatorSet(ChooseIndicatorSet(facts));
  if (!facts.hasPdf) return;
  SetSecurityPane(facts.encryptionVersion);
  if (facts.verdictKnown) SetSignaturePane(facts.verdict);
}

// The icon is centred at its own size, while the label fills its field less one pixel on each
// side. This must run after every change of fields or size, because wxStatusBar does not move
// child windows itself.
void CMainStatusBar::PlacePaneWindows() {
  wxRect rect;
  const int security = PaneIndex(STATUS_PANE_SECURITY);
  if (security_ && security >= 0 && GetFieldRect(security, rect)) {
    const wxSize size = security_->GetBestSize();
    security_->Move(rect.x + (rect.width - size.x) / 2, rect.y + (rect.height - size.y) / 2);
  }
  const int signature = PaneIndex(STATUS_PANE_SIGNATURE);
  if (signature_ && signature >= 0 && GetFieldRect(signature, rect)) signature_->SetSize(rect.Deflate(1));
}

void CMainStatusBar::OnSize(wxSizeEvent& event) {
  PlacePaneWindows();
  event.Skip();
}

// A point between fields or on the border belongs to none and gives -1.
int CMainStatusBar::FieldAt(const wxPoint& point) const {
  wxRect rect;
  for (size_t i = 0; i < panes_.size(); ++i)
    if (GetFieldRect(int(i), rect) && rect.Contains(point)) return int(i);
  return -1;
}

void CMainStatusBar::OnDoubleClick(wxMouseEvent& event) {
  const int field = FieldAt(event.GetPosition());
  // A double-click on an indicator is the frame's command of that pane's id.
  if (field >= 0 && panes_[size_t(field)] != STATUS_PANE_MESSAGE) {
    wxCommandEvent command(wxEVT_MENU, int(panes_[size_t(field)]));
    // Posting queues the command, so it runs after this mouse handler has finished.
    wxPostEvent(GetParent(), command);
  }
  event.Skip();
}

void CMainStatusBar::OnMotion(wxMouseEvent& event) {
  const int field = FieldAt(event.GetPosition());
  const unsigned pane = field >= 0 ? panes_[size_t(field)] : ~0u;
  // The tip is replaced only when the pointer enters another pane, not on every movement. The
  // value ~0u stands for no pane; StatusPaneTipId gives 0 for it, which removes the tip.
  if (pane != tipPane_) {
    tipPane_ = pane;
    static const char* const kEnglish[] = {"Double-click to edit page labels", "Object Size", "Page Size",
                                           "Double-click to show Outlines/Preview"};
    const unsigned tip = StatusPaneTipId(pane);
    if (tip)
      SetToolTip(text(tip, kEnglish[tip - 210]));
    else
      UnsetToolTip();
  }
  event.Skip();
}

// The lock states are polled from idle time. In a set without such a pane SetPaneText does
// nothing.
void CMainStatusBar::UpdateKeyLocks() {
  SetPaneText(STATUS_PANE_CAPS, wxGetKeyState(WXK_CAPITAL) ? "CAP" : "");
  SetPaneText(STATUS_PANE_NUM, wxGetKeyState(WXK_NUMLOCK) ? "NUM" : "");
  SetPaneText(STATUS_PANE_SCROLL, wxGetKeyState(WXK_SCROLL) ? "SCRL" : "");
}

void CMainStatusBar::OnIdle(wxIdleEvent& event) {
  UpdateKeyLocks();
  event.Skip();
}

int CMainStatusBar::ShowStatusText(const wxString* given) {
  const CStatusText::Step step =
      m_text.Offer(given, m_clock ? m_clock() : monotonicMilliseconds(), m_isDiagnosticMode && m_isDiagnosticMode());
  const int message = PaneIndex(STATUS_PANE_MESSAGE);
  // A blank offered within the 250 ms still clears the field here, although the function then
  // returns 0 and m_onStatusChanged is not called.
  if (step.showNow && message >= 0) {
    wxStatusBar::SetStatusText(step.immediate, message);
    Update();
  }
  if (!step.changed) return 0;
  if (message >= 0) {
    wxStatusBar::SetStatusText(step.text, message);
    // Painting at once lets a progress text appear even while long work keeps the event loop from
    // running.
    Update();
  }
  if (m_onStatusChanged) m_onStatusChanged();
  return 1;
}

// ---- The service ------------------------------------------------------------------------------

CMainStatusBar* GetMainStatusBar() {
  CMainFrame* frame = GetMainFrame();
  // The cast gives null both when the frame has no status bar and when it has one of another
  // class.
  return frame ? dynamic_cast<CMainStatusBar*>(frame->GetStatusBar()) : nullptr;
}

int SetStatusText(const wxString& value) {
  CMainStatusBar* bar = GetMainStatusBar();
  if (!bar) {
    // Start-up and tests show progress before the frame exists; the text goes to the log only.
    DVKLOG("status text without a main frame: %s", (const char*)value.utf8_str());
    return 0;
  }
  return bar->ShowStatusText(&value);
}

int SetStatusText(const ichar* value) {
  // Null is kept apart from an empty text: it is passed on as null, and Offer turns it into a
  // blank.
  if (value) return SetStatusText(wxStringFromIstr(value));
  CMainStatusBar* bar = GetMainStatusBar();
  if (!bar) {
    DVKLOG("status text without a main frame: (none)");
    return 0;
  }
  return bar->ShowStatusText(nullptr);
}

int SetStatusTextId(unsigned id) { return SetStatusText(LoadString(id)); }

// The pointer leads into the bar's own state: the text changes with the next accepted message, and
// the pointer must not be kept beyond the bar's life.
const wxString* GetLastStatusText() {
  CMainStatusBar* bar = GetMainStatusBar();
  return bar ? &bar->m_text.m_strLastStatus : nullptr;
}

// The member is a counter, so scopes can nest and messages resume when the last one ends. The bar
// is looked up once and kept, so that the destructor lowers the same counter; the bar must outlive
// this object.
CStatusTextSuppress::CStatusTextSuppress() : bar_(GetMainStatusBar()) {
  if (bar_) ++bar_->m_text.m_bSuppressStatusText;
}

CStatusTextSuppress::~CStatusTextSuppress() {
  if (bar_) --bar_->m_text.m_bSuppressStatusText;
}
