/*
 * Keeps text boxes, their lines and the characters on those lines in step when a box is turned,
 * scaled, moved, resized or grown. A box's page and document are found through its first line, so
 * most work does nothing for a box without lines. Layout runs on upright boxes: a chain is turned
 * upright, worked on and turned back, with a depth count in the box so that such pairs can nest.
 * Baselines and limits are kept in layout space, while box quads and bounds are in page space.
 * After a change of bounds, lines are added until they reach the bottom, or text below it is
 * pushed into the next box and the emptied lines are kept as spares for reuse. Functions returning
 * int mostly give 0 or an error code, and some use 1 as a yes.
 */
#include "text/zptlgalley_geometry.h"

#include <atomic>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "content/zpvisual.h"
#include "content/zpvisual_transform.h"
#include "document/zpdocundo.h"
#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "text/zppagetext.h"
#include "text/zptlchars.h"
#include "pdf/zpfdict.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/quad.h"
#include "text/zptltab.h"
#include "text/zptljustify.h"
#include "text/zptllist.h"
#include "text/zpbidi.h"
#include "text/zpstyle.h"
#include "text/zptlautofit.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptlreflow.h"
#include "text/zptlrunaround.h"
#include "text/zptlstyle.h"
#include "text/zptext.h"
#include "text/zpdoclayout.h"

namespace {
// The editing layer's frame rebuild, installed once at the engine's set-up.
std::atomic<ZPGalleyFrameHook> frameHook{nullptr};
}  // namespace

namespace {

// Edge shifts, angles and scale factors that differ by no more than about this much count as
// unchanged.
constexpr float kTolerance = 0.0005f;
// A chain that runs into itself ends after this many lines.
constexpr int64_t kLineGuard = int64_t(1) << 20;

ZPVisual* header(ZPTextGalley* box) { return &box->group.header; }
// A box keeps no page pointer here. With no first line the answer is null, and docOf is then null
// too.
ZPPage* pageOf(ZPTextGalley* box) { return box && box->firstLine ? box->firstLine->page : nullptr; }
ZPDoc* docOf(ZPTextGalley* box) {
  ZPPage* page = pageOf(box);
  return page ? page->doc : nullptr;
}
DVKQuadSpace* spaceOf(ZPPage* page) { return page ? page->quadSpace : nullptr; }

// The quarter turns parked while the page's galleys stand upright; 0 when none are.
uint8_t parkedTurns(const ZPPage* page) { return page && page->textPart ? page->textPart->parkedQuarterTurns : 0; }

// The box's own lines in order; a non-zero answer of fn stops the walk and is returned.
template <typename Fn>
int forBoxLines(ZPTextGalley* box, Fn fn) {
  int64_t guard = kLineGuard;
  for (ZPTLine* line = box ? box->firstLine : nullptr; line && line->galley == box && guard-- > 0;) {
    // The next line is read before fn runs, so fn may unlink or relink the current line without
    // breaking the walk.
    ZPTLine* next = line->next;
    if (int rc = fn(line)) return rc;
    line = next;
  }
  return 0;
}

// Every box of the chain once, in chain order (the lines of a box are consecutive).
template <typename Fn>
int forChainBoxes(ZPTLine* line, Fn fn) {
  ZPTextGalley* last = nullptr;
  int64_t guard = kLineGuard;
  for (ZPTLine* l = zpTLGetFirstLine(line); l && guard-- > 0; l = l->next) {
    // Only a change of galley calls fn, so boxes are told apart by comparing with the previous one
    // alone. Lines without a galley are passed over. The walk begins at the chain's first line,
    // whichever line was given.
    if (!l->galley || l->galley == last) continue;
    last = l->galley;
    if (int rc = fn(last)) return rc;
  }
  return 0;
}

ZPTLine* lastBoxLine(ZPTextGalley* box) {
  ZPTLine* last = nullptr;
  forBoxLines(box, [&](ZPTLine* l) {
    last = l;
    return 0;
  });
  return last;
}

// Layout space: page space through the page's quad space; back again without the mirror.
ZPRect toLayout(ZPPage* page, ZPRect rect) {
  dvkQuadSpaceMapRect(spaceOf(page), &rect);
  return rect;
}
ZPRect toPage(ZPPage* page, ZPRect rect) {
  const DVKQuadSpace* space = spaceOf(page);
  if (space && space->quadMapper == dvkQuadMapFlip) dvkQuadSpaceFlipRect(space, &rect);
  dvkQuadSpaceRotateRect(space, &rect);
  return rect;
}

// Quad and bounds are both set from one rectangle, so the quad ends up parallel to the axes. Any
// angle the quad had is lost, which suits only a box that stands upright.
void setBoxRect(ZPTextGalley* box, const ZPRect& rect) {
  ZPRect r = rect;
  dvkRectNormalise(&r);
  header(box)->bbox = r;
  dvkRectToQuad(&header(box)->quad, &r);
}

// The pivot is the page origin and not the box's centre. A turn by -30 degrees is therefore undone
// by one of +30 even when the box changed its size or place in between.
ZPMatrix turnMatrix(double degrees) {
  ZPMatrix m;
  const ZPPoint origin{0, 0};
  zpMatrixMakeRotation(&m, dvkDegToRad(degrees), &origin);
  return m;
}

// The chars pointer is a view into the buffer's storage, so it is read again after the clear, and
// count goes to 0 together with it.
void emptyLine(ZPTLine* line) {
  if (line->charBuf) dvkBufferClear(line->charBuf);
  line->count = 0;
  line->chars = line->charBuf ? reinterpret_cast<ZPVisual**>(line->charBuf->data) : nullptr;
  line->cache = nullptr;
}

// The box's lines move up or down with its top edge: characters, baseline, start and quads.
void shiftBoxLines(ZPTextGalley* box, float dy) {
  forBoxLines(box, [&](ZPTLine* l) {
    zpTLShiftLine(l, 0, dy);
    dvkQuadOffset(&l->quad, 0, dy);
    l->box.top += dy;
    l->box.bottom += dy;
    l->fullBox.top += dy;
    l->fullBox.bottom += dy;
    return 0;
  });
}

// The side edges moved: every line is marked and its rectangle and limits follow.
void moveBoxSides(ZPTextGalley* box, float dLeft, float dRight) {
  // Each edge has its own distance: equal ones move the lines sideways, different ones change
  // their width. When a box goes from 100..300 to 120..300, dLeft is 20 and dRight 0. The
  // distances are added to the line's present limits, so a line narrowed by a runaround stays
  // narrowed by the same amount.
  if (std::fabs(dLeft) <= kTolerance && std::fabs(dRight) <= kTolerance) return;
  forBoxLines(box, [&](ZPTLine* l) {
    l->box.left += dLeft;
    l->box.right += dRight;
    zpTLSetLimits(l, l->left + dLeft, l->right + dRight);
    return 0;
  });
}

// Undo records of a box whose geometry an edit changes: a snapshot of its story and its geometry.
// Nothing is recorded while a reflow moves the box.
int saveBoxUndo(ZPTextGalley* box) {
  // Must run before the first change to the box, since the records take its state as it is now.
  // The callers do this ahead of turning the box upright, so that the recorded geometry is the
  // turned one.
  ZPDoc* doc = docOf(box);
  if (!zpDocNotReflowing(doc)) return 0;
  if (int rc = zpDocUndoSaveChainSnapShots(box->firstLine)) return rc;
  return zpDocUndoSaveBox(zpDocGetSelect(doc), box);
}

// The chain's pages record that their layout is current.
void markLayoutCurrent(ZPTextGalley* box) {
  forChainBoxes(box->firstLine, [](ZPTextGalley* b) {
    if (ZPPage* page = pageOf(b)) zpPageSetTLinesBuildCount(page, page->editCount);
    return 0;
  });
}

// Values of the growth keys: the given one without a dict, else the key's (0 when absent).
float growthNumber(ZPTextGalley* box, const char* key, float withoutDict) {
  return box->attribs ? zpStyleGetReal(box->attribs, key) : withoutDict;
}
// A box without a dict answers true, but a dict that lacks the key answers false. A value that is
// not a boolean counts as true when it is a number other than 0.
bool growthFlag(ZPTextGalley* box, const char* key) {
  if (!box->attribs) return true;
  ZPObj* value = zpStyleGetObj(box->attribs, key);
  if (!value) return false;
  return value->kind == ZPOBJ_BOOL ? zpObjGetBool(value) != 0 : zpObjGetReal(value) != 0;
}

// The scale of 1 keeps tabs and paragraph lengths out of the turn, because zpGalleyApplyMatrix
// stops before them.
int applyBoxTurn(ZPPage* page, ZPTextGalley* box, double degrees) {
  const ZPMatrix m = turnMatrix(degrees);
  return zpGalleyApplyMatrix(page, box, &m, 1);
}

// Undoes one level of zpTLGalleyUnrotate. With a depth of 2 it only counts down to 1; the call
// that reaches 0 turns the box back. The stored rotation is cleared there, so the next outermost
// unrotate measures the angle from the quad again.
int rerotateBox(ZPPage* page, ZPTextGalley* box, bool pageRestored) {
  if (box->unrotateDepth <= 0) return 0;
  if (--box->unrotateDepth > 0) return 0;
  const double rotation = box->rotation;
  box->rotation = 0;
  // A real turn recomputes the lines through zpGalleyApplyMatrix, so the identity pass below is
  // needed only for boxes without a rotation of their own.
  if (rotation != 0) return applyBoxTurn(page, box, rotation);
  // Lines laid out while the page's turns were parked take their baselines from the page's own
  // quad space again.
  if (pageRestored) {
    const ZPMatrix identity{1, 0, 0, 1, 0, 0};
    return zpGalleyTransformLines(box, &identity);
  }
  return 0;
}

}  // namespace

