// Document comparison by pictures and by text. The pictures of both pages are drawn by the
// rasteriser into memory and compared there; the difference picture of a page becomes a page of
// the comparison document, which is written only when something differs.
#include "analysis/dvkcompare.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "content/pictures/dvkwand.h"
#include "content/pictures/zpinsertimage.h"
#include "content/zptextvisual.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zpdoc_pagemap.h"
#include "document/zppage.h"
#include "fonts/zptextunicode.h"
#include "pdf/save/zpsave.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "platform/appfolders.h"
#include "platform/tempfiles.h"
#include "render/render.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"

namespace {

struct Picture {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  int32_t rows = 0;
};

int takeRows(void* user, const uint8_t* rows, int32_t rowCount, int32_t rowBytes) {
  auto* p = static_cast<Picture*>(user);
  const size_t bytes = static_cast<size_t>(p->width) * 3;
  if (rowBytes < static_cast<int32_t>(bytes) || rowCount > p->height - p->rows) {
    DVKERR(DVK_ERR_INTERNAL, "the run handed over %d rows of %d bytes", rowCount, rowBytes);
    return DVK_ERR_INTERNAL;
  }
  for (int32_t y = 0; y < rowCount; y++, p->rows++)
    memcpy(p->rgb.data() + static_cast<size_t>(p->rows) * bytes, rows + static_cast<size_t>(y) * rowBytes, bytes);
  return 0;
}

// The page as shown (its crop box turned by its rotation) drawn at the resolution into memory.
int renderPage(ZPDoc* doc, int32_t index, float resolution, const DVKCompareJob& job, Picture* out, ZPRect* shown) {
  ZPPage* page = zpDocGetPage(doc, index);
  if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  ZPRect area{};
  int rc = ripPageRunSize(page, resolution / 72.0, &area, &out->width, &out->height);
  if (!rc) {
    *shown = ripPageShownArea(page);
    out->rgb.assign(static_cast<size_t>(out->width) * out->height * 3, 255);
    out->rows = 0;
    Rip run{};
    run.doc = doc;
    run.page = page;
    run.area = &area;
    run.width = static_cast<float>(out->width);
    run.height = static_cast<float>(out->height);
    run.resolution = static_cast<uint32_t>(std::lround(resolution));
    run.outputFormat = RIP_FORMAT_RAW;
    run.colourDevice = RIP_DEVICE_RGB;
    run.outputMode = 1;
    run.glyphSizeLimit = 60;
    run.forceBands = 1;
    run.bandBudget = std::max<int32_t>(1, static_cast<int32_t>(std::min<int64_t>(16 << 10, out->rgb.size() / 1024 + 1)));
    run.bandSink = takeRows;
    run.bandSinkUser = out;
    const uint8_t images = zpSetNoImages(job.ignoreImages ? 1 : zpGetNoImages());
    const uint8_t text = zpSetNoText(job.ignoreText ? 1 : zpGetNoText());
    rc = ripRenderFile(&run);
    zpSetNoImages(images);
    zpSetNoText(text);
  }
  zpPageRelease(page);
  return rc;
}

// A PNG of the difference: differing pixels red, the others the second page's, faded.
int writeDifference(const Picture& a, const Picture& b, const char* path) {
  std::vector<uint8_t> out(static_cast<size_t>(b.width) * b.height * 3);
  for (int32_t y = 0; y < b.height; y++)
    for (int32_t x = 0; x < b.width; x++) {
      const uint8_t* q = &b.rgb[(static_cast<size_t>(y) * b.width + x) * 3];
      const uint8_t* p = x < a.width && y < a.height ? &a.rgb[(static_cast<size_t>(y) * a.width + x) * 3] : nullptr;
      uint8_t* o = &out[(static_cast<size_t>(y) * b.width + x) * 3];
      const bool differs = !p || p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
      for (int c = 0; c < 3; c++) o[c] = differs ? (c == 0 ? 255 : 0) : static_cast<uint8_t>(255 - (255 - q[c]) / 4);
    }
  MagickWand* wand = dvkWandFromSamples(b.width, b.height, 3, out.data(), 1);
  if (!wand) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = dvkWandWrite(wand, path, 0);
  dvkWandFree(wand, 1);
  return rc;
}

// The difference of two pictures over the larger of both sizes (what one lacks counts as white).
void measure(const Picture& a, const Picture& b, double* mae, int64_t* differing, int64_t* pixels) {
  const int32_t w = std::max(a.width, b.width), h = std::max(a.height, b.height);
  double sum = 0;
  int64_t count = 0;
  auto at = [](const Picture& p, int32_t x, int32_t y, int c) -> int {
    return x < p.width && y < p.height ? p.rgb[(static_cast<size_t>(y) * p.width + x) * 3 + c] : 255;
  };
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) {
      bool differs = false;
      for (int c = 0; c < 3; c++) {
        const int d = std::abs(at(a, x, y, c) - at(b, x, y, c));
        sum += d;
        differs |= d != 0;
      }
      count += differs;
    }
  *pixels = static_cast<int64_t>(w) * h;
  *differing = count;
  *mae = *pixels > 0 ? sum / (255.0 * 3.0 * static_cast<double>(*pixels)) : 0;
}

