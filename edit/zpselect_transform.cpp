// Geometric transforms of the selection: one matrix for the whole selection, each visual recorded
// for undo before it is transformed.
#include "edit/zpselect_transform.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "content/pictures/zpplace.h"
#include "content/zpgroup.h"
#include "content/zpvisual.h"
#include "content/zpvisual_transform.h"
#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_arrange.h"
#include "edit/zpselect_clipboard.h"
#include "edit/zpselect_internal.h"
#include "edit/zpselectundo_objects.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"

namespace {

// Turns move, stretch, rotate, skew, align and distribute requests into matrices and applies them
// to the selected visuals of a page. Such an operation looks up its page, opens an undo group,
// saves a record for the visuals in one pass, transforms them in a second pass and ends in
// closeGroup. The order matters: a record saved after its visual had moved could not describe the
// state to go back to. A failure before closeGroup returns with the group still open, so the
// caller has to deal with it. The signature functions at the end build on the same selection,
// through paste, group and placement.
constexpr float kEqual = 0.0005f;
// The looser tolerance is used only to decide that an anchor lies on an edge of a frame. Corners,
// flips and zero sizes use kEqual, which zpSelectSkew also applies to angles in radians.
constexpr float kOnEdge = 0.1f;

// The kind stored with a transform record: kMove for align, distribute and plain moves, kMatrix
// for general matrices, kGalleyFrame for a stretch that leaves the text size alone.
enum { kMove = 1, kMatrix = 2, kGalleyFrame = 3 };


// The loaded page of the index, or NULL with its error code in *rc.
ZPPage* loadedPage(ZPSelect* select, int32_t index, int* rc) {
  // No reference is taken here, so callers do not release the page. zpSelectRotate, which uses
  // zpDocGetPage, has to.
  ZPPage* page = select && select->doc ? zpDocGetLoadedPage(select->doc, index) : nullptr;
  if (!page) *rc = dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  // An error is raised only when the lookup recorded none, so a more exact cause is not
  // overwritten.
  if (!page && !dvkErrorGetCode()) DVKERR(*rc, "%s", "page not loaded");
  return page;
}

// The comparison is strict: a difference equal to the tolerance does not count as near.
bool near(float a, float b, float tolerance) { return std::fabs(a - b) < tolerance; }

ZPMatrix translation(float dx, float dy) { return ZPMatrix{1, 0, 0, 1, dx, dy}; }

// The result applies a first and b second. For example, then(translation(-10, 0), a scale by 2)
// takes x = 15 to 5 and then to 10; the other order would give 20.
ZPMatrix then(const ZPMatrix& a, const ZPMatrix& b) {
  ZPMatrix out;
  zpMatrixConcat(&out, &a, &b);
  return out;
}

ZPMatrix rotationAbout(double radians, ZPPoint centre) {
  ZPMatrix m;
  zpMatrixMakeRotation(&m, radians, &centre);
  return m;
}

ZPMatrix skewAbout(double radians, ZPPoint centre) {
  ZPMatrix m;
  zpMatrixMakeSkew(&m, radians, &centre);
  return m;
}

// Records every visual (kind, factor, label), then transforms them: a record that cannot be made
// fails the edit before anything moved. The first failure ends it.
int recordAndTransform(ZPSelect* select, ZPPage* page, const std::vector<ZPVisual*>& visuals, const ZPMatrix& m,
                       float factor, int kind, const char* label, bool record = true) {
  for (ZPVisual* v : visuals) {
    if (!record) break;
    if (int rc = zpSelectUndoStatus(zpSelectUndoSaveTransform(select, v, &m, factor, kind, page->index, label)))
      return rc;
  }
  // A failure here can leave earlier visuals already transformed. Their records are in the open
  // group, so rolling that group back restores them.
  for (ZPVisual* v : visuals)
    if (int rc = zpVisualTransform(page, v, &m, factor)) return rc;
  return 0;
}

// Closes the operation's undo group. A group that holds no record is dropped by the close, which
// says so: the transform itself was done all the same. A group that cannot be closed would not
// undo as one step: its records take the transform back, and the error is the operation's.
int closeGroup(ZPSelect* select) {
  int rc = zpSelectUndoEndMark(select);
  // This happens when nothing was selected: the begin mark is then the newest record, and
  // zpSelectUndoEndMark pops it instead of pushing an end mark.
  if (rc == DVK_ERR_NOT_AVAILABLE) return 0;
  if (rc) zpSelectUndoRollBackOpenGroup(select);
  return rc;
}

// Works on a normalised copy, so the edge differences and midpoints taken by align and distribute
// do not depend on the corner order of the stored box.
ZPRect boxOf(ZPVisual* v) {
  ZPRect box = zpVisualGetBBox(v);
  dvkRectNormalise(&box);
  return box;
}

}  // namespace

