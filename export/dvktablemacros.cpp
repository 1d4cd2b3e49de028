/*
 * Gives export templates the facts of the table being written: spans, indexes, counts, widths, and
 * texts that depend on the cell's state. The handlers share one path: they get the run context as
 * user data, resolve page, table, row and cell from the document's current-page and current-item
 * pointers, and write a number or a chosen argument at the output position. Whatever walks the
 * table must therefore have set those pointers before the template is expanded. COUNTER stands
 * apart: it needs no page and keeps a number of its own between expansions.
 */
#include "export/dvktablemacros.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/dvkcharformat.h"
#include "analysis/dvkdocpages.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkstats.h"
#include "analysis/dvktablemodel.h"
#include "analysis/dvkwords.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "export/dvkcharmarkup.h"
#include "macros/dvkmacroargs.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"

namespace {

// Rows and cells come from the analysis of an untrusted file: walks are bounded.
constexpr int32_t kMaxWalk = 100000;

// What is current at each level. The pointers are borrowed from the document, and a null level
// means that the levels below it are null too.
struct Scope {
  DVKPage* page = nullptr;
  DVKTable* table = nullptr;
  DVKRow* row = nullptr;
  DVKCell* cell = nullptr;
};

// Null without a document, a valid current page number or a page array. The number is checked
// before it indexes the array.
DVKPage* currentPage(Runway* runway) {
  DVKDoc* doc = runwayGetDoc(runway);
  if (!doc || !dvkDocHasPage(doc, doc->currentPage) || !doc->pages) return nullptr;
  return doc->pages[doc->currentPage];
}

// Each level is read through the one above, so a leftover row or cell is not picked up once the
// table is no longer current.
Scope scopeOf(Runway* runway) {
  Scope s;
  s.page = currentPage(runway);
  s.table = s.page ? s.page->currentTable : nullptr;
  s.row = s.table ? s.table->curRow : nullptr;
  s.cell = s.row ? s.row->curCell : nullptr;
  return s;
}

int outOfScope(const char* message) { return macroFail(DVK_ERR_NOT_IN_SCOPE, message); }

// The page scope check, then the table, row and cell as far as need asks (1 table, 2 row, 3 cell);
// the messages name what is missing.
int require(Runway* runway, const char* name, int need, const char* const messages[3], Scope* out) {
  // The page check comes first, so outside a page its error is reported rather than a message
  // about a missing table.
  if (int rc = macrosRequirePage(runway, name)) return rc;
  *out = scopeOf(runway);
  // Levels are tested from the outside in, so the message names the outermost one missing. Levels
  // beyond need are not tested and may be null in out, which is why callers asking for 1 or 2 pass
  // empty strings for the other messages.
  if (need >= 1 && !out->table) return outOfScope(messages[0]);
  if (need >= 2 && !out->row) return outOfScope(messages[1]);
  if (need >= 3 && !out->cell) return outOfScope(messages[2]);
  return 0;
}

// The format must take one argument of long long size. The longest 64-bit number has 20 characters
// with its sign, so 32 are enough.
int writeNumber(ichar** pos, ichar* end, long long value, const char* format = "%lld") {
  char text[32];
  snprintf(text, sizeof text, format, value);
  return macroWriteC(pos, end, text, static_cast<int64_t>(strlen(text)));
}

int writeText(ichar** pos, ichar* end, const ichar* text) {
  // A null text is a success that writes nothing.
  if (!text) return 0;
  const size_t length = istrlen(text);
  return macroWrite(pos, end, text, length, static_cast<int64_t>(length));
}

// A conditional text: the true text unless it is "*", or the false text when one was given.
int writeChoice(ichar** pos, ichar* end, bool holds, int32_t argc, ichar** argv) {
  // The "*" rule applies to the first argument alone; a "*" given as the false text is written as
  // it stands.
  if (holds) return istrcmpc(argv[0], "*") == 0 ? 0 : writeText(pos, end, argv[0]);
  return argc >= 2 ? writeText(pos, end, argv[1]) : 0;
}

// Defines one match function per macro name, since the engine takes a function and not a name. The
// user data plays no part in the match.
#define MATCH(fn, NAME) \
  int fn(const ichar* name, void*) { return istrcmpc(name, NAME) == 0; }
MATCH(rowSpanMatch, "ROWSPAN")
MATCH(numColsMatch, "NUMCOLS")
MATCH(colSpanMatch, "COLSPAN")
MATCH(colRightMatch, "COLRIGHT")
MATCH(rowIndexMatch, "ROWINDEX")
MATCH(colIndexMatch, "COLINDEX")
MATCH(sylkMatch, "SYLKFORMAT")
MATCH(cellWidthMatch, "CELLWIDTH")
MATCH(numRowsMatch, "NUMROWS")
MATCH(isRowSpanMatch, "ISROWSPAN")
MATCH(isEmptyMatch, "ISEMPTYCELL")
MATCH(isBorderMatch, "ISTABBORDER")
MATCH(isInTableMatch, "ISINTABLE")
MATCH(spanCharMatch, "COLSPANCHAR")
MATCH(counterMatch, "COUNTER")
#undef MATCH

Runway* runOf(void* user) { return static_cast<Runway*>(user); }

int rowSpanPlain(ichar** pos, ichar* end, void* user) {
  static const char* const m[3] = {"ROWSPAN macro out of scope, no active table", "ROWSPAN macro out of scope, no active row",
                                   "ROWSPAN macro out of scope, no active cell"};
  Scope s;
  if (int rc = require(runOf(user), "ROWSPAN", 3, m, &s)) return rc;
  return writeNumber(pos, end, s.cell->rowSpan);
}

int colSpanPlain(ichar** pos, ichar* end, void* user) {
  static const char* const m[3] = {"COLSPAN macro out of Scope, no active table", "COLSPAN macro out of Scope, no active row",
                                   "COLSPAN macro out of Scope, no active cell"};
  Scope s;
  if (int rc = require(runOf(user), "COLSPAN", 3, m, &s)) return rc;
  return writeNumber(pos, end, s.cell->colSpan);
}

int numColsPlain(ichar** pos, ichar* end, void* user) {
  static const char* const m[3] = {"NUMCOLS macro out of scope, no active table", "", ""};
  Scope s;
  if (int rc = require(runOf(user), "NUMCOLS", 1, m, &s)) return rc;
  return writeNumber(pos, end, tableColumnCount(s.table));
}

int numRowsPlain(ichar** pos, ichar* end, void* user) {
  static const char* const m[3] = {"No table in scope", "", ""};
  Scope s;
  if (int rc = require(runOf(user), "NUMROWS", 1, m, &s)) return rc;
  return writeNumber(pos, end, tableRowCount(s.table));
}

int rowIndexPlain(ichar** pos, ichar* end, void* user) {
  static const char* const m[3] = {"ROWINDEX macro out of Scope, no active table", "ROWINDEX macro out of Scope, no active row", ""};
  Scope s;
  if (int rc = require(runOf(user), "ROWINDEX", 2, m, &s)) return rc;
  // The number is kept by the table, yet a current row is still required, so the macro fails
  // between rows instead of writing a leftover number.
  return writeNumber(pos, end, s.table->curRowNumber);
}

int colIndexPlain(ichar** pos, ichar* end, void* user) {
  static const char* const m[3] = {"COLINDEX macro out of Scope, no active table", "COLINDEX macro out of Scope, no active row",
                                   "COLINDEX macro out of Scope, no active cell"};
  Scope s;
  if (int rc = require(runOf(user), "COLINDEX", 3, m, &s)) return rc;
  // The row's running column, not a position counted from its cells.
  return writeNumber(pos, end, s.row->curColumn);
}

// The cell's right edge from the table's left, in points, rounded: (cell right - table left) + 0.5.
int colRight(Runway* runway, Scope* s) {
  static const char* const m[3] = {"No table in scope", "No table row in scope", "No table cell in scope"};
  return require(runway, "COLRIGHT", 3, m, s);
}

double rightOf(const Scope& s) {
  // Copies are normalised, so the boxes in the analysis stay as they are and left and right are in
  // order for the subtraction.
  ZPRect table = s.table->hdr.box, cell = s.cell->box;
  dvkRectNormalise(&table);
  dvkRectNormalise(&cell);
  // With the table's left at 72 and the cell's right at 200.3, 128.3 + 0.5 is cut to 128; a right
  // of 200.5 gives 129.
  return std::trunc(static_cast<double>(cell.right) - table.left + 0.5);
}

int colRightPlain(ichar** pos, ichar* end, void* user) {
  Scope s;
  if (int rc = colRight(runOf(user), &s)) return rc;
  // The plain form scales the rounded points by 20, so 128 becomes 2560. Rounding comes before
  // scaling, so the result is always a multiple of 20.
  const double r = rightOf(s) * 20;
  // A cell that ends left of the table would give a negative number; it is written as 0. The clamp
  // also keeps the value in unsigned 32-bit range.
  return writeNumber(pos, end, static_cast<long long>(std::max(0.0, std::min(r, 4294967295.0))), "%llu");
}

int colRightArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  // Arguments are checked before the scope, so a bad multiplier is reported even where no table is
  // current.
  if (argc > 1) return macroFail(DVK_ERR_TOO_MANY_ARGS, "Too many arguments for COLRIGHT macro");
  double multiplier = 0;
  if (!macroArgReal(argv[0], 64, &multiplier)) return macroFail(DVK_ERR_SYNTAX, "Invalid multiplier for COLRIGHT macro");
  Scope s;
  if (int rc = colRight(runOf(user), &s)) return rc;
  // The product is cut, not rounded: 128 points times 0.7 is 89.6 and gives 89. Negative
  // multipliers are allowed, so the clamp here is to the signed 32-bit range.
  const double v = std::trunc(rightOf(s) * multiplier);
  return writeNumber(pos, end, static_cast<long long>(std::max(-2147483648.0, std::min(v, 2147483647.0))));
}

