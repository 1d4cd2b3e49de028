/*
 * Optimises page images, renders page areas to PNG files and exports images for outside editing.
 * Optimising runs from the page through its list of visuals to a loop that takes one image at a
 * time: export to a file, resample, insert in place of the old one. The redaction picture is a
 * page-area render at the image's own pixel size. Much of the code is about who deletes a file: it
 * starts on the temporary-file list and is either dropped or handed to the document or the page's
 * edit list.
 */
#include "export/dvkresample.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/dvkpage.h"
#include "content/pictures/dvkwand.h"
#include "content/zpimage.h"
#include "content/pictures/zpinsertimage.h"
#include "content/zppagecontent.h"
#include "content/zpresdict.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "export/dvkimageextract.h"
#include "export/dvkpagerender.h"
#include "export/dvkstyle.h"
#include "analysis/runway.h"
#include "pdf/zpd.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "platform/tempfiles.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/file.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"

namespace {

// The largest picture a whole-page render may need.
constexpr int64_t kSafeRenderBytes = 0x6400001;

ZPPage* corePageOf(DVKPage* page) { return page ? page->corePage : nullptr; }

// Prefers the progress object of the document's runway and falls back on the thread's. The result
// can still be NULL, so callers test it.
DVKProgress* progressOf(DVKPage* page) {
  DVKDoc* doc = page ? page->document : nullptr;
  DVKProgress* progress = doc && doc->runway ? runwayGetProgress(doc->runway) : nullptr;
  return progress ? progress : zpGetTLocalProgress();
}

// Callers start from a zeroed quad, so all coordinates still zero means that no crop was reported.
bool quadIsEmpty(const ZPQuad& q) {
  for (const ZPPoint& p : q.pt)
    if (p.x != 0 || p.y != 0) return false;
  return true;
}

// A new empty temporary file with the suffix; 0 or the error recorded.
int makeTempName(const char* suffix, char* out, size_t size, const char* who) {
  if (int e = platTempFileCreate(suffix, out, size, nullptr)) {
    DVKERR(DVK_ERR_CREATE_FAILED, zpGStrTr("%s: %s"), strerror(e), who);
    return DVK_ERR_CREATE_FAILED;
  }
  return 0;
}

// Deletes the file and takes it off the temporary-file list. A file that is to live on under
// another owner is only forgotten, not dropped.
void dropTempFile(const char* path) {
  dvkUnlink(path);
  platTempFileForget(path);
}

// The first decoding filter is JPEG or JPEG 2000.
bool hasJpegSource(ZPVisual* visual) {
  ZPName* filter = zpImageGetFilter(visual);
  const char* name = filter ? zpNameGetStr(filter) : nullptr;
  // "DCT" is the short filter name that PDF allows in inline images. An image without a filter
  // counts as not JPEG.
  return name && (strcmp(name, "DCTDecode") == 0 || strcmp(name, "DCT") == 0 || strcmp(name, "JPXDecode") == 0);
}

// The page's own resource name of the image's XObject when no other image of the page shows it and
// no form's resources hold it: once the image is replaced the name can go, and with it the old
// picture from the saved file (the writer drops objects nothing refers to). Empty otherwise.
std::string replaceableResourceName(ZPPage* page, ZPVisual* visual) {
  // An inline image has no XObject stream and so no name to remove; the dictionary stays NULL and
  // the result is empty.
  if (!zpVisualGetImage(visual)) return std::string();
  auto* image = reinterpret_cast<ZPImageVisual*>(visual);
  ZPDict* dict = image->xobjectStream ? zpStreamGetDict(image->xobjectStream) : nullptr;
  if (!dict || !zpDictGetID(dict) || zpImageIsShared(page, visual) ||
      zpVisualGetResources(page, visual) != zpPageGetResources(page))
    return std::string();
  ZPObj value;
  // The lookup is by reference: the name wanted is the one whose XObject entry points to this
  // object number.
  zpObjSetRef(zpDictGetID(dict), &value);
  const char* name = zpVisualFindResourceName(page, visual, &value, "XObject");
  // Not finding a name is no failure of the optimising, so an error recorded by the lookup is
  // cleared.
  dvkErrorClear();
  return name ? std::string(name) : std::string();
}

// Takes the name out of the page's XObject resources, made the page's own first; resources that
// stay shared with other pages keep it.
void dropResourceName(ZPPage* page, const std::string& name) {
  // Runs after the image has been replaced, so failing here costs nothing but the space of the old
  // picture: the name stays and the error is cleared.
  if (name.empty() || zpPageMakeResourcesPrivate(page) != 0 || !zpPageResourcesArePrivate(page, "XObject")) {
    dvkErrorClear();
    return;
  }
  ZPObj* entry = zpDictProbe(zpPageGetResources(page), "XObject");
  ZPDict* xobjects = entry ? zpDocGetDict(page->doc, entry) : nullptr;
  if (ZPName* key = xobjects ? zpNameFind(name.c_str()) : nullptr) zpDictRemove(xobjects, key);
  dvkErrorClear();
}

// A picture the library could not take is the library's failure.
int asResampleWandError() {
  int rc = dvkErrorCodeOr(DVK_ERR_WAND);
  if (rc != DVK_ERR_INVALID_IMAGE) return rc;
  // Copied first, because DVKERR records a new error while its text is still being built from the
  // old message.
  std::string message = dvkErrorGetMessage();
  DVKERR(DVK_ERR_WAND, zpGStrTr("%s %s %lu %s\n"), "tvcore/dvkdownsampleimg", "ThrowWandException",
         static_cast<unsigned long>(__LINE__), message.c_str());
  return DVK_ERR_WAND;
}

}  // namespace

