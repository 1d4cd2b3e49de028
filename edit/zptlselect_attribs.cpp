// Reading the character attributes of a text selection: common fonts, sizes, styles, spacing,
// colours, private keys and the fonts in use.
#include "edit/zptlselect_attribs.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "content/zpcolour.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "document/zppage.h"
#include "text/zptlchars.h"
#include "content/zptextvisual.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontname.h"
#include "fonts/zpfontsearch.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/fontname.h"
#include "runtime/ichar.h"
#include "text/zpstyle.h"
#include "text/zptext.h"
#include "text/zptldecorate.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptlstyle.h"

namespace {

// Walks the selected characters; fn(text, line, index) answers true to stop.
template <typename Fn>
void walk(ZPTLSelect* s, Fn fn) {
  // The lambda captures nothing, so it can pass as a plain function pointer; the real callback
  // travels through data. Visuals that are not text are passed over. The walk's result is dropped,
  // so callers bring their findings out through captured variables.
  auto step = [](ZPVisual* c, ZPTLine* l, int32_t i, void* data) -> int {
    ZPText* t = zpVisualAsText(c);
    return t && (*static_cast<Fn*>(data))(t, l, i) ? 1 : 0;
  };
  zpTLSelectEnumChars(s, step, &fn);
}

// Answers NULL when there is no selection, when its start cannot be found or when the index lies
// outside the line. The line is handed out only once the position has proved valid.
ZPText* startOf(ZPTLSelect* s, ZPTLine** lineOut = nullptr) {
  ZPTLine* l = nullptr;
  int32_t i = 0;
  if (!s || !zpTLSelectGetStart(s, &l, &i) || !l || i < 0 || i >= l->count) return nullptr;
  if (lineOut) *lineOut = l;
  return zpVisualAsText(l->chars[i]);
}

// A mark is known by its control font and not by its code, which is why callers that care about
// one kind of mark also ask for the code.
bool isMark(const ZPText* t) { return zpFontIsSpecial(t->font) != 0; }
bool isLabel(const ZPText* t) { return (t->flags & ZPTEXT_LIST_LABEL) != 0; }
// Marks and list labels do not carry the formatting of the running text, so most comparisons below
// leave them out.
bool skipped(const ZPText* t) { return isMark(t) || isLabel(t); }
// Narrower than isMark: a tab or a blank marker is a mark but does not break the line.
bool isBreakMark(ZPText* t) {
  if (!isMark(t)) return false;
  int32_t code = zpTextGetCode(&t->header);
  return code == ZPTL_PARA_MARK || code == ZPTL_LINE_BREAK;
}

// The font of the paragraph style of the line's paragraph; NULL without attributes.
ZPFont* paraFont(ZPTLine* line) {
  ZPDict* attribs = zpTLGetParaAttribs(line, nullptr);
  return attribs ? zpStyleGetFont(attribs) : nullptr;
}

std::string tidyName(ZPFont* font, std::string* raw = nullptr) {
  char name[100], tidy[ZPFONTNAME_SIZE];
  zpFontGetName(font, name, sizeof name);
  tidy[0] = 0;
  zpFontNameTidy(font, tidy, name, nullptr, 0);
  if (raw) *raw = name;
  return tidy;
}

// Spacing in thousandths of the character's text size.
float thousandths(float spacing, const ZPText* t) { return t->fontSize != 0 ? spacing * 1000 / t->fontSize : 0; }

// Records just the code with an empty message; the callers report the disagreement through their
// own return value.
void mismatch(int code) { dvkErrorSet(__FILE__, __LINE__, code, "%s", ""); }

void noSelection() { DVKERR(DVK_ERR_TYPE_CHECK, "No Text Selection"); }

}  // namespace

