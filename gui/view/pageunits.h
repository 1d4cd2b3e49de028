// Measurement units of page sizes: the resize, insert-page and new-document dialogs show sizes in
// the user's unit, and the view's resizing turns them into scale factors of a page.
#pragma once

struct ZPPage;

// Unit codes (the dialogs' order).
enum : int {
  UNIT_PERCENT = 0,  // of the page's CropBox, as the page is shown
  UNIT_INCHES = 1,
  UNIT_CENTIMETRES = 2,
  UNIT_MILLIMETRES = 3,
  UNIT_POINTS = 4,
  UNIT_PICAS = 5,
};

// One row of the unit table: name, size format ("%.2f x %.2f in"), abbreviation, points per unit.
struct PageUnit {
  const char* name;
  const char* sizeFormat;
  const char* abbreviation;
  float pointsPerUnit;
};
// The row of units 1 to 5; null for percent and unknown codes.
const PageUnit* GetPageUnit(int unit);

// Converts a width and height (as the page is shown: for a page turned a quarter the horizontal
// value is along its CropBox height) between unit and points, in place. Percent needs the page;
// without one, or with an unknown code, the values stay.
void UnitToPoints(ZPPage* page, int unit, float* horizontal, float* vertical);
void PointsToUnit(ZPPage* page, int unit, float* horizontal, float* vertical);
// The factors that scale the page to the size given in unit, along the page's own (unturned) axes.
void SizeToScaleFactors(ZPPage* page, int unit, float horizontal, float vertical, double* scaleH, double* scaleV);
