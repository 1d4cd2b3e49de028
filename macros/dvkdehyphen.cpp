/*
 * Decides whether the halves of a word split at a line end join, and holds the stemmer and
 * word-list code that the decision uses. dehyphenJoin isolates the word before the hyphen, rules
 * out cases by character class, then tries common endings and finally a dictionary: the runway's
 * wordTest if set, otherwise its word list. The list is loaded once and kept in the runway, and is
 * searched both for the exact word and for a word with the same stem. Both searches need the list
 * sorted in byte order.
 */
#include "macros/dvkdehyphen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/runway.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/prefsread.h"

namespace {

constexpr ichar kSoftHyphen = 0x00AD;

// Common English endings: a second half that is one of them always joins.
constexpr const char* kSuffixes[68] = {
    "able",  "al",     "alism",   "alize",    "ance",    "ant",    "ate",      "ation",  "ational", "ative",
    "ator",  "ators",  "ble",     "ed",       "eds",     "eed",    "ement",    "ements", "ence",    "ent",
    "er",    "fic",    "ful",     "fulness",  "fully",   "ible",   "ic",       "ical",   "icate",   "icates",
    "ies",   "ing",    "ings",    "ion",      "ions",    "ism",    "ive",      "ised",   "ity",     "ities",
    "eration", "erations", "est", "ives",     "ivity",   "ivities", "iveness", "ization", "izations", "ize",
    "izer",  "lence",  "lences",  "less",     "log",     "logs",   "ment",     "ments",  "ness",    "ous",
    "ousness", "sses", "ter",     "ters",     "tion",    "tions",  "tional",   "tionals"};

bool isHyphen(ichar c) { return c == u'-' || c == kSoftHyphen; }

// ---- Porter stemmer ------------------------------------------------------------------------------
// The stemmer works on b[k0..k]; j marks the end of the stem a rule looks at.
struct Stemmer {
  // Borrowed and edited in place. The word ends at k, not at a terminator, until porterStem writes
  // one.
  char* b;
  int k = 0, k0 = 0, j = 0;

  bool cons(int i) const {
    switch (b[i]) {
      case 'a': case 'e': case 'i': case 'o': case 'u': return false;
      // A y counts as a consonant at the start of the word or after a vowel (toy), and as a vowel
      // after a consonant (sky).
      case 'y': return i == k0 ? true : !cons(i - 1);
      default: return true;
    }
  }
  // The number of consonant-vowel sequences in b[k0..j].
  int m() const {
    // Looks no further than j, so ends() or step5 must have set j first. In "hyphen" the runs
    // "yph" and "en" give 2.
    int n = 0, i = k0;
    for (;;) {
      if (i > j) return n;
      if (!cons(i)) break;
      i++;
    }
    i++;
    for (;;) {
      for (;;) {
        if (i > j) return n;
        if (cons(i)) break;
        i++;
      }
      i++;
      n++;
      for (;;) {
        if (i > j) return n;
        if (!cons(i)) break;
        i++;
      }
      i++;
    }
  }
  // Keeps short words whole: "sing" ends in "ing", but the "s" before it has no vowel, so nothing
  // is cut.
  bool vowelInStem() const {
    for (int i = k0; i <= j; i++)
      if (!cons(i)) return true;
    return false;
  }
  bool doubleC(int i) const { return i >= k0 + 1 && b[i] == b[i - 1] && cons(i); }
  // True for a consonant, vowel, consonant ending whose last letter is not w, x or y, such as
  // "fil". step1ab gives such a stem its e back, and step5 keeps an e that follows one.
  bool cvc(int i) const {
    if (i < k0 + 2 || !cons(i) || cons(i - 1) || !cons(i - 2)) return false;
    return b[i] != 'w' && b[i] != 'x' && b[i] != 'y';
  }
  // On a match j is set to the last letter before the ending, which is k0 - 1 when the ending is
  // the whole word. On a failure j is left as it was, and step1ab relies on that.
  bool ends(const char* s) {
    const int length = static_cast<int>(strlen(s));
    if (s[length - 1] != b[k]) return false;
    if (length > k - k0 + 1) return false;
    if (memcmp(b + k - length + 1, s, static_cast<size_t>(length)) != 0) return false;
    j = k - length;
    return true;
  }
  // Writes after j and moves k to the new end. The buffer never needs to grow: each replacement is
  // no longer than the ending it replaces, or refills space that a removed "ed" or "ing" left.
  void setTo(const char* s) {
    const int length = static_cast<int>(strlen(s));
    memmove(b + j + 1, s, static_cast<size_t>(length));
    k = j + length;
  }
  void r(const char* s) {
    if (m() > 0) setTo(s);
  }
  // Each step: the first ending that matches decides.
  bool rule(const char* from, const char* to) {
    if (!ends(from)) return false;
    // A matching ending stops the chain even if r() changes nothing because the stem is too short.
    // For "rational" the stem of "ational" is just "r", so the word stays and "tional" is not
    // tried.
    r(to);
    return true;
  }

