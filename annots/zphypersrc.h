// Hyperlink sources of a page: what its link annotations lead to (a page of the document, a web
// or mail address, a file), and the web addresses written in its text, which can be made links.
//
// The page's text is read above this layer (export/zpdoctext.h, zpPageGetPlainTextUnits); the
// functions here take it as 16-bit text with one box per unit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/zpmatrix.h"

struct ZPDict;
struct ZPDoc;

// Link kinds, from the link's action kind.
enum {
  ZPLINK_KIND_OTHER = 1,  // box kinds, snapshots, no action
  ZPLINK_KIND_GOTO = 2,
  ZPLINK_KIND_GOTOR = 3,
  ZPLINK_KIND_URI = 4,
  ZPLINK_KIND_LAUNCH = 5,
};

// The link kind of an annotation: GoTo (also a Dest without action), GoToR, URI, Launch; 1 for
// anything else (and for NULL).
int zpAnnotGetLinkKind(ZPDict* annot);

// The address a web link leads to: one without "://" that does not begin with "mailto:" gets
// "http://" in front (an address holding "mailto:" further on gets it too).
std::string zpHyperSrcWebAddress(const char* address);

struct ZPHyperSrc {
  ZPDict* annot = nullptr;
  int32_t kind = ZPLINK_KIND_OTHER;
  ZPRect rect{};            // the annotation's rectangle, normalised (top above bottom)
  std::string text;         // URI: the address (zpHyperSrcWebAddress); GoToR, Launch: the file
  int32_t targetPage = -1;  // GoTo: the 0-based page it lands on; -1 when it names none
};

// The source of one link annotation of page pageIndex. false (nothing recorded) for an annotation
// that is no Link or whose kind is 1; a GoTo link whose destination names no page of the document
// is kept with targetPage -1; a URI link without URI is dropped; a GoToR or Launch link without a
// file is dropped with error 10 "Missing key in launch dictionary".
bool zpHyperSrcBuild(ZPDoc* doc, ZPDict* annot, ZPHyperSrc* out);

// The sources of the link annotations of page pageIndex, in Annots order. 0, or the error of
// getting the page (recorded).
int zpPageGetHyperSrcs(ZPDoc* doc, int32_t pageIndex, std::vector<ZPHyperSrc>* out);

// ---- Web addresses written in text ---------------------------------------------------------------

struct ZPTextAddress {
  size_t start = 0;     // first unit in the text
  size_t length = 0;    // units
  std::string address;  // as written (ASCII)
};

// The web and mail addresses of a text: a run that begins a word with "http://", "https://",
// "ftp://", "www." or "mailto:" and goes on to the next white space or character that no address
// holds ('<', '>', '"', '{', '}', '|', '\', '^', '`', anything outside printable ASCII). Closing
// punctuation at its end ('.', ',', ';', ':', '!', '?', an apostrophe, a quote, and a bracket that
// does not close one of the address's own) is not part of it. A run with nothing after its
// beginning, a "www." run without a further dot and a "mailto:" run without '@' are no addresses.
std::vector<ZPTextAddress> zpTextFindAddresses(const std::u16string& text);

struct ZPTextLinkSource {
  std::string address;  // as written
  ZPRect rect{};        // the union of its glyphs' boxes on the first line it stands on
  ZPDict* link = nullptr;  // the page's link that covers it already, or NULL
};

// The web addresses in the text of page pageIndex (text and boxes as zpPageGetPlainTextUnits reads
// them: one box per unit), each with the link annotation of the page that holds most of it. An
// address whose glyphs have no box is left out. 0, or the error of getting the page (recorded).
int zpPageFindTextLinkSources(ZPDoc* doc, int32_t pageIndex, const std::u16string& text,
                              const std::vector<ZPRect>& boxes, std::vector<ZPTextLinkSource>* out);

// Makes each source without a link a URI link over its rectangle, without a border, to its address
// (http:// in front where it names no scheme), and records it in the source's link. made (may be
// NULL) gets the links made. 0, or the error of the first link that could not be made (the links
// made before it stay).
int zpPageLinkTextSources(ZPDoc* doc, int32_t pageIndex, std::vector<ZPTextLinkSource>* sources, int32_t* made);
