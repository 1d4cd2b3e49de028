/*
 * Expands the macros of a translation's markup sections. zpTransMacrosRegister adds one target per
 * macro name to an Srep engine, each with a small record that leads back to the shared
 * ZPTransMacroState. parseMacros2UTF8 then runs that engine over a text, and the writers here read
 * what is current in the state: line, box, character, segment, style. The caller therefore sets
 * the state before expanding. The section macros GALLEY_DEFS, CHARSTYLE_DEFS and SEGMENTS change
 * the current item in a loop and expand their section's text through the same engine, so the
 * macros nested in it see each item in turn.
 */
#include "macros/dvktransmacros.h"

#include <unicode/uchar.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/dvkmarkup.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "fonts/dvkcharmap.h"
#include "content/zptextvisual.h"
#include "document/zppagelabel.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontsearch.h"
#include "fonts/zpunicode.h"
#include "macros/dvkmacroargs.h"
#include "macros/dvktransformat.h"
#include "text/zptext.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"
#include "text/zpstyle.h"
#include "text/zptlgalley.h"
#include "content/zpvisual.h"
#include "text/zptline.h"
#include "text/zptlselect.h"
#include "text/zptlstyle.h"

namespace {

// Indexes into the state's markup array, next to the ZPTRANS_ positions in dvktransformat.h; they
// must follow the order of the section list.
enum { SEGMENTS_MARKUP = 28, GALLEY_DEFS_MARKUP = 29 };

// The names of the position macros, and what each writes.
enum PosKind { POSX, POSY, POSYR, WIDTH, HEIGHT, PAGEPOSX, PAGEPOSY, PAGEWIDTH, PAGEHEIGHT };
// Indexed by PosKind, both to match a name and to report it, so the two lists must keep the same
// order.
constexpr const char* kPosNames[] = {"POSX", "POSY", "POSYR", "WIDTH", "HEIGHT",
                                     "PAGEPOSX", "PAGEPOSY", "PAGEWIDTH", "PAGEHEIGHT"};

// The state is only pointed to, so it must live as long as the engine may call the target.
struct PosUser {
  ZPTransMacroState* state;
  int kind;
};

// One target per macro name: the user record names it and the state.
struct NamedUser {
  ZPTransMacroState* state;
  // Not copied: it has to point at text that outlives the target, as the literals in
  // zpTransMacrosRegister do.
  const char* name;
};

int matchNamed(const ichar* name, void* user) { return istrcmpc(name, static_cast<NamedUser*>(user)->name) == 0; }
int matchPos(const ichar* name, void* user) {
  return istrcmpc(name, kPosNames[static_cast<PosUser*>(user)->kind]) == 0;
}

// The size handed on counts the terminating zero as well: "bold" is passed as 5.
int writeText(ichar** pos, ichar* end, const std::string& text, const char* macro) {
  char message[64];
  snprintf(message, sizeof message, "%s macro", macro);
  return macroWriteUTF8(pos, end, text.c_str(), int64_t(text.size()) + 1, message);
}

// to_chars ignores the locale, so the decimal sign is a point whatever the program has set. One
// byte is held back for the zero, which is in bounds even when the number does not fit and "0.00"
// is returned.
std::string fixed2(double v) {
  char text[64];
  auto [p, ec] = std::to_chars(text, text + sizeof text - 1, v, std::chars_format::fixed, 2);
  *p = 0;
  return ec == std::errc() ? text : "0.00";
}

// Picks the value in points, multiplies it by the optional factor, then converts it to the unit.
// With b.left at 144, POSX gives "144.00", with the argument cm 144 / 72 * 2.54 = "5.08", and with
// in "2.00".
int posWrite(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  auto* u = static_cast<PosUser*>(user);
  ZPTransMacroState* s = u->state;
  const char* name = kPosNames[u->kind];
  // Required for the box macros too, as the page box is read before the kind is looked at.
  if (!s->line || !s->line->page) {
    DVKERR(DVK_ERR_NOT_IN_SCOPE, "Current line required for %s", "posGenArg");
    return DVK_ERR_NOT_IN_SCOPE;
  }
  ZPRect page{};
  zpPageGetMediaBox(s->line->page, &page);
  DVKQuadSpace space{};
  zpPageGetQuadSpace(s->line->page, &space);
  // Mapped in place: from here on page holds the box in the page's quad space, not the raw media
  // box.
  dvkQuadSpaceMapRect(&space, &page);
  bool cm = false, mm = false, tw = false, in = false;
  double factor = 0;
  for (int32_t i = 0; i < argc; i++) {
    if (!istrcmpc(argv[i], "cm")) cm = true;
    else if (!istrcmpc(argv[i], "mm")) mm = true;
    else if (!istrcmpc(argv[i], "tw")) tw = true;
    else if (!istrcmpc(argv[i], "in")) in = true;
    else if (!macroArgReal(argv[i], 40, &factor) || factor == 0) {
      char* arg = istrtoUTF8Alloc(argv[i]);
      DVKERR(DVK_ERR_SYNTAX, "Invalid argument: %s", arg ? arg : "");
      free(arg);
      return DVK_ERR_SYNTAX;
    }
  }
  const ZPRect& b = s->box;
  double v = 0;
  switch (u->kind) {
    case POSX: v = b.left; break;
    // Measured downwards from the page's top edge to the box's top: 792 - 700 = 92. POSYR is the
    // bottom coordinate as it stands.
    case POSY: v = page.top - b.top; break;
    case POSYR: v = b.bottom; break;
    case WIDTH: v = b.right - b.left; break;
    case HEIGHT: v = b.top - b.bottom; break;
    case PAGEPOSX: v = page.left; break;
    case PAGEPOSY: v = page.bottom; break;
    case PAGEWIDTH: v = page.right - page.left; break;
    case PAGEHEIGHT: v = page.top - page.bottom; break;
  }
  // A factor closer to zero than 0.0005 is treated like none. It has to come before the
  // conversion, because the tw branch caps the result: the cap is meant for the scaled value, and
  // 31600 is reached at 1580 points.
  if (std::fabs(factor) >= 0.0005) v *= factor;
  if (cm) v = v / 72 * 2.54;
  else if (mm) v = v / 72 * 25.4;
  else if (in) v = v / 72;
  else if (tw) v = std::min(v * 20, 31600.0);
  // Only tw is written as a whole number: 100.03 points become 2000.6, and adding 0.5 before the
  // cut gives 2001.
  return writeText(pos, end, tw ? std::to_string(int64_t(v + 0.5)) : fixed2(v), name);
}

// The form without arguments: points with two decimals.
int posPlain(ichar** pos, ichar* end, void* user) { return posWrite(pos, end, 0, nullptr, user); }

// The stored index counts from 0, so the first page is written as 1. Without a line or page
// nothing is written and the expansion goes on, where the position macros fail.
int pagePlain(ichar** pos, ichar* end, void* user) {
  ZPTransMacroState* s = static_cast<NamedUser*>(user)->state;
  if (!s->line || !s->line->page) return 0;
  return writeText(pos, end, std::to_string(s->line->page->index + 1), "PAGE");
}

int pageUidPlain(ichar** pos, ichar* end, void* user) {
  ZPTransMacroState* s = static_cast<NamedUser*>(user)->state;
  if (!s->line || !s->line->page) return 0;
  // Zeroed first, so an id that is not filled in comes out as empty text.
  char id[24] = {};
  zpPageGetObjectId(s->line->page, id);
  return writeText(pos, end, id, "PAGEUID");
}

int pageCountPlain(ichar** pos, ichar* end, void* user) {
  ZPTransMacroState* s = static_cast<NamedUser*>(user)->state;
  return writeText(pos, end, std::to_string(s->doc ? zpDocGetPageCount(s->doc) : 0), "PAGECOUNT");
}

int listLevelPlain(ichar** pos, ichar* end, void* user) {
  ZPTransMacroState* s = static_cast<NamedUser*>(user)->state;
  if (!s->line) return 0;
  // The level is stored as a real and cut to a whole number; a paragraph without attributes counts
  // as level 0.
  ZPDict* attribs = zpTLGetParaAttribs(s->line, nullptr);
  return writeText(pos, end, std::to_string(attribs ? int32_t(zpStyleGetReal(attribs, "ListLevel")) : 0), "LISTLEVEL");
}

int fidPlain(ichar** pos, ichar* end, void* user) {
  return writeText(pos, end, std::to_string(static_cast<NamedUser*>(user)->state->fid), "Fid");
}

int alignPlain(ichar** pos, ichar* end, void* user) {
  const char* name = zpStyleAlignToCssName(uint8_t(static_cast<NamedUser*>(user)->state->align));
  // An alignment without a CSS name falls back to left.
  return writeText(pos, end, name ? name : "left", "Align");
}

// Escapes ampersand, less-than and apostrophe so that the name can stand in markup; A&B grows from
// 3 to 7 characters. The other characters pass unchanged.
int fnamePlain(ichar** pos, ichar* end, void* user) {
  std::string out;
  for (const char* p = static_cast<NamedUser*>(user)->state->fileName; *p; p++) {
    if (*p == '&') out += "&amp;";
    else if (*p == '<') out += "&lt;";
    else if (*p == '\'') out += "&apos;";
    else out += *p;
  }
  return writeText(pos, end, out, "Filename");
}

int galleyIdsPlain(ichar** pos, ichar* end, void* user) {
  ZPTransMacroState* s = static_cast<NamedUser*>(user)->state;
  // Without a selection the outcome depends on the galley: when one is current the macro writes
  // nothing and succeeds, and only when both are absent does it fail.
  if (!s->paragraph) {
    if (s->galley) return 0;
    DVKERR(DVK_ERR_NOT_IN_SCOPE, "%s", "A text selection is required tooutput the Galley ID");
    return DVK_ERR_NOT_IN_SCOPE;
  }
  char* ids = zpTLSelectGetGalleyIdText(s->paragraph);
  std::string text = ids ? ids : "";
  free(ids);
  return writeText(pos, end, text, "galleyId");
}

// Shared body of the three galley id macros; which selects the value, the name and the wording of
// the error, so the numbers in the wrappers below must match the names array.
int galleyField(ichar** pos, ichar* end, void* user, int which) {
  ZPTransMacroState* s = static_cast<NamedUser*>(user)->state;
  static const char* const names[] = {"galleyIdGen", "galleyNextGen", "galleyPrevGen"};
  if (!s->galley) {
    DVKERR(DVK_ERR_NOT_IN_SCOPE, which == 0 ? "A galley is required for %s" : "A galley is required %s", names[which]);
    return DVK_ERR_NOT_IN_SCOPE;
  }
  const int64_t value = which == 0 ? int64_t(s->galley->galleyId) : which == 1 ? s->galley->nextId : s->galley->prevId;
  return writeText(pos, end, std::to_string(value), names[which]);
}
int galleyIdPlain(ichar** pos, ichar* end, void* user) { return galleyField(pos, end, user, 0); }
int galleyNextPlain(ichar** pos, ichar* end, void* user) { return galleyField(pos, end, user, 1); }
int galleyPrevPlain(ichar** pos, ichar* end, void* user) { return galleyField(pos, end, user, 2); }

int galleyOrderPlain(ichar** pos, ichar* end, void* user) {
  ZPTransMacroState* s = static_cast<NamedUser*>(user)->state;
  if (!s->line) {
    DVKERR(DVK_ERR_NOT_IN_SCOPE, "%s", "A current para is required to output Galley Order");
    return DVK_ERR_NOT_IN_SCOPE;
  }
  // A line outside a galley has order 0.
  const int32_t order = s->line->galley ? zpGalleyGetAttrInt(s->line->galley, "MarkForExport") : 0;
  // The order is written whatever the lookup reported, so an error it recorded must not stay
  // behind and be taken for the expansion's own.
  dvkErrorClear();
  return writeText(pos, end, std::to_string(order), "GALLEY_ORDER");
}

int copyExpanded(ichar** pos, ichar* end, ZPTransMacroState* s, const ichar* text);

// One expansion of the GALLEY_DEFS section's Start text for each box the paragraph touches, with
// that box current (its first line, its bounds); the last box stays current.
int galleyDefsPlain(ichar** pos, ichar* end, void* user) {
  ZPTransMacroState* s = static_cast<NamedUser*>(user)->state;
  DVKMarkupEntry* markup = s->markup ? &s->markup[GALLEY_DEFS_MARKUP] : nullptr;
  // Checked before the paragraph: a missing section is an error even when there would be no box to
  // write.
  if (!markup || !markup->start || !*markup->start) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s", "No definition for [GALLEY_DEFS]");
    return DVK_ERR_DOES_NOT_EXIST;
  }
  if (!s->paragraph) return 0;
  int32_t count = 0;
  ZPTextGalley** boxes = zpTLSelectGetGalleyIds(s->paragraph, &count);
  int rc = 0;
  for (int32_t i = 0; i < count && !rc; i++) {
    ZPTextGalley* galley = boxes[i];
    // Set before the nested expansion, so GALLEY_ID, GALLEY_NEXT and GALLEY_PREV in the section
    // text refer to this box.
    s->galley = galley;
    // The line supplies the page for PAGE and the position macros; a box without lines keeps the
    // line that was current before it.
    if (galley->firstLine) s->line = galley->firstLine;
    ZPQuad quad = zpVisualGetQuad(&galley->group.header);
    dvkQuadBounds(&s->box, &quad);
    rc = copyExpanded(pos, end, s, markup->start);
  }
  // Only the array is released; s->galley still points at the last box.
  free(boxes);
  return rc;
}

