// Fonts for PDF/A: every font embedded and its program in agreement with its dictionary. Text in a
// font whose program is not embedded is given an embeddable installed font that stands for it
// (its characters re-coded for the new font); embedded fonts are repaired (CharSet of Type 1
// fonts, symbolic TrueType fonts rebuilt with one cmap, CID widths that disagree with the
// program); and a document saved as PDF/A gets CIDSet streams, identity CIDToGIDMaps, subsets and
// CharSet strings for its fonts.
#pragma once
#include <cstddef>
#include <cstdint>

struct ZPDict;
struct ZPDoc;
struct ZPFont;
struct ZPFontListEntry;
struct ZPPage;
struct ZPVisual;

// Error code of a font that no installed font can stand for.
enum { ZPPDFA_ERR_UNEMBED = 50 };

// The per-visual step, for a text visual of page. owner and resources are the annotation or form
// field whose appearance holds the text and that appearance's resource dictionary; both NULL for
// page content. A font whose program is not embedded is replaced (the installed font of the same
// file as the program drawn for it, else the document's default font; for a built-in Type 1
// program its OpenType twin among the installed OpenType files) and the visual's characters are
// re-coded for it: a value the new font cannot type is dropped below 32 and kept as it is above.
// An embedded font is made compatible (makeEmbeddedFontPDFACompatible). The EditControl font is
// left alone. 0, ZPPDFA_ERR_UNEMBED "unable to unembed font for PDF/A conversion" when nothing can
// stand for the font (the visual keeps it), or the error.
int zpPdfaFontRewriteChar(ZPPage* page, ZPVisual* text, ZPDict* owner, ZPDict* resources);
// Repairs an embedded font by its program kind: Type 1 and Type 1C get a CharSet of every glyph
// name; a symbolic TrueType font with several charmaps or widths that disagree with its program is
// rebuilt with one (1,0) cmap and loses its Encoding; a CIDFontType0 font gets a W array from its
// program's advances when they disagree. WidthsUpdated and CharsetUpdated mark what was done. 0
// or the error (DVK_ERR_MISSING_ARGS for a missing argument).
int makeEmbeddedFontPDFACompatible(ZPDoc* doc, ZPVisual* text, ZPFont* font);
// Whether the font is symbolic (descriptor Flags bit 3). With set, a font with a Differences array
// becomes symbolic (Flags loses bit 6 and gains bit 3) and the answer is true.
int zpFontSymbolicFlagCheck(ZPDoc* doc, ZPFont* font, int set);
// The save's PDF/A font step: CID fonts get a CIDSet of the CIDs the pages show and (CID TrueType)
// an identity CIDToGIDMap when they have none; Type 1 fonts get a CharSet, those with hexadecimal
// glyph names are subset first. Every page is loaded. 0 or the first error (fonts changed before
// it stay changed).
int zpDocConvertFontsForPdfa(ZPDoc* doc);
// Adds a CIDSet stream holding the bytes (deflated) to the descriptor of the font's descendant.
// 0 or the error.
int zpCIDFontAddCIDSetStreamToDescriptor(ZPDoc* doc, ZPFont* font, const uint8_t* bytes, size_t length);
// Takes the fonts out of the page's own Font resources that no text of the page uses any more
// (the fonts a replacement left behind). *dropped (may be NULL) gets how many entries went. The
// caller makes sure no other page that shares the resources still draws with them. 0 or the error.
int zpPageDropFontResources(ZPPage* page, ZPFont* const* fonts, int32_t count, int32_t* dropped);
// The document's PDF/A font list: one entry per installed OpenType file (fontconfig's list),
// built on first need; NULL with *count 0 when there is none (then looked for again next time).
ZPFontListEntry* zpDocGetPdfaFontList(ZPDoc* doc, int32_t* count);
// Frees the document's PDF/A font list.
void zpDocDropPdfaFontList(ZPDoc* doc);