// ---- Upright layout ----------------------------------------------------------------------------

int zpTLGalleyUnrotate(ZPTLine* line) {
  // Every successful call needs one zpTLGalleyRerotate on the same chain. Boxes on several pages
  // are handled in one walk, and a failure ends the walk at that box.
  if (!line) return 0;
  ZPDoc* doc = line->page ? line->page->doc : nullptr;
  // The former setting is kept and put back at the end, so a caller that already ignores changes
  // goes on doing so.
  const int ignored = zpDocSetIgnoreChanges(doc, 1);
  const int rc = forChainBoxes(line, [](ZPTextGalley* box) {
    ZPPage* page = pageOf(box);
    const bool outermost = box->unrotateDepth == 0;
    // Only the outermost call measures the angle, as the quad is upright during nested ones.
    // Angles under 1 degree are taken as upright: 0.6 is stored as 0, while 30 is stored as 30.
    if (outermost && box->rotation == 0) {
      const double angle = dvkQuadAngle(&header(box)->quad);
      box->rotation = std::fabs(angle) < 1 ? 0 : angle;
    }
    // The first box met on a turned page parks the turns. Later boxes of that page find 0 here and
    // leave the parked value alone.
    if (DVKQuadSpace* space = spaceOf(page); space && space->quarterTurns != 0) {
      ZPPageText* part = zpPageText(page);
      if (!part) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      part->parkedQuarterTurns = space->quarterTurns;
      space->quarterTurns = 0;
    }
    box->unrotateDepth++;
    // On a page with parked turns even an unrotated box goes through a turn of 0 degrees. That
    // recomputes its baselines and line rectangles in the quad space that has just become upright.
    if (outermost && (box->rotation != 0 || parkedTurns(page) != 0))
      return applyBoxTurn(page, box, -box->rotation);
    return 0;
  });
  zpDocSetIgnoreChanges(doc, ignored);
  return rc;
}

int zpTLGalleyRerotate(ZPTLine* line) {
  if (!line) return 0;
  ZPDoc* doc = line->page ? line->page->doc : nullptr;
  const int ignored = zpDocSetIgnoreChanges(doc, 1);
  // Pages whose turns this call has given back. Only the first box of a page sees the parked
  // value; the others learn from this set that their lines must be recomputed.
  std::unordered_set<ZPPage*> restored;
  const int rc = forChainBoxes(line, [&](ZPTextGalley* box) {
    ZPPage* page = pageOf(box);
    // A depth of 1 means this call ends the upright state. The page gets its turns back before
    // rerotateBox runs, because the new baselines are read through the page's quad space.
    if (box->unrotateDepth == 1 && parkedTurns(page) != 0) {
      if (page->quadSpace) page->quadSpace->quarterTurns = page->textPart->parkedQuarterTurns;
      page->textPart->parkedQuarterTurns = 0;
      restored.insert(page);
    }
    return rerotateBox(page, box, restored.count(page) != 0);
  });
  zpDocSetIgnoreChanges(doc, ignored);
  return rc;
}

