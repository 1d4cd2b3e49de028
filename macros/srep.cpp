#include "macros/srep.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "fonts/dvkcharmap.h"
#include "macros/dvkdatemacros.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

// A buffered target's work area for each level of callbacks running inside one another, and the
// buffer that mapping goes through; kept for the engine's life so macros allocate nothing.
struct SrepScratch {
  struct Area {
    ichar* data = nullptr;
    int64_t capacity = 0;
  };
  std::vector<Area> areas;
  int32_t inUse = 0;
  int32_t reentry = 0;
  DVKBuffer* mapped = nullptr;
  ~SrepScratch() {
    for (Area& a : areas) free(a.data);
    dvkBufferFree(mapped);
  }
};

namespace {

// Bracket nesting and expansions started from inside callbacks are bounded, so a hostile text
// cannot use up the stack.
constexpr int32_t kMaxNesting = 48;
constexpr int32_t kMaxReentry = 16;

bool isBlank(ichar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The name in printable form (istrtoc's escapes), cut to fit.
void printable(char* buffer, size_t size, const ichar* name) {
  if (istrtoc(buffer, size, name) != 0) {
    buffer[size - 1] = 0;
    dvkErrorClear();
  }
}

// Where an expansion writes. Inside arguments a second copy is kept in which the output of
// buffered targets is mapped: it is the one used when the macro taking the arguments writes them
// unmapped, so that their output is mapped once whichever way it reaches the output.
struct Sink {
  ichar* pos = nullptr;
  ichar* end = nullptr;        // last unit of the room: the terminator's place
  ichar* mpos = nullptr;       // the mapped copy; NULL at the top level
  ichar* mend = nullptr;
  bool mappedFull = false;     // the mapped copy ran out of room
  bool full() const { return pos >= end; }
  void put(ichar c) {
    *pos++ = c;
    putMapped(&c, 1);
  }
  void putMapped(const ichar* units, int64_t n) {
    if (!mpos) return;
    if (mend - mpos < n) {
      mappedFull = true;
      return;
    }
    memcpy(mpos, units, static_cast<size_t>(n) * sizeof(ichar));
    mpos += n;
  }
};

int expandInto(Srep* e, Sink* sink, const ichar* text, int32_t nesting);

int tooLarge() {
  DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", zpGStrTr("Macro arguments too large on expansion"));
  return DVK_ERR_BUFFER_TOO_SMALL;
}

// The text through the output map into [*pos, end): the units written, or -1 when they do not fit.
int64_t mapInto(Srep* e, const ichar* text, ichar* pos, ichar* end) {
  DVKBuffer* buffer = e->scratch->mapped;
  dvkBufferClear(buffer);
  if (dvkOutputMapAppend(e->map, buffer, text) != 0) return -2;
  const int64_t n = dvkBufferGetLength(buffer) / static_cast<int64_t>(sizeof(ichar));
  if (n > end - pos) return -1;
  if (n > 0) memcpy(pos, dvkBufferGetData(buffer), static_cast<size_t>(n) * sizeof(ichar));
  return n;
}

struct Parsed {
  ichar* tokens[SREP_MAX_ARGS + 1];
  int32_t count = 0;
  int64_t length = 0;  // units of the macro in the source, its brackets included
};

// Splits the private copy s (from its opening bracket) into a name and arguments, in place.
int parseMacro(ichar* s, Parsed* out) {
  int64_t i = 1;
  while (isBlank(s[i])) i++;
  char name[SREP_MAX_NAME * 2];
  if (!s[i]) {
    DVKERR(DVK_ERR_BAD_EXPRESSION, zpGStrTr("Missing ']' from '%s' macro"), "");
    return DVK_ERR_BAD_EXPRESSION;
  }
  out->tokens[0] = s + i;
  out->count = 1;
  i++;
  int32_t depth = 1;
  int64_t removed = 0;
  for (;;) {
    const ichar c = s[i];
    if (!c) {
      // The name ends at its first blank (or the end).
      ichar* t = out->tokens[0];
      int64_t n = 0;
      while (t[n] && !isBlank(t[n]) && n < SREP_MAX_NAME) n++;
      const ichar keep = t[n];
      t[n] = 0;
      printable(name, sizeof name, t);
      t[n] = keep;
      DVKERR(DVK_ERR_BAD_EXPRESSION, zpGStrTr("Missing ']' from '%s' macro"), name);
      return DVK_ERR_BAD_EXPRESSION;
    }
    if (c == u'"' || c == u'\'') {
      int64_t j = i + 1;
      while (s[j] && !(s[j] == c && s[j - 1] != u'\\')) j++;
      if (!s[j]) {
        DVKERR(DVK_ERR_MISSING_QUOTE, "%s", zpGStrTr("Missing quotation mark in macro"));
        return DVK_ERR_MISSING_QUOTE;
      }
      memmove(s + i, s + i + 1, static_cast<size_t>(j - i - 1) * sizeof(ichar));
      memmove(s + j - 1, s + j + 1, (istrlen(s + j + 1) + 1) * sizeof(ichar));
      removed += 2;
      i = j - 1;
      continue;
    }
    if (c == u'[' && s[i + 1] == u'[') {
      i += 2;
      continue;
    }
    if (c == u'[') {
      depth++;
      i++;
      continue;
    }
    if (c == u']') {
      if (depth == 1) break;
      depth--;
      i++;
      continue;
    }
    if (depth == 1 && isBlank(c)) {
      s[i++] = 0;
      while (isBlank(s[i])) i++;
      if (out->count == SREP_MAX_ARGS + 1) {
        DVKERR(DVK_ERR_TOO_MANY_ARGS, "%s", zpGStrTr("Too many arguments in macro"));
        return DVK_ERR_TOO_MANY_ARGS;
      }
      out->tokens[out->count++] = s + i;
      continue;
    }
    if (c == u'\\' && s[i + 1]) {
      i += 2;
      continue;
    }
    i++;
  }
  s[i] = 0;
  if (out->count > 1 && !out->tokens[out->count - 1][0]) out->count--;
  out->length = i + removed + 1;
  return 0;
}

DVKMacroTarget* findTarget(Srep* e, const ichar* name) {
  SrepHotEntry* previous = nullptr;
  for (SrepHotEntry* h = e->hot; h; previous = h, h = h->next) {
    if (istrcmp(h->name, name) == 0 && h->target->match(name, h->target->user)) {
      if (previous) {
        previous->next = h->next;
        h->next = e->hot;
        e->hot = h;
      }
      return h->target;
    }
  }
  for (uint32_t i = 0; i < e->targetCount; i++) {
    DVKMacroTarget* t = e->targets[i];
    if (!t->match(name, t->user)) continue;
    auto* h = static_cast<SrepHotEntry*>(dvkCalloc(sizeof(SrepHotEntry), "Hot macro entry"));
    if (h) {
      memcpy(h->name, name, (istrlen(name) + 1) * sizeof(ichar));
      h->target = t;
      h->next = e->hot;
      e->hot = h;
    } else {
      dvkErrorClear();
    }
    return t;
  }
  char shown[SREP_MAX_NAME * 2];
  printable(shown, sizeof shown, name);
  DVKERR(DVK_ERR_UNKNOWN_MACRO, zpGStrTr("Unknown macro encountered: %s"), shown);
  return nullptr;
}

int runCallback(DVKMacroTarget* t, ichar** pos, ichar* end, int32_t argc, ichar** argv) {
  return argc ? t->withArgs(pos, end, argc, argv, t->user) : t->plain(pos, end, t->user);
}

// Runs the target and writes what it gives to the sink. A buffered target writes into a work area
// whose text is mapped (inside arguments: kept both as written and mapped); an unbuffered one
// writes as it is and is given the mapped copies of its arguments.
int callTarget(Srep* e, DVKMacroTarget* t, Sink* sink, int32_t argc, ichar** raw, ichar** mapped) {
  if (argc && !t->withArgs) {
    DVKERR(DVK_ERR_TOO_MANY_ARGS, zpGStrTr("Too many arguments for macro '%s'"), t->lastName);
    return DVK_ERR_TOO_MANY_ARGS;
  }
  if (!argc && !t->plain) {
    DVKERR(DVK_ERR_MISSING_ARGS, zpGStrTr("Missing parameters from macro '%s'"), t->lastName);
    return DVK_ERR_MISSING_ARGS;
  }
  if (!t->buffered) {
    ichar* start = sink->pos;
    int rc = runCallback(t, &sink->pos, sink->end, argc, mapped);
    if (sink->pos > sink->end) sink->pos = sink->end;  // a callback that overran its room
    if (rc == 0) sink->putMapped(start, sink->pos - start);
    return rc;
  }
  SrepScratch* s = e->scratch;
  const int64_t room = sink->end - sink->pos + 1;
  if (s->inUse >= static_cast<int32_t>(s->areas.size())) s->areas.emplace_back();
  SrepScratch::Area& area = s->areas[static_cast<size_t>(s->inUse)];
  if (area.capacity < room) {
    free(area.data);
    area.data = static_cast<ichar*>(dvkMalloc(static_cast<size_t>(room) * sizeof(ichar), "SREP tmp buffer"));
    area.capacity = area.data ? room : 0;
    if (!area.data) {
      DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Out of memory for macro expansion"));
      return DVK_ERR_NO_MEMORY;
    }
  }
  ichar* data = area.data;
  ichar* pos = data;
  s->inUse++;
  int rc = runCallback(t, &pos, data + room - 1, argc, raw);
  s->inUse--;
  if (rc != 0) return rc;
  if (pos > data + room - 1) pos = data + room - 1;
  *pos = 0;
  if (sink->mpos) {
    // Inside arguments: the plain copy as written, the mapped copy mapped.
    const int64_t n = pos - data;
    if (n > sink->end - sink->pos) return tooLarge();
    memcpy(sink->pos, data, static_cast<size_t>(n) * sizeof(ichar));
    sink->pos += n;
    const int64_t m = mapInto(e, data, sink->mpos, sink->mend);
    if (m == -2) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (m < 0)
      sink->mappedFull = true;
    else
      sink->mpos += m;
    return 0;
  }
  const int64_t m = mapInto(e, data, sink->pos, sink->end);
  if (m == -2) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (m < 0) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", "");
    return DVK_ERR_BUFFER_TOO_SMALL;
  }
  sink->pos += m;
  return 0;
}

// One macro at text (its opening bracket); *consumed gets its length in the source.
int expandAt(Srep* e, Sink* sink, const ichar* text, int64_t* consumed, int32_t nesting) {
  if (nesting >= kMaxNesting) {
    DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("Macros nested too deeply"));
    return DVK_ERR_SYNTAX;
  }
  // The private copy: parsing rewrites it, the source is never changed.
  std::vector<ichar> copy(text, text + istrlen(text) + 1);
  Parsed parsed;
  if (int rc = parseMacro(copy.data(), &parsed)) return rc;
  const ichar* name = parsed.tokens[0];
  if (istrlen(name) > SREP_MAX_NAME) {
    char shown[SREP_MAX_NAME * 4];
    printable(shown, sizeof shown, name);
    DVKERR(DVK_ERR_SYNTAX, zpGStrTr("Macro too long : '%s'"), shown);
    return DVK_ERR_SYNTAX;
  }
  const int32_t argc = parsed.count - 1;
  ichar raw[SREP_ARG_AREA], mapped[SREP_ARG_AREA];
  ichar* rawArgs[SREP_MAX_ARGS] = {};
  ichar* mappedArgs[SREP_MAX_ARGS] = {};
  bool mappedFull = false;
  {
    // Arguments first, left to right, into one shared area.
    dvkErrorClear();
    e->argDepth++;
    Sink args;
    args.pos = raw;
    args.end = raw + SREP_ARG_AREA - 1;
    args.mpos = mapped;
    args.mend = mapped + SREP_ARG_AREA - 1;
    int rc = 0;
    for (int32_t a = 0; a < argc && rc == 0; a++) {
      if (args.pos >= args.end) {
        rc = tooLarge();
        break;
      }
      rawArgs[a] = args.pos;
      mappedArgs[a] = args.mpos;
      if (e->schemeScan) {
        // Names are still resolved; the arguments stay empty.
        rc = expandInto(e, &args, parsed.tokens[a + 1], nesting + 1);
        *args.pos++ = 0;
        *args.mpos++ = 0;
        continue;
      }
      rc = expandInto(e, &args, parsed.tokens[a + 1], nesting + 1);
      if (rc) break;
      *args.pos++ = 0;
      if (args.mpos <= args.mend)
        *args.mpos++ = 0;
      else
        args.mappedFull = true;
      if (args.mpos > args.mend) args.mpos = args.mend;
    }
    e->argDepth--;
    if (rc) return rc;
    mappedFull = args.mappedFull;
  }
  DVKMacroTarget* target = findTarget(e, name);
  if (!target) return DVK_ERR_UNKNOWN_MACRO;
  printable(target->lastName, sizeof target->lastName, name);
  *consumed = parsed.length;
  if (e->schemeScan) return 0;
  // The mapped copies are taken when the macro writes its arguments unmapped.
  if (mappedFull && !target->buffered) return tooLarge();
  return callTarget(e, target, sink, argc, rawArgs, mappedArgs);
}

// Copies text into the sink and expands its macros. In scheme-scan mode nothing is written.
int expandInto(Srep* e, Sink* sink, const ichar* text, int32_t nesting) {
  const bool scan = e->schemeScan != 0;
  const ichar* p = text;
  while (*p && (scan || !sink->full())) {
    if (*p != static_cast<ichar>(static_cast<unsigned char>(e->open))) {
      if (!scan) sink->put(*p);
      p++;
      continue;
    }
    if (p[1] == *p) {
      if (!scan) sink->put(*p);
      p += 2;
      continue;
    }
    int64_t consumed = 0;
    int rc = expandAt(e, sink, p, &consumed, nesting);
    if (rc) return rc;
    p += consumed;
  }
  if (*p) {
    if (sink->mpos) return tooLarge();
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", "");
    return DVK_ERR_BUFFER_TOO_SMALL;
  }
  return 0;
}

int expandTop(Srep* e, ichar* out, int64_t capacity, const ichar* text, DVKOutputMap* map, int64_t* written) {
  SrepScratch* s = e->scratch;
  if (s->reentry >= kMaxReentry) {
    DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("Macros nested too deeply"));
    return DVK_ERR_SYNTAX;
  }
  DVKOutputMap* previousMap = e->map;
  e->map = map;
  s->reentry++;
  Sink sink;
  if (!e->schemeScan) {
    sink.pos = out;
    sink.end = out + capacity - 1;
  }
  int rc = expandInto(e, &sink, text ? text : u"", 0);
  s->reentry--;
  e->map = previousMap;
  if (rc) return rc;
  if (e->schemeScan) {
    // Nothing is written; a caller's buffer, when there is one, reads as empty.
    if (out && capacity > 0) *out = 0;
    *written = 0;
    return 0;
  }
  *sink.pos = 0;
  *written = sink.pos - out;
  return 0;
}

}  // namespace

