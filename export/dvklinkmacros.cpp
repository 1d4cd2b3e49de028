/*
 * Writes the link, anchor and bookmark markup of an exported document and answers the macros its
 * templates use. The two halves meet in a per-thread LinkState: a writer stores the current
 * target, page, address or title there, then has the style's template expanded, and the macro
 * handlers read the values back. The state must therefore be set before the template is written.
 * dvkLinkBeginDocument resets it at the start of a document; after that the page functions open
 * and close links and place anchors, while two separate writers produce the bookmark list, from
 * the file's outline or from the synthesised entries.
 */
#include "export/dvklinkmacros.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "analysis/dvkdocpages.h"
#include "analysis/dvkmarkup.h"
#include "analysis/dvkpage.h"
#include "analysis/runway.h"
#include "annots/dvkpagetarget.h"
#include "annots/dvksynthbookmark.h"
#include "annots/viewdest.h"
#include "annots/zpannot.h"
#include "annots/zpbookmarks.h"
#include "annots/zphypersrc.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "export/dvkcharmarkup.h"
#include "export/dvkdocoutput.h"
#include "export/dvkgalleywriter.h"
#include "export/dvknozzle.h"
#include "export/dvkoutput.h"
#include "export/dvkstyle.h"
#include "macros/dvkmacroargs.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/quad.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

namespace {

// Outlines and target lists come from untrusted files: bounds keep damaged ones finite.
constexpr int32_t kMaxOutlineDepth = 64;
// Also bounds the walk over the synthesised bookmarks.
constexpr int32_t kMaxOutlineItems = 1'000'000;
// Counts list nodes visited per walk, over a page's link sources as well as its targets, so a list
// that loops back on itself still ends.
constexpr int32_t kMaxTargetsWalked = 1'000'000;

// What the macros answer from while a template is being expanded, together with the bookkeeping
// that keeps an anchor or a link's end from being written twice.
struct LinkState {
  DVKDoc* doc = nullptr;
  std::u16string title;
  // Counted from 0; PAGEREF adds the one.
  int32_t linkPage = 0;
  int32_t targetId = 0;
  bool article = false;
  std::string url;
  // The anchor being written, or -1 for none, in which case HYPERDEST and IFHYPERDEST produce
  // nothing.
  int32_t pendingId = -1;
  int32_t pendingPage = -1;
  // The nesting macro is given this field's address, so the state is reset by assignment and never
  // moved.
  int32_t nesting = 0;
  int32_t bookmarkCount = 0;
  std::unordered_set<const void*> written;  // page targets whose anchor was written
  std::unordered_map<const HyperSrc*, bool> rawSafe;  // whether the file's own address is safe
  // The link whose start markup is out and whose end is still owed, or null. It is compared by
  // address to tell whether the next text belongs to the same link.
  const HyperSrc* openLink = nullptr;
  // Kept beside the pointer so that closing picks the markup entry that opening used.
  int32_t openKind = 0;
};

// The export of a document runs on one thread; each thread keeps its own state.
thread_local LinkState tState;

// Returns the thread's state, cleared first if it belonged to another document. A null document
// leaves it as it is.
LinkState& stateFor(DVKDoc* doc) {
  if (doc && tState.doc != doc) {
    // The nesting depth survives the switch because runwayNestingUp and runwayNestingDown change
    // it without naming a document.
    const int32_t nesting = tState.nesting;
    tState = LinkState{};
    tState.doc = doc;
    tState.nesting = nesting;
  }
  return tState;
}

Runway* runOf(void* user) { return static_cast<Runway*>(user); }

// The markup of the output the text ends in: that of the first nozzle from the top that has one
// (a memory nozzle collecting a piece of a file's text has none of its own).
int32_t outputMarkup(Runway* runway) {
  if (!runway) return DVK_NOZZLE_MARKUP_NONE;
  for (int32_t i = runway->nozzleTop; i >= 0; i--) {
    const DVKNozzle* n = runway->nozzles[i];
    if (n && n->markup != DVK_NOZZLE_MARKUP_NONE) return n->markup;
  }
  return DVK_NOZZLE_MARKUP_NONE;
}

// The escaped copy belongs to this function and is freed whether or not the write succeeds; a null
// text is written as an empty one.
int writeEscaped(ichar** pos, ichar* end, Runway* runway, const ichar* text, const char* message) {
  ichar* escaped = dvkMarkupEscape(outputMarkup(runway), text ? text : u"");
  if (!escaped) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  const size_t length = istrlen(escaped);
  int rc = macroWrite(pos, end, escaped, length, static_cast<int64_t>(length), zpGStrTr(message));
  free(escaped);
  return rc;
}

int writeC(ichar** pos, ichar* end, const char* text, const char* message) {
  return macroWriteC(pos, end, text, static_cast<int64_t>(strlen(text)), message);
}

// ---- Macros -------------------------------------------------------------------------------------

int targetMatch(const ichar* name, void*) { return istrcmpc(name, "TARGET") == 0; }
int hyperDestMatch(const ichar* name, void*) {
  return istrcmpc(name, "HYPERDEST") == 0 || istrcmpc(name, "IFHYPERDEST") == 0;
}
int titleMatch(const ichar* name, void*) { return istrcmpc(name, "BOOKMARK_TITLE") == 0; }
int pageRefMatch(const ichar* name, void*) { return istrcmpc(name, "PAGEREF") == 0; }

// Gives the name a link points to: id 7 becomes "t7", or "article_07" for an article. HYPERDEST
// writes the same "t" form, which is what makes a link and its anchor agree.
int targetPlain(ichar** pos, ichar* end, void* user) {
  Runway* runway = runOf(user);
  if (int rc = macrosRequireDoc(runway, "TARGET")) return rc;
  LinkState& s = stateFor(runwayGetDoc(runway));
  char text[32];
  if (s.article) snprintf(text, sizeof text, "article_%02d", s.targetId);
  else snprintf(text, sizeof text, "t%d", s.targetId);
  return writeC(pos, end, text, zpGStrTr("Target macro"));
}

// With no anchor pending this succeeds and writes nothing, even where no document is set, since
// that test comes first.
int hyperDestPlain(ichar** pos, ichar* end, void* user) {
  Runway* runway = runOf(user);
  if (tState.pendingId < 0) return 0;
  if (int rc = macrosRequireDoc(runway, "HYPERDEST")) return rc;
  char text[32];
  snprintf(text, sizeof text, "t%d", tState.pendingId);
  return writeC(pos, end, text, zpGStrTr("hyperDest macro"));
}

// Writes its argument if an anchor is pending and then uses the anchor up, so a second conditional
// text for the same anchor comes out empty. A failed write leaves it pending.
int hyperDestArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  Runway* runway = runOf(user);
  if (argc != 1) return macroFail(DVK_ERR_SYNTAX, "IFHYPERDEST requires 1 arg only");
  if (int rc = macrosRequireDoc(runway, "IFHYPERDEST")) return rc;
  LinkState& s = stateFor(runwayGetDoc(runway));
  if (s.pendingId < 0) return 0;
  const size_t length = istrlen(argv[0]);
  int rc = macroWrite(pos, end, argv[0], length, static_cast<int64_t>(length), zpGStrTr("HyperDest macro"));
  if (!rc) s.pendingId = -1;
  return rc;
}

