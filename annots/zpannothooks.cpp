#include "annots/zpannothooks.h"

#include "annots/zpfannot.h"
#include "annots/zpfield.h"
#include "document/zppage.h"
#include "document/zprecordhooks.h"

namespace {

void pageFreeing(ZPPage* page) {
  zpAnnotListFree(page->annots);
  zpPageFreeFieldList(page, page->fields);
}

constexpr ZPRecordHooks kHooks = {.pageFreeing = pageFreeing};

}  // namespace

void zpAnnotsInstallHooks() { zpDocInstallRecordHooks(ZPHOOKS_ANNOTS, &kHooks); }
