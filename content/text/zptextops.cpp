// The text-state and text-showing operators: the text state in the page's graphics state, and one
// text visual per shown string with every glyph laid out.
#include "content/text/zptextops.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "content/zpcontentstate.h"
#include "content/zpgstate.h"
#include "content/text/zptextlayout.h"
#include "content/text/zptextplace.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontwidths.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "pdf/zputils.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"

namespace {

// Operands beyond this magnitude are taken at it: products of a few such numbers stay finite, so
// no position or box of a hostile file becomes infinite.
constexpr float kNumberLimit = 1e7f;
// Most entries a run may have after the letter-spacing adjustment.
constexpr size_t kAdjustMax = 9356;

int fail(int code, const char* message) {
  DVKERR(code, "%s", message);
  return code;
}

ZPPage* pageOf(ZPParseContext* ctx) { return ctx ? static_cast<ZPPage*>(zpParseContextGetTarget(ctx)) : nullptr; }

bool isNumber(const ZPObj* o) { return o && (o->kind == ZPOBJ_INT || o->kind == ZPOBJ_REAL); }

float clampNumber(double v) { return static_cast<float>(std::clamp(v, -double(kNumberLimit), double(kNumberLimit))); }

// A number operand: the stack error when none, 35 for another kind or a value that is not finite.
int popNumber(ZPParseContext* ctx, float* out, const char* op) {
  ZPObj* o = zpParseContextPop(ctx);
  if (!o) return dvkErrorCodeOr(DVK_ERR_STACK_UNDERFLOW);
  double v = 0;
  if (o->kind == ZPOBJ_INT) v = static_cast<double>(o->payload.i);
  else if (o->kind == ZPOBJ_REAL) v = o->payload.f;
  else {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s requires a number", op);
    return DVK_ERR_TYPE_CHECK;
  }
  if (!std::isfinite(v)) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s: number out of range", op);
    return DVK_ERR_TYPE_CHECK;
  }
  *out = clampNumber(v);
  return 0;
}

int noPage() { return fail(DVK_ERR_PARSING, "Bad context for page marking command"); }

// A move for the page's text places; one whose operands were taken at the limit cannot be written
// again as read.
void placeMove(ZPPage* page, const char* op, const float* operands, int count) {
  for (int i = 0; i < count; i++)
    if (std::fabs(operands[i]) >= kNumberLimit) return zpTextPlaceLose(page);
  zpTextPlaceMove(page, op, operands, count);
}

bool matrixFinite(const ZPMatrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) && std::isfinite(m.e) &&
         std::isfinite(m.f);
}

ZPText* lastText(ZPPage* page) {
  return page && page->lastVisual != page->head ? zpVisualAsText(page->lastVisual) : nullptr;
}

// Splits a string into the codes of the font: one or two bytes per code by the CMap's code-space
// ranges for CID fonts, one byte per code otherwise. A heap array (one byte per code: in pool when
// one is given), or NULL with the error.
ZPCharArray* codesOf(ZPFont* font, const ZPString* string, DVKChain* pool = nullptr) {
  if (!font) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "No font selected for text");
    return nullptr;
  }
  return (font->kind & ZPFONT_KIND_CID) ? zpFontCodesFromCMap(font, string) : zpCharArrayFromBytes(string, pool);
}

int vertical(ZPFont* font) { return font && zpFontGetWMode(font) == 1 ? 1 : 0; }

}  // namespace

// ---- Text matrices ------------------------------------------------------------------------------

// ---- Text state -----------------------------------------------------------------------------------

int zpfBeginText(ZPParseContext* ctx, ZPObj*) {
  ZPPage* page = pageOf(ctx);
  if (!page) return noPage();
  // Each text object gets a clip-text number of its own: the clipping characters of one object
  // add up to one clip (however often Tr changes inside it), and each object's clip then
  // narrows the clip of the objects before it.
  page->run->clipTextCount++;
  ZPGState* gs = &page->run->gstate;
  ZPMatrix identity{1, 0, 0, 1, 0, 0};
  zpGStateSetTextLineMatrix(gs, &identity);
  gs->currentPoint = ZPPoint{0, 0};
  zpGStateUpdateTextMatrix(gs);
  zpTextPlaceBegin(page);
  return 0;
}

