// The shared spell checker over hunspell. The library is Debian's libhunspell, opened at run time
// so that a machine without it still runs everything but spelling (creation then fails like a
// missing dictionary).
#include "document/dvkspell.h"

#include <hunspell/hunspell.h>
#include <sys/stat.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>

#include "platform/appfolders.h"
#include "platform/library.h"
#include "platform/tempfiles.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/http.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"

namespace {

// Where Debian's dictionary packages (hunspell-en-us, ...) put their files.
constexpr const char* kSystemDictionaries = "/usr/share/hunspell";

struct HunspellApi {
  bool loaded = false;
  decltype(&Hunspell_create) create = nullptr;
  decltype(&Hunspell_destroy) destroy = nullptr;
  decltype(&Hunspell_spell) spell = nullptr;
  decltype(&Hunspell_get_dic_encoding) encoding = nullptr;
  decltype(&Hunspell_suggest) suggest = nullptr;
  decltype(&Hunspell_add) add = nullptr;
  decltype(&Hunspell_remove) remove = nullptr;
  decltype(&Hunspell_free_list) freeList = nullptr;
};

// The library's functions, or NULL when it cannot be opened.
const HunspellApi* hunspellApi() {
  static HunspellApi api;
  static bool tried = false;
  if (tried) return api.loaded ? &api : nullptr;
  tried = true;
  static const PlatformLibrary library = platformLibraryOpen("libhunspell-1.7.so.0");
  auto get = [](auto& slot, const char* name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(platformLibrarySymbol(library, name));
    return slot != nullptr;
  };
  api.loaded = get(api.create, "Hunspell_create") && get(api.destroy, "Hunspell_destroy") &&
               get(api.spell, "Hunspell_spell") && get(api.encoding, "Hunspell_get_dic_encoding") &&
               get(api.suggest, "Hunspell_suggest") && get(api.add, "Hunspell_add") &&
               get(api.remove, "Hunspell_remove") && get(api.freeList, "Hunspell_free_list");
  return api.loaded ? &api : nullptr;
}

// The shared checker and its companions (the users run on the main thread).
DVKSpellChecker* g_checker = nullptr;
int32_t g_ownerKey = -1;
int32_t g_disabledMode = 0;
int32_t g_useCount = 0;

struct CodePageRow {
  int32_t codePage;
  char names[3][32];
};

// Compared in this order; the first row with an equal name wins (so GB2312 gives 20936).
constexpr CodePageRow kCodePages[] = {
    {936, {"CP936", "GBK", ""}},
    {1361, {"CP1361", "JOHAB", ""}},
    {20127, {"CP20127", "ASCII", ""}},
    {20866, {"CP20866", "KOI8-R", "KOI8R"}},
    {21866, {"CP21866", "KOI8-U", "KOI8U"}},
    {21866, {"KOI8-RU", "KOI8RU", ""}},
    {20936, {"CP20936", "GB2312", ""}},
    {21866, {"CP21866", "KOI8-RU", "KOI8RU"}},
    {28591, {"CP28591", "ISO-8859-1", "ISO8859-1"}},
    {28592, {"CP28592", "ISO-8859-2", "ISO8859-2"}},
    {28593, {"CP28593", "ISO-8859-3", "ISO8859-3"}},
    {28594, {"CP28594", "ISO-8859-4", "ISO8859-4"}},
    {28595, {"CP28595", "ISO-8859-5", "ISO8859-5"}},
    {28596, {"CP28596", "ISO-8859-6", "ISO8859-6"}},
    {28597, {"CP28597", "ISO-8859-7", "ISO8859-7"}},
    {28598, {"CP28598", "ISO-8859-8", "ISO8859-8"}},
    {38598, {"CP38598", "ISO-8859-8-i", "ISO8859-8-i"}},
    {28599, {"CP28599", "ISO-8859-9", "ISO8859-9"}},
    {874, {"CP874", "ISO-8859-11", "ISO8859-11"}},
    {1257, {"CP1257", "ISO-8859-13", "ISO8859-13"}},
    {28605, {"CP28605", "ISO-8859-15", "ISO8859-15"}},
    {51932, {"CP51932", "EUC-JP", "EUCJP"}},
    {51936, {"CP51936", "GB2312", ""}},
    {51949, {"CP51949", "EUC-KR", "EUCKR"}},
    {51950, {"CP51950", "EUC-TW", "EUCTW"}},
    {54936, {"CP54936", "GB18030", ""}},
    {65001, {"CP65001", "UTF-8", "UTF8"}},
    {1251, {"CP1251", "microsoft-cp1251", ""}},
    {874, {"TIS620", "TIS6202533", ""}},
    {57002, {"CP57002", "X-ISCII-DE", "XISCIIDE"}},
    {57002, {"ISCII-DEVANAGARI", "ISCIIDEVANAGARI", ""}},
    {57006, {"CP57006", "X-ISCII-AS", "XISCIIAS"}},
};

bool fileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

char* dupOrEmpty(const char* text) { return dvkStrdup(text ? text : ""); }

// Leaves the error in place, so the conversion stops at a character the encoding lacks.
void stopOnUnmapped(const void*, UConverterFromUnicodeArgs*, const UChar*, int32_t, UChar32,
                    UConverterCallbackReason, UErrorCode*) {}

// Between 16-bit text and a non-UTF-8 dictionary encoding, through ICU's converter of that name.
char* fromUnicode(const char* encoding, const ichar* word) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open(encoding, &status);
  if (U_FAILURE(status)) return nullptr;
  ucnv_setFromUCallBack(conv, stopOnUnmapped, nullptr, nullptr, nullptr, &status);
  const size_t units = istrlen(word);
  const size_t capacity = units * 4 + 1;
  char* out = static_cast<char*>(dvkMalloc(capacity, "IStrToHunSpellCpAllocated"));
  if (out && U_SUCCESS(status)) {
    char* target = out;
    const UChar* source = reinterpret_cast<const UChar*>(word);
    ucnv_fromUnicode(conv, &target, out + capacity - 1, &source, source + units, nullptr, true, &status);
    *target = 0;
  }
  if (out && U_FAILURE(status)) {
    free(out);
    out = nullptr;
  }
  ucnv_close(conv);
  return out;
}

