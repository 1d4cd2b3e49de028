#include "analysis/dvkanalyse.h"

#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "analysis/dvkcaptions.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvkgalleychain.h"
#include "analysis/dvkgalleyclass.h"
#include "analysis/dvkillus.h"
#include "analysis/dvklinecont.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkparabreaks.h"
#include "analysis/dvkparajoin.h"
#include "analysis/dvkparastats.h"
#include "analysis/dvkrtl.h"
#include "analysis/dvkstory.h"
#include "analysis/dvkstorybits.h"
#include "analysis/dvktableanalysis.h"
#include "analysis/dvktablefind.h"
#include "analysis/dvktablemodel.h"
#include "analysis/dvktextscan.h"
#include "analysis/dvkwords.h"
#include "analysis/dvkzones.h"
#include "analysis/dvkgalleyentity.h"
#include "analysis/pending_driver.h"
#include "annots/dvkannot.h"
#include "analysis/dvkentity.h"
#include "document/dvkdoc.h"
#include "document/zppage.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "fonts/zpfont.h"
#include "runtime/quad.h"
#include "runtime/range.h"
#include "runtime/jsontext.h"

void analyseClear(DVKPage* page, int withWords) {
  if (!page) return;
  if (withWords) wordsFree(page);
  // The ruling lines live in the text pool; without the words they go too, and either way they
  // are found again by the next analysis.
  page->rules = nullptr;
  analyseFreeResults(page);
  page->paraInfoCount = 0;
  page->analysed = 0;
  page->currentParagraph = nullptr;
}

void analyseFreeResults(DVKPage* page) {
  if (!page) return;
  galleyInfoClear(page->galleyInfo);
  // The paragraph statistics point at the paragraphs that go here.
  dvkPageFreeParaStats(page);
  dvkPageFreeParaInfo(page);
  storiesFree(page);
  zoneFreeAll(page);
  zoneFreeSynthetic(page);
  dvkPageFreeTables(page);
  analyseFreeTableStructs(page);
  picturesFree(page);
  illusBoxesFree(page);
  free(page->extraItems);
  page->extraItems = nullptr;
  page->extraItemCount = 0;
  if (page->fragments) memset(page->fragments, 0, DVK_PAGE_FRAGMENT_BYTES);
  page->fragmentCount = 0;
  // The line builder starts again from an empty chain.
  page->firstLine = nullptr;
  page->lastLine = nullptr;
  page->currentLine = page->dummyLine;
}

void analyseFreeTableStructs(DVKPage* page) {
  if (!page) return;
  while (DVKPageTable* table = page->tableStructs) {
    page->tableStructs = table->next;
    pageTableFree(table);
  }
}


// ---- The driver ----------------------------------------------------------------------------

namespace {

int stepsRun(DVKPage* page) { return analysePageSteps(page); }

constexpr DVKAnalyseSteps kDefaultSteps = {statsGatherPage, wordlistBuild, stepsRun, hebrewReorderWords,
                                           pageSortBoxWords, pageReverseRtlRuns};
thread_local DVKAnalyseSteps tlSteps = kDefaultSteps;
// The page whose statistics are being gathered on this thread.
thread_local DVKPage* tlGathering = nullptr;

DVKDoc* docOf(const DVKPage* page) { return page ? page->document : nullptr; }
Runway* runwayOf(const DVKPage* page) {
  DVKDoc* doc = docOf(page);
  return doc ? doc->runway : nullptr;
}
DVKProgress* progressOf(const DVKPage* page) { return runwayGetProgress(runwayOf(page)); }
uint32_t featuresOf(const DVKPage* page) {
  DVKDoc* doc = docOf(page);
  return doc ? doc->features : 0;
}
int32_t pageCountOf(const DVKPage* page) {
  DVKDoc* doc = docOf(page);
  return doc ? static_cast<int32_t>(doc->pageCount) : 0;
}

// The recorded code of a failed step, never 0. A step that fails without recording still fails,
// and the caller is told why: the code is recorded with a message of its own.
int failed(int rc) {
  int code = dvkErrorGetCode();
  if (code) return code;
  code = rc ? rc : DVK_ERR_INTERNAL;
  DVKERR(code, "%s: %s", zpGStrTr("Page analysis step failed"), dvkErrorCodeText(code));
  return code;
}

// The entity of name in the page's run context; none when the table does not hold it.
int32_t entityOf(const DVKPage* page, const char* name) {
  int32_t id = runwayFindEntity(runwayOf(page), name);
  return id < 0 ? DVK_ENTITY_NONE : id;
}

// Reports amount of progress; a cancellation fails the step with 31.
int progressStep(DVKPage* page, float amount) {
  DVKProgress* progress = progressOf(page);
  if (dvkProgressStep(progress, amount)) {
    dvkProgressCancelled(progress);
    if (dvkErrorGetCode() == 0) DVKERR(DVK_ERR_CANCEL, "%s", zpGStrTr("User cancelled operation"));
    return DVK_ERR_CANCEL;
  }
  return 0;
}

// The crop box as the analysis sees it: through the page's quad space, flipped or not.
void takePageBox(DVKPage* page) {
  page->pageBox = page->pageCropBox;
  if (page->quadSpace) dvkQuadSpaceMapRect(page->quadSpace, &page->pageBox);
  if (page->pageBox.top == 0 && page->pageBox.bottom == 0 && page->pageBox.left == 0 &&
      page->pageBox.right == 0) {
    page->pageBox = page->cropBox;
  }
}

// analyseReorder with the status of the stage's own step.
int32_t reorderStage(DVKPage* page, int32_t stage, int* status) {
  DVKProgress* progress = progressOf(page);
  *status = 0;
  switch (stage) {
    case DVK_RTL_STAGE_NONE: {
      page->rescan = 1;
      dvkProgressMessage(progress, 1, "%s", zpGStrTr("Re-ordering words"));
      DVKQuadSpace* space = page->quadSpace;
      // A page analysed again keeps its flip: flipping twice would mirror it back.
      if (space && space->quadMapper != dvkQuadMapFlip) {
        space->innerQuadMapper = space->quadMapper;
        space->quadMapper = dvkQuadMapFlip;
      }
      takePageBox(page);
      if (int rc = tlSteps.reorderWords(page)) *status = failed(rc);
      return DVK_RTL_STAGE_REORDERED;
    }
    case DVK_RTL_STAGE_REORDERED:
      if (!page->threadFlag) {
        dvkProgressMessage(progress, 1, "%s", zpGStrTr("Re-sorting columns"));
        if (int rc = tlSteps.sortBoxWords(page)) *status = failed(rc);
        page->rescan = 1;
        return DVK_RTL_STAGE_DONE;
      }
      [[fallthrough]];
    case DVK_RTL_STAGE_DONE:
      dvkProgressMessage(progress, 1, "%s", zpGStrTr("Adjusting Latin words"));
      if (int rc = tlSteps.reverseRtlRuns(page)) *status = failed(rc);
      return DVK_RTL_STAGE_DONE;
    default:
      return stage;
  }
}

}  // namespace

