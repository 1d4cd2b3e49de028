#include "edit/zptlselect_stats.h"

#include "analysis/dvkstats.h"
#include "edit/zptext.h"
#include "edit/zptlselect.h"
#include "edit/zptlselect_set.h"
#include "fonts/zpfont.h"
#include "runtime/diag.h"
#include "text/zptext.h"

namespace {
// After a change that an analysed page's statistics were gathered before: at the first character
// whose font and size the statistics do not know, they are forgotten (to be gathered again).
void checkStats(ZPTLSelect* selection, void* stats) {
  if (!stats) return;
  zpTLSelectEnumChars(
      selection,
      [](ZPVisual* v, ZPTLine*, int32_t, void* data) {
        ZPText* t = zpVisualAsText(v);
        if (!t || !t->font || zpFontIsSpecial(t->font)) return 0;
        char name[DVK_STATS_FONT_BYTES], scratch[DVK_STATS_FONT_BYTES];
        fontNameWithoutSubset(t->font, name, scratch);
        auto* doc = static_cast<DVKDoc*>(data);
        if (statsFindFont(doc, zpTextGetFontSize(v), name) >= 0) return 0;
        statsReset(doc);
        return 1;  // the walk stops
      },
      stats);
  dvkErrorClear();
}
}  // namespace

int zpTLSelectSetFontX(ZPTLSelect* selection, ZPFont* font, int keepCodes, int unicodeOnly, void* stats) {
  int changed = 0;
  if (int rc = zpTLSelectSetFont(selection, font, keepCodes, unicodeOnly, &changed)) return rc;
  checkStats(selection, stats);
  return 0;
}

int zpTLSelectSetFontSizeX(ZPTLSelect* selection, float size, void* stats) {
  if (int rc = zpTLSelectSetFontSize(selection, size)) return rc;
  checkStats(selection, stats);
  return 0;
}

int zpTLSelectSetScriptX(ZPTLSelect* selection, int script, void* stats) {
  if (int rc = zpTLSelectSetSuperScript(selection, script)) return rc;
  checkStats(selection, stats);
  return 0;
}