  void step1ab() {
    if (b[k] == 's') {
      if (ends("sses"))
        k -= 2;
      else if (ends("ies"))
        setTo("i");
      else if (b[k - 1] != 's')
        k--;
    }
    // Looks at the word after any plural s has gone, so "ed" and "ing" are also found in words
    // that ended in s.
    if (ends("eed")) {
      if (m() > 0) k--;
    } else if ((ends("ed") || ends("ing")) && vowelInStem()) {
      k = j;
      if (ends("at"))
        setTo("ate");
      else if (ends("bl"))
        setTo("ble");
      else if (ends("iz"))
        setTo("ize");
      else if (doubleC(k)) {
        // A doubled consonant left by the cut is made single, as in "planned" to "plan", but l, s
        // and z are put back, so "falling" gives "fall".
        k--;
        if (b[k] == 'l' || b[k] == 's' || b[k] == 'z') k++;
      } else if (m() == 1 && cvc(k)) {
        // j still equals k, because the failed ends() calls did not move it, so this appends:
        // "filing" was cut to "fil" and becomes "file".
        setTo("e");
      }
    }
  }
  void step1c() {
    // Brings related forms together: "happy" becomes "happi", which is also what step3 leaves of
    // "happiness".
    if (ends("y") && vowelInStem()) b[k] = 'i';
  }
  void step2() {
    // Endings are grouped by their next-to-last letter. Within a group a longer ending must come
    // before a shorter one it contains, such as "ational" before "tional".
    switch (b[k - 1]) {
      case 'a': rule("ational", "ate") || rule("tional", "tion"); break;
      case 'c': rule("enci", "ence") || rule("anci", "ance"); break;
      case 'e': rule("izer", "ize"); break;
      case 'l': rule("bli", "ble") || rule("alli", "al") || rule("entli", "ent") || rule("eli", "e") || rule("ousli", "ous"); break;
      case 'o': rule("ization", "ize") || rule("ation", "ate") || rule("ator", "ate"); break;
      case 's': rule("alism", "al") || rule("iveness", "ive") || rule("fulness", "ful") || rule("ousness", "ous"); break;
      case 't': rule("aliti", "al") || rule("iviti", "ive") || rule("biliti", "ble"); break;
      case 'g': rule("logi", "log"); break;
      default: break;
    }
  }
  void step3() {
    switch (b[k]) {
      case 'e': rule("icate", "ic") || rule("ative", "") || rule("alize", "al"); break;
      case 'i': rule("iciti", "ic"); break;
      case 'l': rule("ical", "ic") || rule("ful", ""); break;
      case 's': rule("ness", ""); break;
      default: break;
    }
  }
  void step4() {
    bool found = false;
    switch (b[k - 1]) {
      case 'a': found = ends("al"); break;
      case 'c': found = ends("ance") || ends("ence"); break;
      case 'e': found = ends("er"); break;
      case 'i': found = ends("ic"); break;
      case 'l': found = ends("able") || ends("ible"); break;
      case 'n': found = ends("ant") || ends("ement") || ends("ment") || ends("ent"); break;
      // "ion" goes only after s or t, as in "adoption" to "adopt". The test of j comes before b[j]
      // is read, since j lies before the word when the word is just "ion".
      case 'o': found = (ends("ion") && j >= k0 && (b[j] == 's' || b[j] == 't')) || ends("ou"); break;
      case 's': found = ends("ism"); break;
      case 't': found = ends("ate") || ends("iti"); break;
      case 'u': found = ends("ous"); break;
      case 'v': found = ends("ive"); break;
      case 'z': found = ends("ize"); break;
      default: break;
    }
    // The several ends() calls above only record where the stem would end; the cut happens here,
    // and only if enough of the word remains.
    if (found && m() > 1) k = j;
  }
  void step5() {
    // The measure is now taken over the whole word, not over the stem of the last ending tried.
    j = k;
    if (b[k] == 'e') {
      const int a = m();
      if (a > 1 || (a == 1 && !cvc(k - 1))) k--;
    }
    if (b[k] == 'l' && doubleC(k) && m() > 1) k--;
  }
};

// ---- Word lists ------------------------------------------------------------------------------

// Binary search over the list in which empty words (a list with two-byte line ends has one
// between every two words) are passed over, so they do not send the search the wrong way.
// compare(listed) < 0 when the sought word orders before the listed one.
template <typename Compare>
int searchList(char* const* words, int32_t count, Compare compare) {
  if (!words || count <= 0) return 0;
  int32_t lo = 0, hi = count;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    int32_t at = mid;
    while (at < hi && (!words[at] || !words[at][0])) at++;
    // From mid up there are only empty entries, so that part is dropped and the search goes on
    // below it.
    if (at == hi) {
      hi = mid;
      continue;
    }
    const int c = compare(words[at]);
    if (c == 0) return 1;
    if (c < 0)
      hi = mid;
    else
      lo = at + 1;
  }
  return 0;
}

