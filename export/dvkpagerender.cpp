// Zones of pages rendered into picture files through the rasteriser's file run, band by band.
#include "export/dvkpagerender.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "document/zppage.h"
#include "export/dvkstyle.h"
#include "analysis/runway.h"
#include "platform/tempfiles.h"
#include "render/dvkimagestream.h"
#include "render/render.h"
#include "render/riputils.h"
#include "render/writeimage.h"
#include "runtime/gstr.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/zpmatrix.h"

namespace {

// The box turned as the page shows, written top, bottom, left, right.
void shownBox(const ZPRect& box, const ZPMatrix& turn, float out[4]) {
  const ZPRect a = ripShownBox(box, turn);
  out[0] = a.top;
  out[1] = a.bottom;
  out[2] = a.left;
  out[3] = a.right;
}

// The picture being written while the run draws: rows arrive band by band; with smoothing each pair
// of rows of the double-size run becomes one row of the picture, each 2 x 2 block averaged.
struct PnmSink {
  FILE* file = nullptr;
  int32_t width = 0, height = 0, channels = 0;  // of the picture written
  int32_t factor = 1;                           // 2 with smoothing
  int32_t rowsIn = 0, rowsOut = 0;
  std::vector<uint16_t> sum;                    // the averaged row being gathered
  std::vector<uint8_t> row;
  bool failed = false;
};

int pnmWriteRows(void* user, const uint8_t* rows, int32_t rowCount, int32_t rowBytes) {
  auto* s = static_cast<PnmSink*>(user);
  const int32_t inWidth = s->width * s->factor;
  if (rowBytes < inWidth * s->channels || rowCount > s->height * s->factor - s->rowsIn) {
    DVKERR(DVK_ERR_INTERNAL, "the run handed over %d rows of %d bytes", rowCount, rowBytes);
    return DVK_ERR_INTERNAL;
  }
  const size_t outBytes = (size_t)s->width * (size_t)s->channels;
  for (int32_t y = 0; y < rowCount; y++, s->rowsIn++) {
    const uint8_t* in = rows + (size_t)y * (size_t)rowBytes;
    if (s->factor == 1) {
      if (fwrite(in, 1, outBytes, s->file) != outBytes) s->failed = true;
      s->rowsOut++;
      continue;
    }
    for (int32_t x = 0; x < s->width; x++)
      for (int32_t c = 0; c < s->channels; c++)
        s->sum[(size_t)x * s->channels + c] +=
            in[(size_t)(2 * x) * s->channels + c] + in[(size_t)(2 * x + 1) * s->channels + c];
    if (s->rowsIn % 2 == 1) {
      for (size_t i = 0; i < outBytes; i++) s->row[i] = (uint8_t)((s->sum[i] + 2) / 4);
      if (fwrite(s->row.data(), 1, outBytes, s->file) != outBytes) s->failed = true;
      std::fill(s->sum.begin(), s->sum.end(), 0);
      s->rowsOut++;
    }
  }
  if (s->failed) {
    DVKERR(DVK_ERR_WRITE_FAILED, "cannot write the picture");
    return DVK_ERR_WRITE_FAILED;
  }
  return 0;
}

// A picture file of one of the picture formats being written from the smoothed rows: each pair of
// rows of the double-size run becomes one row of the stream, each 2 x 2 block averaged.
struct StreamSink {
  DVKImageStream* stream = nullptr;
  int32_t width = 0, height = 0, channels = 0;  // of the picture written
  int32_t rowsIn = 0, rowsOut = 0;
  std::vector<uint16_t> sum;
  std::vector<uint8_t> row;
};

int streamWriteRows(void* user, const uint8_t* rows, int32_t rowCount, int32_t rowBytes) {
  auto* s = static_cast<StreamSink*>(user);
  if (rowBytes < 2 * s->width * s->channels || rowCount > 2 * s->height - s->rowsIn) {
    DVKERR(DVK_ERR_INTERNAL, "the run handed over %d rows of %d bytes", rowCount, rowBytes);
    return DVK_ERR_INTERNAL;
  }
  for (int32_t y = 0; y < rowCount; y++, s->rowsIn++) {
    const uint8_t* in = rows + (size_t)y * (size_t)rowBytes;
    for (int32_t x = 0; x < s->width; x++)
      for (int32_t c = 0; c < s->channels; c++)
        s->sum[(size_t)x * s->channels + c] +=
            in[(size_t)(2 * x) * s->channels + c] + in[(size_t)(2 * x + 1) * s->channels + c];
    if (s->rowsIn % 2 == 1) {
      for (size_t i = 0; i < s->sum.size(); i++) s->row[i] = (uint8_t)((s->sum[i] + 2) / 4);
      std::fill(s->sum.begin(), s->sum.end(), 0);
      if (int rc = s->stream->writeRow(s->stream, s->row.data())) return rc;
      s->rowsOut++;
    }
  }
  return 0;
}

// The image list of a picture style that writes one TIFF file over several pages: the file's
// stream, finished when the list is closed.
void closeImageList(void* list) { dvkImageStreamClose(static_cast<DVKImageStream*>(list)); }

// Forgets the list after a page failed: its file is closed and emptied; the error of the page
// (code) stays the one recorded.
void dropImageList(DVKPicStyle* list, int code) {
  auto* stream = static_cast<DVKImageStream*>(list->imageList);
  const std::string path = stream ? stream->path : "";
  const std::string message = dvkErrorGetMessage();
  dvkPicStyleCloseImageList(list);
  if (!path.empty()) truncate(path.c_str(), 0);
  DVKERR(code, "%s", message.c_str());
}

// The output file, made anew (truncated) without following a link at its name: the writers then
// open it by name. 0, or DVK_ERR_OPEN_FAILED (recorded).
int claimFile(const char* path) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    DVKERR(DVK_ERR_OPEN_FAILED, "cannot create %s: %s", path, strerror(errno));
    return DVK_ERR_OPEN_FAILED;
  }
  close(fd);
  return 0;
}

