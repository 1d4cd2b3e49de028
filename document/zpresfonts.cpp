// The walk over every font a resources dictionary can use.
#include "document/zpresfonts.h"
#include "runtime/diag.h"

int zpResourcesEnumFonts(ZPDict*, ZPDict*, ZPDictEnumFn, ZPFontEnumState*) {
  return dvkErrorNotInVersion("zpResourcesEnumFonts");
}
