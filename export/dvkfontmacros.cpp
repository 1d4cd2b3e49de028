/*
 * Answers the document macros that write the current or body font's size, family and name, and the
 * current colour or its table position, into the text. Each group registers a matcher, a handler
 * for the bare macro and one for the macro with arguments. In the three font groups the matcher
 * leaves in a shared FontMacro record which name it met, and the handlers read that to pick the
 * open style's font or the document's body font. The two colour groups need no such record and
 * take the Runway itself as their user pointer. registerFontMacros installs all five groups.
 */
#include "export/dvkfontmacros.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "export/dvkcharmarkup.h"
#include "export/dvkstyle.h"
#include "fonts/zpfont.h"
#include "macros/dvkmacroargs.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/dvkcolor.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/realnum.h"

namespace {

// Which name of a group matched; the engine frees the record with its target.
struct FontMacro {
  // Written by the group's match function and read by its handlers, so a handler relies on the
  // match for the same macro having run just before it. A failed match leaves the old value.
  int32_t which;
  Runway* runway;
};

// FONT_FULL is set only by FULLFONTNAME. It selects the same entry as FONT_CURRENT but asks for
// the name held by the font itself.
enum : int32_t { FONT_CURRENT = 0, FONT_BASE = 1, FONT_FULL = 2 };

// Valid only for targets made by addGroup; the colour handlers receive a Runway in the same
// parameter.
FontMacro* fontMacro(void* user) { return static_cast<FontMacro*>(user); }

// Null covers a missing document, missing statistics and an index outside 0 to fontCount - 1, so
// callers may pass a style's font index unchecked and treat null as no open band.
const DVKFontStat* entryAt(DVKDoc* doc, int32_t index) {
  DVKDocStats* stats = doc ? doc->stats : nullptr;
  if (!stats || index < 0 || index >= stats->fontCount) return nullptr;
  return stats->fonts[index];
}

const DVKFontStat* baseEntry(DVKDoc* doc) { return doc && doc->stats ? entryAt(doc, doc->stats->bodyEntry) : nullptr; }

// Anything but FONT_BASE means the open style's font, FONT_FULL included. The result may be null
// in both cases.
const DVKFontStat* chosenEntry(Runway* runway, int32_t which) {
  DVKDoc* doc = runwayGetDoc(runway);
  return which == FONT_BASE ? baseEntry(doc) : fontMacroCurrentEntry(doc, runwayGetStyle(runway));
}

// "%.2f" in the C locale, whatever the process locale.
void twoDecimals(char* out, size_t size, double value) {
  // One byte is held back for the terminator, which to_chars doesn't write. If the number doesn't
  // fit, the result is an empty string.
  auto [end, ec] = std::to_chars(out, out + size - 1, value, std::chars_format::fixed, 2);
  *(ec == std::errc() ? end : out) = 0;
}

// ---- FONTSIZE, FONTBASESIZE ----
int fontSizeMatch(const ichar* name, void* user) {
  if (istrcmpc(name, "FONTSIZE") == 0) fontMacro(user)->which = FONT_CURRENT;
  else if (istrcmpc(name, "FONTBASESIZE") == 0) fontMacro(user)->which = FONT_BASE;
  else return 0;
  return 1;
}

// The size the macro writes: 25 when FONTSIZE has no open band.
int fontSizeOf(FontMacro* m, float* size, const DVKFontStat** entry) {
  // The document is used below without a null test, so both handlers call macrosRequireDoc before
  // coming here.
  DVKDoc* doc = runwayGetDoc(m->runway);
  *entry = nullptr;
  // The base size comes from the document's statistics, not from an entry, so entry stays null and
  // the condensed adjustment can't apply to FONTBASESIZE. Without statistics the size is 0.
  if (m->which == FONT_BASE) {
    *size = doc->stats ? doc->stats->bodySize : 0;
    return 0;
  }
  *entry = fontMacroCurrentEntry(doc, runwayGetStyle(m->runway));
  if (!*entry) {
    DVKERR(DVK_ERR_NOT_IN_SCOPE, "%s", zpGStrTr("FONTSIZE, no active font."));
    return DVK_ERR_NOT_IN_SCOPE;
  }
  *size = (*entry)->size;
  return 0;
}

int fontSizePlain(ichar** pos, ichar* end, void* user) {
  FontMacro* m = fontMacro(user);
  const char* name = m->which == FONT_BASE ? "FONTBASESIZE" : "FONTSIZE";
  if (int rc = macrosRequireDoc(m->runway, "FONTSIZE")) return rc;
  float size = 0;
  const DVKFontStat* entry = nullptr;
  // Tested ahead of fontSizeOf, which would refuse the same case with its own wording. The body
  // size needs no open band and skips the test.
  if (m->which != FONT_BASE && !fontMacroCurrentEntry(runwayGetDoc(m->runway), runwayGetStyle(m->runway))) {
    DVKERR(DVK_ERR_NOT_IN_SCOPE, zpGStrTr("%s macro"), name);
    return DVK_ERR_NOT_IN_SCOPE;
  }
  if (int rc = fontSizeOf(m, &size, &entry)) return rc;
  return macroWriteC(pos, end, dvkRealToStr(size), 20);
}

// Looks for "cond" or "compres" anywhere in the name, ignoring case, so both "Condensed" and
// "Compressed" qualify. A null entry counts as not condensed.
bool condensed(const DVKFontStat* entry) {
  if (!entry) return false;
  std::string lower(entry->name);
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return lower.find("cond") != std::string::npos || lower.find("compres") != std::string::npos;
}

// Takes a mode (rtf, html, % or a factor), the word adjust, or both in either order. Adjusting
// happens before the mode is applied: a condensed face at 20 becomes 14, and with rtf that is
// written as 28. At 16 or below the size is left alone.
int fontSizeArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  FontMacro* m = fontMacro(user);
  if (int rc = macrosRequireDoc(m->runway, "FONTSIZE")) return rc;
  if (argc > 2) return macroFail(DVK_ERR_TOO_MANY_ARGS, "FONTSIZE", false);
  static const ichar kNoMode[] = {0};
  const ichar* mode = argv[0];
  bool adjust = false;
  // When adjust comes first, the mode is the second argument. When it stands alone, the mode
  // matches no keyword and no digit, so control falls to the branch that writes the adjusted size.
  if (istrcmpc(argv[0], "adjust") == 0) {
    mode = argc == 2 ? argv[1] : kNoMode;  // adjust alone: the adjusted size
    adjust = true;
  } else if (argc == 2 && istrcmpc(argv[1], "adjust") == 0) {
    adjust = true;
  }
  float size = 0;
  const DVKFontStat* entry = nullptr;
  if (int rc = fontSizeOf(m, &size, &entry)) return rc;
  // Condensed faces set large type narrower than their size says.
  if (m->which == FONT_CURRENT && adjust && size > 16 && condensed(entry)) size *= 0.7f;
  DVKDoc* doc = runwayGetDoc(m->runway);
  const float base = doc->stats ? doc->stats->bodySize : 0;
  double value = 0;
  bool whole = true;
  if (istrcmpc(mode, "rtf") == 0) {
    value = size * 2.0;  // half-points
  } else if (istrcmpc(mode, "html") == 0) {
    // The HTML sizes 1 to 7: the size's band among the document's sizes in seven bands with band
    // 5 the body's, the largest band size 7.
    DVKStyle* bands = dvkStyleCreate();
    // The temporary style only carries the band table for the lookup and is released on both
    // paths.
    if (!bands || dvkStyleSetFontBands(bands, 7, 5) != 0) {
      dvkStyleFree(bands);
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    // Bands count down from the largest size while HTML sizes count up, hence the subtraction:
    // body text in band 5 gives 3 and band 1 gives 7.
    value = 8 - fontBandForSize(doc, bands, size);
    dvkStyleFree(bands);
  } else if (istrcmpc(mode, "%") == 0) {
    // Percentage of the body size: 12 over a body of 10 gives 120. An unknown body size gives 0
    // instead of a division by zero.
    value = base > 0 ? size * 100.0 / base : 0;
  } else if (*mode >= u'0' && *mode <= u'9') {
    // A mode starting with a digit is a multiplier, and its result keeps two decimals: size 10
    // with 1.2 writes 12.00.
    double factor = 0;
    macroArgReal(mode, 99, &factor);
    value = size * factor;
    whole = false;
  } else if (adjust) {
    value = size;
    whole = false;
  } else {
    char word[100];
    // A failed conversion of the argument is cleared and the bad parameter is still reported.
    if (istrtoc(word, sizeof word, mode) != 0) dvkErrorClear();
    DVKERR(DVK_ERR_SYNTAX, zpGStrTr("Bad parameter '%s' for FONTSIZE"), word);
    return DVK_ERR_SYNTAX;
  }
  char text[64];
  if (!std::isfinite(value) || std::fabs(value) > 1e15) value = 0;
  // Whole results round to nearest with halves going up: size 10.25 as rtf is 20.5 and writes 21.
  if (whole) snprintf(text, sizeof text, "%d", static_cast<int>(std::floor(value + 0.5)));
  else twoDecimals(text, sizeof text, value);
  return macroWriteC(pos, end, text, 10);
}

// ---- FONTFAMILY, FONTBASEFAMILY ----
int fontFamilyMatch(const ichar* name, void* user) {
  if (istrcmpc(name, "FONTFAMILY") == 0) fontMacro(user)->which = FONT_CURRENT;
  else if (istrcmpc(name, "FONTBASEFAMILY") == 0) fontMacro(user)->which = FONT_BASE;
  else return 0;
  return 1;
}

// The name cut at its first comma, with a blank before every capital that follows a character
// other than a capital or a hyphen ("TimesNewRoman,Bold" is "Times New Roman").
std::string fontNameWords(const char* name) {
  std::string out;
  for (const char* p = name; *p && *p != ','; p++) {
    // A run of capitals stays together and a hyphen suppresses the blank, so "Arial-BoldMT"
    // becomes "Arial-Bold MT". The unsigned char casts keep bytes above 127 within the range
    // isupper accepts.
    if (isupper(static_cast<unsigned char>(*p)) && p > name && !isupper(static_cast<unsigned char>(p[-1])) &&
        p[-1] != '-')
      out += ' ';
    out += *p;
  }
  return out;
}

// Writes the leading run of letters of the split name, up to 127 of them: "TimesNewRoman,Bold" is
// split into "Times New Roman" and gives "Times". An open style is needed even for FONTBASEFAMILY;
// without one nothing is written and no error is raised.
int fontFamilyPlain(ichar** pos, ichar* end, void* user) {
  FontMacro* m = fontMacro(user);
  if (int rc = macrosRequireDoc(m->runway, "FONTFAMILY")) return rc;
  if (!runwayGetStyle(m->runway)) return 0;
  const DVKFontStat* entry = chosenEntry(m->runway, m->which);
  if (!entry) return 0;  // no open band: no family to name
  const std::string words = fontNameWords(entry->name);
  std::string family;
  for (char c : words) {
    if (!isalpha(static_cast<unsigned char>(c)) || family.size() >= 127) break;
    family += c;
  }
  return macroWriteC(pos, end, family.c_str(), static_cast<int64_t>(family.size()) + 1);
}

// Translates the font's class into the family keyword of RTF or HTML. Unlike the bare macro it
// still writes something when no entry is found.
int fontFamilyArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  FontMacro* m = fontMacro(user);
  if (int rc = macrosRequireDoc(m->runway, "FONTFAMILY")) return rc;
  if (argc > 1) return macroFail(DVK_ERR_SYNTAX, "Too many argument FONTFAMILY");
  int32_t cls = fontMacroFamilyClass(runwayGetDoc(m->runway), chosenEntry(m->runway, m->which));
  // A negative class means there was no entry or its name is not in the document's name table.
  // Treating it as sans gives "swiss" or "sans-serif".
  if (cls < 0) cls = DVK_FONT_CLASS_SANS;
  const char* text = nullptr;
  if (istrcmpc(argv[0], "rtf") == 0) {
    text = cls == DVK_FONT_CLASS_SERIF ? "roman" : cls == DVK_FONT_CLASS_SANS ? "swiss"
         : cls == DVK_FONT_CLASS_MONO ? "modern" : "nil";
  } else if (istrcmpc(argv[0], "html") == 0) {
    text = cls == DVK_FONT_CLASS_SANS || cls == 4 ? "sans-serif" : cls == DVK_FONT_CLASS_MONO ? "monospace" : "serif";
  } else {
    return macroFail(DVK_ERR_SYNTAX, "Unknown argument for FONTFAMILY");
  }
  return macroWriteC(pos, end, text, 0);
}

