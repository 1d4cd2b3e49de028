// libFuzzer target: arbitrary bytes read as a bracket template (quotes, escapes, '[[', nesting,
// many arguments, long names) and expanded by a macro engine with buffered and unbuffered
// families, an output map, the date macros and scheme-scan mode, into a buffer as small as the
// first byte says and into one that grows (memory safety, leaks, bounded recursion, and only the
// engine's own error codes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fonts/dvkcharmap.h"
#include "macros/dvkdatemacros.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/global.h"
#include "runtime/ichar.h"

namespace {

time_t fixedClock() { return 1798718400; }

int put(ichar** pos, ichar* end, const ichar* text) {
  const int64_t n = static_cast<int64_t>(istrlen(text));
  if (n >= end - *pos) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", "");
    return DVK_ERR_BUFFER_TOO_SMALL;
  }
  for (int64_t i = 0; i < n; i++) *(*pos)++ = text[i];
  return 0;
}
int matchA(const ichar* n, void*) { return n[0] == u'A'; }
int matchB(const ichar* n, void*) { return n[0] == u'B'; }
int plain(ichar** pos, ichar* end, void*) { return put(pos, end, u"<&>"); }
int joinArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void*) {
  for (int32_t i = 0; i < argc; i++)
    if (int rc = put(pos, end, argv[i])) return rc;
  return 0;
}

bool listed(int rc) {
  switch (rc) {
    case 0:
    case DVK_ERR_BUFFER_TOO_SMALL:
    case DVK_ERR_BAD_EXPRESSION:
    case DVK_ERR_TOO_MANY_ARGS:
    case DVK_ERR_MISSING_QUOTE:
    case DVK_ERR_UNKNOWN_MACRO:
    case DVK_ERR_MISSING_ARGS:
    case DVK_ERR_SYNTAX:
      return true;
    default:
      return false;
  }
}

Srep* engine = nullptr;
DVKOutputMap* map = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dvkGlobalInitKeys();
  dvkGlobalCreate();
  dateMacrosSetClock(fixedClock);
  engine = srepCreate();
  DVKMacroTarget* a = CreatTarget(matchA, plain, joinArgs, nullptr);
  DVKMacroTarget* b = CreatTarget(matchB, nullptr, joinArgs, nullptr);
  if (!engine || !a || !b) abort();
  b->buffered = 0;
  srepAddTarget(engine, a);
  srepAddTarget(engine, b);
  map = dvkOutputMapCreate();
  dvkOutputMapSetEntry(map, u'<', u"&lt;");
  dvkOutputMapSetEntry(map, u'&', u"&amp;");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int64_t capacity = 1 + data[0];
  const bool scan = (data[1] & 1) != 0;
  // Bytes as units; a high bit makes a unit above 255, so escapes in names are reached too.
  std::vector<ichar> text;
  for (size_t i = 2; i < size; i++) text.push_back(data[i] & 0x80 ? static_cast<ichar>(0x100 + data[i]) : data[i]);
  text.push_back(0);
  srepSetSchemeScan(engine, scan);
  std::vector<ichar> out(static_cast<size_t>(capacity));
  int64_t length = capacity;
  int rc = srepExpand(engine, scan ? nullptr : out.data(), &length, text.data(), map);
  if (!listed(rc)) abort();
  if (rc == 0 && !scan && (length >= capacity || out[static_cast<size_t>(length)] != 0)) abort();
  int64_t grown = 0;
  ichar* whole = srepExpandAlloc(engine, text.data(), map, 1 << 16, &grown);
  if (!whole && !listed(dvkErrorGetCode())) abort();
  // What fits the small buffer is what the growing expansion gives.
  if (whole && rc == 0 && !scan && (grown != length || istrcmp(whole, out.data()) != 0)) abort();
  free(whole);
  srepSetSchemeScan(engine, 0);
  dvkErrorClear();
  return 0;
}
