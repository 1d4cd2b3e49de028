/*
 * Writes the text of document pages to a marked-up UTF-8 file and brings a translated copy of it
 * back into the same paragraphs, matched by field id. Export goes from the document markup down
 * through pages, stories and paragraphs to single characters, and the tags come from configuration
 * sections whose macros read the state kept in c->macros. Import parses the file into paragraph
 * references, replaces the text of one paragraph at a time and, if asked, fits boxes the text has
 * outgrown. Both directions share a context that zpTranslateBegin makes and zpTranslateEnd frees;
 * settings must be in place between the two, before the export or import call. zpMTTranslatePage
 * chains export, translation service and import for one page.
 */
#include "export/zptransxml.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analysis/dvkmarkup.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/dvkfind.h"
#include "edit/dvkreplace.h"
#include "edit/zpreplace.h"
#include "edit/zpformattext.h"
#include "runtime/dvkbuffer.h"
#include "edit/zptlselect_para.h"
#include "edit/zpcharedit_type.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpsysfonts.h"
#include "macros/dvktransfonts.h"
#include "macros/dvktransformat.h"
#include "content/zptextvisual.h"
#include "fonts/zpfontsearch.h"
#include "text/zptext.h"
#include "export/zpmtclient.h"
#include "export/zptransflight.h"
#include "fonts/dvkcharmap.h"
#include "macros/srep.h"
#include "pdf/zpd.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/file.h"
#include "runtime/ichar.h"
#include "runtime/prefsread.h"
#include "runtime/quad.h"
#include "content/zpvisual.h"
#include "text/zptlgalley_geometry.h"
#include "runtime/xml.h"
#include "text/zppagegalleys.h"
#include "text/zptlfield.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_chain.h"
#include "text/zptlchars.h"
#include "text/zptline.h"
#include "text/zpstyle.h"
#include "text/zptlstyle.h"
#include "text/zptlreflow.h"
#include "text/zptlselect.h"

namespace {

// The values index c->markup, which is loaded from the configuration, so a changed number picks
// another section's tags.
enum { PARA_MARKUP = 13, STORY_MARKUP = 17, DOC_MARKUP = 21, BULLET_LIST = 24, LIST_ITEM = 25 };

// For blocks that come from malloc; the selections below are released through it too.
struct Free {
  void operator()(void* p) const { free(p); }
};
using Text = std::unique_ptr<ichar, Free>;
using Utf8 = std::unique_ptr<char, Free>;

// Cuts text that is too long for the field, ends it with a zero, and stores an empty string for
// NULL.
void copyText(char* out, size_t size, const char* text) {
  if (size) snprintf(out, size, "%s", text ? text : "");
}

int writeUtf8(ZPTransContext* c, const std::string& text) {
  if (!text.empty() && fwrite(text.data(), 1, text.size(), c->output) != text.size()) {
    DVKERR(DVK_ERR_WRITE_FAILED, "Cannot write %s", c->exportPath);
    return DVK_ERR_WRITE_FAILED;
  }
  return 0;
}

// A markup section's Start (start) or End text, expanded.
int writeMarkup(ZPTransContext* c, int kind, bool start) {
  const DVKMarkupEntry& entry = c->markup[kind];
  const ichar* text = start ? entry.start : entry.end;
  // A section that is missing or empty writes nothing and counts as success, so a configuration
  // can leave a tag out.
  if (!text || !*text) return 0;
  // The macros in the text read c->macros, so callers set line, paragraph and galley there before
  // they call.
  Utf8 expanded(parseMacrosAsUTF8(&c->macros, text));
  if (!expanded) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return writeUtf8(c, expanded.get());
}

// The paragraph's own characters: through the character map, a forced line break as "<BR/>",
// paragraph marks, soft hyphens and other control characters (but tab) left out.
std::string paragraphText(ZPTransContext* c, const ichar* text) {
  std::string out;
  std::u16string piece;
  // Sends the characters gathered so far through the map and into the output. Only document
  // characters pass the map; the "<BR/>" is added beside them, so no mapping can alter the tag
  // itself.
  auto flush = [&]() {
    if (piece.empty()) return;
    Text mapped(c->map ? dvkOutputMapApplyAlloc(c->map, piece.c_str()) : istrdup(piece.c_str()));
    Utf8 utf8(mapped ? istrtoUTF8Alloc(mapped.get()) : nullptr);
    if (utf8) out += utf8.get();
    piece.clear();
  };
  for (const ichar* p = text; p && *p; p++) {
    if (*p == ZPTL_LINE_BREAK) {
      // What came before the break must go out first, or the tag would land ahead of its own text.
      flush();
      out += "<BR/>";
    } else if (*p == 0xAD || (*p < 0x20 && *p != '\t') || *p == 0x2029 || *p == 0x2028) {
      continue;
    } else {
      piece += char16_t(*p);
    }
  }
  flush();
  return out;
}

// The paragraph's characters with the character markup of the configuration (bold, italic, font,
// size, colour, rise, scale, underline, character styles, links) opened and closed around runs as
// the characters' formatting changes.
struct CharWriter {
  // The writer borrows the context; writeParagraph also points format.out at this object's own out
  // string, so a writer must not be copied or moved once that is set.
  ZPTransContext* c = nullptr;
  ZPTransFormatter format;
  std::string out;
  int rc = 0;