void analyseSetSteps(const DVKAnalyseSteps* steps) {
  tlSteps = steps ? *steps : kDefaultSteps;
  if (!tlSteps.gatherStats) tlSteps.gatherStats = kDefaultSteps.gatherStats;
  if (!tlSteps.buildWords) tlSteps.buildWords = kDefaultSteps.buildWords;
  if (!tlSteps.runSteps) tlSteps.runSteps = kDefaultSteps.runSteps;
  if (!tlSteps.reorderWords) tlSteps.reorderWords = kDefaultSteps.reorderWords;
  if (!tlSteps.sortBoxWords) tlSteps.sortBoxWords = kDefaultSteps.sortBoxWords;
  if (!tlSteps.reverseRtlRuns) tlSteps.reverseRtlRuns = kDefaultSteps.reverseRtlRuns;
}

int analysePage(DVKPage* page) {
  if (!page) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  if (dvkPageIsAnalysed(page)) {
    int rc = identifyGalleyChains(page);
    galleyClearMarks(page);
    return rc ? failed(rc) : 0;
  }
  DVKDoc* doc = docOf(page);
  if (doc && dvkDocGetPageStat(doc, page->pageIndex) == 0 && tlGathering != page) {
    // The statistics run before the analysis; their failure is the page's failure, never a
    // success with nothing analysed. Gathering may analyse the page itself: that inner analysis
    // goes without statistics rather than round again.
    DVKPage* outer = tlGathering;
    tlGathering = page;
    int rc = tlSteps.gatherStats(doc, page->pageIndex);
    tlGathering = outer;
    if (rc) return failed(rc);
    if (page->analysed) return 0;  // the gathering's own analysis stands
  }
  // Statistics gathered before this page object was made counted its words all the same.
  if (doc && dvkDocGetPageStat(doc, page->pageIndex)) page->statsGathered = 1;
  if (doc) statsReorder(doc);

  DVKProgress* progress = progressOf(page);
  float doneBefore = dvkProgressGetDone(progress);
  dvkProgressMessage(progress, 1, zpGStrTr("Analysing page %d"), page->pageIndex + 1);

  const bool hebrew = (featuresOf(page) & DVK_FEATURE_HEBREW) != 0;
  if (!(page->quadSpace && page->quadSpace->quadMapper == dvkQuadMapFlip)) takePageBox(page);
  int32_t stage = DVK_RTL_STAGE_NONE;
  int result = 0;
  for (int32_t run = 1;; run++) {
    if (!(hebrew && stage > DVK_RTL_STAGE_NONE)) {
      if (int rc = tlSteps.buildWords(page, 0)) {
        result = failed(rc);
        page->rescan = 0;
        break;
      }
    }
    dvkErrorClear();
    result = tlSteps.runSteps(page);
    if (result) result = failed(result);
    if (hebrew) {
      int status = 0;
      stage = reorderStage(page, stage, &status);
      if (status && result == 0) result = status;
    }
    if (result != 0) {
      // A failed run is not repeated, whatever it asked for.
      page->rescan = 0;
      break;
    }
    if (!page->rescan || run >= DVK_ANALYSE_MAX_RUNS) {
      // A page whose repairs keep asking for more keeps the results of its last complete run.
      page->rescan = 0;
      page->analysed = 1;
      analyseParaBoxes(page);
      outputForgetPosition();
      break;
    }
    dvkProgressSetDone(progress, doneBefore);
    page->rescan = 0;
    page->nextItem = 0;
    analyseClear(page, hebrew ? 0 : 1);
    if (doc) statsReorder(doc);
  }
  if (page->corePage) page->analysedEditCount = static_cast<int32_t>(zpPageGetEditCount(page->corePage));
  return result;
}

int32_t analyseReorder(DVKPage* page, int32_t stage) {
  if (!page) return stage;
  int status = 0;
  return reorderStage(page, stage, &status);
}