// Only the bottom-left corners count, a change of size between the two rectangles is ignored. From
// (10, 20) to (15, 18) gives a move of 5, -2. A null rectangle means nothing to do and returns 0.
int zpSelectMove(ZPSelect* select, const ZPRect* from, const ZPRect* to, int32_t page) {
  if (!from || !to) return 0;
  return zpSelectMoveBy(select, to->left - from->left, to->bottom - from->bottom, page);
}

int zpSelectMoveBy(ZPSelect* select, float dx, float dy, int32_t pageIndex) {
  int rc = 0;
  ZPPage* page = loadedPage(select, pageIndex, &rc);
  if (!page) return rc;
  ZPMatrix m = translation(dx, dy);
  return zpSelectApplyMove(select, &m, page);
}

// Takes a page that is already resolved and does not release it. The matrix need not be a pure
// translation, but it is recorded as kMove with factor 1.
int zpSelectApplyMove(ZPSelect* select, const ZPMatrix* matrix, ZPPage* page) {
  if (!select || !matrix) return 0;
  if (!page) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "page not loaded");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  // "move" is stored as it is, not translated.
  if (int rc = zpSelectUndoBegin(select, "move")) return rc;
  if (int rc = recordAndTransform(select, page, zpSelectHeldVisuals(select), *matrix, 1, kMove, "move")) return rc;
  return closeGroup(select);
}