Srep* srepCreate() {
  auto* e = static_cast<Srep*>(dvkCalloc(sizeof(Srep), "Srep Init"));
  SrepScratch* scratch = e ? new (std::nothrow) SrepScratch : nullptr;
  DVKBuffer* mapped = scratch ? dvkBufferCreateX() : nullptr;
  if (!mapped) {
    delete scratch;
    free(e);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("No memory for search & replace module"));
    return nullptr;
  }
  scratch->mapped = mapped;
  e->scratch = scratch;
  e->open = '[';
  e->close = ']';
  DVKMacroTarget* date = dateTargetCreate();
  if (!date || srepAddTarget(e, date) != 0) {
    if (date) {
      if (date->freeUserData) free(date->user);
      free(date);
    }
    srepFree(e);
    return nullptr;
  }
  return e;
}

void srepFree(Srep* e) {
  if (!e) return;
  for (SrepHotEntry* h = e->hot; h;) {
    SrepHotEntry* next = h->next;
    free(h);
    h = next;
  }
  for (uint32_t i = 0; i < e->targetCount; i++) {
    DVKMacroTarget* t = e->targets[i];
    if (t->freeUser)
      t->freeUser(t->user);
    else if (t->freeUserData)
      free(t->user);
    free(t);
  }
  delete e->scratch;
  free(e);
}

