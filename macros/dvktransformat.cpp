/*
 * Turns laid-out text into tagged text for translation and sorts a paragraph's characters into
 * styles. transFormatChar compares a character with the state in f->open, openFont and openColour;
 * tags that no longer fit go to closeList and new ones to openList, and the texts are written from
 * there, ends before starts. The section stack keeps the tags nested, so closing one also closes
 * those inside it. zpTLComputeCharStyles separately builds the style table and the characters'
 * numbers in it; transFormatChar looks such numbers up in the macro state.
 */
#include "macros/dvktransformat.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "analysis/dvkmarkup.h"
#include "content/zpcolour.h"
#include "content/zptextvisual.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "document/zppagelabel.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontname.h"
#include "fonts/zpfontsearch.h"
#include "fonts/zpunicode.h"
#include "macros/dvktransmacros.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"
#include "text/zptext.h"
#include "text/zptlgalley_chain.h"
#include "text/zptline.h"
#include "text/zptlselect.h"

namespace {

double tenths(double v) { return std::trunc(v * 10) / 10; }

ZPPage* pageOf(ZPTLine* line) { return line ? line->page : nullptr; }

// Black and a character without a colour both give 0, which transFormatChar treats as needing no
// colour tag.
uint32_t colourOf(ZPVisual* character, ZPTLine* line) {
  const ZPColour* colour = zpTextGetColour(character);
  return colour ? zpColourGetRGBValue(pageOf(line), colour) & 0xFFFFFF : 0;
}

}  // namespace

bool zpTransCharBounds(ZPTLine* line, int32_t index, ZPRect* box) {
  const bool found = line && index >= 0 && index < line->count && zpTLGetCharRect(line, index, box);
  dvkErrorClear();
  return found;
}

std::string zpTransLinkOf(ZPTLine* line, int32_t index) {
  ZPPage* page = pageOf(line);
  ZPRect box{};
  if (!page || !zpTransCharBounds(line, index, &box)) return {};
  char link[100] = "";
  const int found = zpObjGetXRefIdStr(page, link, sizeof link, &box);
  dvkErrorClear();
  return found ? link : "";
}

namespace {

int32_t styleCode(ZPVisual* character, ZPFont* font) {
  const std::string name = zpTransFontName(font);
  int32_t code = font ? zpFontGetStyleCode(name.c_str(), font) : 0;
  // A character marked as fake bold counts as bold even when its font's own code does not say so.
  if (zpTextIsFakeBold(character)) code |= ZPFONT_STYLE_BOLD;
  return code;
}

int writeSection(ZPTransFormatter* f, int32_t section, bool start) {
  DVKMarkupEntry* markup = f->macros->markup ? &f->macros->markup[section] : nullptr;
  const ichar* text = markup ? (start ? markup->start : markup->end) : nullptr;
  if (!text || !*text) return 0;
  char* expanded = parseMacrosAsUTF8(f->macros, text);
  if (!expanded) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  *f->out += expanded;
  free(expanded);
  return 0;
}

}  // namespace

std::string zpTransFontName(ZPFont* font) {
  if (!font) return {};
  char name[256] = "";
  zpFontGetName(font, name, sizeof name);
  char tidied[ZPFONTNAME_SIZE] = "";
  zpFontNameTidy(font, tidied, name, nullptr, 0);
  return tidied[0] ? tidied : name;
}

double zpTransTextRise(ZPVisual* character) {
  // A laid-out character keeps its rise as a fraction of its size.
  const ZPText* t = character ? zpVisualAsText(character) : nullptr;
  return t ? double(t->rise) * double(t->fontSize) : 0;
}

int istrHasNoSurrogate(const ichar* text) {
  for (const ichar* p = text; p && *p; p++)
    if (*p >= 0xD800 && *p <= 0xDFFF) return 0;
  return 1;
}

// Raw means that the font maps the character's code to text with a surrogate unit in it (0xD800 to
// 0xDFFF); without a font, a code or a mapping the answer is 0.
int zpTextIsRawChar(ZPVisual* character) {
  ZPFont* font = zpTextGetFont(character);
  if (!font || zpTextGetCodeCount(character) <= 0) return 0;
  ichar* unicode = zpFontCodeToUnicodeStr(font, uint32_t(zpTextGetCode(character)));
  const int raw = unicode && !istrHasNoSurrogate(unicode);
  free(unicode);
  dvkErrorClear();
  return raw;
}

void transTagPush(ZPTransFormatter* f, int32_t section) {
  if (f->top + 1 < int32_t(sizeof f->stack / sizeof f->stack[0])) f->stack[++f->top] = section;
}
int32_t transTagPop(ZPTransFormatter* f) { return f->top < 0 ? -1 : f->stack[f->top--]; }
int32_t transTagTop(const ZPTransFormatter* f) { return f->top < 0 ? -1 : f->stack[f->top]; }
int32_t transTagFind(const ZPTransFormatter* f, int32_t section) {
  for (int32_t i = f->top; i >= 0; i--)
    if (f->stack[i] == section) return f->top - i;
  return -1;
}

