// tvtool render FILE RANGE OUT [--dpi N] [--colour rgb|grey|cmyk|mono] [--pages RANGE]
//               [--band-budget BYTES] [--show-fields] [--show-changes] [--outlines] [--password PW]
//
// The display switches of the page view: --show-fields shades the characters of fields in text in
// their fields' colours, --show-changes paints changed text (the change ids an edit's save wrote)
// in the change colour (red), --outlines draws the outline preview.
// Draws each page of RANGE (from 1) of FILE through the file run of the rasteriser: the page's crop box,
// turned by its /Rotate and measured in its /UserUnit, at N dots per inch (72 unless given) on
// white paper, into OUT as the picture its extension names (.png, .bmp, .jpg or .jpeg, .tif or
// .tiff; PNG for any other), in the colours of --colour (8-bit RGB unless given; CMYK only in a
// TIFF, one bit a pixel not in a JPEG). The run's band writer writes the picture band by band into
// a new file beside OUT that replaces OUT only when the picture is whole: a failed render leaves no
// picture behind and an OUT that was there as it was. --pages RANGE writes the pages of that range
// as the pages of one TIFF file OUT (PAGE is then not drawn). --band-budget BYTES draws
// the page in bands of at most that many bytes (whatever the number of pages of the file), so that
// a banded picture can be compared with one drawn in a single band.
// The file is opened once for all the pages. RANGE as one page number writes OUT as given; a range
// writes each page to OUT with its "%d" (or "%0Nd") replaced by the page number. A page that fails
// is reported by its number and the others are still drawn.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "content/zpvisual.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "pdf/zpsettings.h"
#include "render/dvkimagestream.h"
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
// The page as drawn: every clip kept (the simplifications made for editing are off).
struct KeepClipsScope {
  uint8_t old = zpSetKeepClips(1);
  ~KeepClipsScope() { zpSetKeepClips(old); }
};

// The creation mask, for a picture made as a private temporary file that takes an ordinary file's
// permissions (tvtool runs on one thread).
mode_t currentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// A new empty file beside target, named into temp, with an ordinary file's permissions: the
// picture is written there and takes target's name only when it is whole. True when made.
bool makeTemp(const char* target, std::string* temp) {
  *temp = std::string(target) + ".XXXXXX";
  int fd = mkostemp(temp->data(), O_CLOEXEC);
  if (fd < 0) {
    temp->clear();
    return false;
  }
  fchmod(fd, 0666 & ~currentUmask());
  close(fd);
  return true;
}

// The picture file a name asks for, by its extension (PNG for any other, as before there were
// more).
enum class Picture { png, bmp, jpeg, tiff };

Picture pictureOf(const std::string& name) {
  size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  for (char& c : ext) c = (char)tolower((unsigned char)c);
  if (ext == "bmp") return Picture::bmp;
  if (ext == "jpg" || ext == "jpeg") return Picture::jpeg;
  if (ext == "tif" || ext == "tiff") return Picture::tiff;
  return Picture::png;
}

uint32_t outputFormatOf(Picture picture) {
  switch (picture) {
    case Picture::bmp: return RIP_FORMAT_BMP;
    case Picture::jpeg: return RIP_FORMAT_JPEG;
    case Picture::tiff: return RIP_FORMAT_TIFF;
    default: return RIP_FORMAT_PNG;
  }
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
  uint8_t device = RIP_DEVICE_RGB;
};

// --colour: the colour device of the picture.
bool parseColour(const char* text, uint8_t* device) {
  static const struct {
    const char* name;
    uint8_t device;
  } kColours[] = {{"rgb", RIP_DEVICE_RGB}, {"grey", RIP_DEVICE_GREY}, {"cmyk", RIP_DEVICE_CMYK},
                  {"mono", RIP_DEVICE_BILEVEL}};
  for (const auto& c : kColours)
    if (strcmp(text, c.name) == 0) {
      *device = c.device;
      return true;
    }
  return false;
}

// Draws page pageNumber (from 1) of doc through the file run: into file (a new picture of the
// format), or as the next page of the open TIFF stream. Prints its size. 0, or the error (recorded).
int drawPage(ZPDoc* doc, int32_t pageNumber, const std::string& file, uint32_t outputFormat, DVKImageStream* stream,
             const RenderSettings& settings) {
  ZPPage* page = zpDocGetPage(doc, pageNumber - 1);
  if (!page) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  const double dpi = settings.dpi;
  // The page's size in pixels, its /UserUnit applied; a picture beyond the rasteriser's limits is
  // refused here, before anything is drawn.
  ZPRect area{};
  int32_t width = 0, height = 0;
  int result = ripPageRunSize(page, dpi / 72.0, &area, &width, &height);
  if (!result) {
    Rip job{};
    job.doc = doc;
    job.page = page;
    job.area = &area;
    job.width = (float)width;
    job.height = (float)height;
    job.resolution = (uint32_t)std::lround(dpi);
    job.outputFormat = stream ? RIP_FORMAT_TIFF_OPEN : outputFormat;
    job.openStream = stream;
    job.colourDevice = settings.device;
    job.outputMode = 1;  // a picture for a file: no grid
    job.glyphSizeLimit = 60;
    job.jpegQuality = 85;
    snprintf(job.fileName, sizeof job.fileName, "%s", file.c_str());
    // Without a budget the page is one band, up to a size that keeps a huge picture's memory
    // bounded; the job's budget counts kilobytes.
    double pageBytes = (double)width * 4 * height;
    double bytes = settings.budgetBytes > 0 ? settings.budgetBytes : std::min(pageBytes + 1024, kMaxBandBytes);
    job.bandBudget = (int32_t)std::clamp(std::floor(bytes / 1024), 1.0, (double)INT32_MAX);
    job.forceBands = settings.budgetBytes > 0 || pageBytes > kMaxBandBytes;
    result = ripRenderFile(&job);
    if (!result) {
      printf("page %d: %d x %d pixels at %g dpi\n", pageNumber, width, height, dpi);
      // A page damaged part-way is drawn from what was read; its error still reaches the user.
      if (job.warning) fprintf(stderr, "page %d: warning %d: %s\n", pageNumber, job.warning, dvkErrorGetMessage());
    }
  }
  zpPageRelease(page);
  return result;
}

