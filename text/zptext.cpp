// Completing the character visuals of a parsed page, and reading text visuals.
#include "text/zptext.h"
#include <cstdlib>
#include <cstring>
#include <utility>
#include "content/zptextlayout.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfdict.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"

namespace {

// Whether the run holds a Text group: the layout engine's galleys, which this layer cannot set up.
int hasTextGroup(ZPVisual* first) {
  for (ZPVisual* v = first; v; v = v->next) {
    if (zpGroupIsText(v)) return 1;
    if (zpVisualIsGroup(v) && hasTextGroup(zpGroupGetFirstChild(v))) return 1;
  }
  return 0;
}

const ZPText* asText(const ZPVisual* v) { return zpVisualAsText(v); }

}  // namespace

int zpPageSetupTextVisuals(ZPPage* page) {
  if (!page || !hasTextGroup(page->head.next)) return 0;
  return dvkErrorNotInVersion("zpPageSetupTextVisuals");
}

int zpPageJoinTextRuns(ZPPage* page) {
  if (!page || !hasTextGroup(page->head.next)) return 0;
  return dvkErrorNotInVersion("zpPageJoinTextRuns");
}

// ---- Reading ------------------------------------------------------------------------------------

ZPFont* zpTextGetFont(const ZPVisual* text) {
  const ZPText* t = asText(text);
  return t ? t->font : nullptr;
}

int32_t zpTextGetCode(const ZPVisual* text) {
  const ZPText* t = asText(text);
  return t && t->chars && t->chars->count > 0 ? t->chars->chars[0].code : -1;
}

int32_t zpTextGetCodeCount(const ZPVisual* text) {
  const ZPText* t = asText(text);
  return t && t->chars ? static_cast<int32_t>(t->chars->count) : 0;
}

ZPCharArray* zpTextDupCodes(const ZPVisual* text) {
  const ZPText* t = asText(text);
  if (!t) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTextDupCodes: not a text visual");
    return nullptr;
  }
  return t->chars ? zpCharArrayCreateFrom(nullptr, t->chars->chars, t->chars->count)
                  : zpCharArrayCreate(nullptr, 0, "zpTextDupCodes");
}

ZPCharArray* zpTextCodesToUnicode(const ZPVisual* text, const ZPCharArray* codes) {
  const ZPText* t = asText(text);
  if (!t || !codes) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTextCodesToUnicode: no text or codes");
    return nullptr;
  }
  // Break markers are no characters.
  ZPCharArray* laid = zpCharArrayFromCodes(codes);
  if (!laid) return nullptr;
  ZPCharArray* out = nullptr;
  if (t->flags & ZPTEXT_UNICODE) {
    out = laid;
    for (uint64_t i = 0; i < out->count; i++) out->chars[i].unicode = out->chars[i].code;
  } else {
    out = t->font ? zpFontCharsToUnicode(t->font, laid) : nullptr;
    free(laid);
    if (!out) {
      if (!t->font) DVKERR(DVK_ERR_NOT_AVAILABLE, "zpTextCodesToUnicode: the text has no font");
      return nullptr;
    }
    // The font gives each value in the first field and its code in the second; callers of the
    // text layer find the code in `code` and the value in `unicode`.
    for (uint64_t i = 0; i < out->count; i++) std::swap(out->chars[i].code, out->chars[i].unicode);
  }
  for (uint64_t i = 0; i < out->count; i++) {
    uint16_t& u = out->chars[i].unicode;
    if (u < 32 || u == ZPTEXT_BLANK) u = 32;
  }
  return out;
}

ZPCharArray* zpTextGetUnicode(const ZPVisual* text) {
  const ZPText* t = asText(text);
  if (!t) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTextGetUnicode: not a text visual");
    return nullptr;
  }
  if (!t->chars) return zpCharArrayCreate(nullptr, 0, "zpTextGetUnicode");
  return zpTextCodesToUnicode(text, t->chars);
}

// ---- Paint --------------------------------------------------------------------------------------

int zpTextGetRenderMode(const ZPVisual* text) {
  const ZPText* t = asText(text);
  return t ? t->renderMode : 0;
}