int hasAlphaPlain(ichar** pos, ichar* end, void* user) {
  ZPTransMacroState* s = static_cast<NamedUser*>(user)->state;
  // A segment is current only while segmentsPlain expands its section; elsewhere the macro writes
  // nothing. HASH behaves the same way.
  if (!s->segment) return 0;
  return writeText(pos, end, s->segmentAlpha ? "1" : "0", "HAS_ALPHA");
}

int hashPlain(ichar** pos, ichar* end, void* user) {
  ZPTransMacroState* s = static_cast<NamedUser*>(user)->state;
  if (!s->segment) return 0;
  // Hashes the segment as it was split off, before the character map changes it, so the number
  // does not depend on the map.
  return writeText(pos, end, std::to_string(istrHash(s->segment)), "HASH");
}

// ---- The character macros: what the current text is drawn with

int noFont() {
  DVKERR(DVK_ERR_INVALID_DATA, "%s", "Text has no font");
  return DVK_ERR_INVALID_DATA;
}

// The format must take exactly one double. With %.1f the value is rounded, 11.96 to "12.0",
// whereas the character styles cut to one decimal.
std::string printed(const char* format, double v) {
  char text[64];
  snprintf(text, sizeof text, format, v);
  return text;
}

// Writes the font's index in the document's font list. With no current character the import font
// stands in, a negative id meaning that there is none.
int fontIdPlain(ichar** pos, ichar* end, void* user) {
  ZPTransMacroState* s = static_cast<NamedUser*>(user)->state;
  if (!s->text) return s->importFontId < 0 ? noFont() : writeText(pos, end, std::to_string(s->importFontId), "FONTID");
  ZPFont* font = zpTextGetFont(s->text);
  if (!font) return noFont();
  int32_t count = 0;
  ZPFontListEntry* list = s->doc ? zpDocGetFontList(s->doc, &count) : nullptr;
  const int32_t id = list ? zpFontListIndexOfFont(list, count, font) : -1;
  // Cleared before the test, so that a font not found, or a state without a document, is reported
  // by noFont and not by an error left from the lookup.
  dvkErrorClear();
  if (id < 0) return noFont();
  return writeText(pos, end, std::to_string(id), "FONTID");
}