// ---- FONTNAME, FONTBASENAME, FULLFONTNAME ----
int fontNameMatch(const ichar* name, void* user) {
  if (istrcmpc(name, "FONTNAME") == 0) fontMacro(user)->which = FONT_CURRENT;
  else if (istrcmpc(name, "FONTBASENAME") == 0) fontMacro(user)->which = FONT_BASE;
  else if (istrcmpc(name, "FULLFONTNAME") == 0) fontMacro(user)->which = FONT_FULL;
  else return 0;
  return 1;
}

// Writes the name as the statistics hold it. FULLFONTNAME prefers the font's own name and falls
// back to the entry's when there is no font or it yields no name.
int fontNamePlain(ichar** pos, ichar* end, void* user) {
  FontMacro* m = fontMacro(user);
  if (int rc = macrosRequireDoc(m->runway, "FONTNAME")) return rc;
  const DVKFontStat* entry = chosenEntry(m->runway, m->which == FONT_BASE ? FONT_BASE : FONT_CURRENT);
  if (!entry) return 0;
  // Declared at function level because name may point into it until the final write.
  char full[128] = {};
  const char* name = entry->name;
  if (m->which == FONT_FULL && entry->font && zpFontGetName(entry->font, full, sizeof full) > 0) name = full;
  return macroWriteC(pos, end, name, static_cast<int64_t>(strlen(name)) + 1);
}

