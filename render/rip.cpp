// Raster jobs and render runs: job defaults, set-up from a job, devices and band writers, the band
// geometry of the begin-page callback, the band loop, the three runs and progress.
#include "render/rip.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "content/zpimage.h"
#include "content/zppagecontent.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "fonts/zpstoredfont.h"
#include "pdf/zpsettings.h"
#include "render/rendpixel.h"
#include "render/rendspan.h"
#include "render/ripcallbacks.h"
#include "render/riputils.h"
#include "render/sketch.h"
#include "render/writeimage.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"

namespace {

// Half away from zero, the rasteriser's rounding of device edges.
int32_t ripRoundHalfAway(double v) {
  // NaN and infinities become 0, so a bad scale can't reach the cast, which is undefined for them.
  // 2.5 gives 3 and -2.5 gives -3. Results are held to half the 32-bit range so that the
  // difference of two edges, such as devTop - devBottom, still fits in an int32_t.
  if (!std::isfinite(v)) return 0;
  double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
  if (r > INT32_MAX / 2) return INT32_MAX / 2;
  if (r < INT32_MIN / 2) return INT32_MIN / 2;
  return (int32_t)r;
}

// The raw band writer: plain rows handed to the job's sink, or appended to the job's file; neither
// writes nothing.
int ripRawWriteBand(RendStruct* rs) {
  // A sink takes precedence over the file name, gets only the rows of this band, and its return
  // value becomes the result of the band.
  if (rs->job->bandSink) {
    int32_t rows = rs->geom.endRow - rs->geom.firstRow;
    if (rows <= 0 || rs->geom.rowBytes <= 0) return 0;
    // The sink is told to expect rows * rowBytes bytes, so a product beyond bandBytes would let it
    // read past the band's data. The product is formed in 64 bits because two int32_t factors can
    // overflow.
    if ((int64_t)rows * rs->geom.rowBytes > rs->geom.bandBytes) {
      DVKERR(DVK_ERR_INTERNAL, "band of %d rows larger than its bitmap", rows);
      return DVK_ERR_INTERNAL;
    }
    return rs->job->bandSink(rs->job->bandSinkUser, rs->band.bitmap, rows, rs->geom.rowBytes);
  }
  if (!rs->job->fileName[0]) return 0;
  // Band 1 truncates the file and later bands append to it, including the last one, whose index is
  // 0. Bands must therefore arrive in order, starting with index 1.
  FILE* f = fopen(rs->job->fileName, rs->geom.bandIndex == 1 ? "wb" : "ab");
  if (!f) {
    DVKERR(DVK_ERR_OPEN_FAILED, "cannot open %s", rs->job->fileName);
    return DVK_ERR_OPEN_FAILED;
  }
  size_t n = rs->geom.bandBytes > 0 ? (size_t)rs->geom.bandBytes : 0;
  size_t written = n ? fwrite(rs->band.bitmap, 1, n, f) : 0;
  // The close result counts as part of the write: stdio may hold buffered bytes back until fclose,
  // so a full disk can first show up there.
  int closed = fclose(f);
  if (written != n || closed != 0) {
    DVKERR(DVK_ERR_WRITE_FAILED, "cannot write %s", rs->job->fileName);
    return DVK_ERR_WRITE_FAILED;
  }
  return 0;
}

// Clearing the pointer matters because ripEndRender frees rowBuffer again at the end of the run.
int ripRawClose(RendStruct* rs) {
  free(rs->band.rowBuffer);
  rs->band.rowBuffer = nullptr;
  return 0;
}

// Visuals of a list that are drawn; a list that runs into itself counts each visual once.
int32_t ripCountVisuals(ZPVisual* first) {
  int32_t n = 0;
  ZPVisual* slow = first;
  for (ZPVisual* v = first; v; v = zpVisualGetNext(v)) {
    if (!zpVisualIsRemoved(v)) n++;
    if ((n & 1) == 0 && slow) {
      slow = zpVisualGetNext(slow);
      if (slow == zpVisualGetNext(v)) break;
    }
    if (n == INT32_MAX) break;
  }
  return n;
}

// Does nothing without a progress object. Page indices start at 0, hence the + 1 in the displayed
// text; a job without a page shows page 1.
void ripShowProgress(RendStruct* rs, int percent) {
  if (!rs->job->progress) return;
  char text[64];
  if (rs->job->imageMode) snprintf(text, sizeof text, "Rendering image ... ");
  else snprintf(text, sizeof text, "Rendering page %d...", rs->job->page ? zpPageGetIndex(rs->job->page) + 1 : 1);
  dvkProgressShowPercent(rs->job->progress, 0, text, 100, percent);
}

}  // namespace

namespace {
std::atomic<RipClockFn> gClock{nullptr};
}  // namespace

// Returns the clock that was installed before, so a caller can put it back afterwards; passing
// null returns to the system clock.
RipClockFn ripSetClock(RipClockFn clock) { return gClock.exchange(clock); }