int fontNamePlain(ichar** pos, ichar* end, void* user) {
  ZPTransMacroState* s = static_cast<NamedUser*>(user)->state;
  if (!s->text) {
    // Either an id or a name is enough here; with an id and no name the macro writes empty text.
    if (s->importFontId < 0 && !s->importFontName[0]) return noFont();
    return writeText(pos, end, s->importFontName, "FontName macro");
  }
  ZPFont* font = zpTextGetFont(s->text);
  if (!font) return noFont();
  std::string name = zpTransFontName(font).substr(0, 255);
  if (!dvkIsValidUTF8(name.c_str())) {  // a Latin-1 name
    std::string utf8;
    // Each byte from 0x80 up becomes two: 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
    for (unsigned char c : name) {
      if (c < 0x80) utf8 += char(c);
      else utf8 += char(0xC0 | (c >> 6)), utf8 += char(0x80 | (c & 0x3F));
    }
    name = utf8;
  }
  return writeText(pos, end, name, "FontName macro");
}

// Puts the style bits, taken from the tidied name and the font together, into code. Without a
// character or font it fails and leaves code alone, so WEIGHT and FONTSTYLE stop the expansion
// where FONTSIZE writes 0.0.
int styleOf(ZPTransMacroState* s, int32_t* code) {
  ZPFont* font = s->text ? zpTextGetFont(s->text) : nullptr;
  if (!font) return noFont();
  *code = zpFontGetStyleCode(zpTransFontName(font).c_str(), font);
  return 0;
}

