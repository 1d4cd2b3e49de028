// Lists: level styles of kind Bullet, list levels of paragraphs and their labels.
#include "text/zptllist.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "content/zpcolour.h"
#include "content/zpform.h"
#include "content/zpvisual.h"
#include "document/zpdocundo.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontsearch.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zpstyle.h"
#include "text/zptext.h"
#include "text/zptlgalley.h"
#include "text/zptline_detect.h"
#include "text/zptlreflow.h"
#include "text/zptline.h"
#include "text/zptlstyle.h"
#include "text/zptltab.h"
#include "text/zptlchars.h"
#include "fonts/zptypedcode.h"
#include "content/zpdisplaylist.h"

namespace {

constexpr ichar kBullet = 0x2022;
// Chains are made by the editor, but a damaged one must not keep a walk going for ever.
constexpr int32_t kMaxLines = 1 << 20;

ZPDoc* docOf(ZPTLine* line) { return line && line->page ? line->page->doc : nullptr; }

uint32_t galleyIdOf(ZPTLine* line) { return line && line->galley ? line->galley->galleyId : 0; }

ZPArray* levelArray(ZPDoc* doc) {
  ZPArray* levels = doc ? zpDocGetNamedStyles(doc, zpNameIntern("Bullet")) : nullptr;
  dvkErrorClear();
  return levels;
}

ZPDict* levelAt(ZPArray* levels, int32_t i) {
  ZPObj* item = levels ? zpArrayGet(levels, i) : nullptr;
  return item ? zpDocGetDict(levels->doc, item) : nullptr;
}

ZPText* textAt(ZPTLine* line, int32_t i) {
  return line && i >= 0 && i < line->count ? zpVisualAsText(line->chars[i]) : nullptr;
}

bool isControlText(const ZPText* t) { return t && zpFontIsSpecial(t->font); }

bool isLabel(const ZPText* t) { return t && (t->flags & ZPTEXT_LIST_LABEL); }

// An indent stored as an integer when it is whole, as the default levels are.
int putNumber(ZPDict* dict, const char* key, float x) {
  float r = std::round(x);
  return std::fabs(x - r) < 1e-4f ? zpStyleSetInt(dict, key, int32_t(r)) : zpStyleSetReal(dict, key, x);
}

// The first level, from the bullet of the default font.
ZPDict* makeFirstLevel(ZPDoc* doc) {
  const char* fontName = zpGetDefaultFont();
  ZPFont* font = zpFontFindSubstituteX(doc, nullptr, fontName, kBullet);
  dvkErrorClear();
  if (!font) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "No bullet found in default font (%s)", fontName ? fontName : "");
    return nullptr;
  }
  ZPDict* level = zpDocNewNamedStyle(doc, zpNameIntern("Bullet"));
  if (!level || zpStyleSetInt(level, "StartIndent", 36) || zpStyleSetInt(level, "TextIndent", -18) ||
      zpStyleSetFont(level, font) || zpStyleSetReal(level, "FontSize", 1) || zpStyleSetInt(level, "Char", kBullet))
    return nullptr;
  return level;
}

// A copy of the last level, one hanging indent further in.
ZPDict* makeNextLevel(ZPDoc* doc, ZPDict* last) {
  ZPDict* level = zpDocNewNamedStyle(doc, zpNameIntern("Bullet"));
  if (!level) return nullptr;
  int32_t guard = 0;
  for (ZPDictEntry* e = zpDictFirstEntry(last); e && guard < 4096; e = zpDictNextEntry(e), guard++) {
    if (!strcmp(e->key, "Name") || !strcmp(e->key, "Type")) continue;
    if (int rc = zpDictPut(level, zpNameIntern(e->key), &e->value)) {
      DVKERR(rc, "zpDocGetListLevelStyle: cannot copy a level");
      return nullptr;
    }
  }
  float start = zpStyleGetReal(last, "StartIndent");
  float indent = zpStyleGetReal(last, "TextIndent");
  float tab = float(zpStyleGetInt(last, "TabPos"));
  if (tab == 0) tab = start;
  if (putNumber(level, "StartIndent", start - indent) || zpStyleSetInt(level, "TabPos", int32_t(std::lround(tab - indent))))
    return nullptr;
  return level;
}