void zpTextSetRenderMode(ZPVisual* text, int mode) {
  if (ZPText* t = zpVisualAsText(text))
    t->renderMode = static_cast<uint8_t>((t->renderMode & 0x10) | (mode & ZPTEXT_RENDER_MODE_MASK));
}

int zpTextModeFills(int mode) {
  mode &= ZPTEXT_RENDER_MODE_MASK;
  return mode == 0 || mode == 2 || mode == 4 || mode == 6 ? 1 : 0;
}

int zpTextModeStrokes(int mode) {
  mode &= ZPTEXT_RENDER_MODE_MASK;
  return mode == 1 || mode == 2 || mode == 5 || mode == 6 ? 1 : 0;
}

void zpTextGetColours(const ZPVisual* text, ZPColour* fill, ZPColour* stroke) {
  const ZPText* t = asText(text);
  if (!t) return;
  if (fill) *fill = t->fillColour;
  if (stroke) *stroke = t->strokeColour;
}

float zpTextGetStrokeWidth(const ZPVisual* text) {
  const ZPText* t = asText(text);
  return t ? t->lineWidth : 0;
}

// ---- Marks and flags ----------------------------------------------------------------------------

int zpTextIsBlankMarker(const ZPVisual* text) { return zpTextGetCode(text) == ZPTEXT_BLANK ? 1 : 0; }

int zpTextIsUnicode(const ZPVisual* text) {
  const ZPText* t = asText(text);
  return t && (t->flags & ZPTEXT_UNICODE) ? 1 : 0;
}

uint16_t zpTextSetIsUnicode(ZPVisual* text, int on) {
  ZPText* t = zpVisualAsText(text);
  if (!t) return 0;
  uint16_t old = t->flags;
  t->flags = static_cast<uint16_t>(on ? (old | ZPTEXT_UNICODE) : (old & ~ZPTEXT_UNICODE));
  return old;
}

int zpTextIsTabChar(const ZPVisual* text) {
  const ZPText* t = asText(text);
  if (!t) return 0;
  if (t->font && zpFontIsSpecial(t->font) && zpTextGetCode(text) == 9) return 1;
  return t->textAttribs && zpDictFind(t->textAttribs, zpNameIntern("TabLeader")) ? 1 : 0;
}

int zpTextHasField(const ZPVisual* text) {
  const ZPText* t = asText(text);
  return t && t->textAttribs && zpDictFind(t->textAttribs, zpNameIntern("FID")) ? 1 : 0;
}

int zpTextMatrixIsUnset(const ZPChar* c) { return c && zpCharIsUnset(c) ? 1 : 0; }

void zpTextMatrixSetUnset(ZPChar* c) {
  if (c) zpCharSetUnset(c);
}

ZPCharArray* zpCharArrayFromCodes(const ZPCharArray* codes) {
  if (!codes) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpCharArrayFromCodes: no codes");
    return nullptr;
  }
  ZPCharArray* out = zpCharArrayCreate(nullptr, codes->count, "zpCharArrayFromCodes");
  if (!out) return nullptr;
  uint64_t n = 0;
  for (uint64_t i = 0; i < codes->count; i++)
    if (!zpTextMatrixIsUnset(&codes->chars[i])) out->chars[n++] = codes->chars[i];
  out->count = n;
  return out;
}

// ---- Shaping ------------------------------------------------------------------------------------

int zpTextIsShaped(const ZPVisual* text) {
  const ZPText* t = asText(text);
  return t && t->cluster ? 1 : 0;
}
void* zpTextGetClusterHead(const ZPVisual* text) {
  const ZPText* t = asText(text);
  return t ? t->cluster : nullptr;
}
int32_t zpClusterGetCode(const void* head) {
  (void)head;
  return -1;
}
void* zpTextGetClusterGlyphs(const ZPVisual* text, int* complete) {
  (void)text;
  if (complete) *complete = 0;
  return nullptr;
}
void* zpTextGetClusterGlyph(const ZPVisual* text, int32_t index) {
  (void)text;
  (void)index;
  return nullptr;
}
ZPPoint zpClusterGlyphGetOffsets(const void* glyph) {
  (void)glyph;
  return ZPPoint{0, 0};
}
ZPPoint zpClusterGlyphGetAdvances(const void* glyph) {
  (void)glyph;
  return ZPPoint{0, 0};
}
ZPPoint zpClusterGlyphSumAdvances(const void* first) {
  (void)first;
  return ZPPoint{0, 0};
}
float zpTextGetClusterRise(const ZPVisual* text) {
  // A run without a cluster has no cluster rise; a shaped one is read by the shaper, still to come.
  const ZPText* t = zpVisualAsText(text);
  if (!t || !t->cluster) return 0;
  dvkErrorNotInVersion(__func__);
  return 0;
}