namespace {

// A page with tables has its paragraphs take their zones as they are made, whatever the document's
// option says: a cell's paragraph then never joins the galley above the table, and the table owns
// its words. The option is the document's, so it comes back when the steps end.
class TableZoneAssign {
 public:
  explicit TableZoneAssign(DVKPage* page) {
    DVKDoc* doc = docOf(page);
    stats_ = doc && page->tableStructs ? doc->stats : nullptr;
    if (!stats_) return;
    saved_ = stats_->zoneAssign;
    stats_->zoneAssign = 1;
  }
  ~TableZoneAssign() {
    if (stats_) stats_->zoneAssign = saved_;
  }
  TableZoneAssign(const TableZoneAssign&) = delete;
  TableZoneAssign& operator=(const TableZoneAssign&) = delete;

 private:
  DVKDocStats* stats_ = nullptr;
  int32_t saved_ = 0;
};

}  // namespace

int analysePageSteps(DVKPage* page) {
  if (!page) return DVK_ERR_INVALID_ARG;
  float share = page->progressAmount;
  page->progressAmount = share / 2;
  float step = share / 4;
  int rc = 0;
  if ((rc = analyseTableBoxes(page, step))) return failed(rc);
  if ((rc = tableFindOnPage(page, 0))) return failed(rc);
  TableZoneAssign zoneAssign(page);
  if ((rc = zoneAdd(page, &page->pageBox, 0, 0))) return failed(rc);
  if ((rc = analyseZoneBoxes(page))) return failed(rc);
  if ((rc = illusScanPage(page))) return failed(rc);
  illusDropSharedSegments(page);
  if ((rc = progressStep(page, step))) return rc;
  if (page->threadFlag && (rc = dvkPageAddArticleZones(page))) return failed(rc);
  if ((rc = zoneAddSynthetics(page))) return failed(rc);
  DVKDoc* doc = docOf(page);
  if (doc && (doc->analysisFlags & 1) && (rc = dvkPageAddUserZones(page))) return failed(rc);
  page->nextItem = 0;
  if ((rc = picScanImages(page))) {
    rc = failed(rc);
    analyseClear(page, 1);
    return rc;
  }
  if ((rc = zonePruneCut(page))) return failed(rc);
  if ((rc = picturesDropCovered(page))) return failed(rc);
  if ((rc = picturesDropDead(page))) return failed(rc);
  if ((rc = picturesSort(page))) return failed(rc);
  if ((rc = zonePruneForImages(page))) return failed(rc);
  if ((rc = textScanWords(page, step))) return failed(rc);
  if ((rc = analyseGalleys(page))) return failed(rc);
  return progressStep(page, step);
}

