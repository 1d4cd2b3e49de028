// Hyphenation dictionaries: reading TeX pattern files, the sorted tables, the values of a word and
// the dictionary the process holds.
#include "text/hyphenate.h"
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>
#include "platform/appfolders.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/global.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"

namespace {

using Text = std::u16string;
using View = std::u16string_view;

constexpr const char* kTexLivePatterns = "/usr/share/texlive/texmf-dist/tex/generic/hyphen/hyphen.tex";

std::atomic<int> dictsAlive{0};

// Getting and releasing may come from the contexts of several threads.
std::mutex& holdLock() {
  static std::mutex lock;
  return lock;
}

// Blanks separate tokens and names; a carriage return counts, so files with CR LF lines read alike.
bool isBlank(char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// ---- Reading the sections ------------------------------------------------------------------------

struct Reader {
  HyphenSections* sections;
  std::set<std::string> seen;  // the files read, by their real path
};

int readFile(FILE* file, const std::string& folder, Reader& reader, int depth);

// The folder of a path, without the final '/' ("" for a bare name).
std::string folderOf(const char* path) {
  const char* slash = strrchr(path, '/');
  if (!slash) return std::string();
  return slash == path ? std::string("/") : std::string(path, static_cast<size_t>(slash - path));
}

// Marks the file as read; false when it was read already.
bool firstVisit(Reader& reader, const char* path) {
  char real[PATH_MAX];
  std::string key = realpath(path, real) ? real : path;
  return reader.seen.insert(key).second;
}

int openFailed(const char* name) {
  DVKERR(DVK_ERR_OPEN_FAILED, "Hyphenation dictionary '%s'", name);
  return DVK_ERR_OPEN_FAILED;
}

// Reads the file that an "\input NAME" line names: NAME.tex in the including file's folder.
int include(const Text& name16, const std::string& folder, Reader& reader, int depth) {
  std::vector<char> utf8(name16.size() * 3 + 1);
  istrtoUTF8(utf8.data(), utf8.size(), name16.c_str());
  std::string name(utf8.data());
  std::string path = folder.empty() ? name : folder + "/" + name;
  if (path.size() < 4 || path.compare(path.size() - 4, 4, ".tex") != 0) path += ".tex";
  if (depth >= DVK_HYPHEN_MAX_INPUT_DEPTH) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "Hyphenation dictionary '%s': \\input nested too deeply", name.c_str());
    return DVK_ERR_LIMIT_CHECK;
  }
  FILE* file = dvkFOpen(path.c_str(), "rb");
  if (!file) return openFailed(name.c_str());
  int status = 0;
  if (firstVisit(reader, path.c_str())) {
    dvkTrace(__FILE__, __LINE__, "Loaded hyphenation dict: '%s'\n", path.c_str());
    status = readFile(file, folderOf(path.c_str()), reader, depth + 1);
  }
  fclose(file);
  return status;
}

int appendLine(DVKBuffer* section, View text) {
  if (int status = dvkBufferAppend(section, text.data(), text.size() * sizeof(char16_t))) return status;
  return dvkBufferPutIchar(section, u' ');
}

// One line of a file; open is the section the file has open (nullptr outside).
int readLine(View line, DVKBuffer*& open, const std::string& folder, Reader& reader, int depth) {
  line = line.substr(0, line.find(u'%'));
  size_t pos = 0;
  if (!open) {
    for (size_t at; (at = line.find(u"\\input", pos)) != View::npos;) {
      size_t start = at + 6;
      while (start < line.size() && isBlank(line[start])) start++;
      size_t end = start;
      while (end < line.size() && !isBlank(line[end])) end++;
      if (end == start) {
        DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", zpGStrTr("/input - parse error"));
        return DVK_ERR_UNEXPECTED_FORMAT;
      }
      if (int status = include(Text(line.substr(start, end - start)), folder, reader, depth)) return status;
      pos = end;
    }
    static constexpr View kPatterns = u"\\patterns{", kExceptions = u"\\hyphenation{";
    if (size_t at = line.find(kPatterns, pos); at != View::npos) {
      open = reader.sections->patterns;
      pos = at + kPatterns.size();
    } else if (size_t at2 = line.find(kExceptions, pos); at2 != View::npos) {
      open = reader.sections->exceptions;
      pos = at2 + kExceptions.size();
    } else {
      return 0;
    }
  }
  View rest = line.substr(pos);
  bool closes = false;
  if (rest.find(u'{') == View::npos) {
    if (size_t close = rest.find(u'}'); close != View::npos) {
      rest = rest.substr(0, close);
      closes = true;
    }
  }
  DVKBuffer* section = open;
  if (closes) open = nullptr;
  return rest.empty() ? 0 : appendLine(section, rest);
}

