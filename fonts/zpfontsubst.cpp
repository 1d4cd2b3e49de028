// Fonts of the machine for fonts that are not embedded: the alias table, the fontconfig look-ups
// and the document's system programs.
#include "fonts/zpfontsubst.h"
#include <fontconfig/fontconfig.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "document/zpdoc.h"
#include "fonts/zpfont.h"
#include "fonts/zpfont_internal.h"
#include "fonts/zpfontname.h"
#include "fonts/zprawfont.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "platform/folders.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "fonts/zpdocfonts.h"

using namespace zpfont_detail;

namespace {

// Only the fonts of these Debian packages substitute: a user's own fonts (or another package's)
// must not change which font draws a document, nor what the tests see.
constexpr const char* kDebianFolders[] = {
    "/usr/share/fonts/truetype/liberation2/", "/usr/share/fonts/truetype/liberation/",
    "/usr/share/fonts/opentype/urw-base35/",  "/usr/share/fonts/type1/urw-base35/",
    "/usr/share/fonts/opentype/noto/",        "/usr/share/fonts/truetype/dejavu/",
};

enum class FileKind { Installed, Type1 };

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// Letters and digits only, lower case: how family names and alias keys compare.
std::string squeeze(const char* text) {
  std::string out;
  for (const char* p = text; p && *p; p++)
    if (isalnum(static_cast<unsigned char>(*p))) out += static_cast<char>(tolower(static_cast<unsigned char>(*p)));
  return out;
}

bool startsWith(const std::string& text, const std::string& head) {
  return text.size() >= head.size() && text.compare(0, head.size(), head) == 0;
}

bool endsWithNoCase(const std::string& text, const char* tail) {
  size_t n = strlen(tail);
  return text.size() >= n && lower(text.substr(text.size() - n)) == tail;
}

bool kindAccepts(FileKind kind, const std::string& path) {
  if (kind == FileKind::Type1) return endsWithNoCase(path, ".t1") || endsWithNoCase(path, ".pfb") || endsWithNoCase(path, ".pfa");
  return endsWithNoCase(path, ".ttf") || endsWithNoCase(path, ".otf") || endsWithNoCase(path, ".ttc");
}

// ---- Style words -----------------------------------------------------------------------------------

struct StyleWord {
  const char* word;  // lower case
  int32_t style;     // bits it adds
};
// Longer words first, so that "bolditalic" is not read as "bold" and a stray "italic".
constexpr StyleWord kStyleWords[] = {
    {"bolditalic", 3}, {"boldoblique", 3}, {"semibold", 1}, {"demibold", 1}, {"extrabold", 1},
    {"ultrabold", 1},  {"regular", 0},     {"oblique", 2},  {"italic", 2},   {"normal", 0},
    {"medium", 0},     {"black", 1},       {"heavy", 1},    {"roman", 0},    {"light", 0},
    {"plain", 0},      {"bold", 1},        {"demi", 1},     {"book", 0},     {"ital", 2},
    {"it", 2},         {"ps", 0},          {"mt", 0},
};

// Reads text (lower case) as nothing but style words; their style bits in *style.
bool onlyStyleWords(const std::string& text, int32_t* style) {
  int32_t bits = 0;
  size_t at = 0;
  while (at < text.size()) {
    bool matched = false;
    for (const StyleWord& w : kStyleWords) {
      size_t n = strlen(w.word);
      if (text.compare(at, n, w.word) == 0) {
        bits |= w.style;
        at += n;
        matched = true;
        break;
      }
    }
    if (!matched) return false;
  }
  if (style) *style = bits;
  return true;
}

int32_t styleOfText(const std::string& text) {
  std::string l = lower(text);
  int32_t style = 0;
  for (const char* bold : {"bold", "black", "heavy", "demi"})
    if (l.find(bold) != std::string::npos) style |= 1;
  for (const char* italic : {"italic", "oblique", "ital"})
    if (l.find(italic) != std::string::npos) style |= 2;
  // "It" as a word of its own at the end ("Minion-It", "MyriadPro-BoldIt").
  if (!(style & 2) && text.size() > 2 && text.compare(text.size() - 2, 2, "It") == 0) style |= 2;
  return style;
}

// ---- The alias table -------------------------------------------------------------------------------

struct Alias {
  std::string key;     // squeezed
  std::string family;  // as fontconfig spells it
  int32_t style;
};

std::string trim(const std::string& text) {
  size_t a = text.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = text.find_last_not_of(" \t\r\n");
  return text.substr(a, b - a + 1);
}

int readAliases(const std::string& path, std::vector<Alias>& out) {
  FILE* file = fopen(path.c_str(), "r");
  if (!file) {
    DVKERR(DVK_ERR_OPEN_FAILED, "'%s'", path.c_str());
    return DVK_ERR_OPEN_FAILED;
  }
  std::vector<Alias> aliases;
  char line[512];
  int number = 0;
  int status = 0;
  while (fgets(line, sizeof line, file)) {
    number++;
    std::string text = trim(line);
    if (text.empty() || text[0] == '#') continue;
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1)
      fields.push_back(trim(text.substr(start, bar - start)));
    fields.push_back(trim(text.substr(start)));
    int32_t style = 0;
    bool good = fields.size() >= 2 && fields.size() <= 3 && !squeeze(fields[0].c_str()).empty() && !fields[1].empty();
    if (good && fields.size() == 3) good = onlyStyleWords(lower(squeeze(fields[2].c_str())), &style);
    if (!good) {
      DVKERR(DVK_ERR_SYNTAX, "%s:%d: expected 'name | family | style'", path.c_str(), number);
      status = DVK_ERR_SYNTAX;
      break;
    }
    aliases.push_back({squeeze(fields[0].c_str()), fields[1], style});
  }
  fclose(file);
  if (status == 0) out = std::move(aliases);
  return status;
}