// The sole argument accepted is index, which writes the position of the font's name in the
// document's name table, or -1 when there is no entry to look up. FULLFONTNAME gives the same
// index as FONTNAME.
int fontNameArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  FontMacro* m = fontMacro(user);
  if (int rc = macrosRequireDoc(m->runway, "FONTNAME")) return rc;
  if (argc > 1) return macroFail(DVK_ERR_TOO_MANY_ARGS, "Too many arguments for FONTNAME macro");
  if (istrcmpc(argv[0], "index") != 0) {
    char word[100];
    if (istrtoc(word, sizeof word, argv[0]) != 0) dvkErrorClear();
    DVKERR(DVK_ERR_INVALID_ARG, zpGStrTr("[FONTNAME '%s'] - invalid argument"), word);
    return DVK_ERR_INVALID_ARG;
  }
  DVKDoc* doc = runwayGetDoc(m->runway);
  const DVKFontStat* entry = chosenEntry(m->runway, m->which == FONT_BASE ? FONT_BASE : FONT_CURRENT);
  const int32_t index = entry && doc->stats ? statsFindFontName(doc, entry->name) : -1;
  char text[16];
  snprintf(text, sizeof text, "%d", index);
  return macroWriteC(pos, end, text, 20);
}

// ---- COLOR, COLOUR ----
int colourMatch(const ichar* name, void*) { return istrcmpc(name, "COLOR") == 0 || istrcmpc(name, "COLOUR") == 0; }