int analyseGalleys(DVKPage* page) {
  if (!page) return DVK_ERR_INVALID_ARG;
  const uint32_t features = featuresOf(page);
  const bool articles = (features & DVK_FEATURE_ARTICLE_SORTING) != 0;
  const bool captions = (features & DVK_FEATURE_CAPTIONS) != 0;
  const bool shatter = (features & DVK_FEATURE_SHATTER_DOCUMENT) != 0;
  GalleyInfo* info = page->galleyInfo;
  int rc = 0;

  // 1-3: the chain still under construction becomes the last paragraph item and joins a galley.
  DVKParaInfo* last = nullptr;
  if (page->firstLine) {
    if ((rc = lineChainSplitFar(page))) return failed(rc);
    if (page->firstLine) {
      last = dvkPageAddParaInfo(page, page->firstLine);
      if (!last) return failed(DVK_ERR_NO_MEMORY);
    }
  }
  if ((rc = lineBuilderReset(page))) return failed(rc);
  if (!page->paraInfos) return 0;
  if (last) {
    // The scan makes the galley store at its first finished paragraph; a page whose text is all
    // one chain reaches here without one.
    if (!info) {
      if ((rc = ginfoCreate(page))) return failed(rc);
      info = page->galleyInfo;
    }
    if (info->count > 0 && isPartOfGalley(info, last)) rc = galleyAppendPara(info, last);
    else rc = galleyNewFromPara(page, info, last);
    if (rc) return failed(rc);
  }

  // Galleys and pictures made so far take the entity of their kind.
  if (info && info->galleys) {
    for (int32_t i = 0; i < info->count; i++) ditemTakeEntity(info->galleys[i] ? &info->galleys[i]->hdr : nullptr);
  }
  int32_t pictures = 0;
  for (DVKImage* image = page->images; image && pictures < INT32_MAX; image = image->nextImage, pictures++)
    ditemTakeEntity(&image->hdr);

  // 4-8.
  if ((rc = zonePruneSparse(page)) || (rc = zoneTagParas(page)) || (rc = zoneTagGalleys(page)) ||
      (rc = zoneTagTables(page)))
    return failed(rc);
  if ((rc = pageApplyOrderBoxes(page)) || (rc = classifySplitAtObstacles(page))) return failed(rc);
  if (!shatter && (rc = lineAbsorbDropCaps(page))) return failed(rc);
  if ((rc = overlapPlaceFragments(page))) return failed(rc);
  if ((rc = galleysAssignEntities(page)) || (rc = dvkLinkMarkHeadingLines(page)) ||
      (rc = classifyBreakOuts(entityOf(page, "BreakOut"), page)) || (rc = galleyJoinSqueezed(page)) ||
      (rc = identifyGalleyChains(page)) || (rc = zoneTagImages(page)))
    return failed(rc);

  // 9-14.
  if (captions && (rc = captionFindCandidates(page))) return failed(rc);
  analyseTextArea(page);
  if (articles) {
    if ((rc = classifyBylines(entityOf(page, "Byline"), page)) || (rc = pageFindHeadlines(page)) ||
        (rc = galleyLinkNeighbours(info)) || (rc = galleyLinkColumns(info)) || (rc = identifyGalleyChains(page)) ||
        (rc = storiesBuild(page)) || (rc = identifyGalleyChains(page)) ||
        (rc = classifyHeadlines(entityOf(page, "Headline"), page)))
      return failed(rc);
  } else if ((rc = pageMarkHeadlineGalleys(entityOf(page, "Headline"), page))) {
    return failed(rc);
  }
  if (captions && ((rc = captionAssign(page)) || (rc = classifyCaptions(page)) || (rc = captionReassignOrphans(page))))
    return failed(rc);
  if ((rc = storiesAttachEntityGalleys(page))) return failed(rc);
  if (articles && ((rc = storiesAttachPictures(page)) || (rc = pageSplitBylines(page)) ||
                   (rc = storiesHouseStrayPictures(page))))
    return failed(rc);
  if ((rc = identifyGalleyChains(page))) return failed(rc);

  // 15.
  if (articles && (rc = pageAnalysisConfidence(page))) return failed(rc);
  if (!shatter) {
    Runway* runway = runwayOf(page);
    const bool threadExport = runway && runway->threadMode;
    if (!threadExport && !articles && !(features & DVK_FEATURE_LAYOUT) && (rc = dvkPageGatherThreadBeads(page)))
      return failed(rc);
    if (!articles && !threadExport && (rc = galleyChainColumns(page))) return failed(rc);
    if ((rc = galleyLinkNeighbours(info)) || (rc = identifyGalleyChains(page))) return failed(rc);
    rc = zpGetBidi() ? paraBidiBreaks(page) : paraUndoFalseIndents(page);
    if (rc || (rc = paraJoinCentred(page)) || (rc = paraJoinFlushRight(page)) || (rc = paraMarkListItems(page)) ||
        (rc = paraJoinSplitLines(page)) || (rc = paraShortLineBreaks(page)) || (rc = paraSplitAtBreaks(page)) ||
        (rc = paraJoinHanging(page)))
      return failed(rc);
    if ((features & DVK_FEATURE_SPEECHMARKS) && (rc = paraBreakAtSpeech(page))) return failed(rc);
    if ((rc = galleyChainSetParaBreaks(page)) || (rc = pageMarkFootnotes(page)) || (rc = lineSpacingRelax(page)))
      return failed(rc);
    if (zpGetDetectTables()) {
      int broken = lineFindBrokenLists(page);
      if (broken < 0) return failed(-broken);
      if (broken > 0) page->rescan = 1;
    }
  }
  // 16-17.
  if (page->rescan) return 0;
  galleyClearMarks(page);
  if ((features & 0x20000) && (rc = dvkPageMakeBookmarks(page))) return failed(rc);
  return 0;
}

void analyseParaBoxes(DVKPage* page) {
  if (!page) return;
  int64_t guard = 0;
  for (DVKParaInfo* para = page->paraInfos; para && guard < INT32_MAX; para = para->nextPara, guard++) {
    para->hdr.box = linesGetBox(para->lines);
  }
}

void analyseTextArea(DVKPage* page) {
  if (!page) return;
  GalleyInfo* info = page->galleyInfo;
  if (!info || info->count <= 0 || !info->galleys) {
    page->textArea = page->pageBox;
    return;
  }
  ZPRect area = info->galleys[0]->hdr.box;
  for (int32_t i = 1; i < info->count; i++) {
    const DVKGalley* galley = info->galleys[i];
    if (!galley || galleyLineCount(galley) <= 1) continue;
    dvkRectUnion(&area, &area, &galley->hdr.box);
  }
  page->textArea = area;
}

int analyseZoneBoxes(DVKPage* page) {
  DVKDoc* doc = docOf(page);
  if (!doc) return 0;
  DVKAnnot* first = nullptr;
  DVKAnnot* from = doc->itemList;
  ZPRect box{};
  // Each hit moves the search past it, so the walk ends with the list; the count bound guards a
  // list that a damaged link turned into a loop.
  for (int32_t guard = 0; guard < 1000000; guard++) {
    DVKAnnot* found = dvkAnnotListFind(from, DVK_ANNOT_KIND_ZONE_BOX, page->pageIndex, pageCountOf(page), &box, nullptr);
    if (!found || found == first) break;
    if (!first) first = found;
    ZPRect mapped = box;
    if (page->quadSpace) dvkQuadSpaceMapRect(page->quadSpace, &mapped);
    if (int rc = zoneAdd(page, &mapped, -1, DVK_ZONE_PREFERRED | DVK_ZONE_KEPT)) return failed(rc);
    from = dvkAnnotGetNext(found);
  }
  return 0;
}

