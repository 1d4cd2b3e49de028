/*
 * Writes single pictures to files and answers the macros that name them. dvkPicWriteFile is the
 * centre: it works out the pixel size, expands the name template into a plain file name, then
 * either renders a region of the page or converts the picture's own image. Macros find their
 * picture through the run's document, its current page and that page's current picture, so the
 * expanding functions set this state and put it back afterwards. registerImageMacros has to be
 * called for a run before IMAGE_NUM, IMAGE_TAG and IMAGE_XID resolve through this code.
 */
#include "export/dvkpicoutput.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/dvkanalyse.h"
#include "analysis/dvkdisplay.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkpicstyle.h"
#include "analysis/runway.h"
#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "export/dvknozzle.h"
#include "export/dvkoutput.h"
#include "export/dvkpagerender.h"
#include "export/dvkstyle.h"
#include "macros/dvkmacroargs.h"
#include "macros/dvkrunwaymacros.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "render/picexport.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"
#include "runtime/zpmatrix.h"

namespace {

// Above zero while pictureFileName expands a template; imageTagPlain then leaves out the markup
// escaping. Being thread-local, it does not affect markup written by another thread at the same
// time.
thread_local int nameExpansion = 0;

// The placed size of the picture on the page in points (the lengths of the placement's unit
// vectors), 0 when it has none.
void placedSize(const DVKImage* picture, float* width, float* height) {
  *width = *height = 0;
  // The matrix gives the true side lengths of a rotated image, where a bounding box would be too
  // large. A region has no matrix and is measured by its rectangle.
  if (picture->visual) {
    zpMatrixGetScale(width, height, &picture->placement);
  } else {
    ZPRect r = picture->region;
    dvkRectNormalise(&r);
    *width = r.right - r.left;
    *height = r.top - r.bottom;
  }
}

// Cuts text to at most limit bytes at a whole UTF-8 character.
std::string cutUtf8(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  // text[n] is the first byte to be dropped. While it is a continuation byte (binary 10xxxxxx) the
  // cut would split a character, so it moves back. With "aé" (3 bytes) and limit 2, text[2] is a
  // continuation byte and n drops to 1, leaving "a".
  size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) n--;
  return text.substr(0, n);
}

DVKDoc* docOf(const DVKItemHeader* item) { return item && item->page ? item->page->document : nullptr; }

}  // namespace

bool dvkPicNameExpansion() { return nameExpansion > 0; }

// The results are left untouched when no usable size comes out, so the caller has to preset them;
// dvkPicWriteFile starts with 0, 0 and 72 and takes the zeros as a sign to use the picture's own
// pixels.
void dvkPicStyleComputeSize(const DVKPicStyle* picStyle, const DVKImage* picture, int32_t* width, int32_t* height,
                            int32_t* resolution) {
  if (!picture || !width || !height || !resolution) return;
  float placedW = 0, placedH = 0;
  placedSize(picture, &placedW, &placedH);
  if (placedW <= 0 || placedH <= 0) return;
  const double W = picture->pixelWidth, H = picture->pixelHeight;
  // The resolution at which the picture sits on the page, per axis: 600 pixels across 144 points
  // give 300 dots per inch.
  const double Rx = W / placedW * 72.0, Ry = H / placedH * 72.0;
  if (Rx <= 0 || Ry <= 0 || W <= 0 || H <= 0) return;
  const int32_t mode = picStyle ? picStyle->mode : 0;
  const double V1 = picStyle ? picStyle->resolutionX : 0, V2 = picStyle ? picStyle->resolutionY : 0;
  // A size that comes out of range (a negative or huge value in the style) is no picture.
  auto inRange = [](double w, double h) { return w >= 1 && h >= 1 && w <= 1e6 && h <= 1e6; };
  // Each axis is scaled by its own resolution, so both end at V1. 600 pixels at 300 dots per inch
  // with V1 = 150 become 300. Without a positive V1 the picture's own size at the end applies.
  if (mode == 4 && V1 > 0) {
    const double w = std::trunc(W * V1 / Rx), h = std::trunc(H * V1 / Ry);
    if (!inRange(w, h)) return;
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    *resolution = static_cast<int32_t>(V1);
    return;
  }
  // With both values zero nothing is asked for, and the picture keeps its own size.
  if ((mode == 1 || mode == 2 || mode == 3) && (V1 != 0 || V2 != 0)) {
    double w = 0, h = 0;
    // Exact pixels. A side given as 0 follows from the other by the picture's proportions: 600 x
    // 400 with V1 = 300 and V2 = 0 gives a height of 400 / (600 / 300) = 200.
    if (mode == 1) {
      w = std::trunc(V1);
      h = std::trunc(V2);
      if (w == 0) w = std::trunc(W / (H / V2));
      else if (h == 0) h = std::trunc(H / (W / V1));
    } else if (mode == 3) {
      // Percentages, where a missing one takes the other's value: 50 and 0 halve both sides.
      // Adding 0.5 before the cut rounds to the nearest pixel.
      double p1 = V1 / 100.0, p2 = V2 / 100.0;
      if (p1 == 0) p1 = p2;
      if (p2 == 0) p2 = p1;
      h = std::trunc(p2 * H + 0.5);
      w = std::trunc(p1 * W + 0.5);
    } else {
      // Upper bounds. A zero bound, or one larger than the picture, gives factor 1, so nothing is
      // enlarged. The smaller factor serves both sides to keep the proportions: 600 x 400 within
      // 300 x 300 has factors 0.5 and 0.75 and becomes 300 x 200.
      const double s1 = (V1 == 0 || V1 > W) ? 1.0 : V1 / W;
      const double s2 = (V2 == 0 || V2 > H) ? 1.0 : V2 / H;
      const double s = s1 < s2 ? s1 : s2;
      h = std::trunc(s * H + 0.5);
      w = std::trunc(s * W + 0.5);
    }
    // The resolution reported below is the mean of both axes after scaling. A 600 x 400 picture at
    // 300 dots per inch brought to 300 x 200 gives (150 + 150) * 0.5 + 0.5, cut to 150.
    if (!inRange(w, h)) return;
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    *resolution = static_cast<int32_t>(std::min((h / H * Ry + w / W * Rx) * 0.5 + 0.5, 1e6));
    return;
  }
  if (!inRange(W, H)) return;
  *width = static_cast<int32_t>(std::lround(W));
  *height = static_cast<int32_t>(std::lround(H));
  *resolution = static_cast<int32_t>(std::min((Rx + Ry) * 0.5 + 0.5, 1e6));
}

