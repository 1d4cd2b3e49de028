// Thin images rendered as one picture.
#include "render/ripthinimages.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "render/render.h"
#include "render/riputils.h"
#include "render/writeimage.h"
#include "runtime/diag.h"

namespace {

// Strips a chain may hold: a picture of single-row strips as high as the rasteriser's largest
// side, with room to spare; a longer (or looping) chain is damaged.
constexpr size_t kMaxStrips = 1 << 20;

ZPImageVisual* asImage(ZPVisual* v) { return zpVisualIsImage(v) ? reinterpret_cast<ZPImageVisual*>(v) : nullptr; }

// The head and its strips in chain order; empty for a visual that is no image or a chain that
// loops or runs past kMaxStrips.
std::vector<ZPVisual*> chainOf(ZPVisual* group) {
  std::vector<ZPVisual*> strips;
  std::unordered_set<ZPVisual*> seen;
  for (ZPVisual* v = group; v; v = zpImageGetNextStrip(v)) {
    if (!asImage(v) || !seen.insert(v).second || strips.size() >= kMaxStrips) return {};
    strips.push_back(v);
  }
  return strips;
}

// A strip's own box and width in samples: the head keeps those it had before the strips were
// joined beside the chain's.
ZPRect ownBox(ZPVisual* v) {
  ZPImageVisual* iv = asImage(v);
  return iv->image.savedWidth || iv->image.savedHeight ? iv->savedBox : v->bbox;
}

uint32_t ownWidth(ZPVisual* v) {
  ZPImageVisual* iv = asImage(v);
  return iv->image.savedWidth ? iv->image.savedWidth : iv->image.width;
}

ZPRect chainBox(const std::vector<ZPVisual*>& strips) {
  ZPRect box = ownBox(strips[0]);
  dvkRectNormalise(&box);
  for (ZPVisual* v : strips) {
    ZPRect b = ownBox(v);
    dvkRectNormalise(&b);
    box.left = std::min(box.left, b.left);
    box.right = std::max(box.right, b.right);
    box.bottom = std::min(box.bottom, b.bottom);
    box.top = std::max(box.top, b.top);
  }
  // A chain without height still makes a picture a unit high.
  if (box.top - box.bottom < 0.001f) box.top += 1;
  return box;
}

int sizeOf(const std::vector<ZPVisual*>& strips, const ZPRect& box, int32_t* width, int32_t* height) {
  uint32_t widest = 1;
  for (ZPVisual* v : strips) widest = std::max(widest, ownWidth(v));
  const double boxWidth = (double)box.right - box.left, boxHeight = (double)box.top - box.bottom;
  const double high = boxWidth > 0 ? std::round(widest * (boxHeight / boxWidth)) : 1;
  if (!std::isfinite(high) || ripCheckOutputSize(widest, std::max(1.0, high)) != 0) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "a picture of thin strips of %u x %g pixels", widest, high);
    return DVK_ERR_OUT_OF_RANGE;
  }
  *width = (int32_t)widest;
  *height = (int32_t)std::max(1.0, high);
  return 0;
}

// What the render changes of the page, put back on every path: the removed marks of every visual,
// the strips linked into the display list for the render, the chain's links (cut for the render),
// and the head's record as it was joined.
struct PageState {
  explicit PageState(ZPPage* p) : page(p) {}
  PageState(const PageState&) = delete;
  PageState& operator=(const PageState&) = delete;

  ZPPage* page;
  std::vector<std::pair<ZPVisual*, int8_t>> marks;
  std::vector<ZPVisual*> linked;  // strips the render linked in, in chain order
  std::vector<std::pair<ZPImageVisual*, ZPVisual*>> links;  // each strip and the one it was chained to
  ZPImageVisual* head = nullptr;
  ZPRect headBox{};
  uint32_t headWidth = 0, headHeight = 0;
  bool headSwapped = false;

  ~PageState() {
    for (auto it = linked.rbegin(); it != linked.rend(); ++it) {
      zpPageUnlinkVisual(page, *it);
      zpVisualClearNext(*it);
      zpVisualSetPrev(*it, nullptr);
    }
    for (auto& [v, mark] : marks) v->removed = mark;
    for (auto& [v, next] : links) v->nextStrip = next;
    if (headSwapped) {
      head->header.bbox = headBox;
      head->image.width = headWidth;
      head->image.height = headHeight;
    }
  }
};

}  // namespace