int readFile(FILE* file, const std::string& folder, Reader& reader, int depth) {
  int64_t length = 0;
  ichar* text = convert2iCharBuff(file, &length);
  if (!text) return dvkErrorCodeOr(DVK_ERR_READ_FAILED);
  DVKBuffer* open = nullptr;  // a file's unclosed section ends with the file
  int status = 0;
  for (int64_t start = 0; start <= length && status == 0;) {
    int64_t end = start;
    while (end < length && text[end] != 0) end++;
    status = readLine(View(text + start, static_cast<size_t>(end - start)), open, folder, reader, depth);
    start = end + 1;
  }
  free(text);
  return status;
}

// ---- Building the tables -------------------------------------------------------------------------

// TeX spellings of accented letters in pattern tokens, applied in this order. A spelling that
// another contains is applied after it ("\c{c}" before the brace is deleted, "\oeOT" before "\oe"),
// so that each becomes its letter.
struct Accent {
  View text;
  View letter;
};
constexpr Accent kAccents[] = {
    {u"\\n{", u""},          {u"\\c{c}", u"\u00E7"},  {u"}", u""},            {u"\\`a", u"\u00E0"},
    {u"\\^a", u"\u00E2"},    {u"\\`e", u"\u00E8"},    {u"\\'e", u"\u00E9"},   {u"\\^e", u"\u00EA"},
    {u"\\\"e", u"\u00EB"},   {u"\\^i", u"\u00EE"},    {u"\\\"i", u"\u00EF"},  {u"\\^o", u"\u00F4"},
    {u"\\oeOT", u"\u0153"},  {u"\\oe", u"\u0153"},    {u"\\`u", u"\u00F9"},   {u"\\^u", u"\u00FB"},
    {u"\\\"u", u"\u00FC"},   {u"\\\"y", u"\u00FF"},   {u"\"a", u"\u00E4"},    {u"\"o", u"\u00F6"},
    {u"\"u", u"\u00FC"},
};

void rewriteAccents(Text& token) {
  for (const Accent& accent : kAccents) {
    for (size_t at = 0; (at = token.find(accent.text, at)) != Text::npos;) {
      token.replace(at, accent.text.size(), accent.letter);
      at += accent.letter.size();
    }
  }
}

// Letters and values of one entry while it is parsed.
struct Parsed {
  Text letters;
  std::vector<int32_t> values;
};

// A pattern token: digits are values, "^^" and two hexadecimal digits one letter, the rest letters.
// false for a token without letters or with more than the longest pattern.
bool parsePattern(Text token, Parsed& out) {
  rewriteAccents(token);
  out.letters.clear();
  out.values.assign(1, 0);
  for (size_t i = 0; i < token.size(); i++) {
    char16_t c = token[i];
    if (c >= '0' && c <= '9') {
      out.values.back() = c - '0';
      continue;
    }
    if (c == '^' && i + 3 < token.size() && token[i + 1] == '^' && dvkIsHexDigit(token[i + 2]) &&
        dvkIsHexDigit(token[i + 3])) {
      c = static_cast<char16_t>(dvkHexDigitValue(token[i + 2]) * 16 + dvkHexDigitValue(token[i + 3]));
      i += 3;
    }
    if (out.letters.size() == DVK_HYPHEN_MAX_LETTERS) return false;
    out.letters.push_back(c);
    out.values.push_back(0);
  }
  return !out.letters.empty();
}

