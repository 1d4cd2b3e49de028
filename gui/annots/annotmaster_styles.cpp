// The annotation layer's styles of the next shapes, as the shape properties dialog sets them.
#include <algorithm>
#include <cmath>

#include "gui/annots/annotmaster.h"

namespace {

// Squares, ellipses, polygons and scribbles each keep their own colours and fill flag, while line
// width and opacity are single values shared by all the setters. A null colour leaves the stored
// one as it was, but the fill flag is overwritten on each call.
void setStyle(CAnnotMaster::ShapeStyle& style, const float stroke[3], const float fill[3], bool filled) {
  if (stroke) std::copy(stroke, stroke + 3, style.stroke);
  if (fill) std::copy(fill, fill + 3, style.fill);
  style.filled = filled;
}

}  // namespace

void CAnnotMaster::SetSquareStyle(const float stroke[3], const float fill[3], bool filled, float lineWidth) {
  setStyle(m_squareStyle, stroke, fill, filled);
  // Setting 2 here and then 5 through SetLineStyle leaves m_fLineWidth at 5. A negative, infinite
  // or NaN width keeps the previous value; 0 is accepted.
  if (std::isfinite(lineWidth) && lineWidth >= 0) m_fLineWidth = lineWidth;
}

void CAnnotMaster::SetEllipseStyle(const float stroke[3], const float fill[3], bool filled, float lineWidth) {
  setStyle(m_ellipseStyle, stroke, fill, filled);
  if (std::isfinite(lineWidth) && lineWidth >= 0) m_fLineWidth = lineWidth;
}

void CAnnotMaster::SetPolygonStyle(const float stroke[3], const float fill[3], bool filled, float lineWidth) {
  setStyle(m_polygonStyle, stroke, fill, filled);
  if (std::isfinite(lineWidth) && lineWidth >= 0) m_fLineWidth = lineWidth;
}

void CAnnotMaster::SetScribbleStyle(const float stroke[3], const float fill[3], bool filled, float lineWidth) {
  setStyle(m_scribbleStyle, stroke, fill, filled);
  if (std::isfinite(lineWidth) && lineWidth >= 0) m_fLineWidth = lineWidth;
}

void CAnnotMaster::SetLineStyle(const float stroke[3], float lineWidth) {
  // The fill colour and flag of m_lineStyle stay untouched here.
  if (stroke) std::copy(stroke, stroke + 3, m_lineStyle.stroke);
  if (std::isfinite(lineWidth) && lineWidth >= 0) m_fLineWidth = lineWidth;
}

void CAnnotMaster::SetOpacity(float opacity) {
  // NaN would pass through std::clamp unchanged, so it is tested first; it and both infinities
  // give 1, while -0.2 gives 0.
  m_fOpacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 1.0f;
}
