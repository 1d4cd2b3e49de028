/*
 * Expands one template of the style once for each font, colour, galley, picture, paragraph or
 * general setting, and joins the results into a table. INFOTABLE makes a row current by setting
 * fields of the style, the page and one shared InfoState, then expands the template; the index and
 * IGIS macros inside it read those fields back. Paragraph rows need statistics, which are built
 * once for a page and mark paragraphs with equal text so that only the first of them is listed.
 * The fields are set back to neutral values when a table ends.
 */
#include "export/dvkinfotablemacros.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkparajoin.h"
#include "analysis/dvkparastats.h"
#include "analysis/dvkstats.h"
#include "analysis/dvktextscan.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "export/dvkdocoutput.h"
#include "export/dvkoutput.h"
#include "export/dvkstyle.h"
#include "macros/dvkindentmacros.h"
#include "macros/dvkmacroargs.h"
#include "macros/dvkrunwaymacros.h"
#include "macros/srep.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"

namespace {

// Lists of a page come from the analysis of an untrusted file: walks are bounded.
constexpr int32_t kMaxWalk = 1'000'000;

// The family's state of one run context (user data of every target; INFOTABLE's frees it).
struct InfoState {
  Runway* runway;
  // Counts from 0; for paragraph rows it is the paragraph's own number, so it can skip values
  // where duplicates are left out.
  int32_t rowIndex;
  int32_t inside;         // while INFOTABLE runs and while paragraph statistics are built
  int32_t showRowIndex;   // cleared while duplicates are checked: IINDEX writes "00"
  int32_t genSetIndex;    // the general setting (style cross-reference entry) of the row; -1 none
  int32_t igisTest;       // IGIS test of the last match, -1 before the first
};

// Numbering starts at 1 because infoArgs uses 0 for a word it does not know.
enum Kind { kFontDef = 1, kColorDef, kGalleyDef, kPictureDef, kParaDef, kGenSetDef };

DVKPage* currentPage(Runway* runway) {
  DVKDoc* doc = runwayGetDoc(runway);
  if (!doc || !doc->pages || !dvkDocHasPage(doc, doc->currentPage)) return nullptr;
  return doc->pages[doc->currentPage];
}

int writeC(ichar** pos, ichar* end, const char* text, const char* message = "") {
  return macroWriteC(pos, end, text, static_cast<int64_t>(strlen(text)) + 1, message);
}

int writeNumber(ichar** pos, ichar* end, long long value, const char* message = "") {
  char text[32];
  snprintf(text, sizeof text, "%lld", value);
  return writeC(pos, end, text, message);
}

// NULL, for a style without templates or an unknown kind, is treated like an empty template: the
// table is then empty and no error.
const ichar* templateOf(const DVKStyle* style, int kind) {
  const DVKCSSStyle* css = style ? style->css : nullptr;
  if (!css) return nullptr;
  switch (kind) {
    case kFontDef: return css->fontDef;
    case kColorDef: return css->colourDef;
    case kGalleyDef: return css->galleyDef;
    case kPictureDef: return css->pictureDef;
    case kParaDef: return css->paraDef;
    case kGenSetDef: return css->genSetDef;
    default: return nullptr;
  }
}

// The document's general settings: the font, colour and style combinations its words use.
std::vector<DVKStyleXref> generalSettings(DVKDoc* doc) {
  std::vector<DVKStyleXref> out;
  const DVKDocStats* stats = doc ? statsGet(doc) : nullptr;
  if (!stats || !stats->styleXref) return out;
  const auto* entries = reinterpret_cast<const DVKStyleXref*>(dvkBufferGetData(stats->styleXref));
  const int64_t room = dvkBufferGetLength(stats->styleXref) / static_cast<int64_t>(sizeof(DVKStyleXref));
  // The stored count is not relied on alone: with a count of 10 and a buffer that holds 8 whole
  // records, 8 are read.
  const int64_t n = std::min<int64_t>({int64_t{stats->styleXrefCount}, room, int64_t{kMaxWalk}});
  for (int64_t i = 0; entries && i < n; i++) out.push_back(entries[i]);
  return out;
}

// Missing entries are skipped, so a galley's index is its place among those present. The row
// count, makeRowCurrent and GALLEYINDEX all number galleys through this list and therefore agree.
std::vector<DVKGalley*> pageGalleys(const DVKPage* page) {
  std::vector<DVKGalley*> out;
  const GalleyInfo* info = page ? page->galleyInfo : nullptr;
  if (!info || !info->galleys) return out;
  for (int32_t i = 0; i < std::min(info->count, kMaxWalk); i++)
    if (info->galleys[i]) out.push_back(info->galleys[i]);
  return out;
}

// A picture's row number is its place in this list, which IMAGEINDEX searches as well.
std::vector<DVKImage*> pagePictures(const DVKPage* page) {
  std::vector<DVKImage*> out;
  int32_t walked = 0;
  for (DVKImage* i = page ? page->images : nullptr; i && walked < kMaxWalk; i = i->nextImage, walked++) out.push_back(i);
  return out;
}

// Puts the fields that makeRowCurrent sets back to "no row", so that macros expanded after the
// table do not see its last row. Style and page may each be NULL.
void resetRow(InfoState* s, DVKStyle* style, DVKPage* page) {
  if (style) {
    style->currentColour = 0;
    style->currentFontIndex = -1;
  }
  s->genSetIndex = -1;
  if (page) {
    page->currentZoneBox = ZPRect{};
    page->currentParagraph = nullptr;
    page->currentPicture = nullptr;
  }
}

// Makes row i of the kind current.
void makeRowCurrent(DVKDoc* doc, DVKStyle* style, DVKPage* page, int kind, int32_t i) {
  // Each kind sets just the fields its template's macros read. The lists are built anew for each
  // call and the index is checked against them, so an index past the end leaves the fields as they
  // were, except for the colour, which becomes 0.
  switch (kind) {
    case kFontDef:
      style->currentFontIndex = i;
      break;
    case kColorDef: {
      const DVKDocStats* stats = statsGet(doc);
      style->currentColour = stats && i < stats->colourCount ? static_cast<uint32_t>(stats->colours[i]) : 0;
      break;
    }
    case kGalleyDef: {
      const auto galleys = pageGalleys(page);
      if (i < static_cast<int32_t>(galleys.size())) page->currentZoneBox = galleys[static_cast<size_t>(i)]->hdr.box;
      break;
    }
    case kPictureDef: {
      const auto pictures = pagePictures(page);
      if (i < static_cast<int32_t>(pictures.size())) {
        // The picture itself serves IMAGEINDEX; its box becomes the zone, as for a galley.
        page->currentPicture = pictures[static_cast<size_t>(i)];
        page->currentZoneBox = page->currentPicture->hdr.box;
      }
      break;
    }
    case kGenSetDef: {
      const auto settings = generalSettings(doc);
      // A general setting sets both colour and font, so the macros of the colour and font tables
      // work in its rows too.
      if (i < static_cast<int32_t>(settings.size())) {
        const DVKStyleXref& g = settings[static_cast<size_t>(i)];
        style->currentColour = static_cast<uint32_t>(g.colour);
        style->currentFontIndex = g.fontIndex;
      }
      break;
    }
    case kParaDef: {
      int32_t n = 0;
      const DVKParaStatList* list = dvkPageParaStats(page);
      // The paragraph is looked up by its own number, not by its representative, so a duplicate
      // can be made current as well.
      for (DVKParaStat* st = list ? list->first : nullptr; st && n < kMaxWalk; st = st->next, n++)
        if (st->own == i) {
          page->currentParagraph = st->para;
          page->currentZoneBox = linesGetBox(st->para);
          break;
        }
      break;
    }
    default:
      break;
  }
}

// ---- Paragraph statistics -------------------------------------------------------------------------

int doubleCheckDuplicates(InfoState* s, DVKPage* page, const ichar* paraDef, DVKDoc* doc, DVKStyle* style) {
  // Expands the paragraph template for each paragraph of the page and compares the texts.
  // Paragraphs with the same text get the lowest own number among them as representative: texts A,
  // B, A, B for paragraphs 0 to 3 give 0, 1, 0, 1. What counts as a duplicate thus depends on what
  // the template writes. Without a template each paragraph keeps representing itself.
  DVKParaStatList* list = dvkPageParaStats(page);
  if (!list || !paraDef || !*paraDef || !style) return 0;
  // IINDEX now writes the same "00" for each paragraph; with real numbers no two texts that use it
  // could be equal.
  s->showRowIndex = 0;
  const ZPRect savedZone = page->currentZoneBox;
  struct Pair {
    std::string text;
    DVKParaStat* stat;
  };
  std::vector<Pair> pairs;
  int rc = 0;
  int32_t n = 0;
  for (DVKParaStat* st = list->first; st && n < kMaxWalk && !rc; st = st->next, n++) {
    // The representative still equals the paragraph's own number at this point, since the groups
    // are only formed after the loop.
    makeRowCurrent(doc, style, page, kParaDef, st->representative);
    int64_t length = 0;
    ichar* text = expandMacroText(doc, dvkStyleGetOutputMap(style), paraDef, &length);
    if (!text) {
      rc = dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
      break;
    }
    char* utf8 = istrtoUTF8Alloc(text);
    free(text);
    if (!utf8) {
      rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      break;
    }
    pairs.push_back({utf8, st});
    free(utf8);
  }
  if (!rc) {
    // Sorting brings equal texts next to each other, so each group is one run from i to j. The
    // lowest number is still searched for explicitly, so the result does not depend on the order
    // within a run.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.text < b.text; });
    for (size_t i = 0; i < pairs.size();) {
      size_t j = i;
      int32_t first = pairs[i].stat->own;
      while (j < pairs.size() && pairs[j].text == pairs[i].text) first = std::min(first, pairs[j++].stat->own);
      for (size_t k = i; k < j; k++) pairs[k].stat->representative = first;
      i = j;
    }
  }
  // Also reached after a failed expansion, so the row fields and the IINDEX switch do not stay in
  // their checking state. Only the zone box gets its old value back; the current paragraph is left
  // NULL, and a caller that needs it must save it.
  resetRow(s, style, page);
  page->currentZoneBox = savedZone;
  s->showRowIndex = 1;
  return rc;
}

// Declared ahead because createParaStatList needs it, while its definition compares against
// infoMatch further down.
InfoState* stateOf(Runway* runway);

}  // namespace