// With several format bits set the first match wins. A missing style gives "png" here but an empty
// text in dvkPicStyleFileExtension.
const char* dvkPicStyleGetExtension(const DVKPicStyle* picStyle) {
  const uint32_t flags = picStyle ? picStyle->flags : 0;
  if (flags & DVK_PICOUT_JPEG) return "jpeg";
  if (flags & DVK_PICOUT_TIFF) return "tiff";
  if (flags & DVK_PICOUT_PNG) return "png";
  if (flags & DVK_PICOUT_BMP) return "bmp";
  return "png";
}

const char* dvkPicStyleFileExtension(const DVKPicStyle* picStyle) {
  const uint32_t flags = picStyle ? picStyle->flags : 0;
  if (flags & DVK_PICOUT_JPEG) return ".jpg";
  if (flags & 0x2) return ".eps";
  if (flags & DVK_PICOUT_TIFF) return ".tif";
  if (flags & DVK_PICOUT_PNG) return ".png";
  if (flags & DVK_PICOUT_BMP) return ".bmp";
  return "";
}

// The style made here is attached at once, so later calls return the same one and the caller must
// not free it.
DVKPicStyle* dvkPicStyleForOutput(DVKStyle* style) {
  if (!style) return nullptr;
  if (DVKPicStyle* own = dvkStyleGetPicStyle(style)) return own;
  DVKPicStyle* made = dvkPicStyleCreate();
  if (!made) return nullptr;
  made->flags = DVK_PICOUT_PNG;
  dvkStyleSetPicStyle(style, made, 1);
  return made;
}