int cancelled(DVKProgress* progress) {
  if (!progress || !dvkProgressCancelled(progress)) return 0;
  DVKERR(DVK_ERR_CANCEL, "%s", zpGStrTr("User cancelled operation"));
  return DVK_ERR_CANCEL;
}

// The difference picture becomes page i of the comparison document, as large as the second
// document's page is shown.
int addDifferencePage(ZPDoc* base, int32_t i, const ZPRect& shown, const char* png) {
  if (i > 0) {
    if (int rc = zpDocInsertBlankPage(base, i - 1, 0, -1, shown.right - shown.left, shown.top - shown.bottom)) return rc;
  }
  ZPPage* page = zpDocGetPage(base, i);
  if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  ZPRect box = shown;
  int rc = zpPageSetAllBoxes(page, &box);
  zpPageRelease(page);
  if (rc) return rc;
  ZPImageInsert request{};
  request.doc = base;
  request.pageIndex = static_cast<uint32_t>(i);
  request.path = png;
  request.placementRect = &box;
  request.inRect = 1;
  request.scaleMode = 3;
  request.noUndo = 1;
  rc = zpImageInsert(&request);
  if (!rc) rc = zpDocAddTempFile(base, png);
  return rc;
}

int comparePixels(DVKCompareJob* job, ZPDoc* one, ZPDoc* two) {
  const int32_t n = std::min(zpDocGetPageCount(one), zpDocGetPageCount(two));
  job->compared = std::max(0, n);
  job->percentages.assign(job->compared, 0.0f);
  job->differingPixels.assign(job->compared, 0);
  job->pixels.assign(job->compared, 0);
  ZPDoc* base = nullptr;
  if (job->outputPath) {
    char templatePath[1024] = {0};
    const char* basePath = job->basePath ? job->basePath : GetAppFile(APP_FILE_NEW_DOC_TEMPLATE, templatePath);
    base = basePath ? zpDocOpen(basePath) : nullptr;
    if (!base) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  }
  double sum = 0;
  int rc = 0;
  for (int32_t i = 0; i < job->compared && !rc; i++) {
    if (job->progress) {
      dvkProgressSetPosition(job->progress, 1, 8 * i, 8 * job->compared);
      dvkProgressMessage(job->progress, 1, zpGStrTr("Comparing page %d"), i + 1);
    }
    if ((rc = cancelled(job->progress)) != 0) break;
    Picture a, b;
    ZPRect shownA{}, shownB{};
    rc = renderPage(one, i, job->resolution, *job, &a, &shownA);
    if (!rc) rc = renderPage(two, i, job->resolution, *job, &b, &shownB);
    if (rc) break;
    double mae = 0;
    measure(a, b, &mae, &job->differingPixels[i], &job->pixels[i]);
    job->percentages[i] = static_cast<float>(mae * 100);
    sum += mae * 100;
    if (base) {
      char png[1024];
      int fd = -1;
      if (platTempFileCreate(".png", png, sizeof png, &fd) != 0) {
        rc = dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
        break;
      }
      close(fd);
      rc = writeDifference(a, b, png);
      if (!rc) rc = addDifferencePage(base, i, shownB, png);
      if (rc) unlink(png);
    }
  }
  // The average is over the pages compared: a page the other file lacks is no page of 0 %.
  job->average = job->compared > 0 ? static_cast<float>(sum / job->compared) : 0;
  if (!rc && base && job->average != 0) {
    if (job->progress) dvkProgressMessage(job->progress, 1, "%s", zpGStrTr("Saving comparison document..."));
    rc = zpSaveDocument(job->outputPath, base, 0, 0, 0, 0, 0, job->saveOptions, 0);
    job->written = rc ? 0 : 1;
  }
  if (base) zpDocClose(base);
  if (job->progress) dvkProgressMessage(job->progress, 1, "%s", "");
  return rc;
}