// Turns back a single box and leaves the rest of the chain and the page's parked turns as they
// are. The page argument comes first because a box without lines cannot name its page.
int zpGalleyRerotateOne(ZPPage* page, ZPTextGalley* box) {
  if (!box) return 0;
  return rerotateBox(page ? page : pageOf(box), box, false);
}

// ---- Transforms --------------------------------------------------------------------------------

int zpGalleyApplyMatrix(ZPPage* page, ZPTextGalley* box, const ZPMatrix* matrix, float scale) {
  // Moves the content first, then the box, then the lines. A failure while the content is moving
  // returns before the box's matrix and quad are touched.
  if (!box || !matrix) return 0;
  if (!page) page = pageOf(box);
  const float lineScale = zpGetScaleLineWidth() ? scale : 1.0f;
  int rc = 0;
  // Characters are reached through the line arrays when there are lines. Only a box without lines
  // has its group's children walked instead.
  if (box->firstLine) {
    rc = forBoxLines(box, [&](ZPTLine* l) {
      for (int32_t i = 0; i < l->count; i++)
        if (int e = zpVisualTransform(page, l->chars[i], matrix, lineScale)) return e;
      return 0;
    });
  } else {
    for (ZPVisual* child = box->group.firstChild; child && !rc; child = child->next)
      rc = zpVisualTransform(page, child, matrix, lineScale);
  }
  if (rc) return rc;
  // The box's matrix, quad and bounds must be new before zpGalleyTransformLines is called, since
  // that takes the line limits from the bounds. The bounds are derived from the quad, so they
  // enclose a turned box.
  zpMatrixConcat(&box->group.matrix, &box->group.matrix, matrix);
  zpMatrixTransformQuad(&header(box)->quad, matrix, &header(box)->quad);
  dvkQuadBounds(&header(box)->bbox, &header(box)->quad);
  // The lines follow the characters first, so that a failure below leaves them in step.
  if ((rc = zpGalleyTransformLines(box, matrix))) return rc;
  // Tabs and paragraph lengths do not follow a matrix by themselves. They are adjusted only for a
  // real change of scale, so plain turns and moves end here.
  if (std::fabs(scale - 1.0f) < kTolerance) return 0;
  if ((rc = zpGalleyScaleTabs(box, scale))) return rc;
  return zpGalleyScaleParaAttribs(box, scale);
}

int zpGalleyTransformLines(ZPTextGalley* box, const ZPMatrix* matrix) {
  if (!box || !matrix) return 0;
  // The limits come from the box's bounds, so the caller must have updated those beforehand.
  zpGalleySetLineLimits(box->firstLine);
  return forBoxLines(box, [&](ZPTLine* l) {
    // A line with text takes its start from the first character's own matrix, not from the old
    // start, and so cannot drift from the characters. An empty line has only its old start to
    // transform.
    const ZPText* first = l->count > 0 ? zpVisualAsText(l->chars[0]) : nullptr;
    if (first) {
      l->start = ZPPoint{first->matrix.e, first->matrix.f};
    } else {
      zpMatrixTransformPoint(&l->start, matrix, &l->start);
    }
    // The characters moved by the matrix, so the line's measured shape moves with them.
    zpMatrixTransformQuad(&l->quad, matrix, &l->quad);
    // The baseline is the height of the start point in layout space, so it depends on the page's
    // quad space as well as on the matrix.
    ZPPoint base = l->start;
    dvkQuadSpaceMapPoint(spaceOf(l->page), &base);
    l->baseline = base.y;
    ZPQuad q;
    dvkQuadBounds(&l->box, &l->quad);
    dvkQuadSpaceMapRect(spaceOf(l->page), &l->box);
    // The full rectangle has no quad of its own and goes through a temporary one, keeping only the
    // bounds. A rectangle of 100 by 10 turned by 45 degrees comes out as about 78 by 78.
    dvkRectToQuad(&q, &l->fullBox);
    zpMatrixTransformQuad(&q, matrix, &q);
    dvkQuadBounds(&l->fullBox, &q);
    zpTLMeasureLine(l);
    return 0;
  });
}

int zpGalleyTransform(ZPTextGalley* box, const ZPMatrix* matrix) {
  // Unlike zpGalleyApplyMatrix this leaves the characters' matrices alone and relies on the reflow
  // at the end to lay the text out in the new shape.
  if (!box || !matrix) return 0;
  zpMatrixTransformQuad(&header(box)->quad, matrix, &header(box)->quad);
  dvkQuadBounds(&header(box)->bbox, &header(box)->quad);
  if (int rc = zpGalleyTransformLines(box, matrix)) return rc;
  // From here on zpGalleyCanGrow answers 0 for this box, so the size given by the matrix is not
  // taken for one that may grow. This has to be set before the reflow starts.
  if (int rc = zpGalleySetCanGrow(box, 0)) return rc;
  zpGalleyMarkDirty(box);
  return zpTLReflow(box->firstLine, 0, nullptr);
}

int zpGalleyScaleParaAttribs(ZPTextGalley* box, float scale) {
  if (!box || std::fabs(scale - 1.0f) < kTolerance) return 0;
  static const char* const lengths[] = {"StartIndent", "EndIndent", "TextIndent", "SpaceAfter"};
  // Lines of one paragraph share a dict, which must be scaled once only. Without this set an
  // indent of 10 at scale 2 would become 80 in a paragraph of three lines instead of 20.
  std::unordered_set<ZPDict*> done;
  return forBoxLines(box, [&](ZPTLine* l) {
    ZPDict* dict = zpTLGetParaAttribs(l, nullptr);
    if (!dict || !done.insert(dict).second) return 0;
    for (const char* key : lengths)
      if (float v = zpTLGetParaReal(l, key); v != 0)
        if (int rc = zpTLSetParaRealAttr(l, key, v * scale)) return rc;
    // Leading is scaled in these two modes only. In other modes, or with no mode at all, its value
    // stays as it is.
    const ZPName* mode = zpTLGetLeadingMode(l);
    const char* name = mode ? zpNameGetStr(mode) : "";
    if (strcmp(name, "AtLeast") == 0 || strcmp(name, "Exactly") == 0)
      if (float v = zpTLGetParaReal(l, "Leading"); v != 0) return zpTLSetParaRealAttr(l, "Leading", v * scale);
    return 0;
  });
}