int titlePlain(ichar** pos, ichar* end, void* user) {
  Runway* runway = runOf(user);
  if (int rc = macrosRequireDoc(runway, "BOOKMARK_TITLE")) return rc;
  LinkState& s = stateFor(runwayGetDoc(runway));
  // The title is the document's text: escaped for the markup, as every text from the PDF is.
  return writeEscaped(pos, end, runway, s.title.c_str(), "BOOKMARK_TITLE macro");
}

// Writes the link's page, counted from 1, plus an offset, with at least two digits: linkPage 4
// gives "05", and "04" with offset -1. The room asked for is a fixed minimum, required even when
// the number is shorter.
int pageRefWrite(ichar** pos, ichar* end, Runway* runway, int64_t offset, int64_t room, const char* message) {
  if (int rc = macrosRequireDoc(runway, "PAGEREF")) return rc;
  LinkState& s = stateFor(runwayGetDoc(runway));
  char text[32];
  snprintf(text, sizeof text, "%02lld", static_cast<long long>(s.linkPage + offset + 1));
  if (end - *pos < room) return macroNoRoom(message);
  return writeC(pos, end, text, message);
}

int pageRefPlain(ichar** pos, ichar* end, void* user) {
  return pageRefWrite(pos, end, runOf(user), 0, 10, zpGStrTr("PAGEREF macro"));
}

int pageRefArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  if (argc > 1) return macroFail(DVK_ERR_TOO_MANY_ARGS, "Too many arguments for PAGEREF macro");
  return pageRefWrite(pos, end, runOf(user), macroArgInt(argv[0], 19), 11, "PAGEREF");
}

// URL and RTF_URL share one target; its record notes which name matched.
struct UrlData {
  // Set by urlMatch and taken back by urlPlain, so it holds for one expansion.
  int32_t rtf;
  Runway* runway;
};

// Matching has a side effect: it records which of the two names was found, as the handler is not
// told. The handler must run before another name is matched.
int urlMatch(const ichar* name, void* user) {
  auto* data = static_cast<UrlData*>(user);
  if (istrcmpc(name, "URL") == 0) {
    data->rtf = 0;
    return 1;
  }
  if (istrcmpc(name, "RTF_URL") == 0) {
    data->rtf = 1;
    return 1;
  }
  return 0;
}

int urlPlain(ichar** pos, ichar* end, void* user) {
  auto* data = static_cast<UrlData*>(user);
  const bool rtf = data->rtf != 0;
  // Cleared ahead of the checks below, so an early return leaves nothing behind for the next
  // expansion.
  data->rtf = 0;
  if (int rc = macrosRequireDoc(data->runway, rtf ? "RTF_URL" : "URL")) return rc;
  LinkState& s = stateFor(runwayGetDoc(data->runway));
  const std::string text = dvkLinkAddressForMarkup(s.url.c_str(), outputMarkup(data->runway), rtf);
  return macroWriteUTF8(pos, end, text.c_str(), static_cast<int64_t>(text.size()),
                        rtf ? "RTF_URL" : zpGStrTr("Target URL macro"));
}