int analyseTableBoxes(DVKPage* page, float share) {
  if (!page) return 0;
  int32_t boxes = dvkPageCountTableBoxes(page);
  if (boxes < 0) return failed(DVK_ERR_INVALID_ARG);
  if (boxes == 0) return progressStep(page, share);
  DVKDoc* doc = docOf(page);
  DVKAnnot* from = doc ? doc->itemList : nullptr;
  DVKAnnot* first = nullptr;
  ZPRect box{};
  for (int32_t guard = 0; guard < 1000000; guard++) {
    DVKAnnot* item = dvkAnnotListFind(from, DVK_ANNOT_KIND_TABLE_BOX, page->pageIndex, pageCountOf(page), &box, nullptr);
    if (!item || item == first) break;
    if (!first) first = item;
    from = dvkAnnotGetNext(item);
    if (!item->annot) {
      if (int rc = dvkAnnotWriteToPage(doc, item)) return failed(rc);
    }
    int32_t flags = zpAnnotGetLinkFlags(item->annot);
    if (flags == 0) dvkErrorClear();  // a table box that is not a link analyses with no flags
    ZPRect mapped = box;
    if (page->quadSpace && !page->quadSpace->innerQuadMapper) dvkQuadSpaceMapRect(page->quadSpace, &mapped);
    if (int rc = tableAnalyse(page, &mapped, static_cast<uint32_t>(flags), share / static_cast<float>(boxes),
                              page->pageIndex, item))
      return failed(rc);
  }
  return 0;
}

namespace {

// The galleys of zone in reading order; none for a cell without a zone of its own.
std::vector<DVKGalley*> zoneGalleys(DVKPage* page, int32_t zone) {
  std::vector<DVKGalley*> found;
  GalleyInfo* info = page->galleyInfo;
  if (zone <= 0 || !info || !info->galleys) return found;
  for (int32_t i = 0; i < info->count; i++) {
    DVKGalley* galley = info->galleys[i];
    if (galley && galley->hdr.zone == zone) found.push_back(galley);
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const DVKGalley* a, const DVKGalley* b) { return galleyCompareOrder(a, b) < 0; });
  return found;
}

}  // namespace

int analyseBuildTables(DVKPage* page) {
  if (!page) return 0;
  const int32_t text = entityOf(page, "Text");
  int32_t guard = 0;
  for (DVKPageTable* ts = page->tableStructs; ts && guard < 100000; ts = ts->next, guard++) {
    if (ts->done) continue;
    ts->done = 1;
    DVKTable* table = tableCreate(page, ts->annotation);
    if (!table) return failed(DVK_ERR_NO_MEMORY);
    table->hdr.box = ts->box;
    ditemTakeEntity(&table->hdr);
    table->ruled = ts->ruled;
    if (ts->rows <= 0 || ts->columns <= 0 || !ts->cells) continue;
    for (int32_t r = 0; r < ts->rows; r++) {
      DVKRow* row = tableAddRow(table);
      if (!row) return failed(DVK_ERR_NO_MEMORY);
      for (int32_t c = 0; c < ts->columns;) {
        const DVKPageTableCell& cell = ts->cells[static_cast<int64_t>(r) * ts->columns + c];
        // Spans come from the analysis of an untrusted page: keep them inside the grid.
        int32_t span = std::clamp(cell.colSpan, 1, ts->columns - c);
        int32_t rowSpan = std::clamp(cell.rowSpan, 1, ts->rows - r);
        if (cell.covered) {
          for (int32_t k = 0; k < span; k++) {
            if (!rowAddCellRaw(row, k == 0 ? span : 1, 1, k == 0 ? &cell.box : nullptr, k > 0, 1))
              return failed(DVK_ERR_NO_MEMORY);
          }
        } else {
          DVKCell* made = rowAddCellRaw(row, span, rowSpan, &cell.box, 0, 0);
          if (!made) return failed(DVK_ERR_NO_MEMORY);
          for (DVKGalley* galley : zoneGalleys(page, cell.zoneId)) {
            galley->hdr.entity = text;
            cellAddItem(made, &galley->hdr);
          }
          if (cell.zoneId > 0) {
            for (DVKImage* image = page->images; image; image = image->nextImage) {
              if (image->hdr.zone == cell.zoneId) cellAddItem(made, &image->hdr);
            }
          }
          for (int32_t k = 1; k < span; k++) {
            if (!rowAddCellRaw(row, 1, 1, nullptr, 1, 0)) return failed(DVK_ERR_NO_MEMORY);
          }
        }
        c += span;
      }
    }
    if (int rc = tableFinish(table)) return failed(rc);
  }
  return 0;
}

// ---- Describing the results ----------------------------------------------------------------

namespace {

constexpr int32_t kMaxDescribed = 1'000'000;  // links come from the analysis; bound every walk

std::string num(double value) {
  double rounded = std::round(value * 100) / 100;
  if (rounded == 0 || !std::isfinite(rounded)) rounded = 0;
  char buffer[40];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded);
  return std::string(buffer, result.ptr);
}

// The words of a line as a reader sees them. A run drawn with its spaces in it ("(two words) Tj")
// is one word of the analysis but several to a reader, and runs that touch (a producer that
// places every glyph, or a kern that ends a run inside a word) are one. Each character takes its
// share of its word's box along the text; a reader's word spans the boxes of its characters and
// is bold when its first part is.
struct ReaderWord {
  std::string text;
  ZPRect box;
  bool bold;
};
// A word of right-to-left script as drawn, left to right, turned into the order it is read in;
// runs of digits and Latin letters inside it keep their own order.
void turnRightToLeft(std::u16string* text) {
  int rtl = 0, latin = 0;
  for (char16_t c : *text) {
    if (icharIsRTL(c)) rtl++;
    else if (icharIsLatin(c) && icharIsAlnum(c)) latin++;
  }
  if (rtl == 0 || rtl < latin) return;
  std::reverse(text->begin(), text->end());
  auto kept = [](char16_t c) { return icharIsDigit(c) || (icharIsLatin(c) && icharIsAlnum(c)); };
  for (size_t i = 0; i < text->size();) {
    if (!kept((*text)[i])) {
      i++;
      continue;
    }
    size_t j = i;
    while (j < text->size() && kept((*text)[j])) j++;
    std::reverse(text->begin() + static_cast<std::ptrdiff_t>(i), text->begin() + static_cast<std::ptrdiff_t>(j));
    i = j;
  }
}