int ripThinImagesSize(ZPVisual* group, int32_t* width, int32_t* height) {
  std::vector<ZPVisual*> strips = chainOf(group);
  if (strips.empty() || !width || !height) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "ripThinImagesSize: no chain of image strips");
    return DVK_ERR_INVALID_ARG;
  }
  return sizeOf(strips, chainBox(strips), width, height);
}

int ripThinImages(ZPPage* page, ZPVisual* group, const char* path, uint32_t format, int32_t depth) {
  std::vector<ZPVisual*> strips = chainOf(group);
  if (!page || strips.empty() || !path || !*path) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "ripThinImages: no page, chain of image strips or file");
    return DVK_ERR_INVALID_ARG;
  }
  const ZPRect box = chainBox(strips);
  int32_t width = 0, height = 0;
  if (int rc = sizeOf(strips, box, &width, &height)) return rc;
  // Picture format codes are the picture style's format bits.
  uint8_t device = 0;
  uint32_t outputFormat = 0;
  if (int rc = ripImageFormatFromStyle(depth, format & 0x35, 0, &device, &outputFormat)) {
    unlink(path);
    return rc;
  }
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  if (!first) return status ? status : dvkErrorCodeOr(DVK_ERR_INVALID_ARG);

  int rc = 0;
  {
    PageState state(page);
    // The strips the joining took out of the display list follow their predecessor in it for the
    // render: the renderer draws what the list holds.
    for (size_t i = 1; i < strips.size(); i++) {
      if (zpVisualIsLinked(strips[i])) continue;
      zpPageInsertVisualAfter(page, strips[i - 1], strips[i]);
      state.linked.push_back(strips[i]);
    }
    // The renderer draws an image's chain with it: each strip now in the list draws itself alone,
    // or every strip would draw the rest of the chain again (a cost of the square of the strips).
    for (ZPVisual* v : strips) {
      ZPImageVisual* iv = asImage(v);
      state.links.emplace_back(iv, iv->nextStrip);
      iv->nextStrip = nullptr;
    }
    first = zpPageGetVisList(page, &status);
    for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) state.marks.emplace_back(v, v->removed);
    // The head draws its own samples, not the chain's joined size.
    ZPImageVisual* head = asImage(strips[0]);
    if (head->image.savedWidth || head->image.savedHeight) {
      state.head = head;
      state.headBox = strips[0]->bbox;
      state.headWidth = head->image.width;
      state.headHeight = head->image.height;
      state.headSwapped = true;
      strips[0]->bbox = head->savedBox;
      if (head->image.savedWidth) head->image.width = head->image.savedWidth;
      if (head->image.savedHeight) head->image.height = head->image.savedHeight;
    }
    zpVisualListSetRemoved(first, 1);
    for (ZPVisual* v : strips) zpVisualSetRemovedX(v, 0, 1);

    ZPRect area = box;
    Rip job{};
    job.doc = zpPageGetDoc(page);
    job.page = page;
    job.area = &area;
    job.width = (float)width;
    job.height = (float)height;
    job.resolution = 72;
    job.outputFormat = outputFormat;
    job.colourDevice = device;
    job.jpegQuality = 85;
    job.bandBudget = 512;
    job.glyphSizeLimit = 60;
    job.outputMode = 1;  // a picture for a file: no grid
    job.noAnnotations = 1;
    const size_t length = strlen(path);
    if (length >= sizeof job.fileName) {
      DVKERR(DVK_ERR_BAD_FILENAME, "output path of %zu bytes", length);
      return DVK_ERR_BAD_FILENAME;
    }
    memcpy(job.fileName, path, length + 1);
    rc = ripRenderFile(&job);
  }
  if (rc) {
    // The file is not left for a reader to take as the picture; the error stays the render's.
    const int code = dvkErrorCodeOr(rc);
    const std::string message = dvkErrorGetMessage();
    unlink(path);
    dvkTrace(__FILE__, __LINE__, "Error: %s: %s\n", "ripThinImages", message.c_str());
    DVKERR(code, "%s", message.c_str());
    return code;
  }
  return 0;
}