int zpfEndText(ZPParseContext* ctx, ZPObj*) {
  if (!pageOf(ctx)) return fail(DVK_ERR_PARSING, zpGStrTr("Page NULL for BMC"));
  return 0;
}

namespace {

// Pops one number into a text-state field of the page's state.
int setStateNumber(ZPParseContext* ctx, const char* op, float ZPGState::*field, float factor = 1.0f) {
  float v = 0;
  if (int rc = popNumber(ctx, &v, op)) return rc;
  ZPPage* page = pageOf(ctx);
  if (!page) return noPage();
  page->run->gstate.*field = v * factor;
  return 0;
}

}  // namespace

int zpfSetCharSpacing(ZPParseContext* ctx, ZPObj*) { return setStateNumber(ctx, "Tc", &ZPGState::charSpacing); }
int zpfSetWordSpacing(ZPParseContext* ctx, ZPObj*) { return setStateNumber(ctx, "Tw", &ZPGState::wordSpacing); }
int zpfSetLeading(ZPParseContext* ctx, ZPObj*) { return setStateNumber(ctx, "TL", &ZPGState::leading, -1.0f); }

int zpfSetHorizScale(ZPParseContext* ctx, ZPObj*) {
  float v = 0;
  if (int rc = popNumber(ctx, &v, "Tz")) return rc;
  // Repair: a negative scale after a number is a split "-NNN"; the number before it stands in.
  if (v < 0 && zpParseContextCount(ctx) > 0 && isNumber(zpParseContextPeek(ctx, 0))) {
    float below = 0;
    if (popNumber(ctx, &below, "Tz") == 0 && below > 0) v = below;
    dvkErrorClear();
  }
  ZPPage* page = pageOf(ctx);
  if (!page) return noPage();
  page->run->gstate.horizontalScale = v;
  zpGStateUpdateTextMatrixKeepPos(&page->run->gstate);
  return 0;
}

int zpfSetRise(ZPParseContext* ctx, ZPObj*) {
  float v = 0;
  if (int rc = popNumber(ctx, &v, "Ts")) return rc;
  ZPPage* page = pageOf(ctx);
  if (!page) return noPage();
  ZPGState* gs = &page->run->gstate;
  gs->textRise = v;
  // The new rise moves the baseline at once; the glyph origin keeps its advance along the line.
  float e = gs->textRenderingMatrix.e;
  zpGStateUpdateTextMatrix(gs);
  gs->textRenderingMatrix.e = e;
  return 0;
}

namespace {

// The document's stand-in for a font name missing from the resources: a Helvetica font on the
// standard metrics, made once per document (found again in the font chain by its private key).
ZPFont* defaultFont(ZPDoc* doc) {
  if (!doc) return nullptr;
  ZPName* key = zpNameIntern("DravikDefaultFont");
  for (ZPFont* f = zpDocFirstFont(doc); f; f = f->next)
    if (f->dict && zpDictFind(f->dict, key)) return f;
  ZPDict* dict = zpDictCreate(doc);
  if (!dict) return nullptr;
  zpDictPutName(dict, "Type", "Font");
  zpDictPutName(dict, "Subtype", "Type1");
  zpDictPutName(dict, "BaseFont", "Helvetica");
  zpDictPutName(dict, "Encoding", "WinAnsiEncoding");
  // An operator-kind entry: private, never written.
  ZPObj marker{};
  marker.kind = ZPOBJ_OPERATOR;
  zpDictPut(dict, key, &marker);
  return zpFontLoadFromDict(doc, dict, nullptr);
}

// Tf and an ExtGState's Font: the font of dict (a resource name when Tf gave one) at size. A font
// missing from the resources, or one that does not load, never fails: its error stays recorded
// and the default font shows the text.
void selectFont(ZPPage* page, ZPDict* dict, ZPName* name, float size) {
  ZPGState* gs = &page->run->gstate;
  ZPFont* font = dict ? zpFontLoadFromDict(page->doc, dict, nullptr) : nullptr;
  if (!font) {
    int code = dvkErrorCodeOr(DVK_ERR_MISSING_KEY);
    char message[1024];
    snprintf(message, sizeof message, "%s", dvkErrorGetMessage());
    font = defaultFont(page->doc);
    if (font) DVKERR(code, "%s", message);
  }
  gs->font = font;
  if (!font) return;
  if (name) font->resourceName = name;
  gs->fontSize = size;
  zpGStateUpdateTextMatrixKeepPos(gs);
}

// A font size from a number operand: clamped, and 0 taken as 1.
float fontSizeOf(const ZPObj* value) {
  double raw = value->kind == ZPOBJ_INT ? static_cast<double>(value->payload.i) : value->payload.f;
  float size = clampNumber(raw);
  return size == 0 ? 1 : size;
}

}  // namespace