DVKMacroTarget* CreatTarget(DVKMacroMatchFn match, DVKMacroPlainFn plain, DVKMacroArgsFn withArgs, void* user) {
  auto* t = static_cast<DVKMacroTarget*>(dvkCalloc(sizeof(DVKMacroTarget), "CreatTarget"));
  if (!t) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "CreatTarget");
    return nullptr;
  }
  t->match = match;
  t->plain = plain;
  t->withArgs = withArgs;
  t->user = user;
  t->buffered = 1;
  t->freeUserData = 1;
  return t;
}

void srepTargetSetFreeUserData(DVKMacroTarget* target, DVKMacroFreeFn destructor) {
  if (target) target->freeUser = destructor;
}

int srepAddTarget(Srep* e, DVKMacroTarget* target) {
  if (!e || !target || !target->match) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "srepAddTarget");
    return DVK_ERR_INVALID_ARG;
  }
  if (e->targetCount >= SREP_MAX_TARGETS - 1) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Too many macros defined"));
    return DVK_ERR_NO_MEMORY;
  }
  e->targets[e->targetCount++] = target;
  return 0;
}

void srepSetSchemeScan(Srep* e, int on) {
  if (e) e->schemeScan = on ? 1 : 0;
}

int srepExpand(Srep* e, ichar* out, int64_t* length, const ichar* text, DVKOutputMap* map) {
  if (!e || !length || (!e->schemeScan && (!out || *length < 1))) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "srepExpand");
    return DVK_ERR_INVALID_ARG;
  }
  int64_t written = 0;
  int rc = expandTop(e, out, *length, text, map, &written);
  if (rc == 0) *length = written;
  return rc;
}

