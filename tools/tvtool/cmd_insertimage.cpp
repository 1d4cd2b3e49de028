// tvtool insert-image: a picture file (JPEG, PNG, TIFF, BMP, GIF, or a PDF file's first page) put on
// a page as the editor inserts it, or in place of one of the page's images, and the document saved.
//
//   tvtool insert-image IN OUT PAGE PICTURE [--box X,Y,W,H] [--mode natural|fill|fit|stretch]
//                       [--align VH] [--replace N] [--no-clip]
//
// Prints "placed: X Y W H" (the new image's box on the page), then the saved document.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "content/zpimage.h"
#include "content/pictures/zpinsertimage.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

// "X,Y,W,H" as a rectangle; false when it is not four numbers with a positive width and height.
bool parseBox(const char* text, ZPRect* out) {
  float v[4] = {};
  const char* p = text;
  const char* end = text + strlen(text);
  for (int i = 0; i < 4; i++) {
    auto [next, ec] = std::from_chars(p, end, v[i]);
    if (ec != std::errc()) return false;
    p = next;
    if (i < 3) {
      if (p == end || *p != ',') return false;
      p++;
    }
  }
  if (p != end || !(v[2] > 0) || !(v[3] > 0)) return false;
  *out = ZPRect{v[1] + v[3], v[0], v[1], v[0] + v[2]};
  return true;
}

std::string number(float x) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 2);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

}  // namespace

int tvtoolInsertImage(TvArgs& args) {
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &pageNumber)) return 2;
  const char* picture = args.positional[3];
  ZPRect box{};
  const char* boxText = args.value("box");
  if (boxText && !parseBox(boxText, &box))
    return tvtoolUsageError(args.command, "--box '%s' is not X,Y,W,H with a positive width and height", boxText);
  static const char* const kModes[] = {"natural", "fill", "fit", "stretch"};
  int mode = 2;
  if (const char* text = args.value("mode")) {
    mode = -1;
    for (int i = 0; i < 4; i++)
      if (strcmp(text, kModes[i]) == 0) mode = i;
    if (mode < 0) return tvtoolUsageError(args.command, "--mode '%s' is none of natural, fill, fit, stretch", text);
  }
  uint8_t alignV = 'M', alignH = 'C';
  if (const char* text = args.value("align")) {
    if (strlen(text) != 2 || !strchr("TMB", text[0]) || !strchr("LCR", text[1]))
      return tvtoolUsageError(args.command, "--align '%s' is not one of T, M, B followed by one of L, C, R", text);
    alignV = static_cast<uint8_t>(text[0]);
    alignH = static_cast<uint8_t>(text[1]);
  }
  int32_t replace = 0;
  if (const char* text = args.value("replace")) {
    if (!tvtoolParseInt(text, 1, INT32_MAX, &replace))
      return tvtoolUsageError(args.command, "--replace '%s' is not an image number from 1", text);
    if (boxText) return tvtoolUsageError(args.command, "--box and --replace do not go together");
  }

  ZPRect placed{};
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) -> int {
    if (pageNumber > doc->pageCount) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "page %d of a document of %d pages", pageNumber, doc->pageCount);
      return DVK_ERR_OUT_OF_RANGE;
    }
    ZPImageInsert request{};
    request.doc = doc;
    request.pageIndex = static_cast<uint32_t>(pageNumber - 1);
    request.path = picture;
    request.scaleMode = static_cast<uint8_t>(mode);
    request.alignV = alignV;
    request.alignH = alignH;
    request.noClip = args.has("no-clip") ? 1 : 0;
    request.changedArea = &placed;
    if (boxText) {
      request.placementRect = &box;
      request.inRect = 1;
    }
    ZPPage* page = nullptr;
    if (replace) {
      page = zpDocGetPage(doc, pageNumber - 1);
      if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
      int status = 0;
      zpPageGetVisList(page, &status);
      int32_t count = 0;
      ZPVisual** images = status ? nullptr : zpPageGetImageArray(page, &count, 0);
      if (replace > count) {
        free(images);
        zpPageRelease(page);
        if (status) return status;
        DVKERR(DVK_ERR_OUT_OF_RANGE, "page %d has %d images, not %d", pageNumber, count, replace);
        return DVK_ERR_OUT_OF_RANGE;
      }
      request.visual = images[replace - 1];
      free(images);
    }
    int rc = zpImageInsert(&request);
    if (!rc && request.result) {
      placed = request.result->bbox;
    } else if (!rc && replace) {
      placed = ZPRect{};  // a PDF page in place of the image: its box is the changed area
    }
    zpPageRelease(page);
    if (!rc) {
      printf("placed: %s %s %s %s\n", number(placed.left).c_str(), number(placed.bottom).c_str(),
             number(placed.right - placed.left).c_str(), number(placed.top - placed.bottom).c_str());
    }
    return rc;
  });
}
