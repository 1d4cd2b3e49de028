/*
 * Turns the geometry of the current paragraph into macro output. Each macro first asks
 * currentParagraph for the page and the paragraph, then checks its arguments, takes a measure from
 * paraIndentMeasure or paraIndentSize, and writes repeated text or a rounded number. A page that
 * is not made yet yields success with no output, while a page without a current paragraph is an
 * error. The two measures depend only on the line chain, its page and its galley.
 */
#include "macros/dvkindentmacros.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkparajoin.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"

namespace {

ZPRect lineBox(const DVKLine* line) {
  ZPRect box{};
  dvkQuadBounds(&box, &line->quad);
  return box;
}

// A missing page or document counts as the feature being off.
bool layoutFeature(const DVKPage* page) {
  return page && page->document && (page->document->features & DVK_FEATURE_LAYOUT) != 0;
}

// The longest leading decimal number of the argument (at most 19 characters); false for none.
bool readNumber(const ichar* text, double* out) {
  char number[20];
  // A failed conversion is an ordinary "no number" here, so its error is cleared and the caller
  // reports its own.
  if (istrtoc(number, sizeof number, text) != 0) {
    dvkErrorClear();
    return false;
  }
  char* end = nullptr;
  *out = strtod(number, &end);
  // Text after the number is ignored: "2.5pt" gives 2.5, while "pt" leaves end at the start and
  // fails.
  return end != number;
}

// The page being written and its current paragraph; 25 when out of scope, and no paragraph (a
// page not made yet writes nothing) as a NULL line.
int currentParagraph(Runway* runway, const char* name, DVKPage** page, const DVKLine** para) {
  *page = nullptr;
  *para = nullptr;
  if (int rc = macrosRequirePage(runway, name)) return rc;
  DVKDoc* doc = runwayGetDoc(runway);
  if (!dvkDocHasPage(doc, doc->currentPage) || !doc->pages) return 0;
  *page = doc->pages[doc->currentPage];
  if (*page) *para = static_cast<const DVKLine*>((*page)->currentParagraph);
  return 0;
}

int noParagraph(const char* message) {
  DVKERR(DVK_ERR_NOT_IN_SCOPE, "%s", message);
  return DVK_ERR_NOT_IN_SCOPE;
}

// The caller states the room its widest value needs, and it is tested before anything is written,
// so a failure leaves *pos unmoved.
int writeNumber(ichar** pos, ichar* end, int64_t value, int64_t room) {
  if (end - *pos < room) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", "");
    return DVK_ERR_BUFFER_TOO_SMALL;
  }
  char text[24];
  snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  *pos += istrcpyc(*pos, text);
  return 0;
}

int indentMatch(const ichar* name, void*) { return istrcmpc(name, "INDENT") == 0; }
int indentSizeMatch(const ichar* name, void*) { return istrcmpc(name, "INDENTSIZE") == 0; }
int marginSizeMatch(const ichar* name, void*) { return istrcmpc(name, "MARGINSIZE") == 0; }

int indentArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  auto* runway = static_cast<Runway*>(user);
  DVKPage* page = nullptr;
  const DVKLine* para = nullptr;
  if (int rc = currentParagraph(runway, "INDENT", &page, &para)) return rc;
  if (!page) return 0;
  if (!para) return noParagraph(zpGStrTr("INDENT macro"));
  if (argc > 2) {
    DVKERR(DVK_ERR_TOO_MANY_ARGS, "%s", zpGStrTr("INDENT macro"));
    return DVK_ERR_TOO_MANY_ARGS;
  }
  double maximum = 0;
  if (argc == 2 && (!readNumber(argv[1], &maximum) || maximum == 0)) {
    DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("Invalid maximum for INDENT macro"));
    return DVK_ERR_SYNTAX;
  }
  float size = 0;
  paraGetMainFont(para, &size);
  // Without a positive font size there is no width to divide by, so nothing is written.
  if (size <= 0) return 0;
  // One repetition stands for 0.7 of the font size. At size 10 an indent of 21 points gives 21 / 7
  // = 3 copies, and one of 3 points rounds to none.
  const double n = std::round(paraIndentMeasure(para, DVK_INDENT_FIRST) / (0.7 * size));
  if (!(n > 0)) return 0;
  // The text may be several units long. Three copies of a two-unit text need 3 * 2 + 1 = 7 units
  // of room, and the product is formed in double so that a huge count cannot overflow.
  const int64_t unit = static_cast<int64_t>(istrlen(argv[0]));
  // Bounded by the room before anything is written.
  if (n * static_cast<double>(unit) + 1 > static_cast<double>(end - *pos)) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", "");
    return DVK_ERR_BUFFER_TOO_SMALL;
  }
  for (int64_t i = 0; i < static_cast<int64_t>(n); i++) {
    memcpy(*pos, argv[0], static_cast<size_t>(unit) * sizeof(ichar));
    *pos += unit;
  }
  return 0;
}

