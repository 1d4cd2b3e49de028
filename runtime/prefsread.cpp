// Preference files: the record, the reader with nested includes, accessors and setters.
#include "runtime/prefsread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"

namespace {

const char kHeader[] = "DRAVIK PREFS";
const size_t kEndMarkerLength = sizeof(DVK_PREFS_END_MARKER) - 1;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Copies at most max bytes of [text, text + n) into out without splitting a UTF-8 character.
void copyCut(char* out, const char* text, size_t n, size_t max) {
  if (n > max) {
    n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) n--;
  }
  memcpy(out, text, n);
  out[n] = 0;
}

void cutKey(char (&out)[32], const char* key) { copyCut(out, key, strlen(key), sizeof(out) - 1); }
void cutName(char (&out)[60], const char* name) { copyCut(out, name, strlen(name), sizeof(out) - 1); }

// The state of one load: how deep the includes go, how many were read, and the files being read
// (by device and inode) so that a file that includes itself, directly or not, is caught.
struct IncludeState {
  int depth = 0;
  int included = 0;
  std::vector<std::pair<dev_t, ino_t>> open;
};

int parseTextIn(IncludeState& state, const char* text, DVKPrefs* prefs, const char* path, int flag);
int includeFilesIn(IncludeState& state, DVKPrefs* prefs, const char* text, const char* includingPath, int flag);

// Reads a whole regular file. A FIFO or device is refused before anything is read from it (the
// open does not block on a FIFO).
char* readRegularFile(const char* path, int64_t* length, struct stat* status) {
  const char* shown = path ? path : "";
  if (!path || !*path) {
    DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr("Cannot read prefs file '%s': %s"), shown, strerror(ENOENT));
    return nullptr;
  }
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr("Cannot read prefs file '%s': %s"), shown, strerror(errno));
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int code = errno;
    close(fd);
    DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr("Cannot read prefs file '%s': %s"), shown, strerror(code));
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr("Cannot read prefs file '%s': %s"), shown, "not a regular file");
    return nullptr;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  size_t size = static_cast<size_t>(st.st_size);
  char* text = static_cast<char*>(dvkMalloc(size + 1, "Prefs text"));
  if (!text) {
    close(fd);
    DVKERR(DVK_ERR_NO_MEMORY, "load prefs buffer");
    return nullptr;
  }
  size_t got = 0;
  while (got < size) {
    ssize_t n = read(fd, text + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int code = errno;
      close(fd);
      free(text);
      DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr("Cannot read prefs file '%s': %s"), shown, strerror(code));
      return nullptr;
    }
    if (n == 0) break;  // the file shrank while it was read
    got += static_cast<size_t>(n);
  }
  close(fd);
  text[got] = 0;
  int64_t n = static_cast<int64_t>(got);
  if (dvkUnscrambleText(text, &n) != 0) {
    std::string reason = dvkErrorGetMessage() ? dvkErrorGetMessage() : "";
    free(text);
    DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr("Cannot read prefs file '%s': %s"), shown, reason.c_str());
    return nullptr;
  }
  if (length) *length = n;
  if (status) *status = st;
  return text;
}

int includeError(const char* name, const char* reason) {
  DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr("Cannot open include file '%s':%s"), name ? name : "", reason);
  return DVK_ERR_OPEN_FAILED;
}

// Reads one located include file and parses it into the record.
int includeOne(IncludeState& state, DVKPrefs* prefs, const char* path, int flag) {
  if (state.depth >= DVK_PREFS_MAX_INCLUDE_DEPTH) return includeError(path, "includes nested too deeply");
  if (state.included >= DVK_PREFS_MAX_INCLUDES) return includeError(path, "too many include files");
  state.included++;
  struct stat st;
  char* text = readRegularFile(path, nullptr, &st);
  if (!text) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  for (const auto& file : state.open) {
    if (file.first == st.st_dev && file.second == st.st_ino) {
      free(text);
      return includeError(path, "the file includes itself");
    }
  }
  dvkTrace(__FILE__, __LINE__, "Loaded nested prefs file '%s'\n", path);
  state.open.emplace_back(st.st_dev, st.st_ino);
  state.depth++;
  int rc = parseTextIn(state, text, prefs, path, flag);
  state.depth--;
  state.open.pop_back();
  free(text);
  return rc;
}