ichar* toUnicode(const char* encoding, const char* word) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open(encoding, &status);
  if (U_FAILURE(status)) return nullptr;
  const int32_t bytes = int32_t(strlen(word));
  const int32_t capacity = bytes * 2 + 1;
  auto* out = static_cast<ichar*>(dvkMalloc(size_t(capacity) * sizeof(ichar), "HunSpellCpToIStrAllocated"));
  if (out) {
    ucnv_toUChars(conv, reinterpret_cast<UChar*>(out), capacity, word, bytes, &status);
    if (U_FAILURE(status)) {
      free(out);
      out = nullptr;
    }
  }
  ucnv_close(conv);
  return out;
}

Hunhandle* handle(const DVKSpellChecker* checker) { return static_cast<Hunhandle*>(checker->hunspell); }

// Prepends the word to the user list and gives it to the dictionary.
void cAddToHunSpellUserWords(DVKSpellChecker* checker, const ichar* word) {
  auto* node = static_cast<DVKSpellWord*>(dvkMalloc(sizeof(DVKSpellWord), "cAddToHunSpellUserWords"));
  if (!node) return;
  node->word = istrdup(word);
  if (!node->word) {
    free(node);
    return;
  }
  node->next = checker->userWords;
  checker->userWords = node;
  const HunspellApi* api = hunspellApi();
  char* encoded = IStrToHunSpellCpAllocated(checker, word);
  if (api && encoded && checker->hunspell) api->add(handle(checker), encoded);
  free(encoded);
}

void freeUserWords(DVKSpellChecker* checker) {
  const HunspellApi* api = hunspellApi();
  while (DVKSpellWord* node = checker->userWords) {
    checker->userWords = node->next;
    if (api && checker->hunspell) {
      char* encoded = IStrToHunSpellCpAllocated(checker, node->word);
      if (encoded) api->remove(handle(checker), encoded);
      free(encoded);
    }
    free(node->word);
    free(node);
  }
}