int weightPlain(ichar** pos, ichar* end, void* user) {
  int32_t code = 0;
  if (int rc = styleOf(static_cast<NamedUser*>(user)->state, &code)) return rc;
  return writeText(pos, end, code & ZPFONT_STYLE_BOLD ? "bold" : "normal", "FontWeight macro");
}

int fontStylePlain(ichar** pos, ichar* end, void* user) {
  int32_t code = 0;
  if (int rc = styleOf(static_cast<NamedUser*>(user)->state, &code)) return rc;
  return writeText(pos, end, code & ZPFONT_STYLE_ITALIC ? "italic" : "normal", "FontStyle macro");
}

int fontSizePlain(ichar** pos, ichar* end, void* user) {
  ZPTransMacroState* s = static_cast<NamedUser*>(user)->state;
  return writeText(pos, end, printed("%.1f", s->text ? zpTextGetFontSize(s->text) : 0.0), "FontSize macro");
}

int textScalePlain(ichar** pos, ichar* end, void* user) {
  ZPTransMacroState* s = static_cast<NamedUser*>(user)->state;
  if (!s->text) return 0;
  // Rounded half up, like the scale in ZPTransCharStyle: 99.5 gives 100.
  return writeText(pos, end, std::to_string(int32_t(zpTextGetHorizScale(s->text) + 0.5)), "TEXTSCALE macro");
}

