// Text of a galley hidden by clipping paths or by the page box.
#include "edit/zpcharedit_clip.h"

#include <cmath>

#include "content/zpgroup.h"
#include "content/zptextvisual.h"
#include "content/zpvisual.h"
#include "content/zpvisual_geom.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "document/zppage_internal.h"
#include "text/zpgalleywalk.h"
#include "edit/zpselect.h"
#include "fonts/zpfont.h"
#include "pdf/zpd.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "content/zpdisplaylist.h"

namespace {

ZPVisual* galleyOf(ZPTLine* line) { return line && line->galley ? &line->galley->group.header : nullptr; }

bool isPrintable(ZPTLine* line, int32_t i) {
  ichar u = zpTLGetUnichar(line, i);
  return u > 32;
}

// Paragraph marks and breaks use the control font, so they never count as hidden text.
bool isReal(ZPVisual* v) {
  const ZPText* t = zpVisualAsText(v);
  return t && !zpFontIsSpecial(t->font);
}

float area(const ZPRect& r) { return std::fabs((r.right - r.left) * (r.top - r.bottom)); }

// The visible area of the line's galley (the page box cut by every clip around it); false when it
// is empty or the line has no galley or page.
bool visibleArea(ZPTLine* line, ZPRect* out) {
  ZPVisual* galley = galleyOf(line);
  return galley && line->page && zpVisualGetClipRect(line->page, galley, out) == 1;
}

}  // namespace

int zpTLAllowsClippedText(ZPTLine* line) {
  ZPVisual* galley = galleyOf(line);
  ZPDict* attribs = galley ? zpGalleyGetAttribs(galley) : nullptr;
  ZPObj* value = attribs ? zpDictProbe(attribs, "AllowClippedText") : nullptr;
  // The key is usually absent, which is no failure. This also wipes an error recorded before the
  // call, so a caller has to read that first.
  dvkErrorClear();
  // A value of another type than boolean counts as not allowed.
  return value && value->kind == ZPOBJ_BOOL && zpObjGetBool(value) ? 1 : 0;
}

ZPVisual* zpTLGetTextClip(ZPTLine* line) {
  if (!line || !line->chars) return nullptr;
  ZPRect visible{};
  // Nothing of the galley shows, so no single character needs testing and the galley's own path is
  // the one to blame.
  if (!visibleArea(line, &visible)) {
    ZPVisual* galley = galleyOf(line);
    return galley ? zpVisualGetClipPath(galley) : nullptr;
  }
  for (int32_t i = 0; i < line->count; i++) {
    ZPVisual* v = line->chars[i];
    if (!isReal(v)) continue;
    ZPRect box = v->bbox;
    dvkRectNormalise(&box);
    ZPRect inside{};
    const bool meets = dvkRectIntersect(&inside, &box, &visible) != 0;
    // Any real character wholly outside is hidden. A partly visible one is hidden only if
    // printable and less than half inside: of a box of area 60, 29 inside is hidden and 30 is not.
    // A space that is cut in part therefore does not count.
    const bool hidden = !meets || (isPrintable(line, i) && area(inside) < 0.5f * area(box));
    if (!hidden) continue;
    // A character hidden by the page box alone has no path to give.
    if (ZPVisual* clip = zpVisualGetClipPath(v)) return clip;
  }
  return nullptr;
}

int zpTLIsTextClippedAway(ZPTLine* line) {
  bool sawText = false;
  // Walks from the start of the chain, whichever of its lines was given.
  for (ZPTLine* l = zpTLGetFirstLine(line); l; l = l->next) {
    bool printable = false;
    for (int32_t i = 0; i < l->count && !printable; i++) printable = isPrintable(l, i);
    if (!printable) continue;
    sawText = true;
    ZPRect visible{};
    // A galley without a visible area hides the whole line, so the search goes on with the next
    // one.
    if (!visibleArea(l, &visible)) continue;
    for (int32_t i = 0; i < l->count; i++) {
      if (!isReal(l->chars[i]) || !isPrintable(l, i)) continue;
      ZPRect box = l->chars[i]->bbox;
      dvkRectNormalise(&box);
      // Any overlap is enough here, unlike the half-area rule of zpTLGetTextClip; one such
      // character settles the answer.
      if (dvkRectIntersects(&box, &visible)) return 0;
    }
  }
  return sawText ? 1 : 0;
}

