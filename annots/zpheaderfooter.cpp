#include "annots/zpheaderfooter.h"

#include <cstdlib>

#include "document/dvkheaderitem.h"
#include "runtime/dvkbuffer.h"

ZPRect* zpHeaderFooterBox(const DVKHeaderItem* s, const ZPRect* page, ZPRect* out) {
  if (!out || !s || !page) return nullptr;
  const bool top = s->position < 5 || s->position > 7;
  out->top = top ? page->top - s->marginTop : page->bottom + s->marginBottom + ZP_HEADER_BOX_HEIGHT;
  out->bottom = out->top - ZP_HEADER_BOX_HEIGHT;
  switch (s->position) {
    case 3:
    case 6:
      out->right = page->right - s->marginRight;
      out->left = out->right - ZP_HEADER_BOX_WIDTH;
      break;
    case 4:
    case 7:
      // Centred text is centred on the whole page width: the side margins do not apply.
      out->left = page->left;
      out->right = page->right;
      break;
    default:
      out->left = page->left + s->marginLeft;
      out->right = out->left + ZP_HEADER_BOX_WIDTH;
      break;
  }
  return out;
}

char zpHeaderFooterAlignLetter(int position) {
  switch (position) {
    case 3:
    case 6: return 'R';
    case 4:
    case 7: return 'C';
    default: return 'L';
  }
}

void zpHeaderFooterSettingsFree(DVKHeaderItem* s) {
  if (!s) return;
  dvkBufferFree(s->textBuffer);
  dvkBufferFree(s->savedTextBuffer);
  free(s->text);
  s->textBuffer = nullptr;
  s->savedTextBuffer = nullptr;
  s->text = nullptr;
}
