/*
 * Writes entries of a PDF's information dictionary into macro output. One target serves the eight
 * fixed names of kInfoMacros: infoMatch records which name matched and infoWrite then looks up
 * that row, so the two must run in turn on the same DocInfoMacros. A second target, KEY, looks up
 * any entry by the name given as its argument. An entry that is absent writes nothing and is not
 * an error, whereas a missing document is.
 */
#include "macros/dvkdocinfomacros.h"

#include <cstdlib>
#include <cstring>

#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "document/zpdocapi.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/srep.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/pdfdate.h"

namespace {

struct InfoMacro {
  const char* macro;
  const char* key;
  bool date;
};

constexpr InfoMacro kInfoMacros[] = {
    {"AUTHOR", "Author", false},   {"CREATED", "CreationDate", true}, {"CREATOR", "Creator", false},
    {"PRODUCER", "Producer", false}, {"TITLE", "Title", false},       {"SUBJECT", "Subject", false},
    {"KEYWORDS", "Keywords", false}, {"MODIFIED", "ModDate", true},
};

struct DocInfoMacros {
  int32_t index;  // the name that matched last; -1 at first
  Runway* runway;
};

// Null both when the runway has no document and when the document has no ZPDoc, so callers test
// once.
ZPDoc* currentZPDoc(Runway* runway) {
  DVKDoc* doc = runwayGetDoc(runway);
  return doc ? dvkDocGetZPDoc(doc) : nullptr;
}

int infoNoRoom() {
  DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", zpGStrTr("Get Info buffer to small"));
  return DVK_ERR_BUFFER_TOO_SMALL;
}

int infoWrite(DocInfoMacros* data, ichar** pos, ichar* end, const char* format) {
  // Before any match the index is -1; the first row is used then, so the table is not read out of
  // bounds.
  const InfoMacro& macro = kInfoMacros[data->index < 0 ? 0 : data->index];
  ZPDoc* zp = currentZPDoc(data->runway);
  if (!zp) {
    DVKERR(DVK_ERR_NOT_IN_SCOPE, "%s", macro.macro);
    return DVK_ERR_NOT_IN_SCOPE;
  }
  if (macro.date) {
    char raw[100];
    // Dates are fetched as raw bytes because pdDate2Str parses the stored PDF date itself. A date
    // that is missing counts as empty output, and its error is cleared.
    if (docInfoGetRaw(zp, macro.key, raw, sizeof raw) < 0) {
      dvkErrorClear();
      return 0;
    }
    // A date that cannot be read writes nothing rather than what a failed formatting left.
    char text[256] = "";
    if (raw[0] && pdDate2Str(text, format ? format : "%c", raw) != 0) {
      dvkErrorClear();
      return 0;
    }
    const int64_t n = static_cast<int64_t>(strlen(text));
    if (end - *pos <= n + 1) return infoNoRoom();
    *pos += istrcpyc(*pos, text);
    return 0;
  }
  ichar* text = zpDocGetInfoString(zp, macro.key);
  if (!text) {
    dvkErrorClear();
    return 0;
  }
  const int64_t n = static_cast<int64_t>(istrlen(text));
  int rc = 0;
  // At least one unit must remain after the text, so a title of 20 units needs 21 free. The string
  // is freed below in either case.
  if (end - *pos <= n) {
    rc = infoNoRoom();
  } else {
    memcpy(*pos, text, static_cast<size_t>(n) * sizeof(ichar));
    *pos += n;
  }
  free(text);
  return rc;
}

int infoMatch(const ichar* name, void* user) {
  auto* data = static_cast<DocInfoMacros*>(user);
  for (int32_t i = 0; i < static_cast<int32_t>(sizeof kInfoMacros / sizeof kInfoMacros[0]); i++) {
    if (istrcmpc(name, kInfoMacros[i].macro) == 0) {
      data->index = i;
      return 1;
    }
  }
  return 0;
}

int infoPlain(ichar** pos, ichar* end, void* user) { return infoWrite(static_cast<DocInfoMacros*>(user), pos, end, nullptr); }

int infoArgs(ichar** pos, ichar* end, int32_t /*argc*/, ichar** argv, void* user) {
  // Only a date takes the argument, as its format; the others ignore it.
  char format[100];
  // A failed conversion does not stop the macro, because the names that are not dates never use
  // the format.
  if (istrtoc(format, sizeof format, argv[0]) != 0) dvkErrorClear();
  return infoWrite(static_cast<DocInfoMacros*>(user), pos, end, format);
}

int keyMatch(const ichar* name, void*) { return istrcmpc(name, "KEY") == 0; }

// KEY without an argument always fails; the document is checked first so that the more basic error
// is the one reported.
int keyPlain(ichar**, ichar*, void* user) {
  if (!currentZPDoc(static_cast<Runway*>(user))) {
    DVKERR(DVK_ERR_NOT_IN_SCOPE, "%s", zpGStrTr("KEY macro out of Scope, no Active document"));
    return DVK_ERR_NOT_IN_SCOPE;
  }
  DVKERR(DVK_ERR_MISSING_ARGS, "%s", zpGStrTr("Missing key name for KEY macro"));
  return DVK_ERR_MISSING_ARGS;
}

int keyArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  ZPDoc* zp = currentZPDoc(static_cast<Runway*>(user));
  // keyPlain makes the same check and so reports the missing document.
  if (!zp) return keyPlain(pos, end, user);
  if (argc != 1) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", zpGStrTr("Missing key name for KEY macro"));
    return DVK_ERR_MISSING_ARGS;
  }
  char key[100];
  if (int rc = istrtoc(key, sizeof key, argv[0])) return rc;
  ZPObj* info = zpDocGetInfoDict(zp);
  // The kind is tested first because payload.dict is meaningful only for a dictionary object.
  ZPDict* dict = info && info->kind == ZPOBJ_DICT ? info->payload.dict : nullptr;
  ZPObj* value = dict ? zpDictGetByName(dict, zpNameIntern(key), ZPOBJ_STRING) : nullptr;
  if (!value) {
    dvkErrorClear();
    return 0;
  }
  size_t length = 0;
  const char* bytes = zpObjGetString(value, &length);
  if (!bytes) return 0;
  // One unit per byte. A zero byte (in UTF-16 text) is left out: it would end the output there.
  size_t written = 0;
  // Counted before writing, so output that does not fit leaves *pos untouched. The bytes FE FF 00
  // 41 count as 3 and come out as the units FE, FF and 41; the cast through unsigned char keeps
  // bytes from 80 up from turning negative.
  for (size_t i = 0; i < length; i++) written += bytes[i] != 0;
  if (static_cast<int64_t>(written) >= end - *pos) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", zpGStrTr("KEY buffer too small"));
    return DVK_ERR_BUFFER_TOO_SMALL;
  }
  for (size_t i = 0; i < length; i++)
    if (bytes[i]) *(*pos)++ = static_cast<ichar>(static_cast<unsigned char>(bytes[i]));
  return 0;
}

}  // namespace