int zpfSetFont(ZPParseContext* ctx, ZPObj*) {
  ZPObj* o = zpParseContextPop(ctx);
  if (!o) {
    dvkErrorClear();
    return 0;
  }
  if (!isNumber(o) || (o->kind == ZPOBJ_REAL && !std::isfinite(o->payload.f)))
    return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Tf requires a number"));
  float size = fontSizeOf(o);
  ZPObj* n = zpParseContextPop(ctx);
  if (!n) {
    dvkErrorClear();
    return 0;
  }
  if (n->kind != ZPOBJ_NAME || !n->payload.name) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Tf requires a name"));
  ZPName* name = n->payload.name;
  ZPPage* page = pageOf(ctx);
  if (!page) return noPage();
  ZPGState* gs = &page->run->gstate;
  if (zpParseContextGetDAMode(ctx)) {
    // Appearance strings name the font for the form-field code; nothing is loaded.
    snprintf(gs->fontResourceName, sizeof gs->fontResourceName, "%s", zpNameGetStr(name));
    gs->fontSize = size;
    return 0;
  }
  selectFont(page, zpPageFindFont(page, zpNameGetStr(name)), name, size);
  return 0;
}

int zpGStateSetFontFromExtGState(ZPPage* page, ZPDict* extGState) {
  ZPObj* entry = page ? zpDictProbe(extGState, "Font") : nullptr;
  if (!entry) return 0;
  ZPArray* pair = entry->kind == ZPOBJ_ARRAY ? entry->payload.array : nullptr;
  ZPObj* fontValue = pair && zpArrayGetCount(pair) == 2 ? zpArrayGet(pair, 0) : nullptr;
  ZPObj* sizeValue = fontValue ? zpArrayGet(pair, 1) : nullptr;
  if (!fontValue || fontValue->kind != ZPOBJ_DICT || !sizeValue || !isNumber(sizeValue) ||
      (sizeValue->kind == ZPOBJ_REAL && !std::isfinite(sizeValue->payload.f)))
    return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("ExtGState Font must be a font and a size"));
  selectFont(page, fontValue->payload.dict, nullptr, fontSizeOf(sizeValue));
  return 0;
}

int zpfMoveText(ZPParseContext* ctx, ZPObj*) {
  float tx = 0, ty = 0;
  if (int rc = popNumber(ctx, &ty, "Td")) return rc;
  if (int rc = popNumber(ctx, &tx, "Td")) return rc;
  ZPPage* page = pageOf(ctx);
  if (!page) return noPage();
  zpGStateTextMove(&page->run->gstate, tx, ty);
  zpGStateUpdateTextMatrix(&page->run->gstate);
  // TD moves as Td does (its leading is for T*, which is kept as the move it makes).
  const float move[2] = {tx, ty};
  placeMove(page, "Td", move, 2);
  return 0;
}

int zpfMoveTextSetLeading(ZPParseContext* ctx, ZPObj* op) {
  float ty = 0;
  ZPObj* top = zpParseContextPeek(ctx, 0);
  if (top && isNumber(top)) ty = clampNumber(top->kind == ZPOBJ_INT ? double(top->payload.i) : double(top->payload.f));
  dvkErrorClear();
  if (int rc = zpfMoveText(ctx, op)) return rc;
  pageOf(ctx)->run->gstate.leading = ty;
  return 0;
}

