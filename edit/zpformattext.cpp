// Flattening formatted XML fragments into text and format records, and applying the records to a
// text selection.
#include "edit/zpformattext.h"

#include "content/zpcolourcat.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "content/zpcolour.h"
#include "content/zpcolourcat.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "text/zptlchars.h"
#include "edit/zpreplace.h"
#include "edit/zptlcopy.h"
#include "text/zptlselect.h"
#include "edit/zptlselect_attribs.h"
#include "edit/zptlselect_para.h"
#include "edit/zptlselect_set.h"
#include "content/zptextvisual.h"
#include "text/zptyping.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontname.h"
#include "fonts/zpfontsearch.h"
#include "fonts/zprawfont.h"
#include "fonts/zpreplacedict.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfile.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "text/zptline.h"
#include "text/zptllist.h"
#include "text/zptlreflow.h"
#include "text/zptlstyle.h"
#include "text/zptext.h"
#include "text/zpstyle.h"
#include "runtime/dvkcolor.h"
#include "runtime/dvkmalloc.h"
#include "runtime/xml.h"
#include "fonts/zptypedcode.h"

namespace {

// ---- Small text helpers ------------------------------------------------------------------------

bool startsNoCase(const char* text, const char* prefix) {
  for (; *prefix; text++, prefix++)
    if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix))) return false;
  return true;
}

bool equalsNoCase(const char* a, const char* b) { return a && b && startsNoCase(a, b) && std::strlen(a) == std::strlen(b); }

bool nameIs(const EZXml* e, const char* name) { return e && e->name && std::strcmp(e->name, name) == 0; }

// The text after a property key of a style: the key must begin a property (start of the text, or
// after a separator), so that "color:" is not found inside "background-color:". NULL when absent.
const char* findProperty(const char* style, const char* key) {
  size_t n = std::strlen(key);
  for (const char* p = std::strstr(style, key); p; p = std::strstr(p + 1, key)) {
    if (p == style || std::strchr("; \t\r\n\"'{", p[-1])) return p + n;
  }
  return nullptr;
}

const char* skipSpaces(const char* p) {
  while (*p == ' ' || *p == '\t') p++;
  return p;
}

// A locale-free number at the start of the text (after spaces); false when there is none.
bool readNumber(const char* p, float* out) {
  p = skipSpaces(p);
  if (*p == '+') p++;
  const char* end = p + std::strlen(p);
  auto [stop, ec] = std::from_chars(p, end, *out);
  return ec == std::errc() && stop != p;
}

// At most size - 1 bytes of [from, stop) into out, zero-terminated, without cutting a UTF-8
// sequence in two.
void copyCut(char* out, size_t size, const char* from, const char* stop) {
  size_t n = size_t(stop - from);
  if (n > size - 1) {
    n = size - 1;
    while (n > 0 && (static_cast<unsigned char>(from[n]) & 0xC0) == 0x80) n--;
  }
  std::memcpy(out, from, n);
  out[n] = 0;
}

// Trailing spaces off a field.
void trimEnd(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) text[--n] = 0;
}

bool take(ZPFormatSpec* spec, uint32_t bit) {
  if (!(spec->pending & bit)) return false;
  spec->pending &= ~bit;
  return true;
}

struct AlignEntry {
  const char* name;
  int32_t code;
};
constexpr AlignEntry kAligns[] = {{"left", 'L'},    {"center", 'C'},     {"right", 'R'},
                                  {"justify", 'F'}, {"justifyAll", 'A'}, {"justifyRight", 'f'}};

struct RelativeEntry {
  const char* word;
  float factor;
};
// Tested in this order: a longer word never hides behind a shorter one it begins with.
constexpr RelativeEntry kRelative[] = {{"xx-small", 0.57f}, {"x-small", 0.71f}, {"small", 0.86f},  {"medium", 1.0f},
                                       {"large", 1.29f},    {"x-large", 1.71f}, {"xx-large", 2.57f}};

}  // namespace

int32_t zpAlignFromName(const char* text) {
  if (!text) return 'L';
  const AlignEntry* best = nullptr;
  for (const AlignEntry& a : kAligns)
    if (startsNoCase(text, a.name) && (!best || std::strlen(a.name) > std::strlen(best->name))) best = &a;
  return best ? best->code : 'L';
}

float zpFormatRelativeSize(const char* text) {
  if (!text) return -1;
  for (const RelativeEntry& r : kRelative)
    if (startsNoCase(text, r.word)) return r.factor;
  return -1;
}

void zpFormatSpecParseClass(ZPFormatSpec* spec, const char* classText) {
  if (!spec || !classText || spec->colourIndex != -1) return;
  const char* p = std::strstr(classText, "colid:");
  if (!p) return;
  p += 6;
  int32_t index = -1;
  auto [stop, ec] = std::from_chars(p, p + std::strlen(p), index);
  if (ec != std::errc() || stop == p || index < 0) return;
  spec->colourIndex = index;
  spec->colourGiven = 1;
}