// An exception token ("ta-ble"): its dotted letters and a 1 before each letter a '-' preceded.
// false for a token without letters or too long for any word to match.
bool parseException(View token, Parsed& out) {
  size_t i = 0;
  while (i < token.size() && !icharIsAlnum(token[i]) && token[i] != '-') i++;
  out.letters.assign(1, u'.');
  out.values.assign(2, 0);
  for (; i < token.size(); i++) {
    char16_t c = token[i];
    if (c == '-') {
      out.values.back() = 1;
    } else if (icharIsAlnum(c) && out.letters.size() <= DVK_HYPHEN_MAX_LETTERS) {
      out.letters.push_back(c);
      out.values.push_back(0);
    } else {
      break;
    }
  }
  size_t count = out.letters.size() - 1;
  if (count == 0 || count > DVK_HYPHEN_MAX_LETTERS - 2) return false;  // a dotted word holds 255 units
  out.letters.push_back(u'.');
  return true;
}

// Copies the parsed entry into the pool; false when memory runs out.
bool store(DVKChain* pool, const Parsed& parsed, DVKHyphenEntry& entry) {
  size_t n = parsed.letters.size();
  auto* letters = static_cast<ichar*>(dvkChainAlloc(pool, (n + 1) * sizeof(ichar)));
  auto* values = static_cast<int32_t*>(dvkChainAlloc(pool, (n + 1) * sizeof(int32_t)));
  if (!letters || !values) return false;
  memcpy(letters, parsed.letters.data(), n * sizeof(ichar));
  letters[n] = 0;
  for (size_t k = 0; k <= n; k++) values[k] = k < parsed.values.size() ? parsed.values[k] : 0;
  entry = {n, letters, values};
  return true;
}

View lettersOf(const DVKHyphenEntry& e) { return View(e.letters, e.entryLength); }

View sectionText(DVKBuffer* section) {
  return View(reinterpret_cast<const char16_t*>(dvkBufferGetData(section)),
              static_cast<size_t>(dvkBufferGetLength(section)) / sizeof(char16_t));
}

int64_t countTokens(View text) {
  int64_t tokens = 0;
  for (size_t i = 0; i < text.size(); i++)
    if (!isBlank(text[i]) && (i == 0 || isBlank(text[i - 1]))) tokens++;
  return tokens;
}

// The tokens of a section, parsed into the pool's entries; the count kept, -1 on failure.
int32_t fillEntries(DVKBuffer* section, DVKChain* pool, DVKHyphenEntry** out, bool patterns) {
  View all = sectionText(section);
  if (countTokens(all) == 0) return 0;
  int32_t tokens = 0;
  *out = allocateHyphenEntry(section, &tokens, pool);
  if (!*out) return -1;
  const char16_t* text = all.data();
  size_t units = all.size();
  int32_t kept = 0;
  Parsed parsed;
  for (size_t i = 0; i < units;) {
    while (i < units && isBlank(text[i])) i++;
    size_t start = i;
    while (i < units && !isBlank(text[i])) i++;
    if (i == start) break;
    View token(text + start, i - start);
    bool ok = patterns ? parsePattern(Text(token), parsed) : parseException(token, parsed);
    if (!ok) continue;
    if (!store(pool, parsed, (*out)[kept])) return -1;
    kept++;
  }
  return kept;
}

void buildLengthIndex(DVKHyphenDict* dict) {
  std::fill(std::begin(dict->lengthIndex), std::end(dict->lengthIndex), -1);
  uint64_t longest = 0;
  for (int32_t i = dict->patternCount - 1; i >= 0; i--) {
    uint64_t n = dict->patterns[i].entryLength;
    dict->lengthIndex[n - 1] = i;
    longest = std::max(longest, n);
  }
  if (longest < DVK_HYPHEN_LENGTHS) dict->lengthIndex[longest] = -2;
}

// The entry whose letters are exactly the text, in [first, last) sorted by letters; NULL when none.
const DVKHyphenEntry* findEntry(const DVKHyphenEntry* first, const DVKHyphenEntry* last, View text) {
  const DVKHyphenEntry* at =
      std::lower_bound(first, last, text, [](const DVKHyphenEntry& e, View t) { return lettersOf(e) < t; });
  return at != last && lettersOf(*at) == text ? at : nullptr;
}