// The level-th dict (from 1) for the galley; made when missing and asked to.
ZPDict* findLevel(ZPDoc* doc, int32_t level, uint32_t galleyId, bool make) {
  if (!doc || level <= 0) return nullptr;
  ZPArray* levels = levelArray(doc);
  if (galleyId)
    if (ZPDict* own = zpDocFindListLevelByGID(levels, level - 1, galleyId)) return own;
  // Levels are made one at a time; a file cannot ask for more than a person could indent.
  if (level > 256) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "zpDocGetListLevelStyle: level %d", level);
    return nullptr;
  }
  while (make && zpArrayGetCount(levels) < level) {
    int32_t n = zpArrayGetCount(levels);
    ZPDict* made = n == 0 ? makeFirstLevel(doc) : makeNextLevel(doc, levelAt(levels, n - 1));
    if (!made) return nullptr;
    if (int rc = zpDocAddNamedStyle(zpNameIntern("Bullet"), made)) {
      DVKERR(rc, "zpDocGetListLevelStyle: cannot add a level");
      return nullptr;
    }
    levels = levelArray(doc);
    if (zpArrayGetCount(levels) <= n) return nullptr;
  }
  return levelAt(levels, level - 1);
}

// The paragraph's own dict, so that tab stops are never written into a shared named style.
ZPDict* ownParaDict(ZPTLine* line) {
  ZPDict* dict = zpTLGetParaAttribs(line, nullptr);
  if (dict && !zpStyleHasParent(dict)) {
    ZPDict* own = zpStyleDeriveFromPara(dict);
    if (!own || zpTLSetParaAttribs(line, own) != 0) return nullptr;
    dict = own;
  }
  return dict;
}

int setParaReal(ZPTLine* line, const char* key, float x) {
  ZPObj value;
  return zpTLSetParaAttr(line, key, zpObjSetReal(x, &value));
}

int setParaInt(ZPTLine* line, const char* key, int32_t n) {
  ZPObj value;
  return zpTLSetParaAttr(line, key, zpObjSetInt(n, &value));
}

// The glyph the bullet was drawn with, kept as the level's AP form: a copy of the character is
// written into a form XObject of its own, so that the label keeps its look whatever the level's
// font. The copy and its form leave the page again; the form's name goes into scratch resources
// only, so the page gains no entry. 0 or an error code.
int captureGlyph(ZPPage* page, ZPText* bullet, ZPDict* level) {
  ZPDoc* doc = page ? page->doc : nullptr;
  if (!doc || !bullet) return 0;
  ZPVisual* copy = zpVisualCopy(page, page->visPool, &bullet->header, 1, 0);
  ZPDict* scratch = copy ? zpDictCreate(doc) : nullptr;
  if (!scratch) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  zpPageAddVisual(page, copy);
  ZPVisual* form = zpFormCreateFromVisuals(doc, page, scratch, copy, copy, nullptr, 0);
  if (!form) {
    int rc = dvkErrorCodeOr(DVK_ERR_INTERNAL);
    zpPageUnlinkVisual(page, copy);
    return rc;
  }
  zpPageUnlinkVisual(page, form);
  ZPStream* stream = reinterpret_cast<ZPFormGroup*>(form)->stream;
  ZPObj ref;
  return stream && stream->dict ? zpDictPut(level, zpNameIntern("AP"), zpObjSetRef(stream->dict->id, &ref))
                                : DVK_ERR_INTERNAL;
}

// The captured glyph of a level, when it has one that reads back: its character record.
bool appearanceOf(ZPDoc* doc, ZPDict* level, ZPText* out) {
  ZPChar entry{};
  if (zpDocGetBulletAppearance(doc, level, &out->header, &entry) != 1) {
    dvkErrorClear();
    return false;
  }
  // Only a glyph that reads back as the level's character stands for it.
  const int32_t wanted = zpStyleGetIntDef(level, "Char", kBullet);
  return out->font && int32_t(zpFontCodeToUnicode(out->font, entry.code)) == wanted;
}