ichar* srepExpandAlloc(Srep* e, const ichar* text, DVKOutputMap* map, int64_t maxUnits, int64_t* length) {
  if (length) *length = 0;
  if (!e || maxUnits < 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "srepExpandAlloc");
    return nullptr;
  }
  // One expansion into room for the largest result: a large block is mapped lazily, so only
  // the pages the text reaches are used.
  const int64_t capacity = e->schemeScan ? 1 : maxUnits + 1;
  auto* out = static_cast<ichar*>(dvkMalloc(static_cast<size_t>(capacity) * sizeof(ichar), "OutputText buff"));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("macro expansion"));
    return nullptr;
  }
  int64_t written = 0;
  int rc = expandTop(e, out, capacity, text, map, &written);
  if (rc != 0) {
    free(out);
    return nullptr;
  }
  auto* exact = static_cast<ichar*>(dvkRealloc(out, static_cast<size_t>(written + 1) * sizeof(ichar), "OutputText buff"));
  if (!exact) exact = out;
  if (length) *length = written;
  return exact;
}

int macrosRequireDoc(Runway* runway, const char* name) {
  if (runwayGetDoc(runway)) return 0;
  DVKERR(DVK_ERR_NOT_IN_SCOPE, zpGStrTr("%s macro out of scope, no active document"), name ? name : "");
  return DVK_ERR_NOT_IN_SCOPE;
}