  // Called for one character at a time. Tags that the formatter opens or closes land in out before
  // the character's own text, because the format step runs first. An error is returned and also
  // kept in rc, which writeParagraph checks after the enumeration.
  static int visit(ZPVisual* character, ZPTLine* line, int32_t index, void* data) {
    auto* w = static_cast<CharWriter*>(data);
    ZPTLSelect* one = zpTLSelectRange(line, index, line, index);
    std::unique_ptr<ichar, Free> text(one ? zpTLSelectGetText(one) : nullptr);
    free(one);
    if (!text || !*text) return w->rc;
    // Stays true only while each code unit of the character's text is white space or a control
    // character.
    bool space = true;
    for (const ichar* p = text.get(); *p; p++) space = space && (zpTransIsSpace(*p) || *p < 0x20);
    // Control characters and visuals that are not text do not touch the formatting, so no tag
    // opens or closes for them. Their text still goes through paragraphText, which is how a forced
    // break becomes "<BR/>".
    if (zpVisualAsText(character) && !zpTLIsControlChar(line, index)) {
      w->c->macros.text = character;
      w->c->macros.textLine = line;
      w->c->macros.textIndex = index;
      w->rc = transFormatChar(&w->format, space);
      // The character is current only for this one call; cleared here, it cannot leak into the
      // expansion of a later paragraph or story tag.
      w->c->macros.text = nullptr;
      w->c->macros.textLine = nullptr;
      if (w->rc) return w->rc;
    }
    w->out += paragraphText(w->c, text.get());
    return w->rc;
  }
};

// NULL and an empty string count as blank, as does text of nothing but spaces and control
// characters.
bool isBlank(const ichar* text) {
  for (const ichar* p = text; p && *p; p++)
    if (!zpTransIsSpace(*p) && *p >= 0x20) return false;
  return true;
}

// Opens or closes list levels up to the paragraph's level (0: every open list closed).
int writeListLevels(ZPTransContext* c, int32_t* depth, int32_t level) {
  // Only one of the two loops runs. With depth 1 and level 3 two list starts are written; going
  // from 3 to 0 then writes three list ends.
  int rc = 0;
  for (; *depth < level && !rc; ++*depth) rc = writeMarkup(c, BULLET_LIST, true);
  for (; *depth > level && !rc; --*depth) rc = writeMarkup(c, BULLET_LIST, false);
  return rc;
}

// Writes the paragraph from the start of first to the end of last. One without a field id or
// without visible text is passed over with 0, before the list levels are touched, so lists that
// are open stay open across it.
int writeParagraph(ZPTransContext* c, ZPTLine* first, ZPTLine* last, int32_t* depth) {
  ZPTLSelect* para = zpTLSelectRange(first, 0, last, last->count - 1);
  if (!para) return 0;
  std::unique_ptr<ZPTLSelect, Free> own(para);
  ZPDict* field = zpTLSelectGetFieldDict(para);
  // The id is what the import finds the paragraph by; without one a translation could not be
  // brought back, so the paragraph is not written.
  const uint32_t id = field ? zpFieldGetId(field) : 0;
  if (!id) return 0;
  Text text(zpTLSelectGetText(para));
  if (isBlank(text.get())) return 0;
  c->macros.line = first;
  c->macros.paragraph = para;
  c->macros.galley = first->galley;
  c->macros.fid = int32_t(id);
  c->macros.align = zpTLGetParaAlign(first);
  // Stays all zero when the line is on no page, so the macros never see the box of the paragraph
  // before.
  ZPRect box{};
  if (first->page) zpTLSelectionGetBBox(para, first->page->index, &box);
  c->macros.box = box;
  ZPDict* attribs = zpTLGetParaAttribs(first, nullptr);
  // Without attributes the level is 0, a plain paragraph; a level of 12 is taken as 9. From 1 up
  // the paragraph is written with the list item tags.
  const int32_t level = std::clamp(attribs ? int32_t(zpStyleGetReal(attribs, "ListLevel")) : 0, 0, 9);
  // The lookups above may leave an error behind that does not matter here; cleared, it cannot be
  // taken for a failure of the writes below.
  dvkErrorClear();
  const int kind = level > 0 ? LIST_ITEM : PARA_MARKUP;
  int rc = writeListLevels(c, depth, level);
  if (!rc) rc = writeMarkup(c, kind, true);
  if (!rc) {
    // The characters and their tags are gathered in writer.out and reach the file only when the
    // whole paragraph has succeeded, so a failure leaves no half-written run of characters.
    CharWriter writer;
    writer.c = c;
    writer.format.macros = &c->macros;
    writer.format.out = &writer.out;
    // The character styles of the paragraph, numbered for its CHARSTYLE_USE tags.
    int32_t styles = 0;
    // Only the numbers stored in styleNumbers are wanted; the returned list is freed at once.
    free(zpTLComputeCharStyles(para, &styles, &c->macros.styleNumbers));
    dvkErrorClear();
    rc = zpTLSelectEnumChars(para, CharWriter::visit, &writer);
    if (!rc) rc = writer.rc;
    // Formats still open at the last character are closed here, ahead of the paragraph's end tag,
    // so the tags stay properly nested.
    if (!rc) rc = transTagsCloseAll(&writer.format);
    if (!rc) rc = writeUtf8(c, writer.out);
    // The numbers hold for this paragraph alone and are dropped on failure as well.
    c->macros.styleNumbers.clear();
  }
  if (!rc) rc = writeMarkup(c, kind, false);
  // para is freed on return, so the macro state must not keep pointing at it.
  c->macros.paragraph = nullptr;
  return rc;
}

// Writes the whole story the box belongs to, from its first line on, even when the box given is a
// later one of the chain.
int writeStory(ZPTransContext* c, ZPTextGalley* galley) {
  ZPTLine* first = zpTLGetFirstLine(galley->firstLine);
  ZPTLSelect* story = zpTLSelectStory(first);
  if (!story) return 0;
  std::unique_ptr<ZPTLSelect, Free> own(story);
  // Must come before the paragraph walk, which looks up the field of each paragraph.
  if (int rc = zpTLSelectMakeTransSegments(story)) return rc;
  c->macros.line = first;
  c->macros.paragraph = story;
  c->macros.galley = galley;
  int rc = writeMarkup(c, STORY_MARKUP, true);
  c->macros.paragraph = nullptr;
  ZPTLine* paraStart = first;
  int32_t depth = 0;
  for (ZPTLine* l = first; l && !rc; l = l->next) {
    if (!zpTLEndsWithParaMark(l) && l->next) continue;
    rc = writeParagraph(c, paraStart, l, &depth);
    paraStart = l->next;
  }
  // Lists still open after the last paragraph are closed inside the story, before its end tag.
  if (!rc) rc = writeListLevels(c, &depth, 0);
  // The paragraphs have moved line and galley on; they are set back so that the end tag expands
  // with the same values as the start tag.
  c->macros.line = first;
  c->macros.galley = galley;
  if (!rc) rc = writeMarkup(c, STORY_MARKUP, false);
  c->macros.line = nullptr;
  return rc;
}

// The comparisons are strict, so rectangles that only share an edge do not overlap. Top is the
// larger value.
bool overlaps(const ZPRect& a, const ZPRect& b) {
  return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

// Walks the pages of the range, both ends included, and writes each chain of text boxes at most
// once, even when it runs over several pages. A page that has no text built is loaded through the
// caller's callback and handed back afterwards.
int exportPages(ZPTransContext* c) {
  DVKProgress* progress = zpGetTLocalProgress();
  std::set<uint64_t> written;  // the chains written in this run, by their boxes
  // A box is known by its id, which still holds when its page has been released and loaded again.
  // A box without an id is known by its address, with bit 63 set to tell it from an id.
  auto key = [](const ZPTextGalley* box) {
    return box->galleyId ? uint64_t(box->galleyId) : (uint64_t(reinterpret_cast<uintptr_t>(box)) | (1ull << 63));
  };
  for (int32_t n = c->firstPage; n <= c->lastPage; n++) {
    if (progress) {
      dvkProgressMessage(progress, 0, "Exporting page %d", n + 1);
      dvkProgressSetPosition(progress, 0, n - c->firstPage, c->lastPage - c->firstPage + 1);
      if (dvkProgressCancelled(progress)) {
        DVKERR(DVK_ERR_CANCEL, "%s", "Cancelled");
        return DVK_ERR_CANCEL;
      }
    }
    ZPPage* page = zpDocGetPage(c->doc, n);
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    bool loaded = false;
    if (!page->galleysBuilt) {
      // The callback answers 0 for success; with no callback the page cannot be loaded and the
      // export stops.
      int rc = c->hasCallbacks && c->callbacks.loadPage ? c->callbacks.loadPage(c->callbacks.user, n) : -1;
      if (rc) {
        zpPageRelease(page);
        // An error the callback has already reported is kept; this one is set only when there is
        // none.
        if (!dvkErrorGetCode()) DVKERR(DVK_ERR_NOT_READY, "Page %d cannot be opened for translation", n + 1);
        return dvkErrorCodeOr(DVK_ERR_NOT_READY);
      }
      loaded = true;
    }
    ZPRect crop{};
    zpPageGetCropBox(page, &crop);
    int rc = 0;
    for (ZPTextGalley* galley = page->galleysBuilt ? zpPageGetGalleyList(page) : nullptr; galley && !rc;
         galley = galley->nextGalley) {
      // Skips boxes that are removed or hold no lines, and those whose chain was already handled
      // at an earlier box.
      if (zpGalleyIsRemoved(galley) || !galley->firstLine || written.count(key(galley))) continue;
      ZPTextGalley** boxes = nullptr;
      const int32_t boxCount = zpTLGetGalleys(galley->firstLine, -1, 0, &boxes);
      for (int32_t i = 0; i < boxCount; i++) written.insert(key(boxes[i]));
      free(boxes);
      // The box itself is recorded too, whatever the chain list held.
      written.insert(key(galley));
      ZPTLSelect* story = zpTLSelectStory(galley->firstLine);
      ZPRect bounds{};
      // The text's bounds on this page decide, not those of the box: a story lying wholly outside
      // the crop box is left out.
      const bool inside = story && zpTLSelectionGetBBox(story, n, &bounds) == 0 && overlaps(bounds, crop);
      free(story);
      if (!inside) continue;
      rc = writeStory(c, galley);
    }
    // Only a page this loop loaded is handed back. The result is looked at after this, so a failed
    // page is released as well.
    if (loaded && c->callbacks.releasePage) c->callbacks.releasePage(c->callbacks.user, n);
    zpPageRelease(page);
    if (rc) return rc;
  }
  return 0;
}

// The plain text of an element: its character data and its children's, in document order.
void innerText(EZXml* e, std::string& out) {
  // Each child's offset is the place in the parent's text where it stood. For <P>ab<B>cd</B>ef</P>
  // the parent's text is "abef" and the child's offset 2, which gives "ab", then "cd", then "ef".
  size_t pos = 0;
  const std::string text = e->text ? e->text : "";
  for (EZXml* child = e->child; child; child = child->ordered) {
    // An offset past the end is held to the text's length, and pos never moves back, so no part is
    // copied twice.
    const size_t at = std::min(child->offset, text.size());
    if (at > pos) out.append(text, pos, at - pos);
    pos = std::max(pos, at);
    innerText(child, out);
  }
  if (pos < text.size()) out.append(text, pos, std::string::npos);
}

// A paragraph element of a translated file: its id, its list level and the element.
struct ParaRef {
  int32_t id;
  int32_t level;
  // Points into the parsed tree and is valid only until ezxml_free_tree.
  EZXml* element;
};

// Collects P and LI elements in document order, each with the number of UL elements around it: an
// LI inside two nested lists gets level 2. Other elements are passed over with all they contain,
// and lists nested deeper than 100 are not entered, which bounds the recursion.
void readStory(EZXml* story, int32_t level, std::vector<ParaRef>& out) {
  for (EZXml* e = story->child; e; e = e->ordered) {
    if (!e->name) continue;
    if (!strcasecmp(e->name, "UL")) {
      if (level < 100) readStory(e, level + 1, out);
      continue;
    }
    if (strcasecmp(e->name, "P") && strcasecmp(e->name, "LI")) continue;
    const char* id = ezxml_attribute_nocase(e, "id");
    char* end = nullptr;
    const long value = id ? strtol(id, &end, 10) : 0;
    // Only a positive id that fits 32 bits is taken. "12" gives 12, while "abc", "0" and "-5" are
    // skipped without an error.
    if (!id || end == id || value <= 0 || value > INT32_MAX) continue;
    out.push_back({int32_t(value), level, e});
  }
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

// Texts equal when runs of white space are taken as one space and the ends are trimmed.
std::u16string squeezed(const ichar* text) {
  std::u16string out;
  bool space = false;
  for (const ichar* p = text; p && *p; p++) {
    if (zpTransIsSpace(*p) || *p < 0x20) {
      // White space is only noted here and written before the next visible character, and only if
      // something came before it. So "  a \t b " becomes "a b", with nothing left at either end.
      space = !out.empty();
      continue;
    }
    if (space) out += u' ';
    space = false;
    out += char16_t(*p);
  }
  return out;
}

int refusePage(int32_t, void*) { return 1; }

ZPRect galleyBounds(ZPTextGalley* galley) {
  ZPQuad quad = zpVisualGetQuad(&galley->group.header);
  ZPRect r{};
  dvkQuadBounds(&r, &quad);
  return r;
}

// A font made for the target language, of the kind of the paragraph's own font, when that font
// cannot show the translation; NULL to keep the paragraph's font (or the fallback of typing).
ZPFont* substituteFont(ZPTransContext* c, ZPTLine* line, int32_t index, ZPTLSelect* match, const ichar* text) {
  if (!c->substituteFonts || !line || !match->start) return nullptr;
  ZPFont* own = match->start->font;
  ichar missing = 0;
  // The paragraph's own font is kept whenever it can show the whole text; a substitute is looked
  // for only after this test fails.
  if (zpTLCanTypeString(line, index, text, own, &missing)) return nullptr;
  dvkErrorClear();
  char name[ZPFONTLIST_NAME_SIZE] = "";
  if (own) zpFontGetName(own, name, sizeof name);
  int32_t count = 0;
  ZPFontListEntry* list = zpSystemFontListGet(c->doc, &count, nullptr);
  ZPFontListEntry* entry = zpFontClassifySubstitute(list, count, name, c->language);
  // Without a matching entry the result is NULL and the paragraph keeps its font; the error, if
  // there was one, is dropped below because that is no failure of the import.
  ZPFont* font = entry ? zpFontListLoadEntry(c->doc, list, int32_t(entry - list), 0) : nullptr;
  dvkErrorClear();
  // The report is made only once a substitute has really been loaded, and it names both fonts.
  if (font && c->missingGlyphs) {
    // Every distinct character of the translation the paragraph's font cannot show.
    std::u16string lacking;
    for (const ichar* p = text; *p; p++) {
      // Control characters are not reported, and a character already noted is not tested again, so
      // three uses of one missing letter give one entry.
      if (*p < 0x20 || lacking.find(char16_t(*p)) != std::u16string::npos) continue;
      const ichar one[2] = {*p, 0};
      ichar unused = 0;
      if (!zpTLCanTypeString(line, index, one, own, &unused)) lacking += char16_t(*p);
      // Bounds the report, and with it the repeated searches through the characters already noted.
      if (lacking.size() >= 4096) break;
    }
    dvkErrorClear();
    char substitute[ZPFONTLIST_NAME_SIZE] = "";
    zpFontGetName(font, substitute, sizeof substitute);
    c->missingGlyphs(nullptr, name, substitute, reinterpret_cast<const ichar*>(lacking.c_str()), c->missingGlyphsUser);
  }
  return font;
}

// Whether the box's lines now reach below the bounds it had.
bool textOutgrows(ZPTextGalley* galley, const ZPRect& before) {
  // Text that cannot be measured counts as not outgrown. The half unit of tolerance absorbs small
  // differences: with an old bottom edge of 100, text reaching down to 99.6 still fits and text
  // reaching 99.4 does not.
  ZPTLSelect* all = zpTLSelectGalley(&galley->group.header);
  ZPRect text{};
  const bool measured = all && galley->firstLine && galley->firstLine->page &&
                        zpTLSelectionGetBBox(all, galley->firstLine->page->index, &text) == 0;
  free(all);
  dvkErrorClear();
  return measured && text.bottom < before.bottom - 0.5f;
}

// The boxes the import changed, with the bounds each had before.
using Boxes = std::vector<std::pair<ZPTextGalley*, ZPRect>>;

// Replaces one paragraph's text and then applies the formats of the translation to it. Returns 0
// also when nothing was done, because the paragraph is not found or already reads the same.
int importParagraph(ZPTransContext* c, DVKFind* find, const ParaRef& para, Boxes& boxes) {
  ZPTLSelect* match = zpDocSelectFieldById(c->page, para.id, refusePage, nullptr);
  if (!match) {
    // A paragraph that is no longer in the document does not stop the import: it is traced and
    // counted, and the next one follows.
    dvkErrorClear();
    dvkTrace(__FILE__, __LINE__, "*** Field %d not found in doc\n", para.id);
    c->notFound++;
    return 0;
  }
  std::unique_ptr<ZPTLSelect, Free> own(match);
  // The translation's plain text and its character formats (strong, em, span ...).
  std::unique_ptr<DVKBuffer, void (*)(DVKBuffer*)> records(dvkBufferCreateX(), dvkBufferFree);
  if (!records) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  std::unique_ptr<char, Free> plain(zpFormatTextFromXML(para.element, records.get()));
  if (!plain) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  Text translated(utf8toistrAlloc(plain.get()));
  if (!translated) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Control characters but tab and carriage return go; a non-breaking hyphen is a hyphen.
  ichar* w = translated.get();
  // Filters in place: one character read gives at most one written, so w never overtakes r. The
  // carriage return is what parseTranslated made of "<BR/>", and it becomes the forced line break
  // here.
  for (const ichar* r = translated.get(); *r; r++) {
    if (*r == 0x2011) *w++ = '-';
    else if (*r >= 0x20 || *r == '\t' || *r == '\r') *w++ = *r == '\r' ? ichar(ZPTL_LINE_BREAK) : *r;
  }
  *w = 0;
  Text current(zpTLSelectGetText(match));
  // Text that differs only in white space is left as it is, formats included. It is not counted as
  // imported and its box is not recorded for fitting.
  if (squeezed(current.get()) == squeezed(translated.get())) return 0;
  ZPReplaceInfo* info = zpReplaceInfoCreate();
  if (!info) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // info only borrows the text; translated still owns it and has to outlive the replacement.
  info->text = translated.get();
  info->reflowMode = ZPREPLACE_REFLOW_PARA;
  info->keepMissingChars = 1;
  if (c->resetSpacing) {
    // Zero is a real spacing value, so flags say that it was set.
    info->letterSpacingSet = info->wordSpacingSet = 1;
    info->letterSpacing = info->wordSpacing = 0;
  }
  ZPTLine* line = nullptr;
  int32_t index = 0;
  zpTLSelectGetStart(match, &line, &index);
  ZPTextGalley* galley = line ? line->galley : nullptr;
  // Has to be chosen before the replacement, as it tests against the font and position of the old
  // text.
  info->font = substituteFont(c, line, index, match, translated.get());
  // A box is recorded once, before its first change. Were the second paragraph of the same box to
  // record it again, the bounds kept would be those of a box that may already have grown.
  if (galley && std::none_of(boxes.begin(), boxes.end(), [&](const auto& b) { return b.first == galley; }))
    boxes.emplace_back(galley, galleyBounds(galley));
  int rc = dvkReplaceFoundText(find, info, match);
  zpReplaceInfoFree(info);
  if (rc) return rc;
  // The replacement covers the new characters: their formats go on as the translation gives them.
  if (dvkBufferGetLength(records.get()) > 0) {
    rc = zpTLSelectReplaceFromXML(c->doc, records.get(), match, nullptr, nullptr, 0, nullptr, 1);
    ZPTLine* start = nullptr;
    int32_t at = 0;
    // The start is asked for again because line was taken before the text was replaced. The
    // formats can change the widths, hence the new reflow.
    if (!rc && zpTLSelectGetStart(match, &start, &at)) rc = zpTLReflow(start, 0, nullptr);
    if (rc) return rc;
  }
  c->imported++;
  DVKProgress* progress = zpGetTLocalProgress();
  if (progress) {
    char count[16];
    dvkProgressMessage(progress, 2, "%s paragraphs imported", dvkFormatThousands(count, uint32_t(c->imported)));
  }
  return rc;
}

}  // namespace

// Returns the file's text in a malloc block that the caller frees, or NULL with an error set. Zero
// bytes are filtered out with the other control characters, so the length given equals that of the
// string.
char* loadTranslationXMLFile(const char* path, int64_t* length) {
  if (length) *length = 0;
  FILE* file = path ? fopen(path, "rb") : nullptr;
  if (!file) {
    DVKERR(DVK_ERR_OPEN_FAILED, "%s", path ? path : "");
    return nullptr;
  }
  std::string text;
  char block[65536];
  for (size_t n; (n = fread(block, 1, sizeof block, file)) > 0;) text.append(block, n);
  fclose(file);
  std::string out;
  out.reserve(text.size());
  // Line ends are dropped without a space in their place: "one", a newline and "two" become
  // "onetwo". The cast to unsigned keeps the bytes of UTF-8 sequences, which would be negative in
  // a signed char and fail the test.
  for (char ch : text)
    if (static_cast<unsigned char>(ch) >= 0x20 || ch == '\t') out += ch;
  char* result = static_cast<char*>(malloc(out.size() + 1));
  if (!result) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "loadTranslationXMLFile");
    return nullptr;
  }
  memcpy(result, out.c_str(), out.size() + 1);
  if (length) *length = int64_t(out.size());
  return result;
}