void zpFormatSpecParseFont(ZPFormatSpec* spec, const char* font) {
  if (!spec || !font) return;
  // Up to four words: style, weight, size, family (the family runs to the first ',' or ';').
  const char* p = skipSpaces(font);
  std::string words[3];
  for (std::string& w : words) {
    const char* stop = p;
    while (*stop && *stop != ' ' && *stop != '\t' && *stop != ';') stop++;
    w.assign(p, stop);
    p = skipSpaces(stop);
    if (*p == ';') break;
  }
  if (spec->pending & ZPFORMAT_ITALIC) spec->italic = equalsNoCase(words[0].c_str(), "italic") || equalsNoCase(words[0].c_str(), "oblique");
  spec->pending &= ~uint32_t(ZPFORMAT_ITALIC);
  if (spec->pending & ZPFORMAT_BOLD) spec->bold = equalsNoCase(words[1].c_str(), "bold");
  spec->pending &= ~uint32_t(ZPFORMAT_BOLD);
  float size = 0;
  if (readNumber(words[2].c_str(), &size) && size != 0 && size > 0 && size <= 10000 && take(spec, ZPFORMAT_SIZE))
    spec->size = size;
  if (*p && *p != ';' && (spec->pending & ZPFORMAT_FAMILY)) {
    const char* stop = p;
    while (*stop && *stop != ',' && *stop != ';') stop++;
    copyCut(spec->family, sizeof spec->family, p, stop);
    trimEnd(spec->family);
    if (spec->family[0]) spec->pending &= ~uint32_t(ZPFORMAT_FAMILY);
  }
}

void zpFormatSpecParseStyle(ZPFormatSpec* spec, const char* style) {
  if (!spec || !style) return;
  const char* p = nullptr;
  if ((spec->pending & ZPFORMAT_UNDERLINE) && findProperty(style, "text-decoration: underline")) {
    spec->underline = 1;
    spec->pending &= ~uint32_t(ZPFORMAT_UNDERLINE);
  }
  float number = 0;
  if ((spec->pending & ZPFORMAT_RISE) && (p = findProperty(style, "text-rise:")) && readNumber(p, &number) &&
      std::fabs(number) <= 10000) {
    spec->rise = number;
    spec->pending &= ~uint32_t(ZPFORMAT_RISE);
  }
  if ((spec->pending & ZPFORMAT_COLOUR) && (p = findProperty(style, "color:"))) {
    spec->colour = dvkColourParseHex(skipSpaces(p));
    spec->colourGiven = 1;
    spec->pending &= ~uint32_t(ZPFORMAT_COLOUR);
    zpFormatSpecParseClass(spec, style);
  }
  if ((spec->pending & ZPFORMAT_FAMILY) && (p = findProperty(style, "font-family:"))) {
    p = skipSpaces(p);
    const char* stop = std::strchr(p, ';');
    copyCut(spec->family, sizeof spec->family, p, stop ? stop : p + std::strlen(p));
    trimEnd(spec->family);
    spec->pending &= ~uint32_t(ZPFORMAT_FAMILY);
  }
  if ((spec->pending & ZPFORMAT_SCALE) && (p = findProperty(style, "text-scale:")) && readNumber(p, &number) &&
      number > 0 && number <= 10000) {
    spec->scale = number;
    spec->pending &= ~uint32_t(ZPFORMAT_SCALE);
  }
  if ((spec->pending & ZPFORMAT_UNDERLINE) && (p = findProperty(style, "underline:")) && readNumber(p, &number)) {
    spec->underline = number != 0;
    spec->pending &= ~uint32_t(ZPFORMAT_UNDERLINE);
  }
  if ((spec->pending & ZPFORMAT_SIZE) && (p = findProperty(style, "font-size:"))) {
    p = skipSpaces(p);
    float factor = zpFormatRelativeSize(p);
    if (factor > 0) {
      spec->relativeSize = factor;
      spec->pending &= ~uint32_t(ZPFORMAT_SIZE);
    } else if (readNumber(p, &number) && number > 0 && number <= 10000) {
      // The number stops at "pt" (or any unit) by itself.
      spec->size = number;
      spec->pending &= ~uint32_t(ZPFORMAT_SIZE);
    }
  }
  if ((p = findProperty(style, "font:"))) zpFormatSpecParseFont(spec, p);
  if ((spec->pending & ZPFORMAT_LINK) && (p = findProperty(style, "link:"))) {
    p = skipSpaces(p);
    if (const char* stop = std::strchr(p, ';')) {
      copyCut(spec->link, sizeof spec->link, p, stop);
      spec->pending &= ~uint32_t(ZPFORMAT_LINK);
    }
  }
  if ((spec->pending & ZPFORMAT_ALIGN) && (p = findProperty(style, "text-align:"))) {
    spec->alignment = zpAlignFromName(skipSpaces(p));
    spec->pending &= ~uint32_t(ZPFORMAT_ALIGN);
  }
  if (std::strstr(style, "israwchars:1")) spec->rawChars = 1;
}

// ---- Flattening --------------------------------------------------------------------------------

namespace {

int32_t idOf(EZXml* e) {
  const char* id = ezxml_attribute_own(e, "id");
  int32_t value = 0;
  if (id) std::from_chars(id, id + std::strlen(id), value);
  return value;
}

struct Flatten {
  EZXml* top;             // the fragment's element: the examination of ancestors stops there
  std::string text;
  DVKBuffer* records;
  int64_t extraBytes = 0;  // continuation bytes of multi-byte sequences so far
  int rc = 0;

