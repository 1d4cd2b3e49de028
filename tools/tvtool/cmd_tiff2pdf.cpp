// tvtool tiff2pdf IN.tif OUT.pdf: each page of the TIFF as one PDF page showing its picture.
// tvtool pal2rgb IN.tif OUT.tif: an 8-bit palette TIFF as an 8-bit RGB TIFF.
#include "render/dvkimagestream.h"
#include "render/dvktiff2pdf.h"
#include "runtime/diag.h"
#include "tools/tvtool/tvtool.h"

int tvtoolTiff2Pdf(TvArgs& args) {
  dvkErrorClear();
  if (dvkTIFFToPDF(args.positional[0], args.positional[1]) != 0) return tvtoolError();
  return 0;
}

int tvtoolPal2Rgb(TvArgs& args) {
  dvkErrorClear();
  int result = dvkPaletteTIFFToRGB(args.positional[0], args.positional[1]);
  // The conversion answers a code only; the library's own message, when there is one, stays.
  if (result == -1 && dvkErrorGetCode() == 0)
    DVKERR(DVK_ERR_PICTURE_UNSUPPORTED, "%s is no readable 8-bit palette TIFF", args.positional[0]);
  if (result == -2 && dvkErrorGetCode() == 0) DVKERR(DVK_ERR_WRITE_FAILED, "%s cannot be written", args.positional[1]);
  return result == 0 ? 0 : tvtoolError();
}
