// tvtool stripes FILE PAGE OUT [--dpi N] [--grey] [--annots] [--password PW]
//
// Draws page PAGE (from 1) of FILE as printing does: the page's crop box as shown (turned by its
// /Rotate), at its actual size at N dots per inch (72 unless given), in the horizontal stripes of
// that resolution, each rendered smoothed through a stripe file and read back
// (dvkPageRenderStripes). The stripes go one after the other into OUT, a binary portable anymap (P6,
// or P5 with --grey); annotations are left out unless --annots. OUT is written into a new file
// beside it that replaces it only when the picture is whole, so a failed run leaves no picture.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "export/dvkpagerender.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

// Resolutions a printer is set to; the stripe count of one is a whole number of dots per inch.
constexpr long kMaxDpi = 2400;

// The picture being written beside OUT while the stripes come.
struct StripeFile {
  std::string target, temp;
  FILE* file = nullptr;
  int32_t rows = 0;  // written so far

  ~StripeFile() {
    if (file) fclose(file);
    if (!temp.empty()) unlink(temp.c_str());
  }
  // Makes the new file beside the target with an ordinary file's permissions. 0, or the error
  // (recorded).
  int open(int32_t width, int32_t height, bool grey) {
    temp = target + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd >= 0) {
      const mode_t mask = umask(0);
      umask(mask);
      fchmod(fd, 0666 & ~mask);
      file = fdopen(fd, "wb");
      if (!file) close(fd);
    }
    if (!file) {
      if (fd < 0) temp.clear();
      DVKERR(DVK_ERR_OPEN_FAILED, "cannot create %s: %s", target.c_str(), strerror(errno));
      return DVK_ERR_OPEN_FAILED;
    }
    fprintf(file, "P%c\n%d %d\n255\n", grey ? '5' : '6', width, height);
    return 0;
  }
  // Replaces the target with the whole picture. 0, or the error (recorded).
  int finish() {
    FILE* f = file;
    file = nullptr;
    if (fclose(f) != 0) {
      DVKERR(DVK_ERR_WRITE_FAILED, "cannot write %s", target.c_str());
      return DVK_ERR_WRITE_FAILED;
    }
    if (rename(temp.c_str(), target.c_str()) != 0) {
      DVKERR(DVK_ERR_OPEN_FAILED, "cannot create %s: %s", target.c_str(), strerror(errno));
      return DVK_ERR_OPEN_FAILED;
    }
    temp.clear();
    return 0;
  }
};

// The stripes arrive top first, each right below the last.
int takeStripe(void* user, const DVKPicture& stripe, int32_t y) {
  auto* out = static_cast<StripeFile*>(user);
  if (y != out->rows) {
    DVKERR(DVK_ERR_INTERNAL, "a stripe at row %d follows row %d", y, out->rows);
    return DVK_ERR_INTERNAL;
  }
  if (fwrite(stripe.samples.data(), 1, stripe.samples.size(), out->file) != stripe.samples.size()) {
    DVKERR(DVK_ERR_WRITE_FAILED, "cannot write %s", out->target.c_str());
    return DVK_ERR_WRITE_FAILED;
  }
  out->rows += stripe.height;
  return 0;
}

}  // namespace

int tvtoolStripes(TvArgs& args) {
  const char* pageText = args.positional[1];
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", pageText, &pageNumber)) return 2;
  long dpi = 72;
  if (const char* text = args.value("dpi")) {
    char* end = nullptr;
    errno = 0;
    dpi = isdigit(static_cast<unsigned char>(text[0])) ? strtol(text, &end, 10) : 0;
    if (!end || *end || errno || dpi < 1 || dpi > kMaxDpi)
      return tvtoolUsageError(args.command, "--dpi '%s' is not a resolution (a whole number from 1 to %ld)", text,
                              kMaxDpi);
  }
  const bool grey = args.has("grey");

  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  int status = 0;
  ZPDoc* doc = tvtoolOpenAtPage(args, pageText, pageNumber, &status);
  if (!doc) return status;
  ZPPage* page = zpDocGetPage(doc, pageNumber - 1);
  int rc = page ? 0 : dvkErrorCodeOr(DVK_ERR_INTERNAL);
  float box[4] = {0, 0, 0, 0};
  if (!rc) rc = dvkPageGetBoxes(page, nullptr, box);
  // The page at its actual size, as printing lays it out without fitting it to the paper.
  const int32_t width = (int32_t)(dpi * ((double)box[3] - box[2]) / 72);
  const int32_t height = (int32_t)(dpi * ((double)box[0] - box[1]) / 72);
  const int32_t stripes = dvkStripeCount((int32_t)dpi, (int32_t)dpi);
  StripeFile out;
  out.target = args.positional[2];
  int32_t warning = 0;
  // A picture of no area is the stripe run's to refuse, before any file is made.
  if (!rc && width > 0 && height > 0) rc = out.open(width, height, grey);
  if (!rc) {
    const DVKStripeRecord record{doc,     page,    box,     width,   height,      stripes, grey ? 1 : 0,
                                 args.has("annots") ? 0 : 1, nullptr, nullptr, nullptr, takeStripe, &out,
                                 &warning};
    rc = dvkPageRenderStripes(&record);
  }
  if (!rc) rc = out.finish();
  if (!rc) {
    printf("page %d: %d x %d pixels at %ld dpi in %d stripes\n", pageNumber, width, height, dpi,
           std::min(stripes, height));
    // A page damaged part-way is drawn from what was read; its error still reaches the user.
    if (warning) fprintf(stderr, "page %d: warning %d: %s\n", pageNumber, warning, dvkErrorGetMessage());
  }
  // Printed while the document still holds what the error names.
  if (rc) tvtoolError();
  if (page) zpPageRelease(page);
  zpDocClose(doc);
  return rc ? 1 : 0;
}