// ---- Resampling and replacing --------------------------------------------------------------------

int zpImageResampleAndReplace(DVKPage* page, DVKImageEntry* entries, int32_t count, const DVKImageOptimise* options,
                              int32_t* outReplaced, ZPRect* changed) {
  if (outReplaced) *outReplaced = 0;
  ZPPage* core = corePageOf(page);
  if (!core || !core->doc || !options || (count > 0 && !entries)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImageResampleAndReplace");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDoc* doc = core->doc;
  DVKProgress* progress = progressOf(page);
  // Share of the progress bar per image: 4 images get 25 each. With perImageProgress the bar is
  // set to 0 and filled to 100 for each image. The max keeps a count of 0 from dividing by zero.
  const float step = options->perImageProgress ? 100.0f : 100.0f / static_cast<float>(std::max(count, 1));
  bool haveArea = false;
  for (int32_t k = 0; k < count; k++) {
    DVKImageEntry& entry = entries[k];
    if (progress) {
      // Checked before any work on this image, so a cancel leaves no files behind and the images
      // replaced so far stay.
      if (dvkProgressCancelled(progress)) return DVK_ERR_CANCEL;
      dvkProgressMessage(progress, 0, zpGStrTr("Resampling image %d from page %d"), k + 1, page->pageIndex + 1);
      if (options->perImageProgress) dvkProgressSetDone(progress, 0);
      dvkProgressStep(progress, step);
    }

    char exported[512];
    if (int rc = makeTempName(".tif", exported, sizeof exported, "zpImageResampleAndReplace")) return rc;
    int rc = dvkImageExtractVisual(core, entry.visual, exported, DVK_EXTRACT_TIFF);
    // An image that cannot be decoded is passed over and the rest go on; other errors end the run.
    if (rc == DVK_ERR_INVALID_IMAGE) {
      dropTempFile(exported);
      dvkErrorClear();
      continue;
    }
    if (rc) {
      dropTempFile(exported);
      return rc;
    }

    char resampled[512];
    // Eight bytes of the array are held back for the extension that is added to the name later.
    if ((rc = makeTempName("", resampled, sizeof resampled - 8, "zpImageResampleAndReplace")) != 0) {
      dropTempFile(exported);
      return rc;
    }
    // Only the name is wanted: the picture is written under it with its format's extension.
    dropTempFile(resampled);
    int written = 0;
    ZPQuad cropQuad{};
    const int lowDepth = zpImageGetBitsPerComponent(entry.visual) < 8;
    rc = zpImageResampleFile(core, &entry, exported, resampled, sizeof resampled, options, &written, &cropQuad,
                             lowDepth);
    dropTempFile(exported);
    if (rc) {
      // The name was already taken off the temporary list above, so a file written under it has to
      // be deleted here by hand. written tells whether there is one.
      if (written) dvkUnlink(resampled);
      return rc;
    }
    // No error and nothing written means that the image stays as it is; it is not counted as
    // replaced.
    if (!written) continue;
    // From here the document looks after the file, so the later error returns do not delete it.
    if ((rc = zpDocAddTempFile(doc, resampled)) != 0) {
      dvkUnlink(resampled);
      return rc;
    }

    ZPImageInsert request{};
    ZPRect box{};
    request.doc = doc;
    request.pageIndex = static_cast<uint32_t>(core->index);
    request.visual = entry.visual;
    request.path = resampled;
    request.scaleMode = 3;
    request.keepOrientation = 1;
    request.changedArea = &box;
    // The new picture fills the cropped quad when cropping was asked for and one was reported, and
    // otherwise the quad of the old image.
    const bool useCrop = options->crop && !quadIsEmpty(cropQuad);
    if (useCrop) request.targetQuad = &cropQuad;
    else request.useOwnQuad = 1;
    // Looked up before the insert, while the visual still refers to the old XObject, and removed
    // only once the insert has succeeded.
    const std::string oldName = replaceableResourceName(core, entry.visual);
    if ((rc = zpImageInsert(&request)) != 0) return rc;
    dropResourceName(core, oldName);
    ZPRect newBox = request.result ? request.result->bbox : box;
    dvkRectNormalise(&newBox);
    if (changed) {
      // The first box is assigned rather than joined, because the caller's rectangle may hold
      // anything at the start.
      if (haveArea) dvkRectUnion(changed, changed, &newBox);
      else *changed = newBox;
    }
    haveArea = true;
    if (outReplaced) (*outReplaced)++;
  }
  return 0;
}

int zpImagesResample(DVKPage* page, ZPVisual** visuals, int32_t count, const DVKImageOptimise* options,
                     int32_t* outReplaced, ZPRect* outChanged, DVKImageOptimiseStats* stats) {
  if (outReplaced) *outReplaced = 0;
  ZPPage* core = corePageOf(page);
  if (!core || !options) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImagesResample");
    return DVK_ERR_INVALID_ARG;
  }
  DVKProgress* progress = progressOf(page);
  int32_t n = 0, error = 0;
  DVKImageEntry* entries = loadImageArrayWithDPI(core, options, visuals, count, &n, &error, stats);
  // No entries without an error means that no image needs work; the progress is filled up, since
  // the loop that normally advances it does not run.
  if (!entries) {
    if (error) return error;
    if (progress) dvkProgressStep(progress, 100.0f);
    return 0;
  }
  int32_t replaced = 0;
  int rc = zpImageResampleAndReplace(page, entries, n, options, &replaced, outChanged);
  free(entries);
  // Set before rc is looked at, so images replaced ahead of an error or a cancel are still
  // reported.
  if (outReplaced) *outReplaced = replaced;
  if (rc == DVK_ERR_CANCEL) {
    dvkErrorClear();
    return 0;
  }
  return rc;
}

