// Bookmarks and links in exported documents: the outline written as a nested list of links, every
// link source on a page written as a link around its text, every link destination as an anchor in
// front of the text it points at, and the macros through which templates write the current
// bookmark title, page reference, anchor ids and addresses.
//
// The state of the link being written (title, page, target, address, pending destination, nesting)
// belongs to the export of one document on one thread; it is kept per thread and starts afresh
// with each document written (dvkLinkBeginDocument).
//
// Addresses come from the PDF: an address is written only when it is safe in the markup it goes
// into. A script address (javascript:, vbscript:, data:), or one holding quotes, angle brackets,
// back quotes, blanks or control characters, gives no link markup and no attribute at all; the text
// it covered is written as plain text.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct DVKDoc;
struct DVKMarkupEntry;
struct DVKPage;
struct DVKStyle;
struct HyperSrc;
struct Runway;

// Registers TARGET, HYPERDEST and IFHYPERDEST, BOOKMARK_TITLE, PAGEREF, NESTING, then RTF_URL and
// URL into the run context's engine. 0 or the engine's error.
int registerBookmarkMacros(Runway* runway);

// Starts the link state afresh for the document: no title, no pending destination, nesting 0, no
// anchor written yet. When the style writes links or anchors, the link sources of every page are
// gathered.
void dvkLinkBeginDocument(DVKDoc* doc, const DVKStyle* style);

// Whether an address from the PDF may be written into markup (see above).
bool dvkLinkAddressIsSafe(const char* address);

// The markup pair of a link kind (ZPLINK_KIND_*): web links (4), file links (3 and 5), all others
// the link source's. NULL without a style.
const DVKMarkupEntry* dvkStyleLinkMarkup(const DVKStyle* style, int32_t kind);

// The link source of the page that covers the rectangle (findPageTarget), when it can be written:
// a GoTo with a target, or a URI, GoToR or Launch link with a safe address. NULL otherwise.
HyperSrc* dvkPageWritableLink(DVKPage* page, const ZPRect* rect);

// Links around text runs. dvkLinkForRun makes the link that covers the run's rectangle the open one:
// when it differs from the open link, the open link's end markup is written and the new one's start
// markup (the open character formatting is closed around both, so that markup nests). A rectangle
// without a link closes the open link. dvkLinkClose writes the open link's end markup. 0 or the
// error of the output.
int dvkLinkForRun(DVKPage* page, DVKStyle* style, const ZPRect* rect);
int dvkLinkClose(DVKDoc* doc, DVKStyle* style);

// The link around a picture: sets the current link from the source that covers the rectangle,
// writes its start markup and gives its end markup (not owned) in *end for the caller to write after
// the picture. 0 with *end NULL when there is no writable link there; else 0 or the output's error.
int dvkPageLinkStart(DVKPage* page, DVKStyle* style, const ZPRect* rect, const ichar** end);

// Destinations. dvkPageDestinationFor finds the page target whose anchor belongs in front of the
// text rectangle (a rectangle target that meets it, else the nearest position target above its
// top, else a page target), marks it written, makes it the pending destination and gives the
// style's destination markup; NULL when none. dvkPageFlushDestinations writes the anchor of the
// page's first unwritten page target (or a position target above the page's top) at the page's
// start: 0 or the output's error.
const DVKMarkupEntry* dvkPageDestinationFor(DVKPage* page, DVKStyle* style, const ZPRect* rect);
int dvkPageFlushDestinations(DVKPage* page, DVKStyle* style);
// Writes the anchor dvkPageDestinationFor found for the rectangle (start and end text); 0 when
// there is none.
int dvkPageWriteDestination(DVKPage* page, DVKStyle* style, const ZPRect* rect);

// Writes the outline as the style's bookmark list: the list start text, then per level the tree
// start and end texts, per item the entry texts around the bookmark source texts and the title
// (document text through the output map), children inside the entry when the style nests entries.
// Items whose destination resolves to no page of the document are left out (their children stay).
// A document without an outline writes nothing. 0 or the first error.
int dvkDocWriteBookmarks(DVKDoc* doc, DVKStyle* style);
// Writes the headings the analysis found (synthetic bookmarks, ranked and cleared of running heads)
// as the style's bookmark list in the same markup, nesting by rank; an empty list writes nothing.
// 0 or the first error.
int dvkDocWriteSynthBookmarks(DVKDoc* doc, DVKStyle* style);
// Whether the style has any bookmark markup (otherwise an outline is written one title a line).
bool dvkStyleHasBookmarkMarkup(const DVKStyle* style);

// The nesting level that NESTING reads.
void runwayNestingUp(Runway* runway);
void runwayNestingDown(Runway* runway);

// For tests: the address of the current link as URL writes it for the markup (empty when unsafe).
std::string dvkLinkAddressForMarkup(const char* address, int32_t markup, bool rtf);