int includeFilesIn(IncludeState& state, DVKPrefs* prefs, const char* text, const char* includingPath, int flag) {
  static const char kInclude[] = "#include";
  const char* p = text;
  while ((p = strstr(p, kInclude)) != nullptr) {
    const char* at = p;
    p += sizeof(kInclude) - 1;
    if (at == text || (at[-1] != '\r' && at[-1] != '\n')) continue;
    const char* q = p;
    if (*q) q++;  // the one character after "#include"
    while (*q && static_cast<unsigned char>(*q) < '!') q++;
    std::string name;
    while (static_cast<unsigned char>(*q) >= 32) {
      if (name.size() >= DVK_PREFS_MAX_INCLUDE_NAME) return includeError(name.c_str(), "file name too long");
      name += *q++;
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (char& c : name) {
      if (c == '\\') c = '/';
    }
    char found[4096];
    int rc = dvkPrefsFindInclude(found, sizeof(found), includingPath, name.c_str());
    if (rc) return rc;
    rc = includeOne(state, prefs, found, flag);
    if (rc) return rc;
    p = q;
  }
  return 0;
}

int parseTextIn(IncludeState& state, const char* text, DVKPrefs* prefs, const char* path, int flag) {
  int rc = includeFilesIn(state, prefs, text, path, flag);
  if (rc) return rc;
  const char* cursor = text;
  char line[128];
  char name[60];
  while (*cursor) {
    dvkPrefsNextLine(line, sizeof(line), &cursor);
    if (!dvkPrefsSectionName(name, line)) continue;
    rc = dvkPrefsParseSection(&cursor, prefs, name);
    if (rc) return rc;
  }
  return 0;
}

// A load starts with the file itself among the open files, so that including it again is a loop.
int parseTop(const char* text, DVKPrefs* prefs, const char* path, int flag) {
  IncludeState state;
  struct stat st;
  if (path && *path && stat(path, &st) == 0) state.open.emplace_back(st.st_dev, st.st_ino);
  return parseTextIn(state, text, prefs, path, flag);
}

bool isRegularFile(const std::string& path, std::string* reason) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *reason = strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *reason = "not a regular file";
    return false;
  }
  return true;
}

}  // namespace

// ---- Creating and freeing -----------------------------------------------------------------

DVKPrefs* dvkPrefsCreate(const char* owner, int32_t version) {
  DVKPrefs* prefs = static_cast<DVKPrefs*>(dvkCalloc(sizeof(DVKPrefs), "Prefs structure"));
  if (!prefs) return nullptr;
  prefs->version = version;
  if (owner) copyCut(prefs->owner, owner, strlen(owner), sizeof(prefs->owner) - 1);
  return prefs;
}

void dvkPrefsFreeEntry(DVKPrefsEntry* entry) {
  if (!entry) return;
  free(entry->value);
  free(entry);
}

void dvkPrefsFreeSection(DVKPrefsSection* section) {
  if (!section) return;
  DVKPrefsEntry* entry = section->entries;
  while (entry) {
    DVKPrefsEntry* next = entry->next;
    dvkPrefsFreeEntry(entry);
    entry = next;
  }
  free(section);
}

void dvkPrefsFree(DVKPrefs* prefs) {
  if (!prefs) return;
  DVKPrefsSection* section = prefs->sections;
  while (section) {
    DVKPrefsSection* next = section->next;
    dvkPrefsFreeSection(section);
    section = next;
  }
  free(prefs->path);
  free(prefs);
}

void dvkPrefsRemoveEntry(DVKPrefsSection* section, DVKPrefsEntry* entry) {
  if (!section || !entry) return;
  DVKPrefsEntry* previous = nullptr;
  for (DVKPrefsEntry* e = section->entries; e; previous = e, e = e->next) {
    if (e != entry) continue;
    if (previous)
      previous->next = e->next;
    else
      section->entries = e->next;
    if (section->lastEntry == e) section->lastEntry = previous;
    dvkPrefsFreeEntry(e);
    return;
  }
}