int zpPageResampleImages(DVKPage* page, const DVKImageOptimise* options, int32_t* outReplaced, ZPRect* outChanged,
                         DVKImageOptimiseStats* stats) {
  if (outReplaced) *outReplaced = 0;
  ZPPage* core = corePageOf(page);
  if (!core || !options) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPageResampleImages");
    return DVK_ERR_INVALID_ARG;
  }
  int32_t count = 0;
  ZPVisual** visuals = zpPageGetImageArray(core, &count, options->inlineImages);
  int rc = zpImagesResample(page, visuals, count, options, outReplaced, outChanged, stats);
  free(visuals);
  return rc;
}

// ---- Rendering -----------------------------------------------------------------------------------

int64_t zpRenderPictureBytes(float width, float height, int32_t resolution, int32_t pixelKind) {
  // 72 page units make an inch. A 612 x 792 page at 300 dpi has 2550 pixels across and 3300 rows:
  // 7650 bytes per row and 25,245,000 in all for kind 4, or 319 per row and 1,052,700 for kind 1.
  const double across = std::round(static_cast<double>(width) * resolution / 72.0);
  const double rows = std::round(static_cast<double>(height) * resolution / 72.0);
  double perRow;
  switch (pixelKind) {
    case 1: perRow = std::floor((across + 7) / 8); break;
    case 4: perRow = across * 3; break;
    case 5:
    case 6: perRow = across * 4; break;
    default: perRow = across; break;
  }
  // Computed in double so that a huge box cannot overflow; the cast to int64_t is made only below
  // 9.0e18, which fits.
  const double bytes = perRow * rows;
  // A hostile box may be of any size: what cannot be held counts as too large.
  return bytes >= 9.0e18 || !std::isfinite(bytes) ? INT64_MAX : static_cast<int64_t>(bytes);
}