// ---- Bounds ------------------------------------------------------------------------------------

int zpGalleySetBounds(ZPTextGalley* box, const ZPRect* rect) {
  // The rectangle is the wanted bounds in page space, also for a turned box. The edges are
  // compared and moved while the whole chain stands upright, and the lines are refitted after it
  // has been turned back.
  if (!box || !rect || !box->firstLine) return 0;
  if (int rc = saveBoxUndo(box)) return rc;
  // Measured before the unrotate, which leaves the quad upright and the angle no longer readable
  // from it.
  const double angle = dvkQuadAngle(&header(box)->quad);
  if (int rc = zpTLGalleyUnrotate(box->firstLine)) return rc;
  ZPRect turned = *rect;
  zpRectRotate(&turned, -angle, 0, 0);
  dvkRectNormalise(&turned);
  const ZPRect old = header(box)->bbox;
  // Text hangs from the top edge: a top that goes from 700 to 720 lifts the lines by 20. If only
  // the bottom moved, the lines stay in place and the box is marked for layout.
  if (std::fabs(turned.top - old.top) > kTolerance) {
    shiftBoxLines(box, turned.top - old.top);
  } else if (std::fabs(turned.bottom - old.bottom) > kTolerance) {
    zpGalleyMarkDirty(box);
  }
  moveBoxSides(box, turned.left - old.left, turned.right - old.right);
  ZPRect bounds = *rect;
  dvkRectNormalise(&bounds);
  header(box)->bbox = bounds;
  // The quad gets the upright rectangle because the rerotate below turns it. For a box with a
  // rotation that step also derives the bounds from the quad again.
  dvkRectToQuad(&header(box)->quad, &turned);
  if (int rc = zpTLGalleyRerotate(box->firstLine)) return rc;
  // The hook is loaded once into a local, so the pointer tested is the pointer called even if
  // another one is installed meanwhile.
  if (ZPGalleyFrameHook frame = frameHook.load(std::memory_order_acquire))
    if (int rc = frame(box)) return rc;
  // A fit state on the first line would stop zpGalleyCanGrow and make zpGalleyRecalcBounds keep
  // the old height, so an explicit rectangle clears it.
  forBoxLines(box, [](ZPTLine* l) {
    l->fitState = 0;
    return 0;
  });
  if (box->attribs && zpStyleGetInt(box->attribs, "GalleyColumn") != 0)
    if (int rc = zpStyleSetInt(box->attribs, "GalleyColumn", 0)) return rc;
  // A rectangle the user gave the box is one its text must fit, as in a new box: what no longer
  // fits at the chain's end (in whichever box the chain ends) is found and hidden as overset, never
  // left drawn outside the box.
  forChainBoxes(box->firstLine, [](ZPTextGalley* b) {
    b->holdsText = 1;
    return 0;
  });
  if (int rc = zpGalleyRefitLines(box)) return rc;
  markLayoutCurrent(box);
  return 0;
}

int zpGalleyMoveTo(ZPTextGalley* box, const ZPRect* rect) {
  // Takes the rectangle as upright and does not turn the chain first, unlike zpGalleySetBounds. It
  // also leaves the fit states and the holdsText marks alone and does not call the frame hook.
  if (!box || !rect || !box->firstLine) return 0;
  if (int rc = saveBoxUndo(box)) return rc;
  ZPRect r = *rect;
  dvkRectNormalise(&r);
  // Copied, because setBoxRect below overwrites the bounds that the side distances are measured
  // from.
  const ZPRect old = header(box)->bbox;
  if (std::fabs(r.top - old.top) > kTolerance) {
    shiftBoxLines(box, r.top - old.top);
  } else if (std::fabs(r.bottom - old.bottom) > kTolerance) {
    shiftBoxLines(box, r.bottom - old.bottom);
  }
  moveBoxSides(box, r.left - old.left, r.right - old.right);
  setBoxRect(box, r);
  zpPageSetEdited(pageOf(box));
  if (int rc = zpGalleyRefitLines(box)) return rc;
  markLayoutCurrent(box);
  return 0;
}

// The quad is the leading value and the bounds follow from it; setting both here keeps them from
// disagreeing.
void zpGalleySetQuad(ZPTextGalley* box, const ZPQuad* quad) {
  if (!box || !quad) return;
  header(box)->quad = *quad;
  dvkQuadBounds(&header(box)->bbox, quad);
}

int zpGalleySetupBox(ZPTextGalley* box, const ZPRect* rect) {
  if (!box || !rect || !box->firstLine) return 0;
  int64_t guard = kLineGuard;
  // Every line from the first to the chain's end is claimed, whatever galley it named before. This
  // therefore belongs ahead of linking any further box behind this one.
  for (ZPTLine* l = box->firstLine; l && guard-- > 0; l = l->next) l->galley = box;
  header(box)->bbox = *rect;
  // The first character's matrix tells how the text is turned. The rectangle is turned back by
  // that angle, made into a quad and turned forward again, so that the quad runs along the text. A
  // first line without text gives an upright box.
  const ZPText* first = box->firstLine->count > 0 ? zpVisualAsText(box->firstLine->chars[0]) : nullptr;
  const double angle = first ? dvkRadToDeg(zpMatrixGetRotation(&first->matrix)) : 0;
  if (std::fabs(angle) >= kTolerance) {
    ZPRect r = *rect;
    zpRectRotate(&r, -angle, 0, 0);
    dvkRectNormalise(&r);
    ZPQuad q;
    dvkRectToQuad(&q, &r);
    zpQuadRotate(&q, angle, 0, 0);
    zpGalleySetQuad(box, &q);
  } else {
    dvkRectToQuad(&header(box)->quad, rect);
  }
  // An id other than 0 marks a box that has saved attributes. They are loaded here because the
  // steps below depend on them; a box with id 0 has its bounds and indents worked out from its
  // lines instead.
  if (box->galleyId != 0)
    if (int rc = zpGalleyLoadAttribs(box)) return rc;
  zpTLSpreadWordSpacing(box->firstLine);
  if (box->galleyId == 0) {
    if (int rc = zpGalleyRecalcBounds(box)) return rc;
    if (int rc = zpTLDetectIndents(box->firstLine)) return rc;
    box->vAlign = 'T';
  }
  zpTLHideInvisibles(box->firstLine);
  if (box->galleyId != 0) {
    box->restored = 1;
    // A box saved with its own rectangle holds its text as a new box does: text that outgrows it
    // is found and hidden as overset, never drawn below a box that may not grow.
    if (box->attribs && zpDictProbe(box->attribs, "Quad")) box->holdsText = 1;
  } else {
    // The new id is given only now, since the tests above read 0 as a box without saved
    // attributes.
    box->galleyId = uint32_t(zpDocNewGalleyId(docOf(box)));
  }
  return zpGalleyRestoreOverset(box);
}

