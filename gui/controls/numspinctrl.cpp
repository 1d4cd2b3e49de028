// The floating-point spin button.
#include "gui/controls/numspinctrl.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <wx/textctrl.h>

#include "gui/controls/messagebox.h"
#include "runtime/ichar.h"

namespace {

// Trailing zeros, then a separator left at the end, go.
void trimFixed(std::string& text, char separator) {
  // Without a separator the zeros belong to the whole number: "100" must not become "1", while
  // "2.500" becomes "2.5" and "3.000" becomes "3".
  if (text.find(separator) == std::string::npos) return;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == separator) text.pop_back();
}

}  // namespace

// The separator has to be the one printf writes in the current C locale, otherwise nothing is
// trimmed.
std::string NumSpinFormat(double value, int decimals, bool trim, char separator) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  if (decimals < 0) return buffer;
  const bool exponent = std::string(buffer).find('e') != std::string::npos;
  char format[32];
  // The cap of 60 keeps the text within the buffer: the fixed form is used only where "%g" needs
  // no exponent, so few digits stand before the separator.
  std::snprintf(format, sizeof format, exponent ? "%%.%de" : "%%.%df", std::min(decimals, 60));
  std::snprintf(buffer, sizeof buffer, format, value);
  std::string text = buffer;
  if (!trim || text.find(separator) == std::string::npos) return text;
  if (!exponent) {
    trimFixed(text, separator);
    return text;
  }
  // 1500000 with 3 decimals is "1.500e+06"; the mantissa is trimmed alone and gives "1.5e+06",
  // leaving the exponent's zeros untouched.
  const size_t e = text.find('e');
  std::string mantissa = text.substr(0, e);
  trimFixed(mantissa, separator);
  return mantissa + text.substr(e);
}

int NumSpinStepCount(double minimum, double maximum, double step) {
  if (step == 0) return -1;
  const double steps = std::fabs((maximum - minimum) / step);
  // Compared as a double before the conversion: 0..100 by 0.001 would be 100000 steps and becomes
  // 32767.
  return steps >= 0x7FFF ? 0x7FFF : int(steps);
}

int NumSpinIntPos(double value, double minimum, double maximum, int steps) {
  // Also keeps the division below from dividing by zero.
  if (maximum == minimum) return 0;
  if (value < minimum) return 0;
  if (value > maximum) return steps;
  return int((value - minimum) / (maximum - minimum) * steps + 0.5);
}

double NumSpinStep(double current, int delta, double step, double minimum, double maximum, bool wrap) {
  double value = current + delta * step;
  if (delta < 0) {
    // The tolerance is a billionth of the larger magnitude, at least 1e-9, so that a rounding
    // error at an end does not count as passing it and cause a wrap.
    const double tolerance = std::max(1e-9, std::fabs(std::max(value, minimum)) * 1e-9);
    if (minimum - value > tolerance) value = wrap ? maximum : minimum;
  } else {
    const double tolerance = std::max(1e-9, std::fabs(std::max(value, maximum)) * 1e-9);
    // From 99.5 by 1 with a maximum of 100, 100.5 becomes 100, or the minimum with wrap. Landing
    // exactly on 100 stays there; the next click wraps.
    if (value - maximum > tolerance) value = wrap ? minimum : maximum;
  }
  return value;
}

double NumSpinRead(const wxString& text) {
  const std::u16string units = IstrFromWxString(text);
  if (units.empty() || !istrIsNumberLabel(reinterpret_cast<const ichar*>(units.c_str()))) return 0.0;
  std::string bytes = text.utf8_string();
  if (bytes.size() > 100) bytes.resize(100);
  // atof reads the same locale separator that NumSpinFormat writes, so the control can read back
  // its own text.
  return std::atof(bytes.c_str());
}

CNumSpinCtrl::CNumSpinCtrl(wxWindow* parent, wxWindowID id, long style) : wxSpinButton(parent, id, wxDefaultPosition,
                                                                                       wxDefaultSize, style) {
  if (const lconv* conv = std::localeconv(); conv && conv->decimal_point && *conv->decimal_point)
    m_cSeparator = conv->decimal_point[0];
  Bind(wxEVT_SPIN_UP, [this](wxSpinEvent& e) { OnSpin(e, 1); });
  Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent& e) { OnSpin(e, -1); });
  SetRangeAndDelta(m_dMin, m_dMax, m_dDelta);
}

void CNumSpinCtrl::SetRangeAndDelta(double minimum, double maximum, double delta) {
  m_dMin = minimum;
  m_dMax = maximum;
  m_dDelta = delta;
  const int steps = NumSpinStepCount(minimum, maximum, delta);
  // A step of 0 is stored, but the button keeps its former integer range and step count.
  if (steps < 0) return;
  m_nSteps = steps;
  SetRange(0, steps);
  SetIntPos(GetPos());
}

void CNumSpinCtrl::GetRangeAndDelta(double* minimum, double* maximum, double* delta) const {
  if (minimum) *minimum = m_dMin;
  if (maximum) *maximum = m_dMax;
  if (delta) *delta = m_dDelta;
}

void CNumSpinCtrl::SetPos(double value) {
  // The value is written without clamping; only the button's position is limited. A text handler
  // triggered here still sees the button's old position.
  SetBuddyValue(value);
  SetIntPos(value);
}

double CNumSpinCtrl::GetPos() const { return m_pBuddy ? NumSpinRead(m_pBuddy->GetValue()) : 0.0; }

std::string CNumSpinCtrl::FormatValue(double value) const {
  return NumSpinFormat(value, m_nDecimals, m_bTrimTrailingZeros != 0, m_cSeparator);
}

void CNumSpinCtrl::Step(int delta) {
  // The step starts from the text, which holds the rounded value: with 1 decimal, a step of 0.01
  // from 1 is written back as 1. The decimals must therefore be fine enough for the step.
  SetBuddyValue(NumSpinStep(GetPos(), delta, m_dDelta, m_dMin, m_dMax, HasFlag(wxSP_WRAP)));
}

void CNumSpinCtrl::SetIntPos(double value) {
  if (m_dMax == m_dMin) return;
  wxSpinButton::SetValue(NumSpinIntPos(value, m_dMin, m_dMax, m_nSteps));
}

void CNumSpinCtrl::SetBuddyValue(double value) {
  // The buddy's change notification is what its dialog reads.
  if (m_pBuddy) m_pBuddy->SetValue(wxString::FromUTF8(FormatValue(value)));
}

void CNumSpinCtrl::OnSpin(wxSpinEvent& event, int delta) {
  Step(delta);
  // Not consumed: the dialog sees the click too, and the button moves its own position.
  event.Skip();
}