ichar* dvkPicExpandText(DVKImage* picture, DVKStyle* style, const ichar* text, int64_t* length) {
  if (length) *length = 0;
  // A missing text is told apart by the length -1; bad arguments leave the length at 0.
  if (!text) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s", zpGStrTr("No valid text to parse"));
    if (length) *length = -1;
    return nullptr;
  }
  DVKPage* page = picture ? picture->hdr.page : nullptr;
  DVKDoc* doc = page ? page->document : nullptr;
  if (!doc || !style) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkPicExpandText");
    return nullptr;
  }
  Runway* runway = doc->runway;
  // The macros read all of this from the run, so it is saved first. No return may be added between
  // here and the restoring lines, or the rest of the export would go on with this picture's style
  // and page.
  DVKStyle* savedStyle = runwayGetStyle(runway);
  DVKDoc* savedDoc = runwayGetDoc(runway);
  const int32_t savedPage = doc->currentPage;
  DVKImage* savedPicture = page->currentPicture;
  const ZPRect savedBox = page->currentZoneBox;
  // currentPicture reads this field, which is how the IMAGE macros learn which picture is meant.
  page->currentPicture = picture;
  page->currentZoneBox = picture->hdr.box;
  doc->currentPage = page->pageIndex;
  runwaySetStyle(runway, style);
  runwaySetDoc(runway, doc);
  runwaySetSchemeScan(runway, 0);
  ichar* out = expandMacroText(doc, dvkStyleGetOutputMap(style), text, length);
  page->currentPicture = savedPicture;
  page->currentZoneBox = savedBox;
  doc->currentPage = savedPage;
  runwaySetStyle(runway, savedStyle);
  runwaySetDoc(runway, savedDoc);
  return out;
}

ichar* dvkDitemExpandText(DVKItemHeader* item, DVKStyle* style, const char* text, int64_t* length) {
  if (length) *length = 0;
  if (!text) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s", zpGStrTr("No valid text to parse"));
    if (length) *length = -1;
    return nullptr;
  }
  ichar* wide = utf8toistrAlloc(text);
  if (!wide) return nullptr;
  ichar* out = nullptr;
  // The cast relies on the kind: an item marked DITEM_PICTURE is the header of a whole DVKImage.
  if (item && item->kind == DITEM_PICTURE) {
    out = dvkPicExpandText(reinterpret_cast<DVKImage*>(item), style, wide, length);
  } else {
    DVKDoc* doc = docOf(item);
    if (!doc || !style) {
      DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkDitemExpandText");
    } else {
      Runway* runway = doc->runway;
      DVKStyle* savedStyle = runwayGetStyle(runway);
      const int32_t savedPage = doc->currentPage;
      // Other items have no picture to offer, so only the box, page and style are switched for the
      // expansion.
      const ZPRect savedBox = item->page->currentZoneBox;
      item->page->currentZoneBox = item->box;
      doc->currentPage = item->page->pageIndex;
      runwaySetStyle(runway, style);
      runwaySetSchemeScan(runway, 0);
      out = expandMacroText(doc, dvkStyleGetOutputMap(style), wide, length);
      item->page->currentZoneBox = savedBox;
      doc->currentPage = savedPage;
      runwaySetStyle(runway, savedStyle);
    }
  }
  free(wide);
  return out;
}

// Works byte by byte. Since bytes from 0x80 up are not refused, accented letters in valid UTF-8
// survive, while a slash cannot lead out of the folder: "a/b:c.png" becomes "a_b_c.png".
std::string dvkPicSafeFileName(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (unsigned char c : name) {
    const bool refused = c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
                         c == '"' || c == '<' || c == '>' || c == '|';
    out.push_back(refused ? '_' : static_cast<char>(c));
  }
  // A name that is not valid UTF-8 keeps its ASCII only.
  if (!dvkIsValidUTF8(out.c_str()))
    for (char& c : out)
      if (static_cast<unsigned char>(c) >= 0x80) c = '_';
  // Has to come before the next line, which reads the first character.
  if (out.empty()) out = "picture";
  // Keeps the file from being hidden and turns ".." into "_.".
  if (out[0] == '.') out[0] = '_';
  constexpr size_t kLimit = 200;
  if (out.size() > kLimit) {
    const size_t dot = out.rfind('.');
    // An ending of up to 10 bytes, dot included, is kept and the stem gives way: 250 bytes ending
    // in ".jpeg" become a 195-byte stem plus those 5 bytes. A longer ending is treated as part of
    // the name.
    const std::string ext = dot != std::string::npos && out.size() - dot <= 10 ? out.substr(dot) : "";
    out = cutUtf8(out.substr(0, out.size() - ext.size()), kLimit - ext.size()) + ext;
  }
  return out;
}

bool dvkPicIsWritten(const DVKImage* picture, const DVKPicStyle* picStyle) {
  if (!picture || (picture->hdr.flags & DVK_IMAGE_FLAG_DROPPED)) return false;
  const DVKPage* page = picture->hdr.page;
  if (page) {
    ZPRect box = picture->hdr.box, crop = page->cropBox;
    dvkRectNormalise(&box);
    dvkRectNormalise(&crop);
    // An empty crop box excludes nothing; otherwise a partial overlap is enough for the picture to
    // be written.
    if (crop.right > crop.left && crop.top > crop.bottom && !dvkRectIntersects(&box, &crop)) return false;
  }
  // Without a picture style the smallest size is 2 x 2 pixels.
  const uint32_t minW = picStyle ? static_cast<uint32_t>(picStyle->minWidth) : 2u;
  const uint32_t minH = picStyle ? static_cast<uint32_t>(picStyle->minHeight) : 2u;
  return static_cast<uint32_t>(picture->pixelWidth) >= minW && static_cast<uint32_t>(picture->pixelHeight) >= minH;
}