namespace {

// A translated text parsed as the import reads it: before the first '<' dropped, "<BR/>" and
// "<TAB/>" made characters. The tree (free with ezxml_free_tree; it reads buffer) and its
// paragraphs; NULL with error 12.
EZXml* parseTranslated(const char* text, int64_t length, std::vector<char>& buffer, std::vector<ParaRef>& paras) {
  std::string t(text ? text : "", text ? size_t(length) : 0);
  // This also removes the byte order mark that the export writes at the start. Text without any
  // '<' becomes empty.
  const size_t lt = t.find('<');
  t = lt == std::string::npos ? std::string() : t.substr(lt);
  // The match is exact, so another spelling such as "<br/>" stays an element. importParagraph
  // later makes a line break of character 13 and keeps the tab.
  t = replaceAll(replaceAll(t, "<BR/>", "&#13;"), "<TAB/>", "&#9;");
  // The parser is handed this buffer, not a copy, so the caller owns it and keeps it as long as
  // the tree. The closing zero is not counted in the length passed on.
  buffer.assign(t.begin(), t.end());
  buffer.push_back(0);
  EZXml* root = ezxml_parse_str(buffer.data(), t.size());
  if (!root) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpTransReadParas");
    return nullptr;
  }
  // A syntax error still yields a tree, with the message on its root, so testing for NULL alone
  // would miss it.
  const char* error = ezxml_error_text(root);
  if (error && *error) {
    DVKERR(DVK_ERR_SYNTAX, "XML Parse Error: %s", error);
    ezxml_free_tree(root);
    return nullptr;
  }
  // Only STORY elements directly below the root are read; paragraphs elsewhere are not seen.
  for (EZXml* story = ezxml_child_named(root, "STORY"); story; story = story->next) readStory(story, 0, paras);
  return root;
}

}  // namespace

