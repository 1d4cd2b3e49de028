/*
 * Builds the program record of a Type 3 font, tests whether a text visual's first character has a
 * glyph procedure, and runs one procedure into visuals. The record made at creation carries the
 * CharProcs dictionary, which the test reads back to look up a glyph name. The run does not
 * consult the record: its caller passes the procedure itself, and the font supplies only the
 * Resources. The one state shared between calls is the process-wide counter behind made-up font
 * names.
 */
#include "fonts/zptype3.h"

#include <atomic>
#include <cstdio>

#include "content/zpcontentrun.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "fonts/zpencoding.h"
#include "fonts/zpfont.h"
#include "fonts/zprawfont.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "content/zpdisplaylist.h"

namespace {

// Made-up program names count over the whole process, as every document shares the name space of
// the programs it hands to the rasteriser.
std::atomic<int32_t> unnamedCount{0};

// Common exit for failures after the record is allocated: it frees the half-built record and
// returns NULL, so a caller can return its result directly.
ZPRawFont* failed(ZPRawFont* rawFont, const char* trace) {
  dvkTrace(__FILE__, __LINE__, "%s", trace);
  zpRawFontFree(rawFont);
  return nullptr;
}

}  // namespace

ZPRawFont* zpType3RawFontCreate(ZPDoc* doc, ZPFont* font, ZPDict* charProcs) {
  if (!doc || !font || !font->dict || !charProcs) return nullptr;
  ZPRawFont* rawFont = zpRawFontAlloc(doc, ZPRAW_KIND_TYPE3, "type3 rawFont");
  if (!rawFont) return nullptr;
  rawFont->charProcs = charProcs;
  rawFont->programDict = zpDictCreate(doc);
  if (!rawFont->programDict) return failed(rawFont, "ERROR: cannot add Name to type3 rawFont\n");

  ZPObj* name = zpDictProbe(font->dict, "Name");
  int rc;
  if (name && name->kind == ZPOBJ_NAME) {
    rc = zpDictPut(rawFont->programDict, zpNameIntern("FontName"), name);
  } else {
    // The counter yields its value before the increment, so the first unnamed font becomes
    // Type3Font_0, and the atomic step keeps two threads from getting the same number. The longest
    // result, 10 letters plus 11 characters of a 32-bit number and the terminator, takes 22 of the
    // 32 bytes.
    char made[32];
    snprintf(made, sizeof made, "Type3Font_%d", static_cast<int>(unnamedCount.fetch_add(1)));
    rc = zpDictPutName(rawFont->programDict, "FontName", made);
  }
  if (rc) return failed(rawFont, "ERROR: cannot add Name to type3 rawFont\n");

  ZPObj* matrix = zpDictProbe(font->dict, "FontMatrix");
  if (!matrix || matrix->kind != ZPOBJ_ARRAY) {
    dvkErrorClear();
    return failed(rawFont, "ERROR: type3 font has no name\n");
  }
  if (zpDictPut(rawFont->programDict, zpNameIntern("FontMatrix"), matrix) != 0)
    return failed(rawFont, "ERROR: cannot add FontMatrix to type3 rawFont\n");
  return rawFont;
}

ZPDict* zpType3GetCharProcs(ZPRawFont* rawFont) { return rawFont ? rawFont->charProcs : nullptr; }

int zpType3CharHasPath(ZPFont* font, ZPVisual* textVisual, ZPRawFont* rawFont) {
  const ZPText* text = zpVisualAsText(textVisual);
  ZPDict* charProcs = zpType3GetCharProcs(rawFont);
  if (!font || !text || !charProcs || !text->chars || text->chars->count == 0) return DVK_ERR_DOES_NOT_EXIST;
  int code = text->chars->chars[0].code;
  // Must come before glyphNames is indexed below: 255 is the highest code looked up, while 256
  // already returns 0 without a look at CharProcs.
  if (code >= 256) {
    dvkTrace(__FILE__, __LINE__, "Type 3 char code > 256 [%d]\n", code);
    return 0;
  }
  ZPName* name = nullptr;
  // The name returned here is owned by this function, so it is interned before being freed; the
  // look-up below uses only the interned name.
  if (char* glyphName = zpFontGetGlyphName(font, code)) {
    name = zpNameIntern(glyphName);
    free(glyphName);
  } else if (font->glyphNames[code]) {
    // A Type 3 font's glyph names are those of its Encoding, which loading the font has read.
    dvkErrorClear();
    name = zpNameIntern(font->glyphNames[code]);
  }
  if (!name) return DVK_ERR_DOES_NOT_EXIST;
  ZPDictEntry* entry = zpDictFind(charProcs, name);
  ZPObj* value = entry ? zpDictEntryGetObj(entry) : nullptr;
  // A procedure may be stored as an indirect reference, which has to be resolved before the stream
  // test, or it would count as no glyph.
  if (value && value->kind == ZPOBJ_REF) value = zpDocGetObj(font->dict->doc, value->payload.ref);
  dvkErrorClear();
  return value && value->kind == ZPOBJ_STREAM ? 0 : ZPTYPE3_NO_GLYPH;
}

ZPVisual* zpType3RunCharProc(ZPPage* page, ZPFont* font, ZPObj* charProc, DVKChain* pool, const ZPMatrix* matrix,
                             const ZPGState* context) {
  // Clearing first means that an error found after the call arose during this run.
  dvkErrorClear();
  if (!page || !font || !charProc || !pool || !matrix) return nullptr;
  if (!page->parsed && zpPageLoadContents(page) != 0) return nullptr;
  if (charProc->kind == ZPOBJ_REF) charProc = zpDocGetObj(page->doc, charProc->payload.ref);
  ZPStream* stream = zpObjGetStream(charProc);
  if (!stream) return nullptr;
  // The procedure's resource names resolve in the font's Resources.
  if (zpPagePushFormResources(page, font->dict) != 0) return nullptr;
  // From here on there is no early return: the resources pushed above must be popped even when the
  // interpreter yields NULL, so the result is held until after the pop.
  zpPageResetParseState(page);
  ZPVisual* visuals = zpContentRunToVisuals(page, stream, pool, matrix, context);
  zpPagePopFormResources(page);
  return visuals;
}