// Size and font are judged in two separate walks, so a selection in one size but two fonts still
// reports its size while the font comes back NULL. The start character is the reference for both.
ZPFont* zpTLSelectGetCommonFontSize(ZPTLSelect* s, float* size) {
  ZPTLine* line = nullptr;
  ZPText* start = startOf(s, &line);
  if (!start) {
    if (size) *size = -1;
    return nullptr;
  }
  float reference = zpTextGetShownSize(start);
  bool sizesAgree = true;
  walk(s, [&](ZPText* t, ZPTLine*, int32_t) {
    // Sizes within 0.05 count as equal: 12 and 12.04 agree, 12 and 12.1 do not.
    if (skipped(t) || std::fabs(zpTextGetShownSize(t) - reference) < 0.05f) return false;
    sizesAgree = false;
    mismatch(DVK_ERR_MISMATCH);
    return true;
  });
  if (size) *size = sizesAgree ? reference : -1;
  bool fontsAgree = true;
  walk(s, [&](ZPText* t, ZPTLine*, int32_t) {
    // Fonts are compared as records here, so two records with the same name still differ;
    // zpTLSelectGetCommonFontName compares names instead.
    if (skipped(t) || t->font == start->font) return false;
    fontsAgree = false;
    mismatch(DVK_ERR_MISMATCH);
    return true;
  });
  if (!fontsAgree) return nullptr;
  // A mark's own font is the control font, which is of no use to the caller, so the paragraph
  // style's font stands in when there is one.
  if (isMark(start))
    if (ZPFont* f = paraFont(line)) return f;
  return start->font;
}

// Names are compared in their tidied form, so separate font records can agree, but the answer is
// made from the raw name. The caller frees it. NULL stands for a missing start, differing names or
// no memory.
char* zpTLSelectGetCommonFontName(ZPTLSelect* s, int* isParagraphFont) {
  ZPTLine* line = nullptr;
  ZPText* start = startOf(s, &line);
  if (isParagraphFont) *isParagraphFont = 0;
  if (!start) return nullptr;
  ZPFont* font = start->font;
  if (isMark(start)) {
    if (isParagraphFont) *isParagraphFont = 1;
    if (ZPFont* f = paraFont(line)) font = f;
  }
  std::string raw;
  std::string reference = tidyName(font, &raw);
  bool agree = true;
  walk(s, [&](ZPText* t, ZPTLine*, int32_t) {
    if (skipped(t)) return false;
    std::string theirRaw;
    std::string theirs = tidyName(t->font, &theirRaw);
    // The editor's placeholder font stands for whatever the characters really use.
    if (reference == "EditControl") {
      // The first real character replaces the placeholder as the reference, and the following ones
      // are compared with it.
      reference = theirs, raw = theirRaw;
      return false;
    }
    if (theirs == reference) return false;
    agree = false;
    mismatch(DVK_ERR_MISMATCH);
    return true;
  });
  if (!agree) return nullptr;
  // The raw name comes from a buffer of 100 bytes, so it fits in these 101 with its closing zero.
  auto* out = static_cast<char*>(dvkCalloc(101, "zpTLSelectGetCommonFontName"));
  if (!out) return nullptr;
  const char* bare = dvkFontNameSkipSubset(raw.c_str());
  snprintf(out, 101, "%s", bare ? bare : raw.c_str());
  return out;
}

int zpTextIsBold(ZPVisual* v) {
  ZPText* t = zpVisualAsText(v);
  if (!t || skipped(t)) return 0;
  // Bold that is imitated in drawing does not show in the font's style code, so it has to be asked
  // for first.
  if (t->fakeBold) return 1;
  int32_t code = zpFontGetStyleCode(nullptr, t->font);
  return code == ZPFONT_STYLE_BOLD || code == ZPFONT_STYLE_BOLD_ITALIC ? 1 : 0;
}

int zpTextIsItalic(ZPVisual* v) {
  ZPText* t = zpVisualAsText(v);
  if (!t || skipped(t)) return 0;
  int32_t code = zpFontGetStyleCode(nullptr, t->font);
  return code == ZPFONT_STYLE_ITALIC || code == ZPFONT_STYLE_BOLD_ITALIC ? 1 : 0;
}

