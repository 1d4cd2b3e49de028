// The operator table of the interpreter: every operator with its handler, registered into the
// calling thread's core context, sorted, and searched by name.
#include "pdf/zpoptable.h"
#include <cstring>
#include <iterator>
#include "content/zpgstate.h"
#include "content/zpmarked.h"
#include "content/zppath.h"
#include "content/zptextops.h"
#include "fonts/zpcmap.h"
#include "fonts/zpfont.h"
#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfontprogramops.h"
#include "pdf/zpfstream.h"
#include "pdf/zpfuncs.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/utils.h"

namespace {

// ---- The operators of the interpreter ----------------------------------------------------------
// Every operator with its handler, in no particular order (zpRegisterOperators sorts the table). The operators
// of the content, font and CMap layers join this list as their handlers are written.
constexpr ZPOperator kOperators[] = {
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
    // PostScript operators.
    {"copy", zpCopyOp},
    {"count", zpCountOp},
    {"cvx", zpCvxOp},
    {"type", zpTypeOp},
    {"exec", zpExecOp},
    {"eq", zpEqOp},
    {"ne", zpNeOp},
    {"gt", zpGtOp},
    {"ge", zpGeOp},
    {"lt", zpLtOp},
    {"le", zpLeOp},
    {"not", zpNotOp},
    {"for", zpForOp},
    {"if", zpIfOp},
    {"ifelse", zpIfElseOp},
    {"findfont", zpFindFontOp},
    {"mark", zpMarkOp},
    {"cleartomark", zpClearToMarkOp},
    {"endnotdefrange", zpClearToMarkOp},
    {"index", zpIndexOp},
    {"exch", zpExchOp},
    // Stack operators of CMaps and font programs that calculator functions use too.
    {"dup", zpCMapDupOp},
    {"pop", zpCMapPopOp},
    {"currentfile", zpCurrentFileOp},
    {"CMapName", zpNullOp},
    {"null", zpNullOp},
    {"CIDSystemInfo", zpCIDSystemInfoOp},
    // Operators that do nothing and succeed.
    {"save", zpNoOp},
    {"restore", zpNoOp},
    {"bind", zpNoOp},
    {"readonly", zpNoOp},
    {"executeonly", zpNoOp},
    {"noaccess", zpNoOp},
    {"EI", zpNoOp},
    // Calculator arithmetic.
    {"abs", zpfAbs},
    {"add", zpfAdd},
    {"and", zpfAnd},
    {"atan", zpfAtan},
    {"bitshift", zpfBitshift},
    {"ceiling", zpfCeiling},
    {"cos", zpfCos},
    {"cvi", zpfCvi},
    {"cvr", zpfCvr},
    {"div", zpfDiv},
    {"exp", zpfExp},
    {"floor", zpfFloor},
    {"idiv", zpfIdiv},
    {"ln", zpfLn},
    {"log", zpfLog},
    {"mod", zpfMod},
    {"mul", zpfMul},
    {"neg", zpfNeg},
    {"or", zpfOr},
    {"roll", zpfRoll},
    {"round", zpfRound},
    {"sin", zpfSin},
    {"sqrt", zpfSqrt},
    {"sub", zpfSub},
    {"truncate", zpfTruncate},
    {"xor", zpfXor},
    // Content-stream compatibility sections and inline images.
    {"BX", zpBXOp},
    {"EX", zpEXOp},
    {"BI", zpBeginImageOp},
    {"ID", zpInlineImageOp},
    // Graphics-state parameters and XObjects.
    {"cm", zpfConcatMatrix},
    {"w", zpfSetLineWidth},
    {"J", zpfSetLineCap},
    {"j", zpfSetLineJoin},
    {"M", zpfSetMitreLimit},
    {"i", zpfSetFlatness},
    {"ri", zpfSetRenderingIntent},
    {"d", zpfSetDash},
    {"gs", zpfSetExtGState},
    {"Do", zpfDo},
    // Content operators of the page content layer.
    {"q", zpfGSave},
    {"Q", zpfGRestore},

    // Path construction, painting and clipping.
    {"m", zpfMoveTo},
    {"l", zpfLineTo},
    {"c", zpfCurveTo},
    {"v", zpfCurveToV},
    {"y", zpfCurveToY},
    {"re", zpfRectangle},
    {"h", zpfClosePath},
    {"S", zpfStroke},
    {"s", zpfCloseStroke},
    {"f", zpfFill},
    {"F", zpfFill},
    {"f*", zpfFillEvenOdd},
    {"B", zpfFillStroke},
    {"B*", zpfFillStrokeEvenOdd},
    {"b", zpfCloseFillStroke},
    {"b*", zpfCloseFillStrokeEvenOdd},
    {"n", zpfEndPath},
    {"W", zpfClip},
    {"W*", zpfClipEvenOdd},
    {"sh", zpfShadeFill},
    // (end of path operators)

    // Colours and colour spaces.
    {"g", zpfSetGrayFill},
    {"G", zpfSetGrayStroke},
    {"rg", zpfSetRGBColourFill},
    {"RG", zpfSetRGBColourStroke},
    {"k", zpfSetCMYKColourFill},
    {"K", zpfSetCMYKColourStroke},
    {"cs", zpfSetFillColourspace},
    {"CS", zpfSetStrokeColourspace},
    {"sc", zpfSetColourFill},
    {"SC", zpfSetColourStroke},
    {"scn", zpfSetColourFillPattern},
    {"SCN", zpfSetColourStrokePattern},
    // (end of colour operators)

    // Marked content.
    {"BDC", zpfBDC},
    {"BMC", zpfBMC},
    {"EMC", zpfEMC},
    {"MP", zpfMP},
    {"DP", zpfDP},
    // (end of marked-content operators)

    // Text state and text showing.
    {"BT", zpfBeginText},
    {"ET", zpfEndText},
    {"Tc", zpfSetCharSpacing},
    {"Tw", zpfSetWordSpacing},
    {"Tz", zpfSetHorizScale},
    {"TL", zpfSetLeading},
    {"Tf", zpfSetFont},
    {"Tr", zpfSetRenderMode},
    {"Ts", zpfSetRise},
    {"Td", zpfMoveText},
    {"TD", zpfMoveTextSetLeading},
    {"Tm", zpfSetTextMatrix},
    {"T*", zpfNextLine},
    {"Tj", zpfShowText},
    {"TJ", zpfShowTextArray},
    {"'", zpfNextLineShow},
    {"\"", zpfNextLineShowSpaced},
    {"d0", zpfSetGlyphWidth},
    {"d1", zpfSetGlyphWidthBBox},
    // (end of text operators)

    // Font definition.
    {"definefont", zpDefineFontOp},
    {"eexec", zpEexecOp},
    {"closefile", zpCloseFileOp},
    {"StandardEncoding", zpStandardEncodingOp},
    {"WMode", zpWModeOp},
    // (end of font operators)

    // CMap keywords and resources.
    {"usecmap", zpUseCMapOp},
    {"begincmap", zpCMapCreate},
    {"endcmap", zpCMapEndOp},
    {"begincodespacerange", zpCMapBeginRangeOp},
    {"endcodespacerange", zpCMapEndCodespaceOp},
    {"begincidrange", zpCMapBeginRangeOp},
    {"endcidrange", zpCMapEndRangeOp},
    {"beginbfrange", zpCMapBeginRangeOp},
    {"endbfrange", zpCMapEndRangeOp},
    {"begincidchar", zpCMapBeginRangeOp},
    {"endcidchar", zpCMapEndCidCharOp},
    {"beginbfchar", zpCMapBeginRangeOp},
    {"endbfchar", zpCMapEndBfCharOp},
    {"beginnotdefrange", zpCMapBeginNotdefOp},
    {"findresource", zpCMapFindResourceOp},
    {"defineresource", zpCMapDefineResourceOp},
    {"dict", zpCMapDictOp},
    {"def", zpCMapDefOp},
    {"begin", zpCMapBeginDictOp},
    {"end", zpCMapEndDictOp},
    // (end of CMap operators)
};
static_assert(std::size(kOperators) <= ZP_OPERATOR_MAX, "the operator table holds 185 entries");

int compareNames(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  while (*x && *x == *y) x++, y++;
  return static_cast<int>(*x) - static_cast<int>(*y);
}

int compareOperators(const void* a, const void* b) {
  return compareNames(static_cast<const ZPOperator*>(a)->name, static_cast<const ZPOperator*>(b)->name);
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
}

ZPOpHandler zpFindOperator(const char* text) {
  ZPGlobal* g = zpGetGlobal();
  return g ? zpOperatorSearch(g->operators, g->operatorCount, text) : nullptr;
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

int zpRegisterOperators() {
  ZPGlobal* g = zpGetGlobal();
  if (!g) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpRegisterOperators: no core context");
    return DVK_ERR_INVALID_ARG;
  }
  for (const ZPOperator& op : kOperators)
    if (int status = zpRegisterOperator(op.name, op.handler)) return status;
  zpOperatorTableSort(g->operators, g->operatorCount);
  return 0;
}