// A box of 2000 x 2000 units with kind 4 at 300 dpi needs 208,316,667 bytes and at 240 dpi
// 133,346,667, both too many; 192 dpi needs 85,322,667 and is returned.
int32_t zpSafeRenderDPI(float width, float height, int32_t resolution, int32_t pixelKind) {
  if (resolution <= 0) return 1;
  const float w = std::round(width), h = std::round(height);
  int32_t res = resolution;
  for (;;) {
    if (zpRenderPictureBytes(w, h, res, pixelKind) < kSafeRenderBytes) return res;
    const auto next = static_cast<int32_t>(std::lround(res * 0.8));
    // From 2 down the product rounds back to the same value: a box too large even then (only a
    // hostile one is) gets the smallest resolution instead of an endless loop.
    if (next >= res || next < 1) return std::max(std::min(next, res), 1);
    res = next;
  }
}

int32_t zpPageSafeRenderDPI(DVKPage* page, int32_t resolution, int32_t pixelKind) {
  ZPPage* core = corePageOf(page);
  if (!core) return std::max(resolution, 1);
  ZPRect crop{};
  zpPageGetCropBox(core, &crop);
  // The corners of a PDF box may come in any order; without this the width or height could be
  // negative and the byte count meaningless.
  dvkRectNormalise(&crop);
  return zpSafeRenderDPI(crop.right - crop.left, crop.top - crop.bottom, resolution, pixelKind);
}