void freeWords(char** words, int32_t count) {
  if (!words) return;
  for (int32_t i = 0; i < count; i++) free(words[i]);
  free(words);
}

// The run context's list, read from its word-list file the first time it is needed. A list that
// cannot be read is kept as an empty array so the file is not read again for every hyphen.
void ensureWordList(Runway* runway) {
  // A non-null array marks the list as already tried, even when it holds no words.
  if (runway->words) return;
  int32_t count = 0;
  char** words = dehyphenLoadWords(&count, runway->wordListPath);
  if (!words) {
    // A missing list is no error for the join, so the record left by the load is cleared.
    dvkErrorClear();
    words = static_cast<char**>(dvkCalloc(sizeof(char*), "Dictionary"));
    count = 0;
    if (!words) {
      dvkErrorClear();
      return;
    }
  }
  runway->words = words;
  runway->wordCount = count;
}

// Lower case, cut after the last letter.
std::u16string halfOf(const ichar* start, size_t length) {
  std::u16string half(start, length);
  for (char16_t& c : half) c = static_cast<char16_t>(icharToLower(c));
  while (!half.empty() && !icharIsAlpha(half.back())) half.pop_back();
  return half;
}

// The 8-bit form used with the word list: at most 98 characters.
std::string eightBit(const std::u16string& word) {
  char text[99];
  if (istrtoc(text, sizeof text, word.c_str()) != 0) dvkErrorClear();
  text[sizeof text - 1] = 0;
  return text;
}

bool known(const Runway* runway, const std::u16string& word) { return runway->wordTest(word.c_str(), runway->wordTestUser) != 0; }

}  // namespace

void porterStem(char* word) {
  if (!word) return;
  const int length = static_cast<int>(strlen(word));
  if (length < 3) return;
  Stemmer s{word};
  s.k0 = 0;
  s.k = length - 1;
  s.step1ab();
  // step2 and step4 read b[k - 1] and so need two letters. step1ab can leave one: "ies" becomes
  // "i".
  if (s.k > s.k0) {
    s.step1c();
    s.step2();
    s.step3();
    s.step4();
    s.step5();
  }
  word[s.k + 1] = 0;
}