  void examine(ZPFormatSpec* spec, EZXml* e) {
    int32_t depth = 0;
    for (EZXml* a = e; a && depth <= ZPFORMAT_MAX_DEPTH; a = a == top ? nullptr : a->parent, depth++) {
      if (a != e && nameIs(a, "Text")) break;
      const char* name = a->name ? a->name : "";
      if (equalsNoCase(name, "strong")) {
        if (take(spec, ZPFORMAT_BOLD)) spec->bold = 1;
      } else if (std::strcmp(name, "em") == 0) {
        if (take(spec, ZPFORMAT_ITALIC)) spec->italic = 1;
      } else if (std::strcmp(name, "u") == 0) {
        if (take(spec, ZPFORMAT_UNDERLINE)) spec->underline = 1;
      } else if (std::strcmp(name, "span") == 0) {
        zpFormatSpecParseStyle(spec, ezxml_attribute_own(a, "style"));
        zpFormatSpecParseClass(spec, ezxml_attribute_own(a, "class"));
      } else if (std::strcmp(name, "ul") == 0) {
        if (spec->listLevel > 0) {
          spec->listLevel++;
          dvkTrace(__FILE__, __LINE__, "List nesting level %d\n", spec->listLevel);
        }
      } else if (std::strcmp(name, "li") == 0) {
        if (a == e) {
          zpFormatSpecParseStyle(spec, ezxml_attribute_own(a, "style"));
          spec->elementId = idOf(a);
          spec->listLevel = 1;
        }
      } else if (std::strcmp(name, "p") == 0) {
        if (spec->pending & ZPFORMAT_ALIGN) {
          zpFormatSpecParseStyle(spec, ezxml_attribute_own(a, "style"));
          spec->elementId = idOf(a);
        }
      }
    }
  }

  // Appends bytes [from, from + n) (stopping at a zero byte) for element e, with its record.
  void append(const char* from, size_t n, EZXml* e) {
    if (rc) return;
    if (nameIs(e, "P") || nameIs(e, "UL") || nameIs(e, "LI")) return;
    size_t length = strnlen(from, n);
    int64_t start = int64_t(text.size()) - extraBytes;
    int64_t characters = 0;
    for (size_t i = 0; i < length; i++)
      if ((static_cast<unsigned char>(from[i]) & 0xC0) != 0x80) characters++;
    text.append(from, length);
    extraBytes += int64_t(length) - characters;
    if (nameIs(e, "Text")) return;
    if (start > INT32_MAX - characters) {
      DVKERR(DVK_ERR_LIMIT_CHECK, "zpFormatTextFromXML: the fragment is too long");
      rc = DVK_ERR_LIMIT_CHECK;
      return;
    }
    ZPFormatSpec spec{};
    spec.pending = ZPFORMAT_ALL;
    spec.first = int32_t(start);
    spec.last = int32_t(start + characters - 1);
    spec.relativeSize = -1;
    spec.colourIndex = -1;
    spec.scale = -1;
    spec.element = e;
    if (e->name) copyCut(spec.elementName, sizeof spec.elementName, e->name, e->name + std::strlen(e->name));
    examine(&spec, e);
    if (dvkBufferAppend(records, &spec, sizeof spec) != 0) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }

  void content(EZXml* e, int depth) {
    if (rc) return;
    if (depth > ZPFORMAT_MAX_DEPTH) {
      DVKERR(DVK_ERR_LIMIT_CHECK, "zpFormatTextFromXML: elements nested deeper than %d", ZPFORMAT_MAX_DEPTH);
      rc = DVK_ERR_LIMIT_CHECK;
      return;
    }
    const char* own = e->text ? e->text : "";
    size_t ownLength = std::strlen(own);
    if (!e->child) {
      append(own, ownLength, e);
      return;
    }
    size_t previous = 0;
    for (EZXml* c = e->child; c && !rc; c = c->ordered) {
      // Offsets come from the parse; a damaged one never reaches outside the text or backwards.
      size_t at = std::min(std::max(c->offset, previous), ownLength);
      append(own + previous, at - previous, e);
      content(c, depth + 1);
      previous = at;
    }
    append(own + previous, ownLength - previous, e);
  }
};

}  // namespace

char* zpFormatTextFromXML(EZXml* element, DVKBuffer* records) {
  if (!element || !records) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpFormatTextFromXML: no element or record buffer");
    return nullptr;
  }
  Flatten f{element, {}, records};
  f.text.reserve(1024);
  f.content(element, 0);
  if (f.rc) return nullptr;
  char* out = static_cast<char*>(dvkMalloc(f.text.size() + 1, "zpFormatTextFromXML"));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "zpFormatTextFromXML");
    return nullptr;
  }
  std::memcpy(out, f.text.data(), f.text.size());
  out[f.text.size()] = 0;
  return out;
}

// ---- Applying records --------------------------------------------------------------------------