// ---- Process-wide state: the alias table and fontconfig ------------------------------------------

struct Installed {
  std::string path;
  int32_t face;
  std::vector<std::string> families;  // squeezed
  std::string family;                 // first family as fontconfig spells it
};

struct State {
  std::mutex lock;
  bool aliasesRead = false;
  std::string aliasPath;  // empty: the data folder's
  std::vector<Alias> aliases;
  bool configLoaded = false;
  std::string configPath;  // empty: the system's
  FcConfig* config = nullptr;
  std::vector<Installed> installed;  // the fonts of the Debian folders
  // The configuration goes at exit: the patterns of its rules hold their elements by offsets, not
  // pointers, so a configuration still alive at exit reads as leaked memory to a leak checker.
  ~State() {
    if (config) FcConfigDestroy(config);
    config = nullptr;
  }
};

State& state() {
  static State s;
  return s;
}

// With the lock held.
int loadAliases(State& s) {
  if (s.aliasesRead) return 0;
  std::string path = s.aliasPath;
  if (path.empty()) {
    char folder[ZPFONTSUBST_PATH_SIZE];
    if (platDataFolder(folder, sizeof folder) != 0) {
      DVKERR(DVK_ERR_OPEN_FAILED, "%s", "data folder");
      return DVK_ERR_OPEN_FAILED;
    }
    path = std::string(folder) + "/fonts/fontalias.txt";
  }
  int status = readAliases(path, s.aliases);
  if (status == 0) s.aliasesRead = true;
  return status;
}

// With the lock held.
int loadConfig(State& s) {
  if (s.configLoaded) {
    if (s.config && !s.installed.empty()) return 0;
    DVKERR(DVK_ERR_NOT_AVAILABLE, "fontconfig lists none of the Debian fonts (Liberation, URW base 35, Noto CJK, DejaVu)");
    return DVK_ERR_NOT_AVAILABLE;
  }
  s.configLoaded = true;
  if (s.configPath.empty()) {
    s.config = FcInitLoadConfigAndFonts();
  } else {
    s.config = FcConfigCreate();
    if (s.config && (!FcConfigParseAndLoad(s.config, reinterpret_cast<const FcChar8*>(s.configPath.c_str()), FcTrue) ||
                     !FcConfigBuildFonts(s.config))) {
      FcConfigDestroy(s.config);
      s.config = nullptr;
    }
  }
  if (!s.config) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "fontconfig: no configuration");
    return DVK_ERR_NOT_AVAILABLE;
  }
  FcPattern* all = FcPatternCreate();
  FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, nullptr);
  FcFontSet* fonts = all && fields ? FcFontList(s.config, all, fields) : nullptr;
  for (int i = 0; fonts && i < fonts->nfont; i++) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
    Installed entry;
    entry.path = reinterpret_cast<const char*>(file);
    if (!zpFontSubstIsDebianFontPath(entry.path.c_str())) continue;
    int index = 0;
    FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
    entry.face = index & 0xFFFF;
    FcChar8* family = nullptr;
    for (int k = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; k++) {
      if (k == 0) entry.family = reinterpret_cast<const char*>(family);
      entry.families.push_back(squeeze(reinterpret_cast<const char*>(family)));
    }
    if (!entry.families.empty()) s.installed.push_back(std::move(entry));
  }
  if (fonts) FcFontSetDestroy(fonts);
  if (fields) FcObjectSetDestroy(fields);
  if (all) FcPatternDestroy(all);
  if (s.installed.empty()) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "fontconfig lists none of the Debian fonts (Liberation, URW base 35, Noto CJK, DejaVu)");
    return DVK_ERR_NOT_AVAILABLE;
  }
  return 0;
}