// The last character that is neither mark nor label decides, so this is no test for a common
// style: regular followed by bold answers 1, bold followed by regular answers 0. With no such
// character the answer is 0.
int zpTLSelectIsBold(ZPTLSelect* s) {
  ZPText* last = nullptr;
  walk(s, [&](ZPText* t, ZPTLine*, int32_t) {
    if (!skipped(t)) last = t;
    return false;
  });
  return last ? zpTextIsBold(&last->header) : 0;
}

// As for bold, the end of the selection decides and mixed text is not reported.
int zpTLSelectIsItalic(ZPTLSelect* s) {
  ZPText* last = nullptr;
  walk(s, [&](ZPText* t, ZPTLine*, int32_t) {
    if (!isMark(t)) last = t;
    return false;
  });
  return last ? zpTextIsItalic(&last->header) : 0;
}

int32_t zpTLSelectGetCommonStyle(ZPTLSelect* s) {
  // -1 means that no character has been seen yet. It has to be told apart from 0, which is what
  // differing styles give, and it becomes 0 before the bits are tested.
  int32_t common = -1;
  walk(s, [&](ZPText* t, ZPTLine*, int32_t) {
    if (skipped(t)) return false;
    int32_t code = zpFontGetStyleCode(nullptr, t->font);
    if (common < 0) common = code;
    if (code == common) return false;
    common = 0;
    return true;
  });
  if (common < 0) common = 0;
  // The codes compared above come from the fonts alone, so imitated bold is added here.
  if (!(common & ZPFONT_STYLE_BOLD) && zpTLSelectIsBold(s)) common |= ZPFONT_STYLE_BOLD;
  return common;
}

int zpTLSelectHasDecoration(ZPTLSelect* s, int slot) {
  ZPText* start = startOf(s);
  // Without a decoration record on the start character nothing can be on throughout, so the walk
  // is spared.
  if (!start || !start->decorations) return 0;
  bool all = true;
  walk(s, [&](ZPText* t, ZPTLine*, int32_t) {
    if (skipped(t) || zpTDIsOn(static_cast<const ZPTextDecoration*>(t->decorations), slot)) return false;
    all = false;
    return true;
  });
  return all ? 1 : 0;
}

namespace {

// Character and word spacing share this code; the member pointer picks the field. Marks and labels
// are compared too, unlike in the statistics below.
int commonRoundedSpacing(ZPTLSelect* s, float* value, float ZPText::*field) {
  ZPText* start = startOf(s);
  if (!start) return 0;
  // Rounding to whole thousandths hides small differences: at size 12 a spacing of 0.6 gives 50,
  // and 0.601 gives about 50.08, which is 50 as well. Both sides are whole numbers, so the exact
  // comparison below is sound.
  double reference = std::round(double(thousandths(start->*field, start)));
  bool agree = true;
  walk(s, [&](ZPText* t, ZPTLine*, int32_t) {
    if (std::round(double(thousandths(t->*field, t))) == reference) return false;
    agree = false;
    mismatch(DVK_ERR_CANCEL);
    return true;
  });
  if (!agree) return 0;
  if (value) *value = float(reference);
  return 1;
}

}  // namespace

int zpTLSelectGetCharSpacing(ZPTLSelect* s, float* value) { return commonRoundedSpacing(s, value, &ZPText::charSpacing); }

int zpTLSelectGetWordSpacing(ZPTLSelect* s, float* value) { return commonRoundedSpacing(s, value, &ZPText::wordSpacing); }

