// The comment tools of the annotation layer: sticky notes, shapes, polygons, scribbles, lines and
// stamps drawn on the page.
#include "gui/annots/annotmaster.h"

#include "runtime/diag.h"

bool CAnnotMaster::IsCreatingNote() const { return false; }

bool CAnnotMaster::IsDrawingPolygon() const { return false; }

// Nothing is drawn, so nothing ends.
void CAnnotMaster::FinishPolygon() {}

bool CAnnotMaster::StartNote(int mode, const ViewPoint& point) {
  (void)mode;
  (void)point;
  dvkErrorNotInVersion("CAnnotMaster::StartNote");
  return false;
}

// No comment is drawn, so no move or release is one of its.
bool CAnnotMaster::TrackNote(unsigned, const ViewPoint&) { return false; }

bool CAnnotMaster::EndNote(int, const ViewPoint&) { return false; }