int64_t ripMonotonicMs() {
  // Relaxed order is enough here because the function pointer is the sole thing read and no other
  // data is published along with it. CLOCK_MONOTONIC does not jump when the wall clock is set, so
  // differences between two readings stay meaningful.
  if (RipClockFn clock = gClock.load(std::memory_order_relaxed)) return clock();
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// The job starts zeroed and only the non-zero defaults are written. Document, page, area and font
// folder are kept as the caller's pointers, and the area is read no earlier than ripSetupFromJob,
// so they must outlive the runs of the job.
Rip* initialiseRip(ZPDoc* doc, ZPPage* page, ZPRect* area, float width, float height, const char* fontFolder) {
  Rip* job = (Rip*)dvkCalloc(sizeof(Rip), "initialiseRip");
  if (!job) return nullptr;
  job->doc = doc;
  job->page = page;
  job->area = area;
  job->width = width;
  job->height = height;
  job->fontFolder = fontFolder;
  job->resolution = 72;
  job->jpegQuality = 72;
  job->glyphSizeLimit = 60;
  // The default band budget, in KB, covers the whole picture at four bytes a pixel. For 595 x 842
  // that is 2003960 bytes, or 1956.99 KB, plus 1 and truncated: 1957 KB. The sign of width and
  // height plays no part.
  double kb = std::fabs((double)width) * std::fabs((double)height) * 4 / 1024 + 1;
  // The upper test keeps the cast in range. A NaN fails that test and then loses to 1.0 in
  // std::max, so it ends as 1 KB.
  job->bandBudget = kb >= INT32_MAX ? INT32_MAX : (int32_t)std::max(1.0, std::trunc(kb));
  return job;
}

int ripSetupFromJob(RendStruct* rs, const Rip* job) {
  if (!rs || !job) return 0;
  // A page that belongs to a document is a precondition of both page runs, even if the job names
  // its own doc.
  if (!job->page || !zpPageGetDoc(job->page)) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  rs->job = job;
  // The table is zeroed first so that no stale entry survives, and beginPage is assigned after the
  // install so that the band geometry of ripBeginPage is the one in force.
  memset(&rs->callbacks, 0, sizeof rs->callbacks);
  ripInstallCallbacks(&rs->callbacks);
  rs->callbacks.beginPage = ripBeginPage;
  // The writers must already be filled, which is why the runs call ripSetColourDevice before this
  // function.
  rs->device.putPoint = rs->device.writers.setPixel;
  rs->device.putSpan = rs->device.writers.setSpan;
  rs->device.putRect = rs->device.writers.setRect;
  rs->device.redirect = 0;
  free(rs->device.ditherErrors);
  rs->device.ditherErrors = nullptr;
  rs->device.ditherState = 1;
  if (job->fontFolder) zpSetFontFolder(job->fontFolder);
  // The rectangle is copied, so ripBeginPage can normalise it without changing the caller's.
  // Without a job area, rs->geom.area keeps its present value.
  if (job->area) rs->geom.area = *job->area;
  // Size is checked while still in double, before it is narrowed to float; a negative width or
  // height counts by its magnitude.
  double w = std::fabs((double)job->width), h = std::fabs((double)job->height);
  if (int rc = ripCheckOutputSize(w, h)) return rc;
  rs->geom.outWidth = (float)w;
  rs->geom.outHeight = (float)h;
  // Converts KB to bytes: 1957 becomes 2003968. The product is taken in 64 bits and capped at
  // UINT32_MAX, which applies from 4194304 KB upwards. A budget of zero or less becomes 1024
  // bytes.
  rs->band.bandBudget =
      job->bandBudget > 0 ? (uint32_t)std::min<int64_t>((int64_t)job->bandBudget * 1024, UINT32_MAX) : 1024;
  // Created on first need and kept if the run already has one; ripEndRender frees it, also when a
  // later step of this set-up fails.
  if (!rs->walk.chain) {
    rs->walk.chain = dvkChainCreate(4096);
    if (!rs->walk.chain) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  // One point buffer for every path of the run, emptied before each.
  if (!rs->path.points) {
    rs->path.points = dvkBufferCreateX();
    if (!rs->path.points) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  // Works on a copy, because scaling the shared colour in place would multiply it by 255 again on
  // the next run. Only device RGB is scaled, so that a component of 1 becomes 255.
  if (ZPColour* invisible = zpGetInvisibleCol()) {
    ZPColour c = *invisible;
    if (c.kind == ZP_CS_DEVICE_RGB)
      for (int i = 0; i < 3; i++) c.components[i] *= 255;
    rs->walk.invisibleFill = c;
    rs->walk.invisibleStroke = c;
  }
  memset(rs->clip.stack, 0, sizeof rs->clip.stack);
  rs->clip.level = 0;
  rs->clip.dirty = 0;
  return 0;
}

// Decides which functions write and close the output, then rejects pairs of format and colour
// device that the format can't hold. The writer is reset first, so keepOpen is set for
// RIP_FORMAT_TIFF_OPEN alone.
int ripSelectWriter(Rip* job, RipBandWriter* writer, uint8_t device) {
  *writer = RipBandWriter{};
  switch (job->outputFormat) {
    case RIP_FORMAT_PNG: writer->writeBand = ripPngWriteBand; break;
    case RIP_FORMAT_BMP: writer->writeBand = ripBmpWriteBand; break;
    case RIP_FORMAT_TIFF: writer->writeBand = ripTiffWriteBand; break;
    case RIP_FORMAT_TIFF_OPEN: writer->writeBand = ripTiffWriteBand; writer->keepOpen = 1; break;
    case RIP_FORMAT_RAW: writer->writeBand = ripRawWriteBand; break;
    case RIP_FORMAT_JPEG: writer->writeBand = ripJpegWriteBand; break;
    default:
      DVKERR(DVK_ERR_INVALID_ARG, "Invalid output format");
      return DVK_ERR_INVALID_ARG;
  }
  writer->close = job->outputFormat == RIP_FORMAT_RAW ? ripRawClose : ripImageWriterClose;
  if ((job->outputFormat == RIP_FORMAT_PNG || job->outputFormat == RIP_FORMAT_BMP) && device == RIP_DEVICE_CMYK) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "unable to write CMYK in PNG or BMP");
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  // This has to see the device code as the job gave it. ripSetColourDevice turns the dithered
  // device into grey, after which this test would let it through. CMYK is accepted here.
  if (job->outputFormat == RIP_FORMAT_JPEG && (device == RIP_DEVICE_BILEVEL || device == RIP_DEVICE_DITHERED)) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "Unable to write CMYK or bitmaps in JPEG format");
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  return 0;
}

// Turns the device code into pixel layout and writers. Call it once for each code assigned:
// RIP_DEVICE_DITHERED is replaced by RIP_DEVICE_GREY plus the dither flag, so a second call would
// see plain grey and clear dither.
int ripSetColourDevice(RendStruct* rs) {
  uint8_t bpp, components = 3, dither = 0, device = rs->device.code;
  float oversampling = 3.0f;
  switch (rs->device.code) {
    case RIP_DEVICE_RGB: bpp = 24; break;
    case RIP_DEVICE_BGRA:
    case RIP_DEVICE_RGBA: bpp = 32; break;
    case RIP_DEVICE_BILEVEL: bpp = 1; components = 1; oversampling = 1.0f; break;
    case RIP_DEVICE_GREY: bpp = 8; components = 1; break;
    case RIP_DEVICE_DITHERED: bpp = 8; components = 1; dither = 1; device = RIP_DEVICE_GREY; break;
    case RIP_DEVICE_CMYK: bpp = 32; components = 4; break;
    default: DVKERR(DVK_ERR_OUT_OF_RANGE, "Bad colour device %d", rs->device.code); return DVK_ERR_OUT_OF_RANGE;
  }
  // Gets the code before the replacement below, so the writers can still be chosen for the
  // dithered device.
  int rc = rendFillWriters(&rs->device.writers, rs->device.code);
  if (rc) return rc;
  rs->device.code = device;
  rs->device.bitsPerPixel = bpp;
  rs->device.dither = dither;
  rs->device.components = components;
  rs->device.oversampling = oversampling;
  // The same description is kept in rs->device and in its writers record; a change to one has to
  // be made to the other.
  rs->device.writers.deviceCode = device;
  rs->device.writers.bitsPerPixel = bpp;
  rs->device.writers.dither = dither;
  rs->device.writers.components = components;
  rs->device.writers.oversampling = oversampling;
  rs->device.putPoint = rs->device.writers.setPixel;
  rs->device.putSpan = rs->device.writers.setSpan;
  rs->device.putRect = rs->device.writers.setRect;
  return 0;
}

// The byte a band is cleared to (32-bit white words keep their fourth byte 0; CMYK is no ink).
static void ripClearBand(RendStruct* rs) {
  if (!rs->band.bitmap || rs->geom.bandBytes <= 0) return;
  size_t n = (size_t)rs->geom.bandBytes;
  // The default branch covers RGB, grey and bilevel; for bilevel one byte of 255 sets eight pixels
  // at once.
  switch (rs->device.code) {
    case RIP_DEVICE_CMYK: memset(rs->band.bitmap, 0, n); break;
    case RIP_DEVICE_BGRA:
    case RIP_DEVICE_RGBA:
      for (size_t i = 0; i + 4 <= n; i += 4) {
        rs->band.bitmap[i] = rs->band.bitmap[i + 1] = rs->band.bitmap[i + 2] = 255;
        rs->band.bitmap[i + 3] = 0;
      }
      break;
    default: memset(rs->band.bitmap, 255, n); break;
  }
}

// Called for each band. The first call works out the geometry of the whole page; each call then
// allocates and clears a band, picks its rows and resets the clip to its rectangle.
int ripBeginPage(RendStruct* rs, const ZPRect* mediaBox, const ZPRect* cropBox) {
  (void)cropBox;
  // True just once in a run: ripBandLoop starts at index 1 with the rows still zero from the
  // zeroed context, and by the second band endRow has moved on.
  if (rs->geom.bandIndex == 1 && rs->geom.firstRow == 0 && rs->geom.endRow == 0) {
    if (mediaBox) {
      rs->geom.pageWidth = std::fabs(mediaBox->right - mediaBox->left);
      rs->geom.pageHeight = std::fabs(mediaBox->top - mediaBox->bottom);
    }
    ZPRect a = rs->geom.area;
    // Later code subtracts bottom from top and left from right, so a flipped area is put in order
    // before the scale and sizes are taken from it.
    if (a.top < a.bottom) std::swap(a.top, a.bottom);
    if (a.right < a.left) std::swap(a.left, a.right);
    rs->geom.area = a;
    ripSetScale(rs, a.right - a.left, a.top - a.bottom);
    double h = std::trunc((double)rs->geom.scaleY * (a.top - a.bottom) + 0.5);
    double w = std::trunc((double)rs->geom.scaleX * (a.right - a.left) + 0.5);
    if (int rc = ripCheckOutputSize(w, h)) return rc;
    rs->geom.pixelHeight = (int32_t)h;
    rs->geom.pixelWidth = (int32_t)w;
    rs->geom.devTop = ripRoundHalfAway((double)rs->geom.scaleY * a.top);
    rs->geom.devBottom = ripRoundHalfAway((double)rs->geom.scaleY * a.bottom);
    rs->geom.devLeft = ripRoundHalfAway((double)rs->geom.scaleX * a.left);
    rs->geom.devRight = ripRoundHalfAway((double)rs->geom.scaleX * a.right);
    // Edges and height are rounded separately and can disagree by a row. With scale 1, top 10.4
    // and bottom 0.6, the height 9.8 rounds to 10 but the edges to 10 and 1, only 9 apart. devTop
    // is then raised to 11 so that each row has a device line.
    if (rs->geom.devTop - rs->geom.devBottom < rs->geom.pixelHeight)
      rs->geom.devTop += rs->geom.pixelHeight - (rs->geom.devTop - rs->geom.devBottom);
    // Bits are rounded up to whole bytes: 10 pixels take 2 bytes at 1 bit and 30 bytes at 24 bits.
    // The 64-bit product avoids overflow on wide pages.
    rs->geom.rowBytes = (int32_t)(((int64_t)rs->device.bitsPerPixel * rs->geom.pixelWidth + 7) / 8);
    ripComputeStripes(rs);
    rs->band.clipMapWidth = rs->geom.pixelWidth;
  }
  // Needed for each band, because ripBandLoop frees the band after it has been rendered.
  int rc = ripAllocateBand(rs);
  if (rc) return rc;
  ripClearBand(rs);
  // Clip map 2 comes zeroed from its allocation; clip map 1 is filled with 255 when a clip first
  // needs it (most pages never clip to more than a rectangle).
  rs->band.clipMap1Unfilled = 1;
  rs->band.clipMap1Plain = 1;
  rs->band.clipMapActive = 0;
  // Each band reports what it draws from its start: at the end, and on a slow band every half second.
  rs->progress.dirty = ZPRect{};
  rs->progress.lastReportMs = ripMonotonicMs();
  ripForgetSimilarFills();
  // Index 1 is the first band, 0 the last partial one, and others continue from the previous
  // endRow. With 1000 rows, bandHeight 300 and fullBandRows 900, the bands cover rows 0-300,
  // 300-600, 600-900 and finally, as index 0, 900-1000.
  if (rs->geom.bandIndex == 1) {
    rs->geom.firstRow = 0;
    rs->geom.endRow = rs->geom.bandHeight;
  } else if (rs->geom.bandIndex == 0) {
    rs->geom.firstRow = rs->geom.fullBandRows;
    rs->geom.endRow = rs->geom.pixelHeight;
  } else {
    rs->geom.firstRow = rs->geom.endRow;
    rs->geom.endRow = rs->geom.firstRow + rs->geom.bandHeight;
  }
  if (rs->geom.endRow > rs->geom.pixelHeight) rs->geom.endRow = rs->geom.pixelHeight;
  // Rows count downwards from the top while device y grows upwards. With devTop 1000, rows 300 to
  // 600 span y from 700 down to 400.
  float top = (float)(rs->geom.devTop - rs->geom.firstRow);
  float bottom = (float)(rs->geom.devTop - rs->geom.endRow);
  if (bottom < rs->geom.devBottom) bottom = (float)rs->geom.devBottom;
  rs->geom.bandRect = ZPRect{top, (float)rs->geom.devLeft, bottom, (float)rs->geom.devRight};
  // The clip begins as the full band, held both as floats and as integers; the two forms describe
  // the same rectangle and have to change together.
  rs->clip.top = top;
  rs->clip.bottom = bottom;
  rs->clip.left = (float)rs->geom.devLeft;
  rs->clip.right = (float)rs->geom.devRight;
  rs->clip.topI = ripRoundHalfAway(top);
  rs->clip.bottomI = ripRoundHalfAway(bottom);
  rs->clip.leftI = rs->geom.devLeft;
  rs->clip.rightI = rs->geom.devRight;
  return 0;
}

int ripBandLoop(RendStruct* rs, RipSketch* sketch, RipBandFn renderBand) {
  int64_t rowsDone = 0;
  rs->geom.bandIndex = 1;
  int32_t bands = 0;
  for (;;) {
    // Drawing may have redirected these three pointers, so each band starts again with the
    // device's own writers.
    rs->device.putPoint = rs->device.writers.setPixel;
    rs->device.putSpan = rs->device.writers.setSpan;
    rs->device.putRect = rs->device.writers.setRect;
    rs->device.redirect = 0;
    int rc = renderBand(rs, sketch);
    // The band is left allocated on failure; ripEndRender frees it.
    if (rc) return rc;
    if (!rs->band.bitmap) {
      DVKERR(DVK_ERR_NO_MEMORY, "Render bitmap");
      return DVK_ERR_NO_MEMORY;
    }
    // Read after renderBand, since the row range is set by ripBeginPage while the band is
    // rendered. The bitmap is released right after this, so the band must have been written out by
    // then.
    int32_t rowsThisBand = rs->geom.endRow - rs->geom.firstRow;
    ripFreeBand(rs);
    rs->clip.level = 0;
    bands++;
    rowsDone += rowsThisBand;
    // Ends after the partial band or once all rows are done. The count against bandCount stops a
    // run whose bands add no rows, which would otherwise loop forever.
    if (rs->geom.bandIndex == 0 || rowsDone >= rs->geom.pixelHeight || bands > rs->geom.bandCount) return 0;
    rs->geom.bandIndex++;
    // Once the full bands are used up, only the shorter remainder is left, and index 0 tells
    // ripBeginPage to take it.
    if (rowsDone >= rs->geom.fullBandRows) rs->geom.bandIndex = 0;
  }
}

void ripEndRender(RendStruct* rs) {
  // Releases what the run holds but not rs itself, which the caller frees. It copes with a run
  // that stopped half-way through set-up, because members not yet created are null.
  if (!rs) return;
  // A picture still open here belongs to a run that failed.
  ripImageWriterAbort(rs);
  ripFreeBand(rs);
  if (rs->walk.chain) dvkChainFree(rs->walk.chain);
  rs->walk.chain = nullptr;
  if (rs->path.points) dvkBufferFree(rs->path.points);
  rs->path.points = nullptr;
  free(rs->device.ditherErrors);
  rs->device.ditherErrors = nullptr;
  free(rs->band.rowBuffer);
  rs->band.rowBuffer = nullptr;
  // Gives back the run's use of the stored font; the test keeps the count from going below zero.
  if (rs->glyph.storedFont && rs->glyph.storedFont->useCount > 0) rs->glyph.storedFont->useCount--;
  rs->glyph.storedFont = nullptr;
}

// The walk of a page: band loop over the display-list walk. A page whose content is damaged
// part-way, or one of whose images could not be drawn, is drawn from what was read: the run
// succeeds and its error, recorded with its own message, goes to *warning (a page cut short by
// memory or the work limit still fails).
static int ripWalkPage(RendStruct* rs, const char* pageErrorText, int32_t* warning) {
  *warning = 0;
  ZPDoc* doc = rs->job->page ? zpPageGetDoc(rs->job->page) : nullptr;
  RipSketch* sketch = ripSketchCreate(doc, rs->job->page, &rs->callbacks);
  if (!sketch) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  rs->walk.sketch = sketch;
  int rc = ripSketchBegin(rs, sketch);
  // The reader's own account of the damage, which the walk's clearing would lose.
  std::string damage = rs->walk.pageError && dvkErrorGetCode() == rs->walk.pageError ? dvkErrorGetMessage() : "";
  // A failed begin skips the band loop. On success the recorded error is cleared, so that errors
  // seen later come from the drawing; the text of any page damage has been copied just above.
  if (!rc) {
    dvkErrorClear();
    rc = ripBandLoop(rs, sketch, ripSketchRenderBand);
  }
  // Only a complete picture is closed. After a failure it stays open for ripEndRender to abort.
  if (!rc && rs->out.bandWriter.close) rc = rs->out.bandWriter.close(rs);
  ripSketchFree(sketch);
  rs->walk.sketch = nullptr;
  if (!rc && rs->walk.pageError) {
    // Recorded again after the clearing above, with the reader's own message if one was kept and
    // the general text otherwise.
    DVKERR(rs->walk.pageError, "%s", damage.empty() ? pageErrorText : damage.c_str());
    // Exhaustion is no damage: a page stopped by a lack of memory, or by the work limit that
    // guards memory against a hostile page, fails.
    if (rs->walk.pageError == DVK_ERR_NO_MEMORY || rs->walk.pageError == DVK_ERR_LIMIT_CHECK) rc = rs->walk.pageError;
    else *warning = rs->walk.pageError;
  }
  return rc;
}

static RendStruct* ripNewContext(const char* tag) {
  RendStruct* rs = (RendStruct*)dvkCalloc(sizeof(RendStruct), tag);
  if (!rs) return nullptr;
  // Zeroed memory skips the member initialiser.
  rs->job = &kRipNoJob;
  rs->transparency.opacity = 1.0f;
  // -1 equals no real percentage, so the first value, even 0, counts as a change and is shown.
  rs->progress.lastPercent = -1;
  zpMatrixSetIdentity(&rs->geom.pageMatrix);
  return rs;
}

// Lets each exit of a run clean up in one statement. A call passed as rc, such as ripWalkPage,
// finishes before rs is released.
static int ripFinish(RendStruct* rs, int rc) {
  ripEndRender(rs);
  free(rs);
  return rc;
}

int ripRenderPage(Rip* job) {
  if (!job) return 0;
  // Warnings go to the caller's job, not to the local copy made below, and are reset first so that
  // an early failure doesn't leave an old one behind.
  job->warning = 0;
  RendStruct* rs = ripNewContext("RENDER");
  if (!rs) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The screen run's own choices over its job: bands go to the update callback with the run as
  // their parent, nothing is written to a file or a sink, text is placed to sub-pixels, annotations
  // are drawn and progress counts pages, not image steps.
  Rip run = *job;
  // The run works through a copy on this stack frame, to which rs->job points, so the copy must
  // live until ripFinish has returned.
  run.parent = rs;
  run.fileName[0] = 0;
  run.bandSink = nullptr;
  run.subpixelText = 1;
  run.noAnnotations = 0;
  run.imageMode = 0;
  rs->job = &run;
  rs->device.code = RIP_DEVICE_BGRA;
  int rc = ripSetColourDevice(rs);
  if (rc) return ripFinish(rs, rc);
  // With the file name empty and no sink, ripRawWriteBand returns 0 without writing.
  rs->out.bandWriter.writeBand = ripRawWriteBand;
  rs->out.bandWriter.close = ripRawClose;
  if (job->page) zpPageGetRotationMatrix(job->page, &rs->geom.pageMatrix);
  rc = ripSetupFromJob(rs, &run);
  if (rc) return ripFinish(rs, rc);
  rs->progress.lastPercent = -1;
  return ripFinish(rs, ripWalkPage(rs, "An error occured when parsing the page, the page may not display correctly",
                                   &job->warning));
}

int ripRun(Rip* job) {
  // Faults are not caught: the sanitizers and fuzzing keep runs from faulting, and a failed run
  // returns its error.
  return ripRenderPage(job);
}

int ripRenderToFile(Rip* job) {
  if (!job) return 0;
  job->warning = 0;
  RendStruct* rs = ripNewContext("RENDER");
  if (!rs) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The file run's own choices over its job: no lock display or differences (screen views), and a
  // file name that ends inside its field.
  Rip run = *job;
  run.lockDisplay = 0;
  run.showDifferences = 0;
  run.fileName[sizeof run.fileName - 1] = 0;
  rs->job = &run;
  // An unrotated job in RIP_FORMAT_TIFF keeps the identity matrix from ripNewContext;
  // RIP_FORMAT_TIFF_OPEN still follows the page's rotation.
  if (job->page && !(job->unrotated && job->outputFormat == RIP_FORMAT_TIFF))
    zpPageGetRotationMatrix(job->page, &rs->geom.pageMatrix);
  rs->device.code = (uint8_t)(job->colourDevice & 0xFF);
  int rc = ripSelectWriter(job, &rs->out.bandWriter, rs->device.code);
  if (!rc) rc = ripSetColourDevice(rs);
  if (rc) return ripFinish(rs, rc);
  rs->progress.lastPercent = -1;
  rc = ripSetupFromJob(rs, &run);
  if (rc) return ripFinish(rs, rc);
  return ripFinish(rs, ripWalkPage(rs, "An error occured when parsing the page, the page may not render correctly",
                                   &job->warning));
}

// The memory run; noCull draws every visual whatever its box (glyph procedures, whose boxes the
// page's rotation does not apply to).
static uint8_t* ripListToMem(ZPPage* page, ZPVisual* first, const ZPRect* pixelRect, float scale, const ZPRect* area,
                             bool noCull) {
  if (!page || !pixelRect) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripDisplayListToMem");
    return nullptr;
  }
  double top = std::trunc((double)pixelRect->top + 0.5), bottom = std::trunc((double)pixelRect->bottom + 0.5);
  double left = std::trunc((double)pixelRect->left + 0.5), right = std::trunc((double)pixelRect->right + 0.5);
  double h = std::fabs(top - bottom), w = std::fabs(right - left);
  if (ripCheckOutputSize(w, h) != 0) return nullptr;
  // The result is one bitmap whose size the target record counts in 32 bits.
  if (h * w * 4 > INT32_MAX || !std::isfinite(scale) || !(scale > 0)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "output of %g x %g pixels is too large", w, h);
    return nullptr;
  }
  // The size checks don't bound the position: a small rectangle far from the origin passes them,
  // yet its edges are later cast to int32_t.
  if (std::fabs(top) > RIP_MAX_SIDE || std::fabs(bottom) > RIP_MAX_SIDE || std::fabs(left) > RIP_MAX_SIDE ||
      std::fabs(right) > RIP_MAX_SIDE) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "pixel rectangle beyond %g", RIP_MAX_SIDE);
    return nullptr;
  }
  int32_t width = (int32_t)w, height = (int32_t)h;
  size_t bytes = (size_t)width * (size_t)height * 4;

  RendStruct* rs = (RendStruct*)dvkCalloc(sizeof(RendStruct), "ripDisplayListToMem renderer");
  if (!rs) return nullptr;
  uint8_t* result = nullptr;
  int rc = 0;
  RendBitmap target{};
  RipSketch sketch{};
  // The memory run's job asks for nothing but its page.
  Rip run{};
  run.page = page;
  // Runs once; break is the way out on failure, so that each path reaches the shared release
  // below.
  do {
    rs->job = &run;
    rs->transparency.opacity = 1.0f;
    rs->progress.lastPercent = -1;
    rs->walk.noCull = noCull ? 1 : 0;
    rs->device.code = RIP_DEVICE_RGBA;
    if ((rc = ripSetColourDevice(rs)) != 0) break;
    ripInstallCallbacks(&rs->callbacks);
    rs->callbacks.beginPage = ripBeginPage;
    rs->band.bandBudget = 512 * 1024;
    rs->geom.bandIndex = 1;
    rs->device.ditherState = 1;
    if (area) rs->geom.area = *area;
    rs->walk.chain = dvkChainCreate(4096);
    rs->path.points = dvkBufferCreateX();
    if (!rs->walk.chain || !rs->path.points) {
      rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      break;
    }
    // The returned picture is allocated apart from the band's buffers, because ripEndRender
    // releases the band while the result must survive it.
    result = (uint8_t*)dvkMalloc(bytes, "ripDisplayListToMem data");
    rs->band.bitmap = (uint8_t*)dvkMalloc(bytes, "ripDisplayListToMem bitmap");
    rs->band.clipMap1 = (uint8_t*)dvkMalloc((size_t)width * height, "clipmap1");
    rs->band.clipMap2 = (uint8_t*)dvkCalloc((size_t)width * height, "clipmap2");
    if (!result || !rs->band.bitmap || !rs->band.clipMap1 || !rs->band.clipMap2) {
      rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      break;
    }
    memset(result, 255, bytes);
    memset(rs->band.bitmap, 255, bytes);
    // Filled at once, so clipMap1Unfilled stays 0 here, whereas ripBeginPage sets it and leaves
    // the filling for later.
    memset(rs->band.clipMap1, 255, (size_t)width * height);
    rs->band.clipMapSize = width * height;
    rs->band.clipMapWidth = width;
    rs->band.clipMap1Plain = 1;

    // The result is the target of the writers; the band bitmap is scratch.
    target.paintType = 1;
    target.data = result;
    target.rows = height;
    target.width = width;
    target.size = (int32_t)bytes;
    target.pixelRect = ZPRect{(float)std::max(top, bottom), (float)std::min(left, right), (float)std::min(top, bottom),
                              (float)std::max(left, right)};
    rs->out.target = &target;
    rs->out.targetMode = 1;

    // The whole pixel rectangle is one band; raster rows run down from its top.
    const ZPRect& px = target.pixelRect;
    // Sets by hand what ripBeginPage derives for a page, with the whole picture as the single band
    // 1. A new geometry or clip field needs a value in both places.
    rs->geom.pixelWidth = width;
    rs->geom.pixelHeight = height;
    rs->geom.outWidth = (float)width;
    rs->geom.outHeight = (float)height;
    rs->geom.rowBytes = width * 4;
    rs->geom.bandBytes = (int32_t)bytes;
    rs->geom.bandHeight = height;
    rs->geom.fullBandRows = height;
    rs->geom.bandCount = 1;
    rs->geom.firstRow = 0;
    rs->geom.endRow = height;
    rs->geom.devTop = (int32_t)px.top;
    rs->geom.devBottom = (int32_t)px.bottom;
    rs->geom.devLeft = (int32_t)px.left;
    rs->geom.devRight = (int32_t)px.right;
    rs->geom.bandRect = px;
    rs->clip.top = px.top;
    rs->clip.bottom = px.bottom;
    rs->clip.left = px.left;
    rs->clip.right = px.right;
    rs->clip.topI = rs->geom.devTop;
    rs->clip.bottomI = rs->geom.devBottom;
    rs->clip.leftI = rs->geom.devLeft;
    rs->clip.rightI = rs->geom.devRight;

    // Replaces the writers chosen by ripSetColourDevice, so it must follow that call, and the
    // three current pointers have to be copied again afterwards.
    if ((rc = rendFillTargetWriters(&rs->device.writers, RIP_DEVICE_RGBA)) != 0) break;
    rs->device.putPoint = rs->device.writers.setPixel;
    rs->device.putSpan = rs->device.writers.setSpan;
    rs->device.putRect = rs->device.writers.setRect;
    rs->geom.scaleX = rs->geom.scaleY = scale;
    zpMatrixSetIdentity(&rs->geom.pageMatrix);

    sketch.doc = zpPageGetDoc(page);
    sketch.page = page;
    sketch.first = first;
    sketch.callbacks = rs->callbacks;
    rs->walk.sketch = &sketch;
    // The outline setting lies outside this run. It is switched off for the drawing and restored
    // on success and failure alike, so no break may be placed between the two calls.
    int32_t outlines = zpSetShowOutlines(0);
    rc = ripPrepareDisplayList(rs, first, 0);
    if (!rc) rc = dvkProcessDisplayListX(rs, first, &sketch.callbacks, nullptr, nullptr, 0);
    zpSetShowOutlines(outlines);
    // Stricter than ripWalkPage: any page error fails the run, and the partly drawn bitmap is
    // freed below.
    if (!rc && rs->walk.pageError) {
      DVKERR(rs->walk.pageError, "%s", "An error occured when parsing the page, the page may not render correctly");
      rc = rs->walk.pageError;
    }
  } while (false);
  // sketch and target live on this stack frame, so the run drops its pointers to them before the
  // release code runs.
  rs->walk.sketch = nullptr;
  rs->out.target = nullptr;
  ripEndRender(rs);
  free(rs);
  if (rc) {
    free(result);
    return nullptr;
  }
  return result;
}