// The spelling fontconfig uses for a squeezed family, when an installed font of kind has it.
const Installed* findFamily(const State& s, const std::string& squeezed, FileKind kind) {
  for (const Installed& entry : s.installed)
    if (kindAccepts(kind, entry.path) &&
        std::find(entry.families.begin(), entry.families.end(), squeezed) != entry.families.end())
      return &entry;
  return nullptr;
}

const char* languageOf(const std::string& family) {
  std::string tail = family.size() > 3 ? lower(family.substr(family.size() - 3)) : "";
  if (family.find("CJK") == std::string::npos) return nullptr;
  if (tail == " jp") return "ja";
  if (tail == " sc") return "zh-cn";
  if (tail == " tc") return "zh-tw";
  if (tail == " hk") return "zh-hk";
  if (tail == " kr") return "ko";
  return nullptr;
}

// Asks fontconfig for family in style (and, for a CJK family, its language) and takes the best
// face of that family among the Debian fonts of kind.
bool pickFace(State& s, const std::string& family, int32_t style, FileKind kind, ZPFontSubstFile* out) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, (style & 1) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, (style & 2) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (const char* language = languageOf(family))
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
  FcConfigSubstitute(s.config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* sorted = FcFontSort(s.config, pattern, FcFalse, nullptr, &result);
  std::string wanted = squeeze(family.c_str());
  bool found = false;
  for (int i = 0; sorted && i < sorted->nfont && !found; i++) {
    FcPattern* font = sorted->fonts[i];
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
    std::string path = reinterpret_cast<const char*>(file);
    if (!zpFontSubstIsDebianFontPath(path.c_str()) || !kindAccepts(kind, path) || path.size() >= ZPFONTSUBST_PATH_SIZE)
      continue;
    FcChar8* name = nullptr;
    bool same = false;
    for (int k = 0; !same && FcPatternGetString(font, FC_FAMILY, k, &name) == FcResultMatch; k++)
      same = squeeze(reinterpret_cast<const char*>(name)) == wanted;
    if (!same) continue;
    int index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    copyText(out->path, path.c_str(), sizeof out->path);
    out->faceIndex = index & 0xFFFF;
    copyText(out->family, family.c_str(), sizeof out->family);
    out->style = style;
    found = true;
  }
  if (sorted) FcFontSetDestroy(sorted);
  FcPatternDestroy(pattern);
  return found;
}

// A name's family: the alias or installed family of kind that begins it (the longest), with what
// follows it. *exact tells whether only style words follow.
struct Resolved {
  std::string family;
  int32_t style = 0;
  bool exact = false;
};

bool resolvePrefix(const State& s, const std::string& wanted, FileKind kind, Resolved* out) {
  size_t best = 0;
  for (const Alias& alias : s.aliases) {
    if (alias.key.size() <= best || !startsWith(wanted, alias.key)) continue;
    if (!findFamily(s, squeeze(alias.family.c_str()), kind)) continue;
    best = alias.key.size();
    out->family = alias.family;
    out->style = alias.style;
  }
  for (const Installed& entry : s.installed) {
    if (!kindAccepts(kind, entry.path)) continue;
    for (const std::string& family : entry.families) {
      if (family.size() <= best || !startsWith(wanted, family)) continue;
      best = family.size();
      out->family = entry.family;
      // A face whose first family differs ("DejaVu Sans" of "DejaVu Sans Condensed") is asked for
      // by the family that matched; fontconfig knows both.
      if (squeeze(entry.family.c_str()) != family) out->family = family;
      out->style = 0;
    }
  }
  if (!best) return false;
  int32_t style = 0;
  out->exact = onlyStyleWords(wanted.substr(best), &style);
  out->style |= out->exact ? style : styleOfText(wanted.substr(best));
  return true;
}

// The family as fontconfig spells it, for a squeezed family that matched an installed font.
std::string spelling(const State& s, const std::string& family, FileKind kind) {
  if (const Installed* entry = findFamily(s, squeeze(family.c_str()), kind)) {
    for (size_t k = 0; k < entry->families.size(); k++)
      if (entry->families[k] == squeeze(family.c_str())) {
        if (k == 0) return entry->family;
      }
  }
  return family;
}

