// The text visual record: creation on the heap, copies, freeing.
#include "content/zptextvisual.h"
#include <cstdlib>
#include <cstring>
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"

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
  text->matrix = ZPMatrix{size, 0, 0, flip ? -size : size, 0, 0};
  text->fillColour.kind = ZP_CS_DEVICE_RGB;
  text->fillColour.count = 3;
  text->chars = chars;
  return text;
}

void zpTextFree(ZPText* text) {
  if (!text) return;
  free(text->chars);
  free(text);
}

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
  memcpy(copy, text, sizeof *copy);
  copy->header.next = nullptr;
  copy->header.prev = nullptr;
  copy->header.parent = nullptr;
  copy->header.parentStamp = 0;
  copy->line = nullptr;
  // A shaped cluster has one owner: the copy is shaped again when its line is laid out.
  copy->cluster = nullptr;
  if (zpTextCopyChars(copy, pool) != 0) {
    if (!pool) free(copy);
    return nullptr;
  }
  return copy;
}