int textRisePlain(ichar** pos, ichar* end, void* user) {
  ZPTransMacroState* s = static_cast<NamedUser*>(user)->state;
  return writeText(pos, end, printed("%.1f", s->text ? zpTransTextRise(s->text) : 0.0), "TEXTRISE macro");
}

int underlinePlain(ichar** pos, ichar* end, void* user) {
  ZPTransMacroState* s = static_cast<NamedUser*>(user)->state;
  return writeText(pos, end, s->text && zpTextIsUnderlined(s->text) ? "1" : "0", "UNDERLINE macro");
}

int colourPlain(ichar** pos, ichar* end, void* user) {
  ZPTransMacroState* s = static_cast<NamedUser*>(user)->state;
  if (!s->text) return 0;
  const ZPColour* colour = zpTextGetColour(s->text);
  // The character's own line comes first, since the current line may lie on another page and the
  // RGB value is worked out for a page.
  ZPPage* page = s->textLine ? s->textLine->page : s->line ? s->line->page : nullptr;
  const uint32_t value = colour ? zpColourGetRGBValue(page, colour) & 0xFFFFFF : 0;
  // Black and a missing colour are both written as a single 0; other values take six digits, so
  // 0x00ff00 is "00ff00".
  if (!value) return writeText(pos, end, "0", "COLOUR macro");
  char text[16];
  snprintf(text, sizeof text, "%06x", value);
  return writeText(pos, end, text, "COLOUR macro");
}

int colourIdPlain(ichar** pos, ichar* end, void* user) {
  ZPTransMacroState* s = static_cast<NamedUser*>(user)->state;
  if (!s->text) return 0;
  int32_t fill = -1, stroke = -1;
  zpTextGetColourIndexes(s->text, &fill, &stroke);
  // -1 is also the starting value, so an index that was not set writes nothing. The stroke index
  // is fetched but not written.
  if (fill == -1) return 0;
  return writeText(pos, end, std::to_string(fill), "COLOUR_ID macro");
}

// Writes the attribute for a symbolic font, for a character whose first code gives a surrogate,
// or, with the three font file types tested below, when its codes are their own Unicode values. In
// the other cases it writes nothing.
int rawCharPlain(ichar** pos, ichar* end, void* user) {
  ZPTransMacroState* s = static_cast<NamedUser*>(user)->state;
  if (!s->text) return 0;
  ZPFont* font = zpTextGetFont(s->text);
  bool raw = font && (zpFontIsSymbolic(font) || zpTextIsRawChar(s->text));
  const int type = font ? zpFontGetFileType(font) : 0;
  if (!raw && (type == ZPFONT_FILE_TYPE1 || type == ZPFONT_FILE_TYPE1C || type == ZPFONT_FILE_TRUETYPE)) {
    ichar* codes = zpTextGetCodeStr(s->text);
    // An empty code string must not count as raw; the loop then needs each code to map to itself,
    // 0x41 to U+0041, and ends at the first that does not.
    raw = codes && *codes;
    for (const ichar* c = codes; raw && c && *c; c++) raw = zpFontCodeToUnicode(font, *c) == *c;
    free(codes);
  }
  // A failed lookup only means that the character is not raw, so its error is dropped.
  dvkErrorClear();
  return raw ? writeText(pos, end, "israwchars=\"1\"", "IS_RAW_CHAR macro") : 0;
}

int hrefPlain(ichar** pos, ichar* end, void* user) {
  ZPTransMacroState* s = static_cast<NamedUser*>(user)->state;
  const std::string link = s->text ? zpTransLinkOf(s->textLine, s->textIndex) : std::string();
  return link.empty() ? 0 : writeText(pos, end, link, "LINK macro");
}

// The colour array's offset belongs to a colour array the documents do not keep.
int caOffsetPlain(ichar**, ichar*, void*) { return dvkErrorNotInVersion("CA_OFFSET macro"); }

int styleNumPlain(ichar** pos, ichar* end, void* user) {
  // Inside CHARSTYLE_DEFS this is the position of the current style in the computed array, counted
  // from 0.
  return writeText(pos, end, std::to_string(static_cast<NamedUser*>(user)->state->styleNumber), "STYLENUM macro");
}

int copyExpanded(ichar** pos, ichar* end, ZPTransMacroState* s, const ichar* text);