int zpfSetTextMatrix(ZPParseContext* ctx, ZPObj*) {
  ZPMatrix m{};
  if (int rc = zpParseContextPopMatrix(ctx, &m)) return rc;
  if (!matrixFinite(m)) return fail(DVK_ERR_TYPE_CHECK, "Tm: number out of range");
  for (float* v : {&m.a, &m.b, &m.c, &m.d, &m.e, &m.f}) *v = clampNumber(*v);
  ZPPage* page = pageOf(ctx);
  if (!page) return fail(DVK_ERR_SYNTAX, "");
  zpGStateSetTextLineMatrix(&page->run->gstate, &m);
  zpGStateUpdateTextMatrix(&page->run->gstate);
  const float matrix[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
  placeMove(page, "Tm", matrix, 6);
  return 0;
}

int zpfNextLine(ZPParseContext* ctx, ZPObj*) {
  ZPPage* page = pageOf(ctx);
  if (!page) return noPage();
  zpGStateTextMove(&page->run->gstate, 0, page->run->gstate.leading);
  zpGStateUpdateTextMatrix(&page->run->gstate);
  const float move[2] = {0, page->run->gstate.leading};
  placeMove(page, "Td", move, 2);
  return 0;
}

int zpfSetRenderMode(ZPParseContext* ctx, ZPObj*) {
  ZPObj* o = zpParseContextPop(ctx);
  if (!o) {
    dvkErrorClear();
    return 0;
  }
  if (o->kind != ZPOBJ_INT) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Tr requires an integer"));
  ZPPage* page = pageOf(ctx);
  if (!page) return noPage();
  page->run->gstate.textRenderMode = static_cast<uint8_t>(o->payload.i & 0xff);
  return 0;
}

int zpfSetGlyphWidth(ZPParseContext* ctx, ZPObj*) { return zpParseContextPopN(ctx, 2); }
int zpfSetGlyphWidthBBox(ZPParseContext* ctx, ZPObj*) { return zpParseContextPopN(ctx, 6); }

// ---- Showing strings ------------------------------------------------------------------------------

ZPCharArray* zpCharArrayConcat(const ZPCharArray* first, const ZPCharArray* second) {
  return first && second ? zpCharArrayJoin(first, second) : nullptr;
}

ZPCharArray* adjustText(ZPParseContext* ctx, const ZPCharArray* chars) {
  ZPPage* page = pageOf(ctx);
  if (!page || !chars || chars->count < 2) return nullptr;
  ZPGState* gs = &page->run->gstate;
  ZPFont* font = gs->font;
  if (!font || gs->effectiveFontSize == 0 || font->metricsSubstituted) return nullptr;
  int32_t spaceCode = zpFontUnicodeToCode(font, 32, 1);
  dvkErrorClear();
  float space = 270;
  int missing = 0;
  if (spaceCode >= 0 && spaceCode != ZPTEXT_BLANK) {
    float w = zpFontGetGlyphWidth(font, spaceCode, &missing);
    if (!missing && w != 0) space = std::trunc(w);
  }
  if (std::fabs(gs->effectiveFontSize) < 0.0005f) gs->effectiveFontSize = 0.1f;
  if (std::fabs(gs->fontSize) < 0.0005f) gs->fontSize = 0.1f;
  double cs = std::trunc(double(gs->charSpacing) * 1000 / gs->fontSize);
  double ws = std::trunc(double(gs->wordSpacing) * 1000 / gs->fontSize);
  // Spacing no wider than a space marks no break: most text is left as it is, uncopied.
  if (cs <= space && cs + ws <= space) return nullptr;
  std::vector<ZPChar> out;
  out.reserve(std::min<uint64_t>(chars->count * 2, kAdjustMax));
  bool inserted = false;
  for (uint64_t i = 0; i < chars->count; i++) {
    const ZPChar& c = chars->chars[i];
    out.push_back(c);
    double threshold = c.code == 32 ? cs + ws : cs;
    if (threshold > space && i + 1 < chars->count) {
      int32_t u = zpFontCodeToUnicode(font, c.code);
      int32_t next = zpFontCodeToUnicode(font, chars->chars[i + 1].code);
      if (u != 32 && u != ZPTEXT_BLANK && next != 32 && next != ZPTEXT_BLANK) {
        ZPChar marker = c;
        marker.code = ZPTEXT_BREAK_MARKER;
        zpCharSetUnset(&marker);
        out.push_back(marker);
        inserted = true;
      }
    }
    if (out.size() > kAdjustMax) return nullptr;
  }
  dvkErrorClear();
  return inserted ? zpCharArrayCreateFrom(nullptr, out.data(), out.size()) : nullptr;
}

int zpTextShowString(ZPParseContext* ctx, const ZPString* string, int adjust, bool settled) {
  if (!string) return 0;
  ZPPage* page = pageOf(ctx);
  if (!page) return noPage();
  ZPGState* gs = &page->run->gstate;
  auto* text = reinterpret_cast<ZPText*>(
      zpVisualCreate(page->visPool, ZPVISUAL_TEXT, static_cast<ZPDict*>(zpParseContextGetLayer(ctx))));
  if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  text->font = gs->font;
  text->renderMode = gs->textRenderMode;
  text->ci = page->run->currentCharId;
  bool adjusting = adjust && (text->renderMode & ZPTEXT_RENDER_MODE_MASK) != ZPTEXT_RENDER_INVISIBLE;
  if (int rc = zpGStateSetVisualExtGState(page, &text->header)) return rc;
  int locked = 0, redacted = 0;
  if (ZPObj* tag = zpParseContextGetTagState(ctx, &locked, &redacted); tag && tag->kind != ZPOBJ_NULL)
    text->header.tag = *tag;
  text->tagLocked = locked ? 1 : 0;
  text->tagRedacted = redacted ? 1 : 0;
  text->header.locked = text->tagLocked;

  text->clipText = static_cast<uint8_t>(page->run->clipTextCount & 0xff);
  text->fillColour = gs->fillColour;
  text->strokeColour = gs->strokeColour;
  if (text->fillColour.kind == ZP_CS_BAD) {
    text->fillColour.kind = gs->strokeColour.kind;
    text->fillColour.count = gs->strokeColour.count;
  }
  if (text->strokeColour.kind == ZP_CS_BAD) {
    text->strokeColour.kind = text->fillColour.kind;
    text->strokeColour.count = text->fillColour.count;
  }
  text->lineWidth = gs->lineWidth;
  text->lineJoin = gs->lineJoin;
  text->lineCap = gs->lineCap;
  text->charSpacing = gs->charSpacing;
  text->rise = gs->textRise;
  text->matrix = gs->textRenderingMatrix;
  zpTextPlaceString(ctx, text);

  text->galleyId = static_cast<uint16_t>(ctx->textGalleyId);
  text->paraStyle = ctx->textParaStyle;
  text->flags = static_cast<uint16_t>(text->flags | (ctx->textFlags & 0xffff));
  text->fontSizeOverride = ctx->fontSizeOverride;
  text->tabWidth = static_cast<float>(ctx->textTabCount);
  ctx->textTabCount = 0;
  if (ctx->textLineCount > 255 || ctx->textLineCount < 0) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "Parse Info lineBreakCount %u > 255", static_cast<unsigned>(ctx->textLineCount));
    return DVK_ERR_LIMIT_CHECK;
  }
  text->lineBreakCount = static_cast<uint8_t>(ctx->textLineCount);
  ctx->textLineCount = 0;
  if (ctx->textAttribs) {
    text->textAttribs = zpDictCopyBetweenDocs(page->doc, page->doc, ctx->textAttribs, 0);
    if (!text->textAttribs) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }

  ZPCharArray* chars = codesOf(gs->font, string, settled ? page->visPool : nullptr);
  if (!chars) return dvkErrorCodeOr(DVK_ERR_NOT_AVAILABLE);
  // Pooled characters go with the page; only heap ones are freed here.
  auto release = [page](ZPCharArray* a) {
    if (!zpPageOwnsMemory(page, a)) free(a);
  };
  text->wordSpacing = chars->count == string->length ? gs->wordSpacing : 0;
  ZPQuad quad{};
  ZPPoint end{};
  zpTextComputePositions(page, &quad, chars, &end, text->wordSpacing);
  gs->effectiveFontSize = zpGStateEffectiveFontSize(gs, gs->font);
  text->effectiveFontSize = gs->effectiveFontSize;
  text->fontSize = gs->fontSize;
  text->horizontalScale = gs->horizontalScale;
  if (adjusting) {
    if (ZPCharArray* adjusted = adjustText(ctx, chars)) {
      release(chars);
      chars = adjusted;
      if (chars->count == 0) {
        free(chars);
        return 0;
      }
    }
  }
  text->chars = chars;
  ctx->textFlags = 0;

  // Text of modes 4 to 7 adds to the clip, which lasts until the state is restored: the group keeps
  // that scope, so a page written again clips only what the file clipped.
  if (zpTextModeClips(text->renderMode) && (!gs->clip || gs->clip->type != ZPVISUAL_TEXT)) {
    if (!zpPageBeginGroup(page, ZPGROUP_SELECT, nullptr)) {
      text->chars = nullptr;
      release(chars);
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    gs->clip = &text->header;
  }
  text->header.quad = quad;
  zpQuadBounds(&text->header.bbox, &quad);
  zpPageInsertVisualAfter(page, page->lastVisual ? page->lastVisual : page->head, &text->header);
  page->lastVisual = &text->header;
  gs->textRenderingMatrix.e = end.x;
  gs->textRenderingMatrix.f = end.y;
  return 0;
}

