// 16-bit engine text: search and replace, case changes, text tests and small transformations.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unicode/uchar.h>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/global.h"
#include "runtime/ichar.h"

namespace {

// Case mappings that stay within one unit.
ichar lowerUnit(ichar c) {
  // Takes a mapping only when it is a nonzero value that fits 16 bits; otherwise the unit comes
  // back as it was. One unit therefore gives one unit, which lets the case changes below run in
  // place.
  int m = icharToLower(c);
  return m > 0 && m <= 0xFFFF ? static_cast<ichar>(m) : c;
}

ichar upperUnit(ichar c) {
  int m = icharToUpper(c);
  return m > 0 && m <= 0xFFFF ? static_cast<ichar>(m) : c;
}

// Equal units match without a case lookup. Otherwise both sides are lowered, so 'A' against 'a'
// succeeds as soon as caseSensitive is false.
bool sameChar(ichar a, ichar b, bool caseSensitive) {
  return a == b || (!caseSensitive && lowerUnit(a) == lowerUnit(b));
}

// Must be in lower case: equalsWord lowers the text but compares the table word as written.
constexpr const char* kSmallWords[] = {"the", "of", "and", "for", "in", "position", "or", "tenured"};

// In numeric order, so entry i spells the number i + 1. The spellings are in lower case because
// equalsWord folds just the text side.
constexpr const char* kRoman[50] = {
    "i",     "ii",     "iii",     "iv",     "v",     "vi",     "vii",     "viii",     "ix",     "x",
    "xi",    "xii",    "xiii",    "xiv",    "xv",    "xvi",    "xvii",    "xviii",    "xix",    "xx",
    "xxi",   "xxii",   "xxiii",   "xxiv",   "xxv",   "xxvi",   "xxvii",   "xxviii",   "xxix",   "xxx",
    "xxxi",  "xxxii",  "xxxiii",  "xxxiv",  "xxxv",  "xxxvi",  "xxxvii",  "xxxviii",  "xxxix",  "xl",
    "xli",   "xlii",   "xliii",   "xliv",   "xlv",   "xlvi",   "xlvii",   "xlviii",   "xlix",   "l"};

// One byte of text becomes one unit when expanded. Entries such as "\xB0" "C" are two joined
// literals because C is itself a hex digit and would otherwise be read as part of the escape.
struct Ligature {
  ichar unit;
  const char* text;
};

// Searched in order, first match wins (U+01CA appears twice, as it always has).
constexpr Ligature kLigatures[] = {
    {0xFB00, "ff"},   {0xFB01, "fi"},   {0xFB02, "fl"},     {0xFB03, "ffi"},  {0xFB04, "ffl"},   {0xFB05, "ft"},
    {0xFB06, "st"},   {0x0132, "IJ"},   {0x0133, "ij"},     {0x01C4, "DZ"},   {0x01C7, "LJ"},    {0x01C8, "Lj"},
    {0x01C9, "lj"},   {0x01CA, "NJ"},   {0x01CA, "NJ"},     {0x01CB, "Nj"},   {0x01CC, "nj"},    {0x01F1, "DZ"},
    {0x01F2, "Dz"},   {0x01F3, "dz"},   {0x2024, "."},      {0x2025, ".."},   {0x2026, "..."},   {0x203C, "!!"},
    {0x203D, "?!"},   {0x203E, "-"},    {0x2070, "0"},      {0x2071, "1"},    {0x2072, "2"},     {0x2073, "3"},
    {0x2074, "4"},    {0x2075, "5"},    {0x2076, "6"},      {0x2077, "7"},    {0x2078, "8"},     {0x2079, "9"},
    {0x2080, "0"},    {0x2081, "1"},    {0x2082, "2"},      {0x2083, "3"},    {0x2084, "4"},     {0x2085, "5"},
    {0x2086, "6"},    {0x2087, "7"},    {0x2088, "8"},      {0x2089, "9"},    {0x2100, "a/c"},   {0x2101, "a/s"},
    {0x2102, "C"},    {0x2103, "\xB0" "C"}, {0x2105, "c/o"}, {0x2106, "c/u"}, {0x2109, "\xB0" "F"}, {0x2114, "lb"},
    {0x2115, "'N'"},  {0x2116, "No"},   {0x2117, "(p)"},    {0x2120, "SM"},   {0x2121, "TEL"},   {0x2153, "1/3"},
    {0x2154, "2/3"},  {0x2155, "1/5"},  {0x2156, "2/5"},    {0x2157, "3/5"},  {0x2158, "4/5"},   {0x2159, "1/6"},
    {0x215A, "5/6"},  {0x215B, "1/8"},  {0x215C, "3/8"},    {0x215D, "5/8"},  {0x215E, "7/8"},   {0x215F, "1/"},
    {0x2160, "I"},    {0x2161, "II"},   {0x2162, "III"},    {0x2163, "IV"},   {0x2164, "V"},     {0x2165, "VI"},
    {0x2166, "VII"},  {0x2167, "VIII"}, {0x2168, "IX"},     {0x2169, "X"},    {0x216A, "XI"},    {0x216B, "XII"},
    {0x2171, "ii"},   {0x2172, "iii"},  {0x2173, "iv"},     {0x2174, "v"},    {0x2175, "vi"},    {0x2176, "vii"},
    {0x2177, "viii"}, {0x2178, "ix"},   {0x2179, "x"},      {0x217A, "xi"},   {0x217B, "xii"},   {0x2212, "-"},
    {0x02BB, "'"},    {0x02BC, "'"},    {0x02BD, "`"},      {0x02C4, "^"}};
// Stops the build when an entry is added or lost by accident; a deliberate change to the table has
// to change the count too.
static_assert(sizeof kLigatures / sizeof kLigatures[0] == 100);

// Both ends are inclusive, so a single character is written with first equal to last.
struct Range {
  ichar first, last;
};

// Not sorted: icharIsBulletMark scans from the front and any hit gives the same answer, so the
// order affects speed but not results. A binary search would need the table sorted first.
constexpr Range kBullets[] = {
    {0x002D, 0x002D}, {0x00AD, 0x00AD}, {0x2010, 0x2011}, {0x2027, 0x2027}, {0x2043, 0x2043}, {0xFE63, 0xFE63},
    {0xFF0D, 0xFF0D}, {0x2022, 0x2022}, {0x2219, 0x2219}, {0x30FB, 0x30FB}, {0x25E6, 0x25E6}, {0x25CF, 0x25CF},
    {0x25CB, 0x25CB}, {0x25CE, 0x25CE}, {0x25C9, 0x25C9}, {0x29BF, 0x29BF}, {0x204C, 0x204D}, {0x25A0, 0x25A1},
    {0x2610, 0x2612}, {0x25AA, 0x25AB}, {0x25FB, 0x25FC}, {0x25D8, 0x25D8}, {0x25C6, 0x25C7}, {0x2756, 0x2756},
    {0x25B6, 0x25B7}, {0x2023, 0x2023}, {0x25B8, 0x25BB}, {0x25C0, 0x25C1}, {0x25BC, 0x25BF}, {0x25B4, 0x25B5},
    {0x25B2, 0x25B3}, {0x261E, 0x261E}, {0x261B, 0x261B}, {0x27A2, 0x27A4}, {0x2722, 0x2727}, {0x2605, 0x2606},
    {0x2B50, 0x2B50}, {0x272F, 0x272F}, {0x2721, 0x2721}, {0x2729, 0x272E}, {0x2736, 0x2737}, {0x2735, 0x2735},
    {0x2738, 0x273A}, {0x274A, 0x274A}, {0x273B, 0x273B}, {0x273D, 0x273D}, {0x273C, 0x273C}, {0x2749, 0x2749},
    {0x2731, 0x2733}, {0x273E, 0x273E}, {0x2743, 0x2743}, {0x274B, 0x274B}, {0x2734, 0x2734}, {0x2747, 0x2748},
    {0x203B, 0x203B}, {0x2744, 0x2746}, {0x273F, 0x2742}, {0x2713, 0x2718}, {0x274D, 0x274D}, {0x274F, 0x2752},
    {0x2730, 0x2730}, {0x2764, 0x2765}, {0x2619, 0x2619}, {0x2767, 0x2767}, {0x2766, 0x2766}, {0x2761, 0x2761},
    {0xFE0E, 0xFE0E}};

// The value is one 16-bit unit, which appendUtf8 and the in-place decoder rely on: no entity can
// need more than three UTF-8 bytes.
struct Entity {
  const char* name;
  uint16_t value;
};

// The named character references of HTML 4, without amp, lt, gt and quot.
constexpr const char* kLatin1Entities[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// Names are compared with case, since pairs such as "Alpha" (913) and "alpha" (945) differ in
// nothing else.
constexpr Entity kOtherEntities[] = {
    // Symbols
    {"fnof", 402},      {"Alpha", 913},    {"Beta", 914},     {"Gamma", 915},    {"Delta", 916},
    {"Epsilon", 917},   {"Zeta", 918},     {"Eta", 919},      {"Theta", 920},    {"Iota", 921},
    {"Kappa", 922},     {"Lambda", 923},   {"Mu", 924},       {"Nu", 925},       {"Xi", 926},
    {"Omicron", 927},   {"Pi", 928},       {"Rho", 929},      {"Sigma", 931},    {"Tau", 932},
    {"Upsilon", 933},   {"Phi", 934},      {"Chi", 935},      {"Psi", 936},      {"Omega", 937},
    {"alpha", 945},     {"beta", 946},     {"gamma", 947},    {"delta", 948},    {"epsilon", 949},
    {"zeta", 950},      {"eta", 951},      {"theta", 952},    {"iota", 953},     {"kappa", 954},
    {"lambda", 955},    {"mu", 956},       {"nu", 957},       {"xi", 958},       {"omicron", 959},
    {"pi", 960},        {"rho", 961},      {"sigmaf", 962},   {"sigma", 963},    {"tau", 964},
    {"upsilon", 965},   {"phi", 966},      {"chi", 967},      {"psi", 968},      {"omega", 969},
    {"thetasym", 977},  {"upsih", 978},    {"piv", 982},      {"bull", 8226},    {"hellip", 8230},
    {"prime", 8242},    {"Prime", 8243},   {"oline", 8254},   {"frasl", 8260},   {"weierp", 8472},
    {"image", 8465},    {"real", 8476},    {"trade", 8482},   {"alefsym", 8501}, {"larr", 8592},
    {"uarr", 8593},     {"rarr", 8594},    {"darr", 8595},    {"harr", 8596},    {"crarr", 8629},
    {"lArr", 8656},     {"uArr", 8657},    {"rArr", 8658},    {"dArr", 8659},    {"hArr", 8660},
    {"forall", 8704},   {"part", 8706},    {"exist", 8707},   {"empty", 8709},   {"nabla", 8711},
    {"isin", 8712},     {"notin", 8713},   {"ni", 8715},      {"prod", 8719},    {"sum", 8721},
    {"minus", 8722},    {"lowast", 8727},  {"radic", 8730},   {"prop", 8733},    {"infin", 8734},
    {"ang", 8736},      {"and", 8743},     {"or", 8744},      {"cap", 8745},     {"cup", 8746},
    {"int", 8747},      {"there4", 8756},  {"sim", 8764},     {"cong", 8773},    {"asymp", 8776},
    {"ne", 8800},       {"equiv", 8801},   {"le", 8804},      {"ge", 8805},      {"sub", 8834},
    {"sup", 8835},      {"nsub", 8836},    {"sube", 8838},    {"supe", 8839},    {"oplus", 8853},
    {"otimes", 8855},   {"perp", 8869},    {"sdot", 8901},    {"lceil", 8968},   {"rceil", 8969},
    {"lfloor", 8970},   {"rfloor", 8971},  {"lang", 9001},    {"rang", 9002},    {"loz", 9674},
    {"spades", 9824},   {"clubs", 9827},   {"hearts", 9829},  {"diams", 9830},
    // Special characters
    {"OElig", 338},     {"oelig", 339},    {"Scaron", 352},   {"scaron", 353},   {"Yuml", 376},
    {"circ", 710},      {"tilde", 732},    {"ensp", 8194},    {"emsp", 8195},    {"thinsp", 8201},
    {"zwnj", 8204},     {"zwj", 8205},     {"lrm", 8206},     {"rlm", 8207},     {"ndash", 8211},
    {"mdash", 8212},    {"lsquo", 8216},   {"rsquo", 8217},   {"sbquo", 8218},   {"ldquo", 8220},
    {"rdquo", 8221},    {"bdquo", 8222},   {"dagger", 8224},  {"Dagger", 8225},  {"permil", 8240},
    {"lsaquo", 8249},   {"rsaquo", 8250},  {"euro", 8364}};
// 96 Latin-1 names plus 152 here. The check catches an entry dropped or doubled while editing.
static_assert(96 + sizeof kOtherEntities / sizeof kOtherEntities[0] == 248);

// The characters that end a word in title case. Apostrophe and hyphen are not among them, so
// "o'neil" becomes "O'neil" and "well-known" becomes "Well-known".
bool isRunSeparator(ichar c) {
  return c == ' ' || c == '.' || c == '!' || c == '?' || c == ':' || c == ';' || c == ',' || c == '&';
}

// ---------------------------------------------------------------------------------------------
// Wildcard matching

enum TokenKind { LITERAL, ANY, STAR };

// c has a meaning for LITERAL tokens; the other kinds store 0 there.
struct Token {
  TokenKind kind;
  ichar c;
};

// The pattern after compileWildcard: the last token is not a STAR, because trailing stars are
// turned into toEnd. A pattern of stars alone leaves tokens empty with toEnd set.
struct Wildcard {
  std::vector<Token> tokens;
  bool toEnd = false;  // the pattern ended in '*' (or '+'): the match runs to the end of the text
};

// Turns the pattern into tokens, with '+' written as ANY followed by STAR. There is no escape
// character, so '*', '?' and '+' cannot stand for themselves in a wildcard search.
Wildcard compileWildcard(const ichar* pattern) {
  Wildcard w;
  for (const ichar* p = pattern; *p; p++) {
    if (*p == '*') {
      w.tokens.push_back({STAR, 0});
    } else if (*p == '?') {
      w.tokens.push_back({ANY, 0});
    } else if (*p == '+') {
      w.tokens.push_back({ANY, 0});
      w.tokens.push_back({STAR, 0});
    } else {
      w.tokens.push_back({LITERAL, *p});
    }
  }
  // matchFrom stops at the earliest end, so a final star would match nothing there. Removing it
  // and setting toEnd lets istrWildcardFind extend the match instead. For "a+" the tokens a, ANY
  // remain, which still demands one unit after the a. The loop handles several trailing stars, as
  // in "a+*".
  while (!w.tokens.empty() && w.tokens.back().kind == STAR) {
    w.tokens.pop_back();
    w.toEnd = true;
  }
  return w;
}

// Shortest match of the tokens starting at s: its end, or NULL. A set of pattern positions is
// carried along the text, so stars cost no backtracking.
const ichar* matchFrom(const Wildcard& w, const ichar* s, bool caseSensitive, std::vector<char>& active,
                       std::vector<char>& next) {
  // Position j in a set means that the first j tokens are matched; position m means the whole
  // pattern is. With "a*b" on "aab", the first a reaches position 1 and close adds 2, the second a
  // keeps both, and b moves 2 to 3, which equals m, so the end is index 3.
  const size_t m = w.tokens.size();
  auto close = [&](std::vector<char>& set) {
    // A star may match nothing, so being at a star also means being just past it. Going upwards
    // lets one pass carry through several stars in a row, since set[j + 1] is written before it is
    // looked at.
    for (size_t j = 0; j < m; j++)
      if (set[j] && w.tokens[j].kind == STAR) set[j + 1] = 1;
  };
  // The caller reuses both vectors for several starts, so marks from an earlier attempt must be
  // cleared. They need m + 1 elements.
  std::fill(active.begin(), active.end(), 0);
  active[0] = 1;
  close(active);
  // No tokens are left to match: with m equal to 0 this gives an empty match at s, which the
  // caller stretches when toEnd is set.
  if (active[m]) return s;
  for (const ichar* t = s; *t; t++) {
    std::fill(next.begin(), next.end(), 0);
    bool any = false;
    for (size_t j = 0; j < m; j++) {
      if (!active[j]) continue;
      const Token& k = w.tokens[j];
      // The star takes this unit and stays where it is; close then also offers the position after
      // it, so the star can end here.
      if (k.kind == STAR) {
        next[j] = 1;
        any = true;
      } else if (k.kind == ANY || sameChar(*t, k.c, caseSensitive)) {
        next[j + 1] = 1;
        any = true;
      }
    }
    // No position survived this unit, so further text cannot complete a match from this start.
    if (!any) return nullptr;
    close(next);
    // The first unit at which the full pattern is reached gives the shortest match, which is why
    // this is tested after every unit rather than at the end of the text.
    if (next[m]) return t + 1;
    active.swap(next);
  }
  return nullptr;
}

struct Match {
  size_t index = 0;   // units from the text's start
  size_t length = 0;  // units of the match
};

// Finds the first match at or after text + start.
bool findMatch(const ichar* text, size_t start, const ichar* find, bool caseSensitive, bool wildcard,
               Match* match) {
  // Searching from inside the text while subtracting text below keeps index relative to the whole
  // text, whatever start is. start must not exceed the length of the text.
  const ichar* from = text + start;
  if (wildcard) {
    const ichar* end = nullptr;
    const ichar* at = istrWildcardFind(from, find, &end, caseSensitive);
    if (!at) return false;
    match->index = static_cast<size_t>(at - text);
    match->length = static_cast<size_t>(end - at);
    return true;
  }
  const ichar* at = caseSensitive ? istrstr(from, find) : istristr(from, find);
  if (!at) return false;
  match->index = static_cast<size_t>(at - text);
  // The plain searches compare unit by unit even when case is ignored, so the match is as long as
  // the search text.
  match->length = istrlen(find);
  return true;
}

bool wordBoundary(ichar c) { return c == ' ' || icharIsPunct(c); }

// Keeps apart outcomes that istrFindReplace reports alike as NULL. *position is written for FOUND
// and NOT_WHOLE and left alone for the other two.
enum FindResult { FOUND, NOT_FOUND, NOT_WHOLE, NO_MEMORY };

// One step of find and replace; *result is the new text or the match.
FindResult findReplaceStep(const ichar* text, int64_t start, const ichar* find, const ichar* replacement,
                           int caseSensitive, int wildcard, int wholeWord, int64_t* position, ichar** result,
                           Match* found) {
  *result = nullptr;
  // A negative start has to be refused before the casts to size_t below, which would turn it into
  // a huge offset.
  if (!text || !find || !*find || start < 0) return NOT_FOUND;
  size_t length = istrlen(text);
  // start equal to the length is allowed: it points at the terminator, where a wildcard such as
  // "*" still finds an empty match.
  if (static_cast<size_t>(start) > length) return NOT_FOUND;
  Match m;
  if (!findMatch(text, static_cast<size_t>(start), find, caseSensitive != 0, wildcard != 0, &m)) return NOT_FOUND;
  if (found) *found = m;
  size_t after = m.index + m.length;
  if (wholeWord) {
    // The ends of the text count as boundaries. The test on index 0 also prevents a read before
    // the first unit.
    bool before = m.index == 0 || wordBoundary(text[m.index - 1]);
    bool behind = text[after] == 0 || wordBoundary(text[after]);
    if (!before || !behind) {
      if (position) *position = static_cast<int64_t>(after);
      return NOT_WHOLE;
    }
  }
  // Here the result points into the caller's text and must not be freed, unlike the allocated text
  // further down. For "cat" in "a cat" the index is 2 and *position becomes 5 - 2 = 3.
  if (!replacement) {
    if (position) *position = static_cast<int64_t>(length - m.index);
    *result = const_cast<ichar*>(text + m.index);
    return FOUND;
  }
  size_t replacementLength = istrlen(replacement);
  // Replacing "cat" by "dogs" in "a cat" gives 5 - 3 + 4 = 6 units, and the allocation adds one
  // for the terminator.
  size_t total = length - m.length + replacementLength;
  ichar* out = static_cast<ichar*>(dvkMalloc((total + 1) * sizeof(ichar), "istrFindReplace"));
  if (!out) return NO_MEMORY;
  memcpy(out, text, m.index * sizeof(ichar));
  memcpy(out + m.index, replacement, replacementLength * sizeof(ichar));
  // The + 1 takes the terminator of the source along, so none is written separately.
  memcpy(out + m.index + replacementLength, text + after, (length - after + 1) * sizeof(ichar));
  if (position) *position = static_cast<int64_t>(m.index + replacementLength);
  *result = out;
  return FOUND;
}

// A letter run at the start of [text, end) compared with a table word ignoring case.
bool equalsWord(const ichar* text, size_t length, const char* word) {
  // The lengths are compared first so that a word does not match as a mere prefix: "an" is not
  // "and". The check also keeps word[i] within the table string.
  if (strlen(word) != length) return false;
  for (size_t i = 0; i < length; i++)
    if (lowerUnit(text[i]) != static_cast<unsigned char>(word[i])) return false;
  return true;
}

// The value must fit one unit. ichartoUTF8 also writes a terminator, so it works in a local buffer
// and just the n bytes are copied; written straight into out, the terminator could overwrite input
// that the in-place decoder has not read yet.
void appendUtf8(char* out, size_t* k, uint32_t value) {
  ichar unit[2] = {static_cast<ichar>(value), 0};
  char bytes[4];
  int n = ichartoUTF8(unit[0], bytes);
  memcpy(out + *k, bytes, static_cast<size_t>(n));
  *k += static_cast<size_t>(n);
}

// Returns -1 for anything that is not a hex digit, including the terminator, so a loop over digits
// stops at the end of the text.
int hexValue(ichar c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Search and replace

ichar* istrstr(const ichar* text, const ichar* find) {
  if (!text || !find || !*find) return nullptr;
  // No separate end test is needed inside the loop: find[i] is nonzero there, so a terminator in
  // the text counts as a mismatch.
  for (const ichar* p = text; *p; p++) {
    size_t i = 0;
    while (find[i] && p[i] == find[i]) i++;
    if (!find[i]) return const_cast<ichar*>(p);
  }
  return nullptr;
}

ichar* istristr(const ichar* text, const ichar* find) {
  if (!text || !find || !*find) return nullptr;
  for (const ichar* p = text; *p; p++) {
    size_t i = 0;
    while (find[i] && p[i] && lowerUnit(p[i]) == lowerUnit(find[i])) i++;
    if (!find[i]) return const_cast<ichar*>(p);
  }
  return nullptr;
}

char* stristr(const char* text, const char* find) {
  if (!text || !find || !*find) return nullptr;
  for (const char* p = text; *p; p++) {
    size_t i = 0;
    // The bytes go through unsigned char so that those from 0x80 up reach icharToLower as 128 to
    // 255, not as negative numbers.
    while (find[i] && p[i] &&
           icharToLower(static_cast<unsigned char>(p[i])) == icharToLower(static_cast<unsigned char>(find[i])))
      i++;
    if (!find[i]) return const_cast<char*>(p);
  }
  return nullptr;
}

ichar* istrWildcardFind(const ichar* text, const ichar* pattern, const ichar** end, int caseSensitive) {
  // Cleared before any test, so the caller does not see a stale end when NULL is returned.
  if (end) *end = nullptr;
  if (!text || !pattern || !*pattern) return nullptr;
  Wildcard w = compileWildcard(pattern);
  // One element more than there are tokens, for the position that means the pattern is complete.
  // Allocated once here and reused for all starts.
  std::vector<char> active(w.tokens.size() + 1), next(w.tokens.size() + 1);
  bool leadingStar = !w.tokens.empty() && w.tokens[0].kind == STAR;
  for (const ichar* s = text;; s++) {
    // A leading star already covers every later start.
    if (s > text && leadingStar) break;
    // A cheap filter: when the pattern begins with a literal, starts with another unit are passed
    // over without running matchFrom.
    bool canStart = w.tokens.empty() || w.tokens[0].kind != LITERAL || (*s && sameChar(*s, w.tokens[0].c, caseSensitive));
    if (canStart) {
      const ichar* e = matchFrom(w, s, caseSensitive != 0, active, next);
      if (e) {
        // matchFrom gives the shortest end; a pattern that ended in a star or plus takes the rest
        // of the text. "b*" in "abcd" matches from index 1 to 4.
        if (w.toEnd) e = s + istrlen(s);
        if (end) *end = e;
        return const_cast<ichar*>(s);
      }
    }
    // Tested after the attempt, so the terminator is tried as a start as well. That is how "*"
    // matches an empty text.
    if (!*s) break;
  }
  return nullptr;
}

ichar* istrFindReplace(const ichar* text, int64_t start, const ichar* find, const ichar* replacement,
                       int caseSensitive, int wildcard, int wholeWord, int64_t* position) {
  ichar* result = nullptr;
  findReplaceStep(text, start, find, replacement, caseSensitive, wildcard, wholeWord, position, &result, nullptr);
  return result;
}

ichar* istrFindReplaceAll(const ichar* text, const ichar* find, const ichar* replacement, int caseSensitive,
                          int wildcard, int wholeWord) {
  const ichar* current = text;
  ichar* owned = nullptr;
  int64_t position = 0;
  for (;;) {
    ichar* result = nullptr;
    int64_t next = position;
    Match m;
    FindResult r = findReplaceStep(current, position, find, replacement, caseSensitive, wildcard, wholeWord, &next,
                                   &result, &m);
    // A partly replaced text is not handed out: the intermediate copy is released and the caller
    // gets NULL, with its own text untouched.
    if (r == NO_MEMORY) {
      free(owned);
      return nullptr;
    }
    if (r != FOUND) break;
    // Without a replacement nothing has been allocated, so this is a pointer into the caller's
    // text.
    if (!replacement) return result;
    // The old copy was the source of the new one, so it can be released no earlier than here. On
    // the first round owned is NULL and the caller's text stays out of it.
    free(owned);
    owned = result;
    current = result;
    // An empty match could repeat forever at the same place.
    if (m.length == 0 || next == static_cast<int64_t>(istrlen(current))) break;
    // Continues behind the inserted text, so a replacement that contains the search text is not
    // replaced again: a to aa in "aXa" gives "aaXa" with position 2, then "aaXaa" with position 5,
    // which is the end.
    position = next;
  }
  return owned;
}

// ---------------------------------------------------------------------------------------------
// Case changes

int istrChangeCase(ichar* dst, const ichar* src, int mode) {
  if (!dst || !src) return 0;
  size_t i = 0;
  // Title case copies up to a letter, raises it, then lowers until a separator: "hello, WORLD"
  // becomes "Hello, World". Units are read and written at the same index, so dst may be src.
  if (mode == 3) {
    while (src[i]) {
      while (src[i] && !icharIsAlpha(src[i])) {
        dst[i] = src[i];
        i++;
      }
      if (!src[i]) break;
      dst[i] = upperUnit(src[i]);
      i++;
      while (src[i] && !isRunSeparator(src[i])) {
        dst[i] = lowerUnit(src[i]);
        i++;
      }
    }
  } else {
    for (; src[i]; i++) dst[i] = mode == 1 ? upperUnit(src[i]) : mode == 2 ? lowerUnit(src[i]) : src[i];
  }
  dst[i] = 0;
  return static_cast<int>(i);
}

int istrChangeCaseRun(ichar* dst, const ichar* src, int mode, int* state) {
  if (!dst || !src) return 0;
  if (mode != 3) return istrChangeCase(dst, src, mode);
  // Without a state the piece is treated as the start of a word.
  int st = state ? *state : 1;
  // A reference into the thread's scratch data, so the place of the last raised letter outlives
  // this call; assigning titlePos below changes the shared value.
  const ichar*& titlePos = dvkGlobalScratch()->titleCasePos;
  const ichar* firstLetter = nullptr;
  size_t i = 0;
  for (;;) {
    while (src[i] && !icharIsAlpha(src[i])) {
      st = 1;
      dst[i] = src[i];
      i++;
    }
    if (!src[i]) break;
    if (!firstLetter) firstLetter = dst + i;
    // The test comes before anything in this word is changed and reads the source one unit ahead.
    // It works in place too, as that unit has not been written yet.
    if (icharIsUpper(src[i]) && src[i + 1] && icharIsLower(src[i + 1])) {
      // A word already in title case: the rest of the run stays as it is.
      for (; src[i]; i++) dst[i] = src[i];
      break;
    }
    // In state 2 this is skipped, so letters that continue a word from the previous piece go to
    // lower case in the loop below.
    if (st == 1) {
      dst[i] = upperUnit(src[i]);
      titlePos = dst + i;
      st = 2;
      i++;
    }
    // A slash also ends a word here, unlike in istrChangeCase: "his/her" becomes "His/Her" here
    // and "His/her" there.
    while (src[i] && !isRunSeparator(src[i]) && src[i] != '/') {
      dst[i] = lowerUnit(src[i]);
      i++;
    }
    // When the piece ends inside a word the state stays 2, and the next piece goes on with the
    // same word.
    if (src[i]) st = 1;
    // Small words go back to lower case, except the first word of the run. Only a position in
    // this run's output is trusted: an older one may point into a buffer that is gone.
    uintptr_t at = reinterpret_cast<uintptr_t>(titlePos);
    // For "war AND peace", "War" is skipped as the first word, then "And" at index 4 is found in
    // the list and lowered, giving "War and Peace".
    if (titlePos && titlePos != firstLetter && at >= reinterpret_cast<uintptr_t>(dst) &&
        at < reinterpret_cast<uintptr_t>(dst + i)) {
      size_t length = static_cast<size_t>(dst + i - titlePos);
      for (const char* word : kSmallWords) {
        if (equalsWord(titlePos, length, word)) {
          // titlePos points to const units, so the write goes through dst with the same offset.
          dst[titlePos - dst] = lowerUnit(*titlePos);
          break;
        }
      }
    }
  }
  dst[i] = 0;
  if (state) *state = st;
  return static_cast<int>(i);
}

// ---------------------------------------------------------------------------------------------
// Tests

int istrMatchRomanNumeral(const ichar* text) {
  if (!text) return 0;
  size_t length = 0;
  while (text[length] && icharIsAlpha(text[length])) length++;
  for (int i = 0; i < 50; i++)
    if (equalsWord(text, length, kRoman[i])) return i;
  return 0;
}

int istrIsNumberLabel(const ichar* text) {
  // NULL, and texts of 100 units or more, are not treated as labels.
  if (!text || istrlen(text) >= 100) return 0;
  while (*text && icharIsSpace(*text)) text++;
  if (!*text) return 0;
  const ichar* begin = text;
  const ichar* end = text + istrlen(text);
  // The expected closing bracket, or 0 when the text does not open with one.
  ichar closer = *text == '(' ? ')' : *text == '[' ? ']' : *text == '{' ? '}' : 0;
  if (closer) {
    const ichar* last = end - 1;
    while (last > text && icharIsSpace(*last)) last--;
    // Refuses an opening bracket without its partner at the end, and a pair with nothing between,
    // as in "()".
    if (*last != closer || last == text + 1 || last == text) return 0;
    begin = text + 1;
    end = last;
  }
  // The numeral is the run of letters at begin, so what follows does not matter: the ")" in "(iv)"
  // ends the run by itself, and "iv. Results" passes too.
  if (istrMatchRomanNumeral(begin) >= 1) return 1;
  // One digit anywhere inside the brackets, or in the whole text without them, is enough: "(12)"
  // and "Figure 2" both give 1.
  for (const ichar* p = begin; p < end; p++)
    if (icharIsDigit(*p)) return 1;
  return 0;
}

int istrEndsSentence(const ichar* text) {
  size_t n = istrlen(text);
  while (n > 0 && (icharIsSpace(text[n - 1]) || text[n - 1] == 0xE000)) n--;
  // Reached for NULL as well, because istrlen gives 0 for it.
  if (n == 0) return 0;
  size_t k = n - 1;
  ichar c = text[k];
  if (icharIsAlnum(c) || c == 0xAD) return 0;
  // The range test must come first: narrowing a unit such as U+0124 to char would leave 0x24 and
  // match the '$'.
  if (c < 128 && strchr("#$&(*+,-<@[{~", static_cast<char>(c))) return 0;
  // "Wait..." has its last full stop at k = 6 and does not end a sentence. "a..." has k = 3 and
  // does, as the test asks for at least four units before the last one.
  if (c == '.' && k >= 4 && text[k - 1] == '.' && text[k - 2] == '.') return 0;
  return 1;
}

int istrStartsNotLower(const ichar* text) {
  if (!text) return 1;
  while (*text && icharIsSpace(*text)) text++;
  // NULL and blank texts count as not starting in lower case, and so does a digit, as in "1st".
  if (!*text) return 1;
  bool lower = *text < 0x80 ? *text >= 'a' && *text <= 'z' : u_islower(*text);
  return lower ? 0 : 1;
}

int icharIsBulletMark(int unit) {
  for (const Range& r : kBullets)
    if (unit >= r.first && unit <= r.last) return 1;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Other transformations

// The smallest unit with a spelling: text below it (all of ASCII and Latin-1) skips the table.
constexpr int kFirstLigatureUnit = [] {
  int least = 0xFFFF;
  for (const Ligature& l : kLigatures) least = l.unit < least ? l.unit : least;
  return least;
}();

const char* icharLigatureText(int unit) {
  if (unit < kFirstLigatureUnit) return nullptr;
  for (const Ligature& l : kLigatures)
    if (l.unit == unit) return l.text;
  return nullptr;
}

ichar* expandLigatures(const ichar* text) {
  if (!text) return nullptr;
  // Sized by the real expansions: some (VIII, viii) are longer than three units.
  size_t size = 1;
  // The sizing pass and the filling pass must use the same lookup; if they differed, the second
  // could write past the allocation.
  for (const ichar* p = text; *p; p++) {
    const char* e = icharLigatureText(*p);
    size += e ? strlen(e) : 1;
  }
  ichar* out = static_cast<ichar*>(dvkMalloc(size * sizeof(ichar), "expandLigatures"));
  if (!out) return nullptr;
  size_t k = 0;
  for (const ichar* p = text; *p; p++) {
    const char* e = icharLigatureText(*p);
    if (!e) {
      out[k++] = *p;
      continue;
    }
    // The cast keeps the degree sign at 0xB0; as a signed char it would widen to 0xFFB0.
    for (; *e; e++) out[k++] = static_cast<unsigned char>(*e);
  }
  out[k] = 0;
  return out;
}

int dvkHtmlEntityValue(const char* name) {
  if (!name) return 0;
  // The Latin-1 names are stored in code order from U+00A0, so the index gives the value: "eacute"
  // is entry 73, and 160 + 73 = 233 (U+00E9). Inserting or moving a name would shift the values
  // after it.
  for (int i = 0; i < 96; i++)
    if (strcmp(kLatin1Entities[i], name) == 0) return 160 + i;
  for (const Entity& e : kOtherEntities)
    if (strcmp(e.name, name) == 0) return e.value;
  return 0;
}

size_t dvkDecodeHtmlEntities(char* text) {
  if (!text) return 0;
  size_t in = 0, out = 0;
  while (text[in]) {
    if (text[in] == '&') {
      size_t j = in + 1;
      // Digits belong to names such as "frac14" and "there4". The loop stops at the terminator
      // because it is none of these characters.
      while ((text[j] >= 'a' && text[j] <= 'z') || (text[j] >= 'A' && text[j] <= 'Z') ||
             (text[j] >= '0' && text[j] <= '9'))
        j++;
      // Accepts 1 to 15 characters, which with the terminator fill name exactly. Numeric
      // references such as "&#233;" fail here because '#' ends the name at once, and they stay as
      // they are.
      if (j > in + 1 && j - in - 1 < 16 && text[j] == ';') {
        char name[16];
        memcpy(name, text + in + 1, j - in - 1);
        name[j - in - 1] = 0;
        int value = dvkHtmlEntityValue(name);
        if (value) {
          // The UTF-8 form (at most 3 bytes) is shorter than "&name;", so the text only shrinks.
          appendUtf8(text, &out, static_cast<uint32_t>(value));
          in = j + 1;
          continue;
        }
      }
    }
    // Also taken for an '&' that starts no known entity. Just that byte is copied and scanning
    // resumes behind it, so in "&&nbsp;" the second '&' is still decoded.
    text[out++] = text[in++];
  }
  text[out] = 0;
  return out;
}

char* escapeHtmlSpaces(const char* text) {
  if (!text) return nullptr;
  size_t spaces = 0, n = strlen(text);
  for (size_t i = 0; i < n; i++) spaces += text[i] == ' ';
  // A space grows from one byte to three, hence two extra for each. "a b" needs 3 + 2 + 1 = 6
  // bytes with the terminator.
  char* out = static_cast<char*>(dvkMalloc(n + 2 * spaces + 1, "escapeHtmlSpaces"));
  if (!out) return nullptr;
  size_t k = 0;
  for (size_t i = 0; i < n; i++) {
    if (text[i] == ' ') {
      memcpy(out + k, "%20", 3);
      k += 3;
    } else {
      out[k++] = text[i];
    }
  }
  out[k] = 0;
  return out;
}

size_t istrUnescapeSpaces(ichar* text) {
  if (!text) return 0;
  size_t in = 0, out = 0;
  while (text[in]) {
    // The tests run left to right and stop at the first mismatch, so a '%' near the end does not
    // cause a read past the terminator.
    if (text[in] == '%' && text[in + 1] == '2' && text[in + 2] == '0') {
      text[out++] = ' ';
      in += 3;
    } else {
      text[out++] = text[in++];
    }
  }
  text[out] = 0;
  return out;
}

size_t istrUnescape(ichar* text) {
  if (!text) return 0;
  size_t in = 0, out = 0;
  while (text[in]) {
    if (text[in] != '\\') {
      text[out++] = text[in++];
      continue;
    }
    // Reading one ahead is within bounds, since text[in] is a backslash and at least the
    // terminator follows it.
    ichar c = text[in + 1];
    if (c == 0) {  // a backslash that ends the text is dropped
      in++;
      continue;
    }
    in += 2;
    switch (c) {
      case '\\': text[out++] = '\\'; break;
      case 'n': text[out++] = '\n'; break;
      case 'r': text[out++] = '\r'; break;
      case 't': text[out++] = '\t'; break;
      case 'x': {
        unsigned value = 0;
        // Takes up to four hex digits and stops early at any other unit: "\x41g" gives 'A'
        // followed by g, while "\x41b" is read as the single value 0x41B.
        for (int i = 0; i < 4 && hexValue(text[in]) >= 0; i++) value = value * 16 + static_cast<unsigned>(hexValue(text[in++]));
        text[out++] = static_cast<ichar>(value);
        break;
      }
      // A backslash before a line break joins the lines. The whole run of CR and LF goes, so a CR
      // LF pair or blank lines behind it leave nothing.
      case '\r':
      case '\n':
        while (text[in] == '\r' || text[in] == '\n') in++;
        break;
      default:
        if (c >= '0' && c <= '9') {
          // Three digits as an octal number; a shorter run (the text ends or a non-digit
          // follows) ends the number early rather than reading past it.
          unsigned value = c - '0';
          // "\101" gives 1, then 1 * 8 + 0 = 8, then 8 * 8 + 1 = 65, which is 'A'. The remainder
          // below keeps the result in one byte: "\777" is 511 and becomes 255.
          for (int i = 0; i < 2 && text[in] >= '0' && text[in] <= '9'; i++) value = value * 8 + (text[in++] - '0');
          text[out++] = static_cast<ichar>(value % 256);
        } else {
          // An unknown escape loses its backslash and keeps the character, unlike istrdupUnescape,
          // which leaves such backslashes in place.
          text[out++] = c;
        }
    }
  }
  text[out] = 0;
  return out;
}

// Works on a counted buffer and writes no terminator; the caller has to use the returned length.
size_t dvkStripControls(char* bytes, size_t length, int removeLF) {
  if (!bytes) return 0;
  size_t k = 0;
  for (size_t i = 0; i < length; i++) {
    // Unsigned, so bytes from 0x80 up do not look like values below 32 and UTF-8 sequences pass
    // through whole.
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 32 && b != '\t' && (b != '\n' || removeLF)) continue;
    bytes[k++] = bytes[i];
  }
  return k;
}

size_t istrStripControls(ichar* units, size_t count) {
  if (!units) return 0;
  size_t k = 0;
  for (size_t i = 0; i < count; i++) {
    ichar u = units[i];
    // Other rules than the 8-bit form: CR is kept along with the tab, and LF is dropped without a
    // choice. Zero units inside the count are removed too.
    if (u < 32 && u != '\t' && u != '\r') continue;
    // The non-breaking hyphen U+2011 becomes a plain hyphen, so the text can change even when its
    // length does not.
    units[k++] = u == 0x2011 ? u'-' : u;
  }
  return k;
}

int32_t istrHash(const ichar* text) {
  // The starting value is also the result for NULL and for an empty text.
  int32_t h = 12345;
  for (const ichar* p = text; p && *p; p++) {
    // Shifted as unsigned because the value regularly outgrows 32 bits, and the high bits are
    // simply lost.
    uint32_t left = static_cast<uint32_t>(h) << 3;
    uint32_t right = static_cast<uint32_t>(h >> 1);  // arithmetic shift: the sign is copied
    // For "A" the first step is 98760 | 6172 = 104924, and XOR with 65 gives 104861. The two
    // shifted parts overlap and are combined with OR; using addition or XOR there would change the
    // hashes.
    h = static_cast<int32_t>((left | right) ^ *p);
  }
  return h;
}

int dvkIsValidUTF8(const char* bytes) {
  if (!bytes) return 0;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(bytes);
  while (*s) {
    unsigned c = *s;
    if (c < 0x80) {
      s++;
      continue;
    }
    int need;
    // The range for the first byte after the lead. Some lead bytes narrow it below; the loop then
    // widens it again for the remaining bytes.
    unsigned lo = 0x80, hi = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII. They fall
    // through to the refusal below, as do stray continuation bytes and leads above F4.
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      // E0 needs a second byte from A0, or the value would fit two bytes: E0 80 80 is refused. ED
      // stops at 9F because A0 and up would encode the surrogates D800 to DFFF.
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      // F0 with a second byte below 90 would be a value under U+10000, and F4 with one above 8F
      // would exceed U+10FFFF.
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return 0;
    }
    for (int i = 1; i <= need; i++) {
      // A cut-off sequence meets the terminator, which is below lo, so the function returns before
      // reading past the end of the text.
      if (s[i] < lo || s[i] > hi) return 0;
      lo = 0x80;
      hi = 0xBF;
    }
    s += need + 1;
  }
  return 1;
}
