// The built-in disc fonts: the fonts.dir table, the scoring of names against it and the loading of
// the chosen file.
#include "fonts/zpbuiltinfonts.h"

#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fonts/zpfont.h"
#include "fonts/zpfont_internal.h"
#include "fonts/zpfontsubst.h"
#include "fonts/zpfontwidths.h"
#include "fonts/zprawfont.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "platform/folders.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

using namespace zpfont_detail;

namespace {

std::string lower(std::string text) {
  // tolower needs a value in the unsigned char range; a plain char above 127 may be negative.
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string withoutSpaces(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

// An empty word is found in any text; zpBuiltinFindFamilyStyle uses this to let a null word accept
// all families.
bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

bool fileExists(const std::string& path) {
  struct stat info;
  // A directory or device of that name does not count, but a link to a regular file does, since
  // stat follows links.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The table's texts are released with free(), so they need heap copies that outlive the parsed
// strings. The caller tests for NULL.
char* heapText(const std::string& text) {
  char* out = static_cast<char*>(dvkMalloc(text.size() + 1, "BuiltInFonts"));
  if (out) memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// One line of fonts.dir: the file name up to the first white space (the URW names hold "-"
// themselves), then an X logical font description: -foundry-family-weight-slant-setwidth-...
bool parseLine(const std::string& line, std::string* file, std::string* family, std::string* weight,
               char* slant, std::string* setWidth) {
  // "a.pfb -x-Zapf Dingbats-Medium-R-Normal--0" gives file "a.pfb", family "zapfdingbats", weight
  // "medium", slant 'r' and set width "normal". The foundry "x" is dropped. On false some outputs
  // may already be written.
  size_t space = line.find_first_of(" \t");
  if (space == std::string::npos || space == 0) return false;
  *file = line.substr(0, space);
  // The search starts at the white space, so hyphens inside the file name are not taken for field
  // marks.
  size_t start = line.find('-', space);
  if (start == std::string::npos) return false;
  std::vector<std::string> fields;
  // Stops after the five fields needed. Empty fields between two hyphens are kept, as each field
  // is known by its position.
  for (size_t at = start + 1; fields.size() < 5;) {
    size_t dash = line.find('-', at);
    fields.push_back(line.substr(at, dash == std::string::npos ? std::string::npos : dash - at));
    if (dash == std::string::npos) break;
    at = dash + 1;
  }
  if (fields.size() < 5 || fields[3].empty()) return false;
  *family = withoutSpaces(lower(fields[1]));
  *weight = lower(fields[2]);
  *slant = static_cast<char>(tolower(static_cast<unsigned char>(fields[3][0])));
  *setWidth = lower(fields[4]);
  return !family->empty();
}

// Fills entries and count on success and leaves the table untouched on failure. The first line
// holds the number of lines to read; lines of another form use up that number but add no entry, so
// count can be smaller.
int readTable(ZPBuiltinFonts* table, const std::string& path) {
  FILE* file = fopen(path.c_str(), "r");
  if (!file) {
    DVKERR(DVK_ERR_OPEN_FAILED, "%s", path.c_str());
    return DVK_ERR_OPEN_FAILED;
  }
  char line[512];
  long count = 0;
  if (fgets(line, sizeof line, file)) count = strtol(line, nullptr, 10);
  if (count <= 0) {
    fclose(file);
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", "Font directory scanning not implemented");
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  // A count larger than the lines that follow is read as far as they go and refused.
  std::vector<ZPBuiltinFontEntry> entries;
  int status = 0;
  for (long i = 0; i < count && status == 0; i++) {
    if (!fgets(line, sizeof line, file)) {
      DVKERR(DVK_ERR_SYNTAX, "%s: %ld entries of %ld", path.c_str(), i, count);
      status = DVK_ERR_SYNTAX;
      break;
    }
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::string name, family, weight, width;
    char slant = 0;
    if (!parseLine(text, &name, &family, &weight, &slant, &width)) continue;  // a line of another form
    // The raw font starts out null and is filled in by loadEntry. Slant 'i' (italic) and 'o'
    // (oblique) both count as slanted.
    ZPBuiltinFontEntry entry{heapText(family), heapText(name), heapText(weight), heapText(width),
                             slant == 'i' || slant == 'o', nullptr};
    if (!entry.family || !entry.fileName || !entry.weight || !entry.setWidth) status = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    // Added even when one of its texts could not be allocated, so that the clean-up below frees
    // the others.
    entries.push_back(entry);
  }
  fclose(file);
  auto* array = status == 0 && !entries.empty()
                    ? static_cast<ZPBuiltinFontEntry*>(dvkMalloc(sizeof(ZPBuiltinFontEntry) * entries.size(), "BuiltInFonts"))
                    : nullptr;
  // No array after a good read means either that no line was usable or that memory ran out.
  if (status == 0 && !array) status = entries.empty() ? DVK_ERR_SYNTAX : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Reports a table without usable lines, unless an error is already recorded, such as the
  // short-file one above with its more exact message.
  if (status == DVK_ERR_SYNTAX && entries.empty() && !dvkErrorGetCode()) DVKERR(DVK_ERR_SYNTAX, "%s", path.c_str());
  if (status != 0) {
    for (ZPBuiltinFontEntry& e : entries) {
      free(e.family);
      free(e.fileName);
      free(e.weight);
      free(e.setWidth);
    }
    return status;
  }
  // The text pointers pass to the table here. The vector frees its own storage but not the texts,
  // so they have one owner.
  memcpy(array, entries.data(), sizeof(ZPBuiltinFontEntry) * entries.size());
  table->entries = array;
  table->count = static_cast<int32_t>(entries.size());
  return 0;
}

}  // namespace

const char* zpBuiltinFontsDefaultFolder() {
  // Worked out on the first call and kept, so the returned pointer stays valid while the program
  // runs. It is an empty text when the data folder cannot be had.
  static const std::string folder = [] {
    char data[512];
    return platDataFolder(data, sizeof data) == 0 ? std::string(data) + "/fonts/builtin" : std::string();
  }();
  return folder.c_str();
}

// Empties the table but does not free the struct itself. Pointers and count are reset, so the call
// can be repeated and the table loaded again. The raw fonts that entries point to are not freed
// here.
void zpBuiltinFontsFreeEntries(ZPBuiltinFonts* table) {
  if (!table) return;
  for (int32_t i = 0; i < table->count; i++) {
    free(table->entries[i].family);
    free(table->entries[i].fileName);
    free(table->entries[i].weight);
    free(table->entries[i].setWidth);
  }
  free(table->entries);
  free(table->folder);
  table->entries = nullptr;
  table->folder = nullptr;
  table->count = 0;
}

// Replaces what the table held, even when the load then fails. The folder text must not be the
// table's own, because that one is freed before the path is built.
int zpBuiltinFontsLoad(ZPBuiltinFonts* table, const char* folder) {
  if (!table || !folder) return DVK_ERR_INVALID_ARG;
  zpBuiltinFontsFreeEntries(table);
  std::string path = std::string(folder) + "/fonts.dir";
  if (!fileExists(path)) {
    // A folder without fonts.dir borrows the installed list. If that is missing too, the path
    // stays the one asked for, so the error names it.
    std::string installed = std::string(zpBuiltinFontsDefaultFolder()) + "/fonts.dir";
    if (fileExists(installed)) path = installed;
  }
  int status = readTable(table, path);
  if (status == 0) {
    // Keeps the folder asked for, even when the list came from the installed one, because tableFor
    // compares against it to decide on a reload.
    table->folder = heapText(folder);
    if (!table->folder) {
      zpBuiltinFontsFreeEntries(table);
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
  }
  return status;
}

// Looks in the folder first, then asks the font substitution search for the same file name. A name
// holding '/' is refused, so it cannot lead out of the folder. A path that does not fit is a
// failure rather than being cut short.
int zpBuiltinFontPath(const char* folder, const char* fileName, char* out, size_t size) {
  if (!fileName || !out || !size || strchr(fileName, '/')) return DVK_ERR_DOES_NOT_EXIST;
  std::string path = std::string(folder ? folder : "") + "/" + fileName;
  if (folder && *folder && fileExists(path)) {
    if (path.size() >= size) return DVK_ERR_DOES_NOT_EXIST;
    copyText(out, path.c_str(), size);
    return 0;
  }
  ZPFontSubstFile file;
  if (zpFontSubstFindFileNamed(fileName, &file) != 0 || strlen(file.path) >= size) return DVK_ERR_DOES_NOT_EXIST;
  copyText(out, file.path, size);
  return 0;
}

// ---- Scoring ----------------------------------------------------------------------------------------

int zpBuiltinWeightIsBold(const char* weight) {
  // Expects lower-case words, as parseLine stores them, and compares whole words: "black" or
  // "Bold" gives 0.
  return weight && (strcmp(weight, "demibold") == 0 || strcmp(weight, "bold") == 0) ? 1 : 0;
}

// Returns an index into the table, not a position among the candidates, which must be valid
// indices. A name without a slant word asks for an upright font. If no candidate has the right
// slant the first is taken, so -1 means there was nothing to choose from.
int32_t zpBuiltinPickBySlant(const ZPBuiltinFonts* table, const char* name, const int32_t* candidates, int32_t n) {
  if (!table || !candidates || n <= 0) return -1;
  std::string text = lower(name ? name : "");
  bool slanted = contains(text, "italic") || contains(text, "oblique");
  for (int32_t i = 0; i < n; i++)
    if ((table->entries[candidates[i]].slanted != 0) == slanted) return candidates[i];
  return candidates[0];
}

int32_t zpBuiltinPickByItalicAngle(const ZPBuiltinFonts* table, double italicAngle, const int32_t* candidates,
                                   int32_t n) {
  // An angle of practically zero gives -1, which sends the caller back to the words in the name.
  // The sign does not matter: -12 and 12 both ask for a slanted font.
  if (!table || !candidates || n <= 0 || std::fabs(italicAngle) < 0.0005) return -1;
  // A slanted descriptor takes the slanted candidate, as the slant words do.
  for (int32_t i = 0; i < n; i++)
    if (table->entries[candidates[i]].slanted) return candidates[i];
  return candidates[0];
}

// Takes the first entry that fits family, weight and slant. "Arial-BoldItalic" with the word
// "helvetica" finds the first slanted helvetica whose weight holds "bold", and "demibold" passes
// as well. A name without a weight word needs an entry whose weight holds "medium".
int32_t zpBuiltinFindFamilyStyle(const ZPBuiltinFonts* table, const char* name, const char* word, int32_t slant) {
  if (!table || table->count <= 0) return -1;
  std::string text = lower(name ? name : "");
  bool bold = contains(text, "bold") || contains(text, "black") || contains(text, "demi");
  bool slanted = contains(text, "italic") || contains(text, "oblique") || slant != 0;
  for (int32_t i = 0; i < table->count; i++) {
    const ZPBuiltinFontEntry& e = table->entries[i];
    if (!contains(e.family, word ? word : "")) continue;
    if (!contains(e.weight, bold ? "bold" : "medium")) continue;
    if ((e.slanted != 0) != slanted) continue;
    return i;
  }
  // Nothing fitted, so the first entry stands in; a table with entries always yields an index.
  return 0;
}

namespace {

// Accepts integer and real objects, since PDF allows either for a number. Infinite and NaN values
// are refused, though the output may have been written by then, so callers rely on the result.
bool descriptorNumber(ZPDict* descriptor, const char* key, double* out) {
  ZPObj* value = descriptor ? zpDictProbe(descriptor, key) : nullptr;
  if (!value) return false;
  if (value->kind == ZPOBJ_INT) *out = static_cast<double>(value->payload.i);
  else if (value->kind == ZPOBJ_REAL) *out = static_cast<double>(value->payload.f);
  else return false;
  return std::isfinite(*out);
}

}  // namespace

int32_t zpBuiltinFindByDescriptor(ZPDoc*, ZPDict* descriptor, const ZPBuiltinFonts* table, const char* name,
                                  int fixed) {
  double flags = 0, angle = 0;
  bool hasFlags = descriptorNumber(descriptor, "Flags", &flags);
  int32_t slant = 0;
  // The angle counts only when Flags is there too. The bound keeps the conversion to int32_t in
  // range. An angle of -12 becomes -11 here, still non-zero, and non-zero is all that the style
  // search asks of it.
  if (hasFlags && descriptorNumber(descriptor, "ItalicAngle", &angle) && std::fabs(angle) < 1e6)
    slant = static_cast<int32_t>(angle + 0.5);
  // Flags outside the 32-bit range read as 0, because converting them would be undefined. In a PDF
  // descriptor bit 1 marks fixed pitch and bit 2 serifs: 34 (32 + 2) leads to "times", 32 to
  // "helvetica" and 33 to "courier".
  uint32_t bits = hasFlags && flags >= 0 && flags < 4294967296.0 ? static_cast<uint32_t>(flags) : 0;
  bool serif = bits & 2;
  const char* word = serif ? "times" : "helvetica";
  if (!hasFlags) word = "times";
  // Fixed pitch outranks the serif choice and the default for a missing Flags.
  if (fixed || (bits & 1)) word = "courier";
  return zpBuiltinFindFamilyStyle(table, name, word, slant);
}

namespace {

// The name must already be lower case. Any one sign is enough: the word "courier", uniform widths,
// or the fixed-pitch bit of the descriptor.
bool fixedPitch(ZPFont* font, const std::string& name, ZPDict* descriptor) {
  if (contains(name, "courier")) return true;
  if (font && zpFontHasUniformWidths(font) == 1) return true;
  double flags = 0;
  return descriptorNumber(descriptor, "Flags", &flags) && (static_cast<int64_t>(flags) & 1);
}

std::vector<int32_t> familyCandidates(const ZPBuiltinFonts* table, const std::string& name, bool fixed) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < table->count; i++) {
    std::string family = table->entries[i].family;
    bool courier = contains(family, "courier");
    // Courier entries are left out for a proportional font, whatever its name.
    if (courier && !fixed) continue;
    size_t shared = 0;
    while (shared < family.size() && shared < name.size() && family[shared] == name[shared]) shared++;
    // An entry qualifies if its family occurs anywhere in the name or both begin with the same
    // five letters. "centuryschoolbook" and a family "centurygothic" share "century" (7) and
    // match; "palatino" and "palladio" share "pal" (3) and do not.
    if (contains(name, family.c_str()) || shared >= 5) out.push_back(i);
  }
  return out;
}

// The candidates whose weight the name holds, when that narrows them (one or more); else all.
std::vector<int32_t> byWeight(const ZPBuiltinFonts* table, const std::string& name, const std::vector<int32_t>& all) {
  // "bold" also occurs in "demibold", so a demibold name keeps the entries of both weights, and
  // the slant decides later.
  std::vector<int32_t> weighted;
  for (int32_t i : all)
    if (contains(name, table->entries[i].weight)) weighted.push_back(i);
  return weighted.empty() ? all : weighted;
}

// familyOut must have room for 128 bytes. The returned file name belongs to the table and is valid
// until its entries are freed.
const char* chosen(ZPBuiltinFonts* table, int32_t index, char* familyOut, int32_t* indexOut) {
  if (index < 0 || index >= table->count) return nullptr;
  if (familyOut) copyText(familyOut, table->entries[index].family, 128);
  if (indexOut) *indexOut = index;
  return table->entries[index].fileName;
}

void lowerInPlace(char* name) {
  for (char* p = name; p && *p; p++) *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
}

}  // namespace

// The strict match: NULL when no family resembles the name, so the caller can try something else.
// The choice narrows by family, then weight, then slant words. The name buffer is lowered in
// place, which is why the loaders keep a copy of the original spelling.
const char* nameMatches(ZPFont* font, ZPBuiltinFonts* table, char* name, char* familyOut, int32_t* index) {
  if (!table || table->count <= 0 || !name) return nullptr;
  lowerInPlace(name);
  std::string text = name;
  ZPDict* descriptor = font && font->dict ? zpDictProbeDict(font->dict, "FontDescriptor") : nullptr;
  std::vector<int32_t> candidates = familyCandidates(table, text, fixedPitch(font, text, descriptor));
  if (candidates.empty()) return nullptr;
  if (candidates.size() == 1) return chosen(table, candidates[0], familyOut, index);
  std::vector<int32_t> weighted = byWeight(table, text, candidates);
  int32_t pick = weighted.size() == 1 ? weighted[0]
                                      : zpBuiltinPickBySlant(table, name, weighted.data(), static_cast<int32_t>(weighted.size()));
  return chosen(table, pick, familyOut, index);
}

// The lenient match: with entries in the table and a name buffer, even an empty one, it ends in
// some font. Where nameMatches gives up for want of a similar family, this one falls back on the
// descriptor, or without one on the font's kind and words in its name.
const char* nameMatchesX(ZPFont* font, ZPBuiltinFonts* table, char* name, ZPDict* descriptor, char* familyOut,
                         int32_t* index) {
  if (!table || table->count <= 0 || !name) return nullptr;
  lowerInPlace(name);
  std::string text = name;
  bool fixed = fixedPitch(font, text, descriptor);
  std::vector<int32_t> candidates = familyCandidates(table, text, fixed);
  int32_t pick = 0;
  if (candidates.empty()) {
    if (descriptor) {
      pick = zpBuiltinFindByDescriptor(nullptr, descriptor, table, name, fixed);
    } else {
      const char* word;
      // Without a descriptor, a Type 1 font or a "roman" name suggests serifs, "ding" suggests the
      // symbol font, and the rest become sans serif. Fixed pitch turns either text choice into
      // courier.
      if ((font && (font->kind & ZPFONT_KIND_TYPE1)) || contains(text, "roman"))
        word = fixed ? "courier" : "times";
      else if (contains(text, "ding"))
        word = "zapfdingbats";
      else
        word = fixed ? "courier" : "helvetica";
      pick = zpBuiltinFindFamilyStyle(table, name, word, 0);
    }
  } else if (candidates.size() == 1) {
    pick = candidates[0];
  } else {
    std::vector<int32_t> weighted = byWeight(table, text, candidates);
    if (weighted.size() == 1) {
      pick = weighted[0];
    } else {
      // The descriptor's angle is asked before the name. A missing or zero angle leaves -1, and
      // then the slant words decide.
      double angle = 0;
      pick = descriptor && descriptorNumber(descriptor, "ItalicAngle", &angle)
                 ? zpBuiltinPickByItalicAngle(table, angle, weighted.data(), static_cast<int32_t>(weighted.size()))
                 : -1;
      if (pick < 0) pick = zpBuiltinPickBySlant(table, name, weighted.data(), static_cast<int32_t>(weighted.size()));
    }
  }
  if (pick < 0 || pick >= table->count) pick = 0;
  return chosen(table, pick, familyOut, index);
}

// Gives the loaded program one of the standard PDF font names, in its own dictionary. Without a
// program dictionary there is nothing to name, and that counts as success.
int zpRawFontSetBuiltinName(ZPFont* font, ZPRawFont* raw, ZPDict* descriptor, const ZPBuiltinFontEntry* entry,
                            const char* family) {
  if (!raw || !raw->programDict || !entry) return 0;
  std::string fam = family ? family : entry->family;
  bool bold = zpBuiltinWeightIsBold(entry->weight);
  bool slanted = entry->slanted != 0;
  // Bold is 1 and slanted is 2, so the sum indexes the name arrays below, which must keep the
  // order regular, bold, slanted, both: a bold italic is 3, "Times-BoldItalic".
  int style = (bold ? 1 : 0) | (slanted ? 2 : 0);
  const char* name;
  bool fixedFlag = font && (font->descriptorFlags & 1);
  // The two symbol families come first because they have no styles.
  if (fam == "symbol") {
    name = "Symbol";
  } else if (fam == "zapf dingbats" || fam == "zapfdingbats") {
    name = "ZapfDingbats";
  } else if ((descriptor || contains(entry->family, "courier")) && (fixedFlag || contains(entry->family, "courier"))) {
    static const char* const kCourier[] = {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"};
    name = kCourier[style];
  } else if (!descriptor || (font && (font->kind & ZPFONT_KIND_TYPE1))) {
    static const char* const kTimes[] = {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"};
    name = kTimes[style];
  } else {
    static const char* const kHelvetica[] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
                                             "Helvetica-BoldOblique"};
    name = kHelvetica[style];
  }
  return zpDictPutName(raw->programDict, "FontName", name);
}

// ---- Loading ----------------------------------------------------------------------------------------

namespace {

// Each document keeps one table, reused while the folder stays the same and it has entries.
// Another folder reloads it, which drops the old entries and their links to raw fonts.
ZPBuiltinFonts* tableFor(ZPDoc* doc, const char* folder) {
  ZPBuiltinFonts* table = zpDocBuiltinFonts(doc);
  if (!table) return nullptr;
  if (table->folder && strcmp(table->folder, folder) == 0 && table->count > 0) return table;
  int status = zpBuiltinFontsLoad(table, folder);
  if (status != 0) {
    dvkTrace(__FILE__, __LINE__, "%s: %d\n", dvkErrorGetMessage(), status);
    // Leaves the table empty, so the next request tries to load again.
    zpBuiltinFontsFreeEntries(table);
    return nullptr;
  }
  return table;
}

// The document's table of the folder; an empty folder names none (traced as said).
ZPBuiltinFonts* tableIn(ZPDoc* doc, const char* folder, const char* none) {
  if (folder && *folder) return tableFor(doc, folder);
  DVKLOG("%s", none);
  return nullptr;
}

// The index must be a valid one, as nameMatches and nameMatchesX give it. The wanted name is
// passed on in its original spelling.
ZPRawFont* loadEntry(ZPDoc* doc, ZPFont* font, ZPBuiltinFonts* table, int32_t index, const char* folder,
                     const char* family, ZPDict* descriptor, const char* wanted) {
  ZPBuiltinFontEntry& entry = table->entries[index];
  char path[512];
  if (zpBuiltinFontPath(folder, entry.fileName, path, sizeof path) != 0) return nullptr;
  ZPFontSubstFile file{};
  copyText(file.path, path, sizeof file.path);
  ZPRawFont* raw = zpDocLoadSystemFile(doc, font, &file, wanted, 2);
  if (!raw) return nullptr;
  // The first raw font loaded for an entry is renamed and recorded; later loads of the same entry
  // leave both as they are.
  if (!entry.rawFont) {
    zpRawFontSetBuiltinName(font, raw, descriptor, &entry, family);
    entry.rawFont = raw;
  }
  return raw;
}

}  // namespace

// Uses the strict match, and the font's own name when none is given. NULL can mean no table, no
// name, no similar family or a file that did not load.
ZPRawFont* zpDocLoadBuiltinFont(ZPDoc* doc, ZPFont* font, const char* name, const char* folder) {
  ZPBuiltinFonts* table = doc && font ? tableIn(doc, folder, "No built-in fonts") : nullptr;
  if (!table) return nullptr;
  char wanted[ZPFONT_NAME_WORK] = "";
  if (name) copyText(wanted, name, sizeof wanted);
  else zpFontGetName(font, wanted, sizeof wanted);
  if (!wanted[0]) return nullptr;
  // Copied before matching, because nameMatches lowers the buffer.
  std::string original = wanted;
  char family[128] = "";
  int32_t index = -1;
  if (!nameMatches(font, table, wanted, family, &index)) return nullptr;
  return loadEntry(doc, font, table, index, folder, family, nullptr, original.c_str());
}

// Uses the lenient match, so a font with no name is not turned away: an empty name resembles no
// family, and the descriptor or the defaults choose. "Unnamed" goes to the file loader and takes
// no part in the matching.
ZPRawFont* zpDocLoadBuiltinFontX(ZPDoc* doc, ZPFont* font, ZPDict* descriptor, const char* folder) {
  ZPBuiltinFonts* table = doc && font ? tableIn(doc, folder, "No built-in fonts (2)") : nullptr;
  if (!table) return nullptr;
  char wanted[ZPFONT_NAME_WORK] = "";
  zpFontGetName(font, wanted, sizeof wanted);
  std::string original = wanted[0] ? wanted : "Unnamed";
  char family[128] = "";
  int32_t index = -1;
  if (!nameMatchesX(font, table, wanted, descriptor, family, &index)) return nullptr;
  return loadEntry(doc, font, table, index, folder, family, descriptor, original.c_str());
}