// The deviations are means of the absolute distances from the mean, not standard deviations:
// spacings of 10, 20 and 30 have the mean 20 and the deviation 20 / 3, about 6.67. They are worked
// out only when both deviation outputs are given.
int zpTLSelectGetSpacingStats(ZPTLSelect* s, float* meanChar, float* meanWord, float* devChar, float* devWord) {
  std::vector<double> cs, ws;
  walk(s, [&](ZPText* t, ZPTLine*, int32_t) {
    if (!skipped(t)) cs.push_back(thousandths(t->charSpacing, t)), ws.push_back(thousandths(t->wordSpacing, t));
    return false;
  });
  // A selection of nothing but marks and labels ends here, which also keeps the divisions below
  // from dividing by zero.
  if (cs.empty()) {
    DVKERR(DVK_ERR_TYPE_CHECK, "No Text Selection");
    return DVK_ERR_TYPE_CHECK;
  }
  double mc = 0, mw = 0;
  for (size_t i = 0; i < cs.size(); i++) mc += cs[i], mw += ws[i];
  mc /= double(cs.size()), mw /= double(ws.size());
  if (meanChar) *meanChar = float(mc);
  if (meanWord) *meanWord = float(mw);
  if (devChar && devWord) {
    double dc = 0, dw = 0;
    for (size_t i = 0; i < cs.size(); i++) dc += std::fabs(cs[i] - mc), dw += std::fabs(ws[i] - mw);
    *devChar = float(dc / double(cs.size()));
    *devWord = float(dw / double(ws.size()));
  }
  return 0;
}

int zpTLSelectGetMeanCharSpacing(ZPTLSelect* s, float* value) {
  float mean = 0;
  // The statistics answer 0 for success while this function answers 1, hence the turned test.
  if (zpTLSelectGetSpacingStats(s, &mean, nullptr, nullptr, nullptr) != 0) return 0;
  if (value) *value = mean;
  return 1;
}

int zpTLSelectGetHorizScale(ZPTLSelect* s, float* value) {
  ZPText* start = startOf(s);
  if (!start) return 0;
  float reference = zpTextGetHorizScale(&start->header);
  bool agree = true;
  walk(s, [&](ZPText* t, ZPTLine*, int32_t) {
    // The tolerance only absorbs rounding in the stored scales. Marks are compared as well.
    if (std::fabs(zpTextGetHorizScale(&t->header) - reference) < 0.0005f) return false;
    agree = false;
    mismatch(DVK_ERR_CANCEL);
    return true;
  });
  if (!agree) return 0;
  if (value) *value = reference;
  return 1;
}

int zpTLSelectGetTextRise(ZPTLSelect* s, float* rise, int32_t* superscript) {
  ZPText* start = startOf(s);
  if (!start) return 0;
  bool agree = true;
  walk(s, [&](ZPText* t, ZPTLine*, int32_t) {
    // Paragraph marks and line breaks may stand at another rise without counting as a difference,
    // but tabs are compared like text.
    if (isLabel(t) || isBreakMark(t) || std::fabs(t->rise - start->rise) < 0.0005f) return false;
    agree = false;
    mismatch(DVK_ERR_CANCEL);
    return true;
  });
  if (!agree) return 0;
  if (rise) *rise = start->rise;
  // The script is read from the start character alone; only the rise has been compared across the
  // selection.
  if (superscript) *superscript = zpTLCharGetScript(start);
  return 1;
}