float sizeOf(const ZPText* t) { return t ? zpTextGetFontSize(&t->header) : 0; }

// Whether the paragraph's label is the one the level asks for: a bullet of the label font (or with
// the level's raw code) followed by a tab, both flagged.
bool labelIsCurrent(ZPTLine* first, ZPFont* font, ichar c, int32_t raw) {
  ZPText* bullet = textAt(first, 0);
  ZPText* tab = textAt(first, 1);
  if (!isLabel(bullet) || !isLabel(tab) || !zpTextIsTabChar(&tab->header)) return false;
  if (zpFontCompareNames(bullet->font, font) != 0) return false;
  int32_t code = zpTextGetCode(&bullet->header);
  return zpTLGetUnichar(first, 0) == c || (raw && code == raw);
}

// captured: the level's glyph as its appearance reads back, NULL when it has none.
void dressLabel(ZPTLine* first, ZPDict* level, ZPFont* font, ichar c, const ZPText* captured) {
  ZPText* label = textAt(first, 0);
  if (!label || !label->chars || label->chars->count < 1) return;
  if (captured && captured->chars && captured->chars->count > 0) {
    // The captured glyph as it was drawn.
    label->rise = captured->rise;
    label->renderMode = captured->renderMode;
    label->font = captured->font;
    label->chars->chars[0].code = captured->chars->chars[0].code;
    label->chars->chars[0].unicode = captured->chars->chars[0].unicode;
    // The code is the glyph's code in its font now, read as the captured character reads.
    label->flags = uint16_t((label->flags & ~ZPTEXT_UNICODE) | (captured->flags & ZPTEXT_UNICODE));
    label->fillColour = captured->fillColour;
    label->strokeColour = captured->strokeColour;
    zpTLSetChanged(first);
    return;
  }
  int32_t raw = zpStyleGetInt(level, "Raw");
  int32_t code = raw ? raw : zpFontGetEditCharCode(font, c);
  dvkErrorClear();
  if (code < 0) code = c;
  label->rise = zpStyleGetReal(level, "TextRise");
  label->font = font;
  label->chars->chars[0].code = uint16_t(code);
  label->chars->chars[0].unicode = uint16_t(code);
  zpTextSetRenderMode(&label->header, 0);
  if (ZPObj* col = zpDictGet(level, "Col", ZPOBJ_INT)) {
    zpColourSetRGBValue(&label->fillColour, uint32_t(col->payload.i) & 0xFFFFFF);
    dvkTrace(__FILE__, __LINE__, "Using col: %04x for '%s'", unsigned(col->payload.i), "bullet");
  }
  dvkErrorClear();
  zpTLSetChanged(first);
}

}  // namespace

// ---- Level styles ------------------------------------------------------------------------------

int32_t zpDocCountListLevels(ZPDoc* doc) { return zpArrayGetCount(levelArray(doc)); }

ZPDict* zpDocGetListLevelStyle(ZPDoc* doc, int32_t level, uint32_t galleyId) {
  return findLevel(doc, level, galleyId, true);
}

ZPDict* zpDocFindListLevelByGID(ZPArray* levels, int32_t index, uint32_t galleyId) {
  if (index < 0) return nullptr;
  for (int32_t i = 0, n = zpArrayGetCount(levels); i < n; i++) {
    ZPDict* level = levelAt(levels, i);
    if (level && uint32_t(zpStyleGetInt(level, "GID")) == galleyId && index-- == 0) return level;
  }
  return nullptr;
}

int32_t zpDocGetListLevelOf(ZPDoc* doc, ZPDict* level, ZPTLine* line) {
  if (!level) return 1;
  uint32_t id = galleyIdOf(line);
  for (int32_t v = 1, n = zpDocCountListLevels(doc); v <= n; v++)
    if (findLevel(doc, v, id, false) == level) return v;
  return 0;
}

float zpDocListIndentDelta(ZPDoc* doc, int32_t a, int32_t b) {
  return zpStyleGetReal(findLevel(doc, b, 0, false), "StartIndent") -
         zpStyleGetReal(findLevel(doc, a, 0, false), "StartIndent");
}