// Returns the number of bytes copied, 0 when there is no information dictionary, and -1 when there
// is no buffer or no string under the key. A buffer of nonzero size is terminated in every case.
int64_t docInfoGetRaw(ZPDoc* doc, const char* key, char* buffer, size_t size) {
  if (!buffer || size == 0) return -1;
  buffer[0] = 0;
  ZPObj* info = doc ? zpDocGetInfoDict(doc) : nullptr;
  ZPDict* dict = info && info->kind == ZPOBJ_DICT ? info->payload.dict : nullptr;
  if (!dict) return 0;
  ZPObj* value = zpDictGet(dict, key, ZPOBJ_STRING);
  size_t length = 0;
  const char* bytes = value ? zpObjGetString(value, &length) : nullptr;
  if (!bytes) {
    dvkErrorClear();
    return -1;
  }
  // A longer value is cut without an error: with a size of 100 at most 99 bytes are copied.
  const size_t n = length < size - 1 ? length : size - 1;
  memcpy(buffer, bytes, n);
  buffer[n] = 0;
  return static_cast<int64_t>(n);
}

int registerDocInfoMacros(Runway* runway) {
  Srep* engine = runwayGetSrep(runway);
  if (!engine) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "registerDocInfoMacros");
    return DVK_ERR_INVALID_ARG;
  }
  auto* data = static_cast<DocInfoMacros*>(dvkCalloc(sizeof(DocInfoMacros), "Doc info"));
  if (!data) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "Doc info");
    return DVK_ERR_NO_MEMORY;
  }
  data->index = -1;
  data->runway = runway;
  DVKMacroTarget* table = CreatTarget(infoMatch, infoPlain, infoArgs, data);
  if (!table) {
    free(data);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  // A target that was not added still belongs to this function, so both it and its data are freed.
  if (int rc = srepAddTarget(engine, table)) {
    free(data);
    free(table);
    return rc;
  }
  DVKMacroTarget* key = CreatTarget(keyMatch, keyPlain, keyArgs, runway);
  if (!key) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The user pointer here is the runway itself, which the target does not own. The flag must be
  // cleared before the target is added, or the runway would be freed along with it.
  key->freeUserData = 0;
  // If this fails, the table of fixed names added above stays registered.
  if (int rc = srepAddTarget(engine, key)) {
    free(key);
    return rc;
  }
  return 0;
}
