// The text visual record: creation on the heap, copies, freeing, and the reads of its own fields.
#include "content/zptextvisual.h"
#include <cstdlib>
#include <cstring>
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"

// Creates, copies and frees text visuals, and answers questions about their mode, colours and
// first code. Creation and copying allocate the record, and a null pool means the heap, the only
// place zpTextFree may release from. The readers go through zpVisualAsText, so a null or non-text
// visual gets a neutral answer. Fill and stroke answers rest on the masked render mode, with
// filling also depending on the global outline setting.
ZPText* zpTextCreate(ZPFont* font, float size, int flip, const ZPRect* box, ZPCharArray* chars) {
  if (!font || !box || !chars) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTextCreate: missing argument");
    return nullptr;
  }
  auto* text = static_cast<ZPText*>(dvkChainAlloc(nullptr, sizeof(ZPText)));
  if (!text) return nullptr;
  memset(text, 0, sizeof *text);
  text->header.type = ZPVISUAL_TEXT;
  text->header.pageIndex = -1;
  text->header.alpha = 1.0f;
  text->header.extGStateTop = -1;
  text->header.bbox = *box;
  text->font = font;
  text->effectiveFontSize = size;
  text->fontSize = size;
  text->horizontalScale = 100.0f;
  // Size 12 with flip gives [12 0 0 -12 0 0]: the origin stays at 0,0 and only the vertical axis
  // turns over.
  text->matrix = ZPMatrix{size, 0, 0, flip ? -size : size, 0, 0};
  text->fillColour.kind = ZP_CS_DEVICE_RGB;
  text->fillColour.count = 3;
  text->chars = chars;
  return text;
}

// The font and the dictionaries are not released here, since the record only refers to them.
void zpTextFree(ZPText* text) {
  if (!text) return;
  free(text->chars);
  free(text);
}

// The old array is not freed, because after a record copy it still belongs to the source. On
// failure chars still points at that source array.
int zpTextCopyChars(ZPText* text, DVKChain* pool) {
  if (!text || !text->chars) return 0;
  ZPCharArray* copy = zpCharArrayCreateFrom(pool, text->chars->chars, text->chars->count);
  if (!copy) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  text->chars = copy;
  return 0;
}

ZPText* zpTextCopy(DVKChain* pool, const ZPText* text) {
  if (!text) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTextCopy: no text");
    return nullptr;
  }
  auto* copy = static_cast<ZPText*>(dvkChainAlloc(pool, sizeof(ZPText)));
  if (!copy) return nullptr;
  // Font and dictionary pointers stay shared with the source; only the character array is
  // duplicated below.
  memcpy(copy, text, sizeof *copy);
  copy->header.next = nullptr;
  copy->header.prev = nullptr;
  copy->header.parent = nullptr;
  copy->header.parentStamp = 0;
  copy->line = nullptr;
  // A shaped cluster has one owner: the copy is shaped again when its line is laid out.
  copy->cluster = nullptr;
  if (zpTextCopyChars(copy, pool) != 0) {
    // Plain free, not zpTextFree: chars is still the source's array at this point. A pool record
    // stays with its pool.
    if (!pool) free(copy);
    return nullptr;
  }
  return copy;
}

int32_t zpTextGetCode(const ZPVisual* text) {
  const ZPText* t = zpVisualAsText(text);
  return t && t->chars && t->chars->count > 0 ? t->chars->chars[0].code : -1;
}

int zpTextIsBlankMarker(const ZPVisual* text) { return zpTextGetCode(text) == ZPTEXT_BLANK ? 1 : 0; }

int zpTextGetRenderMode(const ZPVisual* text) {
  const ZPText* t = zpVisualAsText(text);
  return t ? t->renderMode & ZPTEXT_RENDER_MODE_MASK : 0;
}

void zpTextSetRenderMode(ZPVisual* text, int mode) {
  // Render byte 0x13 set to mode 2 becomes 0x12; bits 5 to 7 are dropped.
  if (ZPText* t = zpVisualAsText(text))
    t->renderMode = static_cast<uint8_t>((t->renderMode & 0x10) | (mode & ZPTEXT_RENDER_MODE_MASK));
}

// Membership shows as an FID entry in the text attributes, whatever its value.
int zpTextHasField(const ZPVisual* text) {
  const ZPText* t = zpVisualAsText(text);
  return t && t->textAttribs && zpDictFind(t->textAttribs, zpNameIntern("FID")) ? 1 : 0;
}

namespace {

// Any text counts as filled while outlines are shown, so that it can be seen and picked.
bool fills(const ZPText* t) { return zpTextModeFills(t->renderMode) || zpGetShowOutlines(); }
bool strokes(const ZPText* t) { return zpTextModeStrokes(t->renderMode) != 0; }

}  // namespace

int zpTextIsFilled(const ZPVisual* text) {
  const ZPText* t = zpVisualAsText(text);
  return t && fills(t) ? 1 : 0;
}

int zpTextIsStroked(const ZPVisual* text) {
  const ZPText* t = zpVisualAsText(text);
  return t && strokes(t) ? 1 : 0;
}

int zpTextIsClipped(const ZPVisual* text) {
  const ZPText* t = zpVisualAsText(text);
  return t && (t->flags & ZPTEXT_CLIPPED) ? 1 : 0;
}

int zpTextModeFills(int mode) {
  mode &= ZPTEXT_RENDER_MODE_MASK;
  return mode == 0 || mode == 2 || mode == 4 || mode == 6 ? 1 : 0;
}

int zpTextModeStrokes(int mode) {
  mode &= ZPTEXT_RENDER_MODE_MASK;
  return mode == 1 || mode == 2 || mode == 5 || mode == 6 ? 1 : 0;
}

// For mode 1 without outlines, fill is marked -1 and stroke -3. Either output may be null, and
// both stay untouched when the visual is not text.
void zpTextGetColours(const ZPVisual* text, ZPColour* fill, ZPColour* stroke, int force) {
  const ZPText* t = zpVisualAsText(text);
  if (!t) return;
  if (!force && zpGetShowOutlines()) {
    for (ZPColour* c : {fill, stroke})
      if (c) {
        zpColourSetGray(c, 0);
        c->useMark = -1;
      }
    return;
  }
  if (fill) {
    *fill = t->fillColour;
    // Must follow the assignment, which overwrites the mark along with the colour.
    fill->useMark = fills(t) ? -3 : -1;
  }
  if (stroke) {
    *stroke = t->strokeColour;
    stroke->useMark = strokes(t) ? -3 : -1;
  }
}

float zpTextGetStrokeWidth(const ZPVisual* text) {
  const ZPText* t = zpVisualAsText(text);
  return t && strokes(t) ? t->lineWidth : 0;
}

// The mode is not masked here: 0x11 falls to the default and gives 5, while 1 gives 15. Pass the
// value from zpTextGetRenderMode.
int zpTextRenderModeToPaint(int renderMode) {
  switch (renderMode) {
    case 1:
    case 5: return 15;
    case 2:
    case 6: return 1;
    case 7: return 18;
    default: return 5;
  }
}
