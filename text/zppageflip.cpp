/*
 * Mirrors a page left to right while its text and pictures keep reading the right way.
 * zpPageFlipHorizontal mirrors the crop box, then goes over the top-level visuals: text boxes and
 * images are shifted, other visuals get the mirror matrix, and images and text boxes inside a
 * mirrored group are mirrored once more in place. Reflow comes last, when the boxes stand in their
 * final places and their lines are marked. A visual that fails to transform has its error cleared
 * and the flip goes on.
 */
#include "text/zppageflip.h"

#include <algorithm>
#include <cmath>

#include "content/zpvisual.h"
#include "content/zpvisual_transform.h"
#include "document/zppage.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/quad.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptlreflow.h"

namespace {

bool isGalley(const ZPVisual* v) {
  return zpVisualGetType(v) == ZPVISUAL_TEXT_GALLEY || (zpVisualIsGroup(v) && zpGroupIsText(v));
}

bool isImage(const ZPVisual* v) {
  const uint8_t type = zpVisualGetType(v);
  return type == ZPVISUAL_IMAGE || type == ZPVISUAL_INLINE_IMAGE;
}

// A mirrored image or text box inside a mirrored group shows its content the right way round
// again: mirrored once more about its own upright centre line, which keeps its mirrored place.
void unmirrorInside(ZPPage* page, ZPVisual* group) {
  for (ZPVisual* v = zpGroupGetFirstChild(group); v; v = zpVisualGetNext(v)) {
    if (zpVisualIsLocked(v)) continue;
    // Tested before the plain group case: a text box can itself be a group and would otherwise be
    // entered instead of turned back whole.
    if (isImage(v) || isGalley(v)) {
      ZPQuad q = zpVisualGetQuad(v);
      ZPRect r{};
      dvkQuadBounds(&r, &q);
      // x becomes left + right - x, so the bounds map onto themselves: with bounds from 100 to
      // 250, 100 goes to 250 and 250 to 100.
      const ZPMatrix m{-1, 0, 0, 1, r.left + r.right, 0};
      if (zpVisualTransform(page, v, &m, 1)) dvkErrorClear();
    } else if (zpVisualIsGroup(v)) {
      unmirrorInside(page, v);
    }
  }
}

void transformOrClear(ZPPage* page, ZPVisual* v, const ZPMatrix* m) {
  if (zpVisualTransform(page, v, m, 1)) dvkErrorClear();
}

}  // namespace

void zpPageFlipVisuals(ZPPage* page, ZPVisual* visual) {
  if (!page || !visual) return;
  ZPQuad q = zpVisualGetQuad(visual);
  const double angle = dvkQuadGetAngle(&q);
  const bool turned = std::fabs(angle) > 0.01;
  if (turned) {
    ZPMatrix upright;
    zpMatrixMakeRotation(&upright, dvkDegToRad(-angle), &q.pt[0]);
    transformOrClear(page, visual, &upright);
    q = zpVisualGetQuad(visual);
  }
  ZPRect media{};
  zpPageGetMediaBox(page, &media);
  ZPMatrix move;
  // With a media box from 0 to 600 and a visual from 100 to 250 the shift is 600 - 250 - 100 =
  // 250: it lands at 350 to 500, as far from the right edge as it was from the left.
  zpMatrixSetTranslate(&move, float(media.right + media.left - q.pt[3].x - q.pt[0].x), 0);
  transformOrClear(page, visual, &move);
  if (turned) {
    q = zpVisualGetQuad(visual);
    ZPMatrix back;
    // A visual turned by 30 degrees was stood upright by -30 and gets another -30 here, which
    // leaves it at the mirrored angle.
    zpMatrixMakeRotation(&back, dvkDegToRad(-angle), &q.pt[3]);
    transformOrClear(page, visual, &back);
  }
}

// Changes only the box's own data; zpPageFlipHorizontal moves the box afterwards with
// zpPageFlipVisuals.
int zpPageFlipGalley(ZPPage* page, ZPVisual* group, const ZPMatrix*, float) {
  if (!isGalley(group) || zpVisualGetType(group) != ZPVISUAL_TEXT_GALLEY) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", "Expected Galley");
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  auto* galley = reinterpret_cast<ZPTextGalley*>(group);
  for (int32_t i = 0; galley->runaround && i < galley->runaroundCount; i++)
    std::swap(galley->runaround[i][2], galley->runaround[i][3]);
  for (ZPTLine* line = galley->firstLine; line && line->galley == galley; line = line->next) line->needsReflow = 1;
  (void)page;
  return 0;
}

int zpPageFlipImage(ZPPage* page, ZPVisual* image, const ZPMatrix*, float) {
  zpPageFlipVisuals(page, image);
  return 0;
}

int zpPageFlipHorizontal(ZPPage* page) {
  if (!page) return DVK_ERR_INVALID_ARG;
  int status = 0;
  ZPVisual* head = zpPageGetVisList(page, &status);
  if (status) return status;
  ZPRect media{};
  zpPageGetMediaBox(page, &media);
  // Mirrored about the page's own middle, wherever its media box starts.
  const ZPMatrix mirror{-1, 0, 0, 1, media.left + media.right, 0};
  ZPRect crop{}, flipped{};
  zpPageGetCropBox(page, &crop);
  zpMatrixTransformRect(&flipped, &mirror, &crop);
  const ZPRect normal{std::max(flipped.top, flipped.bottom), std::min(flipped.left, flipped.right),
                      std::min(flipped.top, flipped.bottom), std::max(flipped.left, flipped.right)};
  // Set before any visual is touched, so an error here returns with the contents still in place.
  if (int rc = zpPageSetCropBox(page, &normal)) return rc;
  const uint8_t content = zpSetTransformGalleyContent(1);
  for (ZPVisual* v = head; v; v = zpVisualGetNext(v)) {
    if (zpVisualIsLocked(v)) continue;
    if (isGalley(v)) {
      if (zpVisualGetType(v) == ZPVISUAL_TEXT_GALLEY) zpPageFlipGalley(page, v, &mirror, 0);
      zpPageFlipVisuals(page, v);
    } else if (isImage(v)) {
      zpPageFlipImage(page, v, &mirror, 0);
    } else {
      transformOrClear(page, v, &mirror);
      if (zpVisualIsGroup(v)) unmirrorInside(page, v);
    }
  }
  zpSetTransformGalleyContent(content);
  for (ZPTextGalley* galley = zpPageGetGalleyList(page); galley; galley = galley->nextGalley)
    if (!zpGalleyIsRemoved(galley) && galley->firstLine && zpTLReflow(galley->firstLine, 0, nullptr)) dvkErrorClear();
  return 0;
}