void dvkSpellLoadUserWords(DVKSpellChecker* checker) {
  freeUserWords(checker);
  char path[APP_PATH_SIZE];
  if (!dvkSpellUserWordsPath(checker, path)[0]) return;
  FILE* file = fopen(path, "rb");
  if (!file) return;  // no list yet is no error
  for (;;) {
    int64_t length = 0;
    char* line = dvkFReadLine(file, &length);
    if (!line || length == 0) {
      free(line);
      break;
    }
    if (length > 0 && line[length - 1] == '\n') line[--length] = 0;
    if (length > 0 && line[length - 1] == '\r') line[--length] = 0;
    if (length > 0) {
      ichar* word = utf8toistrAlloc(line);
      if (word) cAddToHunSpellUserWords(checker, word);
      free(word);
    }
    free(line);
  }
  fclose(file);
}

void dvkSpellSaveUserWords(DVKSpellChecker* checker) {
  char path[APP_PATH_SIZE];
  if (!dvkSpellUserWordsPath(checker, path)[0]) return;
  if (!checker->userWords) {
    unlink(path);
    return;
  }
  FILE* file = fopen(path, "wb");
  if (!file) {
    DVKERR(DVK_ERR_WRITE_FAILED, "Cannot write '%s': %s", path, strerror(errno));
    return;
  }
  for (DVKSpellWord* node = checker->userWords; node; node = node->next) {
    char* utf8 = istrtoUTF8Alloc(node->word);
    if (utf8) fprintf(file, "%s\n", utf8);
    free(utf8);
  }
  if (fclose(file) != 0) DVKERR(DVK_ERR_WRITE_FAILED, "Cannot write '%s'", path);
}

void freeChecker(DVKSpellChecker* checker) {
  if (!checker) return;
  freeUserWords(checker);
  const HunspellApi* api = hunspellApi();
  if (api && checker->hunspell) api->destroy(handle(checker));
  checker->hunspell = nullptr;
  for (int32_t i = 0; i < checker->replacementCount; i++) {
    free(checker->replacementSources[i]);
    free(checker->replacementTargets[i]);
  }
  dvkBufferFree(checker->ignoreAll);
  free(checker->dictionaryName);
  free(checker->modeFolder);
  free(checker->dictionaryFolder);
  free(checker->language);
  free(checker->encoding);
  free(checker);
}

// The .dic file's first line counts its words (after a byte-order mark): an empty table is no
// dictionary.
bool dictionaryHasWords(const std::string& dic) {
  FILE* file = fopen(dic.c_str(), "rb");
  if (!file) return false;
  char line[64] = {0};
  const bool read = fgets(line, sizeof line, file) != nullptr;
  // Debian's en_GB table starts with a UTF-8 byte-order mark, which hunspell skips too.
  const char* count = strncmp(line, "\xef\xbb\xbf", 3) == 0 ? line + 3 : line;
  const bool ok = read && strtol(count, nullptr, 10) > 0;
  fclose(file);
  return ok;
}

// The dictionary files base.aff and base.dic are there and the table holds words.
bool dictionaryUsable(const std::string& base) {
  return fileExists(base + ".aff") && fileExists(base + ".dic") && dictionaryHasWords(base + ".dic");
}

// The path without extension of dictionary N: N/N in the per-user folder when a file of it is
// there, else N in the system's folder.
std::string dictionaryBase(const char* folder, const std::string& name) {
  const std::string own = std::string(folder) + "/" + name + "/" + name;
  if (folder[0] && (fileExists(own + ".aff") || fileExists(own + ".dic"))) return own;
  return std::string(kSystemDictionaries) + "/" + name;
}

