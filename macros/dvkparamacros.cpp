/*
 * Answers template macros from the state of the page being written, such as its current paragraph,
 * picture, table or glyph, and does small arithmetic on numbers passed as arguments. The page
 * handlers get the run context as user pointer and write through a helper that wants one unit more
 * than the text. The arithmetic names instead share one target and one heap byte, in which the
 * match step leaves the operation for the handler that follows. A page not made yet writes nothing
 * and returns 0, while a missing paragraph, picture or table is reported as out of scope by the
 * macros that need it.
 */
#include "macros/dvkparamacros.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "analysis/dvkdisplay.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkparastats.h"
#include "analysis/dvktablemodel.h"
#include "analysis/runway.h"
#include "annots/dvkannot.h"
#include "annots/zpannot.h"
#include "document/dvkdoc.h"
#include "macros/dvkmacroargs.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"
#include "runtime/realnum.h"

namespace {

// ---- ISSNGLLINEPARA ----
int singleLineMatch(const ichar* name, void*) { return istrcmpc(name, "ISSNGLLINEPARA") == 0; }

// Writes the first argument for a paragraph of one line and the second for a longer one. With one
// argument only, a longer paragraph writes nothing.
int singleLineArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  auto* runway = static_cast<Runway*>(user);
  if (argc > 2) return macroFail(DVK_ERR_TOO_MANY_ARGS, "ISSNGLLINEPARA", false);
  if (int rc = macrosRequirePage(runway, "ISSNGLLINEPARA")) return rc;
  DVKDoc* doc = runwayGetDoc(runway);
  const DVKPage* page = dvkDocHasPage(doc, doc->currentPage) && doc->pages ? doc->pages[doc->currentPage] : nullptr;
  if (!page) return 0;  // a page not made yet writes nothing
  const auto* para = static_cast<const DVKLine*>(page->currentParagraph);
  if (!para) return macroFail(DVK_ERR_NOT_IN_SCOPE, "ISSNGLLINEPARA", false);
  // The paragraph's lines are the chain from its first line while they belong to the same item.
  int lines = 0;
  // Two lines already settle the question, so the count stops there however long the paragraph is.
  // The first line is exempt from the comparison because it is the one compared against.
  for (const DVKLine* l = para; l && lines < 2; l = l->next) {
    if (l != para && l->paragraph != para->paragraph) break;
    lines++;
  }
  const ichar* chosen = lines < 2 ? argv[0] : (argc == 2 ? argv[1] : nullptr);
  // A first argument of * stands for no text, so a template can give a text for longer paragraphs
  // alone.
  if (!chosen || (lines < 2 && istrcmpc(chosen, "*") == 0)) return 0;
  const size_t length = istrlen(chosen);
  // The room must exceed length + 1: a text of 5 units needs at least 7 free ones.
  return macroWrite(pos, end, chosen, length, static_cast<int64_t>(length) + 1);
}

// The page being written: 25 when out of scope; NULL (write nothing) when the page at a valid
// index has no page object yet.
int writtenPage(Runway* runway, const char* name, const DVKPage** page) {
  *page = nullptr;
  // Callers must test both results: a code other than 0 is passed on, while 0 with a null page
  // means that there is nothing to write.
  if (int rc = macrosRequirePage(runway, name)) return rc;
  DVKDoc* doc = runwayGetDoc(runway);
  if (dvkDocHasPage(doc, doc->currentPage) && doc->pages) *page = doc->pages[doc->currentPage];
  return 0;
}

// Keeps a unit free beyond the text, for a terminator: "12" asks for more than 3 units, so at
// least 4.
int writeWithTerminator(ichar** pos, ichar* end, const char* text) {
  return macroWriteC(pos, end, text, static_cast<int64_t>(strlen(text)) + 1);
}

// ---- PARACOUNT ----
int paraCountMatch(const ichar* name, void*) { return istrcmpc(name, "PARACOUNT") == 0; }

