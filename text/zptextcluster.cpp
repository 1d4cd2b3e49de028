// Glyph clusters of character visuals.
#include "text/zptextcluster.h"

#include <unicode/uchar.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "content/zptextvisual.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpencoding.h"
#include "fonts/zpfont.h"
#include "fonts/zpunicode.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/dvkmalloc.h"
#include "runtime/zpmatrix.h"
#include "text/zptext.h"
#include "text/zptline.h"

namespace {

// Shared by every thread: nothing ever writes to it, so it needs no lock.
ZPClusterGlyph gEmptyMarker{};

// A null text gives a null head, so the callers need one test to cover both a missing character
// and one that was never shaped.
ZPClusterGlyph* headOf(const ZPText* text) { return text ? static_cast<ZPClusterGlyph*>(text->cluster) : nullptr; }

// Tells a glyph a chain owns from the shared marker. Appending, the setters and freeing all go
// through this test, since writing to or freeing the marker would affect every character that
// points to it.
bool writable(const ZPClusterGlyph* glyph) { return glyph && glyph != &gEmptyMarker; }

// A chain is bounded by memory, but a corrupted one must not hang a loop: no character shapes to
// anything near this many glyphs.
constexpr int32_t kMaxChain = 1 << 16;

}  // namespace

ZPClusterGlyph* zpClusterEmptyMarker() { return &gEmptyMarker; }

int zpClusterIsEmptyMarker(const ZPClusterGlyph* glyph) { return glyph == &gEmptyMarker ? 1 : 0; }

void zpTextAddClusterGlyph(ZPText* text, uint32_t cid, uint32_t gid, float xOffset, float yOffset, float xAdvance,
                           float yAdvance, uint8_t flag) {
  if (!text) return;
  // Only a cid of 0 triggers the lookup; a nonzero one is kept as given. When the font has no
  // mapping, the -1 default becomes 0 again and the glyph is still added, with just its gid to
  // identify it.
  if (cid == 0 && text->font) {
    int32_t derived = zpFontGidToCid(text->font, static_cast<int32_t>(gid), -1);
    cid = derived < 0 ? 0 : static_cast<uint32_t>(derived);
  }
  // The zeroed allocation leaves next null, which is what ends the chain once this glyph is its
  // tail.
  auto* glyph = static_cast<ZPClusterGlyph*>(dvkCalloc(sizeof(ZPClusterGlyph), "zpTextAddClusterGlyph"));
  if (!glyph) return;
  glyph->xOffset = xOffset;
  glyph->yOffset = yOffset;
  glyph->xAdvance = xAdvance;
  glyph->yAdvance = yAdvance;
  glyph->flag = flag;
  glyph->gid = gid;
  // Keeps the low 16 bits, so 0x12345 is stored as 0x2345.
  glyph->cid = cid & 0xFFFF;
  ZPClusterGlyph* head = headOf(text);
  // The marker is shared: a glyph linked after it would appear in every marked character.
  if (!writable(head)) {
    text->cluster = glyph;
    return;
  }
  ZPClusterGlyph* tail = head;
  // Glyphs are appended at the tail, so the chain keeps the order of the calls, which the pen
  // positions in zpTextGetClusterGlyphs and the index in zpClusterGetNth depend on.
  for (int32_t n = 0; tail->next && n < kMaxChain; n++) tail = tail->next;
  tail->next = glyph;
}

void zpTextSetClusterEmpty(ZPText* text) {
  if (!text) return;
  // The old chain goes before the field is overwritten, as the field holds its head. If the
  // character already has the marker, zpClusterFree leaves it alone and the result is the same.
  zpClusterFree(headOf(text));
  text->cluster = &gEmptyMarker;
}

ZPClusterGlyph* zpTextGetClusterHead(const ZPText* text) { return headOf(text); }

void zpClusterGlyphGetOffset(const ZPClusterGlyph* glyph, float* x, float* y) {
  if (x) *x = glyph ? glyph->xOffset : 0;
  if (y) *y = glyph ? glyph->yOffset : 0;
}

void zpClusterGlyphGetAdvance(const ZPClusterGlyph* glyph, float* x, float* y) {
  if (x) *x = glyph ? glyph->xAdvance : 0;
  if (y) *y = glyph ? glyph->yAdvance : 0;
}

// Offsets are left out because they move a single glyph and not the pen: advances of 500, 0 and
// 120 give 620 wherever the marks sit. Null and the empty marker both sum to zero.
void zpClusterGetAdvance(const ZPClusterGlyph* first, float* x, float* y) {
  float sx = 0, sy = 0;
  int32_t n = 0;
  for (const ZPClusterGlyph* g = first; g && n < kMaxChain; g = g->next, n++) {
    sx += g->xAdvance;
    sy += g->yAdvance;
  }
  if (x) *x = sx;
  if (y) *y = sy;
}