// The word's form that the tables are searched with: '.', its letters lower-cased up to the first
// of " .,;:-", '.'. Empty when the word has 256 characters or more or the form does not fit.
Text dottedWord(const ichar* word) {
  size_t length = 0;
  while (length < DVK_HYPHEN_LENGTHS && word[length]) length++;
  if (length >= DVK_HYPHEN_LENGTHS) return Text();
  Text dotted(1, u'.');
  auto ends = [](ichar c) { return c == ' ' || c == '.' || c == ',' || c == ';' || c == ':' || c == '-'; };
  for (size_t i = 0; i < length && !ends(word[i]); i++)
    dotted.push_back(static_cast<char16_t>(icharToLower(word[i])));
  dotted.push_back(u'.');
  return dotted.size() > DVK_HYPHEN_MAX_LETTERS ? Text() : dotted;
}

// The global context stops holding its dictionary: with references left it stays alive for the
// contexts that use it (their last release frees it), else it is freed.
void letGoHeld(DVKGlobal* g) {
  if (auto* held = static_cast<DVKHyphenDict*>(g->hyphenDict)) {
    if (g->hyphenDictRefs > 0)
      held->looseRefs += g->hyphenDictRefs;
    else
      freeHyphenationDict(held);
  }
  free(g->hyphenDictLanguage);
  g->hyphenDict = nullptr;
  g->hyphenDictLanguage = nullptr;
  g->hyphenDictRefs = 0;
}

}  // namespace

// ---- Reading -----------------------------------------------------------------------------------

ichar* convert2iCharBuff(FILE* file, int64_t* outLength) {
  if (outLength) *outLength = 0;
  std::vector<char> bytes;
  char chunk[65536];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
  if (ferror(file)) {
    DVKERR(DVK_ERR_READ_FAILED, "Hyphenation dictionary: read failed");
    return nullptr;
  }
  size_t skip = bytes.size() >= 3 && memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  bytes.push_back(0);  // the decoder stops a cut-off sequence at it
  // Never more units than bytes: a 4-byte sequence gives two units.
  auto* text = static_cast<ichar*>(dvkMalloc((bytes.size() - skip + 1) * sizeof(ichar), "convert2iCharBuff"));
  if (!text) return nullptr;
  size_t out = 0;
  for (size_t i = skip; i + 1 < bytes.size();) {
    int length = 0;
    int32_t c = bytes[i] ? utf8toichar(&bytes[i], &length) : 0;
    if (length <= 0) length = 1;
    i += static_cast<size_t>(length);
    if (c > 0xFFFF) {
      c -= 0x10000;
      text[out++] = static_cast<ichar>(0xD800 + (c >> 10));
      text[out++] = static_cast<ichar>(0xDC00 + (c & 0x3FF));
    } else {
      text[out++] = c == '\n' ? 0 : static_cast<ichar>(c);
    }
  }
  text[out] = 0;
  if (outLength) *outLength = static_cast<int64_t>(out);
  return text;
}

void freeHyphenSections(HyphenSections* sections) {
  if (!sections) return;
  dvkBufferFree(sections->patterns);
  dvkBufferFree(sections->exceptions);
  free(sections);
}

namespace {

HyphenSections* newSections() {
  auto* sections = static_cast<HyphenSections*>(dvkCalloc(sizeof(HyphenSections), "loadMergeRemoveComments"));
  if (sections) {
    sections->patterns = dvkBufferCreateX();
    sections->exceptions = dvkBufferCreateX();
  }
  if (!sections || !sections->patterns || !sections->exceptions) {
    freeHyphenSections(sections);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Hyphen file sections"));
    return nullptr;
  }
  return sections;
}

HyphenSections* readSections(FILE* file, const char* folder, const char* path) {
  Reader reader{newSections(), {}};
  if (!reader.sections) return nullptr;
  if (path) firstVisit(reader, path);
  if (readFile(file, folder ? folder : "", reader, 0) != 0) {
    freeHyphenSections(reader.sections);
    return nullptr;
  }
  return reader.sections;
}

}  // namespace

HyphenSections* loadMergeRemoveComments(FILE* file, const char* folder) {
  if (!file) {
    DVKERR(DVK_ERR_INVALID_ARG, "loadMergeRemoveComments: no file");
    return nullptr;
  }
  return readSections(file, folder, nullptr);
}

