/*
 * Writes the font and colour tables of an RTF text from the document's statistics, and picks a
 * text by the alignment of the current paragraph. The table writers open a group, add one entry
 * for each recorded font name or colour and close the group. They check the room before each
 * piece, so a failure can come after earlier entries have been written and *pos has moved. Font
 * names are split into words first and escaped second. The handlers keep no state of their own;
 * they read everything through the run context.
 */
#include "macros/dvkrtfmacros.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkparajoin.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

namespace {

int noRoom(const char* message) {
  DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", message);
  return DVK_ERR_BUFFER_TOO_SMALL;
}

// Writes 8-bit text when the room exceeds its length plus one.
int putEntry(ichar** pos, ichar* end, const std::string& text, const char* message) {
  // A text of 2 characters needs at least 4 free units. Each byte becomes one unit, which suits
  // the plain ASCII that rtfText makes of a name.
  if (static_cast<int64_t>(text.size()) + 1 >= end - *pos) return noRoom(message);
  for (unsigned char c : text) *(*pos)++ = c;
  return 0;
}

// The family name as words: cut at its first comma, a blank before each capital that follows a
// character other than a capital, a hyphen or a blank (TimesNewRoman gives Times New Roman).
std::string nameWords(const char* name) {
  std::string out;
  for (const char* p = name; *p && *p != ','; p++) {
    const char c = *p;
    // The test looks at the last character already put out: ArialMT gives Arial MT, since M
    // follows a small letter and T follows a capital. The first character never gets a blank
    // before it.
    if (c >= 'A' && c <= 'Z' && !out.empty()) {
      const char before = out.back();
      if (!(before >= 'A' && before <= 'Z') && before != '-' && before != ' ') out += ' ';
    }
    out += c;
  }
  return out;
}

// The name as RTF text: the control characters \ { } escaped, other characters of UTF-8 names as
// \uN? and bytes of other names as \'hh, control bytes left out, so that no name can end the
// table or start a control word of its own.
std::string rtfText(const std::string& name) {
  std::string out;
  auto escapeUnit = [&out](uint32_t unit) {
    char text[24];
    snprintf(text, sizeof text, "\\u%d?", static_cast<int>(static_cast<int16_t>(unit)));
    out += text;
  };
  if (dvkIsValidUTF8(name.c_str())) {
    const char* p = name.c_str();
    while (*p) {
      int length = 0;
      const int32_t code = utf8toichar(p, &length);
      // A length of 0 would leave p where it is and the loop would never end; what has been
      // converted so far is kept.
      if (length <= 0) break;
      p += length;
      if (code == '\\' || code == '{' || code == '}') {
        out += '\\';
        out += static_cast<char>(code);
      } else if (code >= 0x20 && code < 0x7f) {
        out += static_cast<char>(code);
      } else if (code > 0xffff) {
        const uint32_t v = static_cast<uint32_t>(code) - 0x10000;
        escapeUnit(0xD800 + (v >> 10));
        escapeUnit(0xDC00 + (v & 0x3ff));
      } else if (code >= 0x80) {
        escapeUnit(static_cast<uint32_t>(code));
      }
    }
    return out;
  }
  // Bytes that are not valid UTF-8 cannot be turned into code points, so high ones are passed on
  // in hex: 0xE9 becomes \'e9, and the reader's character set decides what it shows.
  for (unsigned char c : name) {
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else if (c >= 0x80) {
      char text[8];
      snprintf(text, sizeof text, "\\'%02x", c);
      out += text;
    }
  }
  return out;
}

// The family keywords of an RTF font entry, without their leading \f. A class that is not listed
// becomes nil, RTF's word for an unknown family.
const char* className(int32_t fontClass) {
  switch (fontClass) {
    case DVK_FONT_CLASS_SERIF: return "roman";
    case DVK_FONT_CLASS_SANS: return "swiss";
    case DVK_FONT_CLASS_MONO: return "modern";
    default: return "nil";
  }
}

int fontTableMatch(const ichar* name, void*) { return istrcmpc(name, "RTFFONTTABLE") == 0; }
int colourTableMatch(const ichar* name, void*) { return istrcmpc(name, "RTFCOLORTABLE") == 0; }

int fontTableWrite(Runway* runway, ichar** pos, ichar* end, bool withCharset, long charset) {
  if (int rc = macrosRequireDoc(runway, "RTFFONTTABLE")) return rc;
  if (end - *pos <= 11) return noRoom("RTFFONTTABLE");
  if (int rc = putEntry(pos, end, "{\\fonttbl\n", "RTFFONTTABLE")) return rc;
  DVKDocStats* stats = statsGet(runwayGetDoc(runway));
  // Held to the table's limit, so a larger recorded count is not followed past it. Without
  // statistics the table is still written, with no entries.
  const int32_t count = stats ? std::min<int32_t>(stats->nameCount, DVK_STATS_MAX_FONTS) : 0;
  for (int32_t i = 0; i < count; i++) {
    const DVKFontNameStat& family = stats->names[i];
    // One byte longer than the field, so that a name filling the field without a terminator still
    // ends.
    char name[sizeof family.name + 1];
    memcpy(name, family.name, sizeof family.name);
    name[sizeof family.name] = 0;
    const std::string text = rtfText(nameWords(name));
    char entry[1024];
    // Fonts are numbered from 0 in the order of stats->names, so text that refers to \fN must use
    // that same order. A sans font Arial in first place gives {\f0\fswiss\fcharset0 Arial;}.
    if (withCharset)
      snprintf(entry, sizeof entry, zpGStrTr("{\\f%d\\f%s\\fcharset%d %s;}%s"), i, className(family.fontClass),
               static_cast<int>(charset), text.c_str(), "\n");
    else
      snprintf(entry, sizeof entry, zpGStrTr("{\\f%d\\f%s\\fcharset0 %s;}%s"), i, className(family.fontClass), text.c_str(),
               "\n");
    if (int rc = putEntry(pos, end, entry, "RTFFONTTABLE")) return rc;
  }
  if (end - *pos <= 3) return noRoom("RTFFONTTABLE");
  return putEntry(pos, end, "}\n", "RTFFONTTABLE");
}

int fontTablePlain(ichar** pos, ichar* end, void* user) { return fontTableWrite(static_cast<Runway*>(user), pos, end, false, 0); }

int fontTableArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  auto* runway = static_cast<Runway*>(user);
  if (int rc = macrosRequireDoc(runway, "RTFFONTTABLE")) return rc;
  if (argc > 1) {
    DVKERR(DVK_ERR_TOO_MANY_ARGS, "%s", "RTFFONTTABLE");
    return DVK_ERR_TOO_MANY_ARGS;
  }
  if (end - *pos <= 11) return noRoom("RTFFONTTABLE");
  char number[30];
  if (istrtoc(number, sizeof number, argv[0]) != 0) dvkErrorClear();
  char* stop = nullptr;
  const double value = strtod(number, &stop);
  // Written as a negated range so that NaN is refused too and the casts to long and int stay in
  // range. A fraction is cut off: 238.7 gives \fcharset238.
  if (stop == number || !(value > -2147483648.0 && value < 2147483648.0)) {
    DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("Invalid character encoding for RTFFONTTABLE macro"));
    return DVK_ERR_SYNTAX;
  }
  return fontTableWrite(runway, pos, end, true, static_cast<long>(value));
}