// ---- Reading --------------------------------------------------------------------------------

char* dvkPrefsReadFile(const char* path, int /*flag*/, int64_t* length) {
  return readRegularFile(path, length, nullptr);
}

int dvkPrefsCheckHeader(const char* text, char* owner, int32_t* version) {
  if (!text || strncmp(text, kHeader, sizeof(kHeader) - 1) != 0) return 0;
  const char* v = strstr(text, "VERSION:");
  const char* o = strstr(text, "OWNER:");
  if (!v || !o) return 0;
  v += 8;
  while (*v == ' ' || *v == '\t') v++;
  const char* end = v;
  if (*end == '-' || *end == '+') end++;
  while (*end >= '0' && *end <= '9') end++;
  int32_t number = 0;
  const char* start = *v == '+' ? v + 1 : v;
  auto result = std::from_chars(start, end, number);
  if (result.ec != std::errc() || result.ptr != end) return 0;
  o += 6;
  size_t n = strcspn(o, "\r\n^");
  if (owner) copyCut(owner, o, n, 49);
  if (version) *version = number;
  return 1;
}

int dvkPrefsParse(DVKPrefs** prefs, const char* text, char* owner, int32_t* version, const char* path) {
  if (!prefs) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkPrefsParse: no record");
    return DVK_ERR_INVALID_ARG;
  }
  char headerOwner[50];
  int32_t headerVersion = 0;
  if (!dvkPrefsCheckHeader(text, headerOwner, &headerVersion)) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "'%s'", path ? path : "");
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  if (owner) strcpy(owner, headerOwner);
  if (version) *version = headerVersion;
  bool created = false;
  if (!*prefs) {
    *prefs = dvkPrefsCreate(headerOwner, headerVersion);
    if (!*prefs) return DVK_ERR_NO_MEMORY;
    created = true;
  }
  int rc = parseTop(text, *prefs, path, 0);
  if (rc) {
    // A record passed in stays the caller's to free: other pointers to it may exist.
    if (created) dvkPrefsFree(*prefs);
    *prefs = nullptr;
  }
  return rc;
}

int dvkPrefsLoad(DVKPrefs** prefs, const char* path, char* owner, int32_t* version) {
  if (!prefs || !path) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkPrefsLoad: no record or path");
    return DVK_ERR_INVALID_ARG;
  }
  char* text = readRegularFile(path, nullptr, nullptr);
  if (!text) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  char* copy = dvkStrdup(path);
  if (!copy) {
    free(text);
    return DVK_ERR_NO_MEMORY;
  }
  int rc = dvkPrefsParse(prefs, text, owner, version, path);
  free(text);
  if (rc) {
    free(copy);
    return rc;
  }
  free((*prefs)->path);
  (*prefs)->path = copy;
  return 0;
}

int dvkPrefsParseText(const char* text, DVKPrefs* prefs, int flag) {
  if (!text || !prefs) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkPrefsParseText: no text or record");
    return DVK_ERR_INVALID_ARG;
  }
  return parseTop(text, prefs, prefs->path, flag);
}

int dvkPrefsIncludeFiles(DVKPrefs* prefs, const char* text, const char* includingPath, int flag) {
  if (!text || !prefs) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkPrefsIncludeFiles: no text or record");
    return DVK_ERR_INVALID_ARG;
  }
  IncludeState state;
  struct stat st;
  if (includingPath && *includingPath && stat(includingPath, &st) == 0) state.open.emplace_back(st.st_dev, st.st_ino);
  return includeFilesIn(state, prefs, text, includingPath, flag);
}