namespace {

// The formatting runs of a paragraph element: the characters each format record covers.
std::vector<ZPTransRun> paraRuns(EZXml* element) {
  std::vector<ZPTransRun> runs;
  std::unique_ptr<DVKBuffer, void (*)(DVKBuffer*)> records(dvkBufferCreateX(), dvkBufferFree);
  if (!records) return runs;
  Utf8 plain(zpFormatTextFromXML(element, records.get()));
  // A paragraph whose formats cannot be read simply has no runs; the error must not reach the
  // caller as a failure of the whole file.
  dvkErrorClear();
  if (!plain) return runs;
  // The records count characters (code points) of the plain text.
  std::vector<std::pair<size_t, size_t>> chars;  // byte offset and length of each character
  for (size_t i = 0, n = strlen(plain.get()); i < n;) {
    const unsigned char lead = static_cast<unsigned char>(plain.get()[i]);
    // The lead byte gives the length of the character: in "aéb" the entries are (0,1), (1,2) and
    // (3,1). The next line keeps a sequence cut off at the end within the text.
    size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    len = std::min(len, n - i);
    chars.emplace_back(i, len);
    i += len;
  }
  const size_t count = size_t(dvkBufferGetLength(records.get())) / sizeof(ZPFormatSpec);
  const auto* specs = reinterpret_cast<const ZPFormatSpec*>(dvkBufferGetData(records.get()));
  for (size_t r = 0; specs && r < count; r++) {
    const ZPFormatSpec& spec = specs[r];
    // Records that start beyond the text or run backwards are skipped. last is inclusive and held
    // to the final character: in "aéb" a record from 1 to 1 covers bytes 1 to 3, the two bytes of
    // "é".
    if (spec.first < 0 || spec.last < spec.first || size_t(spec.first) >= chars.size()) continue;
    const size_t last = std::min(size_t(spec.last), chars.size() - 1);
    const size_t from = chars[size_t(spec.first)].first, to = chars[last].first + chars[last].second;
    ZPTransRun run{};
    snprintf(run.family, sizeof run.family, "%s", spec.family);
    run.bold = spec.bold;
    run.italic = spec.italic;
    run.rawChars = spec.rawChars;
    run.text = strndup(plain.get() + from, to - from);
    if (run.text) runs.push_back(run);
  }
  return runs;
}

// Frees what the paragraphs hold but not the array, because zpTransReadParas also calls it on the
// storage of a vector.
void freeParaTexts(ZPTransPara* paras, int32_t count) {
  for (int32_t i = 0; i < count; i++) {
    free(paras[i].text);
    for (int32_t r = 0; r < paras[i].runCount; r++) free(paras[i].runs[r].text);
    free(paras[i].runs);
  }
}

}  // namespace

