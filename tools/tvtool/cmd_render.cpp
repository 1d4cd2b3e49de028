// tvtool render FILE RANGE OUT [--dpi N] [--band-budget BYTES] [--password PW]
//
// Draws each page of RANGE (from 1) of FILE through the file run of the rasteriser: the page's crop box,
// turned by its /Rotate and measured in its /UserUnit, at N dots per inch (72 unless given) on
// white paper, into OUT as an 8-bit RGB PNG. The run hands its raw RGB rows band by band to the PNG
// encoder, into a new file beside OUT that replaces OUT only when the picture is whole: a failed
// render leaves no picture behind and an OUT that was there as it was. --band-budget BYTES draws
// the page in bands of at most that many bytes (whatever the number of pages of the file), so that
// a banded picture can be compared with one drawn in a single band.
// The file is opened once for all the pages. RANGE as one page number writes OUT as given; a range
// writes each page to OUT with its "%d" (or "%0Nd") replaced by the page number. A page that fails
// is reported by its number and the others are still drawn.
#include <png.h>
#include <zlib.h>
#include <fcntl.h>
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
#include "render/render.h"
#include "render/rip.h"
#include "runtime/diag.h"
#include "runtime/range.h"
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

// The PNG being written while the run draws: the run hands over each band's rows as it finishes
// them, so the picture never waits in a temporary file. libpng reports its errors by a long jump,
// which each step below catches in its own frame (nothing there has a destructor), never across
// the rasteriser.
struct PngStream {
  FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  int32_t width = 0, height = 0, rowsWritten = 0;

  ~PngStream() { close(); }
  void close() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    png = nullptr;
    info = nullptr;
    if (file) fclose(file);
    file = nullptr;
  }
};