// Builds the paragraph statistics of a page and hangs them on the page. *count is -1 after a
// failure and otherwise the number of paragraphs, duplicates included. The page must not be NULL;
// without a style the statistics are made but no duplicates are looked for.
int createParaStatList(Runway* runway, DVKPage* page, DVKStyle* style, int32_t* count) {
  if (count) *count = -1;
  if (!page) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "createParaStatList");
    return DVK_ERR_INVALID_ARG;
  }
  // Statistics already on the page are returned as they are, so the duplicates found with the
  // style of the first call stay in force for later calls.
  if (DVKParaStatList* built = dvkPageParaStats(page)) {
    if (count) *count = built->count;
    return 0;
  }
  // The page keeps its paragraph items newest first: the statistics count them as they were found.
  std::vector<DVKParaInfo*> paras;
  int32_t walked = 0;
  // Paragraph items without lines get no number, so the numbers run without gaps over the
  // paragraphs that have text lines.
  for (DVKParaInfo* p = page->paraInfos; p && walked < kMaxWalk; p = p->nextPara, walked++)
    if (p->lines) paras.push_back(p);
  std::reverse(paras.begin(), paras.end());
  // No list is hung on the page in this case. Callers may read the page's list only when the count
  // is above 0, as the row loop of INFOTABLE does.
  if (paras.empty()) {
    if (count) *count = 0;
    return 0;
  }
  auto* list = static_cast<DVKParaStatList*>(dvkCalloc(sizeof(DVKParaStatList), "ParaStat"));
  if (!list) {
    DVKERR(DVK_ERR_NO_MEMORY, zpGStrTr("createParaStatList: page %d."), page->pageIndex);
    return DVK_ERR_NO_MEMORY;
  }
  // link points at the field that takes the next record, first the list's head and then the last
  // record's next, so records are appended in order without walking the list.
  DVKParaStat** link = &list->first;
  for (size_t i = 0; i < paras.size(); i++) {
    auto* st = static_cast<DVKParaStat*>(dvkCalloc(sizeof(DVKParaStat), "ParaStat"));
    if (!st) {
      // The unfinished list is handed to the page first, because dvkPageFreeParaStats frees what
      // hangs on the page.
      page->infoTableEntries = list;
      dvkPageFreeParaStats(page);
      if (i == 0) DVKERR(DVK_ERR_NO_MEMORY, zpGStrTr("createParaStatList: page %d."), page->pageIndex);
      else DVKERR(DVK_ERR_NO_MEMORY, zpGStrTr("createParaStatList: stat %d, page %d."), static_cast<int>(i), page->pageIndex);
      return DVK_ERR_NO_MEMORY;
    }
    DVKLine* para = paras[i]->lines;
    // Each paragraph represents itself until doubleCheckDuplicates finds an equal one with a lower
    // number.
    st->own = st->representative = static_cast<int32_t>(i);
    st->leftIndent = paraIndentMeasure(para, DVK_INDENT_LEFT);
    st->rightIndent = paraIndentMeasure(para, DVK_INDENT_RIGHT);
    st->firstIndent = paraIndentMeasure(para, DVK_INDENT_FIRST);
    int32_t lines = 0;
    st->leading = paraGetLeading(para, &lines);
    float size = 0;
    paraGetMainFont(para, &size);
    // Leading as a percentage of the main font's size: 15 on a size of 12 gives 125. Without a
    // usable size the division is left out, which amounts to a size of 1.
    st->leadingPercent = size > 0 ? st->leading * 100 / size : st->leading * 100;
    st->pageNumber = page->pageIndex;
    st->para = para;
    *link = st;
    link = &st->next;
    list->count++;
  }
  // The list must be on the page before the duplicate check, which fetches it from there.
  page->infoTableEntries = list;
  InfoState* s = stateOf(runway);
  // The old value is kept because the call may come from INFOTABLE, where the flag is already set,
  // or from PARAINDEX, where it is not. It is set during the check so that IGIS macros are
  // accepted in the template and PARAINDEX is refused.
  const int32_t inside = s ? s->inside : 0;
  if (s) s->inside = 1;
  DVKDoc* doc = page->document;
  int rc = s && style && doc ? doubleCheckDuplicates(s, page, templateOf(style, kParaDef), doc, style) : 0;
  if (s) s->inside = inside;
  // Statistics whose duplicates could not be worked out are dropped, and *count stays -1.
  if (rc) {
    dvkPageFreeParaStats(page);
    return rc;
  }
  if (count) *count = list->count;
  return 0;
}