int zpSelectScale(ZPSelect* select, ZPPoint anchor, const ZPQuad* fromQuad, const ZPQuad* toQuad, int32_t pageIndex,
                  int recordUndo, int scaleText) {
  std::vector<ZPVisual*> visuals = zpSelectHeldVisuals(select);
  // Leaving before the undo group is opened means an empty selection adds nothing to the undo
  // stack.
  if (visuals.empty() || !fromQuad || !toQuad) return 0;
  int rc = 0;
  ZPPage* page = loadedPage(select, pageIndex, &rc);
  if (!page) return rc;
  // The frame's own edges become axis-parallel about the anchor.
  const double theta = dvkQuadAngle(fromQuad);
  ZPQuad from = *fromQuad, to = *toQuad;
  // Both quads turn by the angle of the old frame, so widths and heights can be read as plain x
  // and y differences even when the frame is tilted.
  zpQuadRotate(&from, -theta, anchor.x, anchor.y);
  zpQuadRotate(&to, -theta, anchor.x, anchor.y);
  enum { BL, TL, TR, BR };
  const float fromWidth = from.pt[BR].x - from.pt[BL].x, fromHeight = from.pt[TR].y - from.pt[BR].y;
  // A horizontal or vertical line has a frame with no height or no width. That axis keeps scale 1
  // rather than dividing by zero, and the flip test below is skipped as well.
  const bool haveX = !near(fromWidth, 0, kEqual), haveY = !near(fromHeight, 0, kEqual);
  float sx = haveX ? (to.pt[BR].x - to.pt[BL].x) / fromWidth : 1;
  float sy = haveY ? (to.pt[TR].y - to.pt[BR].y) / fromHeight : 1;
  // The single factor passed along with the matrix is the axis scale closer to 1, with sy taken on
  // a tie. For sx 1.5 and sy 1 it is 1. It is taken before the signs are set, so a flip found
  // below does not change it.
  const float factor = std::fabs(1 - sx) < std::fabs(1 - sy) ? sx : sy;
  if (haveX && haveY) {
    // A flip: the anchor's corner or edge of the new frame lies where the opposite side was.
    const ZPPoint& p = anchor;
    // Example: a frame from (0, 0) to (100, 100) has its right side dragged to x = -50 with the
    // anchor at (0, 0). The new frame spans -50 to 0, so the anchor is now its BR corner, and the
    // old left side equals the new right side. negX is set and sx goes from 0.5 to -0.5, which
    // takes x = 100 to -50.
    auto at = [&](int corner) { return near(p.x, to.pt[corner].x, kEqual) && near(p.y, to.pt[corner].y, kEqual); };
    const bool flipXFromLeft = near(from.pt[BL].x, to.pt[BR].x, kEqual);  // right side now where the left was
    const bool flipXFromRight = near(from.pt[BR].x, to.pt[BL].x, kEqual);
    const bool flipYFromBottom = near(from.pt[TL].y, to.pt[BL].y, kEqual);
    const bool flipYFromTop = near(from.pt[BL].y, to.pt[TL].y, kEqual);
    bool negX = false, negY = false;
    // Corners are tested before edges, because an anchor on a corner also lies on two edges and an
    // edge match decides only one axis.
    if (at(BR)) negX = flipXFromLeft, negY = flipYFromBottom;
    else if (at(BL)) negX = flipXFromRight, negY = flipYFromBottom;
    else if (at(TR)) negX = flipXFromLeft, negY = flipYFromTop;
    else if (at(TL)) negX = flipXFromRight, negY = flipYFromTop;
    else if (near(p.x, to.pt[TR].x, kOnEdge)) negX = flipXFromLeft;
    else if (near(p.x, to.pt[TL].x, kOnEdge)) negX = flipXFromRight;
    else if (near(p.y, to.pt[BL].y, kOnEdge)) negY = flipYFromBottom;
    else if (near(p.y, to.pt[TL].y, kOnEdge)) negY = flipYFromTop;
    else {
      // An anchor on neither a corner nor an edge is refused here, before an undo group exists, so
      // there is nothing to roll back.
      DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", "stretchfrom variable not valid");
      return DVK_ERR_UNEXPECTED_FORMAT;
    }
    if (negX) sx = -sx;
    if (negY) sy = -sy;
  }
  const double radians = dvkDegToRad(theta);
  // Read in order: anchor to the origin, frame turned upright, scaled, turned back, origin to the
  // anchor. The anchor therefore maps to itself, and the scale acts along the frame's own sides.
  ZPMatrix m = translation(-anchor.x, -anchor.y);
  m = then(m, rotationAbout(-radians, ZPPoint{0, 0}));
  m = then(m, ZPMatrix{sx, 0, 0, sy, 0, 0});
  m = then(m, rotationAbout(radians, ZPPoint{0, 0}));
  m = then(m, translation(anchor.x, anchor.y));
  // With recordUndo 0 no group is opened, no record is saved and no group is closed, so the
  // transform leaves no step of its own.
  if (recordUndo && (rc = zpSelectUndoBegin(select, zpGStrTr("scale")))) return rc;
  for (ZPVisual* v : visuals) {
    if (!recordUndo) break;
    // The recorded kind follows scaleText alone, not the type of the visual. recordAndTransform is
    // not used here because the second pass may treat text differently.
    rc = zpSelectUndoStatus(zpSelectUndoSaveTransform(select, v, &m, factor, scaleText ? kMatrix : kGalleyFrame,
                                                      pageIndex, zpGStrTr("scale")));
    if (rc) return rc;
  }
  for (ZPVisual* v : visuals) {
    // Without scaling text a galley keeps its text size: only its frame changes and the text reflows.
    if (!scaleText && zpGroupIsText(v)) rc = zpGalleyTransform(reinterpret_cast<ZPTextGalley*>(v), &m);
    else rc = zpVisualTransform(page, v, &m, factor);
    if (rc) return rc;
  }
  return recordUndo ? closeGroup(select) : 0;
}