// The shortest installed family of kind that contains wanted (the best guess of a name no alias
// or family begins).
bool resolveContained(const State& s, const std::string& wanted, FileKind kind, Resolved* out) {
  size_t best = 0;
  for (const Installed& entry : s.installed) {
    if (!kindAccepts(kind, entry.path)) continue;
    for (const std::string& family : entry.families) {
      if (family.find(wanted) == std::string::npos || (best && family.size() >= best)) continue;
      best = family.size();
      out->family = family == squeeze(entry.family.c_str()) ? entry.family : family;
    }
  }
  return best != 0;
}

// The family a font is drawn with when nothing of its name is known: the descriptor's class
// (serif, fixed pitch, symbolic) or the words of its name.
std::string classFamily(const std::string& wanted, uint32_t flags, int isType1) {
  bool fixed = wanted.find("courier") != std::string::npos || wanted.find("mono") != std::string::npos || (flags & 1);
  if (flags) {
    if (fixed) return "Nimbus Mono PS";
    return (flags & 2) ? "Nimbus Roman" : "Nimbus Sans";
  }
  if (isType1 || wanted.find("roman") != std::string::npos || wanted.find("serif") != std::string::npos)
    return fixed ? "Nimbus Mono PS" : "Nimbus Roman";
  if (wanted.find("ding") != std::string::npos) return "D050000L";
  return fixed ? "Nimbus Mono PS" : "Nimbus Sans";
}

// The DejaVu face of a URW family's class: the last resort when the URW fonts are missing.
std::string lastResort(const std::string& urwFamily) {
  if (urwFamily == "Nimbus Mono PS") return "DejaVu Sans Mono";
  if (urwFamily == "Nimbus Roman") return "DejaVu Serif";
  return "DejaVu Sans";
}

bool tooShortOrStyleOnly(const std::string& wanted) {
  if (wanted.size() <= 2) return true;
  for (const char* word : {"bold", "italic", "bolditalic", "black"})
    if (wanted == word) return true;
  return false;
}

}  // namespace

int zpFontSubstIsDebianFontPath(const char* path) {
  if (!path || strstr(path, "/../")) return 0;
  for (const char* folder : kDebianFolders)
    if (strncmp(path, folder, strlen(folder)) == 0) return 1;
  return 0;
}

int32_t zpFontSubstStyleOfName(const char* name) { return name ? styleOfText(name) : 0; }

int zpFontSubstSetAliasFile(const char* path) {
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  s.aliasPath = path ? path : "";
  s.aliasesRead = false;
  s.aliases.clear();
  return loadAliases(s);
}

void zpFontSubstSetConfigFile(const char* path) {
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.config) FcConfigDestroy(s.config);
  s.config = nullptr;
  s.configLoaded = false;
  s.installed.clear();
  s.configPath = path ? path : "";
}

int zpFontSubstFindFileNamed(const char* fileName, ZPFontSubstFile* out) {
  if (!fileName || !out) return DVK_ERR_INVALID_ARG;
  memset(out, 0, sizeof *out);
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  int status = loadConfig(s);
  if (status != 0) return status;
  size_t n = strlen(fileName);
  for (const Installed& entry : s.installed) {
    if (entry.path.size() <= n || entry.path.size() >= sizeof out->path || entry.path[entry.path.size() - n - 1] != '/' ||
        entry.path.compare(entry.path.size() - n, n, fileName) != 0)
      continue;
    copyText(out->path, entry.path.c_str(), sizeof out->path);
    out->faceIndex = entry.face;
    copyText(out->family, entry.family.c_str(), sizeof out->family);
    return 0;
  }
  return DVK_ERR_DOES_NOT_EXIST;
}

int zpFontSubstFindFileForChar(uint32_t ch, ZPFontSubstFile* out) {
  if (!out) return DVK_ERR_INVALID_ARG;
  memset(out, 0, sizeof *out);
  if (ch < 0x20 || ch > 0x10FFFF) return DVK_ERR_DOES_NOT_EXIST;
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  if (int status = loadConfig(s)) return status;
  FcCharSet* wanted = FcCharSetCreate();
  FcPattern* pattern = FcPatternCreate();
  if (!wanted || !pattern || !FcCharSetAddChar(wanted, ch) || !FcPatternAddCharSet(pattern, FC_CHARSET, wanted)) {
    if (pattern) FcPatternDestroy(pattern);
    if (wanted) FcCharSetDestroy(wanted);
    return DVK_ERR_DOES_NOT_EXIST;
  }
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(s.config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* sorted = FcFontSort(s.config, pattern, FcFalse, nullptr, &result);
  bool found = false;
  // The sort ranks by the whole pattern: each font's own character set decides.
  for (int i = 0; sorted && i < sorted->nfont && !found; i++) {
    FcPattern* font = sorted->fonts[i];
    FcCharSet* has = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch || !has || !FcCharSetHasChar(has, ch)) continue;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
    std::string path = reinterpret_cast<const char*>(file);
    if (!zpFontSubstIsDebianFontPath(path.c_str()) || !kindAccepts(FileKind::Installed, path) ||
        path.size() >= ZPFONTSUBST_PATH_SIZE)
      continue;
    int index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    FcChar8* family = nullptr;
    FcPatternGetString(font, FC_FAMILY, 0, &family);
    copyText(out->path, path.c_str(), sizeof out->path);
    out->faceIndex = index & 0xFFFF;
    copyText(out->family, family ? reinterpret_cast<const char*>(family) : "", sizeof out->family);
    out->style = 0;
    found = true;
  }
  if (sorted) FcFontSetDestroy(sorted);
  FcPatternDestroy(pattern);
  FcCharSetDestroy(wanted);
  return found ? 0 : DVK_ERR_DOES_NOT_EXIST;
}

