// Stored fonts: records, look-up, the glyph tree and the limits of the rasteriser's glyph cache.
#include "fonts/zpstoredfont.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "document/zpdoc_state.h"
#include "fonts/zpfont.h"
#include "fonts/zprawfont.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "fonts/zpdocfonts.h"

namespace {

// Keeps a per-document list of stored fonts, each holding prepared glyphs in a fixed slot table
// indexed by a binary tree on glyph id. A request goes through zpStoredFontGet, which matches the
// text state or hands out a new id that zpStoredFontAdd then records. New glyphs enter through
// zpStoredFontAddGlyph, which may first empty the whole stored font, so slot numbers and tree
// links obtained earlier don't outlive that call. The head record's glyph and byte totals move in
// step with those of its stored fonts.
constexpr float kNear = 0.0005f;

// FontName of the raw program's dictionary: what names a stored font.
const ZPName* programNameOf(ZPRawFont* rawFont) {
  if (!rawFont || !rawFont->programDict) return nullptr;
  ZPObj* name = zpDictProbe(rawFont->programDict, "FontName");
  return name && name->kind == ZPOBJ_NAME ? name->payload.name : nullptr;
}

// ItalicAngle of the font dictionary, 0 when absent or not a number.
float fontDictItalicAngle(ZPFont* font) {
  if (!font || !font->dict) return 0;
  ZPObj* angle = zpDictProbe(font->dict, "ItalicAngle");
  if (!angle || (angle->kind != ZPOBJ_INT && angle->kind != ZPOBJ_REAL)) return 0;
  return zpObjGetReal(angle);
}

// The test Get applies to the hint and along the list.
bool sameTextState(const ZPStoredFont* sf, const ZPStoredFontRequest* request, const ZPName* name,
                   float italicAngle) {
  // Names and fonts are compared by pointer and the italic angle exactly; only size and matrices
  // have a tolerance.
  return sf->programName == name && zpQuadNearlyEqual(sf->matrix1, request->matrix1) &&
         zpQuadNearlyEqual(sf->matrix2, request->matrix2) && sf->italicAngle == italicAngle &&
         sf->font == request->font && std::fabs(sf->size - request->size) < kNear &&
         sf->kind == request->kind;
}

void lowerUse(ZPStoredFont* sf) {
  if (sf && sf->useCount > 0) sf->useCount--;
}

// Frees a tree without recursion: rotating each left child up turns the tree into a right spine.
void freeTree(ZPCacheTreeNode* node) {
  while (node) {
    // With 5 as node, 3 as its left child and 4 to the right of 3, 4 becomes the left child of 5,
    // 5 the right child of 3, and the loop goes on from 3. A node is freed only once it has no
    // left child, so no link is lost and stack use stays constant at any tree depth.
    if (ZPCacheTreeNode* left = node->left) {
      node->left = left->right;
      left->right = node;
      node = left;
    } else {
      ZPCacheTreeNode* right = node->right;
      free(node);
      node = right;
    }
  }
}

void freeGlyphBuffers(const ZPStoredGlyph* glyph) {
  free(glyph->pixels);
  free(glyph->outline);
}

}  // namespace

int zpQuadNearlyEqual(const float* a, const float* b) {
  if (!a || !b) return 0;
  // The negated test makes a NaN count as different; a difference of exactly kNear does too.
  for (int i = 0; i < 4; i++)
    if (!(std::fabs(a[i] - b[i]) < kNear)) return 0;
  return 1;
}

int zpDocCreateStoredFonts(ZPDoc* doc) {
  if (!doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpDocCreateStoredFonts: no document");
    return DVK_ERR_INVALID_ARG;
  }
  if (zpDocGetFontLookup(doc)) return 0;
  auto* head = static_cast<ZPStoredFonts*>(dvkCalloc(sizeof(ZPStoredFonts), "font lookup"));
  if (!head) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  zpDocSetFontLookup(doc, head);
  return 0;
}

void zpDocFreeStoredFonts(ZPDoc* doc) {
  ZPStoredFonts* head = zpDocGetFontLookup(doc);
  if (!head) return;
  ZPStoredFont* sf = head->head;
  while (sf) {
    // Read before the record that holds it is freed.
    ZPStoredFont* next = sf->next;
    zpStoredFontEmpty(head, sf);
    free(sf);
    sf = next;
  }
  free(head);
  zpDocSetFontLookup(doc, nullptr);
}