namespace {

// The state registered with a run context's engine, found through its INFOTABLE target.
int infoMatch(const ichar* name, void*) { return istrcmpc(name, "INFOTABLE") == 0; }

// The INFOTABLE target is recognised by the address of its match function. NULL means that the
// macros are not registered with this engine; createParaStatList then goes without the duplicate
// check.
InfoState* stateOf(Runway* runway) {
  Srep* engine = runwayGetSrep(runway);
  if (!engine) return nullptr;
  for (uint32_t i = 0; i < engine->targetCount; i++)
    if (engine->targets[i] && engine->targets[i]->match == infoMatch) return static_cast<InfoState*>(engine->targets[i]->user);
  return nullptr;
}

// Clears the flag on each way out of infoArgs, including the early error returns.
struct Inside {
  InfoState* s;
  explicit Inside(InfoState* state) : s(state) { s->inside = 1; }
  ~Inside() { s->inside = 0; }
};

// Works in three steps: the word in the argument picks the kind, the kind gives the template and
// the number of rows, and the loop makes each row current and expands the template for it. The
// rows are collected first and written in one piece, so a failing row leaves no partial table in
// the output.
int infoArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  auto* s = static_cast<InfoState*>(user);
  Inside inside(s);
  if (argc > 1) return macroFail(DVK_ERR_TOO_MANY_ARGS, "Too many arguments for INFOTABLE macro");
  Runway* runway = s->runway;
  DVKStyle* style = runwayGetStyle(runway);
  if (!style) return macroFail(DVK_ERR_NOT_IN_SCOPE, "No Active style. INFOTABLE cannot operate.");
  if (int rc = macrosRequireDoc(runway, "INFOTABLE")) return rc;
  DVKDoc* doc = runwayGetDoc(runway);
  static const struct {
    const char* word;
    int kind;
  } kWords[] = {{"FontDef", kFontDef}, {"ColorDef", kColorDef}, {"GalleyDef", kGalleyDef},
                {"PictureDef", kPictureDef}, {"ParaDef", kParaDef}, {"GenSetDef", kGenSetDef}};
  int kind = 0;
  for (const auto& w : kWords)
    if (istrcmpc(argv[0], w.word) == 0) kind = w.kind;
  if (!kind) return macroFail(DVK_ERR_INVALID_ARG, "INFOTABLE", false);
  DVKPage* page = currentPage(runway);
  // Galleys, pictures and paragraphs belong to the current page; fonts, colours and general
  // settings belong to the document and can be listed without one.
  const bool pageLevel = kind == kGalleyDef || kind == kPictureDef || kind == kParaDef;
  if (pageLevel && !page) return macroFail(DVK_ERR_NOT_IN_SCOPE, "INFOTABLE out of Scope, No pages");
  const ichar* row = templateOf(style, kind);
  if (!row || !*row) return 0;
  int32_t rows = 0;
  const DVKDocStats* stats = statsGet(doc);
  switch (kind) {
    case kFontDef: rows = stats ? stats->fontCount : 0; break;
    case kColorDef: rows = stats ? stats->colourCount : 0; break;
    case kGenSetDef: rows = static_cast<int32_t>(generalSettings(doc).size()); break;
    case kGalleyDef: rows = static_cast<int32_t>(pageGalleys(page).size()); break;
    case kPictureDef: rows = static_cast<int32_t>(pagePictures(page).size()); break;
    case kParaDef:
      // The count includes duplicates, which the row loop passes over.
      if (int rc = createParaStatList(runway, page, style, &rows)) return rc;
      break;
    default: break;
  }
  std::u16string collected;
  // Expanding a template may change the document's current page and the run context's style, so
  // both are put back after each row, before its result is looked at.
  const int32_t savedPage = doc->currentPage;
  int rc = 0;
  for (int32_t i = 0; i < rows && !rc; i++) {
    if (kind == kParaDef) {
      const DVKParaStat* st = nullptr;
      int32_t n = 0;
      // The list exists here: rows is above 0 for paragraphs only when createParaStatList has hung
      // one on the page.
      for (st = dvkPageParaStats(page)->first; st && st->own != i && n < kMaxWalk; st = st->next, n++) {
      }
      // With representatives 0, 1, 0, 3 the rows 0, 1 and 3 are written, and the IINDEX of the
      // last is 3, not 2.
      if (!st || st->representative != st->own) continue;
    }
    s->rowIndex = i;
    makeRowCurrent(doc, style, page, kind, i);
    // Set for this kind alone; in other tables it stays -1, and the IGIS tests then do not hold.
    if (kind == kGenSetDef) s->genSetIndex = i;
    int64_t length = 0;
    ichar* text = pageLevel ? expandMacroText(doc, dvkStyleGetOutputMap(style), row, &length)
                            : dvkDocExpandMacrosIStr(doc, style, row, &length);
    doc->currentPage = savedPage;
    runwaySetStyle(runway, style);
    if (!text) {
      // Copied before the new error is recorded, which may replace the message.
      const std::string why = dvkErrorGetMessage() ? dvkErrorGetMessage() : "";
      DVKERR(DVK_ERR_PARSING, zpGStrTr("INFOTABLE expansion failed, row %d of %d: %s"), i, rows, why.c_str());
      rc = DVK_ERR_PARSING;
      break;
    }
    // An empty row of a page's table leaves no line behind, while a document's table keeps a blank
    // line for it.
    if (!pageLevel || length > 0) {
      collected.append(text, static_cast<size_t>(length));
      collected += u'\n';
    }
    free(text);
  }
  // Runs for a failed table too, before the error is returned.
  resetRow(s, style, page);
  if (rc) return rc;
  return macroWrite(pos, end, collected.c_str(), collected.size(), static_cast<int64_t>(collected.size()) + 1);
}