// The creation mask, for a picture made as a private temporary file that takes an ordinary file's
// permissions (tvtool runs on one thread).
mode_t currentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Opens a new file beside target (its name into temp) and writes the PNG header of a width x height
// RGB picture at dpi. True when done.
bool pngBegin(PngStream* s, const char* target, std::string* temp, int32_t width, int32_t height, double dpi) {
  s->width = width;
  s->height = height;
  *temp = std::string(target) + ".XXXXXX";
  int fd = mkostemp(temp->data(), O_CLOEXEC);
  if (fd < 0) {
    temp->clear();
    return false;
  }
  fchmod(fd, 0666 & ~currentUmask());
  s->file = fdopen(fd, "wb");
  if (!s->file) {
    close(fd);
    return false;
  }
  s->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  s->info = s->png ? png_create_info_struct(s->png) : nullptr;
  if (!s->info) return false;
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_init_io(s->png, s->file);
  png_set_IHDR(s->png, s->info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_uint_32 perMetre = (png_uint_32)std::lround(dpi / 0.0254);
  png_set_pHYs(s->png, s->info, perMetre, perMetre, PNG_RESOLUTION_METER);
  // Fast compression: a picture for comparison is read once, and speed is what a render is timed
  // by. Page pictures are mostly runs of one colour, which the Sub filter turns into runs of zeros
  // and run-length matching packs nearly as well as a full search, at a fraction of its time.
  png_set_filter(s->png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(s->png, 1);
  png_set_compression_strategy(s->png, Z_RLE);
  png_write_info(s->png, s->info);
  return true;
}

// The band sink of the run: rows of width RGB pixels, top first. 0, or the error (recorded).
int pngWriteRows(void* user, const uint8_t* rows, int32_t rowCount, int32_t rowBytes) {
  auto* s = static_cast<PngStream*>(user);
  if (rowBytes < s->width * 3 || rowCount > s->height - s->rowsWritten) {
    DVKERR(DVK_ERR_INTERNAL, "the run handed over %d rows of %d bytes", rowCount, rowBytes);
    return DVK_ERR_INTERNAL;
  }
  if (setjmp(png_jmpbuf(s->png))) {
    DVKERR(DVK_ERR_WRITE_FAILED, "cannot write the picture");
    return DVK_ERR_WRITE_FAILED;
  }
  for (int32_t y = 0; y < rowCount; y++)
    png_write_row(s->png, const_cast<png_bytep>(rows + (size_t)y * (size_t)rowBytes));
  s->rowsWritten += rowCount;
  return 0;
}

// Ends the picture once every row is in. True when the file is complete.
bool pngEnd(PngStream* s) {
  if (s->rowsWritten != s->height) {
    DVKERR(DVK_ERR_INTERNAL, "the run handed over %d of %d rows", s->rowsWritten, s->height);
    return false;
  }
  if (setjmp(png_jmpbuf(s->png))) {
    DVKERR(DVK_ERR_WRITE_FAILED, "cannot write the picture");
    return false;
  }
  png_write_end(s->png, nullptr);
  png_destroy_write_struct(&s->png, &s->info);
  s->png = nullptr;
  s->info = nullptr;
  FILE* f = s->file;
  s->file = nullptr;
  if (fclose(f) != 0) {
    DVKERR(DVK_ERR_WRITE_FAILED, "cannot write the picture");
    return false;
  }
  return true;
}

// OUT of a range render: the text before and after its one "%d" or "%0Nd" (N from 1 to 9), the
// digits the number is padded to.
struct OutPattern {
  std::string head, tail;
  int width = 0;
  bool numbered = false;

  std::string name(int32_t page) const {
    if (!numbered) return head;
    std::string number = std::to_string(page);
    if ((int)number.size() < width) number.insert(0, (size_t)width - number.size(), '0');
    return head + number + tail;
  }
};

// Reads OUT; false when it uses '%' in any other way (so no name is a surprise).
bool parseOutPattern(const char* text, OutPattern* out) {
  std::string s = text;
  size_t at = s.find('%');
  if (at == std::string::npos) {
    out->head = s;
    return true;
  }
  size_t end = at + 1;
  if (s[end] == '0' && s[end + 1] >= '1' && s[end + 1] <= '9') {
    out->width = s[end + 1] - '0';
    end += 2;
  }
  if (s[end] != 'd' || s.find('%', end) != std::string::npos) return false;
  out->head = s.substr(0, at);
  out->tail = s.substr(end + 1);
  out->numbered = true;
  return true;
}

struct RenderSettings {
  double dpi = 72;
  double budgetBytes = 0;  // 0: one band, up to kMaxBandBytes
};

// Draws page pageNumber (from 1) of doc into outPath and prints its size. 0, or the error
// (recorded); a page that fails leaves no picture behind and an outPath that was there as it was.
int renderPage(ZPDoc* doc, int32_t pageNumber, const std::string& outPath, const RenderSettings& settings) {
  ZPPage* page = zpDocGetPage(doc, pageNumber - 1);
  if (!page) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  const double dpi = settings.dpi;

  // The page's size in pixels, its /UserUnit applied; a picture beyond the rasteriser's limits is
  // refused here, before any file is made.
  ZPRect area{};
  int32_t width = 0, height = 0;
  int result = 0;
  PngStream picture;
  std::string temp;
  result = ripPageRunSize(page, dpi / 72.0, &area, &width, &height);
  if (!result && !pngBegin(&picture, outPath.c_str(), &temp, width, height, dpi)) {
    DVKERR(DVK_ERR_OPEN_FAILED, "cannot create %s", outPath.c_str());
    result = DVK_ERR_OPEN_FAILED;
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
    double pageBytes = (double)width * 3 * height;
    double bytes = settings.budgetBytes > 0 ? settings.budgetBytes : std::min(pageBytes + 1024, kMaxBandBytes);
    job.bandBudget = (int32_t)std::clamp(std::floor(bytes / 1024), 1.0, (double)INT32_MAX);
    job.forceBands = settings.budgetBytes > 0 || pageBytes > kMaxBandBytes;
    job.bandSink = pngWriteRows;
    job.bandSinkUser = &picture;
    int ripStatus = ripRenderFile(&job);
    // A run that failed keeps nothing; its error is recorded.
    if (ripStatus) {
      result = ripStatus;
    } else if (!pngEnd(&picture)) {
      result = dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
    } else if (rename(temp.c_str(), outPath.c_str()) != 0) {
      DVKERR(DVK_ERR_OPEN_FAILED, "cannot create %s: %s", outPath.c_str(), strerror(errno));
      result = DVK_ERR_OPEN_FAILED;
    } else {
      temp.clear();
      printf("page %d: %d x %d pixels at %g dpi\n", pageNumber, width, height, dpi);
      // A page damaged part-way is drawn from what was read; its error still reaches the user.
      if (job.warning) fprintf(stderr, "page %d: warning %d: %s\n", pageNumber, job.warning, dvkErrorGetMessage());
    }
  }
  // A failed render leaves no picture behind.
  picture.close();
  if (!temp.empty()) unlink(temp.c_str());
  zpPageRelease(page);
  return result;
}

// Whether the argument is one page number (digits only) rather than a range.
bool isPageNumber(const char* text) {
  if (!*text) return false;
  for (const char* p = text; *p; p++)
    if (!isdigit(static_cast<unsigned char>(*p))) return false;
  return true;
}

}  // namespace

int tvtoolRender(TvArgs& args) {
  const char* rangeText = args.positional[1];
  const bool onePage = isPageNumber(rangeText);
  int32_t pageNumber = 0;
  // One page number is judged and named as the single page it always was.
  if (onePage ? !tvtoolPageNumber(args, "PAGE", rangeText, &pageNumber) : !tvtoolRangeArg(args, "RANGE", rangeText))
    return 2;
  RenderSettings settings;
  if (const char* text = args.value("dpi")) {
    if (!parseNumber(text, &settings.dpi) || settings.dpi <= 0 || settings.dpi > kMaxDpi)
      return tvtoolUsageError(args.command, "--dpi '%s' is not a resolution (above 0, at most %g)", text, kMaxDpi);
  }
  if (const char* text = args.value("band-budget")) {
    double& budgetBytes = settings.budgetBytes;
    if (!parseNumber(text, &budgetBytes) || budgetBytes < 1 || budgetBytes != std::floor(budgetBytes) ||
        budgetBytes > (double)INT32_MAX * 1024)
      return tvtoolUsageError(args.command, "--band-budget '%s' is not a number of bytes", text);
  }
  const char* outPath = args.positional[2];
  // One page number names one picture: OUT is taken as it is.
  OutPattern pattern;
  if (onePage) {
    pattern.head = outPath;
  } else if (!parseOutPattern(outPath, &pattern)) {
    return tvtoolUsageError(args.command,
                            "OUT '%s' uses '%%' other than as one %%d or %%0Nd (N from 1 to 9) for the page number",
                            outPath);
  }

  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  KeepClipsScope keepClips;
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolError();
  const int32_t count = doc->pageCount;
  // The pages in the order RANGE names them, each once.
  std::vector<int32_t> pages;
  if (onePage) {
    if (pageNumber > count) {
      zpDocClose(doc);
      return tvtoolUsageError(args.command, "PAGE '%s' is past the last page (%d)", rangeText, count);
    }
    pages.push_back(pageNumber);
  } else {
    DVKPageRange range{};
    int32_t* list = nullptr;
    int32_t listed = 0;
    if (dvkRangeParseNamed(&range, rangeText) != 0 || dvkRangePageList(&range, count, &list, &listed) != 0) {
      std::string why = dvkErrorGetMessage();
      dvkErrorClear();
      while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
      zpDocClose(doc);
      return tvtoolUsageError(args.command, "RANGE '%s' names no page of the file: %s", rangeText, why.c_str());
    }
    std::vector<bool> seen((size_t)count, false);
    for (int32_t i = 0; i < listed; i++) {
      if (seen[(size_t)list[i]]) continue;
      seen[(size_t)list[i]] = true;
      pages.push_back(list[i] + 1);
    }
    free(list);
    if (pages.size() > 1 && !pattern.numbered) {
      zpDocClose(doc);
      return tvtoolUsageError(args.command, "OUT '%s' has no %%d for the page number, and RANGE '%s' names %zu pages",
                              outPath, rangeText, pages.size());
    }
  }

  // Each page on its own: a failure is printed with its page number (when there are more) and the
  // run goes on with the next page.
  int result = 0;
  for (int32_t number : pages) {
    if (renderPage(doc, number, pattern.name(number), settings) == 0) continue;
    fflush(stdout);
    if (!onePage) fprintf(stderr, "page %d: ", number);
    result = tvtoolError();
    dvkErrorClear();
  }
  zpDocClose(doc);
  return result;
}