// Draws page pageNumber of doc into outPath as the picture its name asks for. 0, or the error
// (recorded); a page that fails leaves no picture behind and an outPath that was there as it was.
int renderPage(ZPDoc* doc, int32_t pageNumber, const std::string& outPath, const RenderSettings& settings) {
  std::string temp;
  if (!makeTemp(outPath.c_str(), &temp)) {
    DVKERR(DVK_ERR_OPEN_FAILED, "cannot create %s: %s", outPath.c_str(), strerror(errno));
    return DVK_ERR_OPEN_FAILED;
  }
  int result = drawPage(doc, pageNumber, temp, outputFormatOf(pictureOf(outPath)), nullptr, settings);
  if (!result && rename(temp.c_str(), outPath.c_str()) != 0) {
    DVKERR(DVK_ERR_OPEN_FAILED, "cannot create %s: %s", outPath.c_str(), strerror(errno));
    result = DVK_ERR_OPEN_FAILED;
  }
  if (result) unlink(temp.c_str());
  return result;
}

// Draws the pages into one TIFF file, a page each. 0, or the error of the first page that fails
// (recorded, its number printed); a failure leaves no file behind.
int renderTiffPages(ZPDoc* doc, const std::vector<int32_t>& pages, const std::string& outPath,
                    const RenderSettings& settings) {
  std::string temp;
  if (!makeTemp(outPath.c_str(), &temp)) {
    DVKERR(DVK_ERR_OPEN_FAILED, "cannot create %s: %s", outPath.c_str(), strerror(errno));
    return DVK_ERR_OPEN_FAILED;
  }
  DVKImageStream* stream = dvkImageStreamCreate(DVK_PICTURE_TIFF, temp.c_str());
  int result = stream ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (int32_t number : pages) {
    if (result) break;
    result = drawPage(doc, number, temp, RIP_FORMAT_TIFF_OPEN, stream, settings);
    if (result) {
      fflush(stdout);
      fprintf(stderr, "page %d: ", number);
    }
  }
  if (stream) {
    // The page's error stays the one reported.
    std::string message = result ? dvkErrorGetMessage() : "";
    int closed = dvkImageStreamClose(stream);
    if (result) DVKERR(result, "%s", message.c_str());
    else result = closed;
  }
  if (!result && rename(temp.c_str(), outPath.c_str()) != 0) {
    DVKERR(DVK_ERR_OPEN_FAILED, "cannot create %s: %s", outPath.c_str(), strerror(errno));
    result = DVK_ERR_OPEN_FAILED;
  }
  if (result) unlink(temp.c_str());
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
  bool onePage = isPageNumber(rangeText);
  int32_t pageNumber = 0;
  // One page number is judged and named as the single page it always was.
  if (onePage ? !tvtoolPageNumber(args, "PAGE", rangeText, &pageNumber) : !tvtoolRangeArg(args, "RANGE", rangeText))
    return 2;
  // --pages: the pages of its range go into one TIFF file, OUT as it is.
  const char* tiffPages = args.value("pages");
  if (tiffPages) {
    if (pictureOf(args.positional[2]) != Picture::tiff)
      return tvtoolUsageError(args.command, "--pages makes one TIFF file of several pages: OUT '%s' is no .tif",
                              args.positional[2]);
    if (!tvtoolRangeArg(args, "--pages", tiffPages)) return 2;
    rangeText = tiffPages;
    onePage = false;
  }
  RenderSettings settings;
  if (const char* text = args.value("colour")) {
    if (!parseColour(text, &settings.device))
      return tvtoolUsageError(args.command, "--colour '%s' is not rgb, grey, cmyk or mono", text);
  }
  if (const char* text = args.value("dpi")) {
    if (!tvtoolParseReal(text, &settings.dpi) || settings.dpi <= 0 || settings.dpi > kMaxDpi)
      return tvtoolUsageError(args.command, "--dpi '%s' is not a resolution (above 0, at most %g)", text, kMaxDpi);
  }
  if (const char* text = args.value("band-budget")) {
    double& budgetBytes = settings.budgetBytes;
    if (!tvtoolParseReal(text, &budgetBytes) || budgetBytes < 1 || budgetBytes != std::floor(budgetBytes) ||
        budgetBytes > (double)INT32_MAX * 1024)
      return tvtoolUsageError(args.command, "--band-budget '%s' is not a number of bytes", text);
  }
  const char* outPath = args.positional[2];
  // One page number names one picture: OUT is taken as it is.
  OutPattern pattern;
  if (onePage || tiffPages) {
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
  if (args.has("show-fields")) zpSetShowFields(1);
  if (args.has("outlines")) zpSetShowOutlines(1);
  if (args.has("show-changes")) zpDocSetShowChanges(doc, 0, 100000);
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
    if (pages.size() > 1 && !pattern.numbered && !tiffPages) {
      zpDocClose(doc);
      return tvtoolUsageError(args.command, "OUT '%s' has no %%d for the page number, and RANGE '%s' names %zu pages",
                              outPath, rangeText, pages.size());
    }
  }

  if (tiffPages) {
    int result = renderTiffPages(doc, pages, outPath, settings) == 0 ? 0 : tvtoolError();
    zpDocClose(doc);
    return result;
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
