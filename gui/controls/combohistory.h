// The histories of the dialogs' combo boxes (find and replace texts, signature reasons, watermark
// texts), kept in the profile: one value a box, every item followed by "\n", in the section of the
// dialog that owns the box.
#pragma once

#include <vector>

#include <wx/string.h>

class wxComboBox;

// The profile section of a dialog's histories: 4034 "Find Replace", 4108 "Find Replace File", 4834
// "DigitalSig", any other "Watermark dialog".
const char* ComboHistorySection(int dialogId);
// The items of a stored value, split at every "\n" (empty pieces vanish); the value of items.
std::vector<wxString> ComboHistoryItems(const wxString& stored);
wxString ComboHistoryValue(const std::vector<wxString>& items);

// Appends the stored items of the entry to the box; nothing without a box.
void LoadComboHistory(wxComboBox* combo, const char* entry, int dialogId);
// Stores the box's items (an empty value without a box or items).
void SaveComboHistory(wxComboBox* combo, const char* entry, int dialogId);
// A text just used goes first, once, the list keeping at most 20; the box keeps showing what it
// shows. False (nothing changed) without a box or with an empty text.
bool AddComboHistory(wxComboBox* combo, const wxString& text);