// Six lowercase hex digits, red first and zero padded: red 255, green 128, blue 0 gives ff8000.
int colourPlain(ichar** pos, ichar* end, void* user) {
  auto* runway = static_cast<Runway*>(user);
  if (int rc = macrosRequireDoc(runway, "COLOR")) return rc;
  const DVKStyle* style = runwayGetStyle(runway);
  if (!style) return macroFail(DVK_ERR_NO_SUCH_OBJECT, "No active style for COLOR");
  // Only the low 24 bits hold the colour; colourPosition applies the same mask before its lookup.
  const uint32_t c = style->currentColour & 0xffffff;
  char text[8];
  snprintf(text, sizeof text, "%02x%02x%02x", (c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff);
  return macroWriteC(pos, end, text, 0);
}

// Arguments may come in any order: at most one colour component, plus words choosing the notation,
// of which the last wins. Without a component the value is the whole packed colour; with one it is
// that single byte.
int colourArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  auto* runway = static_cast<Runway*>(user);
  if (int rc = macrosRequireDoc(runway, "COLOR")) return rc;
  if (argc > 3) return macroFail(DVK_ERR_TOO_MANY_ARGS, "COLOR", false);
  const DVKStyle* style = runwayGetStyle(runway);
  if (!style) return macroFail(DVK_ERR_NO_SUCH_OBJECT, "No active style for COLOR");
  const uint32_t c = style->currentColour & 0xffffff;
  const uint8_t rgb[3] = {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
  uint8_t cmyk[4] = {};
  convertRGBtoCMYK(cmyk, rgb);
  uint32_t value = c;
  int modifiers = 0;
  char form = 'x';
  // index counts within the array chosen by fromCmyk, so it must follow the order of rgb or cmyk
  // above.
  static const struct { const char* word; bool fromCmyk; int index; } kComponents[] = {
      {"red", false, 0}, {"grn", false, 1}, {"blu", false, 2},
      {"cyan", true, 0}, {"magenta", true, 1}, {"yellow", true, 2}, {"black", true, 3}};
  for (int32_t i = 0; i < argc; i++) {
    bool known = false;
    for (const auto& k : kComponents) {
      if (istrcmpc(argv[i], k.word) != 0) continue;
      value = k.fromCmyk ? cmyk[k.index] : rgb[k.index];
      // Counts occurrences, not distinct words, so naming the same component twice is refused as
      // well.
      modifiers++;
      known = true;
    }
    if (known) continue;
    if (istrcmpc(argv[i], "hex") == 0) form = 'x';
    else if (istrcmpc(argv[i], "%") == 0) form = '%';
    else if (istrcmpc(argv[i], "dec") == 0) form = 'd';
    else {
      char word[100];
      if (istrtoc(word, sizeof word, argv[i]) != 0) dvkErrorClear();
      DVKERR(DVK_ERR_INVALID_ARG, zpGStrTr("COLOR: '%s'"), word);
      return DVK_ERR_INVALID_ARG;
    }
  }
  if (modifiers > 1) {
    return macroFail(DVK_ERR_SYNTAX, "COLOR: 1 modifier only: red | green | blue | cyan | magenta | yellow | black");
  }
  // A percentage is taken of a single byte's 255, which has no meaning for the packed colour. A
  // component of 128 gives 50.
  if (form == '%' && modifiers == 0) return macroFail(DVK_ERR_SYNTAX, "COLOR: % requires red, green or blue");
  char text[16];
  if (form == 'd') snprintf(text, sizeof text, "%u", value);
  else if (form == '%') snprintf(text, sizeof text, "%d", static_cast<int>(std::lround(value * 100.0 / 255.0)));
  else snprintf(text, sizeof text, "%x", value);
  return macroWriteC(pos, end, text, 0);
}

// ---- COLORINDEX, COLOURINDEX ----
int colourIndexMatch(const ichar* name, void*) {
  return istrcmpc(name, "COLORINDEX") == 0 || istrcmpc(name, "COLOURINDEX") == 0;
}

// The position of the style's colour in the document's colour table; -1 when it is not there or
// there is no document.
int32_t colourPosition(Runway* runway) {
  const DVKStyle* style = runwayGetStyle(runway);
  DVKDoc* doc = runwayGetDoc(runway);
  if (!style || !doc) return -1;
  return statsFindColour(doc, static_cast<int32_t>(style->currentColour & 0xffffff));
}

// Does without macrosRequireDoc: a missing document shows up as -1 from colourPosition, and a
// missing style writes nothing.
int colourIndexPlain(ichar** pos, ichar* end, void* user) {
  auto* runway = static_cast<Runway*>(user);
  if (!runwayGetStyle(runway)) return 0;
  char text[16];
  snprintf(text, sizeof text, "%d", colourPosition(runway));
  return macroWriteC(pos, end, text, 3);
}

// Adds the argument to the position, so position 2 with argument 1 writes 3. A colour absent from
// the table counts as -1 and gives 0 with the same argument, while a missing style counts as
// position 0.
int colourIndexArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  auto* runway = static_cast<Runway*>(user);
  if (argc > 1) return macroFail(DVK_ERR_TOO_MANY_ARGS, "COLORINDEX", false);
  const int64_t position = runwayGetStyle(runway) ? colourPosition(runway) : 0;
  char text[24];
  snprintf(text, sizeof text, "%lld", static_cast<long long>(position + macroArgInt(argv[0], 29)));
  return macroWriteC(pos, end, text, 10);
}