// Each state starts from the first character, -3 when it is painted that way and -1 when not, and
// turns to -2 as soon as a later character differs. The walk does not stop at a difference,
// because fill and stroke are followed independently.
int zpTLSelectGetColours(ZPTLSelect* s, ZPColour* fill, ZPColour* stroke, int32_t* fillState, int32_t* strokeState,
                         int32_t* strokeOn) {
  ZPText* start = startOf(s);
  if (!start) {
    noSelection();
    return DVK_ERR_TYPE_CHECK;
  }
  ZPColour keptFill{}, keptStroke{};
  zpVisualGetFillColour(&start->header, &keptFill);
  zpVisualGetStrokeColour(&start->header, &keptStroke);
  // A blank marker stands for a word space and counts as text here; any other mark at the start
  // gives the state -1.
  bool otherMark = isMark(start) && zpTextGetCode(&start->header) != ZPTL_BLANK;
  int32_t fState = zpTextIsFilled(&start->header) && !otherMark ? -3 : -1;
  int32_t sState = zpTextIsStroked(&start->header) && !otherMark ? -3 : -1;
  int32_t on = zpTextIsStroked(&start->header) ? 1 : 0;
  // A differing use mark makes the state mixed, and for the stroke the on flag too. A difference
  // in colour alone changes only the state, so strokeOn can stay 1 while the stroke colours are
  // mixed. The kept colour then becomes the differing one, so with a mixed state the output need
  // not be the start's colour.
  auto compare = [](const ZPColour& c, int32_t& state, ZPColour& kept, int32_t* alsoOn) {
    if (c.useMark != state) {
      state = -2;
      if (alsoOn) *alsoOn = -2;
    }
    if (c.useMark == -3 && zpColourCompare(&c, &kept) != 0) {
      state = -2;
      kept = c;
    }
  };
  walk(s, [&](ZPText* t, ZPTLine*, int32_t) {
    if (isMark(t)) return false;
    ZPColour c{};
    zpVisualGetStrokeColour(&t->header, &c);
    compare(c, sState, keptStroke, &on);
    zpVisualGetFillColour(&t->header, &c);
    compare(c, fState, keptFill, nullptr);
    return false;
  });
  if (fill) *fill = keptFill;
  if (stroke) *stroke = keptStroke;
  if (fillState) *fillState = fState;
  if (strokeState) *strokeState = sState;
  if (strokeOn) *strokeOn = on;
  return 0;
}

// Differing widths are no error: the answer is still 0 and the width is -1. Only a missing start
// character gives an error code.
int zpTLSelectGetLineWidth(ZPTLSelect* s, float* width) {
  ZPText* start = startOf(s);
  if (!start) {
    noSelection();
    return DVK_ERR_TYPE_CHECK;
  }
  float common = start->lineWidth;
  walk(s, [&](ZPText* t, ZPTLine*, int32_t) {
    if (isMark(t) || std::fabs(t->lineWidth - start->lineWidth) < 0.0005f) return false;
    common = -1;
    return true;
  });
  if (width) *width = common;
  return 0;
}

// The answer is the object found for the start character, with no copy made here. Every other
// character must have an equal value under the key, and one without the key counts as a
// difference; only paragraph marks are exempt.
ZPObj* zpTLSelectGetCharKey(ZPTLSelect* s, const char* key) {
  ZPText* start = startOf(s);
  if (!start || !start->privateDict || !key) return nullptr;
  ZPObj* reference = zpDictProbe(start->privateDict, key);
  if (!reference) return nullptr;
  bool agree = true;
  walk(s, [&](ZPText* t, ZPTLine*, int32_t) {
    if (isMark(t) && zpTextGetCode(&t->header) == ZPTL_PARA_MARK) return false;
    ZPObj* theirs = t->privateDict ? zpDictProbe(t->privateDict, key) : nullptr;
    if (theirs && zpObjEqual(theirs, reference)) return false;
    agree = false;
    return true;
  });
  return agree ? reference : nullptr;
}

// Values other than 1 and -1 read as 0, so callers can compare the result directly with the
// writer's script state.
int32_t zpTLCharGetScript(const ZPText* t) {
  int32_t v = t && t->textAttribs ? zpStyleGetInt(t->textAttribs, "SuperScript") : 0;
  return v == 1 || v == -1 ? v : 0;
}

// A dictionary that has either key is left untouched and gives 0, so repeated calls never rename a
// font.
int zpFontDictEnsureName(ZPDict* dict) {
  if (!dict) return 0;
  // A string BaseFont already names the font (zpFontDictGetName reads it) and stays as read.
  if (zpDictProbe(dict, "BaseFont") || zpDictProbe(dict, "Name")) return 0;
  // Running number for fonts that name themselves nowhere (Type 3 fonts may).
  static std::atomic<int> counter{0};
  char made[32];
  // The atomic increment gives each caller its own number, starting with type3Font1.
  snprintf(made, sizeof made, "type3Font%d", ++counter);
  return zpDictPutName(dict, "Name", made);
}