void zpTextFinishLast(ZPPage* page) {
  ZPText* text = lastText(page);
  if (!text || !text->chars || zpPageOwnsMemory(page, text->chars)) return;
  ZPCharArray* heap = text->chars;
  ZPCharArray* pooled = zpCharArrayCreateFrom(page->visPool, heap->chars, heap->count);
  if (!pooled) {
    // Out of memory: the run keeps no characters rather than a block nobody frees.
    text->chars = zpCharArrayCreate(page->visPool, 0, "zpTextFinishLast");
    dvkErrorClear();
  } else {
    text->chars = pooled;
  }
  free(heap);
}

int zpTextAppendString(ZPParseContext* ctx, const ZPString* string) {
  ZPPage* page = pageOf(ctx);
  ZPText* text = lastText(page);
  if (!string || string->length == 0 || !text) return 0;
  ZPGState* gs = &page->run->gstate;
  ZPCharArray* chars = codesOf(gs->font, string);
  if (!chars) return dvkErrorCodeOr(DVK_ERR_NOT_AVAILABLE);
  ZPQuad quad{};
  ZPPoint end{};
  zpTextComputePositions(page, &quad, chars, &end, text->wordSpacing);
  if (ZPCharArray* adjusted = adjustText(ctx, chars)) {
    free(chars);
    chars = adjusted;
  }
  gs->textRenderingMatrix.e = end.x;
  gs->textRenderingMatrix.f = end.y;
  int rc = zpCharArrayAppend(&text->chars, chars);
  free(chars);
  if (rc) return rc;
  ZPQuad joined{};
  dvkQuadUnion(&joined, &text->header.quad, &quad);
  text->header.quad = joined;
  zpQuadBounds(&text->header.bbox, &joined);
  return 0;
}

