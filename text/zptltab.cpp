// Tab stops of paragraph styles.
#include "text/zptltab.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <vector>

#include "document/zpdocundo.h"
#include "document/zppage.h"
#include "fonts/zpfontsearch.h"
#include "fonts/zpsysfonts.h"
#include "pdf/zpstring.h"
#include "runtime/dvkmalloc.h"
#include "text/zptljustify.h"
#include "text/zptlreflow.h"
#include "content/zpvisual.h"
#include "pdf/zpparsecontext.h"
#include "text/zptlselect.h"
#include "pdf/zpsettings.h"
#include "runtime/ichar.h"
#include "runtime/zpmatrix.h"
#include "fonts/zpfont.h"
#include "content/text/zptextlayout.h"
#include "text/zptlchars.h"
#include "content/zptextvisual.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "text/zptext.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptlstyle.h"
#include "fonts/zptypedcode.h"
#include "text/zpdoclayout.h"

namespace {

// These strings are what gets written under a stop's Type, and zpTabGetType compares against the
// same ones, so writing and reading cannot drift apart. A kind outside the four cases, ZPTAB_LEFT
// included, becomes "Left".
const char* kindName(int kind) {
  switch (kind) {
    case ZPTAB_RIGHT: return "Right";
    case ZPTAB_CENTER: return "Center";
    case ZPTAB_DECIMAL: return "Decimal";
    case ZPTAB_SPECIAL: return "Special";
    default: return "Left";
  }
}

// NULL means the dict has no Tabs array of its own, which differs from an empty one:
// zpStyleGetNextTab falls back to the document's default stops for NULL, but finds no stop at all
// in an empty array.
ZPArray* ownTabs(ZPDict* dict) {
  ZPDictEntry* entry = dict ? zpDictFind(dict, zpNameIntern("Tabs")) : nullptr;
  return entry && entry->value.kind == ZPOBJ_ARRAY ? entry->value.payload.array : nullptr;
}

// Returns absent when the key is missing, when its value is of another kind and when it is NaN. A
// real loses its fraction, so 3.7 gives 3, and 1e12 gives INT32_MAX.
int32_t intValue(ZPDict* tab, const char* key, int32_t absent) {
  ZPObj* value = tab ? zpDictProbe(tab, key) : nullptr;
  if (!value) return absent;
  if (value->kind == ZPOBJ_INT || value->kind == ZPOBJ_REAL) {
    // A value from a file may be anything: out-of-range reals are clamped, never converted blindly.
    double v = zpObjGetReal(value);
    // NaN has to go before the clamp: its comparisons are all false, so std::clamp would hand it
    // through, and converting NaN to an integer is undefined.
    if (std::isnan(v)) return absent;
    return int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
  }
  if (value->kind == ZPOBJ_BOOL) return value->payload.i ? 1 : 0;
  return absent;
}

// The lines of the paragraph from the line on, through the line that ends it.
template <class Fn>
int forParaLines(ZPTLine* line, Fn fn) {
  for (ZPTLine* l = line; l; l = l->next) {
    if (int rc = fn(l)) return rc;
    // Tested after fn, so the line that carries the mark is visited too. Both the mark and next
    // are read once fn has returned 0, so fn may change the line's characters but must leave the
    // line itself in the chain.
    if (zpTLEndsWithParaMark(l)) break;
  }
  return 0;
}

}  // namespace

// Finds the nearest stop to the right of x by looking at the whole array, so stops may be stored
// in any order. A dict without a Tabs array uses the document's default stops, built here on first
// need: with x at 100 the stops at 72, 144, 216 give 144.
ZPDict* zpStyleGetNextTab(ZPDict* dict, float x) {
  if (!dict) return nullptr;
  ZPArray* tabs = ownTabs(dict);
  if (!tabs) {
    ZPDoc* doc = dict->doc;
    // The default dict must not fall back to itself: if it had no Tabs array, the call below would
    // recurse without end.
    if (!doc || dict == zpDocText(doc)->defaultTabs) return nullptr;
    if (!zpDocText(doc)->defaultTabs && zpDocBuildDefaultTabs(doc) != 0) return nullptr;
    return zpStyleGetNextTab(zpDocText(doc)->defaultTabs, x);
  }
  ZPDict* best = nullptr;
  float bestPos = 0;
  for (int32_t i = 0; i < tabs->count; i++) {
    if (tabs->items[i].kind != ZPOBJ_DICT) continue;
    ZPDict* tab = tabs->items[i].payload.dict;
    float pos = zpTabGetPos(tab);
    // The margin keeps text that already stands at a stop from finding that stop again. With x at
    // 71.97, a stop at 72 is not beyond 72.02, so the next one is taken. Of two stops at the same
    // place the first in the array wins.
    if (pos > x + 0.05f && (!best || pos < bestPos)) {
      best = tab;
      bestPos = pos;
    }
  }
  return best;
}

// A missing Type, one that is not a name and one with an unknown name all read as a left stop,
// matching what kindName writes for unknown kinds.
int zpTabGetType(ZPDict* tab) {
  ZPObj* type = tab ? zpDictProbe(tab, "Type") : nullptr;
  if (!type || type->kind != ZPOBJ_NAME) return ZPTAB_LEFT;
  const char* name = zpNameGetStr(type->payload.name);
  for (int kind : {ZPTAB_RIGHT, ZPTAB_CENTER, ZPTAB_DECIMAL, ZPTAB_SPECIAL})
    if (std::strcmp(name, kindName(kind)) == 0) return kind;
  return ZPTAB_LEFT;
}

// A stop without a numeric Pos reads as 0. Such a stop is not found by zpStyleGetNextTab from an x
// of 0 or more, and zpStyleFindTabX refuses to look for 0.
float zpTabGetPos(ZPDict* tab) {
  ZPObj* pos = tab ? zpDictProbe(tab, "Pos") : nullptr;
  return pos && (pos->kind == ZPOBJ_INT || pos->kind == ZPOBJ_REAL) ? float(zpObjGetReal(pos)) : 0.0f;
}

int32_t zpStyleGetTabLeader(ZPDict* tab) { return intValue(tab, "TabLeader", 0); }
// An absent TabInheritsFID counts as on, whereas an absent TabLeader or TabTrailers counts as 0.
int32_t zpStyleGetTabInheritsFID(ZPDict* tab) { return intValue(tab, "TabInheritsFID", 1); }

// Brings the tabs from this line to the paragraph's end in step with their stops: a tab whose next
// stop has a leader is spelled out by zpTLSpellLeader, and another loses its leader marks. A line
// without paragraph attributes is no failure, hence the cleared error and the 0.
int zpTLApplyTabLeaders(ZPTLine* line) {
  ZPDict* para = zpTLGetParaAttribs(line, nullptr);
  dvkErrorClear();
  if (!para) return 0;
  return forParaLines(line, [para](ZPTLine* l) {
    // Stops are measured from the left edge of the text box, but a character's matrix is in page
    // coordinates. A tab at 172 in a box that starts at 100 looks for a stop beyond 72.
    float boxLeft = l->galley ? l->galley->group.header.bbox.left : 0.0f;
    for (int32_t i = 0; i < l->count; i++) {
      ZPText* t = zpVisualAsText(l->chars[i]);
      if (!t || !zpTextIsTab(&t->header)) continue;
      ZPDict* stop = zpStyleGetNextTab(para, t->matrix.e - boxLeft);
      if (int32_t leader = zpStyleGetTabLeader(stop)) {
        if (int rc = zpTLSpellLeader(l, i, leader)) return rc;
        continue;
      }
      ZPDict* attribs = t->textAttribs;
      // These marks date from an earlier spelling. zpTLHasLeaders goes by TabLeader, so the line
      // would still count as having a leader if they stayed.
      if (attribs && zpDictGetCount(attribs) > 1 && zpDictFind(attribs, zpNameIntern("TabLeader"))) {
        zpDictRemove(attribs, zpNameIntern("TabLeader"));
        zpDictRemove(attribs, zpNameIntern("Len"));
        zpTLSetChanged(l);
      }
    }
    return 0;
  });
}