// Reads a translated text without touching a document. The array and the strings in it belong to
// the caller and go back through zpTransParasFree; NULL means an error, with the count at 0.
ZPTransPara* zpTransReadParas(const char* text, int64_t length, int32_t* count) {
  *count = 0;
  std::vector<char> buffer;
  std::vector<ParaRef> refs;
  EZXml* root = parseTranslated(text, length, buffer, refs);
  if (!root) return nullptr;
  std::vector<ZPTransPara> paras;
  for (const ParaRef& ref : refs) {
    std::string inner;
    innerText(ref.element, inner);
    ZPTransPara para{ref.id, ref.level, strdup(inner.c_str()), nullptr, 0};
    if (!para.text) continue;
    std::vector<ZPTransRun> runs = paraRuns(ref.element);
    if (!runs.empty()) {
      para.runs = static_cast<ZPTransRun*>(malloc(sizeof(ZPTransRun) * runs.size()));
      if (para.runs) {
        std::copy(runs.begin(), runs.end(), para.runs);
        para.runCount = int32_t(runs.size());
      } else {
        // Without room for the array the paragraph is kept with its plain text and no runs, so the
        // run texts have to be freed here.
        for (ZPTransRun& run : runs) free(run.text);
      }
    }
    paras.push_back(para);
  }
  // The results hold copies of their texts, so the tree can go before they are handed out.
  ezxml_free_tree(root);
  // The extra entry keeps the size above zero, so a file without paragraphs gives a valid pointer
  // and a count of 0 rather than NULL.
  auto* out = static_cast<ZPTransPara*>(malloc(sizeof(ZPTransPara) * (paras.size() + 1)));
  if (!out) {
    freeParaTexts(paras.data(), int32_t(paras.size()));
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpTransReadParas");
    return nullptr;
  }
  for (size_t i = 0; i < paras.size(); i++) out[i] = paras[i];
  *count = int32_t(paras.size());
  return out;
}

