// Stored fonts: the rasteriser's per-document cache of prepared glyphs, one stored font per font,
// size and text-state matrices drawn, each with a glyph-id tree over a fixed table of glyph slots.
// This module owns the records, their look-up and their limits; what goes into a slot is the
// rasteriser's.
#pragma once
#include <cstddef>
#include <cstdint>

struct ZPDoc;
struct ZPFont;
struct ZPFontPath;
struct ZPName;
struct ZPRawFont;

// Slots per stored font, and the byte total from which a stored font is emptied before the next
// glyph goes in (more than 250 MiB).
enum : int32_t { ZPSTOREDFONT_SLOTS = 400 };
inline constexpr int64_t ZPSTOREDFONT_BYTE_LIMIT = 262144001;
// The blank marker: a glyph that draws nothing, never stored.
inline constexpr int32_t ZPSTOREDFONT_BLANK_CODE = 0xE001;

// What the rasteriser asks for: the text state of the glyphs it is about to draw.
struct ZPStoredFontRequest {
  ZPDoc* doc;
  ZPFont* font;
  ZPRawFont* rawFont;   // its program dict's FontName names the stored font
  float matrix1[6];     // only the first four numbers take part in comparisons
  float matrix2[6];
  float size;
  uint8_t kind;
};

// One glyph slot. The two buffers are dvkMalloc blocks that the slot owns (freed with free when the
// stored font is emptied); bytes is what they hold, counted in the byte totals.
struct ZPStoredGlyph {
  void* pixels;         // coverage
  void* outline;        // the prepared outline the coverage was made from
  int64_t bytes;
  int32_t code;
  int32_t glyphId;
  int32_t left, top;    // device position of the coverage's first pixel from the glyph origin
  int32_t width, height, stride;
};

struct ZPStoredGlyphMetrics {
  float advanceX, advanceY;
  float left, bottom, right, top;  // ink box in device space
};

struct ZPCacheTreeNode {
  int32_t glyphId;
  int32_t slot;
  ZPCacheTreeNode* left;
  ZPCacheTreeNode* right;
};

struct ZPStoredFont {
  ZPFont* font;
  int32_t id;
  const ZPName* programName;
  int32_t useCount;
  float size;
  uint8_t kind;
  float matrix1[6];
  float matrix2[6];
  float italicAngle;
  ZPCacheTreeNode* glyphTree;
  int32_t glyphCount;
  int64_t byteTotal;
  uint32_t stamp;
  ZPStoredGlyph slots[ZPSTOREDFONT_SLOTS];
  ZPStoredGlyphMetrics metrics[ZPSTOREDFONT_SLOTS];
  ZPStoredFont* next;
};

struct ZPStoredFonts {
  ZPStoredFont* head;
  ZPStoredFont* tail;
  uint32_t stampCounter;
  int64_t glyphCount;
  int64_t byteTotal;
};

// 1 when each of the first four numbers of a and b differ by less than 0.0005.
int zpQuadNearlyEqual(const float* a, const float* b);

// The document's head record (allocation tag "font lookup"); 0, or the error; nothing when it
// exists already.
int zpDocCreateStoredFonts(ZPDoc* doc);
// Every stored font emptied and freed, then the head record; the document's reference cleared.
void zpDocFreeStoredFonts(ZPDoc* doc);

// The stored font for the request, starting at hint (the one used last, may be NULL). *id is its
// id; when none matches, *counter is raised, *id is its new value and NULL is returned (the caller
// adds the stored font with that id). No head record or no program name: NULL with *id = -1.
ZPStoredFont* zpStoredFontGet(const ZPStoredFontRequest* request, uint32_t* counter,
                              ZPStoredFont* hint, int32_t* id);
// A new stored font linked at the tail with use count 1; NULL with the error when memory fails.
ZPStoredFont* zpStoredFontAdd(const ZPStoredFontRequest* request, ZPStoredFonts* head, int32_t id,
                              float italicAngle);
// From `from` along the list, the first stored font with this id, exactly this size, kind, matrices
// and italic angle, and, when name is given, this program name and font. The previous stored
// font's use count is lowered and the found one's raised.
ZPStoredFont* zpStoredFontFind(const ZPStoredFontRequest* request, ZPStoredFont* from,
                               const ZPName* name, int32_t id, float italicAngle,
                               ZPStoredFont* previous);

// The link that holds the glyph's node, or the empty link where it belongs; NULL for no stored
// font.
ZPCacheTreeNode** zpStoredFontFindGlyph(ZPStoredFont* storedFont, int32_t glyphId);
// A node (allocation tag "cache tree node") put into the empty link; NULL with the error otherwise.
ZPCacheTreeNode* zpCacheTreeNodeNew(ZPCacheTreeNode** link, int32_t glyphId, int32_t slot);

// Empties the stored font when it holds 400 glyphs or 262,144,001 bytes or more; 1 when it did.
int zpStoredFontTrim(ZPStoredFonts* head, ZPStoredFont* storedFont);
// Frees the tree and the slots' buffers and lowers the head's totals; the bytes freed.
int64_t zpStoredFontEmpty(ZPStoredFonts* head, ZPStoredFont* storedFont);

// The rasteriser's step for a new glyph: the stored font is trimmed, a node maps glyphId to the
// next free slot, the slot and metrics are copied in and the counts and stamps raised. The slot's
// buffers belong to the cache from the call on, also when nothing is stored: the blank marker
// and a glyph already present are not stored (*slot = -1 for the marker, the present slot for a
// glyph already there). 0 or the error.
int zpStoredFontAddGlyph(ZPStoredFonts* head, ZPStoredFont* storedFont, const ZPStoredGlyph* glyph,
                         const ZPStoredGlyphMetrics* metrics, int32_t* slot);

// Makes an outline record ready for the next glyph: its pool reset, segments, path, alignment
// values and stems cleared.
void zpStoredFontReset(ZPFontPath* outline);