// drawnOrder: the page is not flipped, so right-to-left words hold their characters as drawn.
std::vector<ReaderWord> readerWords(const DVKLine* line, bool (*isBold)(const DVKWord*), bool drawnOrder) {
  std::vector<ReaderWord> out;
  std::u16string text;
  ZPRect box{};
  bool bold = false, open = false;
  auto close = [&]() {
    if (open && !text.empty()) {
      if (drawnOrder) turnRightToLeft(&text);
      char* utf8 = istrtoUTF8Alloc(text.c_str());
      out.push_back({utf8 ? utf8 : "", box, bold});
      free(utf8);
    }
    text.clear();
    open = false;
  };
  const int32_t n = std::clamp<int32_t>(line->wordCount, 0, DVK_LINE_MAX_WORDS);
  const DVKWord* previous = nullptr;
  for (int32_t w = 0; w < n; w++) {
    const DVKWord* word = line->words[w];
    if (!word || !word->text) continue;
    // A blank the line builder put between two words, or a gap wider than a space, parts them;
    // so does a lack of size to measure the gap by.
    if (previous) {
      const float size = std::max(previous->size, word->size);
      // The space between the boxes whichever side the word lies on: a right-to-left page holds
      // its Latin runs mirrored, each word left of the one it follows.
      const float gap = std::max(word->box.left - previous->box.right, previous->box.left - word->box.right);
      if (previous->spaceAfter || !(size > 0) || std::fabs(gap) > size / 8.9f) close();
    }
    previous = word;
    std::u16string chars;
    for (const ichar* c = word->text; *c && chars.size() < 100000; c++) {
      if (*c == 0xE000) continue;
      chars += *c == 0xE001 ? u' ' : *c;
    }
    const size_t count = chars.size();
    const ZPRect& b = word->box;
    const bool across = std::fabs(b.right - b.left) >= std::fabs(b.top - b.bottom);
    for (size_t i = 0; i < count; i++) {
      if (icharIsSpace(chars[i])) {
        close();
        continue;
      }
      ZPRect r = b;
      const float f0 = static_cast<float>(i) / static_cast<float>(count);
      const float f1 = static_cast<float>(i + 1) / static_cast<float>(count);
      if (across) {
        r.left = b.left + (b.right - b.left) * f0;
        r.right = b.left + (b.right - b.left) * f1;
      } else {
        r.top = b.top + (b.bottom - b.top) * f0;
        r.bottom = b.top + (b.bottom - b.top) * f1;
      }
      if (!open) {
        box = r;
        bold = isBold(word);
        open = true;
      } else {
        dvkRectUnion(&box, &box, &r);
      }
      text += chars[i];
    }
  }
  close();
  return out;
}

struct Describer {
  DVKPage* page;
  // The crop box as shown: boxes are given from its top-left corner, as pdftotext -bbox gives them.
  float left = 0, top = 0, width = 0, height = 0;
  // A right-to-left page holds its words mirrored across the page's width; they are shown turned back.
  float mirror = 0;

  explicit Describer(DVKPage* p) : page(p) {
    ZPRect crop = p->cropBox;
    dvkRectNormalise(&crop);
    float shownWidth = p->quadSpace ? p->quadSpace->width : 0;
    if (crop.right - crop.left <= 0 || crop.top - crop.bottom <= 0) {
      crop = ZPRect{p->quadSpace ? p->quadSpace->height : 0, 0, 0, shownWidth};
    }
    left = crop.left;
    top = crop.top;
    width = crop.right - crop.left;
    height = crop.top - crop.bottom;
    if (p->quadSpace && p->quadSpace->quadMapper == dvkQuadMapFlip) mirror = shownWidth;
  }

  // x0, y0, x1, y1 in points of the page as shown, y downwards.
  std::string box(const ZPRect& r) const {
    float x0 = std::min(r.left, r.right), x1 = std::max(r.left, r.right);
    if (mirror > 0) {
      float turned = mirror - x1;
      x1 = mirror - x0;
      x0 = turned;
    }
    float high = std::max(r.top, r.bottom), low = std::min(r.top, r.bottom);
    return "[" + num(x0 - left) + "," + num(top - high) + "," + num(x1 - left) + "," + num(top - low) + "]";
  }

  // The page's galleys in reading order, each with its chain's number. Galleys inside table
  // cells are read with their tables.
  std::vector<std::pair<DVKGalley*, int32_t>> galleys() const {
    std::vector<std::pair<DVKGalley*, int32_t>> order;
    GalleyInfo* info = page->galleyInfo;
    if (!info || !info->galleys) return order;
    std::unordered_map<const DVKGalley*, bool> seen;
    for (int32_t i = 0; i < info->count && i < kMaxDescribed; i++) {
      DVKGalley* g = info->galleys[i];
      if (g && (g->cell || (g->hdr.flags & DITEM_FLAG_IN_CELL))) seen[g] = true;
    }
    if (info->heads && info->headCount > 0) {
      for (int32_t h = 0; h < info->headCount && h < kMaxDescribed; h++) {
        int32_t walked = 0;
        for (DVKGalley* g = info->heads[h]; g && !seen[g] && walked < kMaxDescribed; g = g->next, walked++) {
          seen[g] = true;
          order.emplace_back(g, h);
        }
      }
    }
    // Galleys no chain reaches follow in creation order, each a chain of its own.
    int32_t chain = info->headCount > 0 ? info->headCount : 0;
    for (int32_t i = 0; i < info->count && i < kMaxDescribed; i++) {
      DVKGalley* g = info->galleys[i];
      if (!g || seen[g]) continue;
      seen[g] = true;
      order.emplace_back(g, chain++);
    }
    return order;
  }