namespace {

// Layout marks live only on runs the layout engine built (those with a line): a run of the content
// stream has none, and the marks of a laid-out run are read by the engine still to come.
int layoutMark(const ZPVisual* text, const char* function) {
  const ZPText* t = zpVisualAsText(text);
  if (!t || !t->line) return 0;
  dvkErrorNotInVersion(function);
  return 0;
}

}  // namespace

int zpTextIsLayoutSpace(const ZPVisual* text) { return layoutMark(text, __func__); }
int zpTextIsFakeBold(const ZPVisual* text) { return layoutMark(text, __func__); }
int zpTextIsUnderlined(const ZPVisual* text) { return layoutMark(text, __func__); }
int zpTextIsStruck(const ZPVisual* text) { return layoutMark(text, __func__); }

// ---- Characters ---------------------------------------------------------------------------------

ZPVisual** zpTextExplode(DVKChain* pool, ZPVisual* text, int32_t* count) {
  if (count) *count = 0;
  ZPText* run = zpVisualAsText(text);
  if (!run || !run->chars) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTextExplode: not a text visual");
    return nullptr;
  }
  uint64_t n = run->chars->count;
  if (n > INT32_MAX) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "zpTextExplode: %llu codes", static_cast<unsigned long long>(n));
    return nullptr;
  }
  auto** out = static_cast<ZPVisual**>(dvkMalloc((n ? n : 1) * sizeof(ZPVisual*), "zpTextExplode"));
  if (!out) return nullptr;
  uint16_t flags = run->flags;
  uint8_t breaks = run->lineBreakCount;
  run->flags = 0;
  run->lineBreakCount = 0;
  int32_t made = 0;
  bool failed = false;
  for (uint64_t i = 0; i < n && !failed; i++) {
    const ZPChar& c = run->chars->chars[i];
    if (zpTextMatrixIsUnset(&c)) continue;
    auto* one = static_cast<ZPText*>(dvkChainAlloc(pool, sizeof(ZPText)));
    ZPCharArray* chars = one ? zpCharArrayCreateFrom(pool, &c, 1) : nullptr;
    if (!chars) {
      failed = true;
      if (!pool) free(one);
      break;
    }
    memcpy(one, run, sizeof *one);
    one->header.next = one->header.prev = one->header.parent = nullptr;
    one->header.parentStamp = 0;
    one->header.id = zpNewVisualId();
    one->line = nullptr;
    one->chars = chars;
    // A character carries its rise in ems (the layout scales it by the effective size). Its matrix
    // is placed so that laying it out again puts the glyph where the run had it.
    if (run->fontSize != 0) one->rise = run->rise / run->fontSize;
    ZPMatrix probe = one->matrix;
    probe.e = probe.f = 0;
    one->matrix = probe;
    zpTextComputeGlyphBoxes(one, &probe);
    ZPPoint landed = zpCharGetStart(&chars->chars[0]);
    ZPPoint start = zpCharGetStart(&c);
    one->matrix.e = start.x - landed.x;
    one->matrix.f = start.y - landed.y;
    ZPMatrix m = one->matrix;
    zpTextComputeGlyphBoxes(one, &m);
    out[made++] = &one->header;
  }
  run->flags = flags;
  run->lineBreakCount = breaks;
  if (failed) {
    if (!pool)
      for (int32_t i = 0; i < made; i++) {
        free(reinterpret_cast<ZPText*>(out[i])->chars);
        free(out[i]);
      }
    free(out);
    return nullptr;
  }
  if (made > 0) {
    auto* first = reinterpret_cast<ZPText*>(out[0]);
    first->flags = flags;
    first->lineBreakCount = breaks;
  }
  if (count) *count = made;
  return out;
}
