/*
 * Connects the export's functions to the hooks of the editing, text search, macro, analysis and
 * output code, which can then call them without naming the export.
 */
#include "export/zpexporthooks.h"

#include "analysis/dvksynthfind.h"
#include "analysis/dvktablemodel.h"
#include "edit/dvkbeginedit.h"
#include "edit/dvktextfind.h"
#include "export/dvkentityoutput.h"
#include "export/dvkexportmacros.h"
#include "export/dvkoutput.h"
#include "export/dvkoutputdriver.h"
#include "export/dvkparastyled.h"
#include "export/dvkstyle.h"
#include "macros/dvkentitymacro.h"
#include "macros/dvkrunwaymacros.h"
#include "export/zpdoctext.h"

namespace {

// The hook table is installed by address, so it has static storage rather than living in the
// installer.
constexpr DVKBeginEditHooks kBeginEditHooks = {.styleGalleys = outputStyleGalleys};

// Reports flags, not widths: a columnSpan of 3 reads as 1, and no style gives 0 for both.
void styleTableSpans(const DVKStyle* style, int* columnSpan, int* rowSpan) {
  *columnSpan = style && style->columnSpan ? 1 : 0;
  *rowSpan = style && style->rowSpan ? 1 : 0;
}

}  // namespace

void zpExportInstallHooks() {
  dvkInstallBeginEditHooks(&kBeginEditHooks);
  dvkTextFindSetPageReader(zpPageGetPlainTextUnits);
  macrosSetUpperFamilies(exportRegisterMacros);
  entityMacroSetWriter(entityMacroWrite);
  outputInstallHooks();
  tableSetSpanReader(styleTableSpans);
  dvkSynthSetTitleWriter(dvkParaBookmarkTitle);
}
