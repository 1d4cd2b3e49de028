// What the resize, place and page-dialog tests share: PDF objects written by hand, the engine's
// contexts with message boxes answered and recorded, and forms filled as a user would.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>

#include "document/doc_testutil.h"
#include "gui/dialogs/insertpagedialogs.h"
#include "platform/gui/msgbox.h"

namespace placetest {

inline std::string streamObject(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

class EngineTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  std::vector<std::string> messages;
  int answer = IDOK;  // what every message box answers
  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    ensureStopOperators();
    SetMessageBoxHook([this](const wxString& text, unsigned) {
      messages.push_back(text.utf8_string());
      return answer;
    });
  }
  void TearDown() override {
    SetMessageBoxHook(nullptr);
    dvkErrorClear();
  }
  bool shown(const std::string& part) const {
    for (const auto& m : messages)
      if (m.find(part) != std::string::npos) return true;
    return false;
  }
};

inline void collectControls(wxWindow* window, std::vector<wxWindow*>& out) {
  for (wxWindow* child : window->GetChildren()) {
    if (dynamic_cast<wxTextCtrl*>(child) || dynamic_cast<wxChoice*>(child) || dynamic_cast<wxRadioButton*>(child) ||
        dynamic_cast<wxCheckBox*>(child))
      out.push_back(child);
    collectControls(child, out);
  }
}

// Fills a form as "A|B|#N|[x]" says (text fields in tab order, radio button N, check boxes) and
// reads it: whether it was accepted.
inline bool fill(wxWindow& dialog, const std::string& answer) {
  std::vector<wxWindow*> controls;
  collectControls(&dialog, controls);
  std::vector<wxWindow*> texts;  // text fields and drop-down lists, in tab order
  std::vector<wxRadioButton*> radios;
  std::vector<wxCheckBox*> checks;
  for (wxWindow* c : controls) {
    if (dynamic_cast<wxTextCtrl*>(c) || dynamic_cast<wxChoice*>(c)) texts.push_back(c);
    if (auto* r = dynamic_cast<wxRadioButton*>(c)) radios.push_back(r);
    if (auto* b = dynamic_cast<wxCheckBox*>(c)) checks.push_back(b);
  }
  size_t text = 0, check = 0;
  wxStringTokenizer parts(wxString::FromUTF8(answer), "|", wxTOKEN_RET_EMPTY_ALL);
  while (parts.HasMoreTokens()) {
    wxString part = parts.GetNextToken();
    long n = 0;
    if (part.StartsWith("#") && part.Mid(1).ToLong(&n) && n >= 0 && static_cast<size_t>(n) < radios.size())
      radios[static_cast<size_t>(n)]->SetValue(true);
    else if ((part == "[x]" || part == "[ ]") && check < checks.size())
      checks[check++]->SetValue(part == "[x]");
    else if (text < texts.size() && dynamic_cast<wxChoice*>(texts[text]))
      static_cast<wxChoice*>(texts[text++])->SetStringSelection(part);
    else if (text < texts.size())
      static_cast<wxTextCtrl*>(texts[text++])->SetValue(part);
  }
  return dialog.TransferDataFromWindow();
}

}  // namespace placetest