int cellWidthPlain(ichar** pos, ichar* end, void* user) {
  Runway* runway = runOf(user);
  static const char* const m[3] = {"CELLWIDTH", "CELLWIDTH", "CELLWIDTH"};
  Scope s;
  if (int rc = require(runway, "CELLWIDTH", 3, m, &s)) return rc;
  ZPRect box = s.cell->box;
  dvkRectNormalise(&box);
  double w = static_cast<double>(box.right) - box.left;
  // A spanning cell stands for the columns it covers: the cells after it that stand for them do not
  // count twice.
  const DVKCell* next = s.cell->next;
  // Takes off the widths of the next colSpan - 1 cells. A cell 180 wide with colSpan 3 and two
  // followers of 60 is left with 60. The walk also ends with the row's last cell, so a span larger
  // than the row does no harm.
  for (int32_t i = 1; i < s.cell->colSpan && next && i < kMaxWalk; i++, next = next->next) {
    ZPRect b = next->box;
    dvkRectNormalise(&b);
    w -= static_cast<double>(b.right) - b.left;
  }
  const double body = dvkDocGetBodyFontSize(runwayGetDoc(runway));
  // Written as a negated test so that a body size that is not a number is refused along with zero
  // and negative ones, before the division.
  if (!(body > 0)) return macroFail(DVK_ERR_OUT_OF_RANGE, "cellWidthGen", false);
  // The width in halves of the body font size, rounded: 63 points at a body size of 12 is 63 * 4 /
  // 24 = 10.5, which gives 11.
  const double v = std::trunc(w * 4 / (2 * body) + 0.5);
  // Subtracting the followers can leave less than nothing; that is written as 0.
  return writeNumber(pos, end, v < 0 ? 0 : static_cast<long long>(std::min(v, 2147483647.0)));
}

