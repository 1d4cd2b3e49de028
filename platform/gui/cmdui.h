// The state an update handler gives one command's menu item, tool button or status pane.
#pragma once
#include <wx/event.h>
#include <wx/string.h>

class CCmdUI {
 public:
  unsigned m_nID = 0;  // the command whose state is asked
  virtual ~CCmdUI() = default;
  virtual void Enable(bool on = true) = 0;
  // 0 unchecked, 1 checked, 2 indeterminate.
  virtual void SetCheck(int check = 1) = 0;
  virtual void SetRadio(bool on = true) = 0;
  virtual void SetText(const wxString& text) = 0;
};

// Keeps what the handlers set; the routing and the rules' tests read it back.
class CCmdUIState : public CCmdUI {
 public:
  explicit CCmdUIState(unsigned id) { m_nID = id; }
  void Enable(bool on = true) override { enabled = on; touched = true; }
  void SetCheck(int c = 1) override { check = c; touched = true; }
  void SetRadio(bool on = true) override { radio = on; touched = true; }
  void SetText(const wxString& t) override { text = t; hasText = true; touched = true; }
  bool enabled = true;
  int check = 0;
  bool radio = false;
  bool hasText = false;
  bool touched = false;  // some handler set something
  wxString text;
};

// Passes what the handlers set to a wxWidgets update event.
class CCmdUIEvent : public CCmdUI {
 public:
  explicit CCmdUIEvent(wxUpdateUIEvent& event);
  void Enable(bool on = true) override;
  void SetCheck(int check = 1) override;
  void SetRadio(bool on = true) override;
  void SetText(const wxString& text) override;

 private:
  wxUpdateUIEvent& event_;
};