// ---- Writing helpers -----------------------------------------------------------------------------

// A rectangle of the page (PDF space) in the space the analysis measures text in (the page's turn
// applied).
ZPRect inTextSpace(const DVKPage* page, ZPRect r) {
  // Ordered before the mapping and again after it, because a turn can swap the corners and the
  // overlap tests below rely on top above bottom and left before right.
  dvkRectNormalise(&r);
  if (page->quadSpace) dvkQuadSpaceMapRect(page->quadSpace, &r);
  dvkRectNormalise(&r);
  return r;
}

// The first link source of the page over the text rectangle, as findPageTarget takes it (wider than
// 90 per cent of the text or 80 per cent of the link, higher than 70 per cent of the text), with the
// link's rectangle turned as the page's text is.
HyperSrc* linkCovering(DVKPage* page, const ZPRect& rect) {
  DVKDoc* doc = page->document;
  if (!doc || !doc->hyperSrc || !dvkDocHasPage(doc, page->pageIndex)) return nullptr;
  const float width = rect.right - rect.left, height = rect.top - rect.bottom;
  int32_t walked = 0;
  for (HyperSrc* src = doc->hyperSrc[page->pageIndex]; src && walked < kMaxTargetsWalked; src = src->next, walked++) {
    const ZPRect area = inTextSpace(page, src->rect);
    const float w = std::min(rect.right, area.right) - std::max(rect.left, area.left);
    const float h = std::min(rect.top, area.top) - std::max(rect.bottom, area.bottom);
    // Rectangles that merely touch have no overlap and are passed over.
    if (w <= 0 || h <= 0) continue;
    // For text 100 wide and 10 high, a link 50 wide that overlaps it by 45 by 8 is taken: 45 is
    // not above 90, but it is above 40 (80 per cent of the link), and 8 is above 7.
    if ((w > 0.9f * width || w > 0.8f * (area.right - area.left)) && h > 0.7f * height) return src;
  }
  return nullptr;
}

bool empty(const ichar* text) { return !text || !*text; }

const DVKMarkupEntry& linkEntry(const DVKStyle* style, int32_t kind) { return style->links[kind]; }

// An empty template counts as written, so callers need not ask whether the style defines a given
// piece of markup.
int writeMacro(DVKDoc* doc, DVKStyle* style, const ichar* text) {
  return empty(text) ? 0 : outputMacroText(doc, style, text);
}

// Loads the values TARGET, PAGEREF and URL answer with, so it has to run before the link's start
// template. Links that do not lead inside the document report the page they stand on.
void setCurrentLink(LinkState& s, DVKPage* page, const HyperSrc* src) {
  s.linkPage = src->kind == ZPLINK_KIND_GOTO ? src->targetPage : page->pageIndex;
  s.targetId = src->linkId;
  s.article = false;
  s.url = src->text ? src->text : "";
}

// Both rectangles must be in order; sharing just an edge does not count as meeting.
bool rectsMeet(const ZPRect& a, const ZPRect& b) {
  return std::min(a.right, b.right) > std::max(a.left, b.left) && std::min(a.top, b.top) > std::max(a.bottom, b.bottom);
}

// Gives the head of the page's target list, or null if the document has no lists or no such page.
DVKPageTarget* pageTargets(DVKPage* page) {
  DVKDoc* doc = page ? page->document : nullptr;
  if (!doc || !doc->pageTargets || !dvkDocHasPage(doc, page->pageIndex)) return nullptr;
  return doc->pageTargets[page->pageIndex];
}

// Position targets (XYZ, FitH, FitBH) with a top of their own; the others show the whole page.
bool isPosition(const DVKPageTarget* t) { return (t->fit == 2 || t->fit == 4 || t->fit == 5) && t->rect.top > 0; }

// The media box may be stored with its corners either way round.
float pageTop(const DVKPage* page) { return std::max(page->mediaBox.top, page->mediaBox.bottom); }

// Writes an anchor that is tied to no piece of text. The target is marked as written before the
// output starts, and the pending id is cleared even after an error, so later templates do not pick
// it up.
int writeAnchor(DVKPage* page, DVKStyle* style, LinkState& s, const DVKPageTarget* t, bool wrap) {
  DVKDoc* doc = page->document;
  const DVKMarkupEntry& m = linkEntry(style, DVK_LINK_DESTINATION);
  s.pendingId = t->id;
  s.pendingPage = page->pageIndex;
  s.written.insert(t);
  // The block is added only if the caller asks for it and the style's start template contains
  // "<a"; other markup goes out as it is.
  const bool div = wrap && m.start && std::u16string(m.start).find(u"<a") != std::u16string::npos;
  int rc = div ? outputToNozzles(doc, nullptr, u"<div>", 0) : 0;
  if (!rc) rc = writeMacro(doc, style, m.start);
  if (!rc) rc = writeMacro(doc, style, m.end);
  if (!rc && div) rc = outputToNozzles(doc, nullptr, u"</div>", 0);
  s.pendingId = -1;
  return rc;
}

