// The operators the engine's set-up registers beyond the object layer's: PostScript and calculator
// operators, the content operators (graphics state, paths, colours, marked content, text), font
// programs and CMaps.
#include <iterator>
#include "content/zpgstate.h"
#include "content/zpmarked.h"
#include "content/zppath.h"
#include "content/text/zptextops.h"
#include "fonts/zpcmap.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontprogramops.h"
#include "pdf/zpfuncs.h"
#include "pdf/zpoptable.h"
#include "pdf/setup/zpsetup.h"

namespace {

// Every operator with its handler, in no particular order (the registration sorts the table). The
// operators of the content, font and CMap layers join this list as their handlers are written.
constexpr ZPOperator kOperators[] = {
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

}  // namespace

int zpRegisterOperators() {
  return zpRegisterOperatorList(kOperators, static_cast<int32_t>(std::size(kOperators)));
}
