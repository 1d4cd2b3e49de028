// Hyperlink sources: what each link annotation of an editor document leads to (a place on a page
// of the document, a web or mail address, a file), filed by page for the export and the view, and
// the web addresses written in a page's text, which can be made links.
//
// The page's text is read above this layer (export/zpdoctext.h, zpPageGetPlainTextUnits); the
// functions here take it as 16-bit text with one box per unit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/zpmatrix.h"

struct DVKDoc;
struct DVKPageTarget;
struct Runway;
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

// The hyperlink source of one link annotation, filed under its page in the editor document
// (DVKDoc::hyperSrc, newest first). Allocated zero-filled ("HyperSrc").
struct HyperSrc {
  int32_t linkId;         // GoTo: its page target's id (0 when the target page lies outside the
                          // document); URI, GoToR, Launch: a new id of the run's link counter
  int32_t targetPage;     // GoTo with a target: the target page index; 0 otherwise
  ZPDict* annot;          // the link annotation
  int32_t kind;           // ZPLINK_KIND_*
  ZPRect rect;            // the annotation's rectangle, top above bottom, left of right
  char* text;             // owned: URI the address, GoToR and Launch the file; NULL for GoTo
  DVKPageTarget* target;  // GoTo: the shared page target (annots/dvkpagetarget.h); NULL otherwise
  HyperSrc* next;         // the next source of the page
};

// The source of a link annotation of page pageIndex. NULL for a NULL document or annotation, for a
// link of kind 1, for a URI link without URI (no error), a GoToR or Launch link without a file
// (10 "Missing key in launch dictionary"), a GoTo whose destination cannot be resolved (its error
// left recorded), or 4 "No memory for link source".
HyperSrc* createHyperSrc(DVKDoc* doc, int32_t pageIndex, ZPDict* annot);
// Fill text and linkId of a URI source (1, or 0 on failure) and of a GoToR or Launch source (0, or
// 10 "Missing key in launch dictionary").
int createWebLink(Runway* run, HyperSrc* src, ZPDict* annot);
int createFileLink(Runway* run, HyperSrc* src, ZPDict* annot);
// Frees a source and its text (not its target, which the document's registry owns).
void hyperSrcFree(HyperSrc* src);
// Builds the source of a Link annotation of page pageIndex again: the page's old source of it goes
// and the new one heads the page's list. 0 (also for NULL or a non-Link annotation, and for a link
// that gives no source without an error), or the error of building it.
int dvkDocUpdateHyperSrc(DVKDoc* doc, int32_t pageIndex, ZPDict* annot);
// Removes and frees the page's source of annot; nothing when it has none.
void dvkDocRemoveHyperSrc(DVKDoc* doc, int32_t pageIndex, ZPDict* annot);
// Rebuilds the sources of every editor item on page pageIndex (every page for -1). Failures go to
// the trace; stops when the run's progress reports a cancel. 0.
int dvkDocGatherHyperSrcs(DVKDoc* doc, int32_t pageIndex);
// Frees every source of a page and empties its list.
void dvkDocFreePageHyperSrcs(DVKDoc* doc, int32_t pageIndex);
// Frees the sources of every page and the array (the pointer becomes NULL).
void dvkDocFreeHyperSrcs(DVKDoc* doc);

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