// Unlike zpSelectScale, the caller gives the scales directly, and the axes come from the
// selection's rotation and skew about centre.
int zpSelectScaleBy(ZPSelect* select, ZPPoint anchor, float sx, float sy, ZPPoint centre, int32_t pageIndex,
                    int recordUndo) {
  std::vector<ZPVisual*> visuals = zpSelectHeldVisuals(select);
  if (visuals.empty()) return 0;
  int rc = 0;
  ZPPage* page = loadedPage(select, pageIndex, &rc);
  if (!page) return rc;
  const double r = dvkDegToRad(zpSelectGetRotation(select));
  const double k = dvkDegToRad(zpSelectGetSkew(select));
  // Scaled along the object's own axes: its turn and skew are taken off, then put back.
  ZPMatrix m;
  zpMatrixSetIdentity(&m);
  // The turn comes off before the skew and goes back after it. The two halves must stay mirrored,
  // otherwise scales of 1 would not give the identity.
  if (r != 0) m = then(m, rotationAbout(-r, centre));
  if (k != 0) m = then(m, skewAbout(-k, centre));
  ZPPoint p;
  // The fixed point has to be expressed in the unturned space where the scale happens. With a turn
  // of 180 degrees about (0, 0) and the anchor at (10, 0), p is (-10, 0): scaling about p leaves
  // it there, and the turn back brings it to (10, 0) again.
  zpMatrixTransformPoint(&p, &m, &anchor);
  m = then(m, translation(-p.x, -p.y));
  m = then(m, ZPMatrix{sx, 0, 0, sy, 0, 0});
  m = then(m, translation(p.x, p.y));
  if (k != 0) m = then(m, skewAbout(k, centre));
  if (r != 0) m = then(m, rotationAbout(r, centre));
  // The same choice as in zpSelectScale: the scale closer to 1, or sy on a tie. Here the signs
  // given by the caller are included.
  const float factor = std::fabs(1 - sy) > std::fabs(1 - sx) ? sx : sy;
  if (recordUndo && (rc = zpSelectUndoBegin(select, zpGStrTr("scale")))) return rc;
  if ((rc = recordAndTransform(select, page, visuals, m, factor, kMatrix, zpGStrTr("scale"), recordUndo != 0)))
    return rc;
  return recordUndo ? closeGroup(select) : 0;
}

int zpSelectRotate(ZPSelect* select, double angle, ZPPoint centre, int32_t pageIndex) {
  if (!select || !select->doc) return 0;
  // This call gives a reference that must be released, so the steps below chain on rc instead of
  // returning early. A new early return would have to release the page too.
  ZPPage* page = zpDocGetPage(select->doc, pageIndex);
  if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  ZPMatrix m = rotationAbout(angle, centre);
  int rc = zpSelectUndoBegin(select, zpGStrTr("rotate"));
  if (!rc) rc = recordAndTransform(select, page, zpSelectHeldVisuals(select), m, 1, kMatrix, zpGStrTr("rotate"));
  if (!rc) rc = closeGroup(select);
  zpPageRelease(page);
  return rc;
}

int zpSelectSkew(ZPSelect* select, double angle, ZPPoint centre, int32_t pageIndex) {
  int rc = 0;
  ZPPage* page = loadedPage(select, pageIndex, &rc);
  if (!page) return rc;
  // The skew is set, not added to: the current one is taken off first, along the object's own axes.
  ZPMatrix m = skewAbout(angle, centre);
  const double k = dvkDegToRad(zpSelectGetSkew(select));
  const double r = dvkDegToRad(zpSelectGetRotation(select));
  // With a current skew of 10 degrees and a requested one of 15, taking off the 10 first makes the
  // object end at 15 and not 25. A current value under 0.0005 radians, about 0.03 degrees, is
  // treated as none.
  if (!near(static_cast<float>(k), 0, kEqual)) m = then(skewAbout(-k, centre), m);
  // The turn is taken off before both skews and put back after them, so the skew follows the
  // object's axes and the rotation is kept.
  if (!near(static_cast<float>(r), 0, kEqual)) m = then(then(rotationAbout(-r, centre), m), rotationAbout(r, centre));
  if ((rc = zpSelectUndoBegin(select, zpGStrTr("skew")))) return rc;
  if ((rc = recordAndTransform(select, page, zpSelectHeldVisuals(select), m, 1, kMatrix, zpGStrTr("skew")))) return rc;
  return closeGroup(select);
}

namespace {

// Translates an alignment code from the page as displayed to its unrotated coordinates. After one
// quarter turn the edge seen on the left is the page's bottom edge, so 'L' becomes 'B', and the
// horizontal centre 'C' becomes the vertical middle 'M'.
char rotateCodeQuarter(char code) {
  switch (code) {
    case 'L': return 'B';
    case 'C': return 'M';
    case 'R': return 'T';
    case 'T': return 'L';
    case 'M': return 'C';
    case 'B': return 'R';
    default: return code;
  }
}

// Opposite edges swap; 'C' and 'M' stay, since a half turn maps each centre line onto itself.
char rotateCodeHalf(char code) {
  switch (code) {
    case 'L': return 'R';
    case 'R': return 'L';
    case 'T': return 'B';
    case 'B': return 'T';
    default: return code;
  }
}

// 'L' becomes 'B' and then 'T'.
char rotateCodeThreeQuarters(char code) { return rotateCodeHalf(rotateCodeQuarter(code)); }

}  // namespace

