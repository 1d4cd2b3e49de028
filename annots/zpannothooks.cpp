#include "annots/zpannothooks.h"

#include "annots/zpacroform_remove.h"
#include "annots/zpannot.h"
#include "annots/zpannot_appear.h"
#include "annots/zpfannot.h"
#include "annots/zpformcreate.h"
#include "annots/zppageannots.h"
#include "content/zpvisual_transform.h"
#include "document/zprecordhooks.h"
#include "render/ripappearances.h"
#include "runtime/diag.h"

namespace {

void deletePageWidgets(ZPDoc* doc, ZPDict* pageDict) {
  if (zpDocDeleteWidgetsForPageDict(doc, pageDict)) dvkErrorClear();
}

constexpr ZPRecordHooks kHooks = {
    .pageDeleting = deletePageWidgets, .docSaving = zpDocAddNewFieldsToAcroForm, .pageFreeing = zpPageAnnotsFree};

// The rasteriser's walk over a page's appearances, told how each is drawn.
struct AppearanceWalk {
  ZPRipAppearanceFn fn;
  void* user;
};

int visitAppearance(ZPAnnot* record, ZPDict*, uint8_t kind, ZPVisual* list, const ZPMatrix* place, float opacity,
                    void* user) {
  auto* walk = static_cast<AppearanceWalk*>(user);
  int how = 0;
  if (record && kind == ZPANNOT_TEXT) how |= ZPRIP_APPEARANCE_NOTE;
  if (kind == ZPANNOT_HIGHLIGHT) how |= ZPRIP_APPEARANCE_HIGHLIGHT;
  return walk->fn(list, place, opacity, how, walk->user);
}

int visitAppearances(ZPPage* page, int which, ZPRipAppearanceFn fn, void* user) {
  const int kinds = (which & ZPRIP_APPEARANCES_MARKUP ? ZPANNOT_VISIT_MARKUP : 0) |
                    (which & ZPRIP_APPEARANCES_WIDGETS ? ZPANNOT_VISIT_WIDGETS : 0);
  AppearanceWalk walk{fn, user};
  return fn ? zpPageVisitAppearances(page, kinds, visitAppearance, &walk) : 0;
}

constexpr ZPRipAppearanceHooks kAppearanceHooks = {.visit = visitAppearances};

constexpr ZPArrowHeadHooks kArrowHeadHooks = {.remove = zpArrowRemoveHeads, .add = zpArrowAddHeads};

}  // namespace

void zpAnnotsInstallHooks() {
  zpDocInstallRecordHooks(ZPHOOKS_ANNOTS, &kHooks);
  zpRipInstallAppearanceHooks(&kAppearanceHooks);
  zpVisualInstallArrowHeadHooks(&kArrowHeadHooks);
}