int zpFontSubstFindFile(const char* name, int mode, uint32_t flags, int isType1, ZPFontSubstFile* out) {
  if (!out) return DVK_ERR_INVALID_ARG;
  memset(out, 0, sizeof *out);
  if (mode < ZPFONTSUBST_EXACT || mode > ZPFONTSUBST_BUILTIN_X) return DVK_ERR_INVALID_ARG;
  State& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  int status = loadAliases(s);
  if (status == 0) status = loadConfig(s);
  if (status != 0) return status;

  char tidied[ZPFONTNAME_SIZE];
  zpFontNameTidy(nullptr, tidied, name ? name : "", nullptr, 1);
  std::string wanted = squeeze(tidied);
  FileKind kind = mode >= ZPFONTSUBST_BUILTIN ? FileKind::Type1 : FileKind::Installed;

  Resolved resolved;
  bool known = false;
  if (!tooShortOrStyleOnly(wanted)) {
    known = resolvePrefix(s, wanted, kind, &resolved);
    if (known && mode == ZPFONTSUBST_EXACT && !resolved.exact) known = false;
    if (!known && mode == ZPFONTSUBST_GUESS) {
      // The family part of the name, style words dropped, inside an installed family.
      std::string base = wanted;
      for (bool cut = true; cut;) {
        cut = false;
        for (const StyleWord& w : kStyleWords)
          if (base.size() > strlen(w.word) + 2 && base.compare(base.size() - strlen(w.word), std::string::npos, w.word) == 0) {
            base.resize(base.size() - strlen(w.word));
            cut = true;
            break;
          }
      }
      known = resolveContained(s, base, kind, &resolved);
      resolved.style = styleOfText(tidied);
    }
    if (known) resolved.family = spelling(s, resolved.family, kind);
  }
  if (!known && mode == ZPFONTSUBST_BUILTIN_X) {
    resolved.family = classFamily(wanted, flags, isType1);
    resolved.style = styleOfText(tidied) | ((flags & 0x40000) ? 1 : 0) | ((flags & 64) ? 2 : 0);
    known = true;
  }
  if (!known) return DVK_ERR_DOES_NOT_EXIST;
  if (pickFace(s, resolved.family, resolved.style, kind, out)) return 0;
  if (mode == ZPFONTSUBST_BUILTIN_X &&
      pickFace(s, lastResort(resolved.family), resolved.style, FileKind::Installed, out))
    return 0;
  return DVK_ERR_DOES_NOT_EXIST;
}

// ---- System programs of a document ----------------------------------------------------------------

namespace {

// Set while a system program is read: its reader must not look for a system program in turn.
thread_local int tReadingSystemProgram = 0;

// The largest font file read (the Noto CJK collections are about 20 MB).
constexpr int64_t kMaxProgramBytes = 128LL << 20;

uint32_t be32(const uint8_t* b) { return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]; }
uint16_t be16(const uint8_t* b) { return uint16_t((b[0] << 8) | b[1]); }
void put32(uint8_t* b, uint32_t v) {
  for (int i = 0; i < 4; i++) b[i] = uint8_t(v >> (24 - 8 * i));
}

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

bool readAt(FILE* file, uint64_t offset, void* out, size_t n) {
  return fseeko(file, off_t(offset), SEEK_SET) == 0 && fread(out, 1, n, file) == n;
}