int dehyphenInList(const char* word, char* const* words, int32_t count) {
  if (!word || !*word) return 0;
  return searchList(words, count, [word](const char* listed) { return strcmp(word, listed); });
}

int dehyphenStemInList(const char* text, char* const* words, int32_t count) {
  // Text whose first byte sorts below 'a', such as a capital or a digit, is not looked up.
  if (!text || !words || count <= 0 || static_cast<unsigned char>(text[0]) < 'a') return 0;
  // The text's last word, trailing blanks removed.
  size_t end = strlen(text);
  while (end > 0 && icharIsSpace(static_cast<unsigned char>(text[end - 1]))) end--;
  size_t start = end;
  while (start > 0 && !icharIsSpace(static_cast<unsigned char>(text[start - 1]))) start--;
  char stem[200];
  const size_t n = std::min<size_t>(end - start, sizeof stem - 1);
  memcpy(stem, text + start, n);
  stem[n] = 0;
  if (!stem[0]) return 0;
  porterStem(stem);
  // Equality is tested stem against stem, but the direction comes from the listed word in full,
  // the form in which the list is sorted. The copy is needed because porterStem would otherwise
  // change the list itself.
  return searchList(words, count, [&stem](const char* listed) {
    char other[208];
    snprintf(other, sizeof other, "%s", listed);
    porterStem(other);
    if (strcmp(stem, other) == 0) return 0;
    return strcmp(stem, listed);
  });
}

char* dehyphenReadWordFile(const char* path, int64_t* length) {
  if (length) *length = 0;
  std::string text;
  if (!path || !dvkReadWholeFile(path, &text)) {
    DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr("Problem reading '%s'"), path ? path : "");
    return nullptr;
  }
  if (text.empty()) {
    DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr("Problem opening word list '%s'"), path);
    return nullptr;
  }
  auto* buffer = static_cast<char*>(dvkMalloc(text.size() + 1, "Raw word list"));
  if (!buffer) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Word list"));
    return nullptr;
  }
  memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = 0;
  int64_t size = static_cast<int64_t>(text.size());
  // Unscrambling works in the buffer and may change size, so the length is handed out only
  // afterwards.
  if (dvkUnscrambleText(buffer, &size) != 0) {
    free(buffer);
    return nullptr;
  }
  if (length) *length = size;
  return buffer;
}

char** dehyphenSplitWords(const char* text, int64_t length, int32_t* count) {
  *count = 0;
  if (!text || length <= 0) return nullptr;
  std::vector<std::pair<int64_t, int64_t>> spans;
  int64_t start = 0;
  for (int64_t i = 0; i < length; i++) {
    if (!icharIsSpace(static_cast<unsigned char>(text[i]))) continue;
    // The span may be empty. "ab\r\ncd" gives (0,2), (3,3) and, after the loop, (4,6): the words
    // "ab", "" and "cd".
    spans.emplace_back(start, i);
    start = i + 1;
    if (spans.size() >= static_cast<size_t>(INT32_MAX)) break;
  }
  if (start < length && spans.size() < static_cast<size_t>(INT32_MAX)) spans.emplace_back(start, length);
  if (spans.empty()) return nullptr;
  auto* words = static_cast<char**>(dvkCalloc(spans.size() * sizeof(char*), "Dictionary"));
  if (!words) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Word list"));
    return nullptr;
  }
  for (size_t w = 0; w < spans.size(); w++) {
    const size_t n = static_cast<size_t>(spans[w].second - spans[w].first);
    words[w] = static_cast<char*>(dvkMalloc(n + 1, "Dictionary"));
    if (!words[w]) {
      // Only the first w entries exist yet, so just those are freed with the array.
      freeWords(words, static_cast<int32_t>(w));
      DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Word list"));
      return nullptr;
    }
    memcpy(words[w], text + spans[w].first, n);
    words[w][n] = 0;
  }
  *count = static_cast<int32_t>(spans.size());
  return words;
}