int iindexMatch(const ichar* name, void*) { return istrcmpc(name, "IINDEX") == 0; }
int iindexPlain(ichar** pos, ichar* end, void* user) {
  auto* s = static_cast<InfoState*>(user);
  if (!s->showRowIndex) return writeC(pos, end, "00", "IINDEX");
  return writeNumber(pos, end, s->rowIndex, "IINDEX");
}
// Adds the argument to the row number, so an argument of 1 makes the numbers start at 1. The
// duplicate check does not advance rowIndex, so this form gives the same number for each paragraph
// there and needs no "00".
int iindexArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  auto* s = static_cast<InfoState*>(user);
  if (argc > 1) return macroFail(DVK_ERR_TOO_MANY_ARGS, "IINDEX", false);
  return writeNumber(pos, end, static_cast<long long>(macroArgInt(argv[0], 19)) + s->rowIndex, "IINDEX");
}

// Both names lead to the same target and write the same value.
int fontIndexMatch(const ichar* name, void*) {
  return istrcmpc(name, "FONTINDEX") == 0 || istrcmpc(name, "FONTBASEINDEX") == 0;
}
// Writes -1 when there is no style or no current font row.
int fontIndexPlain(ichar** pos, ichar* end, void* user) {
  const DVKStyle* style = runwayGetStyle(static_cast<InfoState*>(user)->runway);
  return writeNumber(pos, end, style ? style->currentFontIndex : -1);
}
// The offset is added to the same value, so with no current font an argument of 1 gives 0.
int fontIndexArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  if (argc > 1) return macroFail(DVK_ERR_TOO_MANY_ARGS, "Too many arguments for FONTINDEX macro");
  const DVKStyle* style = runwayGetStyle(static_cast<InfoState*>(user)->runway);
  return writeNumber(pos, end, static_cast<long long>(style ? style->currentFontIndex : -1) + macroArgInt(argv[0], 19));
}