// ---- Text ---------------------------------------------------------------------------------

float sizeOf(const ZPText* text) {
  const ZPMatrix& m = text->matrix;
  const float size = std::sqrt(m.c * m.c + m.d * m.d);
  return std::isfinite(size) ? size : 0;
}

// The page's text as lines in drawing order: runs on one baseline join one line, a gap wider than
// a fifth of the size reading as a space.
std::vector<DVKCompareLine> pageLines(ZPDoc* doc, int32_t index, int* rc) {
  std::vector<DVKCompareLine> lines;
  ZPPage* page = zpDocGetPage(doc, index);
  if (!page) {
    *rc = dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    return lines;
  }
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  dvkErrorClear();  // a page read in part is compared by what it shows
  float lastRight = 0;
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
    ZPText* text = zpVisualAsText(v);
    if (!text) continue;
    ZPCharArray* units = zpTextGetUnicode(v);
    if (!units) {
      dvkErrorClear();
      continue;
    }
    const ZPRect box = v->bbox;
    const float size = sizeOf(text);
    const float height = std::max(1.0f, box.top - box.bottom);
    bool join = !lines.empty() && std::fabs(lines.back().rect.bottom - box.bottom) < height * 0.5f &&
                box.left >= lines.back().rect.left;
    if (!join) {
      lines.push_back({});
      lines.back().rect = box;
    } else {
      DVKCompareLine& line = lines.back();
      if (box.left - lastRight > std::max(size, 1.0f) * 0.2f && !line.text.empty() && line.text.back() != u' ') {
        line.text.push_back(u' ');
        line.sizes.push_back(size);
      }
      line.rect.top = std::max(line.rect.top, box.top);
      line.rect.bottom = std::min(line.rect.bottom, box.bottom);
      line.rect.left = std::min(line.rect.left, box.left);
      line.rect.right = std::max(line.rect.right, box.right);
    }
    for (uint64_t k = 0; k < units->count; k++) {
      lines.back().text.push_back(static_cast<char16_t>(units->chars[k].unicode));
      lines.back().sizes.push_back(size);
    }
    lastRight = box.right;
    free(units);
  }
  zpPageRelease(page);
  return lines;
}

ZPDifference wholeLine(const DVKCompareLine& line, int32_t page) {
  ZPDifference d{};
  d.rect = line.rect;
  d.pageIndex = page;
  d.text = line.text;
  d.wholeParagraph = 1;
  return d;
}