// A zone in one of the picture formats (PNG, BMP, TIFF, JPEG) of the picture style, in its render
// colour format: through the file run's band writers, or, smoothed, through the averaging sink
// into an image stream (a bi-level picture has no shades to smooth into and is drawn unsmoothed).
int renderPicture(const DVKRenderRecord* record, const DVKPicStyle* pic, ZPRect zone, double width, double height,
                  bool smooth, int32_t* warning) {
  uint8_t device = 0;
  uint32_t format = 0;
  if (int rc = ripImageFormatFromStyle(pic->colourFormat, pic->flags, 0, &device, &format)) return rc;
  if (device == RIP_DEVICE_BILEVEL || device == RIP_DEVICE_DITHERED) smooth = false;
  const int32_t factor = smooth ? 2 : 1;
  if (int rc = ripCheckOutputSize(width * factor, height * factor)) return rc;
  if (strlen(record->path) >= sizeof(Rip{}.fileName)) {
    DVKERR(DVK_ERR_BAD_FILENAME, "output path of %zu bytes", strlen(record->path));
    return DVK_ERR_BAD_FILENAME;
  }
  // One TIFF file over several pages: the picture style's image list holds the file's stream from
  // the first zone on (made at this zone's path), and each zone adds a page to it.
  DVKPicStyle* list = format == RIP_FORMAT_TIFF_OPEN ? record->style->picStyle : nullptr;
  DVKImageStream* open = list ? static_cast<DVKImageStream*>(list->imageList) : nullptr;
  if (list && !open) {
    if (int rc = claimFile(record->path)) return rc;
    open = dvkImageStreamCreate(DVK_PICTURE_TIFF, record->path);
    if (!open) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    dvkPicStyleCloseImageList(list);
    list->imageList = open;
    list->freeImageList = closeImageList;
  } else if (!list) {
    if (int rc = claimFile(record->path)) return rc;
  }
  const double resolution = pic->mode == DVK_PICRES_PIXELS || !(pic->resolutionX > 0) ? 72.0 : pic->resolutionX;

  Rip job{};
  job.doc = record->doc;
  job.page = record->page;
  job.area = &zone;
  job.width = (float)(width * factor);
  job.height = (float)(height * factor);
  job.resolution = (uint32_t)std::lround(std::min(resolution, 65535.0));
  job.colourDevice = device;
  job.jpegQuality = 85;
  job.outputMode = 1;  // a picture for a file: no grid
  job.glyphSizeLimit = 60;
  job.progress = record->progress;
  job.noAnnotations = record->noAnnotations;
  job.forceBands = 1;
  const int channels = device == RIP_DEVICE_GREY ? 1 : device == RIP_DEVICE_CMYK ? 4 : 3;
  const double bytes = std::min(job.width * (double)job.height * channels + 1024, 16.0 * 1024 * 1024);
  job.bandBudget = (int32_t)std::max(1.0, std::floor(bytes / 1024));
  job.openStream = open;
  StreamSink sink;
  if (smooth) {
    // The file run's raw rows, averaged here and written through the picture format's stream.
    const uint8_t code = format == RIP_FORMAT_JPEG ? DVK_PICTURE_JPEG : format == RIP_FORMAT_PNG ? DVK_PICTURE_PNG
                       : format == RIP_FORMAT_BMP ? DVK_PICTURE_BMP : DVK_PICTURE_TIFF;
    sink.stream = open ? open : dvkImageStreamCreate(code, record->path);
    if (!sink.stream) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    sink.width = (int32_t)width;
    sink.height = (int32_t)height;
    sink.channels = channels;
    sink.sum.assign((size_t)sink.width * channels, 0);
    sink.row.assign((size_t)sink.width * channels + 8, 0);
    const int32_t colour = channels == 1 ? DVK_COLOUR_GREY : channels == 4 ? DVK_COLOUR_CMYK : DVK_COLOUR_RGB;
    if (code == DVK_PICTURE_TIFF) dvkImageStreamSetInvert(sink.stream, 1);
    if (int rc = sink.stream->beginPage(sink.stream, sink.width, sink.height, resolution, nullptr, nullptr, colour)) {
      if (open) dropImageList(list, rc);
      else dvkImageStreamClose(sink.stream);
      return rc;
    }
    sink.stream->components = (uint32_t)channels;
    job.outputFormat = RIP_FORMAT_RAW;
    job.bandSink = streamWriteRows;
    job.bandSinkUser = &sink;
  } else {
    job.outputFormat = format;
    memcpy(job.fileName, record->path, strlen(record->path) + 1);
  }
  int rc = ripRenderFile(&job);
  if (!rc && sink.stream && sink.rowsOut != sink.height) {
    DVKERR(DVK_ERR_INTERNAL, "the run handed over %d of %d rows", sink.rowsOut, sink.height);
    rc = DVK_ERR_INTERNAL;
  }
  if (sink.stream && sink.stream != open) {
    // A stream closed short of its rows reports that; the run's own error comes first.
    const int code = rc ? dvkErrorCodeOr(rc) : 0;
    const std::string message = rc ? dvkErrorGetMessage() : "";
    const int closed = dvkImageStreamClose(sink.stream);
    if (rc) DVKERR(code, "%s", message.c_str());
    else rc = closed;
  }
  if (!rc && warning) *warning = job.warning;
  // A file of several pages that lost one is no whole file: it is emptied and forgotten.
  if (rc && open) dropImageList(list, rc);
  else if (rc) truncate(record->path, 0);
  return rc;
}

