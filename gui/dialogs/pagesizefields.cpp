/*
 * Keeps the width and height edits of the page size dialogs in one format and converts them
 * between units, going through points. Reading a length and the unit factors come from
 * pagechoice.h.
 */
#include "gui/dialogs/pagesizefields.h"

#include <cmath>

#include <wx/textctrl.h>

#include "gui/controls/messagebox.h"
#include "gui/dialogs/pagechoice.h"
#include "runtime/diag.h"

wxArrayString StandardPageSizeNames() {
  wxArrayString sizes;
  for (int i = 0; i < kStandardPageSizeCount; i++) sizes.Add(GetStandardPageSize(i).name);
  return sizes;
}

wxString TwoDecimals(double value) { return wxString::FromCDouble(std::round(value * 100) / 100, 2); }

void WriteSizeEdits(wxTextCtrl* widthEdit, wxTextCtrl* heightEdit, double width, double height) {
  widthEdit->ChangeValue(TwoDecimals(width));
  heightEdit->ChangeValue(TwoDecimals(height));
}

void ConvertSizeEdits(wxTextCtrl* widthEdit, wxTextCtrl* heightEdit, int fromUnit, int toUnit) {
  double width = 0, height = 0;
  if (!ReadSizeNumber(widthEdit->GetValue().utf8_string(), &width) ||
      !ReadSizeNumber(heightEdit->GetValue().utf8_string(), &height))
    return;
  WriteSizeEdits(widthEdit, heightEdit, PointsToSizeUnit(SizeUnitToPoints(width, fromUnit), toUnit),
                 PointsToSizeUnit(SizeUnitToPoints(height, fromUnit), toUnit));
}

bool CorrectTooSmallSide(wxTextCtrl* edit) {
  double value = -1;
  // An empty edit skips the parse and keeps -1, so it is corrected like a value that is too low.
  // The 0.001 below absorbs rounding: 0.0095 passes, while 0.005 gives 0.006 and is replaced.
  if (!edit->GetValue().Strip(wxString::both).empty() && !ReadSizeNumber(edit->GetValue().utf8_string(), &value))
    return false;
  if (value + 0.001 >= 0.01) return false;
  DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "");
  ShowMessageUtf8("Value inserted is too low. 0.01 inserted");
  dvkErrorClear();
  edit->SetValue("0.01");  // a change handler of the edit takes it
  return true;
}
