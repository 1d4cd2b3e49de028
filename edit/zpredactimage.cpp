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
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/quad.h"

namespace {

// The boxes over one placement of an image, in its unit square.
struct Target {
  ZPStream* stream;  // the XObject's stream; NULL for an inline image
  ZPPage* page;      // the page that draws it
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

// Whether any visual of the page still draws the image object.
bool pageDraws(ZPPage* page, ZPStream* stream) {
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  dvkErrorClear();
  const uint32_t id = zpStreamGetID(stream);
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
    if (v->type != ZPVISUAL_IMAGE) continue;
    ZPStream* drawn = reinterpret_cast<ZPImageVisual*>(v)->xobjectStream;
    if (drawn == stream || (id && drawn && zpStreamGetID(drawn) == id)) return true;
  }
  return false;
}

// The names of the page's XObject resources that refer to the image object go once nothing on
// the page draws it, so that the saved file keeps its unburnt pixels only where another page or
// form still draws them. Resources the page shares (inherited, or one object for several pages)
// are copied for it first, so that the others keep theirs. 0 or the error.
int dropUnusedImage(ZPPage* page, ZPStream* stream) {
  const uint32_t id = zpStreamGetID(stream);
  if (!id || !page->dict || pageDraws(page, stream)) return 0;
  ZPDict* resources = zpPageGetResources(page);
  dvkErrorClear();
  ZPDict* xobjects = resources ? zpDictProbeDict(resources, "XObject") : nullptr;
  dvkErrorClear();
  if (!xobjects) return 0;
  std::vector<ZPName*> names;
  for (ZPDictEntry* e = zpDictFirstEntry(xobjects); e; e = zpDictNextEntry(e))
    if (e->value.kind == ZPOBJ_REF && e->value.payload.ref == id) names.push_back(zpNameIntern(e->key));
  if (names.empty()) return 0;
  ZPDictEntry* own = zpDictFind(page->dict, zpNameIntern("Resources"));
  ZPDictEntry* ownX = zpDictFind(resources, zpNameIntern("XObject"));
  const bool mine = own && own->value.kind == ZPOBJ_DICT && !zpDictGetID(resources) && ownX &&
                    ownX->value.kind == ZPOBJ_DICT && !zpDictGetID(xobjects);
  if (!mine) {
    ZPDict* copy = zpDictCopy(resources);
    ZPDict* xcopy = zpDictCopy(xobjects);
    if (!copy || !xcopy || zpDictPutDict(copy, "XObject", xcopy) || zpDictPutDict(page->dict, "Resources", copy))
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    page->resources = copy;
    xobjects = xcopy;
  }
  for (ZPName* name : names) zpDictRemove(xobjects, name);
  return 0;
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
    // Each placement is burnt with the boxes over it alone: another placement of the same
    // image, here or on another page, keeps its pixels unless a box lies over it too.
    for (int32_t k = 0; k < m; k++) {
      ZPVisual* image = images.get()[k];
      auto* iv = reinterpret_cast<ZPImageVisual*>(image);
      if (image->type == ZPVISUAL_IMAGE && !iv->xobjectStream) continue;
      Target* target = nullptr;
      for (Target& t : targets)
        if (t.image == image) target = &t;
      const ZPRect imageBox = boxOf(image);
      for (int32_t j = 0; j < n; j++) {
        const ZPRect markBox = boxOf(marks.get()[j]);
        ZPQuad quad{};
        if (!dvkRectIntersects(&imageBox, &markBox) || !unitBox(image, markBox, &quad)) continue;
        if (!target) {
          targets.push_back(Target{image->type == ZPVISUAL_IMAGE ? iv->xobjectStream : nullptr, page, image, {}});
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
    // A form's content is written as it was read, so an image it draws is burnt in its object.
    bool inForm = false;
    for (ZPVisual* p = zpVisualGetParent(zpImageBurnVisual(burn.get())); p && !inForm; p = zpVisualGetParent(p))
      inForm = zpVisualIsFormGroup(p) != 0;
    if (int rc = inForm ? zpImageBurnCommit(burn.get()) : zpImageBurnCommitCopy(burn.get())) return rc;
    pixels += zpImageBurnPixelCount(burn.get());
  }
  // The old objects leave the pages that no longer draw them.
  for (const Target& t : targets)
    if (t.stream)
      if (int rc = dropUnusedImage(t.page, t.stream)) return rc;
  int32_t taken = 0;
  for (MarkedPage& p : marked) {
    for (ZPVisual* mark : p.marks) zpPageUnlinkVisual(p.page, mark);
    taken += int32_t(p.marks.size());
    zpPageSetEdited(p.page);
  }
  if (count) *count = ZPImageRedactionCount{taken, int32_t(burns.size()), pixels};
  return 0;
}