int zpfShowText(ZPParseContext* ctx, ZPObj*) {
  ZPObj* o = zpParseContextPop(ctx);
  if (!o) {
    dvkErrorClear();
    return 0;
  }
  if (o->kind != ZPOBJ_STRING) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Tj requires a string"));
  const ZPString* s = o->payload.str;
  if (!s || s->length == 0) return 0;
  int rc = zpTextShowString(ctx, s, 1, true);
  zpTextFinishLast(pageOf(ctx));
  return rc;
}

int zpfNextLineShow(ZPParseContext* ctx, ZPObj* op) {
  ZPObj* o = zpParseContextPop(ctx);
  if (!o) {
    dvkErrorClear();
    return 0;
  }
  if (o->kind != ZPOBJ_STRING) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Tj requires a string"));
  ZPObj string = *o;
  if (int rc = zpfNextLine(ctx, op)) return rc;
  if (!string.payload.str || string.payload.str->length == 0) return 0;
  int rc = zpTextShowString(ctx, string.payload.str, 1, true);
  zpTextFinishLast(pageOf(ctx));
  return rc;
}

int zpfNextLineShowSpaced(ZPParseContext* ctx, ZPObj* op) {
  ZPObj* o = zpParseContextPop(ctx);
  if (!o) {
    dvkErrorClear();
    return 0;
  }
  if (o->kind != ZPOBJ_STRING) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s \"", zpGStrTr("String required for"));
    return DVK_ERR_TYPE_CHECK;
  }
  ZPObj string = *o;
  if (int rc = zpfNextLine(ctx, op)) return rc;
  if (int rc = zpfSetCharSpacing(ctx, op)) return rc;
  if (int rc = zpfSetWordSpacing(ctx, op)) return rc;
  if (!string.payload.str || string.payload.str->length == 0) return 0;
  int rc = zpTextShowString(ctx, string.payload.str, 0, true);
  zpTextFinishLast(pageOf(ctx));
  return rc;
}

