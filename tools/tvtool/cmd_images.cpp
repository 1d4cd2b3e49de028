// tvtool images FILE OUTDIR [--format png|tif|jpg|bmp] [--quality N] [--password PW]
//
// Exports every image of the document (inline images too) at its own size in samples, at 72 dots
// per inch, as a picture file OUTDIR/p<PAGE>-<N>.<EXT>: PAGE from 1, N the image's place among the
// page's images in display order, from 1. A picture drawn as a run of thin image strips (or of
// images stacked edge to edge) is one picture: the strips rendered together, as wide as the widest.
// Indexed images stay indexed in PNG, TIFF and BMP (their palette goes with them), and a CCITT fax
// image goes into a TIFF with its data as the document holds them.
// JPEG pictures are written at quality 95 unless --quality says otherwise: an export is meant to
// keep what the document holds, and hard-edged palette pictures lose visibly at lower qualities.
// Prints one line per picture:
// "PATH WIDTHxHEIGHT SPACE BITS" (SPACE the image's colour space, BITS its bits per component).
// An image that cannot be exported prints "page P image N: error CODE: MESSAGE" and the others are
// still written; the exit status is then 1.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "content/zpthinimage.h"
#include "document/zpdoc.h"
#include "render/picexport.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

struct Format {
  const char* name;
  const char* extension;
  uint32_t flags;
};
constexpr Format kFormats[] = {
    // TIFF bitmaps are Group 4 fax pictures, and CCITT fax images keep their own data.
    {"png", "png", DVK_PICOUT_PNG}, {"tif", "tif", DVK_PICOUT_TIFF | DVK_PICOUT_TIFF_G4},
    {"tiff", "tif", DVK_PICOUT_TIFF | DVK_PICOUT_TIFF_G4},
    {"jpg", "jpg", DVK_PICOUT_JPEG}, {"jpeg", "jpg", DVK_PICOUT_JPEG}, {"bmp", "bmp", DVK_PICOUT_BMP},
};

struct ImagesPage {
  const std::string& folder;
  const char* extension;
  int32_t page;
  bool failed = false;
};

// FOLDER/p<PAGE>-<N>.<EXT>, PAGE and N from 1.
int imageName(void* user, const DVKPicInfo*, int32_t index, char* path, size_t size) {
  auto* u = static_cast<ImagesPage*>(user);
  const std::string name = u->folder + "/p" + std::to_string(u->page + 1) + "-" + std::to_string(index + 1) + "." +
                           u->extension;
  if (name.size() >= size) {
    DVKERR(DVK_ERR_BAD_FILENAME, "output path of %zu bytes", name.size());
    return DVK_ERR_BAD_FILENAME;
  }
  memcpy(path, name.c_str(), name.size() + 1);
  return 0;
}

void imageDone(void* user, const DVKPicInfo* p, int32_t index, const char* path, int32_t width, int32_t height,
               int result) {
  auto* u = static_cast<ImagesPage*>(user);
  if (result != 0) {
    fprintf(stderr, "page %d image %d: error %d: %s\n", u->page + 1, index + 1, dvkErrorCodeOr(result),
            dvkErrorGetMessage());
    u->failed = true;
    return;
  }
  const ZPImageDetails* d = p->image.details;
  printf("%s %dx%d %s %d\n", path, width, height, dvkPicInfoGetColourSpace(p),
         d ? (d->stencil ? 1 : d->bitsPerComponent) : 0);
}

}  // namespace

int tvtoolImages(TvArgs& args) {
  const Format* format = &kFormats[0];
  if (const char* text = args.value("format")) {
    format = nullptr;
    for (const Format& f : kFormats)
      if (strcmp(f.name, text) == 0) format = &f;
    if (!format) return tvtoolUsageError(args.command, "--format '%s' is not png, tif, jpg or bmp", text);
  }
  int32_t quality = 95;
  if (const char* text = args.value("quality")) {
    if (!tvtoolParseInt(text, 5, 100, &quality))
      return tvtoolUsageError(args.command, "--quality '%s' is not a whole number from 5 to 100", text);
  }
  const std::string folder = args.positional[1];
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 && mkdir(folder.c_str(), 0777) != 0) {
    fprintf(stderr, "error %d: cannot make folder '%s': %s\n", DVK_ERR_CREATE_FAILED, folder.c_str(), strerror(errno));
    return 1;
  }

  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolOpenError();
  int status = 0;
  DVKPicWriteOptions options;
  options.flags = format->flags;
  options.quality = quality;
  for (int32_t n = 0; n < doc->pageCount; n++) {
    TvPageList list;
    if (tvtoolPageListOpen(doc, n, &list) != 0) {
      status = 1;
      continue;
    }
    // Pictures drawn as runs of thin strips become one picture each, as the page's strips join
    // (the page is read only for this export).
    if (CombineThinImages(list.page) != 0) {
      fprintf(stderr, "page %d: error %d: %s\n", n + 1, dvkErrorCodeOr(DVK_ERR_INTERNAL), dvkErrorGetMessage());
      status = 1;
    }
    ImagesPage user{folder, format->extension, n};
    const DVKPicExportSink sink{imageName, imageDone, &user};
    const int rc = dvkPicExportPage(list.page, &options, nullptr, &sink);
    if (rc != 0 && !user.failed) fprintf(stderr, "page %d: error %d: %s\n", n + 1, rc, dvkErrorGetMessage());
    if (rc != 0) status = 1;
    if (tvtoolPageListFinish(n, &list) != 0) status = 1;
  }
  zpDocClose(doc);
  return status;
}