void zpTransParasFree(ZPTransPara* paras, int32_t count) {
  if (!paras) return;
  freeParaTexts(paras, count);
  free(paras);
}

// Makes the context for an export when a path is given, or for an import when it is NULL. Each
// failure after the allocation goes through zpTranslateEnd, which copes with a context that is
// only partly built.
ZPTransContext* zpTranslateBegin(ZPDoc* doc, const char* exportPath, const char* configPath) {
  auto* c = static_cast<ZPTransContext*>(calloc(1, sizeof(ZPTransContext)));
  if (!c) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpTranslateBegin");
    return nullptr;
  }
  // calloc gives only zero bytes, but the macro state has members that need construction. This
  // must stand before the first possible call of zpTranslateEnd, which runs the destructor.
  new (&c->macros) ZPTransMacroState();
  c->doc = doc;
  c->paragraphFilter = -1;
  c->substituteFonts = 1;
  zpTLAutofitInit(&c->autofit);
  // With firstPage at 0 from calloc the default range is the whole document; a missing document
  // gives -1, which the export refuses.
  c->lastPage = doc ? zpDocGetPageCount(doc) - 1 : -1;
  if (DVKPrefs* config = nullptr; dvkPrefsLoad(&config, configPath, nullptr, nullptr) != 0 || !config) {
    if (!dvkErrorGetCode()) DVKERR(DVK_ERR_OPEN_FAILED, "%s", configPath ? configPath : "");
    zpTranslateEnd(c);
    return nullptr;
  } else {
    c->config = config;
  }
  c->markup = dvkMarkupListCreate(DVK_MARKUP_FORMAT_COUNT);
  c->map = dvkOutputMapCreate();
  c->engine = srepCreate();
  int rc = c->markup && c->map && c->engine ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!rc) rc = dvkMarkupListLoad(c->markup, c->config);
  // The character map section is optional; without entries the map stays as created.
  if (!rc && dvkPrefsCountEntries(c->config, "CHAR MAP") > 0) rc = dvkOutputMapLoad(c->map, c->config);
  if (!rc) {
    c->macros.doc = doc;
    const char* path = doc ? zpDocGetPath(doc) : nullptr;
    const char* slash = path ? strrchr(path, '/') : nullptr;
    // The macros see the bare file name: "/a/b.zp" gives "b.zp", and a path without a slash is
    // taken whole.
    copyText(c->macros.fileName, sizeof c->macros.fileName, slash ? slash + 1 : path);
    c->macros.map = c->map;
    c->macros.markup = c->markup;
    c->macros.engine = c->engine;
    // The engine is given the address of the macro state inside the context, so the context must
    // not be moved while the engine lives.
    rc = zpTransMacrosRegister(c->engine, &c->macros);
  }
  if (!rc && exportPath) {
    copyText(c->exportPath, sizeof c->exportPath, exportPath);
    // Opened in binary mode and begun with the UTF-8 byte order mark, which comes before any
    // markup.
    c->output = fopen(exportPath, "wb");
    if (!c->output) {
      DVKERR(DVK_ERR_CREATE_FAILED, "Cannot create %s", exportPath);
      rc = DVK_ERR_CREATE_FAILED;
    } else if (fwrite("\xEF\xBB\xBF", 1, 3, c->output) != 3) {
      DVKERR(DVK_ERR_WRITE_FAILED, "Cannot write %s", exportPath);
      rc = DVK_ERR_WRITE_FAILED;
    }
  }
  if (rc) {
    zpTranslateEnd(c);
    return nullptr;
  }
  return c;
}