namespace {

// The template expanded for the picture and made one plain file name; the name recorded in the
// run's list and the full path in *full. 0 or the error.
int pictureFileName(DVKImage* picture, DVKStyle* style, const char* folder, const char* nameTemplate,
                    std::string* full) {
  ichar* wide = utf8toistrAlloc(nameTemplate);
  if (!wide) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Raised for the expansion alone and lowered before the first return after it, so an error
  // cannot leave it raised.
  nameExpansion++;
  int64_t length = 0;
  ichar* expanded = dvkPicExpandText(picture, style, wide, &length);
  nameExpansion--;
  free(wide);
  if (!expanded) return dvkErrorCodeOr(DVK_ERR_SYNTAX);
  char* name8 = istrtoUTF8Alloc(expanded);
  free(expanded);
  if (!name8) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Cleaned after the expansion, because the macros can bring in slashes and other refused
  // characters from the document.
  const std::string name = dvkPicSafeFileName(name8);
  free(name8);
  std::string dir = folder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  *full = dir.empty() ? name : dir + "/" + name;
  // Leaves room for the closing zero in a 4096-byte path buffer, such as the one in
  // orvaloFinishMultiPageTiff.
  if (full->size() >= 4096) {
    DVKERR(DVK_ERR_BAD_FILENAME, "%s", zpGStrTr("Picture file name too long"));
    return DVK_ERR_BAD_FILENAME;
  }
  // The name enters the run's list before the file is written, so a write that fails afterwards
  // leaves it listed. The caller has already checked page and document.
  return runwayAddImageName(picture->hdr.page->document->runway, name.c_str());
}

// A rendered region of the page drawn into the file at width x height pixels.
int renderRegion(DVKImage* picture, DVKPicStyle* picStyle, const std::string& path, int32_t width,
                 int32_t height) {
  DVKPage* page = picture->hdr.page;
  // The copy carries the style's own image list (a TIFF file of several pages being written) and
  // hands it back, as the render left it.
  DVKPicStyle sized = *picStyle;
  // Only one style may hold the list during the render, which can create, extend or replace it.
  picStyle->imageList = nullptr;
  picStyle->freeImageList = nullptr;
  // The final size is known already, so it is requested as exact pixels and the style's own mode
  // is not applied a second time.
  sized.mode = DVK_PICRES_PIXELS;
  sized.resolutionX = static_cast<float>(width);
  sized.resolutionY = static_cast<float>(height);
  DVKStyle* render = dvkStyleCreate();
  if (!render) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  dvkStyleSetPicStyle(render, &sized, 0);
  ZPRect zone = picture->region;
  dvkRectNormalise(&zone);
  const DVKRenderRecord record{dvkDocGetZPDoc(page->document), page->corePage, &zone, render, path.c_str(),
                               runwayGetProgress(page->document->runway), 0, 0, 0};
  const int rc = dvkPageRenderZone(&record);
  // Taken back whatever the result, so that pages already in the file are not lost to the style.
  picStyle->imageList = sized.imageList;
  picStyle->freeImageList = sized.freeImageList;
  // The copy lives on this function's stack, so it is detached before the temporary style is
  // freed.
  dvkStyleSetPicStyle(render, nullptr, 0);
  dvkStyleFree(render);
  return rc;
}

}  // namespace

