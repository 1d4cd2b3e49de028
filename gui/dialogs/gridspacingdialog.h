// The grid spacing dialog: the distance between the grid's main lines, shown in the user's ruler
// unit, and how many parts each square is divided into.
#pragma once
#include <cstdint>

#include "gui/dialogs/insertpagedialogs.h"

class CGridSpacing : public PageFormDialog {
 public:
  // spacing in points; unit the ruler unit's index (0 inches, 1 centimetres, 2 millimetres, 3
  // points, 4 picas; anything else shows points).
  CGridSpacing(float spacing, int32_t divisions, int unit, wxWindow* parent);
  // After OK: the spacing in points and the subdivisions (1 or more).
  float GetSpacing() const;
  int32_t GetDivisions() const { return static_cast<int32_t>(Number(1)); }

 protected:
  // A spacing of 0 or less, or no subdivisions, is refused with string 123; so are a spacing finer
  // than half a point or wider than the largest page (200 inches) and more than 100 subdivisions,
  // which would draw the grid's lines by the million.
  bool CheckForm() override;

 private:
  float m_pointsPerUnit;
};
