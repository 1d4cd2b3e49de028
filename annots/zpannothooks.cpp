/*
 * Connects the annotation code to the document, rasteriser, visual and page-link code through
 * constant tables of callbacks, which zpAnnotsInstallHooks hands over by address. When the
 * rasteriser asks for a page's appearances, visitAppearances either goes through the field shading
 * itself or passes the walk to zpPageVisitAppearances, where visitAppearance turns each annotation
 * kind into drawing flags. The caller's function and its user pointer travel in an AppearanceWalk
 * on the stack, so they are valid only while the walk runs.
 */
#include "annots/zpannothooks.h"

#include "annots/zpacroform.h"
#include "annots/zpacroform_remove.h"
#include "annots/zpannot.h"
#include "annots/zpannot_appear.h"
#include "annots/zpfannot.h"
#include "annots/zpformcreate.h"
#include "annots/zphyperlinktargets.h"
#include "annots/zppageannots.h"
#include "annots/zpwidgetappear.h"
#include "content/zpvisual_transform.h"
#include "document/zprecordhooks.h"
#include "render/ripappearances.h"
#include "document/zppage.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"

namespace {

void deletePageWidgets(ZPDoc* doc, ZPDict* pageDict) {
  // The hook returns nothing, so a nonzero result ends here and its error is cleared rather than
  // left for the caller to find.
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
  // The note flag needs a record as well as the kind, while the highlight flag goes by the kind
  // alone, so an appearance passed without a record can still be drawn as a highlight.
  if (record && kind == ZPANNOT_TEXT) how |= ZPRIP_APPEARANCE_NOTE;
  if (kind == ZPANNOT_HIGHLIGHT) how |= ZPRIP_APPEARANCE_HIGHLIGHT;
  return walk->fn(list, place, opacity, how, walk->user);
}

// The shading over each field of the page that is shown, in the order of the page's records.
int visitFieldShading(ZPPage* page, ZPRipAppearanceFn fn, void* user) {
  ZPAcroForm* first = zpPageGetFieldList(page);
  if (!first) return 0;
  // One pool serves the whole loop, emptied after each drawn field, so memory stays at about one
  // field's shading however many fields the page has.
  DVKChain* pool = dvkChainCreate(ZPACROFORM_POOL_BLOCK);
  if (!pool) return 0;
  int rc = 0;
  for (ZPAcroForm* r = first; r && rc == 0; r = r->next) {
    if (zpAcroFormIsHidden(r)) continue;
    ZPVisual* shade = zpAcroFormMakeHighlight(page, r, pool);
    if (!shade) continue;
    const ZPMatrix place = zpAnnotPlacement(&r->rect, 1, 1, page->quarterTurns, 0);
    // The shading lives in pool, which is reset right after this call, so fn must be done with the
    // list when it returns. A nonzero result ends the loop and goes back to the caller.
    rc = fn(shade, &place, 1.0f, 0, user);
    dvkChainReset(pool);
  }
  dvkChainFree(pool);
  dvkErrorClear();
  return rc;
}

int visitAppearances(ZPPage* page, int which, ZPRipAppearanceFn fn, void* user) {
  // Field shading is compared as a whole value and handled alone; the markup and widget choices
  // are bits and may be combined in one walk.
  if (which == ZPRIP_APPEARANCES_FIELD_SHADING) return fn ? visitFieldShading(page, fn, user) : 0;
  const int kinds = (which & ZPRIP_APPEARANCES_MARKUP ? ZPANNOT_VISIT_MARKUP : 0) |
                    (which & ZPRIP_APPEARANCES_WIDGETS ? ZPANNOT_VISIT_WIDGETS : 0);
  AppearanceWalk walk{fn, user};
  return fn ? zpPageVisitAppearances(page, kinds, visitAppearance, &walk) : 0;
}

constexpr ZPRipAppearanceHooks kAppearanceHooks = {.visit = visitAppearances};

constexpr ZPArrowHeadHooks kArrowHeadHooks = {.remove = zpArrowRemoveHeads, .add = zpArrowAddHeads};

constexpr ZPPageLinkHooks kPageLinkHooks = {.mark = zpDocMarkPageLinkIDs,
                                            .resolve = zpDocResolvePageLinkIDs,
                                            .dropIds = zpDocRemovePageLinkIDs,
                                            .isMarkDest = isPageLinkMarkDest};

}  // namespace

void zpAnnotsInstallHooks() {
  zpDocInstallRecordHooks(ZPHOOKS_ANNOTS, &kHooks);
  zpRipInstallAppearanceHooks(&kAppearanceHooks);
  zpVisualInstallArrowHeadHooks(&kArrowHeadHooks);
  zpDocInstallPageLinkHooks(&kPageLinkHooks);
}