int zpSelectAlign(ZPSelect* select, ZPRect* reference, int32_t pageIndex, char code) {
  int rc = 0;
  ZPPage* page = loadedPage(select, pageIndex, &rc);
  if (!page) return rc;
  if (!reference) return 0;
  // The boxes below are in unrotated page coordinates, so the code has to be converted before it
  // picks an edge.
  switch (zpPageGetRotationQuarter(page)) {
    case 1: code = rotateCodeQuarter(code); break;
    case 2: code = rotateCodeHalf(code); break;
    case 3: code = rotateCodeThreeQuarters(code); break;
    default: break;
  }
  std::vector<ZPVisual*> visuals = zpSelectHeldVisuals(select);
  if ((rc = zpSelectUndoBegin(select, zpGStrTr("align")))) return rc;
  // A lone visual has nothing else to line up with, and aligning it to its own box would not move
  // it.
  if (visuals.size() == 1) {
    ZPRect crop{};
    zpPageGetCropBox(page, &crop);
    dvkRectNormalise(&crop);
    *reference = crop;
  }
  const ZPRect r = *reference;
  // Every move is recorded before any is made.
  std::vector<ZPMatrix> moves;
  for (ZPVisual* v : visuals) {
    const ZPRect b = boxOf(v);
    float dx = 0, dy = 0;
    // Only one of dx and dy is set. For 'C' with a reference from 0 to 200 and a box from 10 to
    // 50, dx is 100 - 30 = 70. An unknown code leaves a zero move, which is still recorded.
    switch (code) {
      case 'L': dx = r.left - b.left; break;
      case 'R': dx = r.right - b.right; break;
      case 'C': dx = (r.left + r.right) / 2 - (b.left + b.right) / 2; break;
      case 'T': dy = r.top - b.top; break;
      case 'B': dy = r.bottom - b.bottom; break;
      case 'M': dy = (r.top + r.bottom) / 2 - (b.top + b.bottom) / 2; break;
      default: break;
    }
    moves.push_back(translation(dx, dy));
  }
  // Each visual has a matrix of its own, so recordAndTransform, which takes one for all, does not
  // fit. moves and visuals share their indexes.
  for (size_t i = 0; i < visuals.size(); i++)
    if ((rc = zpSelectUndoStatus(
             zpSelectUndoSaveTransform(select, visuals[i], &moves[i], 1, kMove, page->index, zpGStrTr("align")))))
      return rc;
  for (size_t i = 0; i < visuals.size(); i++)
    if ((rc = zpVisualTransform(page, visuals[i], &moves[i], 1))) return rc;
  return closeGroup(select);
}