int zpPageRenderArea(Runway* run, DVKRenderArea* area, DVKImageOptimiseStats* stats, int32_t resolution) {
  (void)stats;  // nothing is skipped when a page area is drawn
  // The size comes either from a positive resolution or from a pixel width and height that are
  // both positive. When both kinds are given, the pixel size wins.
  if (!area || !area->page || !area->page->doc || (resolution <= 0 && (area->pixelWidth <= 0 || area->pixelHeight <= 0))) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPageRenderArea");
    return DVK_ERR_INVALID_ARG;
  }
  // Emptied once the arguments are accepted and filled in as the very last step, so a render that
  // fails leaves an empty path.
  area->path[0] = 0;
  DVKStyle* style = dvkStyleCreate();
  DVKPicStyle* pictures = style ? dvkPicStyleCreate() : nullptr;
  if (!pictures) {
    dvkStyleFree(style);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  // Once attached, the picture style is not freed separately; the exits below free just the style.
  dvkStyleSetPicStyle(style, pictures, 1);
  dvkPicStyleSetFlags(pictures, DVK_PICFMT_PNM);
  dvkPicStyleSetColourFormat(pictures, area->grey ? DVK_COLFMT_GREY : DVK_COLFMT_COLOUR);
  if (area->pixelWidth > 0 && area->pixelHeight > 0)
    dvkPicStyleSetResolution(pictures, static_cast<float>(area->pixelWidth), static_cast<float>(area->pixelHeight),
                             DVK_PICRES_PIXELS);
  else
    dvkPicStyleSetResolution(pictures, static_cast<float>(resolution), static_cast<float>(resolution), DVK_PICRES_DPI);

  // The renderer writes a portable anymap; the picture library turns it into the PNG file.
  char rendered[512];
  int rc = makeTempName(".pnm", rendered, sizeof rendered, "zpPageRenderArea");
  if (rc) {
    dvkStyleFree(style);
    return rc;
  }
  ZPRect zone = area->area;
  dvkRectNormalise(&zone);
  DVKRenderRecord record{};
  record.doc = area->page->doc;
  record.page = area->page;
  record.zone = &zone;
  record.style = style;
  record.path = rendered;
  record.progress = run ? runwayGetProgress(run) : nullptr;
  rc = dvkPageRenderZone(&record);
  dvkStyleFree(style);
  if (rc) {
    dropTempFile(rendered);
    return rc;
  }
  // The PNG file: in the output folder when one is given, else a temporary file.
  char out[512];
  if (area->outputFolder && *area->outputFolder) {
    // A name of its own in the folder: no picture already there is overwritten.
    int fd = -1;
    // For the first page the names tried are area1-1.png, area1-2.png and so on. A name already
    // taken moves on to the next; any other error, such as a missing folder, ends the search.
    for (int n = 1; fd < 0 && n <= 10000; n++) {
      snprintf(out, sizeof out, "%s/area%d-%d.png", area->outputFolder, area->page->index + 1, n);
      // O_EXCL makes the test and the creation one step, so two renders running at once cannot get
      // the same name. Mode 0600 keeps the picture readable by its owner alone.
      fd = open(out, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
      dropTempFile(rendered);
      DVKERR(DVK_ERR_CREATE_FAILED, zpGStrTr("%s: %s"), strerror(errno), area->outputFolder);
      return DVK_ERR_CREATE_FAILED;
    }
    // The empty file stays to hold the name, and the PNG is later written to the same path.
    close(fd);
  } else if ((rc = makeTempName(".png", out, sizeof out, "zpPageRenderArea")) != 0) {
    dropTempFile(rendered);
    return rc;
  }
  DVKPicture picture;
  rc = dvkPictureReadPnm(rendered, &picture);
  // The samples are in memory by now, or the read has failed; the anymap is not needed in either
  // case.
  dropTempFile(rendered);
  MagickWand* wand =
      rc ? nullptr : dvkWandFromSamples(picture.width, picture.height, picture.channels, picture.samples.data(), 1);
  if (!rc && !wand) rc = asResampleWandError();
  if (!rc) rc = zpWandWrite(wand, out, 0);
  zpWandClose(wand, wand ? 1 : 0);
  if (rc) {
    dropTempFile(out);
    return rc;
  }
  snprintf(area->path, sizeof area->path, "%s", out);
  return 0;
}

char* createRedactedImage(Runway* run, DVKPage* page, ZPVisual* visual, const char* outputFolder) {
  ZPPage* core = corePageOf(page);
  ZPImage* image = zpVisualGetImage(visual);
  if (!core || !image) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "createRedactedImage");
    return nullptr;
  }
  DVKRenderArea area{};
  area.page = core;
  area.area = visual->bbox;
  dvkRectNormalise(&area.area);
  area.outputFolder = outputFolder;
  area.pixelWidth = static_cast<int32_t>(image->width);
  area.pixelHeight = static_cast<int32_t>(image->height);
  // Brings any rotation into 0 to 359, negative ones too: -90 becomes 270 and 450 becomes 90.
  const int32_t turn = ((dvkPageGetRotation(page) % 360) + 360) % 360;
  // The area is rendered as the page is shown, so on a quarter turn an 800 x 600 image needs a 600
  // x 800 picture; the box is turned to match below.
  if (turn == 90 || turn == 270) std::swap(area.pixelWidth, area.pixelHeight);
  if (turn != 0) {
    dvkPageTransformRect(page, &area.area);
    dvkRectNormalise(&area.area);
  }
  area.grey = image->details && image->details->colourSpace.kind == ZP_CS_DEVICE_GRAY;
  // The image is drawn for the picture even while the redaction has it marked removed.
  const int8_t removed = visual->removed;
  visual->removed = 0;
  int rc = zpPageRenderArea(run, &area, nullptr, 0);
  // Put back before rc is tested, so a failed render cannot leave a removed image visible.
  visual->removed = removed;
  if (rc) return nullptr;
  // The document takes over the file here. If it cannot, the file is deleted, because nobody would
  // be left to do it.
  if (zpDocAddTempFile(core->doc, area.path) != 0) {
    dvkUnlink(area.path);
    return nullptr;
  }
  char* path = static_cast<char*>(dvkMalloc(strlen(area.path) + 1, "createRedactedImage fname"));
  if (path) memcpy(path, area.path, strlen(area.path) + 1);
  return path;
}