int indentSizePlain(ichar** pos, ichar* end, void* user) {
  DVKPage* page = nullptr;
  const DVKLine* para = nullptr;
  if (int rc = currentParagraph(static_cast<Runway*>(user), "INDENTSIZE", &page, &para)) return rc;
  if (!page) return 0;
  if (!para) return noParagraph("INDENTSIZE");
  return writeNumber(pos, end, paraIndentSize(para), 11);
}

int indentSizeArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  DVKPage* page = nullptr;
  const DVKLine* para = nullptr;
  if (int rc = currentParagraph(static_cast<Runway*>(user), "INDENTSIZE", &page, &para)) return rc;
  if (!page) return 0;
  if (!para) return noParagraph("INDENTSIZE");
  if (argc > 1) {
    DVKERR(DVK_ERR_TOO_MANY_ARGS, "%s", "INDENTSIZE");
    return DVK_ERR_TOO_MANY_ARGS;
  }
  double multiplier = 0;
  if (!readNumber(argv[0], &multiplier) || multiplier == 0) {
    DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("Invalid multiplier for INDENTSIZE macro"));
    return DVK_ERR_SYNTAX;
  }
  // The clamp comes before the cast, because converting a double outside the int64_t range is
  // undefined. At 1e15 the number has 16 digits, 17 units with a sign, which stays within the 22
  // units asked for. A size of 18 with multiplier 0.5 writes 9.
  const double value = std::clamp(std::round(paraIndentSize(para) * multiplier), -1e15, 1e15);
  return writeNumber(pos, end, static_cast<int64_t>(value), 22);
}

// The bare name is an error because the side to measure has no default.
int marginSizePlain(ichar**, ichar*, void*) {
  DVKERR(DVK_ERR_MISSING_ARGS, "%s", "MARGINSIZE");
  return DVK_ERR_MISSING_ARGS;
}

int marginSizeArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  DVKPage* page = nullptr;
  const DVKLine* para = nullptr;
  if (int rc = currentParagraph(static_cast<Runway*>(user), "MARGINSIZE", &page, &para)) return rc;
  if (!page) return 0;
  if (!para) return noParagraph("MARGINSIZE");
  if (argc > 2) {
    DVKERR(DVK_ERR_TOO_MANY_ARGS, "%s", "MARGINSIZE");
    return DVK_ERR_TOO_MANY_ARGS;
  }
  // The measure kinds start at 1, so 0 can stand for a word that is none of the three. The
  // comparison is exact.
  int32_t kind = 0;
  if (istrcmpc(argv[0], "first") == 0) kind = DVK_INDENT_FIRST;
  if (istrcmpc(argv[0], "left") == 0) kind = DVK_INDENT_LEFT;
  if (istrcmpc(argv[0], "right") == 0) kind = DVK_INDENT_RIGHT;
  if (!kind) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "MARGINSIZE");
    return DVK_ERR_INVALID_ARG;
  }
  double multiplier = 1;
  if (argc == 2 && (!readNumber(argv[1], &multiplier) || multiplier == 0)) {
    DVKERR(DVK_ERR_SYNTAX, "%s", zpGStrTr("Invalid multiplier for MARGINSIZE macro"));
    return DVK_ERR_SYNTAX;
  }
  // The measure is rounded before it is multiplied and again afterwards: 10.4 points times 2.5
  // gives 10 * 2.5 = 25, not 26.
  double margin = std::max(0.0, static_cast<double>(std::round(paraIndentMeasure(para, kind))));
  // The cap applies to the margin and not to the product, so 200 points with multiplier 2 writes
  // 288 when the layout feature is off.
  if (!layoutFeature(page)) margin = std::min(margin, 144.0);
  const double value = std::clamp(std::round(margin * multiplier), -1e15, 1e15);
  return writeNumber(pos, end, static_cast<int64_t>(value), 22);
}