int zpSelectDistribute(ZPSelect* select, int32_t pageIndex, int direction) {
  int32_t count = 0;
  // The array belongs to this function: it is copied into the vector and freed at once, so the
  // early returns below have nothing to clean up.
  ZPVisual** array = zpSelectGetVisArray(select, &count);
  std::vector<ZPVisual*> visuals(array, array + (array ? count : 0));
  free(array);
  // The two outer visuals stay where they are, so at least one between them is needed.
  if (visuals.size() <= 2) return 0;
  int rc = 0;
  ZPPage* page = loadedPage(select, pageIndex, &rc);
  if (!page) return rc;
  // Any direction other than 1 is treated as vertical.
  const bool horizontal = direction == 1;
  auto centre = [&](ZPVisual* v) {
    ZPRect b = boxOf(v);
    return horizontal ? (b.left + b.right) / 2 : (b.top + b.bottom) / 2;
  };
  // Left to right, or top to bottom.
  std::stable_sort(visuals.begin(), visuals.end(), [&](ZPVisual* a, ZPVisual* b) {
    // Sorted by centre, not by edge. Visuals with equal centres keep their selection order.
    return horizontal ? centre(a) < centre(b) : centre(a) > centre(b);
  });
  float total = 0;
  for (ZPVisual* v : visuals) {
    ZPRect b = boxOf(v);
    total += horizontal ? b.right - b.left : b.top - b.bottom;
  }
  const ZPRect first = boxOf(visuals.front()), last = boxOf(visuals.back());
  const float span = horizontal ? last.right - first.left : first.top - last.bottom;
  // Example: widths of 20 at x = 0, 30 and 100 give a span of 120, a total of 60 and a gap of 30.
  // When the visuals are together longer than the span, the gap is negative and they overlap by
  // equal amounts.
  const float gap = (span - total) / static_cast<float>(visuals.size() - 1);
  const char* label = zpGStrTr("distribute");
  ZPMatrix identity;
  zpMatrixSetIdentity(&identity);
  // Each move follows from where the one before it put its visual; all are recorded before any
  // is made, so that a record that cannot be made leaves the page as it was.
  std::vector<ZPMatrix> moves(visuals.size(), identity);
  float edge = horizontal ? first.right : first.bottom;
  for (size_t i = 1; i + 1 < visuals.size(); i++) {
    const ZPRect b = boxOf(visuals[i]);
    // In the example above edge is 20, so the middle visual shifts by 20 + 30 - 30 = 20 and covers
    // 50 to 70, which leaves 30 before the last one at 100.
    const float shift = horizontal ? edge + gap - b.left : edge - gap - b.top;
    moves[i] = horizontal ? translation(shift, 0) : translation(0, shift);
    // Carries the shifted far edge forward, since the box read above is still the one from before
    // the move.
    edge = horizontal ? b.right + shift : b.bottom + shift;
  }
  if ((rc = zpSelectUndoBegin(select, label))) return rc;
  // The first and last visuals are recorded too, with identity matrices, although the loop below
  // leaves them out.
  for (size_t i = 0; i < visuals.size(); i++)
    if ((rc = zpSelectUndoStatus(zpSelectUndoSaveTransform(select, visuals[i], &moves[i], 1, kMove, pageIndex, label))))
      return rc;
  for (size_t i = 1; i + 1 < visuals.size(); i++)
    if ((rc = zpVisualTransform(page, visuals[i], &moves[i], 1))) return rc;
  return closeGroup(select);
}

// The undo record keeps the old end points and no matrix. Each held visual is given the same two
// new points.
int zpSelectRepositionLine(ZPSelect* select, ZPPoint oldStart, ZPPoint oldEnd, ZPPoint newStart, ZPPoint newEnd,
                           int32_t pageIndex) {
  int rc = 0;
  ZPPage* page = loadedPage(select, pageIndex, &rc);
  if (!page) return rc;
  // Stored as it is, not translated.
  if ((rc = zpSelectUndoBegin(select, "reposition line"))) return rc;
  const std::vector<ZPVisual*> lines = zpSelectHeldVisuals(select);
  for (ZPVisual* v : lines)
    if ((rc = zpSelectUndoStatus(zpSelectUndoSaveRepositionLine(select, v, oldStart, oldEnd, pageIndex)))) return rc;
  for (ZPVisual* v : lines) zpPathSetLineEnds(page, v, newStart, newEnd);
  return closeGroup(select);
}

// Moves the stored matrix out of the first matching signature group in the selection. 1 means out
// was written; 0 means it was left untouched.
int zpSelectTakeSignatureMatrix(ZPPage* page, ZPSelect* select, ZPMatrix* out, const char* name) {
  if (!page || !select || !out) return 0;
  // Checks the page's visuals first, so the selection is not searched when no signature of that
  // name is on the page.
  if (zpVisualListCountSignatures(zpPageGetFirstVisual(page), name) == 0) return 0;
  for (ZPVisual* v : zpSelectHeldVisuals(select)) {
    ZPVisual* found = zpGroupFindSignature(v, name);
    if (!found) continue;
    auto* group = reinterpret_cast<ZPGroup*>(found);
    *out = group->signatureMatrix;
    // The matrix is handed over once: a second call would find the identity.
    zpMatrixSetIdentity(&group->signatureMatrix);
    return 1;
  }
  return 0;
}