// One expansion of the CHARSTYLE_DEFS section's Start text for each character style of the
// paragraph, that style current.
int charStyleDefsPlain(ichar** pos, ichar* end, void* user) {
  ZPTransMacroState* s = static_cast<NamedUser*>(user)->state;
  if (!s->paragraph) return 0;
  int32_t count = 0;
  // Runs before the section is checked and also fills s->styleNumbers, which stays in the state
  // after the styles are freed. A paragraph without characters ends here with nothing written,
  // whether or not the section is defined.
  ZPTransCharStyle* styles = zpTLComputeCharStyles(s->paragraph, &count, &s->styleNumbers);
  if (!styles) return 0;
  DVKMarkupEntry* markup = s->markup ? &s->markup[ZPTRANS_CHARSTYLE_DEFS] : nullptr;
  if (!markup || !markup->start || !*markup->start) {
    free(styles);
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s", "No definition for [CHARSTYLE_DEFS]");
    return DVK_ERR_DOES_NOT_EXIST;
  }
  int rc = 0;
  for (int32_t i = 0; i < count && !rc; i++) {
    s->charStyle = &styles[i];
    // The sample character becomes the current text, so FONTNAME, FONTSIZE, COLOUR and the like
    // describe the style when used in the section.
    s->text = styles[i].sample;
    s->textLine = styles[i].sampleLine;
    s->textIndex = styles[i].sampleIndex;
    s->styleNumber = i;
    rc = copyExpanded(pos, end, s, markup->start);
  }
  // charStyle points into the array freed below and must not outlive it. The text is reset too; a
  // character that was current before the macro is not put back.
  s->charStyle = nullptr;
  s->text = nullptr;
  s->textLine = nullptr;
  free(styles);
  return rc;
}

// The style's name, the only text of these macros that goes through the character map.
int styleNamePlain(ichar** pos, ichar* end, void* user) {
  ZPTransMacroState* s = static_cast<NamedUser*>(user)->state;
  // charStyle is set only during charStyleDefsPlain, so outside that section the name is left out.
  if (!s->text || !s->charStyle) return 0;
  // Both branches yield a string of our own, freed once below.
  ichar* mapped = s->map ? dvkOutputMapApplyAlloc(s->map, s->charStyle->name) : istrdup(s->charStyle->name);
  if (!mapped) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  const size_t n = istrlen(mapped);
  const int rc = macroWrite(pos, end, mapped, n, int64_t(n) + 1, "charStyleName macro");
  free(mapped);
  return rc;
}

// Expands into a buffer of its own, then copies the result to the outer output. The inner buffer
// grows by itself in parseMacros2UTF8; if the copy finds the outer one too small, that code goes
// back up and the outer expansion is tried again with more room.
int copyExpanded(ichar** pos, ichar* end, ZPTransMacroState* s, const ichar* text) {
  ichar* expanded = parseMacros2UTF8(s, text);
  if (!expanded) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  const size_t n = istrlen(expanded);
  int rc = macroWrite(pos, end, expanded, n, int64_t(n) + 1, "SEGMENTS macro");
  free(expanded);
  return rc;
}

// Splits the paragraph into sentences and writes, for each, the expanded Start text, the sentence
// through the character map, and the expanded End text. Unlike the other two section macros it
// demands both texts, since the sentence stands between them.
int segmentsPlain(ichar** pos, ichar* end, void* user) {
  ZPTransMacroState* s = static_cast<NamedUser*>(user)->state;
  DVKMarkupEntry* markup = s->markup ? &s->markup[SEGMENTS_MARKUP] : nullptr;
  if (!markup || !markup->start || !*markup->start || !markup->end || !*markup->end) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s", "No definition for [SEGMENTS]");
    return DVK_ERR_DOES_NOT_EXIST;
  }
  if (!s->paragraph) return 0;
  ichar* text = zpTLSelectGetText(s->paragraph);
  if (!text) return 0;
  int32_t count = 0;
  ZPTransSegment* segments = createSegmentArray(text, &count);
  // Can go at once: the segments hold copies.
  free(text);
  if (!segments) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = 0;
  for (int32_t i = 0; i < count && !rc; i++) {
    // Set before Start is expanded and kept through End, so HASH and HAS_ALPHA work in both.
    s->segment = segments[i].text;
    s->segmentAlpha = segments[i].hasAlpha;
    rc = copyExpanded(pos, end, s, markup->start);
    if (!rc) {
      ichar* mapped = s->map ? dvkOutputMapApplyAlloc(s->map, segments[i].text) : istrdup(segments[i].text);
      if (!mapped) {
        rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      } else {
        const size_t n = istrlen(mapped);
        rc = macroWrite(pos, end, mapped, n, int64_t(n) + 1, "SEGMENTS macro");
        free(mapped);
      }
    }
    if (!rc) rc = copyExpanded(pos, end, s, markup->end);
  }
  // The pointer leads into the array released below; clearing it also makes HASH and HAS_ALPHA
  // silent again.
  s->segment = nullptr;
  s->segmentAlpha = 0;
  zpTransSegmentsFree(segments, count);
  return rc;
}