int genSetMatch(const ichar* name, void*) { return istrcmpc(name, "GENSETINDEX") == 0; }
int genSetPlain(ichar** pos, ichar* end, void* user) {
  return writeNumber(pos, end, static_cast<InfoState*>(user)->genSetIndex);
}

constexpr const char* kIgisNames[] = {"IGISBOLD", "IGISITALIC", "IGISMONOSPC", "IGISBASECOL", "IGISSUPSCR", "IGISSUBSCR"};
// One target serves six names. Matching has a side effect: it records which name was found, as its
// place in kIgisNames, and igisArgs relies on that record.
int igisMatch(const ichar* name, void* user) {
  for (int i = 0; i < 6; i++)
    if (istrcmpc(name, kIgisNames[i]) == 0) {
      static_cast<InfoState*>(user)->igisTest = i;
      return 1;
    }
  return 0;
}
// Writes the first argument when the test holds and the second when it does not. With one argument
// a failed test writes nothing, and a first argument of "*" writes nothing when the test holds.
int igisArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  auto* s = static_cast<InfoState*>(user);
  if (argc > 2) return macroFail(DVK_ERR_TOO_MANY_ARGS, "IGIS.... macro", false);
  if (!s->inside) return macroFail(DVK_ERR_NOT_IN_SCOPE, "IGIS... macro", false);
  // The attributes of the current row's general setting (none outside a GenSetDef table).
  bool holds = false;
  const auto settings = generalSettings(runwayGetDoc(s->runway));
  if (s->genSetIndex >= 0 && s->genSetIndex < static_cast<int32_t>(settings.size())) {
    const DVKStyleXref& g = settings[static_cast<size_t>(s->genSetIndex)];
    // The places match kIgisNames and must be changed together with it. Flags of 0x12 contain 0x2
    // and 0x10, so IGISITALIC and IGISMONOSPC hold and IGISBOLD does not. The fourth place is a
    // filler: IGISBASECOL compares the colour with 0 instead.
    static constexpr int32_t kBits[] = {0x1, 0x2, 0x10, 0, 0x20, 0x40};
    holds = s->igisTest == 3 ? g.colour == 0 : s->igisTest >= 0 && s->igisTest < 6 && (g.flags & kBits[s->igisTest]) != 0;
  }
  const ichar* text = holds ? argv[0] : argc >= 2 ? argv[1] : nullptr;
  if (!text || (holds && istrcmpc(text, "*") == 0)) return 0;
  const size_t length = istrlen(text);
  return macroWrite(pos, end, text, length, static_cast<int64_t>(length) + 1);
}