int paraCountPlain(ichar** pos, ichar* end, void* user) {
  const DVKPage* page = nullptr;
  if (int rc = writtenPage(static_cast<Runway*>(user), "PARACOUNT", &page)) return rc;
  if (!page) return 0;
  if (!page->currentParagraph) return macroFail(DVK_ERR_NOT_IN_SCOPE, "PARACOUNT", false);
  // The number is that of the statistics record the info-table macros attach to a paragraph;
  // a paragraph without one writes nothing.
  const DVKParaStat* stat = dvkPageParaStatFor(page, static_cast<const DVKLine*>(page->currentParagraph));
  if (!stat) return 0;
  char text[16];
  snprintf(text, sizeof text, "%d", stat->own);
  return writeWithTerminator(pos, end, text);
}

// ---- HIGHLIGHT ----
int highlightMatch(const ichar* name, void*) { return istrcmpc(name, "HIGHLIGHT") == 0; }

// Without a document or a style the old count stays and the macro still succeeds. No text is
// written in either case.
int setHighlight(Runway* runway, int32_t count) {
  // The output driver counts the words down while it writes them.
  if (runwayGetDoc(runway) && runwayGetStyle(runway)) runway->highlightCount = count;
  return 0;
}

int highlightPlain(ichar**, ichar*, void* user) { return setHighlight(static_cast<Runway*>(user), 4); }

int highlightArgs(ichar**, ichar*, int32_t argc, ichar** argv, void* user) {
  if (argc > 1) return macroFail(DVK_ERR_TOO_MANY_ARGS, "HIGHLIGHT", false);
  // A text without digits reads as 0 and so also ends up as 4. A negative number is passed on as
  // it is.
  const int32_t count = macroArgInt(argv[0], 49);
  return setHighlight(static_cast<Runway*>(user), count == 0 ? 4 : count);
}

// ---- LABEL ----
int labelMatch(const ichar* name, void*) { return istrcmpc(name, "LABEL") == 0; }

int labelPlain(ichar** pos, ichar* end, void* user) {
  const DVKPage* page = nullptr;
  if (int rc = writtenPage(static_cast<Runway*>(user), "LABEL", &page)) return rc;
  if (!page) return 0;
  if (!page->currentPicture && !page->currentTable) {
    return macroFail(DVK_ERR_NOT_IN_SCOPE, "LABEL macro out of scope, no active table");
  }
  // Both sources must give a string that can be freed below, which is why the box's stored label
  // is duplicated and not used in place.
  char* id = nullptr;
  // A picture takes precedence over a table, and a picture without a label does not fall back to
  // the table's.
  if (page->currentPicture) {
    if (page->currentPicture->label) id = zpAnnotGetIID(page->currentPicture->label);
  } else if (const DVKAnnot* box = tableGetSource(page->currentTable)) {
    // A table box not yet written to the page carries the label it will be written with.
    if (box->annot) id = zpAnnotGetIID(box->annot);
    else if (box->label[0]) id = strdup(box->label);
  }
  // Having no label is a normal case. The error record is cleared so that a lookup that found
  // nothing is not taken for a failure of the macro.
  if (!id) {
    dvkErrorClear();
    return 0;
  }
  int rc = writeWithTerminator(pos, end, id);
  free(id);
  return rc;
}

// ---- GLYPHNAME, UCHARVAL, CHARVAL, ANGLE ----
int glyphNameMatch(const ichar* name, void*) { return istrcmpc(name, "GLYPHNAME") == 0; }
int uCharValMatch(const ichar* name, void*) { return istrcmpc(name, "UCHARVAL") == 0; }
int charValMatch(const ichar* name, void*) { return istrcmpc(name, "CHARVAL") == 0; }
int angleMatch(const ichar* name, void*) { return istrcmpc(name, "ANGLE") == 0; }

int glyphNamePlain(ichar** pos, ichar* end, void* user) {
  const DVKPage* page = nullptr;
  if (int rc = writtenPage(static_cast<Runway*>(user), "GLYPHNAME", &page)) return rc;
  if (!page || !page->currentGlyphName) return 0;
  return writeWithTerminator(pos, end, page->currentGlyphName);
}