int32_t zpDocDedupListLevels(ZPDoc* doc) {
  ZPArray* levels = levelArray(doc);
  int32_t removed = 0;
  for (int32_t i = zpArrayGetCount(levels) - 1; i > 0; i--) {
    ZPDict* prev = levelAt(levels, i - 1);
    ZPDict* cur = levelAt(levels, i);
    if (prev && cur && zpStyleMatches(prev, cur) && zpArrayDelete(levels, i) == 0) removed++;
  }
  return removed;
}

void zpDocSortListLevels(ZPDoc* doc) {
  ZPArray* levels = levelArray(doc);
  int32_t n = zpArrayGetCount(levels);
  std::vector<std::pair<float, ZPObj>> items;
  for (int32_t i = 0; i < n; i++)
    items.emplace_back(zpStyleGetReal(levelAt(levels, i), "StartIndent"), *zpArrayGet(levels, i));
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (int32_t i = 0; i < n; i++) zpArraySet(levels, i, &items[size_t(i)].second);
}

int zpDocGetBulletAppearance(ZPDoc* doc, ZPDict* level, ZPVisual* outVisual, ZPChar* outEntry) {
  ZPObj* ap = level ? zpDictGet(level, "AP", ZPOBJ_STREAM) : nullptr;
  dvkErrorClear();
  if (!doc || !ap || !ap->payload.stream || !ap->payload.stream->dict) return 0;
  ZPStream* stream = ap->payload.stream;
  // The form is read on a page that is loaded, against the form's own resources.
  ZPPage* page = nullptr;
  for (int32_t i = 0, n = zpDocGetPageCount(doc); i < n && !page; i++)
    if (ZPPage* p = zpDocGetLoadedPage(doc, i); p && p->parsed) page = p;
  if (!page) return 0;
  ZPObj* resources = zpDictGet(stream->dict, "Resources", ZPOBJ_DICT);
  dvkErrorClear();
  ZPDict* pageResources = page->resources;
  if (resources) page->resources = resources->payload.dict;
  ZPMatrix identity{1, 0, 0, 1, 0, 0};
  ZPVisual* chain = zpPageParseStreamToVisuals(page, stream, page->visPool, &identity, nullptr);
  page->resources = pageResources;
  ZPText* glyph = nullptr;
  for (ZPVisual* v = chain; v && !glyph; v = zpVisualWalkNext(v)) glyph = zpVisualAsText(v);
  if (!glyph || !glyph->chars || glyph->chars->count < 1) {
    if (!dvkErrorGetCode()) DVKERR(DVK_ERR_INVALID_DATA, "The list level's captured bullet holds no character");
    return 0;
  }
  // The caller's record takes a copy of the character (outVisual has room for a text visual).
  if (outVisual) memcpy(outVisual, glyph, sizeof(ZPText));
  if (outEntry) *outEntry = glyph->chars->chars[0];
  return 1;
}

// ---- Labels ------------------------------------------------------------------------------------

int zpTextIsListLabel(const ZPVisual* character) { return isLabel(zpVisualAsText(const_cast<ZPVisual*>(character))); }

int zpTLParaHasOwnTabs(ZPTLine* line) {
  ZPObj* tabs = zpTLGetParaAttr(line, "Tabs");
  ZPArray* array = tabs && tabs->kind == ZPOBJ_ARRAY ? tabs->payload.array : nullptr;
  for (int32_t i = 0, n = zpArrayGetCount(array); i < n; i++) {
    ZPObj* item = zpArrayGet(array, i);
    ZPDict* tab = item ? zpDocGetDict(array->doc, item) : nullptr;
    if (tab && zpStyleGetTabInheritsFID(tab) == 0) return 1;
  }
  dvkErrorClear();
  return 0;
}

