// Writing preference files.
#include "runtime/prefswrite.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/ichar.h"

namespace {

// Output lines of a value are continued at this length.
const size_t kLineLength = 77;

int writeFailed() {
  DVKERR(DVK_ERR_WRITE_FAILED, "Cannot write prefs file");
  return DVK_ERR_WRITE_FAILED;
}

}  // namespace

int dvkPrefsWriteValue(FILE* file, const ichar* value) {
  if (!file) return writeFailed();
  char* utf8 = istrtoUTF8Alloc(value ? value : u"");
  if (!utf8) return DVK_ERR_NO_MEMORY;
  std::string out;
  size_t line = 0;
  for (const char* p = utf8; *p; p++) {
    unsigned char b = static_cast<unsigned char>(*p);
    if (b == '\n') {  // a line end of the value is written as one and read back as LF
      out += '\n';
      line = 0;
      continue;
    }
    // Continuing a line before a UTF-8 continuation byte would split the character, which the
    // reader decodes before it joins the lines.
    if (line >= kLineLength && (b & 0xC0) != 0x80) {
      out += "\\\n";
      line = 0;
    }
    switch (b) {
      case '\\': out += "\\\\"; line += 2; break;
      case ';': out += "\\;"; line += 2; break;
      // The reader takes "\x" with up to four hexadecimal digits, so a shorter form would swallow
      // digits that follow.
      case 1: out += "\\x0001"; line += 6; break;
      // A plain CR would come back as LF.
      case '\r': out += "\\r"; line += 2; break;
      default: out += static_cast<char>(b); line++;
    }
  }
  free(utf8);
  if (fwrite(out.data(), 1, out.size(), file) != out.size()) return writeFailed();
  return 0;
}

int dvkPrefsWriteEntry(FILE* file, const DVKPrefsEntry* entry) {
  if (!file || !entry) return writeFailed();
  if (fprintf(file, "%s =", entry->key) < 0) return writeFailed();
  int rc = dvkPrefsWriteValue(file, entry->value);
  if (rc) return rc;
  if (fputs(";\n", file) < 0) return writeFailed();
  return 0;
}

int dvkPrefsWriteSection(FILE* file, const DVKPrefsSection* section) {
  if (!file || !section) return writeFailed();
  if (fprintf(file, "[%s]\n", section->name) < 0) return writeFailed();
  for (const DVKPrefsEntry* e = section->entries; e; e = e->next) {
    int rc = dvkPrefsWriteEntry(file, e);
    if (rc) return rc;
  }
  // The header and markers are the file format itself and are never translated.
  if (fputs(DVK_PREFS_END_MARKER "\n\n", file) < 0) return writeFailed();
  return 0;
}

int dvkPrefsWriteFile(const DVKPrefs* prefs, FILE* file) {
  if (!prefs || !file) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkPrefsWriteFile: no record or file");
    return DVK_ERR_INVALID_ARG;
  }
  if (fprintf(file, "DRAVIK PREFS\nOWNER:%s\nVERSION:%d\n\n", prefs->owner, prefs->version) < 0) return writeFailed();
  for (const DVKPrefsSection* s = prefs->sections; s; s = s->next) {
    int rc = dvkPrefsWriteSection(file, s);
    if (rc) return rc;
  }
  if (fflush(file) != 0 || ferror(file)) return writeFailed();
  return 0;
}

int dvkPrefsWrite(const DVKPrefs* prefs, const char* path) {
  if (!prefs || !path) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkPrefsWrite: no record or path");
    return DVK_ERR_INVALID_ARG;
  }
  if (!*path) return dvkPrefsWriteFile(prefs, stdout);
  FILE* file = dvkFOpen(path, "wb");
  if (!file) return DVK_ERR_OPEN_FAILED;
  int rc = dvkPrefsWriteFile(prefs, file);
  if (fclose(file) != 0 && rc == 0) rc = writeFailed();
  return rc;
}

int dvkPrefsWriteScrambled(const DVKPrefs* prefs, const char* path) {
  if (!prefs || !path || !*path) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkPrefsWriteScrambled: no record or path");
    return DVK_ERR_INVALID_ARG;
  }
  char* plain = nullptr;
  size_t plainLength = 0;
  FILE* memory = open_memstream(&plain, &plainLength);
  if (!memory) {
    DVKERR(DVK_ERR_NO_MEMORY, "Prefs text");
    return DVK_ERR_NO_MEMORY;
  }
  int rc = dvkPrefsWriteFile(prefs, memory);
  fclose(memory);
  char* scrambled = nullptr;
  size_t scrambledLength = 0;
  if (rc == 0) rc = dvkScrambleText(plain, plainLength, &scrambled, &scrambledLength);
  if (plain) {
    memset(plain, 0, plainLength);
    free(plain);
  }
  if (rc) return rc;
  FILE* file = dvkFOpen(path, "wb");
  if (!file) {
    free(scrambled);
    return DVK_ERR_OPEN_FAILED;
  }
  if (fwrite(scrambled, 1, scrambledLength, file) != scrambledLength) rc = writeFailed();
  if (fclose(file) != 0 && rc == 0) rc = writeFailed();
  free(scrambled);
  return rc;
}