  static std::vector<DVKLine*> lines(DVKLine* first) {
    std::vector<DVKLine*> found;
    DVKParaInfo* para = first ? first->paragraph : nullptr;
    for (DVKLine* line = first; line && found.size() < static_cast<size_t>(kMaxDescribed); line = line->next) {
      // A paragraph's chain ends where the next paragraph item starts.
      if (!found.empty() && para && line->paragraph && line->paragraph != para) break;
      found.push_back(line);
    }
    return found;
  }

  static ZPRect paraBox(DVKLine* first) {
    if (first && first->paragraph) return first->paragraph->hdr.box;
    return linesGetBox(first);
  }

  // The line's words as read, one space apart (the characters as the analysis holds them).
  static std::string lineText(const DVKLine* line) {
    std::string text;
    for (const ReaderWord& word : readerWords(line, bold, false)) {
      if (!text.empty()) text += ' ';
      text += word.text;
    }
    return text;
  }

  static std::string paraText(DVKLine* first) {
    std::string text;
    for (DVKLine* line : lines(first)) {
      std::string part = lineText(line);
      if (part.empty()) continue;
      if (!text.empty()) text += ' ';
      text += part;
    }
    return text;
  }

  static std::string galleyText(const DVKGalley* g) {
    std::string text;
    for (int32_t p = 0; p < std::min<int32_t>(g->paraCount, DVK_GALLEY_PARA_ROOM); p++) {
      std::string part = paraText(g->paras[p]);
      if (part.empty()) continue;
      if (!text.empty()) text += '\n';
      text += part;
    }
    return text;
  }

  static bool bold(const DVKWord* word) {
    // Bold made by printing a word several times is as bold as a bold face.
    if (word && word->fakeBold) return true;
    return word && word->font && zpFontIsBold(word->font, nullptr, word->fontKey) != 0;
  }

  static std::vector<DVKTable*> tables(DVKPage* page) {
    std::vector<DVKTable*> list;
    for (DVKTable* t = page->tables; t && list.size() < static_cast<size_t>(kMaxDescribed); t = t->next) list.push_back(t);
    std::reverse(list.begin(), list.end());  // newest first on the page
    return list;
  }

  static std::string cellText(const DVKCell* cell) {
    std::string text;
    int32_t n = 0;
    for (const DVKItemHeader* item = cell->items; item && n < kMaxDescribed; item = item->cellNext, n++) {
      if (item->kind != DITEM_GALLEY) continue;
      std::string part = galleyText(reinterpret_cast<const DVKGalley*>(item));
      if (part.empty()) continue;
      if (!text.empty()) text += '\n';
      text += part;
    }
    return text;
  }