// Opens N/N.aff and N/N.dic of the checker's dictionary folder, else N.aff and N.dic of the system's.
bool dvkSpellOpenHunspell(DVKSpellChecker* checker, const char* name) {
  const HunspellApi* api = hunspellApi();
  if (!api) return false;
  const std::string base = dictionaryBase(checker->dictionaryFolder, name);
  const std::string aff = base + ".aff", dic = base + ".dic";
  if (!dictionaryUsable(base)) return false;
  Hunhandle* h = api->create(aff.c_str(), dic.c_str());
  if (!h) return false;
  checker->hunspell = h;
  const char* encoding = api->encoding(h);
  checker->encoding = dupOrEmpty(encoding);
  checker->codePage = dvkHunspellCodePage(encoding);
  checker->dictionaryName = dvkStrdup(name);
  if (!checker->encoding || !checker->dictionaryName) return false;
  dvkSpellLoadUserWords(checker);
  return true;
}

bool sameText(const char* a, const char* b) { return strcmp(a ? a : "", b ? b : "") == 0; }

}  // namespace

int32_t dvkHunspellCodePage(const char* encoding) {
  if (!encoding) return 0;
  for (const CodePageRow& row : kCodePages)
    for (const char* name : row.names)
      if (name[0] && strcmp(name, encoding) == 0) return row.codePage;
  return 0;
}

char* IStrToHunSpellCpAllocated(DVKSpellChecker* checker, const ichar* word) {
  if (!checker || !word) return nullptr;
  if (checker->codePage == 65001) return istrtoUTF8Alloc(word);
  return fromUnicode(checker->encoding && checker->encoding[0] ? checker->encoding : "ISO-8859-1", word);
}

ichar* HunSpellCpToIStrAllocated(DVKSpellChecker* checker, const char* word) {
  if (!checker || !word) return nullptr;
  if (checker->codePage == 65001) return utf8toistrAlloc(word);
  return toUnicode(checker->encoding && checker->encoding[0] ? checker->encoding : "ISO-8859-1", word);
}

char* dvkSpellUserWordsPath(const DVKSpellChecker* checker, char* out) {
  out[0] = 0;
  if (!checker || !checker->dictionaryName) return out;
  char folder[APP_PATH_SIZE];
  if (!GetAppFolder(APP_FOLDER_USER_DICTS, folder) || !folder[0]) return out;
  const int n = snprintf(out, APP_PATH_SIZE, "%s/%s.txt", folder, checker->dictionaryName);
  if (n < 0 || size_t(n) >= APP_PATH_SIZE) out[0] = 0;
  return out;
}

DVKSpellChecker* dvkSpellCheckerCreate(const char* language, const char* dictionaryName, int32_t ownerKey) {
  const int32_t disabled = dictionaryName && dictionaryName[0] ? 0 : 1;
  char folder[APP_PATH_SIZE] = {0};
  if (!disabled && !GetAppFolder(APP_FOLDER_HUNSPELL, folder)) folder[0] = 0;
  const char* modeFolder = "";  // the disabled mode's folder is never used: its creation fails

  if (g_checker && g_disabledMode == disabled && sameText(g_checker->modeFolder, modeFolder) &&
      sameText(g_checker->dictionaryFolder, folder) && sameText(g_checker->language, language) &&
      // Another dictionary of the same language text (a dialect) is another checker.
      sameText(g_checker->dictionaryName, dictionaryName)) {
    g_useCount++;
    if (ownerKey != -1 && ownerKey != g_ownerKey) {
      dvkBufferClear(g_checker->ignoreAll);
      g_ownerKey = ownerKey;
    }
    return g_checker;
  }

  auto* checker = static_cast<DVKSpellChecker*>(dvkMalloc(sizeof(DVKSpellChecker), "dvkSpellCheckerCreate"));
  if (!checker) {
    DVKERR(DVK_ERR_NO_MEMORY, "Could not generate spell checker memory");
    return nullptr;
  }
  memset(checker, 0, sizeof *checker);
  checker->disabledMode = disabled;
  checker->ignoreAll = dvkBufferCreateX();
  if (!checker->ignoreAll) {
    freeChecker(checker);
    DVKERR(DVK_ERR_NO_MEMORY, "Could not generate spell checker ignore all memory");
    return nullptr;
  }
  checker->modeFolder = dupOrEmpty(modeFolder);
  checker->dictionaryFolder = dupOrEmpty(folder);
  checker->language = dupOrEmpty(language);
  if (!checker->modeFolder || !checker->dictionaryFolder || !checker->language) {
    freeChecker(checker);
    DVKERR(DVK_ERR_NO_MEMORY, "Could not generate spell checker memory");
    return nullptr;
  }
  char userFolder[APP_PATH_SIZE];
  if (GetAppFolder(APP_FOLDER_USER_DICTS, userFolder) && userFolder[0]) dvkMakePath(userFolder);

  if (disabled) {
    freeChecker(checker);
    DVKERR(DVK_ERR_CREATE_FAILED, "Aspell Config Create failed");
    return nullptr;
  }
  if (!dvkSpellOpenHunspell(checker, dictionaryName)) {
    freeChecker(checker);
    DVKERR(DVK_ERR_CREATE_FAILED, "Hunspell initialization failed");
    return nullptr;
  }
  dvkSpellCheckerClose();
  g_checker = checker;
  g_ownerKey = ownerKey;
  g_disabledMode = disabled;
  g_useCount = 1;
  return checker;
}