int dvkPrefsFindInclude(char* out, size_t outSize, const char* includingPath, const char* name) {
  if (out && outSize) out[0] = 0;
  if (!name || !*name) return includeError("", strerror(ENOENT));
  std::vector<std::string> tries;
  tries.emplace_back(name);
  if (includingPath && *includingPath) {
    std::string folder = includingPath;
    size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash == 0 ? 1 : slash);
    if (folder.back() != '/') folder += '/';
    if (name[0] != '/') tries.push_back(folder + name);
    const char* base = strrchr(name, '/');
    if (base && base[1]) tries.push_back(folder + (base + 1));
  }
  std::string reason = strerror(ENOENT);
  for (const std::string& candidate : tries) {
    if (!isRegularFile(candidate, &reason)) continue;
    if (!out || candidate.size() + 1 > outSize) return includeError(name, strerror(ENAMETOOLONG));
    memcpy(out, candidate.c_str(), candidate.size() + 1);
    return 0;
  }
  return includeError(name, reason.c_str());
}

int dvkPrefsNextLine(char* line, size_t lineSize, const char** state) {
  if (line && lineSize) line[0] = 0;
  if (!state || !*state) return 0;
  const char* p = *state;
  size_t n = 0;
  while (*p && *p != '\r' && *p != '\n') {
    if (line && n + 1 < lineSize) line[n++] = *p;
    p++;
  }
  if (line && lineSize) line[n] = 0;
  while (*p && static_cast<unsigned char>(*p) < 32) p++;
  *state = p;
  return static_cast<int>(n);
}

int dvkPrefsSectionName(char* name, const char* line) {
  if (name) name[0] = 0;
  if (!line || line[0] != '[') return 0;
  for (size_t i = 1; i <= 61 && line[i]; i++) {
    if (line[i] != ']') continue;
    if (name) copyCut(name, line + 1, i - 1, 59);
    return 1;
  }
  return 0;
}

int dvkPrefsParseSection(const char** state, DVKPrefs* prefs, const char* name) {
  if (!state || !*state || !prefs || !name) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkPrefsParseSection: missing argument");
    return DVK_ERR_INVALID_ARG;
  }
  if (strcmp(name, "-- END --") == 0) return 0;
  const char* p = *state;
  for (;;) {
    while (isBlank(*p)) p++;
    if (strncmp(p, DVK_PREFS_END_MARKER, kEndMarkerLength) == 0) {
      p += kEndMarkerLength;
      if (*p) p++;
      while (isBlank(*p)) p++;
      *state = p;
      return 0;
    }
    // The key and its '=' are on one line: a line without '=' (a stray word, the next section's
    // header, or the end of the text in a section that is not closed) is malformed.
    const char* equals = p;
    while (*equals && *equals != '=' && *equals != '\r' && *equals != '\n') equals++;
    if (*equals != '=') {
      *state = p;
      DVKERR(DVK_ERR_SYNTAX, "Missing '=' in config");
      return DVK_ERR_SYNTAX;
    }
    const char* keyEnd = equals;
    while (keyEnd > p && isBlank(keyEnd[-1])) keyEnd--;
    char key[32];
    copyCut(key, p, static_cast<size_t>(keyEnd - p), sizeof(key) - 1);
    const char* value = equals + 1;
    const char* q = value;
    while (*q && *q != ';') q += (*q == '\\' && q[1]) ? 2 : 1;
    std::string bytes(value, static_cast<size_t>(q - value));
    ichar* text = utf8toistrAlloc(bytes.c_str());
    if (!text) return DVK_ERR_NO_MEMORY;
    istrUnescape(text);
    int rc = dvkPrefsSetValue(prefs, name, key, text);
    if (rc) return rc;
    if (!*q) {  // a value that runs to the end ends the text
      *state = q;
      return 0;
    }
    q++;
    while (static_cast<unsigned char>(*q) >= 32 || *q == '\t') q++;
    p = q;
  }
}

// ---- Getting values -----------------------------------------------------------------------

DVKPrefsSection* dvkPrefsFindSection(const DVKPrefs* prefs, const char* name) {
  if (!prefs || !name) return nullptr;
  char cut[60];
  cutName(cut, name);
  for (DVKPrefsSection* s = prefs->sections; s; s = s->next) {
    if (strcmp(s->name, cut) == 0) return s;
  }
  return nullptr;
}