// The rendering of a zone; *warning (when given) takes the error of a page drawn only in part.
int renderZone(const DVKRenderRecord* record, bool smooth, int32_t* warning = nullptr) {
  if (!record || !record->page || !record->style || !record->path || !record->style->picStyle) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkPageRenderZone: no page, style or file");
    return DVK_ERR_INVALID_ARG;
  }
  const DVKPicStyle* pic = record->style->picStyle;
  const bool pictureFormat = (pic->flags & (DVK_PICFMT_JPEG | DVK_PICFMT_TIFF | DVK_PICFMT_PNG | DVK_PICFMT_BMP)) != 0;
  if (!pictureFormat && pic->flags != DVK_PICFMT_PNM) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", zpGStrTr("Unknown image output format specified"));
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  if (!pictureFormat && pic->colourFormat != DVK_COLFMT_GREY && pic->colourFormat != DVK_COLFMT_COLOUR) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", zpGStrTr("Output format does not support colour depth requested"));
    return DVK_ERR_UNEXPECTED_FORMAT;
  }

  ZPRect zone{};
  if (record->zone) {
    zone = *record->zone;
  } else {
    zone = ripPageShownArea(record->page);
  }
  const double zoneWidth = (double)zone.right - zone.left, zoneHeight = (double)zone.top - zone.bottom;
  if (!(zoneWidth > 0) || !(zoneHeight > 0)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "the zone to render has no area");
    return DVK_ERR_OUT_OF_RANGE;
  }
  double width = pic->resolutionX, height = pic->resolutionY;
  if (pic->mode != DVK_PICRES_PIXELS) {
    width = std::floor(zoneWidth * pic->resolutionX / 72.0);
    height = std::floor(zoneHeight * pic->resolutionY / 72.0);
  }
  if (pictureFormat) return renderPicture(record, pic, zone, width, height, smooth, warning);
  const int32_t factor = smooth ? 2 : 1;
  if (int rc = ripCheckOutputSize(width * factor, height * factor)) return rc;

  PnmSink sink;
  sink.width = (int32_t)width;
  sink.height = (int32_t)height;
  sink.channels = pic->colourFormat == DVK_COLFMT_GREY ? 1 : 3;
  sink.factor = factor;
  sink.sum.assign((size_t)sink.width * sink.channels, 0);
  sink.row.assign((size_t)sink.width * sink.channels, 0);
  // The file is the caller's (a private temporary file, as a rule): it is truncated, never made
  // anew, so a path that names a link is refused rather than followed.
  int fd = open(record->path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 || !(sink.file = fdopen(fd, "wb"))) {
    if (fd >= 0) close(fd);
    DVKERR(DVK_ERR_OPEN_FAILED, "cannot create %s: %s", record->path, strerror(errno));
    return DVK_ERR_OPEN_FAILED;
  }
  fprintf(sink.file, "P%c\n%d %d\n255\n", sink.channels == 1 ? '5' : '6', sink.width, sink.height);

  Rip job{};
  job.doc = record->doc;
  job.page = record->page;
  job.area = &zone;
  job.width = (float)(width * factor);
  job.height = (float)(height * factor);
  job.resolution = 72;
  job.outputFormat = RIP_FORMAT_RAW;
  job.colourDevice = sink.channels == 1 ? RIP_DEVICE_GREY : RIP_DEVICE_RGB;
  job.outputMode = 1;  // a picture for a file: no grid
  job.glyphSizeLimit = 60;
  job.progress = record->progress;
  job.noAnnotations = record->noAnnotations;
  // One band of at most 16 MB: a stripe of a page is small, and the budget bounds a large zone.
  const double bytes = std::min(job.width * (double)job.height * sink.channels + 1024, 16.0 * 1024 * 1024);
  job.bandBudget = (int32_t)std::max(1.0, std::floor(bytes / 1024));
  job.forceBands = 1;
  job.bandSink = pnmWriteRows;
  job.bandSinkUser = &sink;
  int rc = ripRenderFile(&job);
  if (!rc && warning) *warning = job.warning;
  if (!rc && sink.rowsOut != sink.height) {
    DVKERR(DVK_ERR_INTERNAL, "the run handed over %d of %d rows", sink.rowsOut, sink.height);
    rc = DVK_ERR_INTERNAL;
  }
  if (fclose(sink.file) != 0 && !rc) {
    DVKERR(DVK_ERR_WRITE_FAILED, "cannot write the picture %s", record->path);
    rc = DVK_ERR_WRITE_FAILED;
  }
  // A picture that is not whole is not left for a reader to take as one.
  if (rc) truncate(record->path, 0);
  return rc;
}

}  // namespace