uint8_t* ripDisplayListToMem(ZPPage* page, ZPVisual* first, const ZPRect* pixelRect, float scale, const ZPRect* area) {
  return ripListToMem(page, first, pixelRect, scale, area, false);
}

// Scale 1 with the pixel rectangle doubling as the area makes one unit of the glyph's list one
// pixel.
uint8_t* ripGlyphListToMem(ZPPage* page, ZPVisual* first, const ZPRect* pixelRect) {
  return ripListToMem(page, first, pixelRect, 1.0f, pixelRect, true);
}

uint8_t* ripVisualsToMem(ZPPage* page, const RipVisualSource* source, float scale, int* outWidth, int* outHeight,
                         float* outLeft, float* outBottom) {
  if (!page || !source) return nullptr;
  ZPRect area = source->bounds;
  if (outLeft) *outLeft = area.left;
  if (outBottom) *outBottom = area.bottom;
  // The picture runs from the origin to the right and top edges plus 10 pixels. Bounds with right
  // 40 and top 20 at scale 2 give 90 x 50 pixels. The original left and bottom go to the caller
  // through outLeft and outBottom.
  area.left = 0;
  area.bottom = 0;
  ZPRect pixels{scale * area.top + 10, 0, 0, scale * area.right + 10};
  // For positive edges this rounding agrees with the one in ripListToMem, so the reported size is
  // that of the bitmap. The sizes are set even if rendering then fails and null is returned.
  if (outWidth) *outWidth = ripRoundHalfAway(pixels.right);
  if (outHeight) *outHeight = ripRoundHalfAway(pixels.top);
  // Temporary visuals of the run go into the source's chain, or into one the page holds only for
  // this run.
  DVKChain* previous = zpPageGetRipPool(page);
  DVKChain* own = nullptr;
  if (source->chain) {
    zpPageSetRipPool(page, source->chain);
  } else if (!previous) {
    own = dvkChainCreate(16384);
    if (!own) return nullptr;
    zpPageSetRipPool(page, own);
  }
  uint8_t* result = ripDisplayListToMem(page, source->first, &pixels, scale, &area);
  // The decoded samples served this picture only.
  zpVisualListFreePixels(zpPageGetDoc(page), source->first);
  // The former pool is put back before the temporary chain is freed, so the page doesn't hold a
  // pointer to freed memory.
  zpPageSetRipPool(page, previous);
  if (own) dvkChainFree(own);
  return result;
}

