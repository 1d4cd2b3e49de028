// tvtool render FILE PAGE OUT [--dpi N] [--band-budget BYTES] [--password PW]
//
// Draws page PAGE (from 1) of FILE through the file run of the rasteriser: the page's crop box,
// turned by its /Rotate, at N dots per inch (72 unless given) on white paper, into OUT as an 8-bit
// RGB PNG. The run writes raw RGB rows into a temporary file; the PNG is written from them only
// when the run succeeded, so a failed render leaves no OUT behind. --band-budget BYTES draws the
// page in bands of at most that many bytes (whatever the number of pages of the file), so that a
// banded picture can be compared with one drawn in a single band.
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpsettings.h"
#include "platform/tempfiles.h"
#include "render/render.h"
#include "render/rip.h"
#include "runtime/diag.h"
#include "runtime/zpmatrix.h"

#include "tools/tvtool/tvtool.h"

namespace {

// Resolutions beyond this give pictures no test or benchmark wants (a letter page at 2400 dpi is
// already 20400 x 26400 pixels); the rasteriser refuses outputs wider than 2^20 anyway.
constexpr double kMaxDpi = 2400;
// The largest band of a render without a budget: 64 MB, a page of 4700 x 4700 pixels.
constexpr double kMaxBandBytes = 64.0 * 1024 * 1024;

// A number argument in the C locale ("1,5" is not a number).
bool parseNumber(const char* text, double* out) {
  const char* end = text + strlen(text);
  auto [p, ec] = std::from_chars(text, end, *out);
  return ec == std::errc() && p == end && std::isfinite(*out);
}

// The page as drawn: every clip kept (the simplifications made for editing are off).
struct KeepClipsScope {
  uint8_t old = zpSetKeepClips(1);
  ~KeepClipsScope() { zpSetKeepClips(old); }
};

// The crop box turned as the page is shown: the area of the run, in the space of the page matrix.
ZPRect shownArea(ZPPage* page) {
  ZPRect crop{};
  zpPageGetCropBox(page, &crop);
  ZPMatrix turn;
  zpPageGetRotationMatrix(page, &turn);
  ZPPoint corners[4] = {{crop.left, crop.bottom}, {crop.left, crop.top}, {crop.right, crop.top}, {crop.right, crop.bottom}};
  ZPRect area{-INFINITY, INFINITY, INFINITY, -INFINITY};
  for (ZPPoint& c : corners) {
    ZPPoint p;
    zpMatrixTransformPoint(&p, &turn, &c);
    area.top = std::max(area.top, p.y);
    area.bottom = std::min(area.bottom, p.y);
    area.left = std::min(area.left, p.x);
    area.right = std::max(area.right, p.x);
  }
  return area;
}

// Encodes the rows read from raw into f. libpng reports its errors by a long jump back to the
// set-up here, so nothing in this frame has a destructor. True when every row was written.
bool encodePng(FILE* f, FILE* raw, uint8_t* row, size_t rowBytes, int width, int height, double dpi) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_uint_32 perMetre = (png_uint_32)std::lround(dpi / 0.0254);
  png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (int y = 0; y < height; y++) {
    if (fread(row, 1, rowBytes, raw) != rowBytes) {
      png_destroy_write_struct(&png, &info);
      return false;
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Writes the width x height RGB rows of the raw file to path as a PNG, a row at a time. 0, or the
// error (recorded).
int writePng(const char* path, const char* rawPath, int width, int height, double dpi) {
  FILE* raw = fopen(rawPath, "rb");
  if (!raw) {
    DVKERR(DVK_ERR_OPEN_FAILED, "cannot read %s", rawPath);
    return DVK_ERR_OPEN_FAILED;
  }
  std::vector<uint8_t> row((size_t)width * 3);
  struct stat st{};
  if (fstat(fileno(raw), &st) != 0 || (uint64_t)st.st_size != (uint64_t)row.size() * (uint64_t)height) {
    fclose(raw);
    DVKERR(DVK_ERR_INTERNAL, "the run did not write %d rows of %d pixels", height, width);
    return DVK_ERR_INTERNAL;
  }
  FILE* f = fopen(path, "wb");
  if (!f) {
    fclose(raw);
    DVKERR(DVK_ERR_OPEN_FAILED, "cannot create %s", path);
    return DVK_ERR_OPEN_FAILED;
  }
  bool written = encodePng(f, raw, row.data(), row.size(), width, height, dpi);
  fclose(raw);
  if (fclose(f) != 0 || !written) {
    DVKERR(DVK_ERR_WRITE_FAILED, "cannot write %s", path);
    return DVK_ERR_WRITE_FAILED;
  }
  return 0;
}

// Removes the temporary raw file however the command ends.
struct TempFile {
  char path[sizeof(Rip::fileName)] = {0};
  ~TempFile() {
    if (path[0]) {
      unlink(path);
      platTempFileForget(path);
    }
  }
};

}  // namespace

int tvtoolRender(TvArgs& args) {
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[1], &pageNumber)) return 2;
  double dpi = 72;
  if (const char* text = args.value("dpi")) {
    if (!parseNumber(text, &dpi) || dpi <= 0 || dpi > kMaxDpi)
      return tvtoolUsageError(args.command, "--dpi '%s' is not a resolution (above 0, at most %g)", text, kMaxDpi);
  }
  double budgetBytes = 0;
  if (const char* text = args.value("band-budget")) {
    if (!parseNumber(text, &budgetBytes) || budgetBytes < 1 || budgetBytes != std::floor(budgetBytes) ||
        budgetBytes > (double)INT32_MAX * 1024)
      return tvtoolUsageError(args.command, "--band-budget '%s' is not a number of bytes", text);
  }
  const char* outPath = args.positional[2];

  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  KeepClipsScope keepClips;
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolError();
  if (pageNumber > doc->pageCount) {
    int count = doc->pageCount;
    zpDocClose(doc);
    return tvtoolUsageError(args.command, "PAGE '%s' is past the last page (%d)", args.positional[1], count);
  }
  ZPPage* page = zpDocGetPage(doc, pageNumber - 1);
  if (!page) {
    int rc = tvtoolError();
    zpDocClose(doc);
    return rc;
  }