int compareTexts(DVKCompareJob* job, ZPDoc* one, ZPDoc* two) {
  const int32_t n = std::min(zpDocGetPageCount(one), zpDocGetPageCount(two));
  job->compared = std::max(0, n);
  job->differences.clear();
  int rc = 0;
  for (int32_t i = 0; i < job->compared && !rc; i++) {
    if (job->progress) {
      dvkProgressSetPosition(job->progress, 1, i, job->compared);
      dvkProgressMessage(job->progress, 1, zpGStrTr("Comparing page %d"), i + 1);
    }
    if ((rc = cancelled(job->progress)) != 0) break;
    std::vector<DVKCompareLine> a = pageLines(one, i, &rc);
    std::vector<DVKCompareLine> b = rc ? std::vector<DVKCompareLine>{} : pageLines(two, i, &rc);
    if (rc) break;
    const size_t common = std::min(a.size(), b.size());
    for (size_t k = 0; k < common; k++) dvkCompareLines(a[k], b[k], i, job->textOnly != 0, &job->differences);
    for (size_t k = common; k < a.size(); k++) job->differences.push_back(wholeLine(a[k], i));
    for (size_t k = common; k < b.size(); k++) job->differences.push_back(wholeLine(b[k], i));
  }
  if (job->progress) dvkProgressMessage(job->progress, 1, "%s", "");
  return rc;
}

}  // namespace

void dvkCompareLines(const DVKCompareLine& a, const DVKCompareLine& b, int32_t page, bool textOnly,
                     std::vector<ZPDifference>* out) {
  const size_t shorter = std::min(a.text.size(), b.text.size());
  ZPDifference d{};
  d.pageIndex = page;
  d.rect = b.rect;
  d.text = b.text.substr(0, shorter);
  d.lengthDiffers = a.text.size() != b.text.size();
  int32_t start = -1;
  for (size_t i = 0; i <= shorter; i++) {
    bool differs = false;
    if (i < shorter) {
      differs = a.text[i] != b.text[i];
      if (!differs && !textOnly && i < a.sizes.size() && i < b.sizes.size())
        differs = std::fabs(a.sizes[i] - b.sizes[i]) > 0.1f;
    }
    if (differs && start < 0) start = static_cast<int32_t>(i);
    if (!differs && start >= 0) {
      d.ranges.emplace_back(start, static_cast<int32_t>(i) - start);
      start = -1;
    }
  }
  if (d.lengthDiffers && b.text.size() < a.text.size()) {
    d.rect.top = std::max(d.rect.top, a.rect.top);
    d.rect.bottom = std::min(d.rect.bottom, a.rect.bottom);
    d.rect.left = std::min(d.rect.left, a.rect.left);
    d.rect.right = std::max(d.rect.right, a.rect.right);
  }
  if (d.lengthDiffers || !d.ranges.empty()) out->push_back(std::move(d));
}

int dvkCompareRun(DVKCompareJob* job) {
  if (!job || !job->path1 || !job->path2) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkCompareRun: no job or paths");
    return DVK_ERR_INVALID_ARG;
  }
  if (job->mode != DVK_COMPARE_PIXELS && job->mode != DVK_COMPARE_TEXT) {
    DVKERR(DVK_COMPARE_ERR_MODE, "unknown comparison mode %d", job->mode);
    return DVK_COMPARE_ERR_MODE;
  }
  ZPDoc* one = zpDocOpen(job->path1);
  if (!one) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  ZPDoc* two = zpDocOpen(job->path2);
  if (!two) {
    const int rc = dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
    const std::string message = dvkErrorGetMessage();
    zpDocClose(one);
    DVKERR(rc, "%s", message.c_str());
    return rc;
  }
  int rc = job->mode == DVK_COMPARE_PIXELS ? comparePixels(job, one, two) : compareTexts(job, one, two);
  const std::string message = rc ? dvkErrorGetMessage() : "";
  zpDocClose(one);
  zpDocClose(two);
  if (rc) DVKERR(rc, "%s", message.c_str());
  return rc;
}