int zpGalleyRecalcBounds(ZPTextGalley* box) {
  ZPTLine* first = box ? box->firstLine : nullptr;
  if (!first) return 0;
  ZPQuad quad = first->quad;
  bool real = false;
  // Looks for one character that gives the first line a true height: text, not a control character
  // and not set below the baseline.
  for (int32_t i = 0; i < first->count && !real; i++) {
    const ZPText* t = zpVisualAsText(first->chars[i]);
    real = t && !zpTLIsControlChar(first, i) && t->rise >= 0;
  }
  if (!real) {
    // Without such a character the top is put 1.2 sizes above the baseline, with 12 for an unknown
    // size. A baseline of 700 and size 10 give a top of 712.
    const float size = first->size != 0 ? first->size : 12;
    quad.pt[1].y = quad.pt[2].y = first->baseline + 1.2f * size;
  }
  int rc = 0;
  forBoxLines(box, [&](ZPTLine* l) {
    if (l == first) return 0;
    // The first fully clipped line ends the union, so hidden text does not enlarge the box, and
    // the box is marked as overset. The returned 1 only stops the walk; a failure is kept in rc.
    if (zpTLIsAllClipped(l)) {
      if (ZPDict* attribs = zpGalleyGetAttribs(header(box))) rc = zpDictPutBool(attribs, "Overset", 1);
      return 1;
    }
    dvkQuadUnion(&quad, &quad, &l->quad);
    return 0;
  });
  if (rc) return rc;
  // A fitted box keeps its present top and bottom and takes only its sides from the lines, except
  // during an import.
  if (first->fitState != 0 && !zpGetImporting()) {
    ZPRect own;
    dvkQuadBounds(&own, &quad);
    own.top = header(box)->bbox.top;
    own.bottom = header(box)->bbox.bottom;
    dvkRectToQuad(&quad, &own);
  }
  zpGalleySetQuad(box, &quad);
  return 0;
}

// ---- Lines of a box ----------------------------------------------------------------------------

int zpGalleyAddLine(ZPTextGalley* box) {
  ZPTLine* last = lastBoxLine(box);
  if (!last) return 0;
  // A spare line is preferred to a new one. It comes from the front of the spare list, where
  // zpGalleyStashLines puts the latest run.
  ZPTLine* added = box->spareLines;
  if (added) {
    box->spareLines = added->next;
    if (box->spareLines) box->spareLines->prev = nullptr;
    if (box->spareCount > 0) box->spareCount--;
    ZPTLine* after = last->next;
    added->prev = added->next = nullptr;
    zpTLLink(last, added);
    zpTLLink(added, after);
    added->galley = box;
    added->left = last->left;
    added->right = last->right;
    // Spares go into the list with their buffers and whatever those hold, so the line is emptied
    // before use.
    emptyLine(added);
    zpTLSetChanged(added);
  } else {
    if (int rc = zpTLInsertLineAfter(last)) return rc;
    added = last->next;
  }
  // The line after the new one has a new predecessor and is marked too, even when it belongs to
  // the next box.
  if (added && added->next) zpTLSetChanged(added->next);
  return 0;
}

int zpGalleyFillLines(ZPTextGalley* box) {
  ZPTLine* last = lastBoxLine(box);
  if (!last) return 0;
  float size = last->size > 0 ? last->size : 10;
  const float step = 1.2f * size;
  // With the chain upright, baselines and the bottom edge can be compared as plain heights.
  if (int rc = zpTLGalleyUnrotate(box->firstLine)) return rc;
  const float bottom = toLayout(pageOf(box), header(box)->bbox).bottom;
  // A box of a hostile file may ask for more lines than any page holds.
  if ((last->baseline - bottom) / step > 100000) {
    zpTLGalleyRerotate(box->firstLine);
    DVKERR(DVK_ERR_OUT_OF_RANGE, "zpGalleyFillLines: %g lines", double((last->baseline - bottom) / step));
    return DVK_ERR_OUT_OF_RANGE;
  }
  // The empty lines after the box's text stand where filling puts them: one the layout left empty
  // keeps whatever baseline it had, which may lie far above and have the box filled twice over.
  ZPTLine* lastText = nullptr;
  forBoxLines(box, [&](ZPTLine* l) {
    if (l->count > 0) lastText = l;
    return 0;
  });
  for (ZPTLine* l = lastText ? lastText->next : nullptr; l && l->galley == box; l = l->next) {
    l->baseline = l->prev->baseline - step;
    l->start.x = l->prev->start.x;
    l->start.y = l->baseline;
  }
  int rc = 0;
  // Stops with the first line at or below the bottom. From a baseline of 700 with a bottom of 660
  // and a step of 12, lines are added at 688, 676, 664 and 652.
  while (last->baseline > bottom) {
    if ((rc = zpGalleyAddLine(box))) break;
    ZPTLine* added = last->next;
    // Without this check the loop would not end if no line had been added to the box.
    if (!added || added->galley != box) break;
    added->baseline = last->baseline - step;
    added->start.x = last->start.x;
    added->start.y = added->baseline;
    zpTLMeasureLine(last);
    last = added;
  }
  // The chain is turned back also after a failed add, and that first error is the one reported.
  const int back = zpTLGalleyRerotate(box->firstLine);
  return rc ? rc : back;
}

// Tells whether a further baseline, the given height lower, would reach the bottom edge. With a
// baseline of 700, a height of 12 and a bottom of 690 the next one would be at 688, so the answer
// is true. A line without a box gives false.
bool zpGalleyNoLineFitsBelow(ZPTLine* line, float height) {
  ZPTextGalley* box = line ? line->galley : nullptr;
  return box && line->baseline - height <= toLayout(pageOf(box), header(box)->bbox).bottom;
}