// Returns 0 without writing out when the page or matrix is missing or the group is not marked as a
// signature, so 0 alone does not prove a placement.
int zpPagePlaceSignatureGroup(ZPPage* page, ZPVisual* group, const ZPMatrix* matrix, const ZPRect* target,
                              ZPRect* out) {
  if (!page || !zpGroupIsSignature(group) || !matrix) return 0;
  if (!zpMatrixIsIdentity(matrix)) {
    // The placement turns and scales the appearance about its own bottom-left corner.
    const ZPRect box = boxOf(group);
    // With the corner at (100, 50) and a scale of 2, the corner stays and a point at (110, 50)
    // goes to (120, 50). Any translation inside matrix is kept.
    ZPMatrix m = then(then(translation(-box.left, -box.bottom), *matrix), translation(box.left, box.bottom));
    if (int rc = zpVisualTransform(page, group, &m, 1)) return rc;
  }
  // The whole group is centred: the part of it on the page would not be the middle of a turn
  // that took it partly off the page.
  ZPRect extent = boxOf(group);
  ZPSelect* select = page->doc ? zpDocGetSelect(page->doc) : nullptr;
  ZPRect placed{};
  // The call is given the selection and not the group, so the group must be what is selected, as
  // zpPageInsertSignature arranges.
  if (int rc = zpSelectPasteCentre(select, page, &extent, target, &placed, page->index)) return rc;
  // Read again after the centring, because extent holds the box from before it.
  if (out) *out = boxOf(group);
  return 0;
}

int zpPageInsertSignature(ZPDoc* doc, int32_t pageIndex, const char* path, const char* label,
                          const ZPMatrix* matrix, const ZPRect* target, ZPVisual** outGroup, ZPRect* out) {
  // Cleared before the checks, so a caller that gets an error sees NULL and not an old pointer.
  if (outGroup) *outGroup = nullptr;
  ZPSelect* select = doc ? zpDocGetSelect(doc) : nullptr;
  if (!select || !path || !*path || !label || !matrix || !target) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPageInsertSignature");
    return DVK_ERR_INVALID_ARG;
  }
  if (pageIndex < 0 || pageIndex >= doc->pageCount) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "page %d of a document of %d pages", pageIndex + 1, doc->pageCount);
    return DVK_ERR_OUT_OF_RANGE;
  }
  ZPPage* page = zpDocGetPage(doc, pageIndex);
  if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  // Releases the page on each return below, including the many error exits.
  struct Held {
    ZPPage* page;
    ~Held() { zpPageRelease(page); }
  } held{page};
  // The file's page goes on as the paste of a PDF does (one undo step), then its visuals become one
  // group that is marked as the signature.
  zpSelectClear(select);
  ZPRect bounds{}, placed{};
  if (int rc = zpSelectPaste(select, pageIndex, path, nullptr, &bounds, ZPPLACE_NATURAL, nullptr, &placed)) return rc;
  // A paste can succeed and still select nothing; grouping would then have no visuals to work on.
  if (zpSelectCount(select) == 0) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", "The signature file places no picture");
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  ZPRect redraw{};
  if (int rc = zpSelectGroup(select, pageIndex, &redraw)) return rc;
  const std::vector<ZPVisual*> pasted = zpSelectHeldVisuals(select);
  // The steps below need exactly one visual that is a group. Anything else is refused before
  // attributes are written to it.
  ZPVisual* group = pasted.size() == 1 && zpVisualIsGroup(pasted[0]) ? pasted[0] : nullptr;
  if (!group) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", "The signature's visuals make no group");
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  ZPDict* properties = zpDictCreate(doc);
  if (!properties) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The calls chain on rc, so the attributes are set on the group only when both names went into
  // the dictionary.
  int rc = zpDictPutName(properties, "Type", "Signature");
  if (!rc) rc = zpDictPutName(properties, "SignatureID", label);
  if (!rc) rc = zpGroupSetAttributes(doc, group, properties);
  if (rc) return rc;
  // zpPagePlaceSignatureGroup would return 0 for an unmarked group without placing it, so the mark
  // is checked here, where it can be reported as an error.
  if (!zpGroupIsSignature(group)) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", "The signature's group cannot be marked");
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  zpGroupComputeQuad(group, 0);
  if ((rc = zpPagePlaceSignatureGroup(page, group, matrix, target, out))) return rc;
  zpPageSetEdited(page);
  zpDocSetModified(doc);
  // Handed out last: a group is given to the caller only after it has been marked and placed.
  if (outGroup) *outGroup = group;
  return 0;
}
