// Free-text annotations edited like page text (declared in edit/dvkbeginedit.h): the annotation's
// appearance goes onto the page as a Select group, the edit begins so that its text becomes a
// galley, the galley's text is replaced (or made from the default appearance) and the group is
// written back as the annotation's appearance.
//
// The page's own content is not changed by any of this: the group leaves the page again before
// the appearance is written, and a page that had no edits before counts none afterwards, so that
// a save leaves its content stream as it was read.
#include <cmath>
#include <cstdlib>
#include <memory>

#include "analysis/dvkpage.h"
#include "annots/zpannot_freetext.h"
#include "annots/zpfannot.h"
#include "content/zpcolour.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "document/zppage.h"
#include "edit/dvkbeginedit.h"
#include "text/zptlchars.h"
#include "content/zppagedraw.h"
#include "content/zptextvisual.h"
#include "edit/dvktextblock.h"
#include "text/zptlselect.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontname.h"
#include "runtime/diag.h"
#include "text/zptext.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptline.h"
#include "text/zptlreflow.h"
#include "edit/zpcharedit_type.h"
#include "edit/zptlselect_edit.h"

namespace {

// Visuals and lines walked at most inside one annotation's appearance.
constexpr int32_t kMaxWalk = 1000000;
// The largest side of a rectangle a galley is laid out in: the largest page PDF allows. A new
// galley is filled with empty lines down to its bottom, so a rectangle from a hostile file must not
// be astronomically tall.
constexpr float kMaxSide = 14400.0f;

// 0 for a rectangle with finite sides of a size a galley can fill; else 24, recorded.
int checkRect(const ZPRect& r) {
  const float width = r.right - r.left, height = r.top - r.bottom;
  if (std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0 && width <= kMaxSide &&
      height <= kMaxSide)
    return 0;
  dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "%s", "Free Text annot rectangle is empty or too large");
  return DVK_ERR_INVALID_ARG;
}

int nullArguments() {
  dvkErrorSet(__FILE__, __LINE__, DVK_ERR_DOES_NOT_EXIST, "%s", "Unable to update free text string due to NULL arguments");
  return DVK_ERR_DOES_NOT_EXIST;
}

// The first text galley inside group, depth first; NULL when none.
ZPTextGalley* firstGalley(ZPVisual* group) {
  int32_t guard = 0;
  for (ZPVisual* v = zpGroupGetFirstChild(group); v && guard < kMaxWalk && zpVisualIsInside(v, group);
       v = zpVisualWalkNext(v), guard++)
    if (zpVisualIsTextGroup(v)) return reinterpret_cast<ZPTextGalley*>(v);
  return nullptr;
}

// Keeps an untouched page untouched: the group that visits its display list and the text lines
// made for it are no edit of the page's own content.
class EditCountKeeper {
 public:
  explicit EditCountKeeper(ZPPage* page) : page_(page), wasUntouched_(page && page->editCount == 0) {}
  ~EditCountKeeper() {
    if (wasUntouched_) page_->editCount = 0;
  }
  EditCountKeeper(const EditCountKeeper&) = delete;
  EditCountKeeper& operator=(const EditCountKeeper&) = delete;

 private:
  ZPPage* page_;
  bool wasUntouched_;
};

// The installed font of the tidied name of font, else the font of the stored appearance.
ZPFont* fontFor(DVKPage* page, ZPAnnot* annot, ZPFont* font) {
  ZPPage* core = page->corePage;
  if (font) {
    char tidied[ZPFONTNAME_SIZE] = "";
    zpFontGetTidyName(font, tidied);
    if (tidied[0])
      if (ZPFont* found = zpSystemFindFont(core->doc, tidied)) return found;
  }
  dvkErrorClear();
  return zpFreeTextAnnotGetAPFont(core, annot);
}

}  // namespace

int dvkFreeTextRebuildPage(DVKPage* page, ZPPage* corePage, ZPVisual* group) {
  if (!page || !corePage || !group) return nullArguments();
  if (zpPageHasVisual(corePage, group)) zpPageUnlinkVisual(corePage, group);
  analyseClear(page, 1);
  return dvkPageBeginEdit(page, nullptr);
}

