/*
 * Keeps a combo box's recent texts in the profile as one string, each item ended by a newline, in
 * a section chosen by dialog. Loading appends the stored items to the combo. Adding changes only
 * the combo, so a save must follow to store the new text.
 */
#include "gui/controls/combohistory.h"

#include <wx/combobox.h>
#include <wx/tokenzr.h>

#include "platform/gui/profile.h"

namespace {
constexpr int kHistoryMax = 20;
}

const char* ComboHistorySection(int dialogId) {
  switch (dialogId) {
    case 4034: return "Find Replace";
    case 4108: return "Find Replace File";
    case 4834: return "DigitalSig";
    default: return "Watermark dialog";
  }
}

std::vector<wxString> ComboHistoryItems(const wxString& stored) {
  std::vector<wxString> items;
  // This mode skips empty tokens, so the final newline yields no blank item.
  wxStringTokenizer pieces(stored, "\n", wxTOKEN_STRTOK);
  while (pieces.HasMoreTokens()) items.push_back(pieces.GetNextToken());
  return items;
}

wxString ComboHistoryValue(const std::vector<wxString>& items) {
  wxString value;
  for (const wxString& item : items) value += item + "\n";
  return value;
}

void LoadComboHistory(wxComboBox* combo, const char* entry, int dialogId) {
  if (!combo || !entry) return;
  for (const wxString& item : ComboHistoryItems(GetProfileString(ComboHistorySection(dialogId), entry)))
    combo->Append(item);
}

void SaveComboHistory(wxComboBox* combo, const char* entry, int dialogId) {
  if (!entry) return;
  std::vector<wxString> items;
  for (unsigned i = 0; combo && i < combo->GetCount(); i++) items.push_back(combo->GetString(i));
  WriteProfileString(ComboHistorySection(dialogId), entry, ComboHistoryValue(items));
}

bool AddComboHistory(wxComboBox* combo, const wxString& text) {
  if (!combo || text.empty()) return false;
  const wxString kept = combo->GetValue();
  // Runs backwards because a deletion shifts the later items down.
  for (int i = int(combo->GetCount()) - 1; i >= 0; i--)
    if (combo->GetString(unsigned(i)) == text) combo->Delete(unsigned(i));
  // Drops the oldest item, so the insertion leaves 20 again.
  if (int(combo->GetCount()) >= kHistoryMax) combo->Delete(unsigned(kHistoryMax - 1));
  combo->Insert(text, 0);
  // Restores the edit text without sending a text event.
  combo->ChangeValue(kept);
  return true;
}
