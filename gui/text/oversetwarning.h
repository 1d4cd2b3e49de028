// The overset text notice: when a text box's text no longer fits, the user is told once that the
// overflowing text is hidden but kept, with help links on what to do. The editing code marks a box
// that overflows; the application's idle work hands the mark to the frame, whose handler asks
// OversetNotices whether this box was told about already and shows OversetWarning when it was not.
#pragma once
#include <cstdint>
#include <set>

#include "gui/controls/styledwrappers.h"

class wxCheckBox;
class CXHyperLink;

// The profile value that turns the notice off for good.
constexpr const char* kOversetSection = "OversetWarning";
constexpr const char* kOversetDoNotAsk = "DonotAskAgain";

// Which overflowing boxes the notice was shown for during this run of the program. A box is named
// by a key that stays the same while it exists (its text group).
class OversetNotices {
 public:
  // Whether the notice is due for the box, and, when it is, the box counts as told from now on:
  // due once per box, never with the notice turned off. A box named 0 is no box.
  bool Claim(uintptr_t box, bool turnedOff);
  bool Told(uintptr_t box) const { return m_told.count(box) != 0; }

 private:
  std::set<uintptr_t> m_told;
};

// "Just to let you know...": the box is too full, its text is hidden but there; three help links;
// "Don't tell me again". It closes only through OK or its close box.
class OversetWarning : public CBCGPDialogStyled {
 public:
  explicit OversetWarning(wxWindow* parent);
  int DoModal() override;
  // OK: ends the dialog and, with "Don't tell me again" ticked, turns the notice off in the profile.
  void OnOK();
  // A help link was clicked: 0 and 1 open "Oversettext", 2 "TextFitting".
  void OnLink(int n);
  wxCheckBox* DoNotTellBox() const { return m_pDoNotTell; }
  CXHyperLink* Link(int n) const { return n >= 0 && n < 3 ? m_pLinks[n] : nullptr; }

 private:
  wxCheckBox* m_pDoNotTell = nullptr;
  CXHyperLink* m_pLinks[3] = {nullptr, nullptr, nullptr};
};

// The help topic of link n (0 to 2); null for another n.
const char* OversetLinkTopic(int n);
// Whether a key pressed in the notice is kept from it: Enter, Escape and Space do not close it.
bool OversetKeySwallowed(int keyCode);

// The frame's handler: shows the notice for the box unless it was told about already or the notice
// is turned off. Whether it was shown.
bool ShowOversetNotice(wxWindow* frame, OversetNotices& notices, uintptr_t box);