// Builds the record shared by the group's three callbacks and hands it to the engine. Ownership
// passes only when srepAddTarget succeeds; until then each failure path here must free what was
// allocated.
int addGroup(Runway* runway, const char* who, const char* tag, DVKMacroMatchFn match, DVKMacroPlainFn plain,
             DVKMacroArgsFn args) {
  Srep* engine = runwayGetSrep(runway);
  if (!engine) return macroFail(DVK_ERR_INVALID_ARG, who, false);
  auto* m = static_cast<FontMacro*>(dvkCalloc(sizeof(FontMacro), tag));
  if (!m) return macroFail(DVK_ERR_NO_MEMORY, tag, false);
  m->runway = runway;
  DVKMacroTarget* target = CreatTarget(match, plain, args, m);
  if (!target) {
    free(m);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  target->buffered = 0;  // the engine frees the record with the target
  // After a refusal the engine holds neither object, so the record and the target are both freed
  // here.
  if (int rc = srepAddTarget(engine, target)) {
    free(m);
    free(target);
    return rc;
  }
  return 0;
}

// For groups whose names are all synonyms: no record of the matched name is needed, so the runway
// itself is the user pointer and nothing is allocated here.
int addRunwayTarget(Runway* runway, const char* who, DVKMacroMatchFn match, DVKMacroPlainFn plain,
                    DVKMacroArgsFn args) {
  Srep* engine = runwayGetSrep(runway);
  if (!engine) return macroFail(DVK_ERR_INVALID_ARG, who, false);
  return macroAddTarget(engine, match, plain, args, runway, 0);
}

}  // namespace

