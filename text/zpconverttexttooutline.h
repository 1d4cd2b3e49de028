// Text to outlines: every painted character of a page becomes path visuals that draw its glyph
// outline with the paint the text had, so the pages look the same without their fonts.
#pragma once
#include <cstdint>

struct ZPDoc;
struct ZPPage;
struct ZPVisual;

// What a conversion did: text visuals turned into paths, and text visuals left as text because
// outlines cannot stand in for them (invisible text, text clipped away, Type 3 glyph procedures).
struct ZPOutlineCounts {
  int32_t converted;
  int32_t kept;
};

// Paint type of the paths of a text's glyphs for its render byte: fill, stroke, or fill and
// stroke (also for the modes that paint and clip); 0 for invisible and clip-only text.
uint16_t zpTextOutlinePaintType(uint8_t renderByte);

// Converts every page in order; the first failure ends the loop and is returned (pages already
// converted stay converted). When no page shows text any more (and none holds a form), the fonts
// are taken out of the pages' resources, so that the file no longer carries them. Clears the thread's progress message at the end. A null document:
// DVK_ERR_INVALID_ARG "Invalid arguments to function zpDocCreateTextOutlines".
int zpDocCreateTextOutlines(ZPDoc* doc);
// The page loop of zpDocCreateTextOutlines; DVK_ERR_OUT_OF_RANGE for a document without pages.
int zpDocConvertTextToOutlines(ZPDoc* doc);
// Converts the text of one page (its contents parsed first) and counts an edit when something
// changed. A text that cannot be converted stays as text; the others are still converted and the
// first error is returned. counts may be NULL.
int zpPageConvertTextToOutlines(ZPPage* page, ZPOutlineCounts* counts);
// The visuals of the list from first and, recursively, of its groups. The clipping characters of one
// text object (render modes 4 to 7) become one clip path after the paths of what they painted; a
// text-clip group headed by them becomes a Clip group. A text box (Text group) is dissolved: its
// converted children take its place. 0 or the first error; the other visuals are still converted.
int zpVisualsToOutlines(ZPPage* page, ZPVisual* first, ZPOutlineCounts* counts);
// Replaces one text visual by one path per glyph that has an outline, linked in glyph order where
// the text stood (fake-bold text with its two copies beside each glyph; clipping text with one clip
// path of all its glyphs after them). On any failure the text stays as it is and the error is
// returned: a font whose program cannot be loaded (DVK_ERR_NOT_AVAILABLE), a face or glyph that
// cannot be read.
int zpTextToOutlines(ZPPage* page, ZPVisual* text, ZPOutlineCounts* counts);
// Inserts a close-path element after every element that ends a subpath without one (followed by a
// move or by nothing); the new elements come from the page's pool. 0 or DVK_ERR_NO_MEMORY.
int zpPathCloseSubpaths(ZPPage* page, ZPVisual* path);