// One face of a font file, read into the n bytes that place(n) gives (NULL: no memory, recorded):
// a collection's face becomes a font file of its own (its tables copied, their offsets rewritten),
// any other file is read whole for face 0. Only the face's own bytes are read, and every offset
// and length is checked against the file. 0 with *length, or the recorded error.
int readFace(const char* path, int32_t face, const std::function<uint8_t*(size_t)>& place, size_t* length) {
  *length = 0;
  auto bad = [&]() {
    DVKERR(DVK_ERR_INVALID_DATA, "'%s' face %d", path, face);
    return DVK_ERR_INVALID_DATA;
  };
  auto unread = [&]() {
    DVKERR(DVK_ERR_READ_FAILED, "'%s'", path);
    return DVK_ERR_READ_FAILED;
  };
  int64_t fileSize = dvkFileSize(path);
  std::unique_ptr<FILE, FileCloser> file(fileSize > 0 && fileSize <= kMaxProgramBytes ? fopen(path, "rb") : nullptr);
  if (!file) {
    DVKERR(DVK_ERR_OPEN_FAILED, "'%s'", path);
    return DVK_ERR_OPEN_FAILED;
  }
  uint64_t size = uint64_t(fileSize);
  uint8_t header[12];
  if (size < sizeof header) return bad();
  if (!readAt(file.get(), 0, header, sizeof header)) return unread();
  if (memcmp(header, "ttcf", 4) != 0) {
    if (face != 0) return bad();
    uint8_t* out = place(size);
    if (!out) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (!readAt(file.get(), 0, out, size)) return unread();
    *length = size;
    return 0;
  }
  uint32_t faces = be32(header + 8);
  if (face < 0 || uint32_t(face) >= faces || 12 + 4ULL * faces > size) return bad();
  uint8_t word[4];
  if (!readAt(file.get(), 12 + 4ULL * uint32_t(face), word, 4)) return unread();
  uint64_t at = be32(word);
  uint8_t offsets[12];
  if (at + 12 > size) return bad();
  if (!readAt(file.get(), at, offsets, sizeof offsets)) return unread();
  uint32_t tables = be16(offsets + 4);
  uint64_t head = 12 + 16ULL * tables;
  if (at + head > size) return bad();
  std::vector<uint8_t> directory(head);
  if (!readAt(file.get(), at, directory.data(), head)) return unread();
  uint64_t total = head;
  for (uint32_t i = 0; i < tables; i++) {
    const uint8_t* record = directory.data() + 12 + 16ULL * i;
    uint64_t offset = be32(record + 8), tableLength = be32(record + 12);
    if (offset + tableLength > size) return bad();
    total += (tableLength + 3) & ~3ULL;
  }
  if (total > uint64_t(kMaxProgramBytes)) return bad();
  uint8_t* out = place(total);
  if (!out) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  uint64_t end = head;
  for (uint32_t i = 0; i < tables; i++) {
    uint8_t* record = directory.data() + 12 + 16ULL * i;
    uint64_t offset = be32(record + 8), tableLength = be32(record + 12);
    if (!readAt(file.get(), offset, out + end, tableLength)) return unread();
    put32(record + 8, uint32_t(end));
    uint64_t padded = (tableLength + 3) & ~3ULL;
    memset(out + end + tableLength, 0, padded - tableLength);
    end += padded;
  }
  memcpy(out, directory.data(), head);
  *length = total;
  return 0;
}

// Length1, Length2 and Length3 of a Type 1 program in clear-text-and-binary form: the clear part
// up to "eexec" and its line end, the binary part, and the trailing zeros with cleartomark.
void type1Lengths(const uint8_t* b, size_t n, int64_t* l1, int64_t* l2, int64_t* l3) {
  std::string text(reinterpret_cast<const char*>(b), n);
  size_t eexec = text.find("eexec");
  size_t clear = eexec == std::string::npos ? text.size() : eexec + 5;
  while (clear < text.size() && (text[clear] == '\r' || text[clear] == '\n' || text[clear] == ' ' || text[clear] == '\t')) clear++;
  size_t tail = text.rfind("cleartomark");
  if (tail == std::string::npos || tail < clear) tail = text.size();
  while (tail > clear && (text[tail - 1] == '0' || text[tail - 1] == '\r' || text[tail - 1] == '\n')) tail--;
  *l1 = int64_t(clear);
  *l2 = int64_t(tail - clear);
  *l3 = int64_t(text.size() - tail);
}

ZPSystemProgram* findProgram(ZPDoc* doc, const ZPFontSubstFile& file) {
  ZPBuiltinFonts* table = zpDocFonts(doc)->discFonts;
  for (int32_t i = 0; table && i < table->programCount; i++)
    if (table->programs[i].face == file.faceIndex && strcmp(table->programs[i].path, file.path) == 0)
      return &table->programs[i];
  return nullptr;
}