ZPStoredFont* zpStoredFontGet(const ZPStoredFontRequest* request, uint32_t* counter,
                              ZPStoredFont* hint, int32_t* id) {
  if (id) *id = -1;
  if (!request) return nullptr;
  const ZPName* name = programNameOf(request->rawFont);
  ZPStoredFonts* head = zpDocGetFontLookup(request->doc);
  // A hint's use count is left as it was on this path.
  if (!name || !head) return nullptr;
  float italicAngle = fontDictItalicAngle(request->font);
  if (hint) {
    // The hint already carries the caller's use, so a repeated hit leaves the count unchanged.
    if (sameTextState(hint, request, name, italicAngle)) {
      if (id) *id = hint->id;
      return hint;
    }
    // The caller is leaving this text state, so its use is given up even if the search below finds
    // nothing.
    lowerUse(hint);
  }
  for (ZPStoredFont* sf = head->head; sf; sf = sf->next) {
    if (!sameTextState(sf, request, name, italicAngle)) continue;
    sf->useCount++;
    if (id) *id = sf->id;
    return sf;
  }
  if (counter) {
    // With *counter at 7, both it and *id become 8. Without a counter, *id stays -1.
    ++*counter;
    if (id) *id = static_cast<int32_t>(*counter);
  }
  return nullptr;
}

ZPStoredFont* zpStoredFontAdd(const ZPStoredFontRequest* request, ZPStoredFonts* head, int32_t id,
                              float italicAngle) {
  if (!request || !head) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpStoredFontAdd: no request or no stored fonts");
    return nullptr;
  }
  auto* sf = static_cast<ZPStoredFont*>(dvkCalloc(sizeof(ZPStoredFont), "addNewStoredFont"));
  if (!sf) return nullptr;
  sf->id = id;
  sf->programName = programNameOf(request->rawFont);
  // Takes the current counter without raising it; only storing a glyph advances it.
  sf->stamp = head->stampCounter;
  sf->font = request->font;
  std::memcpy(sf->matrix1, request->matrix1, sizeof sf->matrix1);
  std::memcpy(sf->matrix2, request->matrix2, sizeof sf->matrix2);
  sf->size = request->size;
  sf->kind = request->kind;
  sf->italicAngle = italicAngle;
  sf->useCount = 1;
  // An empty list has no tail, so the first record becomes the head as well.
  if (head->tail)
    head->tail->next = sf;
  else
    head->head = sf;
  head->tail = sf;
  return sf;
}

ZPStoredFont* zpStoredFontFind(const ZPStoredFontRequest* request, ZPStoredFont* from,
                               const ZPName* name, int32_t id, float italicAngle,
                               ZPStoredFont* previous) {
  if (!request) return nullptr;
  for (ZPStoredFont* sf = from; sf; sf = sf->next) {
    // Size must be equal here, whereas zpStoredFontGet accepts 12.0003 for 12.
    if (sf->id != id || sf->size != request->size || sf->kind != request->kind ||
        !zpQuadNearlyEqual(sf->matrix1, request->matrix1) ||
        !zpQuadNearlyEqual(sf->matrix2, request->matrix2) || sf->italicAngle != italicAngle)
      continue;
    if (name && (sf->programName != name || sf->font != request->font)) continue;
    // Lowered only after a match, so a failed search changes no count. If previous is the record
    // found, a count of 1 goes to 0 and back to 1.
    lowerUse(previous);
    sf->useCount++;
    return sf;
  }
  return nullptr;
}

ZPCacheTreeNode** zpStoredFontFindGlyph(ZPStoredFont* storedFont, int32_t glyphId) {
  if (!storedFont) return nullptr;
  // Holding the address of the link lets a new node be hung there without knowing its parent; in
  // an empty tree that is glyphTree itself. Smaller ids go left, larger right, with no
  // rebalancing.
  ZPCacheTreeNode** link = &storedFont->glyphTree;
  while (*link && (*link)->glyphId != glyphId)
    link = glyphId < (*link)->glyphId ? &(*link)->left : &(*link)->right;
  return link;
}

ZPCacheTreeNode* zpCacheTreeNodeNew(ZPCacheTreeNode** link, int32_t glyphId, int32_t slot) {
  // Overwriting an occupied link would lose the node and everything below it.
  if (!link || *link) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpCacheTreeNodeNew: the link is not an empty place of the tree");
    return nullptr;
  }
  auto* node = static_cast<ZPCacheTreeNode*>(dvkCalloc(sizeof(ZPCacheTreeNode), "cache tree node"));
  if (!node) return nullptr;
  node->glyphId = glyphId;
  node->slot = slot;
  *link = node;
  return node;
}