int zpTLRemoveListLabels(ZPTLine* line, ZPDict* style, int32_t mode) {
  ZPTLine* l = zpTLGetParaFirstLine(line);
  int32_t i = mode == 2 ? 2 : 0;
  for (int32_t lines = 0; l && lines < kMaxLines; l = zpTLGetNextLine(l), i = 0, lines++) {
    bool ended = false;
    while (i < l->count) {
      ZPText* t = textAt(l, i);
      if (isControlText(t) && zpTextGetCode(&t->header) == ZPTL_PARA_MARK) {
        ended = true;
        break;
      }
      if (!isLabel(t)) {
        i++;
        continue;
      }
      if (int rc = zpTLDropChar(l, i)) return rc;
    }
    if (ended) break;
  }
  if (mode == 1 && style) zpStyleRemoveTab(style, zpStyleGetBulletTab(style));
  return 0;
}

int zpTLInsertListLabel(ZPTLine* line, ZPDict* style, int32_t type, int32_t level) {
  // A type without a level (a damaged or half-made style) shows no label.
  if (!line || line->count == 0 || type == 0 || level <= 0) return 0;
  ZPDict* p = zpDocGetListLevelStyle(docOf(line), level, galleyIdOf(line));
  if (!p) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  // The label font: the captured glyph's when it reads back (read once for the whole label),
  // else the level's own.
  ZPText captured{};
  const bool hasGlyph = appearanceOf(docOf(line), p, &captured);
  ZPFont* font = hasGlyph ? captured.font : zpStyleGetFont(p);
  if (!font) return 0;
  float f = zpStyleGetReal(p, "FontSize");
  if (f <= 0) f = 1;
  ichar c = ichar(zpStyleGetIntDef(p, "Char", kBullet));
  ZPTLine* first = zpTLGetParaFirstLine(line);
  if (!first || first->count == 0) return 0;

  // A label of another level (or font) is taken off and made again.
  if (isLabel(textAt(first, 0)) && !labelIsCurrent(first, font, c, type == 2 ? zpStyleGetInt(p, "Raw") : 0))
    if (int rc = zpTLRemoveListLabels(first, style, 0)) return rc;

  if (!isLabel(textAt(first, 0))) {
    ZPText* t;
    for (int32_t n = first->count; n > 0 && (t = textAt(first, 0)) && !isControlText(t) && icharIsSpace(zpTLGetUnichar(first, 0)); n--)
      if (int rc = zpTLDeleteChar(first, 0)) return rc;
    t = textAt(first, 0);
    if (t && !isControlText(t) && zpTLGetUnichar(first, 0) == c && zpFontCompareNames(t->font, font) == 0) {
      // A typed bullet: the label stands in for it and the space after it.
      if (int rc = zpTLDeleteChar(first, 0)) return rc;
      for (int32_t n = first->count; n > 1 && first->count > 1; n--) {
        ZPText* s = textAt(first, 0);
        if (!s || isControlText(s) || !icharIsSpace(zpTLGetUnichar(first, 0))) break;
        if (int rc = zpTLDeleteChar(first, 0)) return rc;
      }
    }
    ZPText* former = textAt(first, 0);
    if (!former) return 0;
    float x = sizeOf(former);
    if (isControlText(former)) {
      float stored = zpStyleGetReal(p, "FSze");
      if (stored > 0) x = stored;
    }
    ZPDict* attribs = former->textAttribs;
    if (int rc = zpTLInsertChar(first, 0, ZPTL_TAB, font, x, nullptr, nullptr)) return rc;
    if (int rc = zpTLInsertChar(first, 0, c, font, x * f, nullptr, nullptr)) return rc;
    for (int32_t i = 0; i < 2; i++) {
      ZPText* made = textAt(first, i);
      if (!made) continue;
      made->flags = uint16_t(made->flags | ZPTEXT_LIST_LABEL);
      made->textAttribs = attribs;
      made->decorations = nullptr;
    }
  }
  if (type == 2) dressLabel(first, p, font, c, hasGlyph ? &captured : nullptr);
  return zpTLRemoveListLabels(first, style, 2);
}