  void json(std::string* out) const {
    auto order = galleys();
    std::unordered_map<const DVKGalley*, size_t> position;
    *out += "{\"page\": " + std::to_string(page->pageIndex + 1) + ", \"width\": " +
            num(width) + ", \"height\": " + num(height) +
            ",\n   \"galleys\": [";
    for (size_t i = 0; i < order.size(); i++) {
      DVKGalley* g = order[i].first;
      position[g] = i;
      Runway* runway = page->document ? page->document->runway : nullptr;
      std::string entity = "Text";
      if (runway) {
        const char* name = entityGetName(runway, entityTextIfNone(runway, g->hdr.entity));
        if (name) entity = name;
        else dvkErrorClear();
      }
      *out += std::string(i ? ",\n     " : " ") + "{\"box\": " + box(g->hdr.box) + ", \"entity\": " + dvkJsonQuote(entity) +
              ", \"chain\": " + std::to_string(order[i].second) + ",\n       \"paragraphs\": [";
      for (int32_t p = 0; p < std::min<int32_t>(g->paraCount, DVK_GALLEY_PARA_ROOM); p++) {
        DVKLine* first = g->paras[p];
        *out += std::string(p ? ", " : " ") + "{\"box\": " + box(paraBox(first)) + ", \"lines\": [";
        auto all = lines(first);
        for (size_t l = 0; l < all.size(); l++) {
          const DVKLine* line = all[l];
          *out += std::string(l ? ", " : " ") + "{\"box\": " + box(linesGetBoxOne(line)) + ", \"words\": [";
          auto words = readerWords(line, bold, mirror <= 0);
          for (size_t w = 0; w < words.size(); w++) {
            *out += std::string(w ? ", " : " ") + "{\"text\": " + dvkJsonQuote(words[w].text) + ", \"box\": " +
                    box(words[w].box) + ", \"bold\": " + (words[w].bold ? "true" : "false") + "}";
          }
          *out += " ] }";
        }
        *out += " ] }";
      }
      *out += " ] }";
    }
    *out += " ],\n   \"tables\": [";
    auto list = tables(page);
    for (size_t t = 0; t < list.size(); t++) {
      *out += std::string(t ? ", " : " ") + "{\"box\": " + box(list[t]->hdr.box) + ", \"rows\": [";
      int32_t r = 0;
      for (DVKRow* row = list[t]->rows; row && r < kMaxDescribed; row = row->next, r++) {
        *out += std::string(r ? ", " : " ") + "{\"cells\": [";
        int32_t c = 0;
        for (DVKCell* cell = row->cells; cell && c < kMaxDescribed; cell = cell->next) {
          if (cell->continuation || cell->filler) continue;
          *out += std::string(c++ ? ", " : " ") + "{\"text\": " + dvkJsonQuote(cellText(cell)) +
                  ", \"rowSpan\": " + std::to_string(cell->rowSpan) + ", \"colSpan\": " + std::to_string(cell->colSpan) + "}";
        }
        *out += " ] }";
      }
      *out += " ] }";
    }
    *out += " ],\n   \"stories\": [";
    int32_t written = 0;
    for (int32_t s = 0; s < std::min<int32_t>(page->storyCount, DVK_PAGE_MAX_STORIES); s++) {
      const DVKStory& story = page->stories[s];
      if (story.dissolved) continue;
      std::vector<size_t> members;
      auto add = [&](const DVKGalley* g) {
        auto found = position.find(g);
        if (found != position.end() && std::find(members.begin(), members.end(), found->second) == members.end())
          members.push_back(found->second);
      };
      for (int32_t i = 0; i < std::min<int32_t>(story.headlineCount, DVK_STORY_MAX_HEADLINES); i++) add(story.headlines[i]);
      if (story.byline) add(story.byline);
      for (int32_t i = 0; i < std::min<int32_t>(story.breakOutCount, DVK_STORY_MAX_BREAKOUTS); i++) add(story.breakOuts[i]);
      for (int32_t i = 0; i < std::min<int32_t>(story.galleyCount, DVK_STORY_MAX_GALLEYS); i++) add(story.galleys[i]);
      *out += std::string(written++ ? ", " : " ") + "{\"galleys\": [";
      for (size_t m = 0; m < members.size(); m++) *out += (m ? ", " : "") + std::to_string(members[m]);
      *out += "]}";
    }
    *out += " ] }";
  }

  static ZPRect linesGetBoxOne(const DVKLine* line) {
    // The box of this line alone: linesGetBox unites a whole chain.
    DVKLine copy = *line;
    copy.next = nullptr;
    return linesGetBox(&copy);
  }

  void plain(std::string* out) const {
    auto order = galleys();
    *out += "page " + std::to_string(page->pageIndex + 1) + "\n";
    for (size_t i = 0; i < order.size(); i++) {
      DVKGalley* g = order[i].first;
      *out += "  galley " + std::to_string(i) + " chain " + std::to_string(order[i].second) + " " + box(g->hdr.box) + "\n";
      for (int32_t p = 0; p < std::min<int32_t>(g->paraCount, DVK_GALLEY_PARA_ROOM); p++) {
        DVKLine* first = g->paras[p];
        *out += "    paragraph " + box(paraBox(first)) + "\n";
        for (DVKLine* line : lines(first)) *out += "      " + box(linesGetBoxOne(line)) + " " + lineText(line) + "\n";
      }
    }
    auto list = tables(page);
    for (size_t t = 0; t < list.size(); t++) {
      *out += "  table " + std::to_string(t) + " " + box(list[t]->hdr.box) + "\n";
      int32_t r = 0;
      for (DVKRow* row = list[t]->rows; row && r < kMaxDescribed; row = row->next, r++) {
        *out += "    row " + std::to_string(r) + "\n";
        int32_t c = 0;
        for (DVKCell* cell = row->cells; cell && c < kMaxDescribed; cell = cell->next, c++) {
          if (cell->continuation || cell->filler) continue;
          std::string text = cellText(cell);
          std::replace(text.begin(), text.end(), '\n', ' ');
          *out += "      cell " + std::to_string(cell->rowSpan) + "x" + std::to_string(cell->colSpan) + " " + text + "\n";
        }
      }
    }
    for (int32_t s = 0; s < std::min<int32_t>(page->storyCount, DVK_PAGE_MAX_STORIES); s++) {
      if (page->stories[s].dissolved) continue;
      *out += "  story " + std::to_string(s) + ": " + std::to_string(page->stories[s].galleyCount) + " galleys\n";
    }
  }
};


}  // namespace

void analyseDescribePage(DVKPage* page, bool json, std::string* out) {
  if (!page || !out) return;
  Describer describer(page);
  if (json) describer.json(out);
  else describer.plain(out);
}

std::vector<DVKGalley*> analyseGalleysInOrder(DVKPage* page) {
  std::vector<DVKGalley*> order;
  if (!page) return order;
  Describer describer(page);
  for (auto& [galley, chain] : describer.galleys()) order.push_back(galley);
  return order;
}

std::string analyseParagraphText(DVKLine* first) { return Describer::paraText(first); }

void analyseReadingText(DVKPage* page, std::string* out) {
  if (!page || !out) return;
  Describer describer(page);
  bool first = true;
  for (auto& [galley, chain] : describer.galleys()) {
    for (int32_t p = 0; p < std::min<int32_t>(galley->paraCount, DVK_GALLEY_PARA_ROOM); p++) {
      std::string text = Describer::paraText(galley->paras[p]);
      if (text.empty()) continue;
      if (!first) *out += "\n";
      *out += text + "\n";
      first = false;
    }
  }
}