float zpTextGetClusterYOffset(const ZPText* text) {
  ZPClusterGlyph* head = headOf(text);
  return head ? head->yOffset : 0;
}

uint32_t zpClusterGlyphGetCid(const ZPClusterGlyph* glyph) { return glyph ? glyph->cid : 0; }

uint32_t zpClusterGlyphSetCid(ZPClusterGlyph* glyph, uint32_t cid) {
  if (!glyph) return 0;
  uint32_t old = glyph->cid;
  // For the empty marker nothing is stored and the returned old value is 0.
  if (writable(glyph)) glyph->cid = cid & 0xFFFF;
  return old;
}

void zpClusterGlyphSetIds(ZPClusterGlyph* glyph, uint32_t cid, uint32_t gid) {
  if (!writable(glyph)) return;
  glyph->cid = cid & 0xFFFF;
  glyph->gid = gid & 0xFFFF;
}

uint8_t zpClusterGlyphGetFlag(const ZPClusterGlyph* glyph) { return glyph ? glyph->flag : 0; }

ZPClusterGlyph* zpClusterGetNth(const ZPText* text, int32_t n) {
  if (n < 0) return nullptr;
  ZPClusterGlyph* g = headOf(text);
  for (int32_t i = 0; g && i < n && i < kMaxChain; i++) g = g->next;
  return g;
}

// The empty marker is a record too, so it counts as 1; only a null chain counts as 0.
int32_t zpClusterCount(const ZPClusterGlyph* first) {
  int32_t n = 0;
  for (const ZPClusterGlyph* g = first; g && n < kMaxChain; g = g->next) n++;
  return n;
}

int zpTextClusterMissingGlyph(const ZPText* text) {
  ZPClusterGlyph* head = headOf(text);
  // The empty marker's gid is 0 as well, so a character that carries it also answers 1.
  return head && head->gid == 0 ? 1 : 0;
}

int zpTextIsShaped(const ZPText* text) {
  // A character with the empty marker passes this test, since its head is not null. After a result
  // of 1 a caller can rely on a non-null head.
  if (!text || !zpGetBidi() || !headOf(text)) return 0;
  ichar c = zpTextGetUnichar(&text->header);
  if (c == ZP_BLANK_MARKER || u_isUWhiteSpace(c)) return 0;
  return 1;
}

ZPCharArray* zpTextGetClusterGlyphs(const ZPText* text, int* anyFlag) {
  if (anyFlag) *anyFlag = 0;
  ZPClusterGlyph* head = headOf(text);
  // The head is null for a null text, so the test stops there before text->chars is read. The
  // character's own entries are needed because the first one supplies the pen's starting point.
  if (!head || !text->chars || text->chars->count == 0) return nullptr;
  int32_t count = zpClusterCount(head);
  // Runs before anything is allocated, so *anyFlag can be 1 even when the function then returns
  // NULL.
  for (const ZPClusterGlyph* g = head; g && anyFlag; g = g->next)
    if (g->flag) *anyFlag = 1;
  // The empty marker counts as one glyph, so a right-to-left character carrying it also takes this
  // branch, with code and gid 0.
  if (count == 1 && zpTextIsRightToLeft(text)) {
    // One glyph of a right-to-left character keeps the character's own positions.
    ZPCharArray* out = zpCharArrayCreateFrom(nullptr, text->chars->chars, text->chars->count);
    if (!out) return nullptr;
    ZPChar* c = &out->chars[0];
    c->code = static_cast<uint16_t>(head->cid);
    c->unicode = static_cast<uint16_t>(head->cid);
    uint16_t gid = static_cast<uint16_t>(head->gid);
    memcpy(c->data, &gid, sizeof gid);
    return out;
  }
  ZPCharArray* out = zpCharArrayCreate(nullptr, static_cast<size_t>(count), "zpTextGetClusterGlyphs");
  if (!out) return nullptr;
  ZPMatrix m{};
  // Maps glyph space to text space; without a font the usual thousandths of an em are assumed.
  if (text->font) {
    zpFontGetMatrix(text->font, text->font->dict, &m);
  } else {
    zpMatrixSetIdentity(&m);
    zpMatrixScale(&m, 0.001f, 0.001f);
  }
  ZPMatrix glyphMatrix = text->matrix;
  // The translation is cleared because the pen already starts at the character's position; the
  // matrix has only to turn offsets and advances into displacements. Without a font and with a
  // character matrix that scales by 12, an advance of 500 becomes 500 * 0.001 * 12 = 6.
  glyphMatrix.e = glyphMatrix.f = 0;
  zpMatrixConcat(&m, &m, &glyphMatrix);
  ZPPoint pen = zpCharGetStart(&text->chars->chars[0]);
  int32_t i = 0;
  for (const ZPClusterGlyph* g = head; g && i < count; g = g->next, i++) {
    ZPChar* c = &out->chars[i];
    memset(c, 0, sizeof *c);
    float dx, dy;
    // An offset places this glyph only (a mark over its base); the pen moves by advances alone, or
    // every later glyph would carry the mark's shift.
    ZPPoint start = pen;
    if (g->xOffset != 0 || g->yOffset != 0) {
      zpMatrixTransform(&dx, &dy, &m, g->xOffset, g->yOffset);
      start.x += dx;
      start.y += dy;
    }
    zpCharSetStart(c, start);
    // The end follows the shifted start while the pen ignores the shift. With the pen at x 100, an
    // offset of 3 and an advance of 6, the glyph runs from 103 to 109 and the next one starts from
    // 106. A glyph with no advance ends where it starts.
    ZPPoint end = start;
    if (g->xAdvance != 0 || g->yAdvance != 0) {
      zpMatrixTransform(&dx, &dy, &m, g->xAdvance, g->yAdvance);
      pen.x += dx;
      pen.y += dy;
      end.x += dx;
      end.y += dy;
    }
    zpCharSetEnd(c, end);
    c->code = static_cast<uint16_t>(g->cid);
    c->unicode = static_cast<uint16_t>(g->gid);
    uint16_t gid = static_cast<uint16_t>(g->gid);
    memcpy(c->data, &gid, sizeof gid);
  }
  out->count = static_cast<uint64_t>(i);
  return out;
}