int dvkPageGetBoxes(ZPPage* page, float media[4], float crop[4]) {
  if (!page) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkPageGetBoxes: no page");
    return DVK_ERR_INVALID_ARG;
  }
  ZPMatrix turn;
  zpPageGetRotationMatrix(page, &turn);
  ZPRect box{};
  if (media) shownBox(*zpPageGetMediaBox(page, &box), turn, media);
  if (crop) shownBox(*zpPageGetCropBox(page, &box), turn, crop);
  return 0;
}

int dvkPageRenderZone(const DVKRenderRecord* record) { return renderZone(record, record && record->smooth); }

int dvkPageRenderZoneSmooth(const DVKRenderRecord* record) { return renderZone(record, true); }

int dvkPictureReadPnm(const char* path, DVKPicture* out) {
  auto invalid = [path](const char* why) {
    DVKERR(DVK_ERR_INVALID_IMAGE, "%s is not a picture of ours: %s", path, why);
    return DVK_ERR_INVALID_IMAGE;
  };
  FILE* f = path && out ? fopen(path, "rb") : nullptr;
  if (!f) {
    DVKERR(DVK_ERR_OPEN_FAILED, "cannot open the picture %s", path ? path : "");
    return DVK_ERR_OPEN_FAILED;
  }
  char kind = 0;
  int width = 0, height = 0, maxval = 0, end = 0;
  const int fields = fscanf(f, "P%c %d %d %d%n", &kind, &width, &height, &maxval, &end);
  int rc = 0;
  if (fields != 4 || (kind != '5' && kind != '6') || maxval != 255) {
    rc = invalid("not an 8-bit binary portable anymap");
  } else if (fgetc(f) != '\n') {
    rc = invalid("no line end after the header");
  } else if (ripCheckOutputSize(width, height)) {
    dvkErrorClear();
    rc = invalid("a size beyond the rasteriser's limits");
  } else {
    out->width = width;
    out->height = height;
    out->channels = kind == '5' ? 1 : 3;
    const size_t bytes = (size_t)width * (size_t)height * (size_t)out->channels;
    struct stat st{};
    // The size is checked against the file before any memory is taken for it.
    if (fstat(fileno(f), &st) != 0 || (size_t)st.st_size != (size_t)ftell(f) + bytes) {
      fclose(f);
      *out = DVKPicture{};
      return invalid("not the size its header says");
    }
    out->samples.resize(bytes);
    if (fread(out->samples.data(), 1, bytes, f) != bytes || fgetc(f) != EOF) rc = invalid("not the size its header says");
  }
  fclose(f);
  if (rc) *out = DVKPicture{};
  return rc;
}