// Pops down to the section so that the ends come out innermost first. With FONT, BOLD, ITALIC on
// the stack, closing BOLD queues ITALIC and then BOLD and leaves FONT; transFormatChar reopens
// ITALIC if the character still needs it. A section not on the stack is left alone, as popping for
// it would empty the stack.
void transTagClose(ZPTransFormatter* f, int32_t section) {
  if (transTagFind(f, section) < 0) return;
  for (int32_t popped; (popped = transTagPop(f)) >= 0;) {
    f->closeList.push_back(popped);
    if (popped == section) break;
  }
}

void transTagOpen(ZPTransFormatter* f, int32_t section) {
  // A section the configuration gives no texts writes nothing: on the stack it would only close
  // and reopen the tags opened after it.
  const DVKMarkupEntry* markup = f->macros && f->macros->markup ? &f->macros->markup[section] : nullptr;
  if (!markup || ((!markup->start || !*markup->start) && (!markup->end || !*markup->end))) return;
  transTagPush(f, section);
  f->openList.push_back(section);
}

int transTagsWriteEnds(ZPTransFormatter* f) {
  // Swapping empties the queue up front, so an error part way through does not leave ends to be
  // written twice.
  std::vector<int32_t> list;
  list.swap(f->closeList);
  for (int32_t section : list) {
    // Resetting the state is what lets transFormatChar open a tag again after it was closed merely
    // because it lay inside another.
    f->open[section] = 0;
    if (section == ZPTRANS_FONT) f->openFont = nullptr;
    if (section == ZPTRANS_COLOUR) f->openColour = 0;
    if (int rc = writeSection(f, section, false)) return rc;
  }
  return 0;
}

int transTagsWriteStarts(ZPTransFormatter* f) {
  std::vector<int32_t> list;
  list.swap(f->openList);
  for (int32_t section : list)
    if (int rc = writeSection(f, section, true)) return rc;
  return 0;
}

int transTagsCloseAll(ZPTransFormatter* f) {
  while (f->top >= 0) f->closeList.push_back(transTagPop(f));
  return transTagsWriteEnds(f);
}