// Takes NULL and partly built contexts. The page set for an import is not released here; it stays
// with whoever set it.
void zpTranslateEnd(ZPTransContext* c) {
  if (!c) return;
  if (c->output) fclose(c->output);
  if (c->engine) srepFree(c->engine);
  if (c->map) dvkOutputMapFree(c->map);
  if (c->markup) dvkMarkupListFree(c->markup, DVK_MARKUP_FORMAT_COUNT);
  if (c->config) dvkPrefsFree(c->config);
  // The counterpart of the placement new in zpTranslateBegin. It comes after the engine is freed,
  // since the engine was registered with this state, and before free, which runs no destructor.
  c->macros.~ZPTransMacroState();
  free(c);
}

int zpTranslateExport(ZPTransContext* c) {
  if (!c || !c->output) {
    DVKERR(DVK_ERR_NOT_READY, "%s", "No translation export file");
    return DVK_ERR_NOT_READY;
  }
  // Pages count from 0 and both ends are included, so ten pages allow 0 to 9. An empty document
  // fails here, as its last page is -1.
  if (c->firstPage < 0 || c->lastPage >= zpDocGetPageCount(c->doc) || c->firstPage > c->lastPage) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "Page Range");
    return DVK_ERR_OUT_OF_RANGE;
  }
  c->macros.line = nullptr;
  int rc = writeMarkup(c, DOC_MARKUP, true);
  if (!rc) rc = exportPages(c);
  if (!rc) rc = writeMarkup(c, DOC_MARKUP, false);
  // Output is buffered, so a full disk may show only now. zpTranslateEnd ignores the result of
  // fclose, which makes this the last place to report it.
  if (!rc && fflush(c->output) != 0) {
    DVKERR(DVK_ERR_WRITE_FAILED, "Cannot write %s", c->exportPath);
    rc = DVK_ERR_WRITE_FAILED;
  }
  return rc;
}

// Needs a page set with zpTransSetPage or by zpTransImportRun, and the import path. The first
// error ends the run, and paragraphs replaced before it keep their new text, as nothing here takes
// them back.
int zpTranslateImport(ZPTransContext* c) {
  if (!c || !c->page) {
    DVKERR(DVK_ERR_NOT_READY, "%s", "Import system uninitialised");
    return DVK_ERR_NOT_READY;
  }
  // Without font substitution every font must show what its translation brings.
  if (!c->substituteFonts) {
    ZPFontAudit* audits = nullptr;
    int32_t auditCount = 0;
    const int checked = zpTransFlightCheck(c, &audits, &auditCount);
    // Asked before the audits are freed, and the audits are freed before any return.
    const bool problems = zpFontAuditHasProblems(audits, auditCount);
    if (audits) zpFontAuditFree(audits, auditCount);
    if (checked) return checked;
    if (problems && !c->ignoreFontProblems) {
      DVKERR(46, "%s", "Font problems detected");
      return 46;
    }
  }
  DVKProgress* progress = zpGetTLocalProgress();
  if (progress) dvkProgressMessage(progress, 0, "%s", "Loading translated text");
  int64_t length = 0;
  Utf8 text(loadTranslationXMLFile(c->importPath, &length));
  if (!text) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  std::vector<char> buffer;
  std::vector<ParaRef> paras;
  EZXml* root = parseTranslated(text.get(), length, buffer, paras);
  if (!root) {
    DVKERR(DVK_ERR_SYNTAX, "XML Parse Error: %s\rin file %s", dvkErrorGetMessage(), c->importPath);
    return DVK_ERR_SYNTAX;
  }
  const int32_t count = int32_t(paras.size());
  // The replacement of one paragraph at a time: a find of no text of its own, over the document.
  DVKFind findRecord{};
  findRecord.zpdoc = c->doc;
  findRecord.startPage = -1;
  DVKFind* find = &findRecord;
  Boxes boxes;
  int rc = 0;
  for (int32_t i = 0; i < count && !rc; i++) {
    c->paragraphsDone = i + 1;
    if (progress) {
      // The caller's total is used when it is larger than the file's own count, so the position
      // never runs past the total.
      dvkProgressSetPosition(progress, 0, i, c->paragraphTotal > count ? c->paragraphTotal : count);
      if (dvkProgressCancelled(progress)) {
        DVKERR(DVK_ERR_CANCEL, "%s", "Cancelled");
        rc = DVK_ERR_CANCEL;
        // Leaves the loop rather than the function, so the tree is still freed.
        break;
      }
    }
    rc = importParagraph(c, find, paras[i], boxes);
  }
  // A translation that outgrew its box (longer text pushes a grown box past what it held) is
  // fitted back into the box it had, by the run's settings, unless the box fits in a way of its own.
  for (const auto& [galley, before] : boxes) {
    // Boxes that already have an autofit mode of their own are left to it, and nothing is fitted
    // after an error.
    if (rc || !c->autofitWanted || zpGalleyGetAutofitMode(galley) != 0) continue;
    if (!zpGalleyIsOverset(galley) && !textOutgrows(galley, before)) continue;
    // The old bounds come back first, because the autofit works with the box as it then stands.
    rc = zpGalleySetBounds(galley, &before);
    galley->holdsText = 1;
    if (!rc) rc = zpGalleySetAutofit(&c->autofit, galley);
    if (!rc) rc = zpTLAutofitReflow(galley->firstLine, nullptr, nullptr);
  }
  ezxml_free_tree(root);
  return rc;
}

// Sets up a context from the job, imports the file and frees everything again, whatever the
// result. The context only borrows the page, so the page is released here.
int zpTransImportRun(ZPTransImport* job, const char* path) {
  ZPTransContext* c = zpTranslateBegin(job->doc, nullptr, job->configPath);
  if (!c) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  ZPPage* page = zpDocGetPage(job->doc, job->firstPage);
  if (!page) {
    zpTranslateEnd(c);
    return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  }
  if (job->autofit) zpTransSetAutofit(c, job->autofit);
  c->resetSpacing = job->resetSpacing;
  c->resetScale = job->resetScale;
  zpTransSetCallbacks(c, &job->callbacks);
  zpTransSetImportPath(c, path);
  c->page = page;
  c->ignoreFontProblems = job->ignoreFontProblems;
  zpTransSetSubstituteFont(c, job->substituteFont);
  zpTransSetLanguage(c, job->language);
  c->substituteFonts = job->substituteFonts;
  c->paragraphTotal = job->paragraphTotal;
  zpTransSetMissingGlyphs(c, job->missingGlyphs, job->missingGlyphsUser);
  // The earlier state is put back right after the import, and no return may be placed between the
  // two calls.
  const uint8_t translating = zpSetTranslating(job->translating);
  int rc = zpTranslateImport(c);
  zpSetTranslating(translating);
  zpPageRelease(page);
  zpTranslateEnd(c);
  return rc;
}