int zpGalleyRefitLines(ZPTextGalley* box) {
  ZPTLine* last = lastBoxLine(box);
  if (!last) return 0;
  const float bottom = toLayout(pageOf(box), header(box)->bbox).bottom;
  ZPTLine* below = nullptr;
  // Finds the first line whose baseline lies below the bottom; the lines from there to the box's
  // last one have to go.
  forBoxLines(box, [&](ZPTLine* l) {
    if (l->baseline < bottom) below = l;
    return below ? 1 : 0;
  });
  ZPTLine* nextFirst = last->next;
  if (below) {
    // Text below the bottom stays where it is while no box follows to take it.
    if (!nextFirst) return 0;
    // The push must come before the drop: it finds the next box through the last line's next
    // pointer, which stashing redirects to the spare list.
    if (int rc = zpGalleyPushText(below, last)) return rc;
    return zpGalleyDropLines(below, last);
  }
  if (int rc = zpGalleyFillLines(box)) return rc;
  // The next box's first line is marked because the lines just added may take text from it.
  if (nextFirst) zpTLSetChanged(nextFirst);
  return 0;
}

void zpGalleySetLineLimits(ZPTLine* first) {
  ZPTextGalley* box = first ? first->galley : nullptr;
  if (!box) return;
  const ZPRect r = toLayout(first->page, header(box)->bbox);
  forBoxLines(box, [&](ZPTLine* l) {
    // Lines shaped by a runaround keep their own limits; the others get the full width of the box
    // in layout space.
    if (!l->runaround) {
      l->left = r.left;
      l->right = r.right;
    }
    return 0;
  });
}

int zpTLHasRunaround(ZPTLine* line) { return line && line->runaround ? 1 : 0; }

void zpTLSetRunaround(ZPTLine* line, int on) {
  // Setting the state a line already has returns early, so it does not mark the line for another
  // layout.
  if (!line || (line->runaround != 0) == (on != 0)) return;
  line->runaround = on ? 1 : 0;
  zpTLSetChanged(line);
}

int zpGalleyIsTallEnough(ZPTextGalley* box) {
  if (!box || !box->firstLine || zpGetReflowLineMode()) return 0;
  ZPTLine* first = box->firstLine;
  zpTLMeasureLine(first);
  float height = 0;
  dvkQuadGetSize(&header(box)->quad, nullptr, &height);
  // The box must be at least twice as high as the first line rises above its baseline: a rise of 9
  // needs a height of 18. The height comes from the quad, so a turned box is measured along its
  // own side.
  return height >= 2 * (first->box.top - first->baseline) ? 1 : 0;
}

// ---- Spare lines -------------------------------------------------------------------------------

int zpGalleyStashLines(ZPTLine* first, ZPTLine* last) {
  ZPTextGalley* box = first ? first->galley : nullptr;
  // The first line is refused because the box's page and document are reached through it.
  if (!box || !last || first == box->firstLine) return 0;
  int32_t count = 0;
  int64_t guard = kLineGuard;
  ZPTLine* l = first;
  // The whole run is checked before any pointer changes. If last is not reached within the same
  // box, the chain is left as it was and an error is returned.
  for (; l && l != last && l->galley == box && guard-- > 0; l = l->next) count++;
  if (l != last || last->galley != box) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpGalleyStashLines: lines of another box");
    return DVK_ERR_INVALID_ARG;
  }
  count++;
  // The undo record needs the run while it is still linked into the chain.
  if (zpDocNotReflowing(docOf(box)))
    if (int rc = zpDocUndoSaveMakeSpares(first, last)) return rc;
  ZPTLine* before = first->prev;
  ZPTLine* after = last->next;
  if (before) before->next = after;
  if (after) after->prev = before;
  first->prev = nullptr;
  // The run goes in front of the older spares in its own order: stashing 5 and 6 onto A and B
  // gives 5, 6, A, B. The pointer to the line after the run was saved above, as this overwrites
  // it.
  last->next = box->spareLines;
  if (box->spareLines) box->spareLines->prev = last;
  box->spareLines = first;
  box->spareCount += count;
  for (ZPTLine* s = first; s; s = s->next) {
    s->cache = nullptr;
    if (s == last) break;
  }
  return 0;
}

// Reflow runs with undo suspended and lays the receiving line out again, so the characters move
// between the line arrays directly; the display list is put in chain order when the layout ends.
int zpGalleyPushText(ZPTLine* first, ZPTLine* last) {
  if (!first || !last) return 0;
  ZPTLine* target = last->next;
  if (!target) return 0;
  // Insert position in the target, advanced by each line's length to keep the reading order. Lines
  // of 3 and 5 characters go in at 0 and 3, and the target's own text then begins at 8.
  int32_t at = 0;
  int64_t guard = kLineGuard;
  for (ZPTLine* l = first; l && guard-- > 0; l = l->next) {
    // Read before the move, which takes the characters out of this line.
    const int32_t moving = l->count;
    if (int rc = zpTLMoveCharPtrs(l, 0, target, at)) return rc;
    at += moving;
    zpTLSetChanged(l);
    if (l == last) break;
  }
  if (at > 0) zpTLSetChanged(target);
  return 0;
}

int zpGalleyDropLines(ZPTLine* first, ZPTLine* last) {
  if (!first || !first->galley) return 0;
  // The box's first line always stays. A run that starts with it is shortened by one line, and if
  // it is the whole run nothing is dropped.
  if (first == first->galley->firstLine) {
    if (first == last) return 0;
    first = first->next;
  }
  return zpGalleyStashLines(first, last);
}

int32_t zpGalleyGetSpareCount(ZPTLine* line) { return line && line->galley ? line->galley->spareCount : 0; }

void zpGalleyResetSpareCount(ZPTLine* line) {
  // Only the count is reset. The lines stay in the list and zpGalleyAddLine can still use them,
  // which is why it tests the count before lowering it.
  if (line && line->galley) line->galley->spareCount = 0;
}

int zpGalleyGetSpareRect(ZPTLine* line, ZPRect* out) {
  if (!out) return 0;
  *out = ZPRect{0, 0, 0, 0};
  ZPTextGalley* box = line ? line->galley : nullptr;
  if (!box) return 0;
  int32_t left = box->spareCount;
  bool found = false;
  int64_t guard = kLineGuard;
  for (ZPTLine* s = box->spareLines; s && left > 0 && guard-- > 0; s = s->next) {
    // Empty rectangles ahead of the first real one are skipped without using up the count, so that
    // they cannot pull the union towards their position.
    if (!found && dvkRectIsEmpty(&s->box)) continue;
    *out = found ? *out : s->box;
    dvkRectUnion(out, out, &s->box);
    found = true;
    left--;
  }
  return found ? 1 : 0;
}

