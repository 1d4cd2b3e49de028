// The "Redact Style" dialog: the colour of the box that replaces redacted text and the label
// printed in it, both kept in the preferences record, where the editor's redaction reads them
// ("Redact Colour" an index into the editor's redaction colour table, "Redact Label"). The label
// drop-down keeps the labels used last (profile section "RedactStyleDialog").
#pragma once
#include <vector>

#include <wx/string.h>

#include "gui/controls/styledwrappers.h"

class wxChoice;
class wxComboBox;
struct AppPrefs;

// The most labels the history keeps.
inline constexpr size_t kRedactLabelHistory = 20;
// The names of the colour drop-down, in the order of the editor's redaction colour table.
const std::vector<wxString>& RedactColourNames();
// The label put at the top of the history: an equal entry removed, the oldest dropped past the
// limit.
void AddRedactLabelToHistory(std::vector<wxString>& history, const wxString& label);

class CRedactStyle : public CBCGPDialogStyled {
 public:
  CRedactStyle(AppPrefs* prefs, wxWindow* parent);
  // OK stores the colour and the label in the preferences and the label in the history.
  void OnOK();
  void OnCancel();

  wxChoice* GetColourList() const { return m_colour; }
  wxComboBox* GetLabelBox() const { return m_label; }
  const std::vector<wxString>& GetHistory() const { return m_history; }

 private:
  AppPrefs* m_prefs;
  std::vector<wxString> m_history;
  wxChoice* m_colour = nullptr;
  wxComboBox* m_label = nullptr;
};