// ---- The bookmark list ---------------------------------------------------------------------------

struct BookmarkWriter {
  DVKDoc* doc;
  ZPDoc* zp;
  DVKStyle* style;
  LinkState& s;
  // Dictionaries already visited, shared by all levels, so that an item reached again through a
  // next or a child link is recognised.
  std::unordered_set<const void*> seen;
  // Counted over the whole tree, not per level.
  int32_t items = 0;

  int text(int32_t kind, bool start) {
    const DVKMarkupEntry& m = linkEntry(style, kind);
    return writeMacro(doc, style, start ? m.start : m.end);
  }

  // Writes one chain of siblings and, through recursion, their children. An item without a usable
  // destination gets no entry of its own, but its children are still written, one level deeper.
  int level(ZPObj* first, int32_t depth) {
    int rc = 0;
    for (ZPObj* item = first; !rc && item && item->kind == ZPOBJ_DICT; item = zpBookmarkGetNext(item)) {
      // A repeated item or one past the limit ends this level without an error, so the markup
      // already open is still closed in order. If A leads to B and B back to A, the list holds A
      // and B.
      if (!seen.insert(item->payload.dict).second || ++items > kMaxOutlineItems) break;
      ichar* title = zpBookmarkGetiTitle(item);
      // A title that cannot be read must not leave an error behind for the checks that follow; the
      // entry is then written without text.
      dvkErrorClear();
      if (DVKProgress* progress = runwayGetProgress(doc->runway)) {
        char message[96];
        snprintf(message, sizeof message, "%s%d", zpGStrTr("Gathering bookmarks..."), s.bookmarkCount);
        dvkProgressMessage(progress, 0, "%s", message);
      }
      s.bookmarkCount++;
      s.title = title ? title : u"";
      ZPViewDest dest{};
      const bool resolved = zpDocGetViewDest(zp, item->payload.dict, &dest) == 0 && dest.pageObj && dest.page >= 0 &&
                            dvkDocHasPage(doc, dest.page);
      dvkErrorClear();
      // True while the entry's end waits for its children's tree to be written.
      bool heldEnd = false;
      if (resolved) {
        int32_t id = 0;
        // The id obtained here is what TARGET answers in the entry's templates below, so this has
        // to come before them.
        if (!dvkDocGetPageTarget(doc, dest.page, &id, &dest.rect, dest.fitKind)) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        s.targetId = id;
        s.article = false;
        s.linkPage = dest.page;
        if (!rc) rc = text(DVK_LINK_BOOKMARK_ENTRY, true);
        if (!rc) rc = text(DVK_LINK_BOOKMARK_SOURCE, true);
        // The title goes out as document text through the style's output map, not as a template.
        if (!rc && title) rc = outputDocumentText(doc, dvkStyleGetOutputMap(style), title);
        if (!rc) rc = text(DVK_LINK_BOOKMARK_SOURCE, false);
        // Without nesting the entry ends here and the children's tree follows it; with nesting the
        // tree is placed inside the entry, whose end comes after it.
        if (!rc && !style->bookmarkEntriesNest) rc = text(DVK_LINK_BOOKMARK_ENTRY, false);
        heldEnd = style->bookmarkEntriesNest != 0;
      }
      free(title);
      s.title.clear();
      ZPObj* child = zpBookmarkGetFirst(item);
      // The first level has depth 0, so at most 64 levels are written and deeper children are
      // dropped.
      if (!rc && child && child->kind == ZPOBJ_DICT && depth + 1 < kMaxOutlineDepth) {
        // Raised before the tree's start markup and lowered after its end, so both see the same
        // depth. It is lowered after a failure too.
        s.nesting++;
        rc = text(DVK_LINK_BOOKMARK_TREE, true);
        if (!rc) rc = level(child, depth + 1);
        if (!rc) rc = text(DVK_LINK_BOOKMARK_TREE, false);
        s.nesting--;
      }
      if (!rc && heldEnd) rc = text(DVK_LINK_BOOKMARK_ENTRY, false);
    }
    return rc;
  }
};

}  // namespace

// ---- Public ------------------------------------------------------------------------------------