// ---- Images edited outside -----------------------------------------------------------------------

DVKBuffer* zpImagesExportForEdit(DVKPage* page, ZPVisual** visuals, int32_t count, int32_t* outCount) {
  if (outCount) *outCount = 0;
  ZPPage* core = corePageOf(page);
  if (!core || (count > 0 && !visuals)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpImagesExportForEdit");
    return nullptr;
  }
  DVKBuffer* out = dvkBufferCreateX();
  // Besides checking for failure, this call makes the page's content part, which the loop uses
  // without a test of its own.
  if (!out || !zpPageGetEditList(core, nullptr)) {
    dvkBufferFree(out);
    return nullptr;
  }
  int32_t handled = 0;
  for (int32_t i = 0; i < count; i++) {
    ZPVisual* v = visuals[i];
    int32_t n = 0;
    // Fetched again for each visual, because the append below can move the list's memory. It also
    // lets a visual given twice find the entry made the first time.
    ZPImageEditEntry* listed = zpPageGetEditEntries(core, &n);
    const ZPImageEditEntry* found = nullptr;
    for (int32_t j = 0; j < n && !found; j++)
      if (listed[j].visual == v) found = &listed[j];
    ZPImageEditEntry entry{};
    if (found) {
      // Copied by value, so the entry does not depend on the list staying where it is.
      entry = *found;
    } else {
      const bool jpeg = hasJpegSource(v);
      char path[512];
      int rc = makeTempName(jpeg ? ".jpg" : ".png", path, sizeof path, "zpImagesExportForEdit");
      if (!rc) rc = dvkImageExtractVisual(core, v, path, jpeg ? DVK_EXTRACT_JPEG : DVK_EXTRACT_PNG);
      int64_t time = 0;
      if (!rc && dvkFileModTime(path, &time) != 0) rc = dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
      if (rc) {
        if (path[0]) dropTempFile(path);
        break;
      }
      // The page's list owns the file from now on: it is deleted when the page record goes.
      platTempFileForget(path);
      entry.pageNumber = core->index;
      entry.visual = v;
      snprintf(entry.path, sizeof entry.path, "%s", path);
      entry.modTime = time;
      ZPPageContent* part = core->contentPart;  // made by zpPageGetEditList above
      if (dvkBufferAppend(part->editImages, &entry, sizeof entry) != 0) {
        // The file is on no list at this point, so it is deleted directly.
        dvkUnlink(path);
        break;
      }
      // The count goes up together with the buffer, and only after the append has succeeded;
      // readers of the list rely on the two agreeing.
      part->editImageCount++;
    }
    // If this fails, a newly exported file still belongs to the page's list and is found there the
    // next time.
    if (dvkBufferAppend(out, &entry, sizeof entry) != 0) break;
    handled++;
  }
  // NULL stands for a failure on the first image. A count of 0 gives an empty buffer instead.
  if (handled == 0 && count > 0) {
    dvkBufferFree(out);
    return nullptr;
  }
  if (outCount) *outCount = handled;
  return out;
}