namespace {

// Steps of a walk over one chain's characters at most (a damaged chain cannot loop).
constexpr int32_t kMaxChars = 10000000;

// The fill colour a missing font's characters are shown in, so that the reader sees them.
constexpr float kMissingRed[3] = {1, 0, 0};

// The DVUID a missing font's dictionary is given: it tells it apart from a replacement.
constexpr const char* kMissingFontUid = "MissingFontTransfx";

// The text replacement records name for families whose codes are kept as they are.
constexpr const char* kIgnoreFamily = "(ignore)";

bool elementIs(const ZPFormatSpec& r, const char* name) { return std::strcmp(r.elementName, name) == 0; }
bool isParagraphRecord(const ZPFormatSpec& r) { return elementIs(r, "p") || elementIs(r, "li"); }

ZPText* textOf(ZPVisual* v) { return zpVisualAsText(v); }

// The characters of a selection with their lines, gathered first: the steps that change them lay
// lines out again, which a walk in progress must not see.
struct CharAt {
  ZPVisual* character;
  ZPTLine* line;
};
std::vector<CharAt> selectedChars(ZPTLSelect* selection) {
  std::vector<CharAt> out;
  zpTLSelectEnumChars(
      selection,
      [](ZPVisual* c, ZPTLine* l, int32_t, void* data) {
        static_cast<std::vector<CharAt>*>(data)->push_back({c, l});
        return 0;
      },
      &out);
  dvkErrorClear();
  return out;
}

// Gives t a copy of the codes (in the page's pool), the Unicode values kept beside them.
int putCodeArray(ZPTLine* line, ZPText* t, const ZPChar* codes, uint64_t n) {
  ZPPage* page = line ? zpTLGetPage(line) : nullptr;
  if (!page || !page->visPool || n == 0) return 0;
  auto* array = static_cast<ZPCharArray*>(dvkChainAlloc(page->visPool, sizeof(ZPCharArray) + n * sizeof(ZPChar)));
  if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  array->chars = reinterpret_cast<ZPChar*>(array + 1);
  array->count = array->capacity = n;
  std::memcpy(array->chars, codes, n * sizeof(ZPChar));
  t->chars = array;
  return 0;
}

// The family of a font as the replacement records name it (tidied).
std::string tidiedFamily(ZPFont* font) {
  char name[ZPFONTLIST_NAME_SIZE] = "", tidied[ZPFONTNAME_SIZE] = "", family[ZPFONTNAME_SIZE] = "";
  if (!font || !zpFontGetName(font, name, sizeof name)) return "";
  zpFontNameTidy(font, tidied, name, family, 1);
  return family[0] ? family : tidied;
}

std::string tidiedName(const char* name) {
  char tidied[ZPFONTNAME_SIZE] = "";
  if (name) zpFontNameTidy(nullptr, tidied, name, nullptr, 1);
  return tidied;
}

// The font the family of a record names: the document's used fonts first for kept codes and symbol
// families, else an installed font, else a document font of that name.
ZPFont* familyFont(ZPDoc* doc, const char* family, bool keepCodes) {
  ZPFont* font = nullptr;
  if (keepCodes || zpFontNameIsSymbolic(family, 0)) font = zpDocFindUsedFont(doc, family);
  if (!font) font = zpSystemFindFont(doc, family);
  if (!font) font = zpDocFindFont(doc, family);
  dvkErrorClear();
  return font;
}

int setOneCharFont(ZPTLine* line, ZPVisual* character, ZPFont* font, int keepCodes) {
  ZPTLSelect* one = zpTLCreateSelection(line, character, character);
  if (!one) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  dvkErrorClear();
  zpTLSelectSetFont(one, font, keepCodes, 0, nullptr);
  int rc = dvkErrorGetCode();
  free(one);
  return rc;
}

// The colour of a record: a catalogue entry or 0xRRGGBB. 0 with *found false when the catalogue
// has no such entry.
int recordColour(ZPDoc* doc, const ZPFormatSpec& r, ZPColour* colour, bool* found) {
  *found = false;
  if (r.colourIndex != -1) {
    *found = zpDocGetCatalogueColour(colour, doc, r.colourIndex) != 0;
    return 0;
  }
  *colour = ZPColour{};
  zpColourSetRGB(colour, float((r.colour >> 16) & 0xFF) / 255, float((r.colour >> 8) & 0xFF) / 255,
                 float(r.colour & 0xFF) / 255);
  colour->useMark = -3;
  *found = true;
  return 0;
}

struct Applier {
  ZPDoc* doc;
  ZPTLSelect* selection;
  ZPTLCopy* oldChars;
  int mode;
  int keepFont;
  float baseSize = 0;
  EZXml* paragraph = nullptr;  // the element of the paragraph the text is in
  int32_t insertedMarks = 0;

  // Step 6: the record's font, the old characters' codes where they fit it.
  void applyFont(ZPTLSelect* sub, const char* family, bool keepCodes) {
    ZPFont* font = familyFont(doc, family, keepCodes);
    if (!font) return;
    zpTLSelectMapFontChars(sub, oldChars, font, family);
    dvkErrorClear();
    int changed = 0;
    zpTLSelectSetFontX(sub, font, keepCodes ? 1 : 0, 0, &changed, keepFont);
    // A font that cannot be set is only traced: the text stays readable in its old font.
    if (dvkErrorGetCode()) dvkTrace(__FILE__, __LINE__, "Problem changing fonts...\n");
    dvkErrorClear();
    zpDocNoteReplacementFont(doc, font, nullptr);
  }