int galleyIndexMatch(const ichar* name, void*) { return istrcmpc(name, "GALLEYINDEX") == 0; }
// Finds the current galley by comparing boxes with the page's current zone, so it also works
// outside INFOTABLE when the zone is a galley's box. Of two galleys with equal boxes the first is
// reported.
int galleyIndex(InfoState* s, int32_t* index, int32_t* count) {
  DVKPage* page = currentPage(s->runway);
  if (!page) return macroFail(DVK_ERR_NOT_IN_SCOPE, "GALLEYINDEX out of scope, no active Page");
  const auto galleys = pageGalleys(page);
  *count = static_cast<int32_t>(galleys.size());
  for (size_t i = 0; i < galleys.size(); i++) {
    ZPRect a = galleys[i]->hdr.box, b = page->currentZoneBox;
    if (dvkRectEqual(&a, &b)) {
      *index = static_cast<int32_t>(i);
      return 0;
    }
  }
  return macroFail(DVK_ERR_DOES_NOT_EXIST, "GALLEYINDEX currently referenced object not a galley");
}
int galleyIndexPlain(ichar** pos, ichar* end, void* user) {
  auto* s = static_cast<InfoState*>(user);
  if (int rc = macrosRequirePage(s->runway, "GALLEYINDEX")) return rc;
  int32_t index = 0, count = 0;
  if (int rc = galleyIndex(s, &index, &count)) return rc;
  return writeNumber(pos, end, index);
}
int galleyIndexArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  auto* s = static_cast<InfoState*>(user);
  if (argc > 1) return macroFail(DVK_ERR_TOO_MANY_ARGS, "Too many arguments for GALLEYINDEX macro");
  double offset = 0;
  if (!macroArgReal(argv[0], 64, &offset)) return macroFail(DVK_ERR_SYNTAX, "Invalid offset for GALLEYINDEX macro");
  int32_t index = 0, count = 0;
  if (int rc = galleyIndex(s, &index, &count)) return rc;
  // The fraction is dropped: index 2 with offset 1.5 gives 3. A result equal to the count is let
  // through, so that an offset of 1 can number galleys from 1; with four galleys index 3 gives 4
  // for offset 1 but 0 for offset 2.
  const double v = std::trunc(index + offset);
  return writeNumber(pos, end, v < 0 || v > count ? 0 : static_cast<long long>(v));
}