int32_t zpTextClusterGlyphFontCode(ZPText* text, int32_t n, int32_t cid, uint32_t gid, const char16_t* chars,
                                   int32_t length, int advance, int* widthOut) {
  // Set first, so that a caller gets the plain advance as width even when the character has no
  // font and the result is -1.
  if (widthOut) *widthOut = advance;
  if (!text || !text->font) return -1;
  int32_t count = zpClusterCount(zpTextGetClusterHead(text));
  // Index of the one glyph that carries the character's text. In a chain of three it is 2 for a
  // right-to-left character and 0 otherwise; with no chain it is 0.
  int32_t reader = zpTextIsRightToLeft(text) && count > 0 ? count - 1 : 0;
  if (n != reader) {
    int32_t code = zpFontCodeForGlyphWithoutText(text->font, cid, gid, advance, widthOut);
    // A negative code falls through to the lookup with text, so the glyph can still get a code to
    // be drawn by.
    if (code >= 0) return code;
  }
  return zpFontCodeForGlyph(text->font, cid, gid, chars, length, advance, widthOut);
}

int zpTextIsRightToLeft(const ZPText* text) {
  return text && (text->direction == 1 || (text->flags & ZP_TEXT_RTL)) ? 1 : 0;
}

int32_t zpClusterFree(ZPClusterGlyph* first) {
  int32_t n = 0;
  for (ZPClusterGlyph* g = first; g && n < kMaxChain; n++) {
    // The link is read before the record is freed, as it lives inside that record. The marker is
    // skipped by free() but still counted.
    ZPClusterGlyph* next = g->next;
    if (writable(g)) free(g);
    g = next;
  }
  return n;
}

void zpTextFreeCluster(ZPText* text) {
  if (!text) return;
  zpClusterFree(headOf(text));
  // Back to the unshaped state, unlike zpTextSetClusterEmpty, which leaves the marker. Clearing
  // the field also makes a second call harmless.
  text->cluster = nullptr;
}

void zpTLFreeClusters(ZPTLine* line) {
  if (!line || !line->chars) return;
  for (int32_t i = 0; i < line->count; i++) zpTextFreeCluster(zpVisualAsText(line->chars[i]));
}

const char* zpClusterDebugStr(const ZPClusterGlyph* first) {
  constexpr size_t kSize = 512;
  // The next call on the same thread overwrites the text, so copy the result to keep it.
  thread_local char buffer[kSize];
  buffer[0] = 0;
  size_t used = 0;
  int32_t n = 0;
  for (const ZPClusterGlyph* g = first; g && n < kMaxChain; g = g->next, n++) {
    char item[128];
    int len = snprintf(item, sizeof item, "[cid:%04x gid:%04x, x:%d y:%d dx:%d dy:%d] ", g->cid, g->gid,
                       static_cast<int>(g->xOffset), static_cast<int>(g->yOffset), static_cast<int>(g->xAdvance),
                       static_cast<int>(g->yAdvance));
    // Items are added whole or not at all, and >= leaves room for the terminating zero: at most
    // 511 characters are used. An item cannot be cut short itself, as eight-digit ids and four
    // eleven-character numbers come to 87 characters.
    if (len < 0 || used + static_cast<size_t>(len) >= kSize) break;
    memcpy(buffer + used, item, static_cast<size_t>(len) + 1);
    used += static_cast<size_t>(len);
  }
  return buffer;
}
