// A spin button over floating-point values held as text in its buddy edit box: a minimum, a
// maximum and a step, a number of decimals (or automatic "%g"), optional removal of trailing
// zeros, and wrap-around with the wrap style.
#pragma once
#include <string>

#include <wx/spinbutt.h>

class wxTextCtrl;

// The value as the buddy shows it: "%g" for decimals -1, else that many decimals in fixed or (when
// "%g" would use an exponent) exponent form; with trim, a run of trailing zeros and then a
// separator left at the end go (before the exponent in exponent form).
std::string NumSpinFormat(double value, int decimals, bool trim, char separator);
// The spin button's integer range for a value range: |(max - min) / step| truncated, at most
// 32767; -1 for a step of 0 (the range is left as it was).
int NumSpinStepCount(double minimum, double maximum, double step);
// The integer position of a value: 0 below the minimum, the step count above the maximum, else
// the value's share of the range rounded half up; 0 for an empty range.
int NumSpinIntPos(double value, double minimum, double maximum, int steps);
// The value after a click of delta steps from current: past an end (beyond a tolerance) it stops at
// that end, or with wrap jumps to the other one.
double NumSpinStep(double current, int delta, double step, double minimum, double maximum, bool wrap);
// The buddy's text as a number: 0 when it does not look like one.
double NumSpinRead(const wxString& text);

class CNumSpinCtrl : public wxSpinButton {
 public:
  CNumSpinCtrl(wxWindow* parent, wxWindowID id = wxID_ANY, long style = wxSP_VERTICAL | wxSP_ARROW_KEYS);
  // The edit box that holds the value.
  void SetBuddy(wxTextCtrl* buddy) { m_pBuddy = buddy; }
  wxTextCtrl* GetBuddy() const { return m_pBuddy; }
  void SetDecimalPlaces(int decimals) { m_nDecimals = decimals; }
  int GetDecimalPlaces() const { return m_nDecimals; }
  void SetRangeAndDelta(double minimum, double maximum, double delta);
  void GetRangeAndDelta(double* minimum, double* maximum, double* delta) const;
  int GetStepCount() const { return m_nSteps; }
  // Writes the value into the buddy and sets the integer position.
  void SetPos(double value);
  double GetPos() const;
  std::string FormatValue(double value) const;
  // A click of delta steps (what the arrows do).
  void Step(int delta);

  int m_bTrimTrailingZeros = 1;

 private:
  void SetIntPos(double value);
  void SetBuddyValue(double value);
  void OnSpin(wxSpinEvent& event, int delta);

  wxTextCtrl* m_pBuddy = nullptr;
  double m_dMin = 0, m_dMax = 100, m_dDelta = 1;
  int m_nSteps = 100;
  int m_nDecimals = -1;
  char m_cSeparator = '.';
};
