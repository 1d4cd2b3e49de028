// libFuzzer target: arbitrary bytes opened as a PDF document, the first page's contents read, and
// its display list drawn at a low resolution by the memory run and by a file run in bands. A page
// of any size is drawn at most 200 pixels on its longer side, so that a huge media box costs no
// more than a small one; the input's paths, images and glyphs still go through the fillers, the
// image scaler and the glyph maps. The memory run draws in target mode, the file run as a page view
// does: only it reaches transparency groups, soft masks and the anti-aliased strokes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "document/zpdoc.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "fuzz/fuzz_document.h"
#include "render/render.h"
#include "render/rip.h"
#include "runtime/diag.h"

namespace {

// The file run's rows are read (so that a short band is caught) and dropped.
int discardRows(void*, const uint8_t* rows, int32_t rowCount, int32_t rowBytes) {
  volatile uint8_t sink = 0;
  if (rowCount > 0 && rowBytes > 0) sink = sink + rows[0] + rows[(size_t)rowCount * rowBytes - 1];
  (void)sink;
  return 0;
}

void drawInBands(ZPDoc* doc, ZPPage* page, ZPRect area, float width, float height) {
  Rip job{};
  job.doc = doc;
  job.page = page;
  job.area = &area;
  job.width = std::max(1.0f, std::floor(width));
  job.height = std::max(1.0f, std::floor(height));
  job.outputFormat = RIP_FORMAT_RAW;
  job.colourDevice = RIP_DEVICE_RGB;
  job.outputMode = 1;
  job.glyphSizeLimit = 60;
  job.bandBudget = 16;  // kilobytes: several bands on most pages
  job.forceBands = 1;
  job.bandSink = discardRows;
  ripRenderFile(&job);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzEngineInit(16 << 20, true); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZPDoc* doc = fuzzOpenDocument(data, size);
  if (!doc) return 0;
  ZPPage* page = doc->pageCount > 0 ? zpDocGetPage(doc, 0) : nullptr;
  if (page && zpPageLoadContents(page) == 0) {
    ZPRect box = page->cropBox;
    float width = std::fabs(box.right - box.left), height = std::fabs(box.top - box.bottom);
    float longer = std::max(width, height);
    if (std::isfinite(longer) && longer >= 1.0f) {
      // About 18 dpi on a letter page; less on a larger one.
      float scale = std::min(0.25f, 200.0f / longer);
      // The memory run sizes its buffer from the bounds' top and right.
      RipVisualSource source{page->head->next, ZPRect{height, 0, 0, width}, nullptr};
      int outWidth = 0, outHeight = 0;
      float outLeft = 0, outBottom = 0;
      uint8_t* pixels = ripVisualsToMem(page, &source, scale, &outWidth, &outHeight, &outLeft, &outBottom);
      if (pixels) {
        // Read the corners, so that a buffer smaller than the size reported is caught.
        volatile uint8_t sink = 0;
        if (outWidth > 0 && outHeight > 0) sink = sink + pixels[0] + pixels[(size_t)outWidth * outHeight * 4 - 1];
        (void)sink;
        free(pixels);
      }
      drawInBands(doc, page, box, width * scale, height * scale);
    }
  }
  dvkErrorClear();
  if (page) zpPageRelease(page);
  zpDocClose(doc);
  dvkErrorClear();
  return 0;
}