int zpTLApplyListLabel(ZPTLine* line, ZPDict* style) {
  if (!line) return 0;
  if (!style) style = zpTLGetParaAttribs(line, nullptr);
  int32_t type = zpStyleGetInt(style, "ListType");
  if (type == 0) return zpTLRemoveListLabels(line, style, 1);
  return zpTLInsertListLabel(line, style, type, zpStyleGetInt(style, "ListLevel"));
}

int zpTLChainApplyListLabels(ZPTLine* line) {
  ZPTLine* first = zpTLGetFirstLine(line);
  if (!first || !zpGetDoBullets() || zpTLParaHasOwnTabs(line)) return 0;
  if (zpDocCountListLevels(docOf(first)) == 0) return 0;
  int32_t paras = 0;
  for (ZPTLine* para = first; para && paras < kMaxLines; para = zpTLGetNextPara(para), paras++) {
    if (!para->needsReflow) continue;
    ZPDict* style = zpTLGetParaAttribs(para, nullptr);
    if (zpTLGetParaAttr(para, "ListType")) {
      if (int rc = zpTLApplyListLabel(para, style)) return rc;
    } else if (isLabel(textAt(zpTLGetParaFirstLine(para), 0))) {
      // A label whose list attributes went (an undo gives the paragraph its old dict back).
      if (int rc = zpTLRemoveListLabels(para, style, 0)) return rc;
    }
  }
  dvkErrorClear();
  return 0;
}

int zpTLSetListLevel(ZPTLine* line, ZPDict* style, int32_t type, int32_t level) {
  dvkErrorClear();
  if (!style) return 1;
  if (level == zpStyleGetInt(style, "ListLevel")) return 0;
  if (!zpGetDoBullets()) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "Enable 'Do Bullets' to use bullets");
    return 0;
  }
  if (zpTLParaHasOwnTabs(line)) return 0;
  if (type == 0) level = 0;
  if (level == 0) type = 0;
  if (level == -1) {
    ZPDict* detected = zpTLGetDetectedBulletStyle(line);
    // A bullet that is there but cannot be made a level yet must not take the paragraph out of its list.
    if (!detected && dvkErrorGetCode() == DVK_ERR_NOT_IN_VERSION) return 0;
    level = detected ? zpDocGetListLevelOf(docOf(line), detected, line) : 0;
    dvkErrorClear();
    if (level == 0) type = 0;
    if (level == zpStyleGetInt(style, "ListLevel")) return 0;
  }
  ZPDict* q = nullptr;
  if (level > 0) {
    q = zpDocGetListLevelStyle(docOf(line), level, galleyIdOf(line));
    if (!q) return 0;
  }
  float start = zpStyleGetReal(q, "StartIndent");
  if (setParaReal(line, "StartIndent", start) || setParaReal(line, "TextIndent", zpStyleGetReal(q, "TextIndent")))
    return 0;
  ZPDict* own = ownParaDict(line);
  if (!own) return 0;
  zpStyleRemoveTab(own, zpStyleGetBulletTab(own));
  if (level > 0) {
    int32_t tab = zpStyleGetInt(q, "TabPos");
    if (!zpStyleAddBulletTab(own, tab ? float(tab) : start)) return 0;
  }
  if (zpDocUndoSaveListLevel(line, zpStyleGetInt(own, "ListLevel"), zpStyleGetInt(own, "ListType")) ||
      setParaInt(line, "ListType", type) || setParaInt(line, "ListLevel", level))
    return 0;
  if (level > 0 && zpTLInsertListLabel(line, zpTLGetParaAttribs(line, nullptr), type, level) != 0) return 0;
  dvkErrorClear();
  return 1;
}

// ---- Recognising typed bullets ---------------------------------------------------------------------