int sylkPlain(ichar** pos, ichar* end, void* user) {
  Runway* runway = runOf(user);
  static const char* const m[3] = {"SYLKFORMAT", "SYLKFORMAT", "SYLKFORMAT"};
  Scope s;
  if (int rc = require(runway, "SYLKFORMAT", 3, m, &s)) return rc;
  // These stay 0 for a cell that is empty, does not begin with a galley or has no first word, and
  // the macro then writes "SM0".
  int32_t bits = 0, number = 0;
  const DVKItemHeader* item = s.cell->items;
  // The kind must be tested before the cast, as the header alone does not tell which item it
  // belongs to.
  if (item && item->kind == DITEM_GALLEY) {
    const auto* galley = reinterpret_cast<const DVKGalley*>(item);
    const DVKLine* line = galley->paraCount > 0 ? galley->paras[0] : nullptr;
    // The first word of the first line decides for the whole cell; later words in other fonts or
    // sizes have no effect.
    const DVKWord* word = line && line->wordCount > 0 ? line->words[0] : nullptr;
    if (word) {
      bits = fontStyleBits(word->font, word->fontKey, runway) & 0x3;
      const int32_t band = fontBandForSize(runwayGetDoc(runway), runwayGetStyle(runway), word->size);
      // Each band takes four numbers, one for each combination of the two style bits. Band 1 with
      // bit 0x1 gives 1 * 4 + 1 + 2 = 7 and the text "SDM7"; band 2 with both bits gives 13 and
      // "SIDM13".
      number = band * 4 + bits + 2;
    }
  }
  std::string text = "S";
  if (bits & 0x2) text += 'I';
  if (bits & 0x1) text += 'D';
  text += 'M';
  text += std::to_string(number);
  return macroWriteC(pos, end, text.c_str(), static_cast<int64_t>(text.size()));
}

