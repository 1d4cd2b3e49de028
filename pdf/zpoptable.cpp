// The operator table of the interpreter: operators registered into the calling thread's core
// context, sorted and searched by name. The object layer's own operators (file structure and
// literals) are registered here when it sets the context up; the engine's set-up adds the rest
// (setup/zpoptable_engine.cpp).
#include "pdf/zpoptable.h"
#include <cstring>
#include <iterator>
#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/utils.h"

namespace {

// What reading a file's objects, its cross-reference data and its streams takes, in no particular
// order.
constexpr ZPOperator kReaderOperators[] = {
    // File structure and literals.
    {"obj", zpObjOp},
    {"endobj", zpEndObjOp},
    {"R", zpRefOp},
    {"stream", zpStreamOp},
    {"endstream", zpEndStreamOp},
    // The keywords that end a strict run of the cross-reference reader.
    {"startxref", zpStopOp},
    {"startref", zpStopOp},
    {"xref", zpStopOp},
    {"stop", zpStopOp},
    {"<<", zpDictStackOp},
    {">>", zpDictEndOp},
    {"[", zpArrayBeginOp},
    {"]", zpArrayEndOp},
    {"{", zpProcBeginOp},
    {"}", zpProcEndOp},
    {"true", zpfTrue},
    {"false", zpfFalse},
    {"null", zpNullOp},
    {"array", zpArrayOp},
    {"get", zpArrayGetOp},
    {"put", zpArrayPutOp},
    {"string", zpStringOp},
    {"readstring", zpReadStringOp},
    {"known", zpKnownOp},
    {"userdict", zpUserDictOp},
    {"FontDirectory", zpUserDictOp},
    {"systemdict", zpUserDictOp},
    {"currentdict", zpCurrentDictOp},
    {"currentdic", zpCurrentDictOp},
};

int compareNames(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  while (*x && *x == *y) x++, y++;
  return static_cast<int>(*x) - static_cast<int>(*y);
}

int compareOperators(const void* a, const void* b) {
  return compareNames(static_cast<const ZPOperator*>(a)->name, static_cast<const ZPOperator*>(b)->name);
}

uint32_t nameHash(const char* text) {
  uint32_t h = 2166136261u;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) h = (h ^ *p) * 16777619u;
  return h;
}

// Indexes the table's names; a name registered twice keeps its first entry.
void buildOperatorHash(ZPGlobal* g) {
  std::memset(g->operatorHash, 0, sizeof g->operatorHash);
  for (int32_t i = 0; i < g->operatorCount; i++) {
    const ZPOperator& op = g->operators[i];
    for (uint32_t slot = nameHash(op.name) & (ZP_OPERATOR_HASH_SLOTS - 1);;
         slot = (slot + 1) & (ZP_OPERATOR_HASH_SLOTS - 1)) {
      ZPOperator& entry = g->operatorHash[slot];
      if (!entry.name) {
        entry = op;
        break;
      }
      if (std::strcmp(entry.name, op.name) == 0) break;
    }
  }
  g->operatorHashCount = g->operatorCount;
}

}  // namespace

int zpRegisterOperator(const char* name, ZPOpHandler handler) {
  ZPGlobal* g = zpGetGlobal();
  if (!g || !name || !handler) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpRegisterOperator: bad arguments");
    return DVK_ERR_INVALID_ARG;
  }
  if (g->operatorCount >= ZP_OPERATOR_MAX) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "Operator table full (%s)", name);
    return DVK_ERR_OUT_OF_RANGE;
  }
  g->operators[g->operatorCount].name = name;
  g->operators[g->operatorCount].handler = handler;
  g->operatorCount++;
  return 0;
}

ZPOpHandler zpOperatorSearch(const ZPOperator* table, int32_t count, const char* text) {
  if (!table || !text || count <= 0) return nullptr;
  int32_t lo = 0, hi = count - 1;
  while (hi >= lo) {
    int32_t mid = (lo + hi) / 2;
    int c = compareNames(text, table[mid].name);
    if (c == 0) return table[mid].handler;
    if (c < 0) hi = hi == mid ? mid - 1 : mid;
    else lo = lo == mid ? mid + 1 : mid;
  }
  // hi is now the last entry that sorts before the text: a keyword run into digits ("Q1") is that
  // keyword followed by junk.
  if (hi >= 0 && hi < count) {
    const char* name = table[hi].name;
    size_t n = strlen(name);
    if (strncmp(text, name, n) == 0 && text[n] >= '0' && text[n] <= '9') {
      dvkTrace(__FILE__, __LINE__, "Detected keyword merged with junk - '%s'\n", text);
      return table[hi].handler;
    }
  }
  return nullptr;
}

void zpOperatorTableSort(ZPOperator* table, int32_t count) {
  if (table && count > 1) shell_sort(table, static_cast<size_t>(count), sizeof(ZPOperator), compareOperators);
  ZPGlobal* g = zpGetGlobal();
  if (g && table == g->operators) g->operatorHashCount = -1;
}

ZPOpHandler zpFindOperator(const char* text) {
  ZPGlobal* g = zpGetGlobal();
  if (!g || !text) return nullptr;
  if (g->operatorHashCount != g->operatorCount) buildOperatorHash(g);
  for (uint32_t slot = nameHash(text) & (ZP_OPERATOR_HASH_SLOTS - 1);;
       slot = (slot + 1) & (ZP_OPERATOR_HASH_SLOTS - 1)) {
    const ZPOperator& entry = g->operatorHash[slot];
    if (!entry.name) break;
    if (std::strcmp(entry.name, text) == 0) return entry.handler;
  }
  // No exact name: the sorted search still finds a keyword merged with junk ("Q1").
  return zpOperatorSearch(g->operators, g->operatorCount, text);
}

const ZPOperator* zpGetOperatorTable(int32_t* count) {
  ZPGlobal* g = zpGetGlobal();
  if (count) *count = g ? g->operatorCount : 0;
  return g ? g->operators : nullptr;
}

const char* zpOperatorName(ZPOpHandler handler) {
  ZPGlobal* g = zpGetGlobal();
  if (!g || !handler) return nullptr;
  for (int32_t i = 0; i < g->operatorCount; i++)
    if (g->operators[i].handler == handler) return g->operators[i].name;
  return nullptr;
}

int zpNoOp(ZPParseContext*, ZPObj*) { return 0; }

int zpBeginImageOp(ZPParseContext* context, ZPObj* op) { return zpDictStackOp(context, op); }

int zpfTrue(ZPParseContext* context, ZPObj*) {
  ZPObj value;
  return zpParseContextPush(context, zpObjSetBool(1, &value));
}

int zpfFalse(ZPParseContext* context, ZPObj*) {
  ZPObj value;
  return zpParseContextPush(context, zpObjSetBool(0, &value));
}

int zpNullOp(ZPParseContext* context, ZPObj*) {
  ZPObj value{};
  value.kind = ZPOBJ_NULL;
  return zpParseContextPush(context, &value);
}

int zpRegisterOperatorList(const ZPOperator* list, int32_t count) {
  ZPGlobal* g = zpGetGlobal();
  if (!g) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpRegisterOperators: no core context");
    return DVK_ERR_INVALID_ARG;
  }
  for (int32_t i = 0; i < count; i++)
    if (int status = zpRegisterOperator(list[i].name, list[i].handler)) return status;
  zpOperatorTableSort(g->operators, g->operatorCount);
  return 0;
}

int zpRegisterReaderOperators() {
  return zpRegisterOperatorList(kReaderOperators, static_cast<int32_t>(std::size(kReaderOperators)));
}
