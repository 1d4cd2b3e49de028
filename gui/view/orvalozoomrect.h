// The rubber band of the zoom tool: a tool rectangle with no object behind it. The tool drags it
// out over a page and, when the drag reaches the minimum size, zooms to the area it covers; a
// smaller drag is a click.
#pragma once
#include "gui/view/orvalounekrect.h"

class CZoomRect : public COrvaloRect {
 public:
  CZoomRect() = default;

  // No object: an all-zero box and no range. Creating, moving and HasObject keep the base's
  // answers, so Draw frames nothing; only the drag frame is ever shown.
  int GetObjectRect(ZPRect* box, const DVKPageRange** range) override;
  OrvaloRGB GetFrameColour() override { return OrvaloRGB{0, 0, 0}; }

  // The dragged area (view pixels, ordered) when the drag reached the minimum size: true. A drag
  // below it (or no drag) makes no area: false, and the output is left alone.
  bool GetZoomArea(ViewRect* area) const;
};