void ripProgressBegin(RendStruct* rs, ZPVisual* first) {
  int32_t n = ripCountVisuals(first);
  // Each band gets at most ten progress steps. With 2 bands, 50 visuals and a share of 100, a step
  // is worth 100 / 20 = 5 and each visual adds 0.2 of a step, so about every fifth one advances
  // it. With 4 visuals each adds 2.5 and makes one step. An empty list leaves both values at 0
  // instead of dividing by zero.
  int64_t product = (int64_t)rs->geom.bandCount * std::min<int32_t>(n, 10);
  rs->progress.sharePerStep = product ? (float)rs->job->progressShare / (float)product : 0;
  rs->progress.stepFraction = n > 0 ? 10.0f / (float)n : 0;
  rs->progress.stepsDone = 0;
  rs->progress.stepCounter = 0;
  rs->progress.lastWholeStep = 0;
  rs->progress.lastPercent = -1;
  ripShowProgress(rs, 0);
}

// Returns 1 on cancellation, also noted in progress.cancelled, and 0 otherwise, including when
// there is no progress object.
int ripProgressStep(RendStruct* rs) {
  if (!rs->job->progress) return 0;
  if (dvkProgressCancelled(rs->job->progress)) {
    rs->progress.cancelled = 1;
    return 1;
  }
  rs->progress.stepCounter += rs->progress.stepFraction;
  int32_t whole = (int32_t)rs->progress.stepCounter;
  // Fractions build up silently until the whole part changes, which keeps calls to the progress
  // object few on long lists. A jump over several whole numbers still counts as one step.
  if (whole == rs->progress.lastWholeStep) return 0;
  rs->progress.lastWholeStep = whole;
  dvkProgressStep(rs->job->progress, rs->progress.sharePerStep);
  rs->progress.stepsDone++;
  int percent;
  // Image mode measures the run's own steps against its share: 5 steps of a share of 20 show 25
  // percent. Page mode shows the progress object's overall figure.
  if (rs->job->imageMode)
    percent = rs->job->progressShare ? (int)((int64_t)rs->progress.stepsDone * 100 / rs->job->progressShare) : 100;
  else percent = (int)dvkProgressGetDone(rs->job->progress);
  if (percent != rs->progress.lastPercent) {
    rs->progress.lastPercent = percent;
    ripShowProgress(rs, percent);
  }
  return 0;
}