// Multiplies the Pos of the stops used by the box's paragraphs. Paragraphs that have no Tabs of
// their own are passed over, so the document's default stops keep their places. On a failure the
// stops scaled so far stay scaled.
int zpGalleyScaleTabs(ZPTextGalley* galley, float scale) {
  if (!galley) return 0;
  std::vector<ZPDict*> done;
  // The chain of lines can run on into another box, so the walk ends at the first line that
  // belongs to a different one.
  for (ZPTLine* l = zpGalleyGetFirstLine(galley); l && l->galley == galley; l = l->next) {
    ZPDict* para = zpTLGetParaAttribs(l, nullptr);
    dvkErrorClear();
    ZPArray* tabs = ownTabs(para);
    // Several paragraphs may share one dict, and it must be scaled once. Without this check a stop
    // at 72 shared by two paragraphs would end at 288 with a scale of 2, not at 144.
    if (!tabs || std::find(done.begin(), done.end(), para) != done.end()) continue;
    done.push_back(para);
    for (int32_t i = 0; i < tabs->count; i++)
      if (tabs->items[i].kind == ZPOBJ_DICT)
        if (int rc = zpDictPutReal(tabs->items[i].payload.dict, "Pos", zpTabGetPos(tabs->items[i].payload.dict) * scale))
          return rc;
  }
  return 0;
}

namespace {

// The style's Tabs array, made empty when it has none; NULL when it cannot be made.
ZPArray* tabsOrNew(ZPDict* style) {
  ZPDictEntry* entry = zpDictFind(style, zpNameIntern("Tabs"));
  if (entry && entry->value.kind == ZPOBJ_ARRAY) return entry->value.payload.array;
  ZPArray* tabs = zpArrayCreateInPool(style->doc, 4, style->pool);
  if (!tabs) return nullptr;
  // Set here so that the scan in zpStyleAddTab and the first append both start from an empty
  // array.
  tabs->count = 0;
  return zpDictPutArray(style, "Tabs", tabs) == 0 ? tabs : nullptr;
}

// A new stop of the kind at pos at the end of tabs.
ZPDict* appendTab(ZPDict* style, ZPArray* tabs, int kind, float pos) {
  ZPDict* tab = zpDictCreateInPool(style->doc, style->pool);
  if (!tab) return nullptr;
  ZPObj value;
  if (zpDictPutName(tab, "Type", kindName(kind)) != 0 ||
      zpDictPutReal(tab, "Pos", pos) != 0)
    return nullptr;
  // The stop joins the array last, with Type and Pos already in it, so a failure further up leaves
  // no half-made stop among the others.
  return zpArrayAppend(tabs, zpObjSetDict(tab, &value)) == 0 ? tab : nullptr;
}

}  // namespace

ZPDict* zpStyleAddTab(ZPDict* style, int kind, float pos) {
  if (!style) return nullptr;
  ZPArray* tabs = tabsOrNew(style);
  if (!tabs) return nullptr;
  for (int32_t i = 0; i < tabs->count; i++) {
    if (tabs->items[i].kind != ZPOBJ_DICT) continue;
    ZPDict* tab = tabs->items[i].payload.dict;
    ZPObj* at = zpDictGetNumber(tab, "Pos");
    if (at && std::fabs(zpObjGetReal(at) - pos) < 0.01f) {
      return zpDictPutName(tab, "Type", kindName(kind)) == 0 ? tab : nullptr;
    }
  }
  return appendTab(style, tabs, kind, pos);
}