// ---- Growth ------------------------------------------------------------------------------------

int zpGalleyCanGrow(ZPTextGalley* box, int32_t* minHeight) {
  // The least height is written on every path, so a caller may read it even when the answer is no.
  if (minHeight) *minHeight = 4;
  if (!box || !box->firstLine) return 0;
  if (zpGalleyGetAutofitMode(box) != 0 || box->firstLine->fitState != 0) return 0;
  // Only a chain of a single box may grow; in a longer one the text has further boxes to run into.
  if (zpTLCountBoxes(box->firstLine) > 1) return 0;
  ZPObj* canGrow = box->attribs ? zpStyleGetObj(box->attribs, "CanGrow") : nullptr;
  // With no key in the box, the general overset setting decides.
  if (!canGrow) return zpGetOversetRemedy() != 0 ? 1 : 0;
  if (minHeight) {
    // A missing MinHeight is answered with the largest integer. growBox finds it above the box's
    // height and replaces it with that height rounded down, so 120.7 is stored as 120.
    ZPObj* min = zpStyleGetObj(box->attribs, "MinHeight");
    *minHeight = min ? zpObjGetInt(min) : INT32_MAX;
  }
  return growthFlag(box, "CanGrow") ? 1 : 0;
}

int zpGalleySetCanGrow(ZPTextGalley* box, int on) {
  ZPDict* attribs = box ? zpGalleyGetAttribs(header(box)) : nullptr;
  // A null box is no error, but a box that yields no dict is.
  if (!attribs) return box ? dvkErrorCodeOr(DVK_ERR_NO_MEMORY) : 0;
  if (int rc = zpDictPutBool(attribs, "CanGrow", on ? 1 : 0)) return rc;
  return zpDictPutInt(attribs, "MinHeight", 4);
}

namespace {

// Objects of the page below a growing box move down with it; those beside it stretch. Coordinates
// are the box's own frame (page space turned by minus the box's rotation).
struct Growth {
  ZPPage* page;
  ZPTextGalley* box;
  double rotation;
  ZPRect band;      // the box before it grew: top, and the old bottom
  // Positive when the box became higher and negative when it shrank; the objects then move the
  // other way.
  float growth;
  ZPMatrix move;    // page space
};

// The box's characters can be met in the list of visuals too. They belong to the layout and must
// not be moved as objects.
bool ownsVisual(const Growth& g, ZPVisual* v) {
  if (v == header(g.box)) return true;
  const ZPText* t = zpVisualAsText(v);
  return t && t->line && t->line->galley == g.box;
}

int moveObjects(Growth& g, ZPVisual* first) {
  for (ZPVisual* v = first; v; v = v->next) {
    if (ownsVisual(g, v) || zpVisualIsRemoved(v) || zpVisualIsLocked(v) || zpVisualIsHidden(g.page, v)) continue;
    if (v->type != ZPVISUAL_GROUP && !zpVisualIsPageObject(v)) continue;
    // Compared in the box's frame. With a band from 700 down to 600, an object at 720 to 740
    // stays, one at 500 to 580 moves, and one at 550 to 650 reaches into the band and is
    // stretched.
    ZPQuad q = v->quad;
    zpQuadRotate(&q, -g.rotation, 0, 0);
    ZPRect r;
    dvkQuadBounds(&r, &q);
    if (r.bottom >= g.band.top) continue;
    const bool textBox = v->type == ZPVISUAL_GROUP && zpGroupIsText(v);
    int rc = 0;
    if (r.top <= g.band.bottom) {
      // The cast from visual to box requires the group header to sit at the very start of
      // ZPTextGalley.
      rc = textBox ? zpGalleyApplyMatrix(g.page, reinterpret_cast<ZPTextGalley*>(v), &g.move, 1)
                   : zpVisualTransform(g.page, v, &g.move, 1);
    } else if (v->type == ZPVISUAL_GROUP && !textBox && zpGroupGetKind(v) != ZPGROUP_FORM) {
      // A plain group that reaches into the band is not stretched as a whole; each child is judged
      // by its own position.
      rc = moveObjects(g, zpGroupGetFirstChild(v));
    } else {
      rc = zpVisualStretch(g.page, v, &g.band, g.growth, g.page->quadSpace);
    }
    if (rc) return rc;
  }
  return 0;
}

// The page grows along the direction the box grew in: the quarter turn whose displayed bottom is
// the page's edge on that side, and the page's extent along it.
uint8_t growthSide(double rotation) {
  const double r = dvkDegToRad(rotation);
  // The box's downward direction in page space. Rotations of 0, 90, 180 and 270 degrees give
  // (0,-1), (1,0), (0,1) and (-1,0), and so the sides 0, 1, 2 and 3.
  const double dx = std::sin(r), dy = -std::cos(r);
  if (std::fabs(dy) >= std::fabs(dx)) return dy < 0 ? 0 : 2;
  return dx > 0 ? 1 : 3;
}

float pageExtent(ZPPage* page, uint8_t side) {
  const ZPRect& m = page->mediaBox;
  return side == 1 || side == 3 ? m.right - m.left : m.top - m.bottom;
}

int growBox(ZPTextGalley* box, int32_t minHeight) {
  // Expects the box upright, with its real angle in box->rotation, as zpGalleyGrow arranges.
  ZPPage* page = pageOf(box);
  ZPRect r = toLayout(page, header(box)->bbox);
  const float oldBottom = r.bottom;
  const float height = r.top - r.bottom;
  if (minHeight > height) {
    minHeight = int32_t(std::floor(height));
    if (ZPDict* attribs = zpGalleyGetAttribs(header(box)))
      if (int rc = zpDictPutInt(attribs, "MinHeight", minHeight)) return rc;
  }
  ZPTLine* textEnd = nullptr;
  forBoxLines(box, [&](ZPTLine* l) {
    // The walk ends at the first empty line, so the text counted is the unbroken run from the top.
    if (l->count == 0) return 1;
    textEnd = l;
    return 0;
  });
  // The bottom follows the text in both directions, so the box can shrink as well. Differences of
  // up to 1 unit are left alone.
  if (textEnd && std::fabs(textEnd->box.bottom - r.bottom) > 1) r.bottom = textEnd->box.bottom;
  if (r.top - r.bottom < float(minHeight)) r.bottom = r.top - float(minHeight);
  const uint8_t side = growthSide(box->rotation);
  const float extent = page ? pageExtent(page, side) : 0;
  if (float step = growthNumber(box, "GrowthStep", 1); step > 0 && extent > 0) {
    // Rounds the page's new extent up to a multiple of the step and gives the extra to the box. An
    // extent of 792 with a growth of 10 and a step of 36 makes 802; the next multiple is 828, so
    // the bottom drops by another 26. A remainder below 0.005 of a step counts as none.
    const double h = double(extent) + (oldBottom - r.bottom);
    const double q = h / step;
    if (q - std::floor(q) >= 0.005) r.bottom -= float(std::ceil(q) * step - h);
  }
  setBoxRect(box, toPage(page, r));
  const float growth = oldBottom - r.bottom;
  if (!page || std::fabs(growth) < kTolerance || !growthFlag(box, "MoveObjects")) return 0;

  Growth g{page, box, box->rotation, ZPRect{r.top, r.left, oldBottom, r.right}, growth, {}};
  const double a = dvkDegToRad(box->rotation);
  // The shift runs along the box's own downward direction: a growth of 10 gives (0,-10) for an
  // upright box and (10,0) for one turned by 90 degrees.
  zpMatrixSetTranslate(&g.move, float(growth * std::sin(a)), float(-growth * std::cos(a)));
  if (int rc = moveObjects(g, page->head->next)) return rc;
  // The page is resized by the ratio of new to old extent, so neither may be zero or negative.
  if (extent <= 0 || extent + growth <= 0) return 0;
  DVKQuadSpace space;
  zpPageFillQuadSpace(&space, &page->mediaBox, side);
  const int rc = zpPageResize(page, nullptr, 1, (extent + growth) / extent, 2, &space, 0);
  // The resize fills the quad space again from the page's turns: keep them parked.
  if (parkedTurns(page) != 0 && page->quadSpace) page->quadSpace->quarterTurns = 0;
  return rc;
}

}  // namespace

