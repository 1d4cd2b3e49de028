// The decoration of a text selection: the common record the text format bars show, with the bits
// of the aspects that differ, and applying such a record to every selected character.
#include <cstdlib>
#include <cstring>

#include "document/zpdocundo.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "text/zptlselect.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "text/zptext.h"
#include "text/zptldecorate.h"
#include "text/zptline.h"

namespace {

struct Gather {
  ZPTextDecoration* common;
  int slot;
  // True until one ordinary character has been merged into the record; it tells zpTDAddToCommon
  // which character starts the comparison.
  bool first;
};

struct Apply {
  const ZPTextDecoration* common;
  int slot;
};

}  // namespace

// A result of 0 does not prove that a record was saved: it also covers a page without a document,
// a visual that is not text and a document being reflowed.
int zpTDSaveUndo(ZPPage* page, ZPVisual* character, int32_t pageNum) {
  ZPDoc* doc = page ? page->doc : nullptr;
  if (!doc || !zpVisualAsText(character) || !zpDocNotReflowing(doc)) return 0;
  // The record as it was, whole; none when the character had none.
  const ZPTextDecoration* before = zpTextGetDecoration(character);
  return zpSelectUndoStatus(zpDocUndoSaveText(zpDocGetSelect(doc), character, before,
                                         before ? int32_t(zpTDRecordSize()) : 0, ZPUNDO_TL_DECORATION, pageNum));
}

// The caller owns the returned record and releases it with free. A selection with no ordinary
// characters gives the record as zpTDInit left it.
ZPTextDecoration* zpTLSelectGetCommonDecoration(ZPTLSelect* selection, int slot) {
  auto* common = static_cast<ZPTextDecoration*>(dvkMalloc(sizeof(ZPTextDecoration), "zpTLSelectGetCommonDecoration"));
  if (!common) return nullptr;
  zpTDInit(common);
  Gather g{common, slot, true};
  int rc = zpTLSelectEnumChars(
      selection,
      [](ZPVisual* character, ZPTLine*, int32_t, void* data) {
        auto* g = static_cast<Gather*>(data);
        // Skipped before first is cleared, so for a special character followed by A and B, A is
        // still merged as the first.
        if (zpTextIsSpecialFontChar(character)) return 0;
        zpTDAddToCommon(g->common, g->slot, character, g->first);
        g->first = false;
        return 0;
      },
      &g);
  if (rc) {
    free(common);
    return nullptr;
  }
  return common;
}

int zpTLSelectSetDecoration(ZPTLSelect* selection, const ZPTextDecoration* common, int slot) {
  if (!selection || !common || (slot != 0 && slot != 1)) return 0;
  // Saved ahead of the walk, so a failure here leaves every character as it was.
  if (int rc = zpDocUndoSaveSelection(selection)) return rc;
  Apply a{common, slot};
  int rc = zpTLSelectEnumChars(
      selection,
      [](ZPVisual* character, ZPTLine* line, int32_t index, void* data) {
        auto* a = static_cast<Apply*>(data);
        const ZPText* t = zpVisualAsText(character);
        if (!t || zpTextIsSpecialFontChar(character) || (t->flags & ZPTEXT_LIST_LABEL)) return 0;
        ZPPage* page = zpTLGetPage(line);
        // Must precede zpTDApplyCommon, because it saves the decoration the character has at this
        // moment.
        if (int err = zpTDSaveUndo(page, character, zpTLGetPageNum(line))) return err;
        if (int err = zpTDApplyCommon(page, character, a->common, a->slot)) return err;
        zpTLStampCharEdit(line, index);
        zpTLSetChanged(line);
        return 0;
      },
      &a);
  // Runs even when rc is an error, since characters ahead of the failing one may already carry the
  // new decoration.
  zpTLSelectRelayout(selection);
  return rc;
}