// Brings the open tags in line with s->text; it writes tags, not the character itself. With space
// set, underlining alone is compared, so a space in another font or colour does not break a run.
int transFormatChar(ZPTransFormatter* f, bool space) {
  ZPTransMacroState* s = f->macros;
  ZPVisual* text = s->text;
  ZPText* t = text ? zpVisualAsText(text) : nullptr;
  if (!t) return 0;
  ZPFont* font = zpTextGetFont(text);
  const std::string name = zpTransFontName(font);
  const int32_t code = styleCode(text, font);
  const double size = zpTextGetFontSize(text), rise = zpTransTextRise(text), scale = zpTextGetHorizScale(text);
  const uint32_t colour = colourOf(text, s->textLine);
  const std::string link = zpTransLinkOf(s->textLine, s->textIndex);
  // The id is the hexadecimal part after the colon: "a:1F" gives 31. Without a colon find returns
  // npos, and npos + 1 wraps to 0, so the whole text is read.
  const uint32_t linkId = link.empty() ? 0 : uint32_t(strtoul(link.c_str() + link.find(':') + 1, nullptr, 16));
  const auto styleIt = s->styleNumbers.find(text);
  const int32_t styleNumber = styleIt == s->styleNumbers.end() ? 0 : styleIt->second;
  s->styleNumber = styleNumber;
  const bool raw = zpTextIsRawChar(text) != 0;
  const bool underlined = zpTextIsUnderlined(text) != 0;
  double* open = f->open;

  if (!space) {
    if (f->openFont && zpTransFontName(f->openFont) != name) transTagClose(f, ZPTRANS_FONT);
    if (open[ZPTRANS_BOLD] != 0 && !(code & ZPFONT_STYLE_BOLD)) transTagClose(f, ZPTRANS_BOLD);
    if (open[ZPTRANS_ITALIC] != 0 && !(code & ZPFONT_STYLE_ITALIC)) transTagClose(f, ZPTRANS_ITALIC);
    // Compared with the size at which the tag was opened, not with the previous character, so
    // small steps cannot add up: after 10, 10.05 stays inside the tag and 10.2 closes it.
    if (open[ZPTRANS_FONT_SIZE] != 0 && std::fabs(size - open[ZPTRANS_FONT_SIZE]) > 0.1) transTagClose(f, ZPTRANS_FONT_SIZE);
    if (open[ZPTRANS_HREF] != 0 && (!linkId || double(linkId) != open[ZPTRANS_HREF])) transTagClose(f, ZPTRANS_HREF);
    if (open[ZPTRANS_COLOUR] != 0 && f->openColour != colour) {
      // COLOUR_ID is opened after COLOUR and so lies inside it; it is closed first.
      transTagClose(f, ZPTRANS_COLOUR_ID);
      transTagClose(f, ZPTRANS_COLOUR);
    }
    if (open[ZPTRANS_TEXT_RISE] != 0 && std::fabs(rise - open[ZPTRANS_TEXT_RISE]) > 0.1) transTagClose(f, ZPTRANS_TEXT_RISE);
    if (open[ZPTRANS_TEXT_SCALE] != 0 && std::fabs(scale - open[ZPTRANS_TEXT_SCALE]) > 10 &&
        transTagFind(f, ZPTRANS_TEXT_SCALE) >= 0)
      transTagClose(f, ZPTRANS_TEXT_SCALE);
    // Without an open tag this finds nothing on the stack and does nothing; returning to style 0
    // closes the tag and opens none.
    if (open[ZPTRANS_CHARSTYLE_USE] != styleNumber) transTagClose(f, ZPTRANS_CHARSTYLE_USE);
    if (open[ZPTRANS_RAW_CHAR] != 0 && !raw) transTagClose(f, ZPTRANS_RAW_CHAR);
  }
  // Underlining is followed through spaces too. Closing it on a space may take inner tags with it;
  // those reopen no earlier than the next character that is not a space.
  if (open[ZPTRANS_UNDERLINE] != 0 && !underlined) transTagClose(f, ZPTRANS_UNDERLINE);
  // The ends have to be written before the tests below, which read the state that writing them
  // resets.
  if (int rc = transTagsWriteEnds(f)) return rc;

  if (!space) {
    if (font && (!f->openFont || zpTransFontName(f->openFont) != name)) {
      f->openFont = font;
      open[ZPTRANS_FONT] = 1;
      transTagOpen(f, ZPTRANS_FONT);
    }
    if (open[ZPTRANS_BOLD] == 0 && (code & ZPFONT_STYLE_BOLD)) {
      open[ZPTRANS_BOLD] = 1;
      transTagOpen(f, ZPTRANS_BOLD);
    }
    if (open[ZPTRANS_ITALIC] == 0 && (code & ZPFONT_STYLE_ITALIC)) {
      open[ZPTRANS_ITALIC] = 1;
      transTagOpen(f, ZPTRANS_ITALIC);
    }
    if (open[ZPTRANS_FONT_SIZE] == 0 && size != 0) {
      open[ZPTRANS_FONT_SIZE] = size;
      transTagOpen(f, ZPTRANS_FONT_SIZE);
    }
    if (linkId && double(linkId) != open[ZPTRANS_HREF]) {
      open[ZPTRANS_HREF] = linkId;
      transTagOpen(f, ZPTRANS_HREF);
    }
    if (open[ZPTRANS_COLOUR] == 0 && colour != 0) {
      open[ZPTRANS_COLOUR] = 1;
      f->openColour = colour;
      transTagOpen(f, ZPTRANS_COLOUR);
      int32_t fill = -1, stroke = -1;
      zpTextGetColourIndexes(text, &fill, &stroke);
      open[ZPTRANS_COLOUR_ID] = fill;
      transTagOpen(f, ZPTRANS_COLOUR_ID);
    }
    if (rise != 0 && std::fabs(rise - open[ZPTRANS_TEXT_RISE]) > 0.1) {
      open[ZPTRANS_TEXT_RISE] = rise;
      transTagOpen(f, ZPTRANS_TEXT_RISE);
    }
    // After a close the stored scale is 0, so a scale of 100 gets a tag of its own, unlike rise 0
    // or colour 0.
    if (std::fabs(scale - open[ZPTRANS_TEXT_SCALE]) > 10) {
      open[ZPTRANS_TEXT_SCALE] = scale;
      transTagOpen(f, ZPTRANS_TEXT_SCALE);
    }
    if (styleNumber != open[ZPTRANS_CHARSTYLE_USE]) {
      open[ZPTRANS_CHARSTYLE_USE] = styleNumber;
      transTagOpen(f, ZPTRANS_CHARSTYLE_USE);
    }
    if (raw && open[ZPTRANS_RAW_CHAR] == 0) {
      open[ZPTRANS_RAW_CHAR] = 1;
      transTagOpen(f, ZPTRANS_RAW_CHAR);
    }
  }
  if (open[ZPTRANS_UNDERLINE] == 0 && underlined) {
    open[ZPTRANS_UNDERLINE] = 1;
    transTagOpen(f, ZPTRANS_UNDERLINE);
  }
  return transTagsWriteStarts(f);
}

