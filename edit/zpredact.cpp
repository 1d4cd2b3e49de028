// Redaction of a text selection: blanking its characters and covering them with the box.
#include "edit/zpredact.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "content/zpvisual.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "content/zptextvisual.h"
#include "text/zptlselect.h"
#include "fonts/zpfont.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zptext.h"
#include "text/zptldecorate.h"
#include "text/zptline.h"

namespace {

// What a 0x8034 record keeps of a character, followed by its `count` code entries.
struct RedactSaved {
  ZPFont* font;
  uint64_t count;
  ZPQuad quad;
  ZPQuad layoutQuad;
  ZPRect box;
};

// Control characters of the layout (tabs, paragraph marks, line breaks) carry no text and hold the
// paragraph structure: they stay.
bool keepsItsCode(ZPTLine* line, int32_t index, ZPText* t) {
  if (!t->chars || t->chars->count == 0) return true;
  if (zpTLIsControlChar(line, index)) return true;
  return t->chars->count == 1 && t->chars->chars[0].code == ZPTEXT_BLANK;
}

struct BlankWalk {
  ZPSelect* select;
  float largest;
  ZPVisual* first;
};

int blankOne(ZPVisual* character, ZPTLine* line, int32_t index, void* data) {
  auto* walk = static_cast<BlankWalk*>(data);
  ZPText* t = zpVisualAsText(character);
  if (!t || keepsItsCode(line, index, t)) return 0;
  if (!walk->first) walk->first = character;
  if (int rc = zpTLUndoSaveRedact(walk->select, character)) return rc;
  // One blank marker whatever the character held: a written run never shows its codes again.
  ZPChar& c = t->chars->chars[0];
  c.code = ZPTEXT_BLANK;
  c.unicode = ZPTEXT_BLANK;
  t->chars->count = 1;
  walk->largest = std::max(walk->largest, t->effectiveFontSize);
  return 0;
}

}  // namespace

int zpTLUndoSaveRedact(ZPSelect* select, ZPVisual* character) {
  ZPText* t = zpVisualAsText(character);
  if (!select || !t || zpSelectUndoIsSuspended(select)) return 0;
  uint64_t count = t->chars ? t->chars->count : 0;
  size_t bytes = sizeof(RedactSaved) + count * sizeof(ZPChar);
  if (bytes > size_t(INT32_MAX)) return dvkErrorCodeOr(DVK_ERR_LIMIT_CHECK);
  std::vector<uint8_t> block(bytes);
  RedactSaved saved{t->font, count, t->header.quad, t->layoutQuad, t->header.bbox};
  memcpy(block.data(), &saved, sizeof saved);
  if (count) memcpy(block.data() + sizeof saved, t->chars->chars, count * sizeof(ZPChar));
  int32_t page = t->line && t->line->page ? zpPageGetIndex(t->line->page) : -1;
  return zpTLUndoSave(select, character, block.data(), int32_t(bytes), ZPUNDO_TL_REDACT, page);
}

int zpTLUndoRestoreRedact(ZPUndoRecord* r, ZPUndoInfo* info) {
  ZPText* t = zpVisualAsText(r->visual);
  if (!t || !r->data || size_t(r->count) < sizeof(RedactSaved)) return 0;
  RedactSaved saved;
  memcpy(&saved, r->data, sizeof saved);
  // The character's array keeps its capacity: blanking only shortened it.
  if (!t->chars || saved.count > t->chars->capacity ||
      size_t(r->count) < sizeof saved + saved.count * sizeof(ZPChar))
    return 0;
  t->font = saved.font;
  memcpy(t->chars->chars, static_cast<const uint8_t*>(r->data) + sizeof saved, saved.count * sizeof(ZPChar));
  t->chars->count = saved.count;
  t->header.quad = saved.quad;
  t->layoutQuad = saved.layoutQuad;
  t->header.bbox = saved.box;
  zpUndoRectAdd(&info->rect, &saved.box);
  info->page = r->page;
  info->textChanged = 0;
  return 0;
}

int zpTLSelectRedact(ZPSelect* select, ZPTLSelect* selection) {
  if (!select || !selection) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpTLSelectRedact: no selection");
    return DVK_ERR_INVALID_ARG;
  }
  BlankWalk walk{select, 0.0f, nullptr};
  if (int rc = zpTLSelectEnumChars(selection, blankOne, &walk)) return rc;
  if (!walk.first) return 0;  // only control characters: nothing to hide

  std::unique_ptr<ZPTextDecoration, decltype(&free)> common(zpTLSelectGetCommonDecoration(selection, ZPTD_STRIKE),
                                                            &free);
  if (!common) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPTextDecoration* d = common.get();
  zpTDSetOn(d, ZPTD_STRIKE, 1);
  zpTDClearMixed(d, ZPTD_STRIKE, ZPTD_MIXED_ON);
  zpTDSetWidth(d, ZPTD_STRIKE, 1.1f * walk.largest);
  zpTDSetWidthAuto(d, ZPTD_STRIKE, 0);
  zpTDSetLineText(d, zpGetRedactLabel());
  zpTDClearMixed(d, ZPTD_STRIKE, ZPTD_MIXED_LINE_TEXT);
  if (ZPColour* colour = zpGetRedactCol()) {
    zpTDSetColour(d, ZPTD_STRIKE, colour);
    zpTDSetColourAuto(d, ZPTD_STRIKE, 0);
  }
  // Each character gets the box where it stands: laying the lines out again would close them up
  // over the blanks, moving text the user did not touch.
  struct Apply {
    const ZPTextDecoration* common;
  } apply{d};
  int rc = zpTLSelectEnumChars(
      selection,
      [](ZPVisual* character, ZPTLine* line, int32_t index, void* data) {
        const ZPText* t = zpVisualAsText(character);
        if (!t || zpTextIsSpecialFontChar(character) || (t->flags & ZPTEXT_LIST_LABEL)) return 0;
        ZPPage* page = zpTLGetPage(line);
        if (int err = zpTDSaveUndo(page, character, zpTLGetPageNum(line))) return err;
        if (int err = zpTDApplyCommon(page, character, static_cast<Apply*>(data)->common, ZPTD_STRIKE)) return err;
        zpTLStampCharEdit(line, index);
        line->needsRepaint = 1;
        // Blanking moves nothing, so no layout marks the page: it is written again all the same.
        zpPageSetEdited(page);
        return 0;
      },
      &apply);
  if (rc) return rc;

  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (zpTLSelectGetStart(selection, &line, &index) && line && line->count > 0 && line->page)
    zpFormMarkModified(line->page, line->chars[0]);
  return 0;
}