int zpfShowTextArray(ZPParseContext* ctx, ZPObj*) {
  ZPObj* o = zpParseContextPop(ctx);
  if (!o) {
    dvkErrorClear();
    return 0;
  }
  if (o->kind != ZPOBJ_ARRAY) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Tj requires a string"));
  ZPArray* array = o->payload.array;
  ZPPage* page = pageOf(ctx);
  if (!page) return noPage();
  ZPGState* gs = &page->run->gstate;
  if (gs->textMatrix.a == 0 && gs->textMatrix.b == 0) return 0;
  bool merge = false, ours = false, made = false;
  int rc = 0;
  int32_t count = zpArrayGetCount(array);
  for (int32_t i = 0; i < count && rc == 0; i++) {
    ZPObj* item = array->items + i;  // direct items only: content arrays hold no references
    if (item->kind == ZPOBJ_STRING) {
      const ZPString* s = item->payload.str;
      if (!s || s->length == 0) continue;
      if (merge && ours) {
        rc = zpTextAppendString(ctx, s);
        merge = false;
      } else {
        if (ours) zpTextFinishLast(page);
        ZPVisual* before = page->lastVisual;
        rc = zpTextShowString(ctx, s, 1);
        ours = page->lastVisual != before;
        made = made || ours;
      }
    } else if (isNumber(item)) {
      double raw = item->kind == ZPOBJ_INT ? double(item->payload.i) : double(item->payload.f);
      if (!std::isfinite(raw)) continue;
      float n = clampNumber(raw);
      ZPText* last = ours ? lastText(page) : nullptr;
      if (made && i > 0) {
        if (last && last->chars && last->chars->count == 1 && n > 0) merge = false;
        else if (n > -38 && n < 195) merge = true;
      }
      ZPPoint origin{gs->textRenderingMatrix.e, gs->textRenderingMatrix.f};
      if (vertical(gs->font)) zpMatrixPreTranslate(&gs->textRenderingMatrix, 0, -n / 1000);
      else zpMatrixPreTranslate(&gs->textRenderingMatrix, -n / 1000, 0);
      if (merge && last && last->chars && last->chars->count > 0) {
        ZPPoint p{};
        zpMatrixTransform(&p.x, &p.y, &gs->textRenderingMatrix, gs->charSpacing, 0);
        ZPChar& tail = last->chars->chars[last->chars->count - 1];
        if (tail.code == 32 && zpFontUnicodeToCode(gs->font, 32, 1) == 32) {
          float w = std::trunc(zpFontGetGlyphWidth(gs->font, 32, nullptr)) +
                    (gs->wordSpacing + gs->charSpacing) * 1000;
          if (w > 0 && w - n <= 0.2f) last->chars->count--;
        }
        dvkErrorClear();
        if (std::hypot(p.x - origin.x, p.y - origin.y) > gs->effectiveFontSize / 4) merge = false;
      }
    }
  }
  if (ours) zpTextFinishLast(page);
  return rc;
}

void zpTextOpsInstallHooks() { zpGStateInstallFontHook(zpGStateSetFontFromExtGState); }