// sample and sampleLine point at the caller's objects, so the record must not be used after they
// are gone. Scale is rounded, 99.6 to 100, while size and rise are cut to tenths.
void zpCharStyleFill(ZPTransCharStyle* style, ZPVisual* character, ZPTLine* line, int32_t index) {
  *style = ZPTransCharStyle{};
  style->sample = character;
  style->sampleLine = line;
  style->sampleIndex = index;
  style->scale = int32_t(zpTextGetHorizScale(character) + 0.5);
  style->size = float(tenths(zpTextGetFontSize(character)));
  style->rise = float(tenths(zpTransTextRise(character)));
  style->colour = colourOf(character, line);
  style->font = zpTextGetFont(character);
  style->underline = zpTextIsUnderlined(character) ? 1 : 0;
  style->raw = zpTextIsRawChar(character) ? 1 : 0;
  snprintf(style->link, sizeof style->link, "%s", zpTransLinkOf(line, index).c_str());
}

// ignore leaves out font and colour, which the style walk does for spaces. Sizes 10 and 10.5 are
// equal, 10 and 10.6 are not. Because of the tolerances, a can equal b and b equal c without a
// equalling c.
bool zpCharStyleEqual(const ZPTransCharStyle* a, const ZPTransCharStyle* b, bool ignore) {
  if (!a || !b) return false;
  if (std::fabs(a->rise - b->rise) > 0.01f || a->underline != b->underline || std::abs(a->scale - b->scale) > 10 ||
      std::fabs(a->size - b->size) > 0.5f || a->raw != b->raw || strcmp(a->link, b->link) != 0)
    return false;
  if (ignore) return true;
  const bool sameFont = a->font == b->font || (a->font && b->font && zpFontCompareNames(a->font, b->font) == 0);
  return sameFont && a->colour == b->colour;
}

namespace {

// State of one walk over a paragraph: last is the style most recently matched or added, -1 before
// the first, and is kept as an index because growth of styles moves the records.
struct StyleWalk {
  std::vector<ZPTransCharStyle> styles;
  std::unordered_map<const ZPVisual*, int32_t>* numbers;
  int32_t last = -1;
  bool failed = false;

  static int visit(ZPVisual* character, ZPTLine* line, int32_t index, void* data) {
    auto* w = static_cast<StyleWalk*>(data);
    if (!zpVisualAsText(character) || zpTLIsControlChar(line, index)) return 0;
    const bool space = icharIsSpace(zpTextGetUnichar(character)) != 0;
    ZPTransCharStyle record;
    zpCharStyleFill(&record, character, line, index);
    // A space that fits the current style apart from font and colour is given 0, adds no style and
    // leaves last as it is.
    if (space && w->last >= 0 && zpCharStyleEqual(&record, &w->styles[size_t(w->last)], true)) {
      (*w->numbers)[character] = 0;
      return 0;
    }
    for (size_t i = 0; i < w->styles.size(); i++) {
      if (zpCharStyleEqual(&w->styles[i], &record, space)) {
        (*w->numbers)[character] = int32_t(i);
        w->last = int32_t(i);
        return 0;
      }
    }
    // A new style, named after the word it was first found in.
    ZPTLSelect* word = zpTLSelectWord(line, index);
    ichar* text = word ? zpTLSelectGetText(word) : nullptr;
    free(word);
    dvkErrorClear();
    size_t n = 0;
    for (; text && text[n] && n < 29; n++) record.name[n] = text[n];
    record.name[n] = 0;
    free(text);
    w->styles.push_back(record);
    w->last = int32_t(w->styles.size() - 1);
    (*w->numbers)[character] = w->last;
    return 0;
  }
};

}  // namespace

// The returned array is the caller's to release with free(), and the map holds indexes into it.
// NULL comes with count 0 when paragraph or numbers is missing, the walk stops, no style was found
// or memory runs out.
ZPTransCharStyle* zpTLComputeCharStyles(ZPTLSelect* paragraph, int32_t* count,
                                        std::unordered_map<const ZPVisual*, int32_t>* numbers) {
  *count = 0;
  if (!paragraph || !numbers) return nullptr;
  numbers->clear();
  StyleWalk walk;
  walk.numbers = numbers;
  if (zpTLSelectEnumChars(paragraph, StyleWalk::visit, &walk) || walk.styles.empty()) return nullptr;
  auto* out = static_cast<ZPTransCharStyle*>(malloc(sizeof(ZPTransCharStyle) * walk.styles.size()));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpTLComputeCharStyles");
    return nullptr;
  }
  // Copied as raw bytes, so ZPTransCharStyle must stay without members that own memory, such as
  // std::string.
  memcpy(static_cast<void*>(out), walk.styles.data(), sizeof(ZPTransCharStyle) * walk.styles.size());
  *count = int32_t(walk.styles.size());
  return out;
}