namespace {

bool isDingbatFont(ZPFont* font) {
  char name[256] = {};
  if (!font || zpFontGetName(font, name, sizeof name) == 0) return false;
  for (char* p = name; *p; p++) *p = char(icharToLower(ichar(static_cast<unsigned char>(*p))));
  return strstr(name, "dingbats") != nullptr;
}

// The index of a bullet at the line's start: the first character outside the control font that is
// not white space, when it is U+2022 or a dingbat followed by a character of another font; -1.
int32_t findTypedBullet(ZPTLine* line) {
  for (int32_t i = 0; line && i < line->count; i++) {
    ZPText* t = textAt(line, i);
    if (!t || isControlText(t)) continue;
    if (isLabel(t)) return -1;
    if (icharIsSpace(zpTLGetUnichar(line, i))) continue;
    if (zpTLGetUnichar(line, i) == kBullet) return i;
    ZPText* next = textAt(line, i + 1);
    if (isDingbatFont(t->font) && next && next->font != t->font && zpFontCompareNames(next->font, t->font) != 0) return i;
    return -1;
  }
  return -1;
}

}  // namespace

ZPDict* zpTLDetectBullet(ZPTLine* line) {
  int32_t i = findTypedBullet(line);
  return i < 0 ? nullptr : zpTLMakeBulletStyle(i, line);
}

ZPDict* zpTLGetDetectedBulletStyle(ZPTLine* line) { return zpTLDetectBullet(zpTLGetParaFirstLine(line)); }

namespace {

// Where a character starts on the page.
ZPPoint startOf(const ZPText* t) {
  for (uint64_t i = 0; t->chars && i < t->chars->count; i++)
    if (!zpCharIsUnset(&t->chars->chars[i])) return zpCharGetStart(&t->chars->chars[i]);
  return ZPPoint{t->matrix.e, t->matrix.f};
}

float galleyLeft(ZPTLine* line) { return line && line->galley ? line->galley->group.header.bbox.left : 0; }

bool endsPara(ZPTLine* line) { return zpTLEndsWithParaMark(line) != 0; }

// The first character after index that is neither white space nor a control character; -1.
int32_t textAfter(ZPTLine* line, int32_t index) {
  for (int32_t i = index + 1; line && i < line->count; i++) {
    ZPText* t = textAt(line, i);
    if (t && !isControlText(t) && !icharIsSpace(zpTLGetUnichar(line, i))) return i;
  }
  return -1;
}

// Ends the paragraph before the line, as the bullet shows one starts here; both paragraphs have
// their alignment (and the line's its indents) worked out again. 0 or an error code.
int startParaAt(ZPTLine* line) {
  ZPTLine* prev = line->prev;
  if (!prev || endsPara(prev)) return 0;
  if (int rc = zpTLBreakParaAfter(prev)) return rc;
  if (int rc = zpTLDetectAlign(zpTLGetParaFirstLine(prev))) return rc;
  if (int rc = zpTLDetectAlign(line)) return rc;
  return zpTLDetectIndents(line);
}

}  // namespace

ZPDict* zpTLMakeBulletStyle(int32_t index, ZPTLine* line) {
  ZPDoc* doc = docOf(line);
  ZPText* s = textAt(line, index);
  int32_t ni = textAfter(line, index);
  // A bullet with nothing after it makes no level.
  if (!doc || !s || ni < 0) return nullptr;
  ZPText* n = textAt(line, ni);
  ZPDict* style = zpDocNewNamedStyle(doc, zpNameIntern("Bullet"));
  if (!style) return nullptr;
  if (startParaAt(line)) return nullptr;

  const float xs = startOf(s).x, xn = startOf(n).x, x0 = line->count ? startOf(textAt(line, 0)).x : xs;
  const float g = galleyLeft(line);
  const float indent = zpTLGetParaReal(line, "TextIndent"), start = zpTLGetParaReal(line, "StartIndent");
  float levelStart, levelIndent;
  if (std::lround(indent) != 0) {
    levelIndent = indent + xs - x0;
    levelStart = start;
  } else {
    levelStart = std::round(xn) - g;
    levelIndent = std::round(xs) - std::round(xn);
  }
  const float nSize = sizeOf(n);
  const ZPColour* colour = zpTextGetColour(&s->header);
  const uint32_t rgb = colour ? zpColourGetRGBValue(line->page, colour) & 0xFFFFFF : 0;
  dvkErrorClear();
  if (zpStyleSetReal(style, "StartIndent", levelStart) || zpStyleSetReal(style, "TextIndent", levelIndent) ||
      zpStyleSetInt(style, "TabPos", int32_t(xn - g + 0.5f)) || zpStyleSetInt(style, "TabAbs", int32_t(xn + 0.5f)) ||
      zpStyleSetFont(style, s->font) || zpStyleSetReal(style, "FontSize", nSize > 0 ? sizeOf(s) / nSize : 1) ||
      zpStyleSetReal(style, "FSze", nSize) || zpStyleSetReal(style, "TextRise", s->rise) ||
      zpStyleSetInt(style, "Char", int32_t(zpTLGetUnichar(line, index))) ||
      zpStyleSetInt(style, "Raw", zpTextGetCode(&s->header)) || zpStyleSetInt(style, "GID", int32_t(galleyIdOf(line))) ||
      zpStyleSetInt(style, "Col", int32_t(rgb)))
    return nullptr;
  if (ZPDict* same = zpDocFindBulletStyle(doc, style)) return same;
  if (int rc = zpDocAddNamedStyle(zpNameIntern("Bullet"), style)) {
    DVKERR(rc, "zpTLMakeBulletStyle: cannot add a level");
    return nullptr;
  }
  if (int rc = captureGlyph(line->page, s, style)) {
    DVKERR(rc, "zpTLMakeBulletStyle: cannot capture the bullet");
    return nullptr;
  }
  zpDocSortListLevels(doc);
  return style;
}