DVKPrefsEntry* dvkPrefsFindEntry(const DVKPrefsSection* section, const char* key) {
  if (!section || !key) return nullptr;
  char cut[32];
  cutKey(cut, key);
  for (DVKPrefsEntry* e = section->entries; e; e = e->next) {
    if (dvkStricmp(e->key, cut) == 0) return e;
  }
  return nullptr;
}

const ichar* dvkPrefsGetValue(const DVKPrefs* prefs, const char* section, const char* key) {
  DVKPrefsEntry* entry = dvkPrefsFindEntry(dvkPrefsFindSection(prefs, section), key);
  return entry ? entry->value : nullptr;
}

ichar* dvkPrefsGetIstr(const DVKPrefs* prefs, const char* section, const char* key) {
  const ichar* value = dvkPrefsGetValue(prefs, section, key);
  return value ? istrdup(value) : nullptr;
}

char* dvkPrefsGetString(const DVKPrefs* prefs, const char* section, const char* key) {
  const ichar* value = dvkPrefsGetValue(prefs, section, key);
  return value ? istrtocAlloc(value) : nullptr;
}

int32_t dvkPrefsGetInt(const DVKPrefs* prefs, const char* section, const char* key) {
  const ichar* value = dvkPrefsGetValue(prefs, section, key);
  if (!value) return 0;
  char text[100];
  istrtoc(text, sizeof(text), value);
  // "%i" without its undefined overflow: numbers beyond 32 bits are clamped.
  char* end = nullptr;
  errno = 0;
  long long number = strtoll(text, &end, 0);
  if (end == text) return 0;
  if (number > INT32_MAX) return INT32_MAX;
  if (number < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(number);
}

int32_t dvkPrefsGetBool(const DVKPrefs* prefs, const char* section, const char* key) {
  const ichar* value = dvkPrefsGetValue(prefs, section, key);
  if (!value) return 0;
  while (*value == ' ' || *value == '\t') value++;
  if (*value >= '0' && *value <= '9') {
    int64_t number = 0;
    for (; *value >= '0' && *value <= '9'; value++) {
      number = number * 10 + (*value - '0');
      if (number > INT32_MAX) return INT32_MAX;
    }
    return static_cast<int32_t>(number);
  }
  return istricmpc(value, "true") == 0 ? 1 : 0;
}

int32_t dvkPrefsGetBoolDef(const DVKPrefs* prefs, const char* section, const char* key, int32_t defaultValue) {
  if (!dvkPrefsGetValue(prefs, section, key)) return defaultValue;
  return dvkPrefsGetBool(prefs, section, key);
}

char* dvkPrefsGetPath(const DVKPrefs* prefs, const char* section) {
  char* path = dvkPrefsGetString(prefs, section, "Path");
  if (!path) return nullptr;
  size_t skip = strspn(path, " \t");
  memmove(path, path + skip, strlen(path + skip) + 1);
  for (char* c = path; *c; c++) {
    if (*c == '\\') *c = '/';
  }
  return path;
}

int32_t dvkPrefsCountEntries(const DVKPrefs* prefs, const char* section) {
  DVKPrefsSection* s = dvkPrefsFindSection(prefs, section);
  int32_t n = 0;
  for (DVKPrefsEntry* e = s ? s->entries : nullptr; e; e = e->next) n++;
  return n;
}

int dvkPrefsHasLimits(const DVKPrefs* prefs) { return dvkPrefsFindSection(prefs, "LIMITS") ? 1 : 0; }

int dvkPrefsHasOverrideOpenAction(const DVKPrefs* prefs) {
  return dvkPrefsFindEntry(dvkPrefsFindSection(prefs, "PREFS"), "Override Open Action") ? 1 : 0;
}

// ---- Iteration ------------------------------------------------------------------------------

DVKPrefsSection* dvkPrefsFirstSection(const DVKPrefs* prefs) { return prefs ? prefs->sections : nullptr; }

int dvkPrefsNextSection(DVKPrefsSection** cursor, char* name) {
  if (!cursor || !*cursor) return 0;
  if (name) strcpy(name, (*cursor)->name);
  *cursor = (*cursor)->next;
  return 1;
}

DVKPrefsEntry* dvkPrefsFirstEntry(const DVKPrefs* prefs, const char* section) {
  DVKPrefsSection* s = dvkPrefsFindSection(prefs, section);
  return s ? s->entries : nullptr;
}

int dvkPrefsNextEntry(DVKPrefsEntry** cursor, char* key, ichar** value) {
  if (!cursor || !*cursor) return 0;
  if (key) strcpy(key, (*cursor)->key);
  if (value) *value = (*cursor)->value ? istrdup((*cursor)->value) : nullptr;
  *cursor = (*cursor)->next;
  return 1;
}

// ---- Setting values -------------------------------------------------------------------------

int dvkPrefsAddEntry(DVKPrefsSection* section, const char* key, ichar* value) {
  if (!section || !key) {
    free(value);
    DVKERR(DVK_ERR_INVALID_ARG, "dvkPrefsAddEntry: no section or key");
    return DVK_ERR_INVALID_ARG;
  }
  char cut[32];
  cutKey(cut, key);
  if (strcmp(section->name, DVK_PREFS_FILTER_SECTION) != 0) dvkPrefsRemoveEntry(section, dvkPrefsFindEntry(section, cut));
  DVKPrefsEntry* entry = static_cast<DVKPrefsEntry*>(dvkCalloc(sizeof(DVKPrefsEntry), "Prefs Section Entry"));
  if (!entry) {
    free(value);
    return DVK_ERR_NO_MEMORY;
  }
  memcpy(entry->key, cut, sizeof(cut));
  entry->value = value;
  if (!section->entries) {
    section->entries = entry;
  } else {
    DVKPrefsEntry* tail = section->lastEntry;
    if (!tail || tail->next) {  // repair a tail that a caller's own list changes left stale
      tail = section->entries;
      while (tail->next) tail = tail->next;
    }
    tail->next = entry;
  }
  section->lastEntry = entry;
  return 0;
}

int dvkPrefsSetValue(DVKPrefs* prefs, const char* section, const char* key, ichar* value) {
  if (!prefs || !section) {
    free(value);
    DVKERR(DVK_ERR_INVALID_ARG, "dvkPrefsSetValue: no record or section");
    return DVK_ERR_INVALID_ARG;
  }
  DVKPrefsSection* s = dvkPrefsFindSection(prefs, section);
  if (!s) {
    s = static_cast<DVKPrefsSection*>(dvkCalloc(sizeof(DVKPrefsSection), "Prefs Section"));
    if (!s) {
      free(value);
      return DVK_ERR_NO_MEMORY;
    }
    cutName(s->name, section);
    s->next = prefs->sections;
    prefs->sections = s;
  }
  if (!key) {
    free(value);
    return 0;
  }
  if (!value) {
    value = static_cast<ichar*>(dvkCalloc(sizeof(ichar), "Prefs value"));
    if (!value) return DVK_ERR_NO_MEMORY;
  }
  return dvkPrefsAddEntry(s, key, value);
}

int dvkPrefsSetIstr(DVKPrefs* prefs, const char* section, const char* key, const ichar* value) {
  if (!key || !value) return 0;
  ichar* copy = istrdup(value);
  if (!copy) return DVK_ERR_NO_MEMORY;
  return dvkPrefsSetValue(prefs, section, key, copy);
}

int dvkPrefsSetString(DVKPrefs* prefs, const char* section, const char* key, const char* value) {
  if (!key || !value) return 0;
  ichar* text = utf8toistrAlloc(value);
  if (!text) return DVK_ERR_NO_MEMORY;
  return dvkPrefsSetValue(prefs, section, key, text);
}

int dvkPrefsSetInt(DVKPrefs* prefs, const char* section, const char* key, int32_t value) {
  if (!key) return 0;
  char text[16];
  auto result = std::to_chars(text, text + sizeof(text) - 1, value);
  *result.ptr = 0;
  return dvkPrefsSetString(prefs, section, key, text);
}

int dvkPrefsSetBool(DVKPrefs* prefs, const char* section, const char* key, int32_t value) {
  return dvkPrefsSetString(prefs, section, key, value ? "true" : "false");
}