int dvkPageRenderFinishFile(DVKPicStyle* picStyle, char* path, size_t size) {
  if (path && size) *path = 0;
  auto* stream = picStyle ? static_cast<DVKImageStream*>(picStyle->imageList) : nullptr;
  if (!stream || picStyle->freeImageList != closeImageList) return 0;
  const std::string file = stream->path;
  // The list lets go of the stream first: closing it is this call's, with its result.
  picStyle->imageList = nullptr;
  picStyle->freeImageList = nullptr;
  const int rc = dvkImageStreamClose(stream);
  if (rc) truncate(file.c_str(), 0);
  if (path && size) snprintf(path, size, "%s", file.c_str());
  return rc;
}

int32_t dvkStripeCount(int32_t rx, int32_t ry) {
  if (rx <= 50 && ry <= 50) return 1;
  // Single precision, as the stripe table was set: 600 dpi gives 12.9, 12 stripes.
  return (int32_t)((float)std::max(rx, ry) / 50.0f + 0.9f);
}

DVKStripe dvkStripeAt(const float box[4], int32_t height, int32_t count, int32_t j) {
  DVKStripe st;
  const int32_t rows = count > 0 ? height / count : 0;
  const bool last = j >= count - 1;
  st.y = j * rows;
  st.height = last ? height - st.y : rows;
  // The edges of the rows at the whole picture's scale, not a count-th of the box each: with a
  // height that is no multiple of count, the rows of each stripe are fewer than a count-th, and a
  // count-th of the box squeezed into them would shift everything below by up to a row a stripe.
  const double unit = height > 0 ? ((double)box[0] - box[1]) / height : 0;
  st.top = box[0] - st.y * unit;
  st.bottom = last ? box[1] : box[0] - (st.y + st.height) * unit;
  return st;
}