int zpTLDetectLists(ZPTLine* line) {
  ZPTLine* first = zpTLGetFirstLine(line);
  if (!first || !zpGetDoBullets()) return 0;
  ZPDoc* doc = docOf(first);
  zpDocDedupListLevels(doc);
  // All bullets first: recognising one may end the paragraph above it, and a paragraph made a
  // list item before that break would hand its list attributes to the next item's half.
  std::vector<std::pair<ZPTLine*, ZPDict*>> items;
  int32_t steps = 0;
  for (ZPTLine* q = first; q && steps < kMaxLines; q = q->next, steps++) {
    dvkErrorClear();
    if (ZPDict* r = zpTLDetectBullet(q))
      items.emplace_back(q, r);
    else if (int rc = dvkErrorGetCode())
      return rc;
  }
  bool made = false;
  for (auto [q, r] : items) {
    ZPTLine* n = q->next;
    if (endsPara(q) && n && n->count > 0 && !isLabel(textAt(n, 0)) && findTypedBullet(n) < 0) {
      // A following paragraph set at the item's indent, without a first-line indent of its own,
      // continues the item after a line break.
      float a = zpTLGetParaReal(n, "StartIndent"), b = zpTLGetParaReal(n, "TextIndent");
      if (b < 1.5f && std::fabs(a - zpStyleGetReal(r, "StartIndent")) < 1.5f) {
        float end = zpTLGetParaReal(n, "EndIndent");
        if (end < zpTLGetParaReal(q, "EndIndent"))
          if (int rc = setParaReal(q, "EndIndent", end)) return rc;
        ZPDict* s = zpTLGetParaAttribs(q, nullptr);
        if (int rc = zpTLRemoveCharAt(q, q->count - 1)) return rc;
        if (int rc = zpTLSetEndMark(q, ZPTL_LINE_BREAK)) return rc;
        if (int rc = zpTLSetParaAttribs(n, s)) return rc;
      }
    }
    if (ZPTLine* prev = q->prev; prev && prev->count > 0 && !endsPara(prev)) {
      if (int rc = zpTLBreakParaAfter(prev)) return rc;
      dvkErrorClear();
      zpTLComputeSpaceAfter(prev, nullptr);
      if (int rc = dvkErrorGetCode()) return rc;
    }
    dvkErrorClear();
    if (zpTLSetListLevel(q, zpTLGetParaAttribs(q, nullptr), 2, -1) == 1)
      made = true;
    else if (int rc = dvkErrorGetCode())
      return rc;
    if (int rc = setParaReal(q, "EndIndent", zpTLGetParaReal(q, "EndIndent") - 1)) return rc;
  }
  dvkErrorClear();
  return made ? zpTLReflow(first, 0, nullptr) : 0;
}