int dvkFreeTextSetString(DVKPage* page, ZPAnnot* annot, const ichar* text) {
  if (!page || !annot || !text || !page->corePage) return nullArguments();
  ZPPage* core = page->corePage;
  if (int rc = checkRect(annot->rect)) return rc;
  EditCountKeeper keep(core);
  ZPVisual* group = zpFreeTextAnnotToPage(core, annot);
  if (!group) return dvkErrorCodeOr(DVK_ERR_DOES_NOT_EXIST);
  if (int rc = dvkPageBeginEdit(page, nullptr)) {
    zpPageUnlinkVisual(core, group);
    return rc;
  }
  ZPTextGalley* galley = firstGalley(group);
  ZPTLine* first = galley ? zpGalleyGetFirstLine(galley) : nullptr;
  ZPVisual* character = first ? zpTLGetChar(first, 0) : nullptr;
  dvkErrorClear();
  ZPText* sample = zpVisualAsText(character);
  if (!sample) {
    if (int rc = dvkFreeTextRebuildPage(page, core, group)) return rc;
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_DOES_NOT_EXIST, "%s", "Unable to find matching galley for Free Text annot");
    return DVK_ERR_DOES_NOT_EXIST;
  }
  // The size as the character was set (Tf); its matrix carries the rest of its scale.
  const float size = sample->fontSize > 0 ? sample->fontSize : zpTextGetFontSize(character);
  const int mode = zpTextGetRenderMode(character);
  const ZPColour fill = sample->fillColour, stroke = sample->strokeColour;
  const bool fills = mode == 0 || mode == 2, strokes = mode == 1 || mode == 2;
  ZPFont* font = fontFor(page, annot, sample->font);
  if (!font) {
    dvkFreeTextRebuildPage(page, core, group);
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_DOES_NOT_EXIST, "%s", "Unable to load font for Free Text Annot");
    return DVK_ERR_DOES_NOT_EXIST;
  }
  // The galley the analysis made is as wide as the old text: the new text takes the rectangle.
  ZPRect box{annot->rect.top - annot->rect.bottom, 0, 0, annot->rect.right - annot->rect.left};
  int rc = zpGalleySetBounds(galley, &box);
  std::unique_ptr<ZPTLSelect, void (*)(void*)> all(rc ? nullptr : zpTLSelectLineGalley(first), free);
  if (all) rc = zpTLSelectDelete(all.get());
  all.reset();
  first = rc ? nullptr : zpGalleyGetFirstLine(galley);
  if (!rc && !first) rc = dvkErrorCodeOr(DVK_ERR_INTERNAL);
  if (!rc && *text && zpTLInsertString(first, 0, text, font, size, fills ? &fill : nullptr, strokes ? &stroke : nullptr) < 0)
    rc = dvkErrorCodeOr(DVK_ERR_INVALID_DATA);
  if (rc) {
    dvkFreeTextRebuildPage(page, core, group);
    return rc;
  }
  // The new text is filled, whatever the old text's mode was. Paragraph marks and line breaks
  // stay as they are: they are written invisible and must not start to draw.
  int32_t guard = 0;
  for (ZPTLine* line = first; line && line->galley == galley && guard < kMaxWalk; line = line->next, guard++)
    for (int32_t i = 0; i < line->count; i++)
      if (line->chars[i] && line->chars[i]->type == ZPVISUAL_TEXT && zpTextGetUnichar(line->chars[i]) >= 32)
        zpTextSetRenderMode(line->chars[i], 0);
  if ((rc = zpTLReflow(first, 0, nullptr)) != 0) {
    dvkFreeTextRebuildPage(page, core, group);
    return rc;
  }
  if ((rc = dvkFreeTextRebuildPage(page, core, group)) != 0) return rc;
  return zpFreeTextAnnotWriteAppearance(core, group, annot, text, font);
}

int dvkFreeTextCreateGalley(DVKPage* page, ZPAnnot* annot, const ichar* text) {
  if (!page || !annot || !text || !page->corePage) return nullArguments();
  ZPPage* core = page->corePage;
  if (int rc = checkRect(annot->rect)) return rc;
  EditCountKeeper keep(core);
  char* daFont = nullptr;
  int32_t size = 0;
  ZPColour colour{};
  if (int rc = zpFreeTextAnnotParseDA(core, annot, &daFont, &size, &colour)) return rc;
  std::unique_ptr<char, void (*)(void*)> fontName(daFont, free);
  if (int rc = dvkPageBeginEdit(page, nullptr)) return rc;

  // The appearance is kept relative to the rectangle's lower-left corner: the galley is made there.
  const ZPRect& at = annot->rect;
  ZPRect rect{at.top - at.bottom, 0, 0, at.right - at.left};
  char tidied[ZPFONTNAME_SIZE] = "";
  if (fontName) zpFontNameTidy(nullptr, tidied, fontName.get(), nullptr, 0);
  DVKTextBlock request{};
  request.page = core->index;
  request.text = text;
  request.fontName = tidied;
  request.size = size;
  request.colour = &colour;
  request.alignment = 'L';
  request.box = rect;
  if (int rc = dvkPageAddTextBlock(dvkPageGetDocument(page), &request)) return rc;
  ZPVisual* textGroup = zpPageGetLastVisual(core);
  if (!textGroup || !zpVisualIsTextGroup(textGroup)) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_TYPE_CHECK, "%s", "Unable to create galley for FreeText annot");
    return DVK_ERR_TYPE_CHECK;
  }
  zpPageUnlinkVisual(core, textGroup);
  // An unpainted frame over the whole rectangle: the appearance's bounds are the rectangle's, not
  // those of the text.
  ZPColour none{};
  ZPVisual* frame = zpPageDrawRect(core, &rect, nullptr, nullptr, 0, &none, &none, 0);
  if (!frame) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  zpPathSetPaintType(frame, ZPPAINT_NONE);
  zpVisualLink(frame, textGroup);
  ZPVisual* group = zpGroupCreate(core, ZPGROUP_SELECT, frame, nullptr);
  if (!group) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  zpPageInsertVisualAfter(core, zpPageGetLastVisual(core), group);
  if (int rc = dvkFreeTextRebuildPage(page, core, group)) return rc;
  ZPTextGalley* galley = firstGalley(group);
  float commonSize = 0;
  ZPFont* font = galley ? zpGalleyGetMostCommonFont(galley, &commonSize) : nullptr;
  return zpFreeTextAnnotWriteAppearance(core, group, annot, text, font);
}