std::vector<std::string> dvkSpellInstalledDictionaries() {
  char own[APP_PATH_SIZE] = {0};
  if (!GetAppFolder(APP_FOLDER_HUNSPELL, own)) own[0] = 0;
  std::set<std::string> names;
  std::error_code error;
  // The per-user folder holds a folder per dictionary, the system's the files themselves.
  if (own[0])
    for (auto it = std::filesystem::directory_iterator(own, error); !error && it != std::filesystem::directory_iterator();
         it.increment(error))
      names.insert(it->path().filename().string());
  error.clear();
  for (auto it = std::filesystem::directory_iterator(kSystemDictionaries, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error))
    if (it->path().extension() == ".dic") names.insert(it->path().stem().string());
  std::vector<std::string> usable;
  for (const std::string& name : names)
    if (dictionaryUsable(dictionaryBase(own, name))) usable.push_back(name);
  return usable;
}

void dvkSpellCheckerRelease() {
  if (g_useCount > 0) g_useCount--;
}

int dvkSpellCheckerClose() {
  if (!g_checker) return 0;
  dvkSpellSaveUserWords(g_checker);
  freeChecker(g_checker);
  g_checker = nullptr;
  g_ownerKey = -1;
  g_useCount = 0;
  return 0;
}

int32_t dvkSpellCheckerUseCount() { return g_checker ? g_useCount : 0; }

int dvkSpellCheckerIsReady(const DVKSpellChecker* checker) { return checker && checker->hunspell ? 1 : 0; }

