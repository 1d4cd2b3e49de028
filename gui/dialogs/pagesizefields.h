// The size fields the new-document, blank-page and resize dialogs share: the list of standard
// sizes, the width and height edits written with two decimals, a change of their unit, and the
// smallest value a side edit takes.
#pragma once
#include <wx/arrstr.h>
#include <wx/string.h>

class wxTextCtrl;

// The standard sizes' names, in their index order (pagechoice.h).
wxArrayString StandardPageSizeNames();
// A length as the edits show it: two decimals, a point before them in every language.
wxString TwoDecimals(double value);
// Writes width and height into the edits with two decimals, without change events.
void WriteSizeEdits(wxTextCtrl* widthEdit, wxTextCtrl* heightEdit, double width, double height);
// The edits' values from one size unit (pagechoice.h) to another; edits that do not both read as
// lengths stay as they are.
void ConvertSizeEdits(wxTextCtrl* widthEdit, wxTextCtrl* heightEdit, int fromUnit, int toUnit);
// A side edit left below 0.01 (empty counts as below) becomes "0.01", with the message "Value
// inserted is too low. 0.01 inserted"; an edit that is no number is left for OK to refuse. Whether
// it was corrected.
bool CorrectTooSmallSide(wxTextCtrl* edit);