// Success does not always mean a file: a picture without pixels, or a region that is not to be
// written, returns 0 with an empty path.
int dvkPicWriteFile(DVKImage* picture, DVKStyle* style, const char* folder, const char* nameTemplate, char* path,
                    size_t size) {
  if (path && size) *path = 0;
  if (!picture || !style || !folder || !nameTemplate) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkPicWriteFile");
    return DVK_ERR_INVALID_ARG;
  }
  if (picture->pixelWidth <= 0 || picture->pixelHeight <= 0) return 0;
  DVKPage* page = picture->hdr.page;
  DVKDoc* doc = page ? page->document : nullptr;
  const bool region = !picture->visual;
  if (region) {
    const uint32_t features = doc ? doc->features : 0;
    // A region is written when the document has Illustrations or when its user-box flag is set;
    // pictures with a visual do not need either.
    if (!(features & DVK_FEATURE_ILLUSTRATIONS) && !(picture->hdr.flags & DVK_IMAGE_FLAG_USER_BOX)) return 0;
  }
  if (!doc || !page->corePage) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkPicWriteFile");
    return DVK_ERR_INVALID_ARG;
  }
  DVKPicStyle* picStyle = dvkPicStyleForOutput(style);
  if (!picStyle) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int32_t width = 0, height = 0, resolution = 72;
  dvkPicStyleComputeSize(picStyle, picture, &width, &height, &resolution);
  // No size could be worked out, so the picture's own pixels are used and the resolution stays at
  // 72 unless it was set.
  if (width <= 0 || height <= 0) {
    width = picture->pixelWidth;
    height = picture->pixelHeight;
  }
  const uint32_t formats = picStyle->flags & (DVK_PICOUT_JPEG | DVK_PICOUT_TIFF | DVK_PICOUT_BMP | DVK_PICOUT_PNG);
  // Tested before the name is made, so an unusable style adds nothing to the run's list of names.
  if (!formats) {
    DVKERR(19, "%s", zpGStrTr("Unknown image output format specified"));
    return 19;
  }
  std::string full;
  if (int rc = pictureFileName(picture, style, folder, nameTemplate, &full)) return rc;
  Runway* runway = doc->runway;
  int rc = 0;
  if (region) {
    // The renderer is given the path and the pixel size only; the computed resolution serves just
    // the other branch.
    rc = renderRegion(picture, picStyle, full, width, height);
  } else {
    DVKPicInfo* info = dvkPicInfoCreate(page->corePage, picture->visual, 1);
    if (!info) return dvkErrorCodeOr(DVK_ERR_INVALID_IMAGE);
    DVKPicWriteOptions options;
    options.flags = picStyle->flags;
    options.quality = picStyle->quality;
    options.noAlpha = picStyle->formatParam ? 1 : 0;
    rc = dvkPicWrite(page->corePage, info, &options, full.c_str(), width, height, resolution,
                     runwayGetProgress(runway), 0);
    dvkPicInfoFree(info);
  }
  if (rc) return dvkErrorCodeOr(rc);
  if (path && size) snprintf(path, size, "%s", full.c_str());
  return 0;
}

int dvkPicGetRegion(const DVKImage* picture, ZPRect* box) {
  if (!picture || !box) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkPicGetRegion");
    return DVK_ERR_INVALID_ARG;
  }
  *box = picture->region;
  dvkRectNormalise(box);
  return 0;
}

uint32_t dvkDitemGetFlags(const DVKItemHeader* item) { return item ? item->flags : 0; }

// Finds the first picture in list order whose region lies wholly inside the box, not one that
// merely touches it. The tolerance absorbs rounding: with a left edge of 100, a picture starting
// at 99.95 still matches and one at 99.8 does not.
DVKImage* dvkPageFindPicByRect(DVKPage* page, const ZPRect* box) {
  if (!page || !box) return nullptr;
  ZPRect outer = *box;
  dvkRectNormalise(&outer);
  constexpr float kTol = 0.1f;
  int32_t guard = 0;
  for (DVKImage* p = page->images; p && guard < 1000000; p = p->nextImage, guard++) {
    ZPRect r = p->region;
    dvkRectNormalise(&r);
    if (r.left >= outer.left - kTol && r.right <= outer.right + kTol && r.bottom >= outer.bottom - kTol &&
        r.top <= outer.top + kTol)
      return p;
  }
  return nullptr;
}

// ---- IMAGE_NUM, IMAGE_TAG, IMAGE_XID -------------------------------------------------------------