int writeHex(ichar** pos, ichar* end, Runway* runway, const char* name, bool unicode) {
  const DVKPage* page = nullptr;
  if (int rc = writtenPage(runway, name, &page)) return rc;
  if (!page) return 0;
  char text[16];
  // Lower-case hex without prefix or padding: code 233 gives e9, code 10 gives a.
  snprintf(text, sizeof text, "%x", unicode ? page->currentUnicode : page->currentCharCode);
  return writeWithTerminator(pos, end, text);
}

int uCharValPlain(ichar** pos, ichar* end, void* user) {
  return writeHex(pos, end, static_cast<Runway*>(user), "UCHARVAL", true);
}
int charValPlain(ichar** pos, ichar* end, void* user) {
  return writeHex(pos, end, static_cast<Runway*>(user), "CHARVAL", false);
}

int anglePlain(ichar** pos, ichar* end, void* user) {
  const DVKPage* page = nullptr;
  if (int rc = writtenPage(static_cast<Runway*>(user), "ANGLE", &page)) return rc;
  if (!page) return 0;
  // "%.2f" in the C locale.
  char text[64];
  // An infinity or NaN is written as 0.00, an angle of 45 as 45.00.
  const double angle = std::isfinite(page->currentAngle) ? page->currentAngle : 0.0;
  // to_chars adds no terminator, so one byte is held back for it. Should the digits not fit, the
  // text becomes empty and no part of a number is written.
  auto [last, ec] = std::to_chars(text, text + sizeof text - 1, angle, std::chars_format::fixed, 2);
  *(ec == std::errc() ? last : text) = 0;
  return writeWithTerminator(pos, end, text);
}

// ---- MULT, PLUS, ADD, DIV, SUB ----
enum : uint8_t { OP_PLUS = 1, OP_MULT = 2, OP_DIV = 3, OP_SUB = 4 };

// Records the operation of the name that matched, which is the macro being expanded.
int mathsMatch(const ichar* name, void* user) {
  uint8_t op = 0;
  if (istrcmpc(name, "MULT") == 0) op = OP_MULT;
  else if (istrcmpc(name, "PLUS") == 0 || istrcmpc(name, "ADD") == 0) op = OP_PLUS;
  else if (istrcmpc(name, "DIV") == 0) op = OP_DIV;
  else if (istrcmpc(name, "SUB") == 0) op = OP_SUB;
  // A foreign name leaves the byte alone. A match overwrites it, so the handler has to run before
  // another name of this family is matched.
  if (!op) return 0;
  *static_cast<uint8_t*>(user) = op;
  return 1;
}

int mathsPlain(ichar**, ichar*, void*) { return macroFail(DVK_ERR_MISSING_ARGS, "MATH OP"); }

// Checks the argument count before touching argv[1], parses both operands, then applies the
// operation that mathsMatch left in the user byte. An operand that cannot be read is a syntax
// error; it is not taken as 0.
int mathsArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  if (argc > 2) return macroFail(DVK_ERR_TOO_MANY_ARGS, "MATH OP");
  if (argc < 2) return macroFail(DVK_ERR_MISSING_ARGS, "MATH OP");
  double a = 0, b = 0;
  if (!macroArgReal(argv[0], 29, &a)) return macroFail(DVK_ERR_SYNTAX, "Invalid parameter for MATH OP macro");
  char second[30];
  if (istrtoc(second, sizeof second, argv[1]) != 0) dvkErrorClear();
  // "--5" is a negated -5, as a macro that wrote a negative number after a minus sign gives it.
  bool negate = false;
  // Blanking the first minus leaves -5 for the parse, and the sign is turned afterwards: PLUS on
  // 10 and --5 gives 15. The length test keeps a bare -- out of this.
  if (strlen(second) > 2 && second[0] == '-' && second[1] == '-') {
    second[0] = ' ';
    negate = true;
  }
  if (!macroReadReal(second, &b)) return macroFail(DVK_ERR_SYNTAX, "Invalid parameter for MATH OP macro");
  if (negate) b = -b;
  double result = 0;
  switch (*static_cast<uint8_t*>(user)) {
    case OP_PLUS: result = a + b; break;
    case OP_MULT: result = a * b; break;
    case OP_SUB: result = a - b; break;
    // DIV lands here. A divisor smaller than 0.0005 in size gives 0 in place of a huge quotient:
    // 10 by 0.0004 writes 0, while 10 by 0.0005 is 20000.
    default: result = std::fabs(b) < 5e-4 ? 0 : a / b; break;
  }
  // Finite operands can still overflow, as 1e308 times 10 does, and an infinity must not reach the
  // number formatter.
  if (!std::isfinite(result)) return macroFail(DVK_ERR_SYNTAX, "Invalid parameter for MATH OP macro");
  // A large result is measured against the room as a whole, never only against the fixed 10.
  return macroWriteC(pos, end, dvkRealToStr(result), 10);
}

}  // namespace