// Pages count from 0 and last is included. The values are not checked until zpTranslateExport.
void zpTransSetPageRange(ZPTransContext* c, int32_t first, int32_t last) {
  if (c) c->firstPage = first, c->lastPage = last;
}
void zpTransSetAllStories(ZPTransContext* c) {
  if (c) c->paragraphFilter = -1;
}
void zpTransSetImportPath(ZPTransContext* c, const char* path) {
  if (c) copyText(c->importPath, sizeof c->importPath, path);
}
void zpTransSetPage(ZPTransContext* c, ZPPage* page) {
  if (c) c->page = page;
}
// Copies the callbacks, so the caller's structure need not last; what user points to must. NULL
// turns them off.
void zpTransSetCallbacks(ZPTransContext* c, const ZPPageCallbacks* callbacks) {
  if (!c) return;
  c->hasCallbacks = callbacks != nullptr;
  if (callbacks) c->callbacks = *callbacks;
}
void zpTransSetAutofit(ZPTransContext* c, const ZPAutofitSettings* settings) {
  if (!c || !settings) return;
  c->autofit = *settings;
  // Settings that neither shrink, stretch nor fit leave the boxes as the import made them.
  c->autofitWanted = settings->doShrink || settings->doStretch || settings->fitting;
}
void zpTransSetResetSpacing(ZPTransContext* c, int on) {
  if (c) c->resetSpacing = on ? 1 : 0;
}
void zpTransSetResetScale(ZPTransContext* c, int on) {
  if (c) c->resetScale = on ? 1 : 0;
}
void zpTransSetIgnoreFontProblems(ZPTransContext* c, int on) {
  if (c) c->ignoreFontProblems = on ? 1 : 0;
}
// Returns the former setting so that a caller can put it back later; 0 without a context.
int zpTransSetSubstituteFonts(ZPTransContext* c, int on) {
  if (!c) return 0;
  const int old = c->substituteFonts;
  c->substituteFonts = on ? 1 : 0;
  return old;
}
int zpTransGetSubstituteFonts(ZPTransContext* c) { return c ? c->substituteFonts : 0; }
void zpTransSetLanguage(ZPTransContext* c, const char* code) {
  if (c) copyText(c->language, sizeof c->language, code);
}
const char* zpTransGetLanguage(ZPTransContext* c) { return c ? c->language : ""; }
void zpTransSetSubstituteFont(ZPTransContext* c, const char* name) {
  if (c) copyText(c->substituteFont, sizeof c->substituteFont, name);
}
// An empty name is given as NULL, unlike the language above, which is given as an empty string.
const char* zpTransGetSubstituteFont(ZPTransContext* c) { return c && c->substituteFont[0] ? c->substituteFont : nullptr; }
void zpTransSetParagraphTotal(ZPTransContext* c, int32_t total) {
  if (c) c->paragraphTotal = total;
}
void zpTransSetMissingGlyphs(ZPTransContext* c, ZPTransMissingGlyphsFn fn, void* user) {
  if (c) c->missingGlyphs = fn, c->missingGlyphsUser = user;
}

// Exports the page to a temporary file, has the service translate it into a second one and imports
// that into the same page. Returns 0 without doing anything when settings or page is missing or
// the page has no text built.
int zpMTTranslatePage(ZPMTSettings* settings, ZPPage* page) {
  if (!settings || !page) return 0;
  if (!page->galleysBuilt) return 0;
  ZPDoc* doc = page->doc;
  const int32_t index = page->index;
  char exported[600], translated[600];
  // Eight bytes are held back from each name so that ".xml" and the closing zero still fit when it
  // is appended below.
  if (int rc = dvkTmpName(exported, sizeof exported - 8)) return rc;
  if (int rc = dvkTmpName(translated, sizeof translated - 8)) return rc;
  // The temporary files are made empty by the service; the names with ".xml" are ours to remove.
  remove(exported);
  remove(translated);
  strcat(exported, ".xml");
  strcat(translated, ".xml");
  ZPTransContext* c = zpTranslateBegin(doc, exported, settings->configPath);
  if (!c) {
    copyText(settings->lastError, sizeof settings->lastError, dvkErrorGetMessage());
    return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  }
  zpTransSetPageRange(c, index, index);
  int rc = zpTranslateExport(c);
  // Closes the exported file, which has to be complete on disk before the service reads it.
  zpTranslateEnd(c);
  if (!rc) rc = zpMTTranslateXMLFile(settings, exported, translated);
  if (!rc) {
    ZPAutofitSettings autofit;
    zpTLAutofitInit(&autofit);
    autofit.doShrink = autofit.shrinkFonts = autofit.shrinkLeading = 1;
    autofit.minFontSize = 0.1f;
    if (zpMTIsCJKV(&settings->target)) autofit.doStretch = autofit.stretchFonts = autofit.stretchLeading = 1;
    // Fields not set below stay zero: no callbacks, no spacing reset, and font problems not
    // ignored.
    ZPTransImport job{};
    job.doc = doc;
    copyText(job.language, sizeof job.language, settings->target.code);
    job.firstPage = job.lastPage = index;
    copyText(job.substituteFont, sizeof job.substituteFont, settings->substituteFont);
    copyText(job.configPath, sizeof job.configPath, settings->configPath);
    // The job only borrows the settings; they live in this block until the import has returned.
    job.autofit = &autofit;
    job.paragraphTotal = settings->paragraphCount;
    job.resetScale = 1;
    // With substitution on, zpTranslateImport skips the font check made in advance, and fonts are
    // chosen paragraph by paragraph.
    job.substituteFonts = 1;
    job.detectTables = 1;
    job.translating = 1;
    job.missingGlyphs = zpMTReportMissingGlyphs;
    rc = zpTransImportRun(&job, translated);
    if (rc) copyText(settings->lastError, sizeof settings->lastError, dvkErrorGetMessage());
  } else if (!settings->lastError[0]) {
    // Reached only when the service failed without leaving a message of its own; one that it left
    // is kept.
    copyText(settings->lastError, sizeof settings->lastError, dvkErrorGetMessage());
  }
  remove(exported);
  remove(translated);
  return rc;
}