const DVKFontStat* fontMacroCurrentEntry(DVKDoc* doc, const DVKStyle* style) {
  return style ? entryAt(doc, style->currentFontIndex) : nullptr;
}

// The class is stored per font name, not per entry, so the entry is first mapped to the name
// table. -1 stands for an unknown class, and callers must test for it.
int32_t fontMacroFamilyClass(DVKDoc* doc, const DVKFontStat* entry) {
  if (!doc || !doc->stats || !entry) return -1;
  const int32_t index = statsFindFontName(doc, entry->name);
  return index >= 0 && index < doc->stats->nameCount ? doc->stats->names[index].fontClass : -1;
}

int addFontSizeMacros(Runway* runway) {
  return addGroup(runway, "addFontSizeMacros", "FontSize macro", fontSizeMatch, fontSizePlain, fontSizeArgs);
}
int addFontFamilyMacros(Runway* runway) {
  return addGroup(runway, "addFontFamilyMacros", "Font Family macro", fontFamilyMatch, fontFamilyPlain,
                  fontFamilyArgs);
}
int addFontNameMacros(Runway* runway) {
  return addGroup(runway, "addFontNameMacros", "FONTNAME macro", fontNameMatch, fontNamePlain, fontNameArgs);
}
int addColourMacro(Runway* runway) {
  return addRunwayTarget(runway, "addColourMacro", colourMatch, colourPlain, colourArgs);
}
int addColourIndexMacro(Runway* runway) {
  return addRunwayTarget(runway, "addColourIndexMacro", colourIndexMatch, colourIndexPlain, colourIndexArgs);
}

// A failing group doesn't stop the later ones, and groups already added stay registered. If the
// second and fourth steps fail, the second's code is returned.
int registerFontMacros(Runway* runway) {
  int first = 0;
  for (int (*step)(Runway*) : {addFontSizeMacros, addFontFamilyMacros, addFontNameMacros, addColourMacro,
                               addColourIndexMacro}) {
    int rc = step(runway);
    if (rc && !first) first = rc;
  }
  return first;
}