DVKHyphenEntry* allocateHyphenEntry(DVKBuffer* section, int32_t* outCount, DVKChain* pool) {
  *outCount = 0;
  int64_t tokens = section ? countTokens(sectionText(section)) : 0;
  if (tokens == 0) return nullptr;
  if (tokens > INT32_MAX) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "Hyphenation dictionary: too many entries");
    return nullptr;
  }
  size_t bytes = static_cast<size_t>(tokens) * sizeof(DVKHyphenEntry);
  auto* entries = static_cast<DVKHyphenEntry*>(dvkChainAlloc(pool, bytes));
  if (!entries) return nullptr;
  memset(entries, 0, bytes);
  *outCount = static_cast<int32_t>(tokens);
  return entries;
}

void freeHyphenationDict(DVKHyphenDict* dict) {
  if (!dict) return;
  dvkChainFree(dict->pool);
  free(dict);
  dictsAlive--;
}

DVKHyphenDict* makeHyphenationDict(const HyphenSections* sections) {
  auto* dict = static_cast<DVKHyphenDict*>(dvkCalloc(sizeof(DVKHyphenDict), "loadHyphenationDict"));
  if (!dict) {
    DVKERR(DVK_ERR_NO_MEMORY, "Could not allocate memory for hyphens");
    return nullptr;
  }
  dictsAlive++;
  dict->pool = dvkChainCreate(4096);
  int32_t patterns = dict->pool ? fillEntries(sections->patterns, dict->pool, &dict->patterns, true) : -1;
  int32_t exceptions = patterns >= 0 ? fillEntries(sections->exceptions, dict->pool, &dict->exceptions, false) : -1;
  if (exceptions < 0) {
    freeHyphenationDict(dict);
    return nullptr;
  }
  dict->patternCount = patterns;
  dict->exceptionCount = exceptions;
  std::sort(dict->patterns, dict->patterns + patterns, [](const DVKHyphenEntry& a, const DVKHyphenEntry& b) {
    return a.entryLength != b.entryLength ? a.entryLength < b.entryLength : lettersOf(a) < lettersOf(b);
  });
  std::sort(dict->exceptions, dict->exceptions + exceptions,
            [](const DVKHyphenEntry& a, const DVKHyphenEntry& b) { return lettersOf(a) < lettersOf(b); });
  buildLengthIndex(dict);
  return dict;
}

DVKHyphenDict* loadHyphenationDict(const char* path) {
  FILE* file = path && *path ? dvkFOpen(path, "rb") : nullptr;
  if (!file) {
    openFailed(path ? path : "");
    return nullptr;
  }
  HyphenSections* sections = readSections(file, folderOf(path).c_str(), path);
  fclose(file);
  if (!sections) return nullptr;
  DVKHyphenDict* dict = makeHyphenationDict(sections);
  freeHyphenSections(sections);
  return dict;
}

// ---- Words -------------------------------------------------------------------------------------

int dvkHyphenateWord(const DVKHyphenDict* dict, const ichar* word, int32_t* out) {
  if (!dict || !word || !out) return 0;
  Text dotted = dottedWord(word);
  size_t n = dotted.size();
  if (n <= 3) return 0;
  int32_t values[DVK_HYPHEN_LENGTHS + 1] = {};
  if (const DVKHyphenEntry* e = findEntry(dict->exceptions, dict->exceptions + dict->exceptionCount, dotted)) {
    std::copy(e->values, e->values + n + 1, values);
  } else {
    // Where the patterns of each length end: the start of the next length that has any.
    int32_t groupEnd[DVK_HYPHEN_LENGTHS] = {};
    int32_t end = dict->patternCount;
    for (int m = DVK_HYPHEN_LENGTHS; m >= 1; m--) {
      groupEnd[m - 1] = end;
      if (dict->lengthIndex[m - 1] >= 0) end = dict->lengthIndex[m - 1];
    }
    View letters(dotted);
    for (size_t s = 0; s < n; s++) {
      for (size_t m = 1; s + m <= n; m++) {
        int32_t first = dict->lengthIndex[m - 1];
        if (first == -2) break;
        if (first < 0) continue;
        const DVKHyphenEntry* p =
            findEntry(dict->patterns + first, dict->patterns + groupEnd[m - 1], letters.substr(s, m));
        if (!p) continue;
        for (size_t j = 0; j <= m; j++) values[s + j] = std::max(values[s + j], p->values[j]);
      }
    }
  }
  int any = 0;
  for (size_t k = 0; k + 4 <= n; k++) {
    out[k] = values[k + 2];
    any |= out[k] & 1;
  }
  return any;
}

