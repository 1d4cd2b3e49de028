// Flattening formatted XML fragments into text and format records, and applying the records to a
// text selection.
#include "edit/zpformattext.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "content/zpcolour.h"
#include "edit/zptlselect.h"
#include "edit/zptlselect_attribs.h"
#include "edit/zptlselect_para.h"
#include "edit/zptlselect_set.h"
#include "edit/zptext.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfile.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "text/zptline.h"
#include "text/zptllist.h"
#include "text/zpstyle.h"
#include "runtime/dvkcolor.h"
#include "runtime/dvkmalloc.h"
#include "runtime/xml.h"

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

ZPFont* familyFont(ZPDoc* doc, const char* family) {
  ZPFont* font = nullptr;
  if (zpFontNameIsSymbolic(family, 0)) font = zpDocFindUsedFont(doc, family);
  if (!font) font = zpSystemFindFont(doc, family);
  dvkErrorClear();
  return font;
}

int notYet(const char* what) {
  DVKERR(DVK_ERR_NOT_IN_VERSION, "%s: %s", zpGStrTr("not available in this version"), what);
  return DVK_ERR_NOT_IN_VERSION;
}

// Applies one record to its sub-selection; each step only while the earlier ones succeeded.
int applyRecord(ZPDoc* doc, ZPTLSelect* sub, const ZPFormatSpec& r, float baseSize, int mode, int keepFont) {
  if (r.family[0]) {
    if (ZPFont* font = familyFont(doc, r.family)) {
      int changed = 0;
      zpTLSelectSetFontX(sub, font, 0, 0, &changed, keepFont);
      // A font that cannot be set is only traced: the text stays readable in its old font.
      if (dvkErrorGetCode()) dvkTrace(__FILE__, __LINE__, "Problem changing fonts...\n");
      dvkErrorClear();
    }
  }
  int32_t style = (r.bold ? 1 : 0) | (r.italic ? 2 : 0);
  if (style) {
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
    zpColourSetRGB(&colour, float((r.colour >> 16) & 0xFF) / 255, float((r.colour >> 8) & 0xFF) / 255,
                   float(r.colour & 0xFF) / 255);
    colour.useMark = -3;
    if (int rc = zpTLSelectSetFillColour(sub, &colour, 0)) return rc;
  }
  if (int rc = zpTLSelectSetTextRise(sub, r.rise)) return rc;
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (zpTLSelectGetStart(sub, &line, &index) && zpTLCharGetScript(zpVisualAsText(line->chars[index])) != 0)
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

}  // namespace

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
    for (int32_t guard = 0; guard < 1000000; guard++) {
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

// The font audit record, the old characters and the missing-font name serve the font audit and
// the mapping of old characters, which this version refuses (above the loop).
int zpTLSelectReplaceFromXML(ZPDoc* doc, DVKBuffer* records, ZPTLSelect* selection, void* /*fontAudit*/,
                             ZPTLCopy* /*oldChars*/, int mode, const char* /*missingFont*/, int keepFont) {
  int64_t n = records ? dvkBufferGetLength(records) / int64_t(sizeof(ZPFormatSpec)) : 0;
  // What this version cannot do is refused before anything changes.
  if (zpGetUnicodeChars()) return notYet("zpTLSelectReplaceFromXML: the font audit of Unicode characters");
  if (zpGetDoBullets()) return notYet("zpTLSelectReplaceFromXML: lists of formatted text");
  if (n == 0) return 0;
  auto* specs = reinterpret_cast<const ZPFormatSpec*>(dvkBufferGetData(records));
  EZXml* paragraph = nullptr;
  for (int64_t i = 0; i < n; i++) {
    const ZPFormatSpec& r = specs[i];
    if (std::strcmp(r.elementName, "li") == 0) return notYet("zpTLSelectReplaceFromXML: list items");
    if (std::strcmp(r.elementName, "p") == 0) {
      if (paragraph && paragraph != r.element) return notYet("zpTLSelectReplaceFromXML: several paragraphs");
      paragraph = r.element;
    }
    if (r.colourGiven && r.colourIndex != -1) return notYet("zpTLSelectReplaceFromXML: catalogue colours");
  }
  if (!doc || !selection) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLSelectReplaceFromXML: no document or selection");
    return DVK_ERR_INVALID_ARG;
  }
  float baseSize = 0;
  zpTLSelectGetCommonFontSize(selection, &baseSize);
  dvkErrorClear();
  for (int64_t i = 0; i < n; i++) {
    const ZPFormatSpec& r = specs[i];
    if (r.last < r.first) continue;
    ZPTLSelect* sub = nullptr;
    if (int rc = zpTLSelectFormatRange(selection, &r, &sub)) return rc;
    int rc = applyRecord(doc, sub, r, baseSize, mode, keepFont);
    if (!rc && std::strcmp(r.elementName, "p") == 0) {
      // A paragraph of the fragment is no list item.
      ZPTLine* line = nullptr;
      int32_t index = 0;
      if (zpTLSelectGetStart(sub, &line, &index)) rc = zpTLSetListLevel(line, nullptr, 0, 0);
    }
    free(sub);
    if (rc) return rc;
  }
  return 0;
}

int zpTLSelectMapFontChars(ZPTLSelect*, ZPTLCopy*, ZPFont*, const char*) { return dvkErrorNotInVersion(__func__); }
int zpFontUpdateUID(ZPDoc*, ZPFont*, const char*, const char*) { return dvkErrorNotInVersion(__func__); }
