/*
 * Decides whether the user should be told about hidden text in a box, and runs the dialog that
 * says so. ShowOversetNotice passes the box's key and the profile switch to OversetNotices::Claim,
 * and opens the dialog only when that returns true. Inside the dialog a link reports its index to
 * OnLink, which gets the help topic from OversetLinkTopic. OnOK may write the same profile value
 * that the next ShowOversetNotice reads, so the tick takes effect from then on.
 */
#include "gui/text/oversetwarning.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "gui/controls/xhyperlink.h"
#include "gui/view/helptopic.h"
#include "gui/view/viewhost.h"
#include "platform/gui/profile.h"

bool OversetNotices::Claim(uintptr_t box, bool turnedOff) {
  // Tested before the insert, so a box that overflows while the notice is off is not recorded as
  // told.
  if (box == 0 || turnedOff) return false;
  // The second member of insert's result is true only for a new key: the first call for box 5
  // returns true, the next one false.
  return m_told.insert(box).second;
}

const char* OversetLinkTopic(int n) {
  switch (n) {
    case 0:
    case 1:
      return "Oversettext";
    case 2:
      return "TextFitting";
    default:
      return nullptr;
  }
}

bool OversetKeySwallowed(int keyCode) {
  return keyCode == WXK_RETURN || keyCode == WXK_NUMPAD_ENTER || keyCode == WXK_ESCAPE || keyCode == WXK_SPACE;
}

OversetWarning::OversetWarning(wxWindow* parent) {
  Create(parent, wxID_ANY, "Just to let you know...");
  auto* main = new wxBoxSizer(wxVERTICAL);
  auto* heading = new wxStaticText(this, wxID_ANY, "There is too much text for this text box");
  heading->SetFont(wxFont(wxFontInfo(12).Bold().FaceName("Arial")));
  main->Add(heading, 0, wxALL, 10);
  main->Add(new wxStaticText(this, wxID_ANY,
                             "Any overflowing text is still there, it's just been hidden.\nClick on the links below to "
                             "learn more about what to do next."),
            0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  const char* texts[3] = {"How to make the box bigger", "How to make the text smaller",
                          "How to use text-fitting to do it automatically"};
  for (int n = 0; n < 3; n++) {
    // Each link only tells the dialog, which opens its help topic.
    m_pLinks[n] = CreateActionLink(this, wxID_ANY, texts[n], wxString());
    m_pLinks[n]->m_bToolTip = false;
    main->Add(m_pLinks[n], 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    // The handler runs long after the loop, so it holds its own copy of n.
    Bind(wxEVT_XHYPERLINK_CLICKED, [this, n](wxCommandEvent&) { OnLink(n); }, m_pLinks[n]->GetId());
  }
  main->Add(new wxStaticText(this, wxID_ANY,
                             "When text overflows (becomes 'overset'), a red square is shown at the bottom-right corner "
                             "of the text box."),
            0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  m_pDoNotTell = new wxCheckBox(this, wxID_ANY, "Don't tell me again");
  m_pDoNotTell->SetValue(false);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(m_pDoNotTell, 0, wxALIGN_CENTER_VERTICAL);
  row->AddStretchSpacer();
  row->Add(new wxButton(this, wxID_OK, "OK"), 0);
  main->Add(row, 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(main);
  // No default button and no escape id: neither Enter nor Escape may end the dialog.
  SetEscapeId(wxID_NONE);
  SetAffirmativeId(wxID_NONE);
  // The hook sees a key before the focused control does. Without Skip the key goes no further, so
  // Space can neither press OK nor tick the box from the keyboard.
  Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& event) {
    if (!OversetKeySwallowed(event.GetKeyCode())) event.Skip();
  });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    SetReturnCode(wxID_CANCEL);
    if (IsModal()) EndModal(wxID_CANCEL);
    else Hide();
  });
  ApplyVisualManagerStyle();
}

int OversetWarning::DoModal() {
  // The dialog sets no focus of its own.
  return CBCGPDialogStyled::DoModal();
}

void OversetWarning::OnOK() {
  SetReturnCode(wxID_OK);
  if (IsModal()) EndModal(wxID_OK);
  else Hide();
  // The checkbox still exists after EndModal, because the dialog object belongs to the caller. The
  // close box does not come through here, so a tick is dropped with it.
  if (m_pDoNotTell->GetValue()) WriteProfileInt(kOversetSection, kOversetDoNotAsk, 1);
  SkipActiveViewPaints(1);
}

void OversetWarning::OnLink(int n) {
  if (const char* topic = OversetLinkTopic(n)) ShowHelpTopic(topic);
}

bool ShowOversetNotice(wxWindow* frame, OversetNotices& notices, uintptr_t box) {
  // Claim records the box before the dialog opens, so a second request for it during the modal
  // loop returns false.
  if (!notices.Claim(box, GetProfileInt(kOversetSection, kOversetDoNotAsk, 0) != 0)) return false;
  OversetWarning dialog(frame);
  dialog.DoModal();
  return true;
}