int zpStoredFontTrim(ZPStoredFonts* head, ZPStoredFont* storedFont) {
  if (!storedFont) return 0;
  // Either limit is enough: 400 glyphs, or 262,144,001 bytes with few glyphs. The test looks at
  // what is already stored, so one large glyph can carry the total past the limit until the next
  // call.
  if (storedFont->glyphCount < ZPSTOREDFONT_SLOTS &&
      storedFont->byteTotal < ZPSTOREDFONT_BYTE_LIMIT)
    return 0;
  zpStoredFontEmpty(head, storedFont);
  return 1;
}

int64_t zpStoredFontEmpty(ZPStoredFonts* head, ZPStoredFont* storedFont) {
  if (!storedFont) return 0;
  freeTree(storedFont->glyphTree);
  storedFont->glyphTree = nullptr;
  // Every slot, not only the counted ones: a slot the caller filled by hand still owns its buffers.
  for (int32_t i = 0; i < ZPSTOREDFONT_SLOTS; i++) {
    freeGlyphBuffers(&storedFont->slots[i]);
    // Clearing the slot drops the freed pointers, so emptying twice frees nothing twice. The
    // record itself stays in the list with its id and use count.
    storedFont->slots[i] = ZPStoredGlyph{};
    storedFont->metrics[i] = ZPStoredGlyphMetrics{};
  }
  int64_t freed = storedFont->byteTotal;
  if (head) {
    head->glyphCount -= storedFont->glyphCount;
    head->byteTotal -= storedFont->byteTotal;
  }
  storedFont->glyphCount = 0;
  storedFont->byteTotal = 0;
  return freed;
}

int zpStoredFontAddGlyph(ZPStoredFonts* head, ZPStoredFont* storedFont, const ZPStoredGlyph* glyph,
                         const ZPStoredGlyphMetrics* metrics, int32_t* slot) {
  if (slot) *slot = -1;
  if (!glyph) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpStoredFontAddGlyph: no glyph");
    return DVK_ERR_INVALID_ARG;
  }
  // Ownership has already passed to this call, so the buffers are freed on failure too.
  if (!head || !storedFont || glyph->bytes < 0) {
    freeGlyphBuffers(glyph);
    DVKERR(DVK_ERR_INVALID_ARG, "zpStoredFontAddGlyph: no stored font or a negative byte count");
    return DVK_ERR_INVALID_ARG;
  }
  // Handled before trimming, so a blank glyph never causes the stored font to be emptied.
  if (glyph->code == ZPSTOREDFONT_BLANK_CODE) {
    freeGlyphBuffers(glyph);
    return 0;
  }
  // Must come before the look-up, since emptying frees the nodes a link may point into. It also
  // keeps the index below 400: a full stored font restarts at slot 0, even for a glyph it held
  // until now.
  zpStoredFontTrim(head, storedFont);
  ZPCacheTreeNode** link = zpStoredFontFindGlyph(storedFont, glyph->glyphId);
  if (*link) {
    freeGlyphBuffers(glyph);
    if (slot) *slot = (*link)->slot;
    return 0;
  }
  int32_t index = storedFont->glyphCount;
  // The node is made before slot and totals change, so a failed allocation leaves the stored font
  // consistent.
  if (!zpCacheTreeNodeNew(link, glyph->glyphId, index)) {
    freeGlyphBuffers(glyph);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  // Copies the buffer pointers, not the buffers; the caller's glyph must not be used to free them.
  storedFont->slots[index] = *glyph;
  storedFont->metrics[index] = metrics ? *metrics : ZPStoredGlyphMetrics{};
  storedFont->glyphCount++;
  storedFont->byteTotal += glyph->bytes;
  head->glyphCount++;
  head->byteTotal += glyph->bytes;
  // A higher stamp marks the stored font that took in a glyph more recently.
  storedFont->stamp = ++head->stampCounter;
  if (slot) *slot = index;
  return 0;
}

void zpStoredFontReset(ZPFontPath* outline) {
  if (!outline) return;
  // Segments, path, alignment values and stems live in the pool; resetting it frees them all.
  if (outline->pool) dvkChainReset(outline->pool);
  // These would otherwise point into memory the pool has taken back.
  outline->firstSegment = nullptr;
  outline->lastSegment = nullptr;
  outline->path = nullptr;
  outline->top = nullptr;
  outline->bottom = nullptr;
  outline->hStems = nullptr;
  outline->hStemCount = 0;
  outline->vStems = nullptr;
  outline->vStemCount = 0;
}