// The fonts come from the characters themselves, all of the document's pool.
ZPFontListEntry* zpTLSelectGetFontList(ZPDoc* /*doc*/, ZPTLSelect* s, int32_t* count) {
  if (count) *count = 0;
  std::vector<ZPFont*> fonts;
  walk(s, [&](ZPText* t, ZPTLine*, int32_t) {
    if (isMark(t) || !t->font) return false;
    // This listing may therefore write to a font's dictionary. It happens during the walk so that
    // the names are in place when the entries are filled below.
    zpFontDictEnsureName(t->font->dict);
    // Each font record is listed once, however many characters use it.
    for (ZPFont* f : fonts)
      if (f == t->font) return false;
    fonts.push_back(t->font);
    return false;
  });
  if (fonts.empty()) return nullptr;
  ZPFontListEntry* list = zpFontListCreate(int32_t(fonts.size()));
  if (!list) return nullptr;
  for (size_t i = 0; i < fonts.size(); i++) {
    ZPFontListEntry* e = zpFontListEntryAt(list, int32_t(i));
    zpFontGetName(fonts[i], e->name, sizeof e->name);
    e->font = fonts[i];
    e->fontDict = fonts[i]->dict;
  }
  // Sorting changes the order of first appearance, so entries must be matched through their font
  // pointer and not by position.
  zpFontListSort(list, int32_t(fonts.size()));
  if (count) *count = int32_t(fonts.size());
  return list;
}

// Marks and labels are not left out of this count.
int32_t zpTLSelectCountUnicode(ZPTLSelect* s) {
  int32_t n = 0;
  walk(s, [&](ZPText* t, ZPTLine*, int32_t) {
    n += zpTextIsUnicode(&t->header) ? 1 : 0;
    return false;
  });
  return n;
}

// A character passes when it is a space, when the font has it, when the document offers a
// substitute font for it, or when the font has the letters of a ligature. The first one that fails
// all of these ends the walk. A selection without any text to test answers 1.
int zpTLSelectCanSetFont(ZPTLSelect* s, ZPFont* font) {
  if (!font) return 0;
  bool fits = true;
  walk(s, [&](ZPText* t, ZPTLine* l, int32_t) {
    if (isMark(t)) return false;
    ichar* text = zpTextGetUnicodeStr(&t->header);
    // Only the first unit of the character's text is tested; a character without text counts as 0.
    ichar u = text ? text[0] : 0;
    free(text);
    if (u == 0x20 || zpFontCheckChar(font, u, nullptr, nullptr, 0) == 0) return false;
    // Without a line that leads to a document there is nowhere to look for a substitute, and only
    // the ligature is left to try.
    ZPDoc* doc = l && l->page ? l->page->doc : nullptr;
    if (doc && zpFontFindSubstitute(doc, font, u)) return false;
    if (const char* letters = icharLigatureText(u)) {
      // An empty letter string must not pass, since the loop below would have nothing to reject.
      // For a ligature that stands for "fi" the font needs both f and i.
      bool all = *letters != 0;
      for (const char* p = letters; *p && all; p++)
        all = zpFontCheckChar(font, ichar(static_cast<unsigned char>(*p)), nullptr, nullptr, 0) == 0;
      if (all) return false;
    }
    fits = false;
    return true;
  });
  return fits ? 1 : 0;
}

ZPDict* zpTLSelectGetGalleyDict(ZPTLSelect* s) {
  ZPTLine* line = nullptr;
  // A start that cannot be found and a line outside a galley both answer NULL. For a selection
  // that spans several galleys, the one of the start line is used.
  if (!startOf(s, &line) || !line->galley) return nullptr;
  return zpGalleyGetAttribs(&line->galley->group.header);
}