int addNamed(Srep* engine, ZPTransMacroState* state, const char* name, DVKMacroPlainFn plain) {
  auto* user = static_cast<NamedUser*>(malloc(sizeof(NamedUser)));
  if (!user) return 0;  // a target that cannot be had is left out
  user->state = state;
  user->name = name;
  DVKMacroTarget* target = CreatTarget(matchNamed, plain, nullptr, user);
  if (!target) {
    free(user);
    return 0;
  }
  srepTargetSetFreeUserData(target, nullptr);
  target->buffered = 0;  // the macros write markup, which the character map must not touch
  // A target that was not accepted still belongs to this function, and so does its record; after
  // success neither may be freed here.
  if (int rc = srepAddTarget(engine, target)) {
    free(user);
    free(target);
    return rc;
  }
  return 0;
}

}  // namespace

// Wider than Unicode's white space: it also takes the controls from U+0080, the zero-width
// characters U+200B to U+200D and 0xE001. ICU adds the rest, such as U+3000.
bool zpTransIsSpace(ichar c) {
  return c == 9 || c == 10 || c == 13 || c == 32 || (c >= 0x80 && c <= 0xA0) || (c >= 0x2000 && c <= 0x200D) ||
         c == 0xE001 || u_isUWhiteSpace(c);
}

// Cuts text after a full stop, exclamation or question mark followed by white space. "It rains. Go
// home now." has 22 units; the stop at 8 ends the first segment, the space at 9 is dropped, and 10
// to 21 form the second. The caller frees the result with zpTransSegmentsFree; NULL means memory
// ran out.
ZPTransSegment* createSegmentArray(const ichar* text, int32_t* count) {
  *count = 0;
  const int32_t n = int32_t(istrlen(text));
  std::vector<ZPTransSegment> out;
  auto emit = [&](int32_t from, int32_t to, int32_t alpha) {  // to inclusive
    const int32_t len = to - from + 1;
    auto* t = static_cast<ichar*>(malloc(sizeof(ichar) * size_t(len + 1)));
    if (!t) return false;
    memcpy(t, text + from, sizeof(ichar) * size_t(len));
    t[len] = 0;
    out.push_back({t, alpha});
    return true;
  };
  bool ok = true;
  // Short text is not split and its letter flag is 0 whatever it holds: "Hi. There", 9 units,
  // stays one segment.
  if (n > 0 && n <= 10) {
    ok = emit(0, n - 1, 0);
  } else if (n > 10) {
    int32_t start = 0, flag = 0, j = 0;
    // Stops one short of the end because the test reads text[j + 1]; what remains goes out after
    // the loop.
    while (j < n - 1 && ok) {
      flag |= icharIsAlpha(text[j]) ? 1 : 0;
      const ichar c = text[j];
      // A full stop after a single character is taken for an initial: in "Ask J. Smith now." the
      // stop at 5 has a space at 3, so the sentence goes on. The other two marks have no such
      // exception.
      const bool initial = c == '.' && j >= 3 && zpTransIsSpace(text[j - 2]);
      // White space must follow, so "3.14" stays whole and "Wait... then" is cut only after its
      // third stop.
      if ((c == '.' || c == '!' || c == '?') && zpTransIsSpace(text[j + 1]) && !initial) {
        ok = emit(start, j, flag);
        // Skips the white space between sentences, so no segment after a cut begins with it and it
        // appears in none of them.
        start = j + 1;
        while (start < n && zpTransIsSpace(text[start])) start++;
        flag = 0;
        j = start + 1;
      } else {
        j++;
      }
    }
    // The last sentence, with or without a closing mark. When only white space followed the last
    // cut, start has reached n and no empty segment is made.
    if (ok && start < n) ok = emit(start, n - 1, flag);
  }
  // The extra entry keeps the size above zero, where malloc may return NULL: empty text thus gives
  // an array with count 0 and not a failure.
  auto* array = static_cast<ZPTransSegment*>(malloc(sizeof(ZPTransSegment) * (out.size() + 1)));
  if (!ok || !array) {
    for (auto& s : out) free(s.text);
    free(array);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "createSegmentArray");
    return nullptr;
  }
  // Hands the text pointers over to the array; the vector does not free them.
  for (size_t i = 0; i < out.size(); i++) array[i] = out[i];
  *count = int32_t(out.size());
  return array;
}

// The count must be the one createSegmentArray gave, as each text up to it is freed.
void zpTransSegmentsFree(ZPTransSegment* segments, int32_t count) {
  if (!segments) return;
  for (int32_t i = 0; i < count; i++) free(segments[i].text);
  free(segments);
}

