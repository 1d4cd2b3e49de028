// Standard-font metrics and metric substitution.
#include "fonts/zpstdmetrics.h"
#include "fonts/zpfont.h"
#include "runtime/diag.h"

int zpFontMetricsFromSystem(ZPDoc*, ZPFont*, const char*) { return dvkErrorNotInVersion("zpFontMetricsFromSystem"); }
int zpFontUseStandardMetrics(ZPFont*, const char*) { return dvkErrorNotInVersion("zpFontUseStandardMetrics"); }
int zpFontSetBuiltinMetrics(ZPFont*, const char*) { return dvkErrorNotInVersion("zpFontSetBuiltinMetrics"); }
void zpFontCopyMetrics(ZPFont*, const ZPFont*) {}
void zpFontPatchBogusWidths(ZPFont*) {}
void zpFontSetStandardDescriptor(ZPFont*) {}
const ZPBuiltinMetrics* zpBuiltinMetricsFind(const char*) { return nullptr; }
const ZPFontWidth* zpBuiltinMetricsGetWidths(const char*) { return nullptr; }
int32_t zpBuiltinMetricsGetWidth(const ZPBuiltinMetrics*, int32_t) { return 0; }
const char* zpBuiltinGlyphName(int32_t) { return nullptr; }
const void* zpBuiltinCompositeFind(const char*, const char*) {
  dvkErrorNotInVersion("zpBuiltinCompositeFind");
  return nullptr;
}
ZPFont* zpSystemFontFindByName(ZPDoc*, const char*, int) {
  dvkErrorNotInVersion("zpSystemFontFindByName");
  return nullptr;
}