int rememberProgram(ZPDoc* doc, const ZPFontSubstFile& file, ZPRawFont* raw, ZPStream* stream) {
  ZPBuiltinFonts* table = zpDocBuiltinFonts(doc);
  if (!table) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (table->programCount == table->programCapacity) {
    int32_t capacity = table->programCapacity ? table->programCapacity * 2 : 8;
    auto* grown = static_cast<ZPSystemProgram*>(realloc(table->programs, sizeof(ZPSystemProgram) * size_t(capacity)));
    if (!grown) {
      DVKERR(DVK_ERR_NO_MEMORY, "%s", "BuiltInFonts");
      return DVK_ERR_NO_MEMORY;
    }
    table->programs = grown;
    table->programCapacity = capacity;
  }
  char* path = strdup(file.path);
  if (!path) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "BuiltInFonts");
    return DVK_ERR_NO_MEMORY;
  }
  table->programs[table->programCount++] = {path, file.faceIndex, raw, stream};
  return 0;
}

// The font's program is raw, read from path; kept 1 for an installed file, 2 for a built-in one.
ZPRawFont* useProgram(ZPFont* font, ZPRawFont* raw, const char* path, int32_t kept) {
  char* copy = static_cast<char*>(dvkCalloc(ZPFONTSUBST_PATH_SIZE, "loadBestGuessFont"));
  if (!copy) return nullptr;
  copyText(copy, path, ZPFONTSUBST_PATH_SIZE);
  free(font->fontFilePath);
  font->fontFilePath = copy;
  font->fontFileKept = kept;
  zpFontSetRawFont(font, raw);
  return raw;
}

// Reads the file's program for the document: a private font dictionary and descriptor (never
// written: neither is an object of the document) whose program stream holds the file's bytes, a
// scratch font of that dictionary, and the reader of the program's kind, which must make a face of
// it. NULL when the file cannot be read or no face is made; *programStream is the stream whose
// feed the document's table frees (NULL when none stays).
ZPRawFont* readSystemProgram(ZPDoc* doc, ZPFont* font, const ZPFontSubstFile& file, const char* name, ZPStream** programStream) {
  *programStream = nullptr;
  // The face is read straight into the string the program stream reads: one copy of it, however
  // large the collection.
  ZPString* data = nullptr;
  size_t size = 0;
  auto place = [&](size_t n) -> uint8_t* {
    data = zpStringCreateEmpty(nullptr, n);
    return data ? reinterpret_cast<uint8_t*>(data->bytes) : nullptr;
  };
  if (readFace(file.path, file.faceIndex, place, &size) != 0) {
    free(data);
    return nullptr;
  }
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data->bytes);

  bool cid = font && (font->kind & ZPFONT_KIND_CID);
  bool type1 = kindAccepts(FileKind::Type1, file.path);
  bool cff = !type1 && size >= 4 && memcmp(bytes, "OTTO", 4) == 0;
  const char* subtype = type1 ? "Type1" : cff ? (cid ? "CIDFontType0" : "Type1C") : (cid ? "CIDFontType2" : "TrueType");
  const char* key = type1 ? "FontFile" : cff ? "FontFile3" : "FontFile2";

  ZPDict* dict = zpDictCreate(doc);
  ZPDict* descriptor = zpDictCreate(doc);
  ZPDict* streamDict = zpDictCreate(doc);
  int64_t l1 = int64_t(size), l2 = 0, l3 = 0;
  if (type1) type1Lengths(bytes, size, &l1, &l2, &l3);
  int status = dict && descriptor && streamDict ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!status) status = zpDictPutName(dict, "Type", "Font");
  if (!status) status = zpDictPutName(dict, "Subtype", subtype);
  if (!status) status = zpDictPutName(dict, "BaseFont", name);
  if (!status) status = zpDictPutName(descriptor, "Type", "FontDescriptor");
  if (!status) status = zpDictPutName(descriptor, "FontName", name);
  if (!status) status = zpDictPutInt64(streamDict, "Length1", l1);
  if (!status && type1) status = zpDictPutInt64(streamDict, "Length2", l2);
  if (!status && type1) status = zpDictPutInt64(streamDict, "Length3", l3);
  if (!status && cff) status = zpDictPutName(streamDict, "Subtype", "OpenType");
  if (status) {
    free(data);
    return nullptr;
  }
  ZPStream* stream = zpStreamCreateFromData(doc, streamDict, data, nullptr, nullptr);
  if (!stream) return nullptr;
  if (zpDictPutStream(descriptor, key, stream) != 0 || zpDictPutDict(dict, "FontDescriptor", descriptor) != 0) {
    zpStreamCloseFeeds(stream);
    return nullptr;
  }

  tReadingSystemProgram = 1;
  ZPFont* scratch = zpFontLoadFromDict(doc, dict, nullptr);
  ZPRawFont* raw = scratch ? zpRawFontCreate(scratch, zpGetFontFolder()) : nullptr;
  tReadingSystemProgram = 0;
  if (!raw) {
    if (scratch) zpFontSetRawFont(scratch, nullptr);
    // A program a reader still holds (shared with the stream) goes with the document's fonts.
    zpStreamCloseFeeds(stream);
    return nullptr;
  }
  *programStream = stream;
  return raw;
}

