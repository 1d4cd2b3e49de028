// tvtool signature-image and place-signature: a hand-written signature image made from a picture
// on a template PDF, and such an image placed on a page as the window's Edit > Signature places it.
//
//   tvtool signature-image PICTURE TEMPLATE OUT
//   tvtool place-signature IN OUT PAGE SIGNATURE --label L [--matrix A,B,C,D]
//
// place-signature prints "signature: X Y W H" (the placed group's box), then the saved document.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "content/pictures/zpinsertimage.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect_transform.h"
#include "runtime/diag.h"
#include "runtime/zpmatrix.h"

#include "tools/tvtool/tvtool.h"

namespace {

bool parseMatrix(const char* text, ZPMatrix* out) {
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
  if (p != end) return false;
  *out = ZPMatrix{v[0], v[1], v[2], v[3], 0, 0};
  return true;
}

std::string number(float x) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 2);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

int signatureImage(TvArgs& args) {
  EngineScope engine;
  if (zpImageFileToPDF(args.positional[0], args.positional[1], args.positional[2]) != 0) return tvtoolError();
  printf("written: %s\n", args.positional[2]);
  return 0;
}

int placeSignature(TvArgs& args) {
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &pageNumber)) return 2;
  const char* signature = args.positional[3];
  const char* label = args.value("label");
  if (!label || !*label) return tvtoolUsageError(args.command, "--label is needed: it marks the placed signature");
  ZPMatrix matrix{1, 0, 0, 1, 0, 0};
  if (const char* text = args.value("matrix"); text && !parseMatrix(text, &matrix))
    return tvtoolUsageError(args.command, "--matrix '%s' is not A,B,C,D", text);
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) -> int {
    if (pageNumber > doc->pageCount) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "page %d of a document of %d pages", pageNumber, doc->pageCount);
      return DVK_ERR_OUT_OF_RANGE;
    }
    // The whole page is the part of it that shows.
    ZPRect target{};
    if (ZPPage* page = zpDocGetPage(doc, pageNumber - 1)) {
      zpPageGetCropBox(page, &target);
      zpPageRelease(page);
    }
    ZPRect placed{};
    const int rc = zpPageInsertSignature(doc, pageNumber - 1, signature, label, &matrix, &target, nullptr, &placed);
    if (!rc)
      printf("signature: %s %s %s %s\n", number(placed.left).c_str(), number(placed.bottom).c_str(),
             number(placed.right - placed.left).c_str(), number(placed.top - placed.bottom).c_str());
    return rc;
  });
}

TvCommandRegistration imageRegistration({
    "signature-image", "PICTURE TEMPLATE OUT", "make a hand-written signature image from a picture",
    "The picture (JPEG, PNG, TIFF, BMP) goes on the first page of the template PDF, fitted into its\n"
    "crop box, which then becomes the picture's box; the result is written as OUT.\n",
    {"PICTURE", "TEMPLATE", "OUT"}, 3, 3, {}, true, signatureImage});

TvCommandRegistration placeRegistration({
    "place-signature", "IN OUT PAGE SIGNATURE --label L [--matrix A,B,C,D]",
    "place a hand-written signature image on a page and save",
    "The first page of the PDF SIGNATURE goes on PAGE (from 1) as a Signature group whose\n"
    "SignatureID is L, turned and scaled by A,B,C,D (the placement its text file keeps; identity when\n"
    "not given) about its corner and centred on the page. Prints 'signature: X Y W H', its box.\n",
    {"IN", "OUT", "PAGE", "SIGNATURE"}, 4, 4, {{"label", 1, nullptr}, {"matrix", 1, nullptr}}, true,
    placeSignature});

}  // namespace