int dvkSpellCheckerCorrect(DVKSpellChecker* checker, const ichar* word, DVKSpellSuggestions** suggestions,
                           const ichar** replacement, int skipCapitals, int skipDigits, int skipNonLatin) {
  if (suggestions) *suggestions = nullptr;
  if (replacement) *replacement = nullptr;
  if (!word || !word[0]) return 1;
  bool hasDigit = false, capitals = true, latin = true, digitsOnly = true;
  for (const ichar* p = word; *p; p++) {
    const int c = *p;
    if (icharIsDigit(c)) {
      hasDigit = true;
      continue;
    }
    digitsOnly = false;
    if (!(icharIsUpper(c) && !icharIsLower(c))) capitals = false;
    if (!icharIsLatin(c)) latin = false;
  }
  if (digitsOnly) return 1;
  if (hasDigit && skipDigits) return 1;
  if (capitals && skipCapitals) return 1;
  if (!latin && skipNonLatin) return 1;
  if (!checker) return 1;

  if (checker->ignoreAll) {
    const int64_t units = dvkBufferGetLength(checker->ignoreAll) / int64_t(sizeof(ichar));
    const auto* list = reinterpret_cast<const ichar*>(dvkBufferGetData(checker->ignoreAll));
    for (int64_t i = 0; i < units;) {
      if (istrcmp(list + i, word) == 0) return 1;
      i += int64_t(istrlen(list + i)) + 1;
    }
  }
  if (replacement) {
    for (int32_t i = 0; i < checker->replacementCount; i++)
      if (istrcmp(checker->replacementSources[i], word) == 0) {
        *replacement = checker->replacementTargets[i];
        return 0;
      }
  }
  const HunspellApi* api = hunspellApi();
  if (!api || !checker->hunspell) return 1;
  char* encoded = IStrToHunSpellCpAllocated(checker, word);
  if (!encoded) return 1;  // a word the dictionary cannot spell counts as correct
  const int good = api->spell(handle(checker), encoded);
  if (!good && suggestions) {
    char** list = nullptr;
    const int n = api->suggest(handle(checker), &list, encoded);
    if (n > 0) {
      auto* result = static_cast<DVKSpellSuggestions*>(dvkMalloc(sizeof(DVKSpellSuggestions), "dvkSpellCheckerCorrectA"));
      if (result) {
        result->position = 0;
        result->count = 0;
        result->words = static_cast<ichar**>(dvkMalloc(sizeof(ichar*) * size_t(n), "dvkSpellCheckerCorrectB"));
        bool ok = result->words != nullptr;
        for (int i = 0; ok && i < n; i++) {
          result->words[i] = HunSpellCpToIStrAllocated(checker, list[i]);
          if (!result->words[i]) ok = false;
          else result->count++;
        }
        if (ok) *suggestions = result;
        else dvkSpellSuggestionsFree(result);
      }
    }
    if (list) api->freeList(handle(checker), &list, n);
  }
  free(encoded);
  return good ? 1 : 0;
}

const ichar* dvkSpellNextSuggestion(DVKSpellChecker*, DVKSpellSuggestions* list) {
  if (!list) return nullptr;
  if (list->position >= list->count) {
    list->position = 0;
    return nullptr;
  }
  return list->words[list->position++];
}

void dvkSpellCheckerFreeSuggestions(DVKSpellChecker* checker, DVKSpellSuggestions* list) {
  if (dvkSpellCheckerIsReady(checker)) dvkSpellSuggestionsFree(list);
}

void dvkSpellSuggestionsFree(DVKSpellSuggestions* list) {
  if (!list) return;
  if (list->words)
    for (int32_t i = 0; i < list->count; i++) free(list->words[i]);
  free(list->words);
  free(list);
}

void dvkSpellCheckerIgnoreAll(DVKSpellChecker* checker, const ichar* word) {
  if (!checker || !checker->ignoreAll || !word) return;
  if (dvkBufferAppendIstr(checker->ignoreAll, word) == 0) dvkBufferPutIchar(checker->ignoreAll, 0);
}

void dvkSpellCheckerAddWord(DVKSpellChecker* checker, const ichar* word) {
  if (!checker || !word || !word[0]) return;
  cAddToHunSpellUserWords(checker, word);
  // Written at once as well as at the close: a program that ends without closing the checker
  // keeps the user's words.
  dvkSpellSaveUserWords(checker);
}

void dvkSpellCheckerAddReplacement(DVKSpellChecker* checker, const ichar* word, const ichar* replacement) {
  if (!checker || !word || !replacement) return;
  if (checker->replacementCount >= DVK_SPELL_MAX_REPLACEMENTS) return;
  ichar* source = istrdup(word);
  ichar* target = istrdup(replacement);
  if (!source || !target) {
    free(source);
    free(target);
    return;
  }
  checker->replacementSources[checker->replacementCount] = source;
  checker->replacementTargets[checker->replacementCount] = target;
  checker->replacementCount++;
}

void dvkSpellCheckerLearnReplacement(DVKSpellChecker*, const ichar*, const ichar*) {}