int dvkHyphenAllowsBreak(const DVKHyphenDict* dict, const ichar* before, int32_t beforeLength, const ichar* after,
                         int32_t afterLength) {
  if (!dict || !before || !after || beforeLength <= 0 || afterLength <= 0 ||
      beforeLength + afterLength >= DVK_HYPHEN_MAX_LETTERS - 2)
    return 0;
  Text word(before, size_t(beforeLength));
  word.append(after, size_t(afterLength));
  int32_t values[DVK_HYPHEN_LENGTHS] = {};
  // A word of a character that ends what the patterns look at is not looked at whole.
  if (dottedWord(word.c_str()).size() != word.size() + 2) return 0;
  return dvkHyphenateWord(dict, word.c_str(), values) && (values[beforeLength - 1] & 1) ? 1 : 0;
}

int dvkHyphenateShow(const DVKHyphenDict* dict, const ichar* word, int leftMin, int rightMin, ichar* out,
                     size_t outUnits) {
  if (!out || outUnits == 0) return 0;
  out[0] = 0;
  if (!word) return 0;
  int32_t values[DVK_HYPHEN_LENGTHS] = {};
  dvkHyphenateWord(dict, word, values);
  size_t letters = dottedWord(word).size();
  letters = letters >= 2 ? letters - 2 : 0;
  Text shown;
  int hyphens = 0;
  for (size_t i = 0; word[i]; i++) {
    shown.push_back(word[i]);
    size_t before = i + 1;  // letters before a break after letter i
    if (before < letters && (values[i] & 1) && before >= static_cast<size_t>(std::max(leftMin, 0)) &&
        letters - before >= static_cast<size_t>(std::max(rightMin, 0))) {
      shown.push_back(u'-');
      hyphens++;
    }
  }
  if (shown.size() + 1 > outUnits) return 0;
  std::copy(shown.begin(), shown.end(), out);
  out[shown.size()] = 0;
  return hyphens;
}

// ---- The held dictionary -------------------------------------------------------------------------

DVKHyphenDict* dvkHyphenDictGet(const char* path) {
  std::lock_guard<std::mutex> lock(holdLock());
  DVKGlobal* g = dvkGlobalGet();
  if (g && g->hyphenDict && path && g->hyphenDictLanguage && strcmp(path, g->hyphenDictLanguage) == 0) {
    g->hyphenDictRefs++;
    return static_cast<DVKHyphenDict*>(g->hyphenDict);
  }
  DVKHyphenDict* dict = loadHyphenationDict(path);
  if (!dict) return nullptr;
  if (!g) {
    dict->looseRefs = 1;
    return dict;
  }
  char* copy = dvkStrdup(path);
  if (!copy) {
    freeHyphenationDict(dict);
    return nullptr;
  }
  letGoHeld(g);
  g->hyphenDict = dict;
  g->hyphenDictLanguage = copy;
  g->hyphenDictRefs = 1;
  return dict;
}

void dvkHyphenDictRelease(DVKHyphenDict* dict) {
  if (!dict) return;
  std::lock_guard<std::mutex> lock(holdLock());
  DVKGlobal* g = dvkGlobalGet();
  if (g && g->hyphenDict == dict) {
    if (--g->hyphenDictRefs <= 0) letGoHeld(g);
  } else if (dict->looseRefs > 0 && --dict->looseRefs == 0) {
    freeHyphenationDict(dict);
  }
}

void dvkHyphenDictFree() {
  std::lock_guard<std::mutex> lock(holdLock());
  DVKGlobal* g = dvkGlobalGet();
  if (g && g->hyphenDictRefs <= 0) letGoHeld(g);
}

int dvkHyphenDictsAlive() { return dictsAlive.load(); }

const char* dvkHyphenDefaultPatterns(char* out) {
  char folder[APP_PATH_SIZE];
  std::string own = std::string(GetAppFolder(APP_FOLDER_HYPHENATION, folder) ? folder : "") + "/hyphen.tex";
  const char* path = folder[0] && own.size() < APP_PATH_SIZE && dvkFileExists(own.c_str()) ? own.c_str()
                                                                                             : kTexLivePatterns;
  dvkStrncpy(out, path, APP_PATH_SIZE - 1);
  return out;
}
