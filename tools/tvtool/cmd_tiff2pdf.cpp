// tvtool tiff2pdf IN.tif OUT.pdf: each page of the TIFF as one PDF page showing its picture.
// tvtool pal2rgb IN.tif OUT.tif: an 8-bit palette TIFF as an 8-bit RGB TIFF.
#include <cstdio>

#include "render/dvktiff2pdf.h"
#include "runtime/diag.h"
#include "tools/tvtool/tvtool.h"

int tvtoolTiff2Pdf(TvArgs& args) {
  dvkErrorClear();
  if (dvkTIFFToPDF(args.positional[0], args.positional[1]) != 0) return tvtoolError();
  return 0;
}

int tvtoolPal2Rgb(TvArgs& args) {
  int result = dvkPaletteTIFFToRGB(args.positional[0], args.positional[1]);
  if (result == -1) {
    fprintf(stderr, "error: %s is no readable 8-bit palette TIFF\n", args.positional[0]);
    return 1;
  }
  if (result == -2) {
    fprintf(stderr, "error: %s cannot be written\n", args.positional[1]);
    return 1;
  }
  return 0;
}
