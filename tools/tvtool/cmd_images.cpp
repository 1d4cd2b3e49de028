// tvtool images FILE OUTDIR [--format png|tif|jpg|bmp] [--password PW]
//
// Exports every image of the document (inline images too) at its own size in samples, at 72 dots
// per inch, as a picture file OUTDIR/p<PAGE>-<N>.<EXT>: PAGE from 1, N the image's place among the
// page's images in display order, from 1. Prints one line per picture:
// "PATH WIDTHxHEIGHT SPACE BITS" (SPACE the image's colour space, BITS its bits per component).
// An image that cannot be exported prints "page P image N: error CODE: MESSAGE" and the others are
// still written; the exit status is then 1.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
    {"png", "png", DVK_PICOUT_PNG}, {"tif", "tif", DVK_PICOUT_TIFF}, {"tiff", "tif", DVK_PICOUT_TIFF},
    {"jpg", "jpg", DVK_PICOUT_JPEG}, {"jpeg", "jpg", DVK_PICOUT_JPEG}, {"bmp", "bmp", DVK_PICOUT_BMP},
};

}  // namespace

int tvtoolImages(TvArgs& args) {
  const Format* format = &kFormats[0];
  if (const char* text = args.value("format")) {
    format = nullptr;
    for (const Format& f : kFormats)
      if (strcmp(f.name, text) == 0) format = &f;
    if (!format) return tvtoolUsageError(args.command, "--format '%s' is not png, tif, jpg or bmp", text);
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
  for (int32_t n = 0; n < doc->pageCount; n++) {
    TvPageList list;
    if (tvtoolPageListOpen(doc, n, &list) != 0) {
      status = 1;
      continue;
    }
    DVKPicInfo* pictures = nullptr;
    if (dvkPicEnumPage(list.page, &pictures) != 0) {
      fprintf(stderr, "page %d: error %d: %s\n", n + 1, dvkErrorGetCode(), dvkErrorGetMessage());
      status = 1;
    }
    // The list runs in reverse display order.
    std::vector<DVKPicInfo*> inOrder;
    for (DVKPicInfo* p = pictures; p; p = p->next) inOrder.insert(inOrder.begin(), p);
    for (size_t i = 0; i < inOrder.size(); i++) {
      DVKPicInfo* p = inOrder[i];
      // At the image's own size and orientation, as its samples are stored.
      p->flipHorizontal = p->flipVertical = 0;
      const std::string path =
          folder + "/p" + std::to_string(n + 1) + "-" + std::to_string(i + 1) + "." + format->extension;
      const int32_t width = static_cast<int32_t>(p->image.width), height = static_cast<int32_t>(p->image.height);
      dvkErrorClear();
      if (dvkPicWrite(list.page, p, &options, path.c_str(), width, height, 72.0) != 0) {
        fprintf(stderr, "page %d image %zu: error %d: %s\n", n + 1, i + 1, dvkErrorCodeOr(DVK_ERR_INTERNAL),
                dvkErrorGetMessage());
        status = 1;
        continue;
      }
      const ZPImageDetails* d = p->image.details;
      printf("%s %dx%d %s %d\n", path.c_str(), width, height, dvkPicInfoGetColourSpace(p),
             d ? (d->stencil ? 1 : d->bitsPerComponent) : 0);
    }
    dvkPicInfoListFree(pictures);
    if (tvtoolPageListFinish(n, &list) != 0) status = 1;
  }
  zpDocClose(doc);
  return status;
}