// Returns 0 when the count fits, so callers can pass the result straight on. The macro's name
// serves as the message.
int tooMany(int32_t argc, int32_t most, const char* name) {
  return argc > most ? macroFail(DVK_ERR_TOO_MANY_ARGS, name) : 0;
}

int isRowSpanArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  static const char* const m[3] = {"ISROWSPAN", "ISROWSPAN", "ISROWSPAN"};
  if (int rc = tooMany(argc, 2, "ISROWSPAN")) return rc;
  Scope s;
  if (int rc = require(runOf(user), "ISROWSPAN", 3, m, &s)) return rc;
  // Three outcomes: a filler cell gets the second argument, a cell spanning two or more rows gets
  // the first, and an ordinary cell gets nothing. The filler test comes first, so a filler's own
  // rowSpan does not matter.
  if (s.cell->filler) return argc >= 2 ? writeText(pos, end, argv[1]) : 0;
  if (s.cell->rowSpan >= 2) return writeChoice(pos, end, true, argc, argv);
  return 0;
}

// The text with each backslash dropped and the character after it kept as it is.
std::u16string unescaped(const ichar* text) {
  std::u16string out;
  for (const ichar* c = text; c && *c; c++) {
    // The character after a backslash is copied without being looked at, so two backslashes give
    // one. A backslash at the very end has nothing to protect and is kept.
    if (*c == u'\\' && c[1]) c++;
    out += *c;
  }
  return out;
}

int isEmptyArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  static const char* const m[3] = {"ISEMPTYCELL", "ISEMPTYCELL", "ISEMPTYCELL"};
  if (int rc = tooMany(argc, 2, "ISEMPTYCELL")) return rc;
  Scope s;
  if (int rc = require(runOf(user), "ISEMPTYCELL", 3, m, &s)) return rc;
  const bool holds = s.cell->items == nullptr;
  // The test is on the raw argument, before unescaping, so "*" writes nothing while a backslash
  // and a star write a star. This is why the macro does not go through writeChoice.
  if (holds && istrcmpc(argv[0], "*") == 0) return 0;
  const ichar* chosen = holds ? argv[0] : argc >= 2 ? argv[1] : nullptr;
  if (!chosen) return 0;
  // The unescaped string is a temporary that lives until the full expression ends, long enough for
  // the write.
  return writeText(pos, end, unescaped(chosen).c_str());
}

int isBorderArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  static const char* const m[3] = {"ISTABBORDER", "", ""};
  if (int rc = tooMany(argc, 2, "ISTABBORDER")) return rc;
  Scope s;
  if (int rc = require(runOf(user), "ISTABBORDER", 1, m, &s)) return rc;
  return writeChoice(pos, end, s.table->ruled != 0, argc, argv);
}

int isInTableArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  if (int rc = tooMany(argc, 2, "ISINTABLE")) return rc;
  Runway* runway = runOf(user);
  if (int rc = macrosRequirePage(runway, "ISINTABLE")) return rc;
  // Uses scopeOf and not require, because here a missing table is an answer, the false text, and
  // not an error. A missing page is still one.
  return writeChoice(pos, end, scopeOf(runway).table != nullptr, argc, argv);
}

int spanCharArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  static const char* const m[3] = {"COLSPANCHAR", "COLSPANCHAR", "COLSPANCHAR"};
  if (int rc = tooMany(argc, 1, "COLSPANCHAR")) return rc;
  Scope s;
  if (int rc = require(runOf(user), "COLSPANCHAR", 3, m, &s)) return rc;
  // Writes the text at least once, even for a span of 0, and at most kMaxWalk times. A span of 3
  // with the text "-" gives "---".
  const int32_t n = std::max<int32_t>(1, std::min<int32_t>(s.cell->colSpan, kMaxWalk));
  for (int32_t i = 0; i < n; i++)
    if (int rc = writeText(pos, end, argv[0])) return rc;
  return 0;
}