int registerBookmarkMacros(Runway* runway) {
  Srep* engine = runwayGetSrep(runway);
  if (!engine) return macroFail(DVK_ERR_INVALID_ARG, "registerBookmarkMacros", false);
  if (int rc = macroAddTarget(engine, targetMatch, targetPlain, nullptr, runway, 0)) return rc;
  if (int rc = macroAddTarget(engine, hyperDestMatch, hyperDestPlain, hyperDestArgs, runway, 0)) return rc;
  if (int rc = macroAddTarget(engine, titleMatch, titlePlain, nullptr, runway, 0)) return rc;
  if (int rc = macroAddTarget(engine, pageRefMatch, pageRefPlain, pageRefArgs, runway, 0)) return rc;
  // This is the counter of the registering thread, so the engine has to be used on that thread for
  // the macro to follow the nesting.
  DVKMacroTarget* nesting = addNestingMacro(&tState.nesting);
  if (!nesting) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  nesting->buffered = 1;
  srepTargetSetFreeUserData(nesting, nullptr);
  // When the engine does not take the target, it and its user data are still owned here.
  if (int rc = srepAddTarget(engine, nesting)) {
    free(nesting->user);
    free(nesting);
    return rc;
  }
  // Zeroed memory starts the record as plain URL.
  auto* data = static_cast<UrlData*>(calloc(1, sizeof(UrlData)));
  if (!data) return macroFail(DVK_ERR_NO_MEMORY, "URL Data", false);
  data->runway = runway;
  DVKMacroTarget* url = CreatTarget(urlMatch, urlPlain, nullptr, data);
  if (!url) {
    free(data);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  url->buffered = 0;  // the address is escaped for the markup here, not mapped again
  srepTargetSetFreeUserData(url, nullptr);
  if (int rc = srepAddTarget(engine, url)) {
    free(data);
    free(url);
    return rc;
  }
  return 0;
}

// Starts a document with no open link, no written anchors and nesting 0. Calling it in the middle
// of a document would forget a link's owed end and let anchors be written again.
void dvkLinkBeginDocument(DVKDoc* doc, const DVKStyle* style) {
  tState = LinkState{};
  tState.doc = doc;
  bool links = false;
  for (int32_t kind : {DVK_LINK_SOURCE, DVK_LINK_WEB, DVK_LINK_FILE, DVK_LINK_DESTINATION})
    links = links || (style && (!empty(style->links[kind].start) || !empty(style->links[kind].end)));
  // Link sources (and with them the page targets of links inside the document) for every page.
  if (doc && links) {
    // The result is not checked: if gathering links fails, the error is dropped and the export
    // goes on with what there is.
    dvkDocAddHyperLinks(doc);
    dvkErrorClear();
  }
}

// Judges an address by its characters and its scheme. "docs/a.html" passes as relative because '/'
// comes before any ':', while "JavaScript:x" is refused, the scheme being compared in lower case.
bool dvkLinkAddressIsSafe(const char* address) {
  if (!address) return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(address);
  if (!*p) return false;
  for (const unsigned char* c = p; *c; c++) {
    // The bytes are read as unsigned, since as signed characters those of UTF-8 text above 0x7f
    // could be negative and would be refused here as control characters.
    if (*c <= 0x20 || *c == 0x7f || *c == '"' || *c == '\'' || *c == '<' || *c == '>' || *c == '`') return false;
  }
  // The scheme: letters, digits, '+', '-' and '.' before the first ':'.
  std::string scheme;
  for (const unsigned char* c = p; *c && *c != ':'; c++) {
    if (!std::isalnum(*c) && *c != '+' && *c != '-' && *c != '.') return true;  // no scheme: a relative address
    scheme += static_cast<char>(std::tolower(*c));
  }
  return scheme != "javascript" && scheme != "vbscript" && scheme != "data" && scheme != "livescript";
}

// Returns the address in the form the markup needs, or an empty string if it is refused. Quotes
// and angle brackets need no escaping here because the check has already turned them away.
std::string dvkLinkAddressForMarkup(const char* address, int32_t markup, bool rtf) {
  if (!dvkLinkAddressIsSafe(address)) return "";
  std::string out;
  for (const char* c = address; *c; c++) {
    // For RTF_URL one backslash becomes four, whatever the markup; without the flag, RTF markup
    // makes it two.
    if (rtf && *c == '\\') {
      out += "\\\\\\\\";
      continue;
    }
    switch (markup) {
      case DVK_NOZZLE_MARKUP_HTML:
      case DVK_NOZZLE_MARKUP_XML:
        // The address is taken as unescaped text, so an "&amp;" already in it comes out as
        // "&amp;amp;".
        if (*c == '&') {
          out += "&amp;";
          continue;
        }
        break;
      case DVK_NOZZLE_MARKUP_RTF:
        if (*c == '\\' || *c == '{' || *c == '}') out += '\\';
        break;
      default:
        break;
    }
    out += *c;
  }
  return out;
}

// Any kind that is neither a web address nor a file is treated as a link inside the document.
const DVKMarkupEntry* dvkStyleLinkMarkup(const DVKStyle* style, int32_t kind) {
  if (!style) return nullptr;
  if (kind == ZPLINK_KIND_URI) return &style->links[DVK_LINK_WEB];
  if (kind == ZPLINK_KIND_GOTOR || kind == ZPLINK_KIND_LAUNCH) return &style->links[DVK_LINK_FILE];
  return &style->links[DVK_LINK_SOURCE];
}

// Finds the link over a piece of text and returns it only if it can be written: one inside the
// document needs a target, the others an address that passes the check. Null means the text is
// written without a link.
HyperSrc* dvkPageWritableLink(DVKPage* page, const ZPRect* rect) {
  HyperSrc* src = page && rect ? linkCovering(page, *rect) : nullptr;
  if (!src) return nullptr;
  if (src->kind == ZPLINK_KIND_GOTO) return src->target ? src : nullptr;
  if (src->kind != ZPLINK_KIND_URI && src->kind != ZPLINK_KIND_GOTOR && src->kind != ZPLINK_KIND_LAUNCH) return nullptr;
  if (!dvkLinkAddressIsSafe(src->text)) return nullptr;
  if (src->kind != ZPLINK_KIND_URI) return src;
  // The source's address may carry a scheme put in front of what the file said ("http://" before
  // "javascript:..."): the file's own address is judged as well, once per source.
  LinkState& s = stateFor(page->document);
  auto known = s.rawSafe.find(src);
  if (known == s.rawSafe.end()) {
    // No address from the annotation counts as passing, as the source's own text was judged above.
    // The copy is freed once the verdict is stored.
    char* raw = src->annot ? zpAnnotGetURL(src->annot) : nullptr;
    dvkErrorClear();
    known = s.rawSafe.emplace(src, !raw || dvkLinkAddressIsSafe(raw)).first;
    free(raw);
  }
  return known->second ? src : nullptr;
}

// Writes the end of the open link, if there is one. Without a style nothing is written and the
// link stays open.
int dvkLinkClose(DVKDoc* doc, DVKStyle* style) {
  LinkState& s = stateFor(doc);
  if (!s.openLink || !style) return 0;
  const DVKMarkupEntry* m = dvkStyleLinkMarkup(style, s.openKind);
  // Forgotten before any output, so a failure below cannot lead to the end being written a second
  // time.
  s.openLink = nullptr;
  // Character formats opened inside the link must end before it does, or the markup would overlap.
  int rc = charFormatCloseAll(doc, style);
  if (!rc && m) rc = writeMacro(doc, style, m->end);
  return rc;
}

// Called with each run of text in turn, it keeps one link open across neighbouring runs. For runs
// over link A, A, none and B it opens A, does nothing, closes A and opens B.
int dvkLinkForRun(DVKPage* page, DVKStyle* style, const ZPRect* rect) {
  DVKDoc* doc = page ? page->document : nullptr;
  if (!doc || !style) return 0;
  LinkState& s = stateFor(doc);
  HyperSrc* src = dvkPageWritableLink(page, rect);
  const DVKMarkupEntry* m = src ? dvkStyleLinkMarkup(style, src->kind) : nullptr;
  if (m && empty(m->start)) src = nullptr;  // the style writes no markup for this kind of link
  // Also covers the common case of no link before and none now.
  if (src == s.openLink) return 0;
  if (int rc = dvkLinkClose(doc, style)) return rc;
  if (!src) return 0;
  setCurrentLink(s, page, src);
  // Formats still open from the text before are ended, so that the link does not start inside them
  // and end outside.
  int rc = charFormatCloseAll(doc, style);
  if (!rc) rc = writeMacro(doc, style, m->start);
  s.openLink = src;
  s.openKind = src->kind;
  return rc;
}

// Writes a link's start and leaves its end to the caller, who gets the template in *end and has to
// write it. The open link of dvkLinkForRun is not touched. *end stays null when nothing was
// written or the start failed.
int dvkPageLinkStart(DVKPage* page, DVKStyle* style, const ZPRect* rect, const ichar** end) {
  if (end) *end = nullptr;
  DVKDoc* doc = page ? page->document : nullptr;
  HyperSrc* src = doc && style ? dvkPageWritableLink(page, rect) : nullptr;
  const DVKMarkupEntry* m = src ? dvkStyleLinkMarkup(style, src->kind) : nullptr;
  if (!m || empty(m->start)) return 0;
  setCurrentLink(stateFor(doc), page, src);
  if (int rc = writeMacro(doc, style, m->start)) return rc;
  if (end) *end = m->end;
  return 0;
}

// Picks the target whose anchor belongs at this text and makes it pending. The caller writes the
// returned entry's templates before the next call, which clears the pending id.
const DVKMarkupEntry* dvkPageDestinationFor(DVKPage* page, DVKStyle* style, const ZPRect* rect) {
  DVKDoc* doc = page ? page->document : nullptr;
  if (!doc || !style || !rect) return nullptr;
  LinkState& s = stateFor(doc);
  s.pendingId = -1;
  const DVKMarkupEntry& m = linkEntry(style, DVK_LINK_DESTINATION);
  if (empty(m.start) && empty(m.end)) return nullptr;
  const DVKPageTarget* answer = nullptr;
  // The distance to beat starts at the page's top, and a nearer target replaces a farther one.
  float best = pageTop(page);
  int32_t walked = 0;
  for (DVKPageTarget* t = pageTargets(page); t && walked < kMaxTargetsWalked; t = t->next, walked++) {
    if (s.written.count(t)) continue;
    // A rectangle target that meets the text sets the distance to 0, so no position target found
    // later can replace it.
    if (t->fit == 3) {
      if (rectsMeet(inTextSpace(page, t->rect), *rect)) {
        answer = t;
        best = 0;
      }
    } else if (isPosition(t)) {
      // A view whose top lies on the text (a destination set at its baseline) leads to that text,
      // as does one above it.
      if (t->rect.top >= rect->bottom) {
        // For text from 688 to 700, a target at 690 has distance 0 and one at 720 has 20; one at
        // 680 lies below the text and is left for later text.
        const float distance = std::max(0.0f, t->rect.top - rect->top);
        if (distance < best) {
          answer = t;
          best = distance;
        }
      }
    } else {
      // A target that shows the whole page fits any text, so it is taken at once, even over a
      // nearer one already found.
      answer = t;
      break;
    }
  }
  if (!answer) return nullptr;
  s.pendingId = answer->id;
  s.pendingPage = page->pageIndex;
  // Marked at the moment of choice, not after the output, so the same target is not offered for
  // the next text.
  s.written.insert(answer);
  return &m;
}

int dvkPageWriteDestination(DVKPage* page, DVKStyle* style, const ZPRect* rect) {
  const DVKMarkupEntry* m = dvkPageDestinationFor(page, style, rect);
  if (!m) return 0;
  DVKDoc* doc = page->document;
  // An anchor never stands inside a link's markup.
  int rc = dvkLinkClose(doc, style);
  if (!rc) rc = writeMacro(doc, style, m->start);
  if (!rc) rc = writeMacro(doc, style, m->end);
  // From here on the anchor's id must not show up in the templates of ordinary text.
  tState.pendingId = -1;
  return rc;
}

// Writes the anchor of a target that needs no text to stand at: one showing the whole page, or a
// position at or above the page's top. One call writes at most one anchor, the first that
// qualifies in list order.
int dvkPageFlushDestinations(DVKPage* page, DVKStyle* style) {
  DVKDoc* doc = page ? page->document : nullptr;
  if (!doc || !style) return 0;
  LinkState& s = stateFor(doc);
  const DVKMarkupEntry& m = linkEntry(style, DVK_LINK_DESTINATION);
  if (empty(m.start) && empty(m.end)) return 0;
  int32_t walked = 0;
  for (DVKPageTarget* t = pageTargets(page); t && walked < kMaxTargetsWalked; t = t->next, walked++) {
    // Rectangle targets are skipped, as they belong to the text they enclose.
    if (s.written.count(t) || t->fit == 3) continue;
    if (!isPosition(t)) return writeAnchor(page, style, s, t, false);
    if (t->rect.top >= pageTop(page)) return writeAnchor(page, style, s, t, true);
  }
  return 0;
}

bool dvkStyleHasBookmarkMarkup(const DVKStyle* style) {
  if (!style) return false;
  for (int32_t kind : {DVK_LINK_BOOKMARK_TREE, DVK_LINK_BOOKMARK_ENTRY, DVK_LINK_BOOKMARK_SOURCE, DVK_LINK_BOOKMARK_LIST})
    if (!empty(style->links[kind].start) || !empty(style->links[kind].end)) return true;
  return false;
}

// Writes the file's own outline: the list's start, the outer tree with its entries, the list's
// end. A document without an outline produces no output, not even the list's frame, and counts as
// success.
int dvkDocWriteBookmarks(DVKDoc* doc, DVKStyle* style) {
  if (!doc || !style || !doc->runway) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkDocWriteBookmarks");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDoc* zp = dvkDocGetZPDoc(doc);
  ZPObj* root = zp ? zpDocGetOutlines(zp) : nullptr;
  ZPObj* first = root && root->kind == ZPOBJ_DICT ? zpBookmarkGetFirst(root) : nullptr;
  if (!first || first->kind != ZPOBJ_DICT) {
    dvkErrorClear();
    return 0;
  }
  LinkState& s = stateFor(doc);
  s.bookmarkCount = 0;
  s.nesting = 0;
  const DVKMarkupEntry& list = linkEntry(style, DVK_LINK_BOOKMARK_LIST);
  int rc = 0;
  // The list's texts are expanded in full and then sent to the nozzles, unlike the tree and entry
  // templates, which go through outputMacroText.
  auto documentText = [&](const ichar* text) {
    if (empty(text)) return 0;
    int64_t length = 0;
    ichar* expanded = dvkDocExpandMacrosIStr(doc, style, text, &length);
    if (!expanded) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    int r = outputToNozzles(doc, nullptr, expanded, 0);
    free(expanded);
    return r;
  };
  rc = documentText(list.start);
  BookmarkWriter w{doc, zp, style, s, {}, 0};
  if (!rc) rc = w.text(DVK_LINK_BOOKMARK_TREE, true);
  if (!rc) rc = w.level(first, 0);
  if (!rc) rc = w.text(DVK_LINK_BOOKMARK_TREE, false);
  if (!rc) rc = documentText(list.end);
  s.nesting = 0;
  return rc;
}

// Writes the same frame as dvkDocWriteBookmarks, but from a flat list in which a rank gives each
// entry's depth. Levels are opened and closed as the rank changes from one entry to the next.
int dvkDocWriteSynthBookmarks(DVKDoc* doc, DVKStyle* style) {
  if (!doc || !style || !doc->runway) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkDocWriteSynthBookmarks");
    return DVK_ERR_INVALID_ARG;
  }
  if (!doc->synthBookmarks) return 0;
  // Ranks and duplicate marks have to be in place before the walk, which reads both.
  dvkSynthBookmarkRank(doc);
  dvkSynthBookmarkMarkDuplicates(doc);
  LinkState& s = stateFor(doc);
  s.bookmarkCount = 0;
  s.nesting = 0;
  auto markup = [&](int32_t kind, bool start) {
    const DVKMarkupEntry& m = linkEntry(style, kind);
    return writeMacro(doc, style, start ? m.start : m.end);
  };
  auto documentText = [&](const ichar* text) {
    if (empty(text)) return 0;
    int64_t length = 0;
    ichar* expanded = dvkDocExpandMacrosIStr(doc, style, text, &length);
    if (!expanded) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    int r = outputToNozzles(doc, nullptr, expanded, 0);
    free(expanded);
    return r;
  };
  const DVKMarkupEntry& list = linkEntry(style, DVK_LINK_BOOKMARK_LIST);
  int rc = documentText(list.start);
  if (!rc) rc = markup(DVK_LINK_BOOKMARK_TREE, true);
  // The levels open: the rank each stands for, and whether its entry's end is still held back.
  std::vector<std::pair<int32_t, bool>> open;
  int32_t walked = 0;
  for (DVKSynthBookmark* b = doc->synthBookmarks; b && !rc && walked < kMaxOutlineItems; b = b->next, walked++) {
    if (b->duplicate || b->targetId < 0) continue;
    // Ranks outside 1 to 64 are pulled to the nearer end, which also limits how deep the levels
    // can go.
    const int32_t rank = std::max<int32_t>(1, std::min<int32_t>(b->rank, kMaxOutlineDepth));
    // The first entry sets the base level whatever its rank; the tree for it is already open.
    if (open.empty()) open.push_back({rank, false});
    // A shallower entry closes the deeper levels; a deeper one opens a level inside the entry before it.
    while (!rc && open.size() > 1 && rank < open.back().first) {
      if (open.back().second) rc = markup(DVK_LINK_BOOKMARK_ENTRY, false);
      open.pop_back();
      s.nesting--;
      if (!rc) rc = markup(DVK_LINK_BOOKMARK_TREE, false);
    }
    // A jump in rank opens a single level: ranks 1, 3, 2 give a level for 3, which is closed again
    // before another is opened for 2.
    if (!rc && rank > open.back().first) {
      // Inside the entry before it when entries nest (its end stays held until the level closes).
      s.nesting++;
      rc = markup(DVK_LINK_BOOKMARK_TREE, true);
      open.push_back({rank, false});
    } else if (!rc && open.back().second) {
      // An entry at the same level first ends its neighbour, whose end was held back in case
      // children followed.
      rc = markup(DVK_LINK_BOOKMARK_ENTRY, false);
      open.back().second = false;
    }
    if (rc) break;
    s.bookmarkCount++;
    s.title = b->title;
    s.targetId = b->targetId;
    s.article = false;
    s.linkPage = b->page;
    rc = markup(DVK_LINK_BOOKMARK_ENTRY, true);
    if (!rc) rc = markup(DVK_LINK_BOOKMARK_SOURCE, true);
    if (!rc) rc = outputDocumentText(doc, dvkStyleGetOutputMap(style), b->title);
    if (!rc) rc = markup(DVK_LINK_BOOKMARK_SOURCE, false);
    if (!rc && !style->bookmarkEntriesNest) rc = markup(DVK_LINK_BOOKMARK_ENTRY, false);
    // The level remembers the owed end until a sibling, a shallower entry or the end of the list
    // calls for it.
    open.back().second = style->bookmarkEntriesNest != 0;
    s.title.clear();
  }
  // Closes what is still open from the innermost level outwards. The base level's tree end is left
  // to the line after the loop, which is why no tree end is written once the stack is empty.
  while (!rc && !open.empty()) {
    if (open.back().second) rc = markup(DVK_LINK_BOOKMARK_ENTRY, false);
    open.pop_back();
    if (!rc && !open.empty()) {
      s.nesting--;
      rc = markup(DVK_LINK_BOOKMARK_TREE, false);
    }
  }
  if (!rc) rc = markup(DVK_LINK_BOOKMARK_TREE, false);
  if (!rc) rc = documentText(list.end);
  s.nesting = 0;
  return rc;
}

// These move the calling thread's counter and ignore the run context, so each step up needs its
// step down on the same thread.
void runwayNestingUp(Runway*) { tState.nesting++; }
void runwayNestingDown(Runway*) { tState.nesting--; }