// The program of a file (and face) for the document, read once: a file whose program cannot be
// made is remembered as such, since every text run of its fonts would otherwise read it again.
// The program is shared by every font of the document that the same file draws.
ZPRawFont* loadProgram(ZPDoc* doc, ZPFont* font, const ZPFontSubstFile& file, const char* name, int32_t kept) {
  if (ZPSystemProgram* known = findProgram(doc, file))
    return known->rawFont ? useProgram(font, known->rawFont, file.path, kept) : nullptr;
  if (tReadingSystemProgram) return nullptr;
  ZPStream* stream = nullptr;
  ZPRawFont* raw = readSystemProgram(doc, font, file, name, &stream);
  if (rememberProgram(doc, file, raw, stream) != 0 || !raw) return nullptr;
  raw->borrowed = 1;
  if (kept == 2) raw->builtin = 1;
  return useProgram(font, raw, file.path, kept);
}

}  // namespace

uint8_t* zpFontSubstReadFace(const char* path, int32_t face, int64_t* outLength) {
  if (outLength) *outLength = 0;
  if (!path || !outLength) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpFontSubstReadFace");
    return nullptr;
  }
  uint8_t* out = nullptr;
  size_t length = 0;
  auto place = [&](size_t n) { return out = static_cast<uint8_t*>(dvkMalloc(n, "zpFontSubstReadFace")); };
  if (readFace(path, face, place, &length) != 0) {
    free(out);
    return nullptr;
  }
  *outLength = int64_t(length);
  return out;
}


ZPRawFont* loadBestGuessFont(ZPDoc* doc, ZPFont* font, const char* name, int exactOnly) {
  if (!doc || !font || !name || zpGetNoSystemFonts()) return nullptr;
  // A name in GB2312 or Shift-JIS that decodes to a known local name is looked up by that name.
  char decoded[ZPFONTSUBST_FAMILY_SIZE];
  const char* wanted = zpFontNameFromCJK(decoded, name, sizeof decoded) == 1 ? decoded : name;
  ZPFontSubstFile file;
  if (zpFontSubstFindFile(wanted, exactOnly ? ZPFONTSUBST_EXACT : ZPFONTSUBST_GUESS, 0, 0, &file) != 0) return nullptr;
  return loadProgram(doc, font, file, wanted, 1);
}

ZPRawFont* zpDocLoadSystemFile(ZPDoc* doc, ZPFont* font, const ZPFontSubstFile* file, const char* name, int32_t kept) {
  if (!doc || !font || !file || !name || zpGetNoSystemFonts()) return nullptr;
  return loadProgram(doc, font, *file, name, kept);
}

ZPBuiltinFonts* zpDocBuiltinFonts(ZPDoc* doc) {
  ZPDocFonts* docFonts = zpDocFonts(doc);
  if (!doc) return nullptr;
  if (!docFonts->discFonts) docFonts->discFonts = static_cast<ZPBuiltinFonts*>(dvkCalloc(sizeof(ZPBuiltinFonts), "built in fonts"));
  return docFonts->discFonts;
}

int64_t zpFontSubstFileSize(const char* path) { return path ? dvkFileSize(path) : -1; }

const char* zpDocCJKDefaultName(ZPDoc* doc) { return doc && zpDocFonts(doc)->discFonts ? zpDocFonts(doc)->discFonts->cjkDefaultName : nullptr; }

const char* zpDocSetCJKDefaultName(ZPDoc* doc, const char* name) {
  ZPBuiltinFonts* table = doc && name ? zpDocBuiltinFonts(doc) : nullptr;
  char* copy = table ? strdup(name) : nullptr;
  if (!copy) return nullptr;
  free(table->cjkDefaultName);
  table->cjkDefaultName = copy;
  return copy;
}

void zpDocFreeBuiltinFonts(ZPDoc* doc) {
  ZPDocFonts* docFonts = zpDocFonts(doc);
  if (!doc || !docFonts->discFonts) return;
  ZPBuiltinFonts* table = docFonts->discFonts;
  for (int32_t i = 0; i < table->programCount; i++) {
    zpStreamCloseFeeds(table->programs[i].stream);
    free(table->programs[i].path);
  }
  free(table->programs);
  zpBuiltinFontsFreeEntries(table);
  free(table->cjkDefaultName);
  free(table);
  docFonts->discFonts = nullptr;
}
