#include "annots/zpannothooks.h"

#include "annots/zppageannots.h"
#include "document/zprecordhooks.h"

namespace {

constexpr ZPRecordHooks kHooks = {.pageFreeing = zpPageAnnotsFree};

}  // namespace

void zpAnnotsInstallHooks() { zpDocInstallRecordHooks(ZPHOOKS_ANNOTS, &kHooks); }