// Registers the macros for one state, which the records point to and which must outlive their use.
// A record or target that cannot be allocated leaves its macro out; a failure to add one ends the
// registration with its code, and the targets added before remain in the engine.
int zpTransMacrosRegister(Srep* engine, ZPTransMacroState* state) {
  for (int kind = POSX; kind <= PAGEHEIGHT; kind++) {
    auto* user = static_cast<PosUser*>(malloc(sizeof(PosUser)));
    if (!user) continue;
    user->state = state;
    user->kind = kind;
    // Position macros get a second writer for the form with arguments; the named macros below pass
    // none.
    DVKMacroTarget* target = CreatTarget(matchPos, posPlain, posWrite, user);
    if (!target) {
      free(user);
      continue;
    }
    srepTargetSetFreeUserData(target, nullptr);
    target->buffered = 0;
    if (int rc = srepAddTarget(engine, target)) {
      free(user);
      free(target);
      return rc;
    }
  }
  // The table may be local because addNamed keeps only the pointers to the literals and functions,
  // not the entries. COLOR and COLOUR share one writer.
  struct Entry {
    const char* name;
    DVKMacroPlainFn plain;
  } const entries[] = {
      {"PAGE", pagePlain},           {"PAGEUID", pageUidPlain},     {"FID", fidPlain},
      {"LISTLEVEL", listLevelPlain}, {"GALLEY_ID", galleyIdPlain},  {"GALLEY_IDS", galleyIdsPlain},
      {"GALLEY_NEXT", galleyNextPlain}, {"GALLEY_PREV", galleyPrevPlain}, {"Align", alignPlain},
      {"FNAME", fnamePlain},         {"PAGECOUNT", pageCountPlain}, {"SEGMENTS", segmentsPlain},
      {"HAS_ALPHA", hasAlphaPlain},  {"HASH", hashPlain},          {"GALLEY_ORDER", galleyOrderPlain},
      {"GALLEY_DEFS", galleyDefsPlain},
      {"FONTID", fontIdPlain},       {"FONTNAME", fontNamePlain},   {"WEIGHT", weightPlain},
      {"FONTSTYLE", fontStylePlain}, {"FONTSIZE", fontSizePlain},   {"TEXTSCALE", textScalePlain},
      {"TEXTRISE", textRisePlain},   {"UNDERLINE", underlinePlain}, {"COLOR", colourPlain},
      {"COLOUR", colourPlain},       {"COLOUR_ID", colourIdPlain},  {"IS_RAW_CHAR", rawCharPlain},
      {"HREF", hrefPlain},           {"STYLENUM", styleNumPlain},   {"CHARSTYLE_DEFS", charStyleDefsPlain},
      {"STYLENAME", styleNamePlain}, {"CA_OFFSET", caOffsetPlain},
  };
  for (const Entry& e : entries)
    if (int rc = addNamed(engine, state, e.name, e.plain)) return rc;
  return 0;
}

// Returns ichar text, which the caller frees; parseMacrosAsUTF8 gives the UTF-8 form. A null text
// yields an empty string, so NULL stands for a failure.
ichar* parseMacros2UTF8(ZPTransMacroState* state, const ichar* text) {
  if (!text) return istrdup(u"");
  // Each try expands the text again from its beginning, so the writers may run several times for
  // one result.
  for (int64_t size = 1024;; size *= 2) {
    auto* out = static_cast<ichar*>(malloc(sizeof(ichar) * size_t(size)));
    if (!out) {
      DVKERR(DVK_ERR_NO_MEMORY, "%s", "parseMacros2UTF8");
      return nullptr;
    }
    // Passed by address, so it is set anew for each try.
    int64_t length = size;
    // Markup is written as it stands: only the paragraphs' own characters go through the map.
    const int rc = srepExpand(state->engine, out, &length, text, nullptr);
    if (rc == 0) return out;
    free(out);
    // Only a buffer that is too small is worth another try. Doubling from 1024 passes 2^28 once,
    // so the last try has 2^29 units.
    if (rc != DVK_ERR_BUFFER_TOO_SMALL || size > (int64_t(1) << 28)) return nullptr;
    // Otherwise a later success would leave the too-small error of this try on record.
    dvkErrorClear();
  }
}

// The caller frees the returned string.
char* parseMacrosAsUTF8(ZPTransMacroState* state, const ichar* text) {
  ichar* expanded = parseMacros2UTF8(state, text);
  if (!expanded) return nullptr;
  char* utf8 = istrtoUTF8Alloc(expanded);
  free(expanded);
  return utf8;
}