  // Steps 6 to 9 for one sub-selection; each only while the earlier ones succeeded.
  int applyRecord(ZPTLSelect* sub, const ZPFormatSpec& r, const char* family, bool keepCodes, bool replaced) {
    if (family[0]) applyFont(sub, family, keepCodes);
    int32_t style = (r.bold ? 1 : 0) | (r.italic ? 2 : 0);
    // A replaced family is a font of its own: the weight the fragment asks for was the old one's.
    if (style && !replaced) {
      int ok = 1;
      if (int rc = zpTLSelectApplyStyle(doc, sub, style, style, &ok)) return rc;
      if (!ok && mode != 1) {
        ichar* text = zpTLSelectGetText(sub);
        const char* weight = style == 3 ? "BoldItalic" : style == 1 ? "Bold" : "Italic";
        DVKERR(DVK_ERR_DOES_NOT_EXIST, zpGStrTr("Font weight: %s for '%s'"), weight, text ? istrPrintable(text) : "");
        free(text);
        return DVK_ERR_DOES_NOT_EXIST;
      }
    }
    if (r.colourGiven) {
      ZPColour colour{};
      bool found = false;
      if (int rc = recordColour(doc, r, &colour, &found)) return rc;
      dvkErrorClear();
      if (found)
        if (int rc = zpTLSelectSetFillColour(sub, &colour, 0)) return rc;
    }
    if (int rc = zpTLSelectSetTextRise(sub, r.rise)) return rc;
    ZPTLine* line = nullptr;
    int32_t index = 0;
    if (zpTLSelectGetStart(sub, &line, &index) && zpTLCharGetScript(textOf(line->chars[index])) != 0)
      if (int rc = zpTLSelectSetSuperScriptKey(sub, 0)) return rc;
    if (r.scale != -1)
      if (int rc = zpTLSelectSetHorizScale(sub, r.scale)) return rc;
    if (int rc = zpTLSelectSetDecorationSlot(sub, 0, r.underline)) return rc;
    if (r.relativeSize != -1 && baseSize > 0)
      if (int rc = zpTLSelectSetFontSize(sub, std::trunc(r.relativeSize * baseSize + 0.5f))) return rc;
    if (r.size != 0)
      if (int rc = zpTLSelectSetFontSize(sub, r.size)) return rc;
    if (r.link[0]) {
      ZPString* target = zpStringCreate(zpDocFile(doc)->pool, r.link, std::strlen(r.link));
      if (!target) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      ZPObj value;
      zpObjSetString(target, &value);
      if (int rc = zpTLSelectSetCharKey(sub, "HREF", &value)) return rc;
    }
    if (r.alignment) {
      ZPObj name;
      zpObjSetName(zpStyleAlignToName(uint8_t(r.alignment)), &name);
      if (int rc = zpTLSelectSetParaAttr(sub, "TextAlign", &name, 1)) return rc;
    }
    return 0;
  }

  // Step 10: a p or li record starts a paragraph of its own and sets its list level.
  int applyParagraph(ZPTLSelect* sub, const ZPFormatSpec& r) {
    ZPTLine* line = nullptr;
    int32_t index = 0;
    if (!zpTLSelectGetStart(sub, &line, &index)) return 0;
    if (index > 0 && r.element != paragraph) {
      if (int rc = zpTLInsertChar(line, index, ZPTL_PARA_MARK, nullptr, 0, nullptr, nullptr)) return rc;
      if (int rc = splitChainAtMarks(line)) return rc;
      insertedMarks++;
      paragraph = r.element;
      if (!zpTLSelectGetStart(sub, &line, &index)) return 0;
    } else if (elementIs(r, "li")) {
      ZPTLine* pl = line;
      int32_t pi = index;
      if (zpTLGotoPrevChar(&pl, &pi) && zpTLGetUnichar(pl, pi) == ZPTL_LINE_BREAK)
        if (int rc = zpTLAppendChar(pl, ZPTL_PARA_MARK)) return rc;
    }
    ZPTLine* paraLine = line;
    ZPDict* attribs = zpTLGetParaAttribs(line, nullptr);
    if (!attribs) {
      ZPTLine* el = nullptr;
      int32_t ei = 0;
      if (zpTLSelectGetEndChar(sub, &el, &ei)) {
        paraLine = el;
        attribs = zpTLGetParaAttribs(el, nullptr);
      }
    }
    dvkErrorClear();
    int32_t level = elementIs(r, "li") ? (r.listLevel > 1 ? r.listLevel - 1 : r.listLevel) : 0;
    zpTLSetListLevel(paraLine, attribs, 2, level);
    return dvkErrorGetCode();
  }

  // Step 10 at the position of an empty record of a paragraph element other than the remembered
  // one; nothing when no character stands there (the end of the text).
  int startParagraphAt(const ZPFormatSpec& r) {
    if (r.element == paragraph) return 0;
    ZPFormatSpec one = r;
    one.last = one.first;
    ZPTLSelect* sub = nullptr;
    if (zpTLSelectFormatRange(selection, &one, &sub) != 0) {
      dvkErrorClear();
      return 0;
    }
    int rc = applyParagraph(sub, r);
    free(sub);
    return rc;
  }

  static int splitChainAtMarks(ZPTLine* line) {
    int32_t guard = 0;
    for (ZPTLine* l = zpTLGetFirstLine(line); l && guard < kMaxChars; l = l->next, guard++)
      if (int rc = zpTLSplitAtParaMarks(l)) return rc;
    return 0;
  }

  // Step 1: the paragraphs of the selection leave their lists and are split at inner marks.
  int leaveLists() {
    std::vector<ZPTLine*> lines;
    for (const CharAt& c : selectedChars(selection)) {
      ZPText* t = textOf(c.character);
      if (t && zpTextGetCode(c.character) == ZPTL_PARA_MARK && (lines.empty() || lines.back() != c.line))
        lines.push_back(c.line);
    }
    for (ZPTLine* l : lines) {
      ZPDict* attribs = zpTLGetParaAttribs(l, nullptr);
      if (attribs && zpTLSetListLevel(l, attribs, 0, 0) == 1)
        for (const char* key : {"TextIndent", "StartIndent", "EndIndent"})
          if (int rc = zpTLSetParaRealAttr(l, key, 0)) return rc;
      dvkErrorClear();
    }
    ZPTLine* line = nullptr;
    int32_t index = 0;
    return zpTLSelectGetStart(selection, &line, &index) ? splitChainAtMarks(line) : 0;
  }