namespace {

DVKImage* currentPicture(Runway* runway) {
  DVKDoc* doc = runwayGetDoc(runway);
  // The page number indexes the array directly below, so it has to be checked first.
  if (!doc || !doc->pages || !dvkDocHasPage(doc, doc->currentPage)) return nullptr;
  DVKPage* page = doc->pages[doc->currentPage];
  return page ? page->currentPicture : nullptr;
}

int imageCommon(Runway* runway, ichar** pos, ichar* end) {
  if (!runway) return macroFail(DVK_ERR_NOT_IN_SCOPE, "NULL Runway pointer passed to imageNumberGen", false);
  // Asks for at least 12 free characters before any of the three macros does its work.
  if (end - *pos <= 11) return macroNoRoom("");
  return 0;
}

int imageNumMatch(const ichar* name, void*) { return istrcmpc(name, "IMAGE_NUM") == 0; }
int imageTagMatch(const ichar* name, void*) { return istrcmpc(name, "IMAGE_TAG") == 0; }
int imageXidMatch(const ichar* name, void*) { return istrcmpc(name, "IMAGE_XID") == 0; }

int imageNumPlain(ichar** pos, ichar* end, void* user) {
  auto* runway = static_cast<Runway*>(user);
  if (int rc = imageCommon(runway, pos, end)) return rc;
  DVKImage* picture = currentPicture(runway);
  // A region picture has no image behind it, so the macro fails for it instead of giving a number.
  if (!picture || !picture->visual || !zpVisualIsImage(picture->visual))
    return macroFail(DVK_ERR_NOT_IN_SCOPE, "image missing from imageNumberGen", false);
  char text[16];
  // At least two digits: 7 gives "07" and 123 stays "123".
  snprintf(text, sizeof text, "%02d", static_cast<int>(zpVisualGetIndex(picture->visual)));
  int rc = macroWriteC(pos, end, text, 0);
  if (!rc) dvkErrorClear();
  return rc;
}

int imageTagPlain(ichar** pos, ichar* end, void* user) {
  auto* runway = static_cast<Runway*>(user);
  if (int rc = imageCommon(runway, pos, end)) return rc;
  DVKImage* picture = currentPicture(runway);
  if (!picture || !picture->visual || !zpVisualIsImage(picture->visual))
    return macroFail(DVK_ERR_NOT_IN_SCOPE, "image missing from imageNumberGen", false);
  const char* name = zpImageGetName(picture->visual, 0);
  // An unnamed image is called "Image"; a long name is cut to 511 bytes at a whole character.
  std::string text = name && *name ? cutUtf8(name, 511) : "Image";
  // The name is the document's: escaped for the markup unless a file name is being made.
  ichar* wide = utf8toistrAlloc(text.c_str());
  if (!wide) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ichar* shown = wide;
  // The escaping follows the markup of the topmost nozzle, where the text is headed. Without a
  // nozzle the name is written as it is.
  if (!dvkPicNameExpansion() && runway->nozzleTop >= 0 && runway->nozzles[runway->nozzleTop])
    shown = dvkMarkupEscape(runway->nozzles[runway->nozzleTop]->markup, wide);
  int rc = shown ? macroWrite(pos, end, shown, istrlen(shown), static_cast<int64_t>(istrlen(shown)))
                 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Without escaping both pointers are the same block, which must be freed only once.
  if (shown != wide) free(shown);
  free(wide);
  if (!rc) dvkErrorClear();
  return rc;
}

int imageXidPlain(ichar** pos, ichar* end, void* user) {
  auto* runway = static_cast<Runway*>(user);
  if (int rc = imageCommon(runway, pos, end)) return rc;
  DVKImage* picture = currentPicture(runway);
  // Stays 0 when there is no image or its stream has no dictionary; unlike the other two macros,
  // this one then writes "0" and does not fail.
  uint32_t number = 0;
  if (picture && picture->visual && zpVisualIsImage(picture->visual)) {
    const auto* shown = reinterpret_cast<const ZPImageVisual*>(picture->visual);
    // The shift drops the low ten bits of the identifier: 12298 gives 12.
    if (shown->xobjectStream && shown->xobjectStream->dict) number = zpDictGetID(shown->xobjectStream->dict) >> 10;
  }
  char text[16];
  snprintf(text, sizeof text, "%u", number);
  int rc = macroWriteC(pos, end, text, 0);
  if (!rc) dvkErrorClear();
  return rc;
}

}  // namespace

int registerImageMacros(Runway* runway) {
  Srep* engine = runwayGetSrep(runway);
  if (!engine) return macroFail(DVK_ERR_INVALID_ARG, "registerImageMacros", false);
  int first = 0;
  const struct {
    DVKMacroMatchFn match;
    DVKMacroPlainFn plain;
  } targets[] = {{imageNumMatch, imageNumPlain}, {imageTagMatch, imageTagPlain}, {imageXidMatch, imageXidPlain}};
  for (const auto& t : targets) {
    // The run itself is handed over as the macros' user pointer, so it has to outlive their use by
    // the engine.
    int rc = macroAddTarget(engine, t.match, t.plain, nullptr, runway, 0);
    // A failure does not stop the others from being added; the first error is the one returned.
    if (rc && !first) first = rc;
  }
  return first;
}
