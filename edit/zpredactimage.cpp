// Burning the image redaction boxes of a document's pages into their images (see zpredactimage.h).
#include "edit/zpredactimage.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "content/zpcolour.h"
#include "content/zpimage.h"
#include "content/zpimageburn.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/quad.h"

namespace {

// The boxes of one image object (or one inline image), in its unit square.
struct Target {
  const void* key;  // the XObject's stream, or the inline image's visual
  ZPPage* page;     // a page that draws it
  ZPVisual* image;
  std::vector<ZPQuad> boxes;
};

// A page's boxes, taken off it once the images are burnt.
struct MarkedPage {
  ZPPage* page;
  std::vector<ZPVisual*> marks;
};

template <typename T>
using Owned = std::unique_ptr<T, decltype(&free)>;

ZPRect boxOf(ZPVisual* v) {
  ZPRect r = zpVisualGetBBox(v);
  dvkRectNormalise(&r);
  return r;
}

// The box in the unit square of the image's placement; false when the placement draws nothing.
bool unitBox(ZPVisual* image, const ZPRect& box, ZPQuad* out) {
  const ZPImage* format = zpVisualGetImage(image);
  ZPMatrix inverse{};
  if (!format || calcInverseMatrix(&inverse, &format->matrix) != 0) {
    dvkErrorClear();
    return false;
  }
  const ZPQuad corners{{{box.left, box.bottom}, {box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}}};
  zpMatrixTransformQuad(out, &inverse, &corners);
  return true;
}

void redactionColour(ZPPage* page, float rgb[3]) {
  rgb[0] = rgb[1] = rgb[2] = 0.0f;
  if (const ZPColour* colour = zpGetRedactCol()) zpColourGetRGB(page, rgb, colour);
}

}  // namespace

int zpDocBurnImageRedactions(ZPDoc* doc, ZPImageRedactionCount* count) {
  if (count) *count = ZPImageRedactionCount{};
  if (!doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocBurnImageRedactions");
    return DVK_ERR_INVALID_ARG;
  }
  std::vector<Target> targets;
  std::vector<MarkedPage> marked;
  for (int32_t i = 0; i < doc->pageCount && doc->pages; i++) {
    ZPPage* page = doc->pages[i];
    // Boxes exist only on pages whose content was read: others are left unread.
    if (!page || !page->parsed) continue;
    int32_t n = 0, m = 0;
    // A look-up that ran out of memory would let the save write what the boxes cover.
    dvkErrorClear();
    Owned<ZPVisual*> marks(zpPageGetRedactPathArray(page, &n), &free);
    if (!marks && dvkErrorGetCode() == DVK_ERR_NO_MEMORY) return DVK_ERR_NO_MEMORY;
    if (!marks) continue;
    Owned<ZPVisual*> images(zpPageGetRedactImageArray(page, &m, marks.get(), n), &free);
    if (!images && dvkErrorGetCode() == DVK_ERR_NO_MEMORY) return DVK_ERR_NO_MEMORY;
    if (!images) continue;
    for (int32_t k = 0; k < m; k++) {
      ZPVisual* image = images.get()[k];
      auto* iv = reinterpret_cast<ZPImageVisual*>(image);
      const void* key = image->type == ZPVISUAL_IMAGE ? static_cast<const void*>(iv->xobjectStream) : image;
      if (!key) continue;
      Target* target = nullptr;
      for (Target& t : targets)
        if (t.key == key) target = &t;
      const ZPRect imageBox = boxOf(image);
      for (int32_t j = 0; j < n; j++) {
        const ZPRect markBox = boxOf(marks.get()[j]);
        ZPQuad quad{};
        if (!dvkRectIntersects(&imageBox, &markBox) || !unitBox(image, markBox, &quad)) continue;
        if (!target) {
          targets.push_back(Target{key, page, image, {}});
          target = &targets.back();
        }
        target->boxes.push_back(quad);
      }
    }
    marked.push_back(MarkedPage{page, std::vector<ZPVisual*>(marks.get(), marks.get() + n)});
  }
  if (targets.empty()) return 0;

  // Every image first: a failure leaves the document as it was.
  std::vector<std::unique_ptr<ZPImageBurn, decltype(&zpImageBurnFree)>> burns;
  for (const Target& t : targets) {
    float rgb[3];
    redactionColour(t.page, rgb);
    ZPImageBurn* burn = zpImageBurnPrepare(t.page, t.image, t.boxes.data(), int32_t(t.boxes.size()), rgb);
    if (!burn) return dvkErrorCodeOr(DVK_ERR_INVALID_IMAGE);
    burns.emplace_back(burn, &zpImageBurnFree);
  }
  int64_t pixels = 0;
  for (auto& burn : burns) {
    if (int rc = zpImageBurnCommit(burn.get())) return rc;
    pixels += zpImageBurnPixelCount(burn.get());
  }
  int32_t taken = 0;
  for (MarkedPage& p : marked) {
    for (ZPVisual* mark : p.marks) zpPageUnlinkVisual(p.page, mark);
    taken += int32_t(p.marks.size());
    zpPageSetEdited(p.page);
  }
  if (count) *count = ZPImageRedactionCount{taken, int32_t(burns.size()), pixels};
  return 0;
}