  // Step 2: alignments lay out whole paragraphs, so the chain is reflowed first; the start
  // character is kept in the document's mark slot, which the reflow keeps up to date.
  int reflowFirst() {
    ZPTLine* line = nullptr;
    int32_t index = 0;
    if (!zpTLSelectGetStart(selection, &line, &index)) return 0;
    const int32_t length = selection->length;
    int32_t keptIndex = 0;
    ZPVisual* kept = zpDocGetEditChar(doc, &keptIndex);
    zpDocSetEditChar(doc, line->chars[index], 0);
    int rc = zpTLReflow(line, 0, nullptr);
    int32_t markIndex = 0;
    ZPVisual* start = zpDocGetEditChar(doc, &markIndex);
    zpDocSetEditChar(doc, kept, keptIndex);
    if (rc) return rc;
    ZPText* t = textOf(start);
    if (t && t->line) {
      int32_t at = 0;
      if (ZPTLine* l = zpTLFindCharLine(t->line, start, &at)) zpTLSelectSetByCount(selection, l, at, length);
    }
    return 0;
  }
};

using AuditContext = ZPFontAuditArgs;

bool codeMissing(const AuditContext& a, ZPText* t, ichar u) {
  if (zpReplaceDictSubstituteAll(a.doc)) {
    std::string family = tidiedFamily(t->font);
    bool replaced = !family.empty() && zpReplaceDictGetFontName(a.doc, family.c_str(), nullptr);
    dvkErrorClear();
    if (replaced) return true;
  }
  // The program is read on first use: the check needs it.
  zpFontGetRawFont(t->font, nullptr);
  bool missing = zpFontCheckChar(t->font, u, nullptr, nullptr, 0) != 0;
  dvkErrorClear();
  return missing;
}

void remapInto(ZPText* t, ZPFont* font) {
  zpCharArrayRemapCodes(t->chars, font);
  t->flags = uint16_t(t->flags & ~ZPTEXT_UNICODE);
}

// The font for a code the character's own font lacks: the family's replacement, else the missing
// font. NULL with the error when neither loads; *missingFont tells which was found.
ZPFont* fallbackFont(const AuditContext& a, ZPText* t, bool* isMissingFont) {
  *isMissingFont = false;
  std::string family = tidiedFamily(t->font);
  char uid[ZPREPLACE_UID_SIZE] = "";
  const char* replacement = family.empty() ? nullptr : zpReplaceDictGetFontName(a.doc, family.c_str(), uid);
  dvkErrorClear();
  if (replacement) {
    if (ZPFont* font = zpFontListLoadFont(nullptr, 0, a.doc, replacement, 1)) {
      zpFontUpdateUID(a.doc, font, family.c_str(), uid);
      dvkErrorClear();
      return font;
    }
    dvkErrorClear();
  }
  std::string name = a.missingFont && *a.missingFont ? a.missingFont : "";
  if (name.empty()) {
    // The document's default font stands in when no missing font is named.
    if (ZPFont* fallback = zpDocGetDefaultFont(a.doc)) {
      char own[ZPFONTLIST_NAME_SIZE] = "";
      if (zpFontGetName(fallback, own, sizeof own)) name = own;
    }
    dvkErrorClear();
  }
  std::string tidied = tidiedName(name.c_str());
  ZPFont* font = tidied.empty() ? nullptr : zpFontListLoadFont(nullptr, 0, a.doc, tidied.c_str(), 1);
  if (!font) {
    int rc = dvkErrorCodeOr(DVK_ERR_DOES_NOT_EXIST);
    DVKERR(rc, "Unable to locate MissingFont: %s", tidied.c_str());
    return nullptr;
  }
  dvkErrorClear();
  if (font->dict)
    if (ZPString* uidText = zpStringCreate(zpDocFile(a.doc)->pool, kMissingFontUid, std::strlen(kMissingFontUid)))
      zpDictPutString(font->dict, "DVUID", uidText);
  *isMissingFont = true;
  return font;
}

int auditFull(const AuditContext& a, ZPTLine* line, ZPVisual* character) {
  ZPText* t = textOf(character);
  uint64_t n = t->chars ? t->chars->count : 0;
  for (uint64_t i = 0; i < n && (t->flags & ZPTEXT_UNICODE); i++) {
    const ichar u = t->chars->chars[i].code;
    if (!codeMissing(a, t, u)) {
      remapInto(t, t->font);
      break;
    }
    if (a.rawChars) {
      // Raw characters hold the font's own codes: the code itself is looked for in the font.
      const int32_t candidates[] = {int32_t(u), -1};
      const int32_t code = zpFontLookupChar(t->font, candidates, u);
      if (code >= 0) {
        t->chars->chars[i].code = uint16_t(code);
        t->flags = uint16_t(t->flags & ~ZPTEXT_UNICODE);
        break;
      }
    }
    dvkErrorClear();
    if (u == u' ') {
      ZPChar blank = t->chars->chars[i];
      blank.code = blank.unicode = ZPTL_BLANK;
      if (int rc = putCodeArray(line, t, &blank, 1)) return rc;
      t->flags = uint16_t(t->flags & ~ZPTEXT_UNICODE);
      break;
    }
    const std::string family = tidiedFamily(t->font);
    bool missingFont = false;
    ZPFont* font = fallbackFont(a, t, &missingFont);
    if (!font) return dvkErrorCodeOr(DVK_ERR_DOES_NOT_EXIST);
    if (setOneCharFont(line, character, font, 1) != 0) {
      dvkTrace(__FILE__, __LINE__, "Problem changing fonts...\n");
      dvkErrorClear();
      break;
    }
    if (!missingFont) {
      // The replacement shows the character: its codes become the replacement's.
      t->flags = uint16_t(t->flags | ZPTEXT_UNICODE);
      remapInto(t, font);
      uint16_t code = t->chars && t->chars->count ? t->chars->chars[0].code : 0;
      zpReplaceDictRecordUse(a.doc, family.c_str(), &code, 1);
      dvkErrorClear();
      break;
    }
    // Shown in red in the missing font, still holding its Unicode values for a later fix.
    t->flags = uint16_t(t->flags | ZPTEXT_UNICODE);
    t->renderMode = uint8_t(t->renderMode & ~ZPTEXT_RENDER_MODE_MASK);
    ZPColour red{};
    zpColourSetRGB(&red, kMissingRed[0], kMissingRed[1], kMissingRed[2]);
    red.useMark = -3;
    ZPTLSelect* one = zpTLCreateSelection(line, character, character);
    if (!one) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    int rc = zpTLSelectSetFillColour(one, &red, 0);
    free(one);
    if (rc) return rc;
    break;
  }
  return 0;
}

int auditShort(const AuditContext& a, ZPTLine* line, ZPVisual* character) {
  ZPText* t = textOf(character);
  if (a.keepFont) {
    const ichar u = t->chars && t->chars->count ? t->chars->chars[0].code : 0;
    ZPFont* other = a.missingFont && *a.missingFont ? zpDocFindFont(a.doc, a.missingFont) : nullptr;
    dvkErrorClear();
    if (other) {
      zpFontGetRawFont(t->font, nullptr);
      zpFontGetRawFont(other, nullptr);
    }
    if (u && other && zpFontCheckChar(t->font, u, nullptr, nullptr, 0) != 0) {
      int width = 0;
      if (zpFontCheckChar(other, u, nullptr, &width, 0) == 0 && width)
        if (setOneCharFont(line, character, other, 1) != 0) dvkTrace(__FILE__, __LINE__, "Problem changing fonts...\n");
    }
    dvkErrorClear();
  } else {
    zpCharArrayRemapCodes(t->chars, t->font);
  }
  t->flags = uint16_t(t->flags & ~ZPTEXT_UNICODE);
  return 0;
}

int fontAudit(ZPTLSelect* selection, AuditContext& a) {
  for (const CharAt& c : selectedChars(selection))
    if (int rc = zpTLFontAuditChar(c.character, c.line, 0, &a)) return rc;
  return 0;
}

}  // namespace