  ZPRect area = shownArea(page);
  double scale = dpi / 72.0;
  // Whole pixels, as other renderers size a page: a part of a pixel at the edge is a pixel.
  double width = std::ceil((area.right - area.left) * scale - 1e-3);
  double height = std::ceil((area.top - area.bottom) * scale - 1e-3);
  // The rasteriser's scale is the output size over the area: the area grows to the whole pixels at
  // its right and bottom, so that the scale is exactly dpi / 72, as other renderers have it.
  area.right = (float)(area.left + width / scale);
  area.bottom = (float)(area.top - height / scale);
  int result = 0;
  TempFile raw;
  if (!(width >= 1 && height >= 1)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "zero height or width of output");
    result = tvtoolError();
  } else if (int err = platTempFileCreate(".raw", raw.path, sizeof raw.path, nullptr)) {
    raw.path[0] = 0;
    DVKERR(DVK_ERR_OPEN_FAILED, "cannot create a temporary file: %s", strerror(err));
    result = tvtoolError();
  }
  if (!result) {
    Rip job{};
    job.doc = doc;
    job.page = page;
    job.area = &area;
    job.width = (float)width;
    job.height = (float)height;
    job.resolution = (uint32_t)std::lround(dpi);
    job.outputFormat = RIP_FORMAT_RAW;
    job.colourDevice = RIP_DEVICE_RGB;
    job.outputMode = 1;  // a picture for a file: no grid
    job.glyphSizeLimit = 60;
    job.jpegQuality = 72;
    // Without a budget the page is one band, up to a size that keeps a huge picture's memory
    // bounded; the job's budget counts kilobytes.
    double pageBytes = width * 3 * height;
    double bytes = budgetBytes > 0 ? budgetBytes : std::min(pageBytes + 1024, kMaxBandBytes);
    job.bandBudget = (int32_t)std::clamp(std::floor(bytes / 1024), 1.0, (double)INT32_MAX);
    job.forceBands = budgetBytes > 0 || pageBytes > kMaxBandBytes;
    snprintf(job.fileName, sizeof job.fileName, "%s", raw.path);
    if (ripRenderFile(&job) != 0) result = tvtoolError();
  }
  if (!result) {
    if (writePng(outPath, raw.path, (int)width, (int)height, dpi) != 0) {
      unlink(outPath);
      result = tvtoolError();
    } else {
      printf("page %d: %d x %d pixels at %g dpi\n", pageNumber, (int)width, (int)height, dpi);
    }
  }
  zpPageRelease(page);
  zpDocClose(doc);
  return result;
}