int addSingleLineParaMacro(Runway* runway) {
  Srep* engine = runwayGetSrep(runway);
  if (!engine) return macroFail(DVK_ERR_INVALID_ARG, "addSingleLineParaMacro", false);
  return macroAddTarget(engine, singleLineMatch, nullptr, singleLineArgs, runway, 0);
}

int addMathsMacros(Runway* runway) {
  Srep* engine = runwayGetSrep(runway);
  if (!engine) return macroFail(DVK_ERR_INVALID_ARG, "addMathsMacros", false);
  // One zeroed byte holds the operation for all five names. It belongs to the target, unlike the
  // run context, so this function builds the target itself: macroAddTarget is for user data that
  // is never freed.
  auto* op = static_cast<uint8_t*>(dvkCalloc(1, "Maths Family macro"));
  if (!op) return macroFail(DVK_ERR_NO_MEMORY, "Maths Family macro", false);
  DVKMacroTarget* target = CreatTarget(mathsMatch, mathsPlain, mathsArgs, op);
  if (!target) {
    free(op);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  target->buffered = 0;  // the engine frees the operation byte with the target
  // Until the engine accepts the target, both blocks are this function's to free; after that,
  // neither is.
  if (int rc = srepAddTarget(engine, target)) {
    free(op);
    free(target);
    return rc;
  }
  return 0;
}

namespace {
// Shared by the registrations whose user data is the run context itself. The name in who is used
// only for the error raised when there is no engine.
int addRunwayTarget(Runway* runway, const char* who, DVKMacroMatchFn match, DVKMacroPlainFn plain,
                    DVKMacroArgsFn args) {
  Srep* engine = runwayGetSrep(runway);
  if (!engine) return macroFail(DVK_ERR_INVALID_ARG, who, false);
  return macroAddTarget(engine, match, plain, args, runway, 0);
}
}  // namespace

int addParaCountMacro(Runway* runway) {
  return addRunwayTarget(runway, "addParaCountMacro", paraCountMatch, paraCountPlain, nullptr);
}
int addParaIntroMacro(Runway* runway) {
  return addRunwayTarget(runway, "addParaIntroMacro", highlightMatch, highlightPlain, highlightArgs);
}
int addLabelMacro(Runway* runway) { return addRunwayTarget(runway, "addLabelMacro", labelMatch, labelPlain, nullptr); }
int addGlyphNameMacro(Runway* runway) {
  return addRunwayTarget(runway, "addGlyphNameMacro", glyphNameMatch, glyphNamePlain, nullptr);
}
int addUCharValMacro(Runway* runway) {
  return addRunwayTarget(runway, "addUCharValMacro", uCharValMatch, uCharValPlain, nullptr);
}
int addCharValMacro(Runway* runway) {
  return addRunwayTarget(runway, "addCharValMacro", charValMatch, charValPlain, nullptr);
}
int addAngleMacro(Runway* runway) { return addRunwayTarget(runway, "addAngleMacro", angleMatch, anglePlain, nullptr); }

int registerParaMacros(Runway* runway) {
  int first = 0;
  // A failing step does not stop the later ones, so one macro that cannot be added does not cost
  // the template the others. The first code other than 0 is kept; without an engine every step
  // fails and the code of the first is returned.
  for (int (*step)(Runway*) : {addParaCountMacro, addSingleLineParaMacro, addMathsMacros, addParaIntroMacro,
                               addLabelMacro, addGlyphNameMacro, addUCharValMacro, addCharValMacro, addAngleMacro}) {
    int rc = step(runway);
    if (rc && !first) first = rc;
  }
  return first;
}