int zpGalleyGrow(ZPTLine* line) {
  if (!line || !line->galley) return 0;
  int32_t minHeight = 4;
  if (!zpGalleyCanGrow(line->galley, &minHeight)) return 0;
  // The box is taken from the last line of the chain, where the text ends.
  ZPTLine* end = line;
  for (int64_t guard = kLineGuard; end->next && guard-- > 0;) end = end->next;
  ZPTextGalley* box = end->galley;
  if (!box || !box->firstLine) return 0;
  if (int rc = zpTLGalleyUnrotate(box->firstLine)) return rc;
  const int rc = growBox(box, minHeight);
  const int back = zpTLGalleyRerotate(box->firstLine);
  return rc ? rc : back;
}

// ---- Keeping a box on its page -----------------------------------------------------------------

int zpGalleyOverlapsPage(ZPTextGalley* box) {
  ZPPage* page = pageOf(box);
  if (!page) return 0;
  const ZPRect bounds = header(box)->bbox;
  const float area = dvkRectArea(&bounds);
  ZPRect common;
  if (area <= 0 || !dvkRectIntersect(&common, &bounds, &page->cropBox)) return 0;
  // More than a tenth of the box's area must lie inside the crop box; exactly 10 percent is not
  // enough. A box without area counts as not overlapping.
  return dvkRectArea(&common) * 100 / area > 10 ? 1 : 0;
}

int zpGalleyClipQuadToPage(ZPTextGalley* box, ZPPage* page, ZPRect* out) {
  if (!box || !page || !out) return 0;
  // In the box's own frame both the box and the crop box are upright (the crop box by its bounds
  // there, exact for boxes turned by quarter turns).
  const double angle = dvkQuadAngle(&header(box)->quad);
  ZPQuad q = header(box)->quad;
  zpQuadRotate(&q, -angle, 0, 0);
  ZPRect r;
  dvkQuadBounds(&r, &q);
  ZPQuad crop;
  dvkRectToQuad(&crop, &page->cropBox);
  // While a box is held upright its quad shows no angle and the real one is in box->rotation, so
  // the crop box is turned back by the sum of both.
  zpQuadRotate(&crop, -(angle + box->rotation), 0, 0);
  ZPRect c;
  dvkQuadBounds(&c, &crop);
  // Leaves 5 units free at the left and right edges but none at the top and bottom. With a crop
  // box from 0 to 612, a box from -20 to 300 becomes 5 to 300: it is cut, not pushed inwards.
  c.left += 5;
  c.right -= 5;
  const ZPRect before = r;
  r.left = std::max(r.left, c.left);
  r.right = std::min(r.right, c.right);
  r.top = std::min(r.top, c.top);
  r.bottom = std::max(r.bottom, c.bottom);
  const bool moved = !dvkRectEqual(&before, &r);
  dvkRectToQuad(&q, &r);
  zpQuadRotate(&q, angle, 0, 0);
  // The rectangle is written even when nothing was cut; the return value tells the two cases
  // apart.
  dvkQuadBounds(out, &q);
  return moved ? 1 : 0;
}

int zpGalleyClipToPage(ZPTextGalley* box, ZPPage* page) {
  if (!box || !page || !zpGetKeepOnPage() || !zpGalleyOverlapsPage(box)) return 0;
  ZPRect r;
  if (!zpGalleyClipQuadToPage(box, page, &r)) return 0;
  // A box that would keep 5 units or less in either direction is left where it is.
  if (r.right - r.left <= 5 || r.top - r.bottom <= 5) return 0;
  if (int rc = zpGalleyMoveTo(box, &r)) return rc;
  return 1;
}

// ---- Hit testing -------------------------------------------------------------------------------

int zpTLHitGalley(ZPTLine* line, ZPPage* page, float x, float y, float tolerance) {
  const ZPPoint point{x, y};
  return forChainBoxes(line, [&](ZPTextGalley* box) {
    // A chain can run over several pages, so boxes elsewhere are passed over, as are locked ones.
    // The test uses the quad, not the bounds, so the empty corners around a turned box are not
    // hits unless within the tolerance.
    if (pageOf(box) != page || zpGalleyIsLocked(box)) return 0;
    return dvkQuadNearPoint(&header(box)->quad, &point, tolerance) ? 1 : 0;
  });
}

// Returns the hook that was installed before, so the caller can put it back. With null installed,
// zpGalleySetBounds skips the frame step.
ZPGalleyFrameHook zpGalleySetFrameHook(ZPGalleyFrameHook hook) { return frameHook.exchange(hook); }
