// Glyph clusters: the shaped glyphs a character visual carries after complex-script shaping, their
// accessors, and the glyph string (codes and positions) a shaped character is drawn and written by.
#pragma once
#include <cstdint>

struct ZPCharArray;
struct ZPTLine;
struct ZPText;

// One shaped glyph (allocation tag "zpTextAddClusterGlyph"). Offsets and advances in glyph space
// (thousandths of an em).
struct ZPClusterGlyph {
  float xOffset;
  float yOffset;
  float xAdvance;
  float yAdvance;
  uint8_t flag;           // 1: the zero-width glyph given to an invisible character
  uint32_t gid;           // glyph id in the font program
  uint32_t cid;           // code (CID) under which the font shows the glyph; 16 bits used
  ZPClusterGlyph* next;   // next glyph of the same character
};

// A character's chain is NULL (not shaped), the empty marker (shaped, no glyph of its own) or a
// chain of glyphs it owns.
//
// Appends a glyph to the character's chain (a chain that is the empty marker is replaced). A CID of
// 0 is derived from the gid through the font's CID map. An allocation failure appends nothing.
void zpTextAddClusterGlyph(ZPText* text, uint32_t cid, uint32_t gid, float xOffset, float yOffset,
                           float xAdvance, float yAdvance, uint8_t flag);
// The shared empty marker: one zeroed record, never freed. The setters below never write to it,
// so it stays zero for every thread that reads it.
ZPClusterGlyph* zpClusterEmptyMarker();
int zpClusterIsEmptyMarker(const ZPClusterGlyph* glyph);
// Marks the character as shaped without a glyph of its own (frees a chain it owned).
void zpTextSetClusterEmpty(ZPText* text);

ZPClusterGlyph* zpTextGetClusterHead(const ZPText* text);
// (x, y) pairs; zeros for NULL.
void zpClusterGlyphGetOffset(const ZPClusterGlyph* glyph, float* x, float* y);
void zpClusterGlyphGetAdvance(const ZPClusterGlyph* glyph, float* x, float* y);
// Summed advances of the chain from this glyph on.
void zpClusterGetAdvance(const ZPClusterGlyph* first, float* x, float* y);
float zpTextGetClusterYOffset(const ZPText* text);
uint32_t zpClusterGlyphGetCid(const ZPClusterGlyph* glyph);
// Replaces the CID (16 bits) and gives the old one.
uint32_t zpClusterGlyphSetCid(ZPClusterGlyph* glyph, uint32_t cid);
void zpClusterGlyphSetIds(ZPClusterGlyph* glyph, uint32_t cid, uint32_t gid);
uint8_t zpClusterGlyphGetFlag(const ZPClusterGlyph* glyph);
// The n-th glyph (0 = first) or NULL.
ZPClusterGlyph* zpClusterGetNth(const ZPText* text, int32_t n);
int32_t zpClusterCount(const ZPClusterGlyph* first);
// 1 when the character has a chain whose first glyph has gid 0.
int zpTextClusterMissingGlyph(const ZPText* text);
// 1 when complex-script handling is on, the character has a chain and its first character is not
// white space.
int zpTextIsShaped(const ZPText* text);
// The glyph string of the character (heap; free()) or NULL; *anyFlag (may be NULL) becomes 1 when
// a glyph has its flag set.
ZPCharArray* zpTextGetClusterGlyphs(const ZPText* text, int* anyFlag);

// The code under which the character's font shows the n-th glyph of its chain (gid, with cid the
// code it has now) and reads back as text: the glyph first in reading order (the last of the chain
// for a right-to-left character) reads as the length units of chars, the character's text; the
// others read as nothing, so that a vowel drawn in two parts reads once. *widthOut (may be NULL)
// receives the width a reader gives the code. -1 when the font has no such code (not CID-keyed, or
// no code left).
int32_t zpTextClusterGlyphFontCode(ZPText* text, int32_t n, int32_t cid, uint32_t gid, const char16_t* chars,
                                   int32_t length, int advance, int* widthOut);

// Whether the bidirectional pass set the character right to left (its direction, or the RTL mark
// a page's marked content gave it).
int zpTextIsRightToLeft(const ZPText* text);

// Frees every glyph except the empty marker; the number of records in the chain.
int32_t zpClusterFree(ZPClusterGlyph* first);
void zpTextFreeCluster(ZPText* text);
void zpTLFreeClusters(ZPTLine* line);

// "[cid:%04x gid:%04x, x:%d y:%d dx:%d dy:%d] " per glyph, in this thread's 512-byte buffer,
// stopping before the text would reach its end.
const char* zpClusterDebugStr(const ZPClusterGlyph* first);
