// Typing strings into text lines.
#include "edit/zpcharedit_type.h"

#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontsearch.h"
#include "fonts/zpunicode.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zpstyle.h"
#include "text/zptext.h"
#include "text/zptlchars.h"
#include "text/zptyping.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"

// Types a string into a line one character at a time, and separately tells whether a string could
// be shown there. zpTLInsertString does not run the check itself, so a caller that wants all or
// nothing asks zpTLCanTypeString first. The insertion shares the document's undo state, hence its
// order: snapshot first, then changes.
int zpTLCanTypeString(ZPTLine* line, int32_t index, const ichar* text, ZPFont* font, ichar* missing) {
  if (missing) *missing = 0;
  if (!text) return 1;
  if (!font) font = zpTLGetFontAt(line, index, nullptr, nullptr);
  dvkErrorClear();
  ZPDoc* doc = line && line->page ? line->page->doc : nullptr;
  for (const ichar* p = text; *p; p++) {
    if (*p <= 32 || *p == ZPTL_BLANK) continue;
    if (zpFontShowsChar(font, *p)) continue;
    ZPFont* substitute = doc ? zpFontFindSubstitute(doc, font, *p) : nullptr;
    // The answer is the return value alone, so an error left by the substitute search is dropped
    // here.
    dvkErrorClear();
    if (substitute) continue;
    bool lettersShown = false;
    if (const char* spelling = icharLigatureText(*p)) {
      lettersShown = true;
      for (const char* s = spelling; *s && lettersShown; s++) lettersShown = zpFontShowsChar(font, ichar(static_cast<unsigned char>(*s)));
    }
    if (lettersShown) continue;
    if (missing) *missing = *p;
    return 0;
  }
  return 1;
}

int32_t zpTLInsertString(ZPTLine* line, int32_t index, const ichar* text, ZPFont* font, float size,
                         const ZPColour* fill, const ZPColour* stroke) {
  if (!line || !line->page || !line->page->doc) return -1;
  if (!text || index < 0) return 0;
  if (ZPTypingSession* session = zpTypingSession()) session->altFontUsed = 0;
  if (zpTLSaveChainSnapShots(line)) return -1;
  if (line->count > 0) zpFormMarkModified(line->page, line->chars[0]);
  int32_t wasNoMarks = zpSetNoFormMarks(1);
  int32_t inserted = 0;
  int32_t at = index < line->count ? index : line->count;
  for (const ichar* p = text; *p; p++) {
    // One character may add several entries, so the line is measured before and after: if a
    // ligature at 5 becomes two letters, the next character goes in at 7.
    int32_t before = line->count;
    if (zpTLInsertChar(line, at, *p, font, size, fill, stroke) != 0) {
      inserted = -1;
      break;
    }
    int32_t added = line->count - before;
    ZPSelect* select = zpDocGetSelect(line->page->doc);
    // The chain snapshot already covers undo, so stamping runs with recording suspended.
    zpSelectUndoSuspend(select, 1);
    for (int32_t i = 0; i < added; i++) zpTLStampCharEdit(line, at + i);
    zpSelectUndoSuspend(select, 0);
    at += added;
    inserted += added;
  }
  // Reached after a failed character too; the earlier setting returns, not a fixed 0.
  zpSetNoFormMarks(wasNoMarks);
  zpPageSetEdited(line->page);
  if (inserted > 0) line->typedInto = 1;
  return inserted;
}