int addTarget(Srep* engine, DVKMacroMatchFn match, DVKMacroPlainFn plain, DVKMacroArgsFn args, Runway* runway) {
  DVKMacroTarget* target = CreatTarget(match, plain, args, runway);
  if (!target) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  target->buffered = 0;
  // The run context is only borrowed by the target, so the engine must not free it.
  target->freeUserData = 0;
  if (int rc = srepAddTarget(engine, target)) {
    free(target);
    return rc;
  }
  return 0;
}

}  // namespace

float paraIndentMeasure(const DVKLine* para, int32_t kind) {
  if (!para) return 0;
  const DVKPage* page = para->page;
  const bool dropCap = (para->flags & DVK_LINE_DROP_CAP) != 0;
  if (kind == DVK_INDENT_FIRST) {
    if (dropCap || !para->next) return 0;
    // The second line serves as the paragraph's left edge: lines starting at 90 and 72 give 18. A
    // hanging indent would be negative and becomes 0.
    return std::max(0.0f, lineBox(para).left - lineBox(para->next).left);
  }
  // The left margin skips the first line so that its indent does not count; a one-line paragraph
  // therefore has a left margin of 0. The right margin looks at all lines, up to the guard.
  const DVKLine* from = kind == DVK_INDENT_LEFT ? para->next : para;
  if (kind == DVK_INDENT_LEFT && dropCap) return 0;
  float smallestLeft = 0, largestRight = 0;
  bool any = false;
  // Bounds the walk, so that a chain linked into a loop still ends.
  int32_t guard = 0;
  for (const DVKLine* line = from; line && guard < 100000; line = line->next, guard++) {
    const ZPRect box = lineBox(line);
    smallestLeft = any ? std::min(smallestLeft, box.left) : box.left;
    largestRight = any ? std::max(largestRight, box.right) : box.right;
    any = true;
  }
  if (!any) return 0;
  const DVKGalley* galley = paraFindGalley(para, nullptr);
  // A paragraph without a galley is measured against its own first line.
  const ZPRect galleyBox = galley ? galley->hdr.box : lineBox(para);
  const bool layout = layoutFeature(page);
  const bool ordered = page && page->pageOrderMode > 1;
  float value = 0;
  if (kind == DVK_INDENT_LEFT) {
    // The text area is the reference only for a page with neither page ordering nor the layout
    // feature; otherwise the galley's left edge is.
    const float reference = ordered || layout || !page ? galleyBox.left : page->textArea.left;
    value = smallestLeft - reference;
  } else if (ordered) {
    value = layout ? galleyBox.right - largestRight : 0;
  } else {
    // Here the lines play no part: a text area ending at 540 and a galley ending at 500 give 40.
    // Without a page the difference is 0.
    value = (page ? page->textArea.right : galleyBox.right) - galleyBox.right;
  }
  return std::max(0.0f, value);
}

int32_t paraIndentSize(const DVKLine* para) {
  if (!para) return 0;
  const DVKGalley* galley = paraFindGalley(para, nullptr);
  if (!galley) return 0;
  // Unlike the measures above this keeps its sign, so a first line that starts left of its galley
  // gives a negative size.
  return static_cast<int32_t>(std::lround(lineBox(para).left - galley->hdr.box.left));
}

int registerIndentMacros(Runway* runway) {
  auto* engine = runway ? static_cast<Srep*>(runway->macroEngine) : nullptr;
  if (!engine) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "registerIndentMacros");
    return DVK_ERR_INVALID_ARG;
  }
  // Registration stops at the first error; targets added before it stay with the engine.
  if (int rc = addTarget(engine, indentMatch, nullptr, indentArgs, runway)) return rc;
  if (int rc = addTarget(engine, indentSizeMatch, indentSizePlain, indentSizeArgs, runway)) return rc;
  return addTarget(engine, marginSizeMatch, marginSizePlain, marginSizeArgs, runway);
}