// The state of COUNTER, passed to its handlers as user data in place of the run context.
struct Counter {
  int32_t value;
};

int counterPlain(ichar** pos, ichar* end, void* user) {
  // Reading does not change the value; a template has to step the counter itself.
  return writeNumber(pos, end, static_cast<Counter*>(user)->value);
}

// The clamp comes before the cast, since converting a double outside the int32_t range is
// undefined.
int32_t truncated(double v) { return static_cast<int32_t>(std::max(-2147483648.0, std::min(std::trunc(v), 2147483647.0))); }

int counterArgs(ichar**, ichar*, int32_t argc, ichar** argv, void* user) {
  auto* counter = static_cast<Counter*>(user);
  double number = 0;
  if (argc == 1) {
    if (!macroArgReal(argv[0], 64, &number)) return macroFail(DVK_ERR_OUT_OF_RANGE, "COUNT", false);
    // One argument is a step, cut to a whole number before it is added: 1.9 adds 1 and -1.9 takes
    // off 1. The sum is made in 64 bits, so it cannot overflow before it is clamped.
    const int64_t sum = int64_t{counter->value} + truncated(number);
    counter->value = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(sum, INT32_MAX)));
    return 0;
  }
  if (argc == 2) {
    // With two arguments the first must be "set" and the second becomes the new value. Both forms
    // write nothing to the output.
    if (istrcmpc(argv[0], "set") != 0) return macroFail(DVK_ERR_SYNTAX, "COUNT", false);
    if (!macroArgReal(argv[1], 64, &number)) return macroFail(DVK_ERR_OUT_OF_RANGE, "COUNT", false);
    counter->value = truncated(number);
    return 0;
  }
  return macroFail(DVK_ERR_TOO_MANY_ARGS, "Too many arguments for COUNTER macro");
}

}  // namespace

int registerTableMacros(Runway* runway) {
  Srep* engine = runwayGetSrep(runway);
  if (!engine) return macroFail(DVK_ERR_INVALID_ARG, "registerTableMacros", false);
  struct Entry {
    DVKMacroMatchFn match;
    DVKMacroPlainFn plain;
    DVKMacroArgsFn args;
  };
  const Entry entries[] = {
      {rowSpanMatch, rowSpanPlain, nullptr},   {numColsMatch, numColsPlain, nullptr},
      {colSpanMatch, colSpanPlain, nullptr},   {colRightMatch, colRightPlain, colRightArgs},
      {rowIndexMatch, rowIndexPlain, nullptr}, {colIndexMatch, colIndexPlain, nullptr},
      {sylkMatch, sylkPlain, nullptr},         {cellWidthMatch, cellWidthPlain, nullptr},
      {numRowsMatch, numRowsPlain, nullptr},   {isRowSpanMatch, nullptr, isRowSpanArgs},
      {isEmptyMatch, nullptr, isEmptyArgs},    {isBorderMatch, nullptr, isBorderArgs},
      {isInTableMatch, nullptr, isInTableArgs}, {spanCharMatch, nullptr, spanCharArgs},
  };
  // Stops at the first macro that cannot be added. Those added before it are not taken back.
  for (const Entry& e : entries)
    if (int rc = macroAddTarget(engine, e.match, e.plain, e.args, runway, 0)) return rc;
  // Zeroed memory makes the count start at 0. Each registration makes its own counter, so run
  // contexts do not share one.
  auto* counter = static_cast<Counter*>(calloc(1, sizeof(Counter)));
  if (!counter) return macroFail(DVK_ERR_NO_MEMORY, "COUNTER macro", false);
  DVKMacroTarget* target = CreatTarget(counterMatch, counterPlain, counterArgs, counter);
  if (!target) {
    free(counter);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  target->buffered = 0;
  srepTargetSetFreeUserData(target, nullptr);
  // A target the engine refused still belongs to this function, so it and its counter are freed
  // here.
  if (int rc = srepAddTarget(engine, target)) {
    free(counter);
    free(target);
    return rc;
  }
  return 0;
}