namespace {

std::atomic<DVKSpellUnpackFn> g_unpacker{nullptr};

std::mutex& serverLock() {
  static std::mutex lock;
  return lock;
}
std::string& serverAddress() {
  static std::string address;
  return address;
}

// A dictionary identifier or folder name becomes part of a file name and a path: letters, digits,
// '_', '-' and '.', not starting with '.', so that it can name nothing outside the folder.
bool plainName(const char* name) {
  if (!name || !name[0] || name[0] == '.' || strlen(name) > 64) return false;
  for (const char* p = name; *p; p++)
    if (!isalnum(static_cast<unsigned char>(*p)) && *p != '_' && *p != '-' && *p != '.') return false;
  return true;
}

struct FileSink {
  FILE* file;
};

size_t writeToFile(void* user, const char* data, size_t length) {
  auto* sink = static_cast<FileSink*>(user);
  if (fwrite(data, 1, length, sink->file) == length) return length;
  DVKERR(DVK_ERR_WRITE_FAILED, "cannot write the downloaded dictionary: %s", strerror(errno));
  return 0;
}

bool isFile(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void dvkSpellSetUnpacker(DVKSpellUnpackFn unpack) { g_unpacker.store(unpack); }

void dvkSpellSetDictionaryServer(const char* address) {
  std::lock_guard<std::mutex> hold(serverLock());
  serverAddress() = address ? address : "";
}

std::string dvkSpellDictionaryServer() {
  std::lock_guard<std::mutex> hold(serverLock());
  return serverAddress();
}

int dvkSpellDownloadDictionary(const char* dictionaryId, const char* folderName) {
  dvkErrorClear();
  if (!plainName(dictionaryId) || !plainName(folderName)) {
    DVKERR(DVK_ERR_BAD_FILENAME, "not a dictionary name: '%s' into '%s'", dictionaryId ? dictionaryId : "",
           folderName ? folderName : "");
    return 0;
  }
  const std::string server = dvkSpellDictionaryServer();
  const DVKSpellUnpackFn unpack = g_unpacker.load();
  if (server.empty() || !unpack) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "%s", server.empty() ? "no dictionary server is configured"
                                                       : "dictionary archives cannot be unpacked in this version");
    return 0;
  }
  char folder[APP_PATH_SIZE] = {0};
  if (!GetAppFolder(APP_FOLDER_HUNSPELL, folder) || !folder[0]) {
    DVKERR(DVK_ERR_OPEN_FAILED, "%s", "the dictionary folder is not known");
    return 0;
  }
  const std::string url =
      server + (server.back() == '/' ? "" : "/") + "morvex-hunspell-" + dictionaryId + ".sox";
  char archive[APP_PATH_SIZE] = {0};
  int fd = -1;
  if (int e = platTempFileCreate(".sox", archive, sizeof archive, &fd)) {
    DVKERR(DVK_ERR_CREATE_FAILED, "cannot make a temporary file: %s", strerror(e));
    return 0;
  }
  FileSink sink{fdopen(fd, "wb")};
  if (!sink.file) {
    close(fd);
    unlink(archive);
    platTempFileForget(archive);
    DVKERR(DVK_ERR_CREATE_FAILED, "cannot write a temporary file: %s", strerror(errno));
    return 0;
  }
  DVKHttpRequest request;
  request.url = url.c_str();
  request.sink = writeToFile;
  request.sinkUser = &sink;
  request.failOnStatus = true;  // an error page is no archive
  request.userAgent = "curl/7.81.0";
  int rc = dvkHttpRequest(&request);
  if (fclose(sink.file) != 0 && !rc) {
    DVKERR(DVK_ERR_WRITE_FAILED, "cannot write the downloaded dictionary: %s", strerror(errno));
    rc = DVK_ERR_WRITE_FAILED;
  }
  const std::string destination = std::string(folder) + "/" + folderName;
  // The archive is checked member by member as it is unpacked: no absolute names, no "..", no
  // links, and the working folder stays as it is.
  if (!rc) rc = unpack(archive, destination.c_str());
  unlink(archive);
  platTempFileForget(archive);
  if (rc) return 0;
  const std::string base = destination + "/" + folderName;
  if (!isFile(base + ".aff") || !isFile(base + ".dic")) {
    DVKERR(DVK_ERR_OPEN_FAILED, "the archive holds no dictionary %s (%s.aff and %s.dic)", folderName, folderName,
           folderName);
    return 0;
  }
  return 1;
}