int imageIndexMatch(const ichar* name, void*) { return istrcmpc(name, "IMAGEINDEX") == 0; }
int imageIndexPlain(ichar** pos, ichar* end, void* user) {
  auto* s = static_cast<InfoState*>(user);
  if (int rc = macrosRequirePage(s->runway, "IMAGEINDEX")) return rc;
  DVKPage* page = currentPage(s->runway);
  const DVKImage* current = page ? page->currentPicture : nullptr;
  const auto pictures = pagePictures(page);
  // Pictures are compared by their number, not by address. Without a current picture the loop does
  // not run and the call ends in the error below.
  for (size_t i = 0; current && i < pictures.size(); i++)
    if (pictures[i]->pictureNumber == current->pictureNumber) return writeNumber(pos, end, static_cast<long long>(i));
  return macroFail(DVK_ERR_DOES_NOT_EXIST, "IMAGEINDEX of currently referenced object is not a Picture, can't find the image.");
}

int paraIndexMatch(const ichar* name, void*) { return istrcmpc(name, "PARAINDEX") == 0; }
int paraIndexPlain(ichar** pos, ichar* end, void* user) {
  auto* s = static_cast<InfoState*>(user);
  if (int rc = macrosRequirePage(s->runway, "PARAINDEX")) return rc;
  // The statistics may be under construction at this point, with representatives not yet settled.
  if (s->inside) return macroFail(DVK_ERR_NOT_IN_SCOPE, "PARAINDEX must not be called as part of an argument in INFOTABLE.");
  DVKPage* page = currentPage(s->runway);
  if (!page || !page->currentParagraph) return writeNumber(pos, end, 0);
  int32_t count = 0;
  // Building the statistics walks through the paragraphs and resets the current one, so the zone
  // and the paragraph are saved here and put back even when the building fails.
  const ZPRect zone = page->currentZoneBox;
  void* paragraph = page->currentParagraph;
  DVKStyle* style = runwayGetStyle(s->runway);
  int rc = createParaStatList(s->runway, page, style, &count);
  page->currentZoneBox = zone;
  page->currentParagraph = paragraph;
  if (rc) return macroFail(DVK_ERR_CREATE_FAILED, "PARAINDEX", false);
  const DVKParaStat* st = dvkPageParaStatFor(page, static_cast<const DVKLine*>(paragraph));
  // The representative is written, so that a duplicate paragraph refers to the row INFOTABLE
  // writes for its group. A paragraph without statistics gives 0.
  return writeNumber(pos, end, st ? st->representative : 0);
}

}  // namespace

