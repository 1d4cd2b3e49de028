// tvtool resample-images IN OUT [--colour THRESH:TARGET[:jpg|png|auto]] [--grey THRESH:TARGET[:jpg|png|auto]]
//                       [--mono THRESH:TARGET[:g3|g4|zip]] [--to-grey] [--crop] [--inline] [--quality N]
// tvtool picture-convert SRC DST
//
// resample-images optimises the images of every page of IN (exported, resampled through the picture
// library, put back in place) and saves OUT. Prints one line a page that changed,
// "page P: replaced N", then "replaced: N", "skipped: ALL stencil S indexed I cmyk1 C". An image is
// resampled when its placed resolution exceeds THRESH (any resolution when THRESH is 0) and TARGET.
// A class without its option is left alone (unless --to-grey or --crop asks for its images).
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/dvkpage.h"
#include "content/pictures/dvkdownsampleimg.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "export/dvkresample.h"
#include "analysis/runway.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

// THRESH:TARGET[:KIND] into threshold, target and compression code; false when malformed.
bool parseClass(const char* text, bool mono, int32_t* threshold, int32_t* target, int32_t* compression) {
  std::string s(text);
  size_t a = s.find(':');
  if (a == std::string::npos) return false;
  size_t b = s.find(':', a + 1);
  if (!tvtoolParseInt(s.substr(0, a).c_str(), 0, INT32_MAX, threshold) ||
      !tvtoolParseInt(s.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1).c_str(), 0, INT32_MAX,
                      target))
    return false;
  *compression = DVK_RESAMPLE_AUTO;
  if (b == std::string::npos) return true;
  const std::string kind = s.substr(b + 1);
  if (kind == "auto") return true;
  if (!mono && kind == "jpg") *compression = DVK_RESAMPLE_JPEG;
  else if (!mono && kind == "png") *compression = DVK_RESAMPLE_PNG;
  else if (mono && kind == "g3") *compression = DVK_RESAMPLE_MONO_G3;
  else if (mono && kind == "g4") *compression = DVK_RESAMPLE_MONO_G4;
  else if (mono && kind == "zip") *compression = DVK_RESAMPLE_MONO_ZIP;
  else return false;
  return true;
}

}  // namespace

int tvtoolResampleImages(TvArgs& args) {
  DVKImageOptimise options{};
  options.colourQuality = options.greyQuality = 75;
  struct ClassOption {
    const char* name;
    bool mono;
    int32_t *threshold, *target, *compression;
  } classes[] = {
      {"colour", false, &options.colourThreshold, &options.colourTarget, &options.colourCompression},
      {"grey", false, &options.greyThreshold, &options.greyTarget, &options.greyCompression},
      {"mono", true, &options.monoThreshold, &options.monoTarget, &options.monoCompression},
  };
  bool any = false;
  for (ClassOption& c : classes) {
    const char* text = args.value(c.name);
    if (!text) {
      // Left alone: a threshold no image exceeds, no target.
      *c.threshold = INT32_MAX;
      continue;
    }
    if (!parseClass(text, c.mono, c.threshold, c.target, c.compression))
      return tvtoolUsageError(args.command, "--%s '%s' is not THRESH:TARGET[:%s]", c.name, text,
                              c.mono ? "g3|g4|zip" : "jpg|png|auto");
    any = true;
  }
  options.toGrey = args.has("to-grey");
  options.crop = args.has("crop");
  options.inlineImages = args.has("inline");
  if (const char* q = args.value("quality")) {
    int32_t quality = 0;
    if (!tvtoolParseInt(q, 1, 100, &quality))
      return tvtoolUsageError(args.command, "--quality '%s' is not a whole number from 1 to 100", q);
    options.colourQuality = options.greyQuality = quality;
  }
  if (!any && !options.toGrey && !options.crop)
    return tvtoolUsageError(args.command, "nothing to do: give --colour, --grey, --mono, --to-grey or --crop");

  DVKImageOptimiseStats stats{};
  int32_t total = 0;
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    Runway* runway = runwayCreate(nullptr);
    DVKDoc* dvkdoc = runway ? dvkDocCreateFromZPDoc(runway, doc, 0) : nullptr;
    int rc = dvkdoc ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    for (int32_t n = 0; !rc && n < doc->pageCount; n++) {
      DVKPage* page = dvkDocGetPage(dvkdoc, n);
      if (!page) {
        rc = dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
        break;
      }
      int status = 0;
      zpPageGetVisList(page->corePage, &status);
      int32_t replaced = 0;
      rc = zpPageResampleImages(page, &options, &replaced, nullptr, &stats);
      dvkPageFree(page);
      if (replaced) printf("page %d: replaced %d\n", n + 1, replaced);
      total += replaced;
    }
    if (dvkdoc) dvkDocFreeKeepZPDoc(dvkdoc);
    runwayFree(runway);
    if (!rc) {
      printf("replaced: %d\n", total);
      printf("skipped: %d stencil %d indexed %d cmyk1 %d\n", stats.skipped, stats.stencil, stats.indexed,
             stats.cmykOneBit);
    }
    return rc;
  });
}

int tvtoolPictureConvert(TvArgs& args) {
  EngineScope engine;
  if (engine.status) return tvtoolError();
  if (!zpPictureFileConvert(args.positional[0], args.positional[1])) return tvtoolError();
  printf("written: %s\n", args.positional[1]);
  return 0;
}