int zpTLFontAuditChar(ZPVisual* character, ZPTLine* line, int32_t, void* data) {
  auto* a = static_cast<ZPFontAuditArgs*>(data);
  ZPText* t = textOf(character);
  if (!a || !a->doc || !t || !t->font || !(t->flags & ZPTEXT_UNICODE) || !t->chars) return 0;
  return a->mode == 1 ? auditFull(*a, line, character) : auditShort(*a, line, character);
}

int zpTLSelectFormatRange(ZPTLSelect* selection, const ZPFormatSpec* spec, ZPTLSelect** out) {
  if (out) *out = nullptr;
  ZPTLine* line = nullptr;
  int32_t index = 0;
  auto failed = [] {
    DVKERR(DVK_ERR_SYSTEM, "%s", zpGStrTr("Applying format to tokenised replace failed"));
    return int(DVK_ERR_SYSTEM);
  };
  if (!spec || !out || spec->first < 0 || spec->last < spec->first || !zpTLSelectGetStart(selection, &line, &index))
    return failed();
  // Steps over characters that are not list labels: the flattened text never held the labels.
  auto step = [](ZPTLine** l, int32_t* i) {
    for (int32_t guard = 0; guard < kMaxChars; guard++) {
      if (!zpTLGotoNextChar(l, i)) return false;
      ZPText* t = zpVisualAsText((*l)->chars[*i]);
      if (!t || !(t->flags & ZPTEXT_LIST_LABEL)) return true;
    }
    return false;
  };
  ZPText* t = zpVisualAsText(line->chars[index]);
  if (t && (t->flags & ZPTEXT_LIST_LABEL) && !step(&line, &index)) return failed();
  for (int32_t k = 0; k < spec->first; k++)
    if (!step(&line, &index)) return failed();
  ZPTLine* endLine = line;
  int32_t endIndex = index;
  for (int32_t k = spec->first; k < spec->last; k++)
    if (!step(&endLine, &endIndex)) return failed();
  *out = zpTLSelectRange(line, index, endLine, endIndex);
  return *out ? 0 : failed();
}

