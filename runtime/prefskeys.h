// The keys of a preference section as tables over a record's fields: how each key's text is read,
// what a new file holds, how the value is written back. The window's preferences and the export's
// are both kept this way (gui/controls/orvalounekgui.cpp, export/dvkexportprefs.cpp); what one of
// them does beyond a plain key (a value that means "the usual", a key written only once set) stays
// with it.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "runtime/dvktypes.h"
#include "runtime/ichar.h"
#include "runtime/prefsread.h"
#include "runtime/prefswrite.h"

namespace prefkeys {

// How a key's text becomes a number: the integer reader ("%i"), the boolean reader (a number, else
// "true" in any case), or not at all (the field takes the missing value whatever the file says).
enum class Read { Int, Bool, None };
// How a value is written: as "%d", as "true"/"false", or not at all.
enum class Write { None, Int, Bool };

template <class Record>
struct Number {
  const char* key;
  int Record::*field;
  Read read;
  int missing;  // the value when the key is absent
  Write defaultWrite;  // how a new file holds it
  int defaultValue;
  Write save;  // how it is written back
  bool nonZero;  // the field keeps only whether the value is zero
};

// Allocated 8-bit texts: the default written into a new file (null: not written) and the value
// when absent (null: none).
template <class Record>
struct Text {
  const char* key;
  char* Record::*field;
  const char* defaultValue;
  const char* missing;
};

// Allocated 16-bit texts; the default and missing values are UTF-8.
template <class Record>
struct Wide {
  const char* key;
  ichar* Record::*field;
  const char* defaultValue;
  const char* missing;
};

inline int WriteNumber(DVKPrefs* store, const char* section, const char* key, Write how, int value) {
  if (how == Write::Int) return dvkPrefsSetInt(store, section, key, value);
  if (how == Write::Bool) return dvkPrefsSetBool(store, section, key, value);
  return 0;
}

// The defaults a new file holds, in table order; the first failure ends the writing.
template <class Record, size_t N>
int SetDefaults(DVKPrefs* store, const char* section, const Number<Record> (&keys)[N]) {
  int status = 0;
  for (const Number<Record>& k : keys)
    if (!status) status = WriteNumber(store, section, k.key, k.defaultWrite, k.defaultValue);
  return status;
}

// Texts and wide texts alike: their defaults are UTF-8 text.
template <class Key, size_t N>
int SetTextDefaults(DVKPrefs* store, const char* section, const Key (&keys)[N]) {
  int status = 0;
  for (const Key& k : keys)
    if (!status && k.defaultValue) status = dvkPrefsSetString(store, section, k.key, k.defaultValue);
  return status;
}

template <class Record, size_t N>
void Load(Record* record, const DVKPrefs* store, const char* section, const Number<Record> (&keys)[N]) {
  for (const Number<Record>& k : keys) {
    const bool present = dvkPrefsGetValue(store, section, k.key) != nullptr;
    int value = k.missing;
    if (present && k.read == Read::Int) value = dvkPrefsGetInt(store, section, k.key);
    if (present && k.read == Read::Bool) value = dvkPrefsGetBool(store, section, k.key);
    if (k.nonZero) value = value != 0;
    record->*k.field = value;
  }
}

template <class Record, size_t N>
void Load(Record* record, const DVKPrefs* store, const char* section, const Text<Record> (&keys)[N]) {
  for (const Text<Record>& k : keys) {
    char* value = dvkPrefsGetString(store, section, k.key);
    if (!value && k.missing) value = strdup(k.missing);
    record->*k.field = value;
  }
}

template <class Record, size_t N>
void Load(Record* record, const DVKPrefs* store, const char* section, const Wide<Record> (&keys)[N]) {
  for (const Wide<Record>& k : keys) {
    ichar* value = dvkPrefsGetIstr(store, section, k.key);
    if (!value && k.missing) value = utf8toistrAlloc(k.missing);
    record->*k.field = value;
  }
}

// A missing text is written empty.
template <class Record, size_t N>
int Save(const Record* record, DVKPrefs* store, const char* section, const Text<Record> (&keys)[N]) {
  int status = 0;
  for (const Text<Record>& k : keys)
    if (!status) status = dvkPrefsSetString(store, section, k.key, record->*k.field ? record->*k.field : "");
  return status;
}

// Frees the texts of the table's fields and clears them.
template <class Record, class Key, size_t N>
void Free(Record* record, const Key (&keys)[N]) {
  for (const Key& k : keys) {
    free(record->*k.field);
    record->*k.field = nullptr;
  }
}

}  // namespace prefkeys