int zpDocBuildDefaultTabs(ZPDoc* doc) {
  if (!doc) return 0;
  ZPDict* style = zpDictCreate(doc);
  if (!style) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Stops an inch apart in a new style: none is near another, so each is appended without looking
  // for one at its place (every open builds them, and the look-ups grew with the square).
  ZPArray* tabs = tabsOrNew(style);
  if (!tabs) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Gives left stops from 72 to 3600.
  for (int i = 1; i <= 50; i++) {
    if (!appendTab(style, tabs, ZPTAB_LEFT, 72.0f * i)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  // Stored last, so a build that fails leaves defaultTabs as it was and the next lookup can try
  // again. A repeated call puts a new dict in place of the old one, and with it goes the
  // CommonTabs array that zpTLSelectGetCommonTabs keeps in there.
  zpDocText(doc)->defaultTabs = style;
  return 0;
}

// Works on the whole paragraph, whichever of its lines is given. Returns the number of tab
// characters dropped, or an error code made negative so that the two can be told apart.
int32_t zpTLRemoveTabChars(ZPTLine* line) {
  int32_t removed = 0;
  // A paragraph whose lines run into each other still ends: no more lines than a page could hold.
  int32_t guard = 1 << 20;
  for (ZPTLine* l = zpTLGetParaFirstLine(line); l && guard-- > 0; l = l->next) {
    // Goes from the end to the start, because dropping a character moves those behind it. With
    // tabs at 2 and 3, dropping 3 first leaves the one at 2 where it was; going forward, the
    // second would slip to 2 and be missed.
    for (int32_t i = l->count; i-- > 0;)
      if (zpTextIsTabChar(l->chars[i])) {
        if (int rc = zpTLDropChar(l, i)) return -rc;
        removed++;
      }
    if (zpTLEndsWithParaMark(l)) break;
  }
  return removed;
}

// ---- Stops of a paragraph dict ---------------------------------------------------------------------

namespace {

// Gives NULL for an index out of range and for an entry that is no dict, so loops over a Tabs
// array from a file have a single thing to check.
ZPDict* stopAt(ZPArray* tabs, int32_t i) {
  return tabs && i >= 0 && i < tabs->count && tabs->items[i].kind == ZPOBJ_DICT ? tabs->items[i].payload.dict : nullptr;
}

}  // namespace

ZPArray* zpStyleGetTabs(ZPDict* dict) { return ownTabs(dict); }

// Returns the first stop in array order closer than tol, not the nearest: with a tol of 3 and
// stops stored as 102.5 and 100, a search for 100 gives the one at 102.5. A pos of 0 finds
// nothing, since 0 is also what a stop without a Pos reads as.
ZPDict* zpStyleFindTabX(ZPDict* dict, float pos, float tol) {
  if (pos == 0) return nullptr;
  ZPArray* tabs = ownTabs(dict);
  for (int32_t i = 0; tabs && i < tabs->count; i++)
    if (ZPDict* tab = stopAt(tabs, i); tab && std::fabs(pos - zpTabGetPos(tab)) < tol) return tab;
  return nullptr;
}

ZPDict* zpStyleFindTab(ZPDict* dict, float pos) { return zpStyleFindTabX(dict, pos, 0.01f); }

const char* zpTabGetName(ZPDict* tab) {
  ZPObj* value = tab ? zpDictProbe(tab, "Name") : nullptr;
  return value && value->kind == ZPOBJ_NAME ? zpNameGetStr(value->payload.name) : nullptr;
}

ZPDict* zpStyleGetBulletTab(ZPDict* dict) {
  ZPArray* tabs = ownTabs(dict);
  for (int32_t i = 0; tabs && i < tabs->count; i++) {
    ZPDict* tab = stopAt(tabs, i);
    const char* n = zpTabGetName(tab);
    if (n && std::strcmp(n, "Bullet") == 0) return tab;
  }
  return nullptr;
}

// A stop that already stands at pos is reused by zpStyleAddTab, so it becomes a left stop and gets
// the name. zpStyleGetBulletTab returns the first stop so named in the array, which need not be
// this one if the dict had another.
ZPDict* zpStyleAddBulletTab(ZPDict* dict, float pos) {
  ZPDict* tab = zpStyleAddTab(dict, ZPTAB_LEFT, pos);
  if (tab && zpDictPutName(tab, "Name", "Bullet") != 0) return nullptr;
  return tab;
}

int zpStyleRemoveTab(ZPDict* dict, ZPDict* tab) {
  ZPArray* tabs = ownTabs(dict);
  // The stop is found by its address, not its place. The test of tab matters: stopAt gives NULL
  // for an entry that is no dict, and a NULL tab would match that entry and delete it. A stop that
  // is not in the array is no error.
  for (int32_t i = 0; tab && tabs && i < tabs->count; i++)
    if (stopAt(tabs, i) == tab) return zpArrayDelete(tabs, i);
  return 0;
}

int zpTabSetType(ZPDict* tab, int kind) { return tab ? zpDictPutName(tab, "Type", kindName(kind)) : 0; }
int zpTabSetPos(ZPDict* tab, float pos) { return tab ? zpDictPutReal(tab, "Pos", pos) : 0; }
int zpStyleSetTabLeader(ZPDict* tab, int32_t leader) { return tab ? zpDictPutInt(tab, "TabLeader", leader) : 0; }
int zpStyleSetTabTrailers(ZPDict* tab, int32_t on) { return tab ? zpDictPutInt(tab, "TabTrailers", on) : 0; }
int32_t zpStyleGetTabTrailers(ZPDict* tab) { return intValue(tab, "TabTrailers", 0); }
int zpStyleSetTabInheritsFID(ZPDict* tab, int32_t on) { return tab ? zpDictPutInt(tab, "TabInheritsFID", on) : 0; }
int zpDocCreateDefaultTabs(ZPDoc* doc) { return zpDocBuildDefaultTabs(doc); }

// Moves the paragraph's own stops by dx, except the ones named Bullet. The dict is changed in
// place, so every paragraph that shares it is affected, and calling this once per line of a
// paragraph would add dx again each time.
int zpTLShiftTabs(ZPTLine* line, float dx) {
  ZPDict* para = zpTLGetParaAttribs(line, nullptr);
  dvkErrorClear();
  ZPArray* tabs = ownTabs(para);
  for (int32_t i = 0; tabs && i < tabs->count; i++) {
    ZPDict* tab = stopAt(tabs, i);
    const char* n = zpTabGetName(tab);
    if (!tab || (n && std::strcmp(n, "Bullet") == 0)) continue;
    if (int rc = zpTabSetPos(tab, zpTabGetPos(tab) + dx)) return rc;
  }
  return 0;
}

// ---- Tab characters and leaders --------------------------------------------------------------------

namespace {

// A leader glyph never needs more entries than this: a wider gap is no leader but damage.
constexpr int32_t kMaxLeaderGlyphs = 500;
// Lines of one chain: bounds every walk over a chain a file may have built.
constexpr int32_t kMaxChainLines = 1 << 20;

// Accepts indices outside the line, so callers can ask for the neighbour at i + 1 or i - 1 without
// a check of their own.
ZPText* textAt(ZPTLine* line, int32_t i) {
  return line && i >= 0 && i < line->count ? zpVisualAsText(line->chars[i]) : nullptr;
}

// Gives 0 past either end, which is no dot and no blank, so the look ahead in zpTLFindDotLeader
// fails quietly at the end of a line.
ichar uniAt(ZPTLine* line, int32_t i) { return i >= 0 && i < line->count ? zpTLGetUnichar(line, i) : 0; }

bool isWhite(ichar u) { return u == 0x20 || u == 0xA0 || u == ZPTEXT_BLANK || (u >= 0x2000 && u <= 0x200A); }

// The character's own attribute dict, made when missing: attributes are often shared by the
// characters copied from one run, and a leader mark must not turn its neighbours into tabs.
ZPDict* ownAttribs(ZPTLine* line, ZPText* t) {
  ZPDoc* doc = line && line->page ? line->page->doc : nullptr;
  if (!doc) return nullptr;
  ZPDict* own = t->textAttribs ? zpDictCopy(t->textAttribs) : zpDictCreate(doc);
  // The character changes over once the copy exists, so a failure leaves it with the dict it had.
  // Each call makes a fresh copy, even when the dict was already the character's own.
  if (own) t->textAttribs = own;
  return own;
}

float charRight(ZPText* t) { return t ? t->header.bbox.right : 0.0f; }

float galleyLeft(ZPTLine* line) { return line && line->galley ? line->galley->group.header.bbox.left : 0.0f; }

// The last character that shows something (no control character, no blank); -1 when none.
int32_t lastVisible(ZPTLine* line) {
  for (int32_t i = line ? line->count : 0; i-- > 0;) {
    ZPText* t = textAt(line, i);
    if (!t || zpTLIsControlChar(line, i)) continue;
    if (!isWhite(zpTLGetUnichar(line, i))) return i;
  }
  return -1;
}

}  // namespace

int zpTLHasTabChars(ZPTLine* line) {
  for (int32_t i = 0; line && i < line->count; i++)
    if (zpTextIsTabChar(line->chars[i])) return 1;
  return 0;
}

// A spelled leader is one character object with several codes and a TabLeader mark. Both tests are
// needed: a collapsed leader may keep the mark but has a single code again.
int zpTLHasLeaders(ZPTLine* line) {
  for (int32_t i = 0; line && i < line->count; i++) {
    ZPText* t = textAt(line, i);
    if (t && zpTextGetCodeCount(&t->header) > 1 && t->textAttribs && zpDictProbe(t->textAttribs, "TabLeader")) return 1;
  }
  return 0;
}

// Turns a character into a plain tab in place: one ZPTL_TAB code in the document's control font.
// Its position, colour and attributes stay, so callers that need other values set them afterwards.
// Returns 0 when there is nothing to do, or an error code.
int zpTLCreateLeaderTab(ZPPage* page, ZPVisual* character) {
  ZPText* t = zpVisualAsText(character);
  if (!page || !t) return 0;
  // The leader character keeps its place in its font's noted characters; fonts that cannot note
  // characters yet lose nothing by it, the glyph stays in the font.
  if (zpTextNoteChar(character) != 0 && dvkErrorGetCode() != DVK_ERR_NOT_IN_VERSION) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  dvkErrorClear();
  // Noting the character had to come first, because from here on its font and codes are replaced
  // and the old glyph can no longer be read from it.
  ZPFont* control = zpDocCreateControlFont(page->doc);
  if (!control) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!t->chars || t->chars->capacity < 1) {
    ZPCharArray* one = zpCharArrayCreate(page->visPool, 1, "zptltab");
    if (!one) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    t->chars = one;
  }
  t->chars->count = 1;
  t->chars->chars[0].code = ZPTL_TAB;
  t->chars->chars[0].unicode = ZPTL_TAB;
  t->font = control;
  t->flags &= uint16_t(~ZPTEXT_UNICODE);
  // A Len of 0 says the leader is collapsed already: zpTLCollapseLeader returns at once when it
  // meets this single-code tab again and deletes nothing behind it.
  if (t->textAttribs) return zpDictPutInt(t->textAttribs, "Len", 0);
  return 0;
}

// Handles both shapes of a leader. One that zpTLSpellLeader put into a single object with several
// codes becomes a tab directly. One made of separate characters has Len on its first character,
// and the characters behind it are deleted. Returns 1 when some were deleted, 0 when none were,
// and a negative error code on failure.
int zpTLCollapseLeader(ZPTLine* line, ZPVisual* character, int32_t index) {
  ZPText* t = zpVisualAsText(character);
  // The index has to belong to this very character, since the deletions below go by index + 1.
  if (!line || !t || index < 0 || index >= line->count || line->chars[index] != character) return 0;
  if (zpTextGetCodeCount(character) != 1 || !t->textAttribs)
    return zpTLCreateLeaderTab(line->page, character) ? -dvkErrorCodeOr(DVK_ERR_NO_MEMORY) : 0;
  int32_t n = intValue(t->textAttribs, "Len", 0);
  if (n <= 0) return 0;
  int deleted = 0;
  if (n > 1) {
    if (line->count - index - 1 < n) DVKLOG("Gt a tab leader with %d chars!\n", int(n));
    // Only what spells the leader goes: the leader character itself and single blanks in its run,
    // up to the line's end. Real text after a short run stays, whatever Len claims.
    ichar leader = zpTLGetUnichar(line, index);
    // The index stays at index + 1 because each deletion moves the rest of the line up. For six
    // dots Len is 5, so the five behind the first go and the first becomes the tab. Blanks use up
    // n as well.
    while (n-- > 0 && index + 1 < line->count) {
      ichar u = zpTLGetUnichar(line, index + 1);
      if (zpTLIsControlChar(line, index + 1) || (u != leader && !isWhite(u))) break;
      if (int rc = zpTLDeleteChar(line, index + 1)) return -rc;
      deleted = 1;
    }
  }
  if (zpTLCreateLeaderTab(line->page, character)) return -dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (deleted) zpTLSetChanged(line);
  return deleted;
}

// Works from this line to the end of its paragraph and returns how many leaders collapsed. Errors
// change sign twice: zpTLCollapseLeader gives them negative, the walk needs a positive code to
// stop, and the caller gets a negative one, distinct from a count.
int32_t zpTLCollapseLeaders(ZPTLine* line) {
  int32_t collapsed = 0;
  int rc = forParaLines(line, [&collapsed](ZPTLine* l) {
    for (int32_t i = 0; i < l->count; i++) {
      ZPVisual* v = l->chars[i];
      if (!zpTextIsTabChar(v)) continue;
      ZPText* t = zpVisualAsText(v);
      bool plain = zpTextGetCodeCount(v) == 1 && zpTextGetCode(v) == ZPTL_TAB && t->font && zpFontIsSpecial(t->font);
      // Already a tab in a special font and with no Len to act on. A plain tab that does have
      // attributes still goes on, since characters that spell its leader may follow it.
      if (plain && !t->textAttribs) continue;
      int r = zpTLCollapseLeader(l, v, i);
      if (r < 0) return -r;
      // The result of zpTLCollapseLeader is not enough for counting: a leader with 40 codes in one
      // object turns into a tab without any deletion, so it returns 0 but has collapsed all the
      // same.
      bool nowPlain = zpTextGetCodeCount(v) == 1 && zpTextGetCode(v) == ZPTL_TAB;
      if (r > 0 || (!plain && nowPlain)) collapsed++;
    }
    return 0;
  });
  return rc ? -rc : collapsed;
}

// Fills the gap between the tab's origin and the next character's with leader glyphs, stored as
// further codes of the tab itself, so the line's count and indices do not change. Gives 0 and
// leaves the tab alone when there is no next character, no gap, no usable glyph or an unfitting
// number of them. With a gap of 100, no marker width and glyphs 3 wide, it sets 33 glyphs and
// leaves 1.
int zpTLSpellLeader(ZPTLine* line, int32_t a, int32_t leader) {
  ZPText* tab = textAt(line, a);
  ZPText* next = textAt(line, a + 1);
  if (!tab || !next || leader <= 0 || leader > 0xFFFF || !line->page) return 0;
  float gap = next->matrix.e - tab->matrix.e;
  // Written as a negated test so that NaN is turned away as well as zero and negative gaps; the
  // width test below does the same.
  if (!(gap > 0)) return 0;
  ZPDoc* doc = line->page->doc;
  ZPFont* font = zpTLGetFontAt(line, a, nullptr, nullptr);
  if (!font || zpFontGetEditCharCode(font, ichar(leader)) < 0) {
    ZPFont* other = zpFontFindSubstitute(doc, font, ichar(leader));
    if (other) font = other;
  }
  dvkErrorClear();
  if (!font) return 0;
  int32_t code = zpFontGetEditCharCode(font, ichar(leader));
  dvkErrorClear();
  // Neither the tab's font nor a substitute has a code for the character, so its own value serves
  // as the code.
  if (code < 0) code = leader;
  float w = zpTextGetAdvance(tab, tab->charSpacing, font, code);
  if (!(w > 0)) return 0;
  // The blank marker that heads the glyphs draws nothing, but fonts that give unknown codes a
  // default width make it take room: the glyphs fit in what it leaves.
  float marker = std::max(0.0f, zpTextGetAdvance(tab, tab->charSpacing, font, ZPTEXT_BLANK));
  dvkErrorClear();
  // A gap that is a whole number of glyphs must not lose one to rounding.
  float exact = (gap - marker) / w;
  // The cap comes before the conversion, because a float too large for int32_t makes the
  // conversion undefined. Anything over 501 becomes 501 and is refused on the next line. The small
  // addition turns 32.9995 into 33 glyphs instead of 32.
  int32_t e = exact > kMaxLeaderGlyphs + 1 ? kMaxLeaderGlyphs + 1 : int32_t(exact + 1e-3f);
  if (e <= 0 || e > kMaxLeaderGlyphs) return 0;
  float rest = gap - marker - float(e) * w;
  // Reached when the addition above rounded the count up: 33 glyphs 3 wide in a gap of 98.9985
  // leave -0.0015. The tab must not get a negative width.
  if (rest < 0) {
    DVKLOG("Bang!\n");
    rest = 0;
  }
  if (!tab->chars || tab->chars->capacity < uint64_t(e) + 1) {
    // Room for 2 * e codes is enough for the e + 1 needed even when e is 1, and leaves space for
    // the gap to grow before another array is made.
    ZPCharArray* grown = zpCharArrayCreate(line->page->visPool, size_t(2 * e), "zptltab");
    if (!grown) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    tab->chars = grown;
  }
  ZPCharArray* codes = tab->chars;
  codes->count = uint64_t(e) + 1;
  std::memset(codes->chars, 0, sizeof(ZPChar) * codes->count);
  // The blank marker comes first and the e glyphs follow, so the count is at least 2, which is how
  // zpTLHasLeaders and zpTLCollapseLeader recognise a spelled leader.
  codes->chars[0].code = codes->chars[0].unicode = ZPTEXT_BLANK;
  for (int32_t k = 1; k <= e; k++) {
    codes->chars[k].code = uint16_t(code);
    codes->chars[k].unicode = uint16_t(leader);
  }
  tab->font = font;
  tab->flags &= uint16_t(~ZPTEXT_UNICODE);
  // What the glyphs do not cover becomes the tab's width, converted from page units into the text
  // space of the tab.
  tab->tabWidth = zpTextToTextSpace(tab, rest);
  // zpTLMakeTabs gives its tabs an invisible render mode, so the leader must take the look of a
  // visible character, or at least have its mode bits cleared to 0, which is filled text.
  // Otherwise the glyphs would not show.
  if (ZPText* shown = zpVisualAsText(zpTLGetVisibleCharAt(line, a, nullptr)); shown && shown != tab) {
    tab->fillColour = shown->fillColour;
    tab->strokeColour = shown->strokeColour;
    tab->renderMode = shown->renderMode;
  } else {
    tab->renderMode &= uint8_t(~ZPTEXT_RENDER_MODE_MASK);
  }
  dvkErrorClear();
  // On a character TabLeader is a mere mark with the value 1, while on a stop the same key holds
  // the leader's character. Len is the number of glyphs without the blank marker.
  ZPDict* attribs = ownAttribs(line, tab);
  if (!attribs || zpDictPutInt(attribs, "TabLeader", 1) != 0 || zpDictPutInt(attribs, "Len", e) != 0)
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The glyphs fill the gap from the tab's origin; what follows stays where the stop put it, the
  // rest of the gap being the tab's width.
  ZPMatrix m = tab->matrix;
  zpTextComputeGlyphBoxes(tab, &m);
  ZPPoint pen{next->matrix.e, next->matrix.f};
  zpTLPlaceCharsFrom(line, a + 1, &pen);
  return 0;
}

// Finds the longest run of dots and returns 1, or 0 when none is long enough, in which case the
// out values stay untouched. The len given is end minus start, the number of characters behind the
// first dot: "Intro ..... 7" gives start 6, end 10 and len 4. That is the value zpTLCollapseLeader
// expects as Len.
int zpTLFindDotLeader(ZPTLine* line, int32_t* len, int32_t* start, int32_t* end) {
  if (!line) return 0;
  int32_t bestStart = -1, bestEnd = -1;
  int32_t i = 0;
  while (i < line->count) {
    if (uniAt(line, i) != '.') {
      i++;
      continue;
    }
    int32_t s = i, e = i, dots = 1;
    int32_t code = zpTextGetCode(line->chars[i]);
    int32_t j = i + 1;
    // A single blank may stand between dots, but not before two dots have been seen and not unless
    // the dot behind it has the same code as the first. So ".. . ." is one run, while ". . . ."
    // breaks into lone dots. Two blanks in a row end a run. e stays on the last dot, so a run
    // never ends with a blank.
    while (j < line->count) {
      if (uniAt(line, j) == '.') {
        e = j++;
        dots++;
      } else if (dots >= 2 && isWhite(uniAt(line, j)) && !zpTLIsControlChar(line, j) && uniAt(line, j + 1) == '.' &&
                 zpTextGetCode(line->chars[j + 1]) == code) {
        j++;  // one blank inside the run
      } else {
        break;
      }
    }
    // The strict comparison keeps the first of two equally long runs, and a lone dot, whose span
    // is 0, is not taken at all.
    if (e - s > bestEnd - bestStart) {
      bestStart = s;
      bestEnd = e;
    }
    i = e + 1;
  }
  // The run must span four characters, so the three dots of an ellipsis are no leader. Blanks
  // inside the run count towards the span.
  if (bestStart < 0 || bestEnd - bestStart + 1 < 4) return 0;
  if (start) *start = bestStart;
  if (end) *end = bestEnd;
  if (len) *len = bestEnd - bestStart;
  return 1;
}

// Decides the type by comparing the line with the chain's other leader lines in the same font and
// size. If the dots end at one place but the texts behind them have different right edges, the
// texts were set from the left. With dots ending together and right edges 0, 6 and 6 apart, the
// mean is 4 and the stop is a left one. Everything else, also a leader line with no other to
// compare, is a right stop.
int zpTLGuessLeaderTabType(ZPTLine* line, int32_t e) {
  ZPText* dot = textAt(line, e);
  if (!dot) return ZPTAB_RIGHT;
  float dotEnd = charRight(dot);
  int32_t last = lastVisible(line);
  float lineRight = last >= 0 ? charRight(textAt(line, last)) : dotEnd;
  double endDiff = 0, rightDiff = 0;
  int32_t lines = 0, guard = kMaxChainLines;
  for (ZPTLine* l = zpTLGetFirstLine(line); l && guard-- > 0; l = l->next) {
    int32_t n = 0, s = 0, le = 0;
    if (!zpTLFindDotLeader(l, &n, &s, &le)) continue;
    ZPText* other = textAt(l, le);
    if (!other || other->font != dot->font || std::fabs(other->effectiveFontSize - dot->effectiveFontSize) > 0.0005f)
      continue;
    int32_t lv = lastVisible(l);
    endDiff += std::fabs(charRight(other) - dotEnd);
    rightDiff += std::fabs(lineRight - (lv >= 0 ? charRight(textAt(l, lv)) : charRight(other)));
    lines++;
  }
  if (lines == 0) return ZPTAB_RIGHT;
  return endDiff / lines < 1 && rightDiff / lines > 1 ? ZPTAB_LEFT : ZPTAB_RIGHT;
}

// Makes the line the last of its paragraph: sets the mark, removes a blank marker in front of it,
// then measures the indents and the space after for the new paragraph. The mark must be set first,
// because the blank is looked for just before the closing control characters.
int zpTLEndLeaderLine(ZPTLine* line) {
  if (!line) return 0;
  if (int rc = zpTLSetEndMark(line, ZPTL_PARA_MARK)) return rc;
  // A blank marker left just before the closing mark would hang after the page number.
  int32_t i = line->count - 1;
  while (i > 0 && zpTLIsControlChar(line, i)) i--;
  if (i >= 0 && i < line->count - 1 && !zpTLIsControlChar(line, i) && zpTextIsBlankMarker(line->chars[i]))
    if (int rc = zpTLDeleteChar(line, i)) return rc;
  // Indents, space after and leading of the new paragraph are measured where those measurements
  // are built; until then the paragraph keeps the attributes it had.
  for (int rc : {zpTLDetectIndents(line), zpTLDetectSpaceAfter(line, nullptr)})
    if (rc && rc != DVK_ERR_NOT_IN_VERSION) return rc;
  // Both measurements have run by now, since the braced list is evaluated before the loop checks
  // the first result. An error left by one that is not available must not be taken for a later
  // call's.
  dvkErrorClear();
  return 0;
}

int32_t zpTLCreateDotLeaderTabs(ZPTLine* line) { return zpTLCreateDotLeaderTabsX(line, 1); }

// Goes through the chain from the line on. For each line with a dot leader it makes sure the
// paragraph has a matching stop and marks the first dot with TabLeader and Len; with collapse set,
// a second pass turns the marked runs into tabs. Returns the number of lines marked, or a negative
// error code.
int32_t zpTLCreateDotLeaderTabsX(ZPTLine* line, int collapse) {
  int32_t changed = 0, guard = kMaxChainLines;
  for (ZPTLine* l = line; l && guard-- > 0; l = l->next) {
    int32_t n = 0, s = 0, e = 0;
    if (!zpTLFindDotLeader(l, &n, &s, &e)) continue;
    ZPDict* para = zpTLGetParaAttribs(l, nullptr);
    dvkErrorClear();
    if (!para) continue;
    int type = zpTLGuessLeaderTabType(l, e);
    int32_t last = lastVisible(l);
    // A right stop belongs at the right edge of the text behind the dots, a left stop where the
    // dots end. Subtracting the box's left edge gives the frame in which Pos is kept.
    ZPText* edge = textAt(l, type == ZPTAB_RIGHT && last >= 0 ? last : e);
    float pos = charRight(edge) - galleyLeft(l);
    ZPDict* existing = zpStyleFindTabX(para, pos, 3.0f);
    // The paragraph already has a stop within 3 units that has another leader or type. That stop
    // is respected and the dots stay ordinary text.
    if (existing && (zpStyleGetTabLeader(existing) != '.' || zpTabGetType(existing) != type)) continue;
    if (s == 0 && l->prev && !zpTLEndsWithBreak(l->prev))
      if (int rc = zpTLSetEndMark(l->prev, ZPTL_LINE_BREAK)) return -rc;
    // The alignment first: setting it may give the paragraph a dict of its own, and the stop
    // belongs in the dict the paragraph keeps (stops are never read through a parent style).
    if (int rc = zpTLSetParaAlign(l, ZPTAB_LEFT)) return -rc;
    para = zpTLGetParaAttribs(l, nullptr);
    if (!para) return -dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    if (!zpStyleFindTabX(para, pos, 3.0f)) {
      ZPDict* stop = zpStyleAddTab(para, type, pos);
      if (!stop || zpStyleSetTabLeader(stop, '.') != 0) return -dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    ZPText* dot = textAt(l, s);
    if (!dot) continue;
    ZPDict* attribs = ownAttribs(l, dot);
    if (!attribs || zpDictPutInt(attribs, "TabLeader", 1) != 0 || zpDictPutInt(attribs, "Len", n) != 0)
      return -dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    dot->charSpacing = 0;
    // A leader line that ended with a line break becomes a paragraph of its own, so the lines
    // after it no longer share its paragraph.
    if (zpTLEndsWithLineBreak(l))
      if (int rc = zpTLEndLeaderLine(l)) return -rc;
    // zpTLCreateTabsX reads this to keep its column search away from the line.
    l->hasLeaders = 1;
    changed++;
  }
  // Collapsing waits until all lines are marked, because zpTLGuessLeaderTabType compares the dots
  // of the other lines and they must still be there. A paragraph of several lines is visited more
  // than once, but a leader that has collapsed is a plain tab with Len 0 and is not touched or
  // counted again.
  if (changed && collapse) {
    guard = kMaxChainLines;
    for (ZPTLine* l = line; l && guard-- > 0; l = l->next)
      if (int32_t rc = zpTLCollapseLeaders(l); rc < 0) return rc;
  }
  return changed;
}

// ---- Stops of a text selection ---------------------------------------------------------------------

namespace {

// Calls fn(first line) for each paragraph the selection touches, in order.
template <class Fn>
int forSelectedParas(ZPTLSelect* selection, Fn fn) {
  ZPTLine *startLine = nullptr, *endLine = nullptr;
  int32_t startIndex = 0, endIndex = 0;
  if (!selection || !zpTLSelectGetStart(selection, &startLine, &startIndex) ||
      !zpTLSelectGetEndChar(selection, &endLine, &endIndex))
    return 0;
  int32_t guard = kMaxChainLines;
  ZPTLine* l = zpTLGetParaFirstLine(startLine);
  while (l && guard > 0) {
    if (int rc = fn(l)) return rc;
    bool last = false;
    // Runs to the paragraph's closing mark and notes on the way whether the selection's last line
    // is in it. That paragraph is still handled as a whole, even when the selection ends in its
    // middle. The guard is shared with the outer loop.
    for (; l && guard-- > 0; l = l->next) {
      if (l == endLine) last = true;
      if (zpTLEndsWithParaMark(l)) break;
    }
    if (last || !l) break;
    l = l->next;
  }
  return 0;
}

}  // namespace

// Gives the first paragraph's stops for which every selected paragraph has one within 0.01,
// whatever their types or leaders. The array belongs to the document and is refilled by the next
// call, so a caller must not keep it; its entries are the first paragraph's own stop dicts. NULL
// means there are none in common, or a failure.
ZPArray* zpTLSelectGetCommonTabs(ZPTLSelect* selection) {
  ZPDict* first = nullptr;
  forSelectedParas(selection, [&first](ZPTLine* l) {
    first = zpTLGetParaAttribs(l, nullptr);
    // A non-zero result ends the walk after the first paragraph; it is no error here.
    return 1;
  });
  dvkErrorClear();
  ZPArray* tabs = ownTabs(first);
  ZPDoc* doc = first ? first->doc : nullptr;
  if (!tabs || !doc) return nullptr;
  if (!zpDocText(doc)->defaultTabs && zpDocBuildDefaultTabs(doc) != 0) return nullptr;
  // The scratch array lives with the document's default stops, made once with room for 128.
  ZPDictEntry* held = zpDictFind(zpDocText(doc)->defaultTabs, zpNameIntern("CommonTabs"));
  ZPArray* common = held && held->value.kind == ZPOBJ_ARRAY ? held->value.payload.array : nullptr;
  if (!common) {
    common = zpArrayCreate(doc, 128);
    if (!common || zpDictPutArray(zpDocText(doc)->defaultTabs, "CommonTabs", common) != 0) return nullptr;
  }
  common->count = 0;
  for (int32_t i = 0; i < tabs->count && common->count < 128; i++) {
    ZPDict* tab = stopAt(tabs, i);
    if (!tab) continue;
    float pos = zpTabGetPos(tab);
    bool everywhere = forSelectedParas(selection, [pos](ZPTLine* l) {
      ZPDict* para = zpTLGetParaAttribs(l, nullptr);
      dvkErrorClear();
      // Returning 1 stops at the first paragraph that lacks the stop, which makes everywhere
      // false. Position 0 needs its own test, because zpStyleFindTabX finds nothing there and such
      // a stop would be left out even if all paragraphs had it.
      return zpStyleFindTabX(para, pos, 0.01f) || pos == 0 ? 0 : 1;
    }) == 0;
    ZPObj value;
    if (everywhere && zpArrayAppend(common, zpObjSetDict(tab, &value)) != 0) return nullptr;
  }
  return common->count ? common : nullptr;
}

// Returns the stop of the first selected paragraph, which can then be passed to the other
// selection functions: they find the stops of the other paragraphs by its Pos. On a failure the
// result is NULL, but paragraphs reached earlier keep their stop.
ZPDict* zpTLSelectAddTab(ZPTLSelect* selection, int kind, float pos) {
  ZPDict* first = nullptr;
  int rc = forSelectedParas(selection, [&](ZPTLine* l) {
    ZPDict* para = zpTLGetParaAttribs(l, nullptr);
    if (!para) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    ZPDict* tab = zpStyleAddTab(para, kind, pos);
    if (!tab) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (!first) first = tab;
    zpTLSetParaChanged(l);
    return 0;
  });
  return rc ? nullptr : first;
}

namespace {

// fn(paragraph's line, its stop at the tab's Pos) for each selected paragraph that has one.
template <class Fn>
int forSelectedStops(ZPTLSelect* selection, ZPDict* tab, Fn fn) {
  if (!tab) return 0;
  // Read once before the walk, because fn may change the very stop that tab points to. When
  // zpTLSelectMoveTab moves the first paragraph's stop from 72 to 90, the later paragraphs must
  // still be searched at 72.
  float pos = zpTabGetPos(tab);
  return forSelectedParas(selection, [&](ZPTLine* l) {
    ZPDict* para = zpTLGetParaAttribs(l, nullptr);
    dvkErrorClear();
    ZPDict* stop = zpStyleFindTabX(para, pos, 0.01f);
    if (!stop) return 0;
    zpTLSetParaChanged(l);
    return fn(l, para, stop);
  });
}

}  // namespace

int zpTLSelectRemoveTab(ZPTLSelect* selection, ZPDict* tab) {
  return forSelectedStops(selection, tab, [](ZPTLine*, ZPDict* para, ZPDict* stop) { return zpStyleRemoveTab(para, stop); });
}

int zpTLSelectSetTabType(ZPTLSelect* selection, ZPDict* tab, int kind) {
  return forSelectedStops(selection, tab, [kind](ZPTLine*, ZPDict*, ZPDict* stop) { return zpTabSetType(stop, kind); });
}

int zpTLSelectSetTabLeader(ZPTLSelect* selection, ZPDict* tab, int32_t leader) {
  return forSelectedStops(selection, tab,
                          [leader](ZPTLine*, ZPDict*, ZPDict* stop) { return zpStyleSetTabLeader(stop, leader); });
}

int zpTLSelectSetTabFlags(ZPTLSelect* selection, ZPDict* tab, int32_t trailers, int32_t inheritsFID) {
  return forSelectedStops(selection, tab, [trailers, inheritsFID](ZPTLine*, ZPDict*, ZPDict* stop) {
    if (int rc = zpStyleSetTabTrailers(stop, trailers)) return rc;
    return zpStyleSetTabInheritsFID(stop, inheritsFID);
  });
}

int zpTLSelectMoveTab(ZPTLSelect* selection, ZPDict* tab, float pos) {
  return forSelectedStops(selection, tab, [pos](ZPTLine* l, ZPDict*, ZPDict* stop) {
    // The stop has to be saved for undo while it still has its old position.
    if (int rc = zpDocUndoSaveTabStop(l, stop)) return rc;
    return zpTabSetPos(stop, pos);
  });
}

// ---- Tabs found in page text ----------------------------------------------------------------------

float zpTLGetCharX(ZPTLine* line, int32_t i) {
  ZPText* t = textAt(line, i);
  return t ? t->header.bbox.left - galleyLeft(line) : 0.0f;
}

// Looks for the character whose left edge lies within 0.4 of x, measured from the box. A result of
// -2 means the line starts to the right of x, and -1 that the line is empty or has no character
// there. zpTLCountTabColumn treats the two differently.
int32_t zpTLFindCharAtX(ZPTLine* line, float x) {
  if (!line || line->count == 0) return -1;
  if (x < zpTLGetCharX(line, 0)) return -2;
  for (int32_t i = 0; i < line->count; i++)
    if (std::fabs(zpTLGetCharX(line, i) - x) < 0.4f) return i;
  return -1;
}

// Measures the gap between the end of character i and the origin of the next one. At most one of
// the two results is non-zero: after a blank it is the word gap, after other characters the tab
// gap. Both are 0 when either character is missing.
void zpTLGetGapAfter(ZPTLine* line, int32_t i, float* tabGap, float* wordGap) {
  float tg = 0, wg = 0;
  ZPText* t = textAt(line, i);
  ZPText* next = textAt(line, i + 1);
  ZPMatrix inverse;
  if (t && next && t->chars && t->chars->count > 0 && calcInverseMatrix(&inverse, &t->matrix) == 0) {
    ZPPoint end = zpCharGetEnd(&t->chars->chars[t->chars->count - 1]);
    float ex = 0, ey = 0, nx = 0, ny = 0;
    // Both points are taken back through the character's matrix, so the difference in x runs along
    // its baseline even when the text is rotated, and is free of the font size in that matrix.
    zpMatrixTransform(&ex, &ey, &inverse, end.x, end.y);
    zpMatrixTransform(&nx, &ny, &inverse, next->matrix.e, next->matrix.f);
    float a = nx - ex;
    // Glyph space is a thousandth of text space.
    if (std::lround(a * 1000.0f) != 0) {
      ichar u = zpTLGetUnichar(line, i);
      if (u == 0x20 || u == ZPTEXT_BLANK) {
        // A gap in front of a character that is already a tab in a special font belongs to that
        // tab and is not reported.
        wg = a;
      } else if (!(zpTextIsTabChar(&next->header) && next->font && zpFontIsSpecial(next->font))) {
        tg = a;
      }
    }
  }
  dvkErrorClear();
  if (tabGap) *tabGap = tg;
  if (wordGap) *wordGap = wg;
}

// Counts the lines from this one down that agree with a column at x. A line counts when it starts
// at or to the right of x, or when a single blank stands before its character at x. A line with no
// character there is passed over uncounted if it starts a paragraph, and otherwise ends the count.
int32_t zpTLCountTabColumn(ZPTLine* line, float x) {
  int32_t count = 0, guard = kMaxChainLines;
  ZPTLine* l = line;
  for (; l && guard-- > 0; l = l->next) {
    int32_t a = zpTLFindCharAtX(l, x);
    if (a == -2 || a == 0) {
      count++;
      continue;
    }
    if (a > 0) {
      ZPText* before = textAt(l, a - 1);
      ichar u = zpTLGetUnichar(l, a - 1);
      if (before && zpTextGetCodeCount(&before->header) == 1 && (u == 0x20 || u == ZPTEXT_BLANK)) {
        count++;
        continue;
      }
      break;
    }
    bool startsPara = !l->prev || zpTLEndsWithParaMark(l->prev);
    if (!startsPara) break;
  }
  // The walk stopped inside a paragraph. A stop applies to the whole paragraph, so a column that
  // covers just part of one counts as none.
  if (l && l->prev && !zpTLEndsWithParaMark(l->prev)) return 0;
  return count;
}

// Works in two passes. In the n lines from this one on, the blank before the character at x
// becomes a tab; lines that start at or beyond x, or have nothing there, keep their characters.
// Then the paragraphs of those lines get a left stop at x, which the tabs need to land on.
int zpTLMakeTabs(ZPTLine* line, float x, int32_t n) {
  if (!line || n <= 0 || !line->page) return 0;
  ZPFont* control = zpDocCreateControlFont(line->page->doc);
  if (!control) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPTLine* l = line;
  ZPTLine* last = line;
  for (int32_t k = 0; k < n && l; k++, l = l->next) {
    last = l;
    int32_t a = zpTLFindCharAtX(l, x);
    if (a > 0) {
      ZPText* blank = textAt(l, a - 1);
      ichar u = zpTLGetUnichar(l, a - 1);
      if (blank && (u == 0x20 || u == ZPTEXT_BLANK) && !zpTLIsControlChar(l, a - 1)) {
        if (int rc = zpTLCreateLeaderTab(l->page, &blank->header)) return rc;
        // zpTLCreateLeaderTab left the old look and spacing in place. They are reset here, because
        // spacing meant for the blank would add to the tab's width.
        if (const ZPColour* shown = zpGetInvisibleCol()) blank->fillColour = *shown;
        blank->charSpacing = blank->wordSpacing = blank->ownCharSpacing = blank->ownWordSpacing = 0;
        blank->renderMode = uint8_t((blank->renderMode & ~ZPTEXT_RENDER_MODE_MASK) | ZPTEXT_RENDER_INVISIBLE);
        // A second blank before the new tab is removed. With a at 3 the tab is at 2 and the blank
        // at 1, so a of at least 3 ensures that a character is left in front of them.
        ichar v = a >= 3 ? zpTLGetUnichar(l, a - 2) : 0;
        if (a >= 3 && (v == 0x20 || v == ZPTEXT_BLANK) && !zpTLIsControlChar(l, a - 2)) {
          char* shownText = zpTLDebugStr(l);
          DVKLOG("Deleteing space prior to tab: '%s'\n", shownText ? shownText : "");
          free(shownText);
          if (int rc = zpTLDeleteChar(l, a - 2)) return rc;
        }
      }
    }
    if (k + 1 < n) zpTLComputeSpacing(l);
  }
  // A left stop at x in every paragraph from the first line to the last, each marked changed.
  ZPTLine* p = zpTLGetParaFirstLine(line);
  for (int32_t guard = kMaxChainLines; p && guard-- > 0; p = p->next) {
    ZPDict* para = zpTLGetParaAttribs(p, nullptr);
    dvkErrorClear();
    if (para) {
      // When two paragraphs share a dict, the second call finds the stop already at x and adds no
      // duplicate.
      if (!zpStyleAddTab(para, ZPTAB_LEFT, x)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      zpTLSetParaChanged(p);
    }
    bool reachedLast = false;
    for (; p && guard-- > 0; p = p->next) {
      if (p == last) reachedLast = true;
      if (zpTLEndsWithParaMark(p)) break;
    }
    if (reachedLast || !p) break;
  }
  return 0;
}

int zpTLCreateTabs(ZPTLine* line) { return zpTLCreateTabsX(line, 1); }

// Finds tabs in text that was placed with blanks or gaps; it does nothing when detection is
// switched off. Dot leaders come first, since the lines they mark are left out of the column
// search that follows. In that search a gap becomes a tab if at least three lines agree on the
// place where the text goes on.
int zpTLCreateTabsX(ZPTLine* line, int relayout) {
  if (!line || !zpGetDetectTabs()) return 0;
  int32_t leaders = zpTLCreateDotLeaderTabsX(line, relayout);
  if (leaders < 0) return -leaders;
  int32_t guard = kMaxChainLines;
  for (ZPTLine* r = line; r && guard-- > 0; r = r->next) {
    // The search starts from the first lines of paragraphs; later lines are reached through
    // zpTLCountTabColumn and zpTLMakeTabs.
    if (r->prev && !zpTLEndsWithParaMark(r->prev)) continue;
    if (r->hasLeaders) {
      char* shownText = zpTLDebugStr(r);
      DVKLOG("Skipping tab creation due to leaders - '%s'\n", shownText ? shownText : "");
      free(shownText);
      continue;
    }
    int32_t d = lastVisible(r);
    // A tab needs text, a gap and text again, so at least three characters.
    if (d < 2) continue;
    bool afterTab = false;
    ichar lastMark = 0;
    // Making tabs moves the walk back to the column's tab: bounded all the same.
    int32_t steps = 4 * r->count + 16;
    for (int32_t i = 0; i <= d - 2 && i < r->count && steps-- > 0; i++) {
      ZPText* t = textAt(r, i);
      if (!t) continue;
      if (zpTextIsTabChar(&t->header)) {
        afterTab = true;
        continue;
      }
      if (zpTextGetCodeCount(&t->header) != 1) continue;
      ichar u = zpTLGetUnichar(r, i);
      int32_t code = zpTextGetCode(&t->header);
      bool blank = (u == 0x20 || u == ZPTEXT_BLANK) && !zpTextIsTab(&t->header) &&
                   (zpTextIsBlank(&t->header) || code == 32 || code == ZPTEXT_BLANK);
      if (!blank) {
        afterTab = false;
        // Remembered for the single blank further down, which is judged differently when it
        // follows a bullet.
        lastMark = u;
        continue;
      }
      if (afterTab) continue;  // blanks after a tab are its own
      float x = 0, c = 0;
      int32_t runEnd = i;
      while (runEnd + 1 < r->count && textAt(r, runEnd + 1) && zpTextGetCode(r->chars[runEnd + 1]) == code &&
             textAt(r, runEnd + 1)->font == t->font)
        runEnd++;
      // Several equal blanks with visible text behind them. The distance to that text is measured
      // in widths of one blank: three blanks 2.5 wide that span 10 units give 4. A run no wider
      // than one blank is an ordinary space.
      if (runEnd > i && runEnd < d - 1) {
        x = zpTLGetCharX(r, runEnd + 1);
        float w = zpTextGetCodeAdvance(t, code);
        c = w > 0 ? (x - zpTLGetCharX(r, i)) / w : 0;
        if (c <= 1) {
          i = runEnd;
          continue;
        }
      } else {
        x = zpTLGetCharX(r, i + 1);
        float tg = 0, wg = 0;
        zpTLGetGapAfter(r, i, &tg, &wg);
        // For a single blank, the extra room behind it decides, and up to 0.2 is normal word
        // spacing. After a bullet mark even a normal blank may be a tab, so it gets a value just
        // large enough for three lines in a column to pass the test below.
        if (wg + tg <= 0.2f) {
          if (!icharIsBulletMark(lastMark)) continue;
          c = 0.2f + tg;
        } else {
          c = wg + tg;
        }
      }
      int32_t k = zpTLCountTabColumn(r->next, x);
      int32_t u2 = k + 1;
      // zpTLCountTabColumn started at the next line, so this one is added. With k at 2 there are
      // three lines, the fewest that make a column; two lines that happen to align do not.
      if (float(u2) * c > 0.4f && u2 > 2) {
        if (int rc = zpTLMakeTabs(r, x, u2)) return rc;
        // zpTLMakeTabs may have deleted a character, so the old indices no longer hold. The tab is
        // found again through the character at x, and i is put on it so that the loop goes on with
        // the text behind the tab.
        d = lastVisible(r);
        int32_t at = zpTLFindCharAtX(r, x);
        if (at > 0) i = at - 1;
        afterTab = false;
      } else if (runEnd > i) {
        // Skips the whole run; otherwise its remaining blanks would be tried again as shorter
        // runs.
        i = runEnd;
      }
    }
  }
  // Collapsing the leaders replaced runs of dots with tabs, so the lines have to be laid out
  // again.
  if (leaders > 0 && relayout) return zpTLReflow(line, 0, nullptr);
  return 0;
}

// ---- Trailers --------------------------------------------------------------------------------------

namespace {

// The last character of the line that is no control character; NULL when none.
ZPText* lastReal(ZPTLine* line, int32_t* index) {
  for (int32_t i = line ? line->count : 0; i-- > 0;)
    if (!zpTLIsControlChar(line, i))
      if (ZPText* t = textAt(line, i)) {
        if (index) *index = i;
        return t;
      }
  return nullptr;
}

// Every line of the page's boxes, each box's lines while they stay in it.
template <class Fn>
int forPageLines(ZPPage* page, Fn fn) {
  int32_t boxes = kMaxChainLines;
  for (ZPTextGalley* g = page ? zpPageGetGalleyList(page) : nullptr; g && boxes-- > 0; g = g->nextGalley) {
    int32_t guard = kMaxChainLines;
    // next is read after fn, so fn may take characters out of the line but not the line out of the
    // chain. The lines of the following box are reached through its own firstLine.
    for (ZPTLine* l = g->firstLine; l && l->galley == g && guard-- > 0; l = l->next)
      if (int rc = fn(l)) return rc;
  }
  return 0;
}

// The stop with the largest Pos, following the stops from 0 (bounded: stops lie beyond each other).
ZPDict* lastStop(ZPDict* para) {
  ZPDict* last = nullptr;
  float x = 0;
  for (int32_t k = 0; k < 4096; k++) {
    // Each step gains more than 0.05, so the walk moves forward and ends at the largest Pos. For a
    // paragraph without stops of its own this is the last default stop, which has neither a leader
    // nor trailers.
    ZPDict* next = zpStyleGetNextTab(para, x);
    if (!next) break;
    last = next;
    x = zpTabGetPos(next);
  }
  return last;
}

}  // namespace

// Fills the space between the line's last real character and the right edge of the box, less
// EndIndent, with leader glyphs. They form one extra object on the page that line->trailer points
// to; it is not among the line's characters. Returns 0 without adding anything when there is no
// room or the leader has no glyph.
int zpTLAddTrailer(ZPTLine* line, int32_t leader) {
  int32_t li = 0;
  ZPText* last = lastReal(line, &li);
  ZPQuad* quad = zpTLGetGalleyQuad(line);
  if (!last || !quad || !line->page || leader <= 0 || leader > 0xFFFF || !last->chars || last->chars->count == 0) return 0;
  // In the box's own frame: turned back by the angle of its bottom edge.
  double angle = std::atan2(quad->pt[3].y - quad->pt[0].y, quad->pt[3].x - quad->pt[0].x);
  double c = std::cos(-angle), s = std::sin(-angle);
  auto turnedX = [&](ZPPoint p) { return float(c * p.x - s * p.y); };
  ZPPoint end = zpCharGetEnd(&last->chars->chars[last->chars->count - 1]);
  // In a box that is not turned, with its right edge at 500, text ending at 440 and an EndIndent
  // of 10, this leaves 50.
  float e = turnedX(quad->pt[2]) - turnedX(end) - zpTLGetParaReal(line, "EndIndent");
  dvkErrorClear();
  if (!(e > 0)) return 0;
  ZPFont* font = zpFontFindSubstitute(line->page->doc, last->font, ichar(leader));
  int32_t code = font ? zpFontGetEditCharCode(font, ichar(leader)) : -1;
  dvkErrorClear();
  if (!font || code < 0) return 0;
  float w = zpTextGetAdvance(last, last->charSpacing, font, code);
  if (!(w > 0)) return 0;
  float count = e / w;
  // Checked before the conversion to an integer, which then rounds down so that the trailer stays
  // inside the space: 50 units with glyphs 4 wide give 12 glyphs, and 2 units stay empty.
  if (count < 1 || count > float(kMaxLeaderGlyphs)) return 0;
  int32_t h = int32_t(count);
  ZPText* trailer = zpVisualAsText(zpTLMakeCharLike(line, &last->header, code, font));
  if (!trailer) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPCharArray* codes = zpCharArrayCreate(line->page->visPool, size_t(h), "zptltab");
  if (!codes) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (int32_t k = 0; k < h; k++) {
    codes->chars[k].code = uint16_t(code);
    codes->chars[k].unicode = uint16_t(leader);
  }
  trailer->chars = codes;
  trailer->flags |= ZP_TEXT_TAB_TRAILERS;
  zpPageInsertVisualAfter(line->page, &last->header, &trailer->header);
  line->trailer = &trailer->header;
  // The inner call places the last character at the origin it already has, and the point it
  // returns is where the trailer begins.
  zpTextPlaceOnBaseline(trailer, zpTextPlaceOnBaseline(last, {last->matrix.e, last->matrix.f}));
  return 0;
}

// The paragraph's last stop decides whether a line gets a trailer and with which character. A
// blank leader would show nothing and is left out, as is a line with no successor in the chain.
// Existing trailers are not looked for, so zpPageRemoveTrailers has to run first when they are to
// be made anew.
int zpPageAddTrailers(ZPPage* page) {
  return forPageLines(page, [](ZPTLine* l) {
    if (!l->hasTabTrailers || !l->next) return 0;
    ZPDict* para = zpTLGetParaAttribs(l, nullptr);
    dvkErrorClear();
    ZPDict* stop = lastStop(para);
    int32_t leader = zpStyleGetTabLeader(stop);
    if (!zpStyleGetTabTrailers(stop) || leader == 0 || leader == 0x20) return 0;
    return zpTLAddTrailer(l, leader);
  });
}

// Removes trailers that are present as ordinary characters at the end of a line, so they are no
// longer part of its text. Lines with a trailer object are passed over, since that one is not
// among their characters.
int zpPageStripTrailerChars(ZPPage* page) {
  return forPageLines(page, [](ZPTLine* l) {
    if (!l->hasTabTrailers || l->trailer) return 0;
    ZPDict* para = zpTLGetParaAttribs(l, nullptr);
    dvkErrorClear();
    ZPDict* stop = zpStyleGetNextTab(para, l->left);
    while (stop && !zpStyleGetTabTrailers(stop)) stop = zpStyleGetNextTab(para, zpTabGetPos(stop));
    if (!stop) return 0;
    int32_t leader = zpStyleGetTabLeader(stop);
    int32_t i = l->count - 1;
    while (i >= 0 && zpTLIsControlChar(l, i)) i--;
    if (i >= 1 && isWhite(zpTLGetUnichar(l, i))) i--;  // one trailing blank
    ZPText* t = textAt(l, i);
    // The line does not end with the leader character, so there is nothing to strip and the line
    // keeps its flag.
    if (!t || zpTLGetUnichar(l, i) == 0 || int32_t(zpTLGetUnichar(l, i)) != leader) return 0;
    ZPFont* font = t->font;
    // Removes backwards while the character and the font match, so dots of the text in another
    // font stay. "Name....." loses the characters 8 to 4. The first character is not removed, so
    // the line does not become empty.
    while (i >= 1) {
      ZPText* c = textAt(l, i);
      if (!c || c->font != font || int32_t(zpTLGetUnichar(l, i)) != leader) break;
      if (int rc = zpTLRemoveCharAt(l, i)) return rc;
      i--;
    }
    l->hasTabTrailers = 0;
    return 0;
  });
}

int zpPageRemoveTrailers(ZPPage* page) {
  return forPageLines(page, [page](ZPTLine* l) {
    if (l->trailer) zpPageUnlinkVisual(page, l->trailer);
    // Cleared along with the unlinking, so that a further call does not unlink the same object
    // twice and zpPageStripTrailerChars no longer sees a trailer here.
    l->trailer = nullptr;
    return 0;
  });
}