int dvkPageRenderStripes(const DVKStripeRecord* r) {
  if (r && r->warning) *r->warning = 0;
  if (!r || !r->page || !r->box || !r->take) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkPageRenderStripes: no page, box or taker");
    return DVK_ERR_INVALID_ARG;
  }
  if (r->width < 1 || r->height < 1) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "the page's picture of %d x %d pixels has no area", r->width, r->height);
    return DVK_ERR_OUT_OF_RANGE;
  }
  // A stripe has a row at least: a picture of fewer rows than stripes has a stripe a row.
  const int32_t count = std::clamp(r->stripes, 1, r->height);
  DVKPicStyle* pic = dvkPicStyleCreate();
  DVKStyle* style = pic ? dvkStyleCreate() : nullptr;
  if (!style) {
    dvkPicStyleFree(pic);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  dvkStyleSetPicStyle(style, pic, 1);
  // Without a file of the caller's the run makes a private one of its own, never at a name another
  // user could have made first.
  std::string own;
  const char* path = r->path;
  if (!path) {
    char made[4096];
    if (int e = platTempFileCreate("-dvk.pnm", made, sizeof made, nullptr)) {
      dvkStyleFree(style);
      DVKERR(DVK_ERR_OPEN_FAILED, "cannot make a temporary file for the stripes: %s", strerror(e));
      return DVK_ERR_OPEN_FAILED;
    }
    own = made;
    path = own.c_str();
  }
  // Each stripe passes through a portable anymap, the format this version writes and reads in full.
  dvkPicStyleSetFlags(pic, DVK_PICFMT_PNM);
  dvkPicStyleSetColourFormat(pic, r->grey ? DVK_COLFMT_GREY : DVK_COLFMT_COLOUR);
  DVKProgress* runwayProgress = r->runway ? runwayGetProgress(r->runway) : nullptr;
  int32_t firstWarning = 0;
  std::string damage;  // its message, which the later stripes' runs may record anew or clear
  int rc = 0;
  for (int32_t j = 0; !rc && j < count; j++) {
    const DVKStripe stripe = dvkStripeAt(r->box, r->height, count, j);
    const ZPRect zone{(float)stripe.top, r->box[2], (float)stripe.bottom, r->box[3]};
    dvkPicStyleSetResolution(pic, (float)r->width, (float)stripe.height, DVK_PICRES_PIXELS);
    if (r->progress) dvkProgressReset(r->progress);
    const DVKRenderRecord record{r->doc, r->page, &zone, style, path, r->progress, 0, 1, r->noAnnotations};
    int32_t warning = 0;
    if (r->runway) runwaySetProgress(r->runway, r->progress);
    rc = renderZone(&record, true, &warning);
    if (r->runway) runwaySetProgress(r->runway, runwayProgress);
    if (rc) break;
    if (warning && !firstWarning) {
      firstWarning = warning;
      damage = dvkErrorGetCode() == warning ? dvkErrorGetMessage() : "";
    }
    DVKPicture picture;
    rc = dvkPictureReadPnm(path, &picture);
    if (!rc && (picture.width != r->width || picture.height != stripe.height)) {
      DVKERR(DVK_ERR_INTERNAL, "stripe %d came back as %d x %d pixels, not %d x %d", j + 1, picture.width,
             picture.height, r->width, stripe.height);
      rc = DVK_ERR_INTERNAL;
    }
    if (!rc) rc = r->take(r->user, picture, stripe.y);
  }
  dvkStyleFree(style);
  if (!own.empty()) {
    unlink(own.c_str());
    platTempFileForget(own.c_str());
  }
  if (!rc && firstWarning) {
    DVKERR(firstWarning, "%s", damage.empty() ? "the page was drawn only in part" : damage.c_str());
    if (r->warning) *r->warning = firstWarning;
  }
  return rc;
}
