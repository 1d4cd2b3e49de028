// Images and forms as content operators.
#include "content/zpimagetofile.h"
#include "runtime/diag.h"

int zpImageWrite(ZPPage*, ZPVisual*, FILE*, ZPGState*, ZPDict*) { return dvkErrorNotInVersion("zpImageWrite"); }
int zpInlineImageWrite(ZPPage*, ZPVisual*, FILE*) { return dvkErrorNotInVersion("zpInlineImageWrite"); }
int zpFormWriteDo(ZPPage*, ZPVisual*, FILE*, ZPGState*, int, ZPDict*) { return dvkErrorNotInVersion("zpFormWriteDo"); }
ZPName* zpImageResourceName(ZPPage*, ZPVisual*) {
  dvkErrorNotInVersion("zpImageResourceName");
  return nullptr;
}
ZPName* zpFormResourceName(ZPPage*, ZPVisual*) {
  dvkErrorNotInVersion("zpFormResourceName");
  return nullptr;
}
