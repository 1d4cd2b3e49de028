#include "export/zpexporthooks.h"

#include "edit/dvkbeginedit.h"
#include "export/dvkoutput.h"

namespace {

constexpr DVKBeginEditHooks kBeginEditHooks = {.styleGalleys = outputStyleGalleys};

}  // namespace

void zpExportInstallHooks() { dvkInstallBeginEditHooks(&kBeginEditHooks); }