int zpTLSelectReplaceFromXML(ZPDoc* doc, DVKBuffer* records, ZPTLSelect* selection, void* /*fontAudit*/,
                             ZPTLCopy* oldChars, int mode, const char* missingFont, int keepFont) {
  int64_t n = records ? dvkBufferGetLength(records) / int64_t(sizeof(ZPFormatSpec)) : 0;
  if (!doc || !selection) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLSelectReplaceFromXML: no document or selection");
    return DVK_ERR_INVALID_ARG;
  }
  auto* specs = reinterpret_cast<const ZPFormatSpec*>(dvkBufferGetData(records));
  AuditContext audit{doc, mode, missingFont, n > 0 ? specs[0].rawChars : 0, keepFont};
  if (n == 0 && zpTypingOptions().unicodeChars) return fontAudit(selection, audit);
  Applier applier{doc, selection, oldChars, mode, keepFont};
  if (zpGetDoBullets())
    if (int rc = applier.leaveLists()) return rc;
  if (n == 0) return 0;
  for (int64_t i = 0; i < n; i++)
    if (specs[i].alignment) {
      if (int rc = applier.reflowFirst()) return rc;
      break;
    }
  zpTLSelectGetCommonFontSize(selection, &applier.baseSize);
  dvkErrorClear();
  for (int64_t i = 0; i < n; i++) {
    ZPFormatSpec r = specs[i];
    char family[sizeof r.family];
    std::memcpy(family, r.family, sizeof family);
    family[sizeof family - 1] = 0;
    bool keepCodes = false, replaced = false;
    if (family[0]) {
      const char* replacement = zpReplaceDictLookup(doc, family, nullptr, 0);
      dvkErrorClear();
      if (replacement && std::strcmp(replacement, kIgnoreFamily) == 0) {
        keepCodes = true;
      } else if (replacement) {
        copyCut(family, sizeof family, replacement, replacement + std::strlen(replacement));
        replaced = true;
      }
    }
    if (r.last >= r.first) {
      if (r.first > INT32_MAX - applier.insertedMarks || r.last > INT32_MAX - applier.insertedMarks) {
        DVKERR(DVK_ERR_LIMIT_CHECK, "zpTLSelectReplaceFromXML: a range runs past the text");
        return DVK_ERR_LIMIT_CHECK;
      }
      r.first += applier.insertedMarks;
      r.last += applier.insertedMarks;
    }
    if ((r.last < r.first || !applier.paragraph) && isParagraphRecord(r)) {
      // A paragraph element whose text begins with a child element has only empty records of its
      // own: the first of them still starts its paragraph (and list) at its place.
      if (r.last < r.first && applier.paragraph)
        if (int rc = applier.startParagraphAt(r)) return rc;
      applier.paragraph = r.element;
    }
    if (r.last < r.first) continue;
    ZPTLSelect* sub = nullptr;
    if (int rc = zpTLSelectFormatRange(selection, &r, &sub)) return rc;
    int rc = applier.applyRecord(sub, r, family, keepCodes, replaced);
    if (!rc && isParagraphRecord(r)) rc = applier.applyParagraph(sub, r);
    free(sub);
    if (rc) return rc;
  }
  return zpTypingOptions().unicodeChars ? fontAudit(selection, audit) : 0;
}

int zpTLSelectMapFontChars(ZPTLSelect* selection, ZPTLCopy* oldChars, ZPFont* font, const char* family) {
  if (!selection || !oldChars || !font) return 0;
  const bool symbolic = zpFontNameIsSymbolic(family ? family : "", 0) != 0;
  const int32_t count = std::max<int32_t>(0, oldChars->count);
  for (const CharAt& c : selectedChars(selection)) {
    ZPText* t = textOf(c.character);
    if (!t || !t->chars || t->chars->count == 0) continue;
    const uint16_t code = t->chars->chars[0].code;
    const ichar u = (t->flags & ZPTEXT_UNICODE) ? code : zpTextGetUnichar(c.character);
    for (int32_t i = 0; i < count; i++) {
      ZPText* old = oldChars->entries[i];
      if (!old || old->font != font || !old->chars || old->chars->count == 0) continue;
      bool same = symbolic ? old->chars->chars[0].code == code : zpTextGetUnichar(&old->header) == u;
      if (!same) continue;
      // The old character's codes show the same character in this font: the new one takes them.
      if (int rc = zpTLSelectSaveSnapshots(selection, 2)) return rc;
      if (int rc = putCodeArray(c.line, t, old->chars->chars, old->chars->count)) return rc;
      t->font = font;
      t->flags = uint16_t(t->flags & ~ZPTEXT_UNICODE);
      zpTLSetChanged(c.line);
      return 0;
    }
  }
  return 0;
}

void zpCharArrayRemapCodes(ZPCharArray* codes, ZPFont* font) {
  if (!codes || !codes->chars) return;
  uint64_t kept = 0;
  for (uint64_t i = 0; i < codes->count; i++) {
    ZPChar c = codes->chars[i];
    const ichar u = c.code;
    if (u != 0 && u != ZPTL_BLANK) {
      int32_t code = zpFontGetEditCharCode(font, u);
      dvkErrorClear();
      if (code >= 0) {
        c.code = uint16_t(code);
        c.unicode = u;
      } else if (u < 0x20 && u != 0x09 && u != 0x0D) {
        dvkTrace(__FILE__, __LINE__, "Ignoring unmappable char %d in dst font\n", int(u));
        continue;
      }
    }
    codes->chars[kept++] = c;
  }
  codes->count = kept;
}