int macrosRequirePage(Runway* runway, const char* name) {
  if (int rc = macrosRequireDoc(runway, name)) return rc;
  if (runwayGetDoc(runway)->currentPage != -1) return 0;
  DVKERR(DVK_ERR_NOT_IN_SCOPE, zpGStrTr("%s macro out of scope, no active page"), name ? name : "");
  return DVK_ERR_NOT_IN_SCOPE;
}

// ---- NESTING ------------------------------------------------------------------------------------

namespace {

int nestingMatch(const ichar* name, void* user) {
  return istrcmpc(name, static_cast<BasicSrep*>(user)->name) == 0;
}

int nestingWrite(ichar** pos, ichar* end, int32_t value) {
  char text[24];
  const int n = snprintf(text, sizeof text, "%02d", value);
  if (end - *pos <= n) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", "");
    return DVK_ERR_BUFFER_TOO_SMALL;
  }
  *pos += istrcpyc(*pos, text);
  return 0;
}

int nestingPlain(ichar** pos, ichar* end, void* user) {
  auto* basic = static_cast<BasicSrep*>(user);
  return nestingWrite(pos, end, basic->value ? *basic->value : 0);
}

int nestingArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  auto* basic = static_cast<BasicSrep*>(user);
  if (argc > 1) {
    DVKERR(DVK_ERR_SYNTAX, zpGStrTr("%s requires 0 or 1 arguments"), basic->name);
    return DVK_ERR_SYNTAX;
  }
  if (end - *pos < 10) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", "");
    return DVK_ERR_BUFFER_TOO_SMALL;
  }
  char number[50];
  if (int rc = istrtoc(number, sizeof number, argv[0])) return rc;
  const long add = strtol(number, nullptr, 10);
  const int64_t sum = static_cast<int64_t>(basic->value ? *basic->value : 0) + add;
  return nestingWrite(pos, end, static_cast<int32_t>(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum));
}

}  // namespace

BasicSrep* basicSrepCreate(int32_t* value) {
  auto* basic = static_cast<BasicSrep*>(dvkCalloc(sizeof(BasicSrep), "Basic Srep"));
  if (!basic) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "Basic Srep");
    return nullptr;
  }
  strcpy(basic->name, "NESTING");
  basic->value = value;
  return basic;
}

DVKMacroTarget* addNestingMacro(int32_t* value) {
  BasicSrep* basic = basicSrepCreate(value);
  if (!basic) return nullptr;
  DVKMacroTarget* t = CreatTarget(nestingMatch, nestingPlain, nestingArgs, basic);
  if (!t) free(basic);
  return t;
}