// Registers INFOTABLE first and then the macros used in its rows, all sharing one state. stateOf
// depends on the INFOTABLE target carrying that state as its user data.
int registerInfoTableMacros(Runway* runway) {
  Srep* engine = runwayGetSrep(runway);
  if (!engine) return macroFail(DVK_ERR_INVALID_ARG, "registerInfoTableMacros", false);
  auto* state = static_cast<InfoState*>(calloc(1, sizeof(InfoState)));
  if (!state) return macroFail(DVK_ERR_NO_MEMORY, "INFOTABLE", false);
  *state = InfoState{runway, 0, 0, 1, -1, -1};
  DVKMacroTarget* info = CreatTarget(infoMatch, nullptr, infoArgs, state);
  if (!info) {
    free(state);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  // The rows were expanded through the output map already.
  info->buffered = 0;
  srepTargetSetFreeUserData(info, nullptr);
  // The engine has not taken the target when this fails, so both the state and the target are
  // freed here.
  if (int rc = srepAddTarget(engine, info)) {
    free(state);
    free(info);
    return rc;
  }
  struct Entry {
    DVKMacroMatchFn match;
    DVKMacroPlainFn plain;
    DVKMacroArgsFn args;
  };
  // A null entry means that the macro has no such form: IMAGEINDEX, PARAINDEX and GENSETINDEX take
  // no arguments, and the IGIS macros need them.
  const Entry entries[] = {
      {galleyIndexMatch, galleyIndexPlain, galleyIndexArgs}, {imageIndexMatch, imageIndexPlain, nullptr},
      {paraIndexMatch, paraIndexPlain, nullptr},             {igisMatch, nullptr, igisArgs},
      {genSetMatch, genSetPlain, nullptr},                   {fontIndexMatch, fontIndexPlain, fontIndexArgs},
      {iindexMatch, iindexPlain, iindexArgs},
  };
  // On failure the state is not freed, because the INFOTABLE target already in the engine still
  // points at it.
  for (const Entry& e : entries)
    if (int rc = macroAddTarget(engine, e.match, e.plain, e.args, state, 0)) return rc;
  return 0;
}