int zpTLRemoveTextClips(ZPTLine* line) {
  for (ZPTLine* l = zpTLGetFirstLine(line); l; l = l->next) {
    ZPVisual* last = nullptr;
    // Clips can be nested, so the line is asked again after each deletion until no path hides its
    // text.
    while (ZPVisual* clip = zpTLGetTextClip(l)) {
      // A clip that is still there after its deletion would be asked for again forever.
      if (clip == last) {
        DVKERR(DVK_ERR_INVALID_ARG, "zpTLRemoveTextClips: a clip could not be taken off the page");
        return DVK_ERR_INVALID_ARG;
      }
      // Stops at the first error; the clips deleted until then stay deleted, each through the undo
      // call.
      if (int rc = zpPageDeleteVisualWithUndo(l->page, clip)) return rc;
      last = clip;
    }
  }
  return 0;
}

int zpTLIsInSoftMaskedForm(ZPTLine* line, int once) {
  if (!line) return 0;
  // The mark is set only when a mask was found, so a line that answered 0 for lack of one is
  // searched again next time.
  if (once && line->onceMark) return 0;
  ZPTLine* first = line->galley ? zpTLGetFirstLine(line->galley->firstLine) : zpTLGetFirstLine(line);
  if (!first || first->count == 0) return 0;
  ZPVisual* form = zpVisualGetParentForm(first->chars[0]);
  if (!form || !form->extGStateStack) return 0;
  // extGStateTop is the index of the last entry, not a count, so the loop includes it and does not
  // run when it is negative.
  for (int32_t i = form->extGStateTop; i >= 0; i--) {
    ZPObj* mask = zpDictProbe(form->extGStateStack[i], "SMask");
    dvkErrorClear();
    // In PDF a soft mask is switched off with the name None, which is not a dictionary and does
    // not count.
    if (mask && mask->kind == ZPOBJ_DICT) {
      if (once) line->onceMark = 1;
      return 1;
    }
  }
  return 0;
}

// ---- Clipped text of a whole chain ----

int zpTLHasClippedText(ZPTLine* line) {
  // The walk ends at the first empty line; lines after it are not looked at.
  for (ZPTLine* l = zpTLGetFirstLine(line); l && l->count > 0; l = l->next) {
    if (zpTLAllowsClippedText(l) || !zpTLGetTextClip(l)) continue;
    // A hidden line counts only while it still holds a character that is not marked as removed.
    for (int32_t i = 0; i < l->count; i++)
      if (!zpVisualIsRemoved(l->chars[i])) return 1;
  }
  return 0;
}

int zpTLSetAllowClippedText(ZPTLine* line) {
  ZPVisual* galley = galleyOf(line);
  ZPDict* attribs = galley ? zpGalleyGetAttribs(galley) : nullptr;
  if (!attribs) {
    // No line at all is nothing to do; a line without a galley's attributes is an error.
    if (!line) return 0;
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLSetAllowClippedText: the line has no box");
    return DVK_ERR_INVALID_ARG;
  }
  return zpDictPutBool(attribs, "AllowClippedText", 1);
}

// ---- Pages ----------------------------------------------------------------------------------

int zpPageHasClippedText(ZPPage* page) {
  if (!page) return 0;
  int32_t total = 0;
  // A first pass counts the boxes, so that the progress of the second has its total.
  forGalleys(page, [&](ZPTextGalley*) { total++; });
  DVKProgress* progress = zpGetTLocalProgress();
  int32_t position = 0;
  int clipped = 0;
  forGalleys(page, [&](ZPTextGalley* g) {
    // The callback cannot end the walk, so once clipped text is found the remaining boxes are
    // passed over.
    if (clipped) return;
    if (progress) dvkProgressShowPercent(progress, 0, zpGStrTr("Checking text..."), total, position);
    position++;
    if (zpTLHasClippedText(g->firstLine)) clipped = 1;
  });
  return clipped;
}

void zpPageDeleteTextClips(ZPPage* page) {
  // With the setting off, the page is untouched and no undo step is opened.
  if (!page || !zpGetDeleteTextClips()) return;
  ZPSelect* select = page->doc ? zpDocGetSelect(page->doc) : nullptr;
  zpSelectUndoBegin(select, zpGStrTr("Delete clips"));
  // The result for each box is dropped, so a clip that cannot be deleted in one does not keep the
  // others from being handled, and the undo step is still closed.
  forGalleys(page, [](ZPTextGalley* g) { zpTLRemoveTextClips(g->firstLine); });
  zpSelectUndoEndMark(select);
}

void zpPageAllowClippedText(ZPPage* page) {
  forGalleys(page, [](ZPTextGalley* g) {
    // Boxes without hidden text keep their attributes unchanged.
    if (zpTLHasClippedText(g->firstLine)) zpTLSetAllowClippedText(g->firstLine);
  });
}