char** dehyphenLoadWords(int32_t* count, const char* path) {
  *count = 0;
  if (!path || !*path) return nullptr;
  int64_t length = 0;
  char* text = dehyphenReadWordFile(path, &length);
  if (!text) return nullptr;
  char** words = dehyphenSplitWords(text, length, count);
  free(text);
  return words;
}

int dehyphenJoin(Runway* runway, const ichar* lastWord, const ichar* nextText) {
  if (!runway || !lastWord || !nextText) return 0;
  const ichar* next = nextText;
  if (isHyphen(*next)) next++;
  const size_t lastLength = istrlen(lastWord);
  // A lone hyphen is a dash or a bullet, not a broken word.
  if (lastLength == 1 && isHyphen(lastWord[0])) return 0;
  // The word proper: letters and at most one hyphen, back from the last non-blank unit. A word
  // that still carries its line-end hyphen or break markers is taken without them.
  size_t end = lastLength;
  while (end > 0 && (icharIsSpace(lastWord[end - 1]) || isHyphen(lastWord[end - 1]) || lastWord[end - 1] == 0xE000)) end--;
  if (end == 0 || !icharIsAlpha(lastWord[end - 1])) return 0;
  size_t start = end - 1;
  int hyphens = 0;
  // Walks back over letters and one inner hyphen, so "up-to-date" yields "to-date". If the walk
  // stops just after taking a hyphen, as in "5-known", the check below steps over it.
  while (start > 0) {
    const ichar c = lastWord[start - 1];
    if (icharIsAlpha(c)) {
      start--;
    } else if (isHyphen(c) && hyphens == 0) {
      hyphens++;
      start--;
    } else {
      break;
    }
  }
  if (start < end && isHyphen(lastWord[start])) start++;
  if (start >= end) return 0;
  const ichar first = lastWord[start], last = lastWord[end - 1], following = *next;
  if (icharIsDigit(first) || icharIsDigit(last) || icharIsDigit(following)) return 0;
  // The case must carry on across the break: "non-" before "English" keeps its hyphen. An empty
  // next line also ends here, as its terminator is neither lower nor upper case.
  if (icharIsLower(last) && !icharIsLower(following)) return 0;
  if (icharIsUpper(last) && !icharIsUpper(following)) return 0;

  size_t secondLength = 0;
  while (next[secondLength] && !icharIsSpace(next[secondLength]) && !isHyphen(next[secondLength])) secondLength++;
  const std::u16string firstHalf = halfOf(lastWord + start, end - start);
  const std::u16string secondHalf = halfOf(next, secondLength);
  const std::string second8 = eightBit(secondHalf);
  // Comes before any dictionary, so "govern-" and "ment" join without the list being loaded.
  for (const char* suffix : kSuffixes)
    if (second8 == suffix) return 1;
  const std::u16string joined = firstHalf + secondHalf;

  if (runway->wordTest) {
    // With a word test the hyphen stays only if the joined word is unknown and both halves are
    // known, the first having at least three letters. "well-" and "known" keep it when the test
    // knows both but not "wellknown".
    if (known(runway, joined) || firstHalf.size() < 3 || !known(runway, firstHalf)) return 1;
    return known(runway, secondHalf) ? 0 : 1;
  }
  ensureWordList(runway);
  const std::string joined8 = eightBit(joined);
  if (dehyphenInList(joined8.c_str(), runway->words, runway->wordCount) ||
      dehyphenStemInList(joined8.c_str(), runway->words, runway->wordCount))
    return 1;
  // With the list, one listed half is enough to keep the hyphen once the joined word was not
  // found.
  if (dehyphenInList(eightBit(firstHalf).c_str(), runway->words, runway->wordCount)) return 0;
  return dehyphenInList(second8.c_str(), runway->words, runway->wordCount) ? 0 : 1;
}