int colourTablePlain(ichar** pos, ichar* end, void* user) {
  auto* runway = static_cast<Runway*>(user);
  if (int rc = macrosRequireDoc(runway, "RTFCOLORTABLE")) return rc;
  if (end - *pos <= 13) return noRoom("");
  // The semicolon straight after the keyword leaves entry 0 empty, which RTF takes as the
  // automatic colour. The document's first colour is therefore number 1.
  if (int rc = putEntry(pos, end, "{\\colortbl;", "")) return rc;
  DVKDocStats* stats = statsGet(runwayGetDoc(runway));
  const int32_t count = stats ? std::min<int32_t>(stats->colourCount, DVK_STATS_MAX_COLOURS) : 0;
  for (int32_t i = 0; i < count; i++) {
    const uint32_t rgb = static_cast<uint32_t>(stats->colours[i]);
    // Unpacked as 0xRRGGBB: 0xFF8000 gives \red255\green128\blue0;. The grey below needs all three
    // parts above 230, so 0xFFFFE0, with a blue of 224, stays as it is.
    int red = (rgb >> 16) & 0xff, green = (rgb >> 8) & 0xff, blue = rgb & 0xff;
    // Near white would vanish on the page: it is written as a light grey.
    if (red > 230 && green > 230 && blue > 230) red = green = blue = 230;
    char entry[64];
    snprintf(entry, sizeof entry, "\\red%d\\green%d\\blue%d;", red, green, blue);
    if (int rc = putEntry(pos, end, entry, zpGStrTr("RTF color table"))) return rc;
  }
  if (end - *pos <= 3) return noRoom("");
  return putEntry(pos, end, "}\n", "");
}

int alignMatch(const ichar* name, void*) { return istrcmpc(name, "ALIGN") == 0; }

int alignArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  auto* runway = static_cast<Runway*>(user);
  DVKDoc* doc = runwayGetDoc(runway);
  if (!doc || !doc->pages || !dvkDocHasPage(doc, doc->currentPage) || !doc->pages[doc->currentPage]) return 0;
  const auto* para = static_cast<const DVKLine*>(doc->pages[doc->currentPage]->currentParagraph);
  // Without a paragraph there is no alignment to choose by.
  if (!para) return 0;
  const int32_t alignment = paraAlignment(para);
  // Alignment 1 picks the second argument, 2 the fourth and any other value the first; the third
  // is not picked. With three arguments, alignment 2 finds none and writes nothing.
  const int32_t index = alignment == 1 ? 1 : alignment == 2 ? 3 : 0;
  if (argc <= index) return 0;
  const size_t n = istrlen(argv[index]);
  if (static_cast<int64_t>(n) >= end - *pos) return noRoom("ALIGN");
  memcpy(*pos, argv[index], n * sizeof(ichar));
  *pos += n;
  return 0;
}

int addTarget(Runway* runway, DVKMacroMatchFn match, DVKMacroPlainFn plain, DVKMacroArgsFn args, const char* who) {
  Srep* engine = runwayGetSrep(runway);
  if (!engine) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", who);
    return DVK_ERR_INVALID_ARG;
  }
  DVKMacroTarget* target = CreatTarget(match, plain, args, runway);
  if (!target) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  target->buffered = 0;
  // The run context is the user data of several targets and is not theirs, so the engine must not
  // free it along with one of them.
  target->freeUserData = 0;
  if (int rc = srepAddTarget(engine, target)) {
    free(target);
    return rc;
  }
  return 0;
}

}  // namespace

// If the colour table cannot be added, the font table's target stays with the engine. ALIGN is not
// part of this and has its own registration.
int registerRtfMacros(Runway* runway) {
  if (int rc = addTarget(runway, fontTableMatch, fontTablePlain, fontTableArgs, "registerRtfMacros")) return rc;
  return addTarget(runway, colourTableMatch, colourTablePlain, nullptr, "registerRtfMacros");
}

// There is no plain handler, since ALIGN has nothing to choose from without arguments.
int addAlignmentMacro(Runway* runway) { return addTarget(runway, alignMatch, nullptr, alignArgs, "addAlignmentMacro"); }
