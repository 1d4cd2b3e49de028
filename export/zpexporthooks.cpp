#include "export/zpexporthooks.h"

#include "edit/dvkbeginedit.h"
#include "edit/dvktextfind.h"
#include "export/dvkentityoutput.h"
#include "export/dvkexportmacros.h"
#include "export/dvkoutput.h"
#include "export/dvkoutputdriver.h"
#include "macros/dvkentitymacro.h"
#include "macros/dvkrunwaymacros.h"
#include "export/zpdoctext.h"

namespace {

constexpr DVKBeginEditHooks kBeginEditHooks = {.styleGalleys = outputStyleGalleys};

}  // namespace

void zpExportInstallHooks() {
  dvkInstallBeginEditHooks(&kBeginEditHooks);
  dvkTextFindSetPageReader(zpPageGetPlainTextUnits);
  macrosSetUpperFamilies(exportRegisterMacros);
  entityMacroSetWriter(entityMacroWrite);
  outputInstallHooks();
}
