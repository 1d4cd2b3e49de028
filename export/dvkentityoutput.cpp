/*
 * Finds the unwritten display items of one entity and writes them through a memory nozzle into the
 * macro's output buffer. The finder returns either a whole item or a copied galley that holds just
 * a matching paragraph or run of words; the writer calls it repeatedly until nothing is left.
 * Progress is kept as written marks on the source paragraphs and words, so order matters: a second
 * pass finds them again only after entityClearGatherMarks. Copies belong to a work object that
 * must outlive the writing of the items.
 */
#include "export/dvkentityoutput.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "analysis/dvkdisplay.h"
#include "analysis/dvkentity.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkproforma.h"
#include "analysis/dvkwords.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "export/dvkgalleywriter.h"
#include "export/dvknozzle.h"
#include "export/dvkoutputdriver.h"
#include "macros/dvkentitymacro.h"
#include "macros/dvkmacroargs.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

// Owns the copies by raw memory: they come from calloc and are given back with free, so what they
// point at (paragraph lines, words) stays with the page's own structures.
struct DVKEntityWork {
  struct Free {
    void operator()(void* p) const { free(p); }
  };
  std::vector<std::unique_ptr<DVKGalley, Free>> galleys;
  std::vector<std::unique_ptr<DVKLine, Free>> lines;
  // The finder returns NULL both when nothing is left and when memory ran out; this flag tells the
  // two apart.
  bool failed = false;  // a copy could not be made
};

namespace {

// Display chains and galley links come from the analysis of an untrusted file.
constexpr int32_t kWalkLimit = DVK_GALLEY_WALK_LIMIT;

// An entity of 0 matches everything, so a search for 0 returns whole items and does not reach the
// paragraph and word search.
bool wanted(int32_t have, int32_t want) { return want == 0 || have == want; }

// The paragraph ends at an absorbed line or at a line that names a different paragraph. If either
// line names no paragraph, the chain is taken to continue.
DVKLine* nextLineOfPara(DVKLine* first, DVKLine* line) {
  DVKLine* next = line ? line->next : nullptr;
  if (!next || (next->flags & DVK_LINE_ABSORBED)) return nullptr;
  if (first->paragraph && next->paragraph && next->paragraph != first->paragraph) return nullptr;
  return next;
}

// A galley that holds one paragraph (from first, or the work line), for the galley writer.
DVKGalley* galleyCopy(DVKEntityWork* work, const DVKGalley* source, DVKLine* first, int32_t entity, const ZPRect& box) {
  auto* copy = static_cast<DVKGalley*>(calloc(1, sizeof(DVKGalley)));
  if (!copy) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "entityFindItem");
    work->failed = true;
    return nullptr;
  }
  work->galleys.emplace_back(copy);
  // The header is copied for its page and other settings, then cut loose from both chains and
  // marked unwritten, so that writing the copy does not run on into the source's neighbours.
  copy->hdr = source->hdr;
  copy->hdr.next = nullptr;
  copy->hdr.cellNext = nullptr;
  copy->hdr.written = 0;
  copy->hdr.entity = entity;
  copy->hdr.box = box;
  copy->cell = source->cell;
  copy->index = source->index;
  copy->mcid = source->mcid;
  copy->paraCount = 1;
  // The first line is borrowed, not copied; the writer follows its chain from here.
  copy->paras[0] = first;
  return copy;
}

// Refuses the word without changing the line when it does not fit. With a room of 700 units and
// 690 used, a word of 8 just fits: 690 + 8 + 2 is 700, the separator goes to index 698 and the
// terminator to 699.
bool appendWord(DVKLine* line, DVKWord* word) {
  const ichar* text = word->text ? word->text : u"";
  const size_t n = istrlen(text);
  // The joined text stays below the line's room: the word, its separator and the terminator.
  if (line->wordCount >= DVK_LINE_MAX_WORDS || line->charCount + static_cast<int64_t>(n) + 2 > DVK_LINE_TEXT_UNITS) return false;
  memcpy(line->text + line->charCount, text, n * sizeof(ichar));
  line->charCount += static_cast<int32_t>(n);
  line->text[line->charCount++] = DVK_WORD_BREAK;
  line->text[line->charCount] = 0;
  line->words[line->wordCount++] = word;
  return true;
}

// The first run of unwritten words of the entity in the paragraph from first, continuing into its
// following lines, gathered into a work line; NULL when the paragraph has none.
DVKLine* gatherWords(DVKEntityWork* work, DVKLine* first, int32_t entity, ZPRect* box) {
  DVKLine* gathered = nullptr;
  int32_t steps = 0;
  for (DVKLine* line = first; line && steps < kWalkLimit; line = nextLineOfPara(first, line), steps++) {
    const int32_t count = std::min<int32_t>(line->wordCount, DVK_LINE_MAX_WORDS);
    for (int32_t i = 0; i < count; i++) {
      DVKWord* word = line->words[i];
      const bool match = word && word->entity == entity && !word->written;
      if (!match) {
        // Words before the run are skipped, but a gap after it has begun ends it. With word
        // entities 3, 5, 5, 3, 5, the first search for 5 takes the second and third words, and the
        // next search passes those, now marked, and takes the fifth.
        if (gathered) return gathered;  // the run ended
        continue;
      }
      if (!gathered) {
        auto* made = static_cast<DVKLine*>(calloc(1, sizeof(DVKLine)));
        if (!made) {
          DVKERR(DVK_ERR_NO_MEMORY, "%s", "entityGatherLines");
          work->failed = true;
          return nullptr;
        }
        work->lines.emplace_back(made);
        gathered = made;
        gathered->page = line->page;
        // Of the flags only the vertical one is kept. The work line starts zeroed and takes its
        // quad, sizes and fonts from the line where the run begins, even if the run continues into
        // later lines.
        gathered->flags = line->flags & DVK_LINE_VERTICAL;
        gathered->quad = line->quad;
        gathered->mainSize = line->mainSize;
        gathered->currentSize = line->currentSize;
        memcpy(gathered->mainFont, line->mainFont, sizeof gathered->mainFont);
        memcpy(gathered->currentFont, line->currentFont, sizeof gathered->currentFont);
        *box = word->box;
      }
      // A word that no longer fits stays unmarked, so the next search begins a new run with it.
      if (!appendWord(gathered, word)) return gathered;
      word->written = 1;
      // The box starts as the first word's and grows to the union of all gathered words.
      box->top = std::min(box->top, word->box.top);
      box->left = std::min(box->left, word->box.left);
      box->bottom = std::max(box->bottom, word->box.bottom);
      box->right = std::max(box->right, word->box.right);
    }
  }
  return gathered;
}

// Looks through the paragraphs of a galley of another entity for a paragraph, or a run of words,
// of the wanted one.
DVKItemHeader* searchGalley(DVKEntityWork* work, DVKGalley* galley, int32_t entity) {
  // The count is capped at the array's room, so a stored count that is too large cannot lead past
  // its end.
  const int32_t paras = std::min<int32_t>(galley->paraCount, DVK_GALLEY_PARA_ROOM);
  for (int32_t p = 0; p < paras; p++) {
    DVKLine* first = galley->paras[p];
    if (!first) continue;
    DVKParaInfo* para = first->paragraph;
    if (para && para->hdr.entity == entity && !para->hdr.written) {
      // Marked at the source before the copy is made, because the copy's own mark is lost with the
      // work object.
      para->hdr.written = 1;
      // The paragraph's own entity gives its markup; the copy keeps the galley's.
      DVKGalley* copy = galleyCopy(work, galley, first, galley->hdr.entity, para->hdr.box);
      return copy ? &copy->hdr : nullptr;
    }
    ZPRect box{};
    if (DVKLine* line = gatherWords(work, first, entity, &box)) {
      // The work line belongs to no paragraph: the copy carries the words' entity.
      DVKGalley* copy = galleyCopy(work, galley, line, entity, box);
      return copy ? &copy->hdr : nullptr;
    }
  }
  return nullptr;
}

// Every galley of the display list: the chains' galleys and those linked after them.
template <typename Fn>
void forEachGalley(Runway* runway, Fn fn) {
  if (!runway || !runway->displayList) return;
  for (int32_t i = 0; i < runway->displayCount; i++) {
    // The set ends the walk when a chain loops back to an item already met. The links between
    // galleys are a different chain, bounded by the walk limit instead. A galley may be reached by
    // both, so the function passed in must tolerate repeated calls.
    std::unordered_set<const DVKItemHeader*> met;
    for (DVKItemHeader* item = runway->displayList[i]; item && met.insert(item).second; item = item->next) {
      if (item->kind != DITEM_GALLEY) continue;
      int32_t linked = 0;
      for (auto* g = reinterpret_cast<DVKGalley*>(item); g && linked < kWalkLimit; g = g->next, linked++) fn(g);
    }
  }
}

// Pops the nozzle on leaving the scope. It is built only after a successful push, so a pop always
// has its push.
struct NozzleScope {
  Runway* runway;
  DVKNozzle* nozzle;
  ~NozzleScope() {
    if (nozzle) runwayPopNozzle(runway);
  }
};

}  // namespace

DVKEntityWork* entityWorkCreate() { return new (std::nothrow) DVKEntityWork(); }
void entityWorkFree(DVKEntityWork* work) { delete work; }

DVKItemHeader* entityFindItem(Runway* runway, int32_t entity, DVKEntityWork* work) {
  if (!runway || !runway->displayList || !work) return nullptr;
  for (int32_t i = 0; i < runway->displayCount; i++) {
    std::unordered_set<const DVKItemHeader*> met;
    for (DVKItemHeader* item = runway->displayList[i]; item && met.insert(item).second; item = item->next) {
      // The finder tests this flag on a whole item but does not set it: the same item is found
      // again until its flag is set elsewhere. Paragraphs and words, in contrast, are marked
      // during the search.
      if (item->written) continue;
      if (item->kind != DITEM_GALLEY || wanted(item->entity, entity)) {
        if (wanted(item->entity, entity)) return item;
        continue;
      }
      // A galley of another entity: its linked galleys are written with it, so they are looked
      // through with it.
      int32_t linked = 0;
      for (auto* g = reinterpret_cast<DVKGalley*>(item); g && linked < kWalkLimit; g = g->next, linked++) {
        if (g->hdr.written) continue;
        if (DVKItemHeader* found = searchGalley(work, g, entity)) return found;
        // Without this test the search would go on after a failed copy, whose paragraph or words
        // are already marked.
        if (work->failed) return nullptr;
      }
    }
  }
  return nullptr;
}

// Walks lines and words under the same limits as gatherWords, so the marks set there are reached
// here. Marks on whole items are left alone.
void entityClearGatherMarks(Runway* runway) {
  forEachGalley(runway, [](DVKGalley* g) {
    const int32_t paras = std::min<int32_t>(g->paraCount, DVK_GALLEY_PARA_ROOM);
    for (int32_t p = 0; p < paras; p++) {
      DVKLine* first = g->paras[p];
      if (!first) continue;
      if (first->paragraph) first->paragraph->hdr.written = 0;
      int32_t steps = 0;
      for (DVKLine* line = first; line && steps < kWalkLimit; line = nextLineOfPara(first, line), steps++) {
        const int32_t count = std::min<int32_t>(line->wordCount, DVK_LINE_MAX_WORDS);
        for (int32_t w = 0; w < count; w++)
          if (line->words[w]) line->words[w]->written = 0;
      }
    }
  });
}

int entityMacroWrite(DVKEntityMacro* macro, ichar** pos, ichar* end) {
  Runway* runway = macro ? macro->runway : nullptr;
  if (!runway || !pos || !*pos || !end) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "entityMacroExpand");
    return DVK_ERR_INVALID_ARG;
  }
  const int32_t entity = macro->entity;
  const int32_t proforma = runwayGetProForma(runway);
  DVKSchemeNode* nodes = proformaGetEntities(runway, proforma);
  // Entity 0 has no node of its own to look up and takes the first node of the grammar, which then
  // also governs repetition and the count.
  DVKSchemeNode* node = entity == 0 ? nodes : schemeNodeFind(nodes, entity);
  if (!node) {
    const char* name = entityGetName(runway, entity);
    const char* layout = proformaGetName(runway, proforma);
    DVKERR(DVK_ERR_NOT_IN_SCOPE, zpGStrTr("Entity '%s' not in scheme for '%s'"), name ? name : "", layout ? layout : "");
    return DVK_ERR_NOT_IN_SCOPE;
  }
  DVKNozzle* nozzle = dvkMemNozzleCreate(runway);
  if (!nozzle || runwayPushNozzle(runway, nozzle) != 0) {
    if (nozzle && nozzle->close) nozzle->close(nozzle);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Could not create Memory Nozzle"));
    return DVK_ERR_NO_MEMORY;
  }
  NozzleScope scope{runway, nozzle};
  std::unique_ptr<DVKEntityWork, void (*)(DVKEntityWork*)> work(entityWorkCreate(), entityWorkFree);
  if (!work) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "entityMacroExpand");
    return DVK_ERR_NO_MEMORY;
  }
  DVKStyle* style = runwayGetStyle(runway);
  const bool body = entityIsBody(runway, entity) != 0;
  const bool repeats = node->kind == DVK_SCHEME_ANY || node->kind == DVK_SCHEME_SOME;
  bool startWritten = false;
  int rc = 0;
  DVKDoc* doc = runwayGetDoc(runway);
  for (DVKItemHeader* item = entityFindItem(runway, entity, work.get()); item && !rc;
       item = entityFindItem(runway, entity, work.get())) {
    DVKPage* page = item->page;
    // Each item is written in the context of its own page: document, page index and zone box are
    // set before any markup goes out. The document set last remains current in the run context.
    if (page && page->document) {
      doc = page->document;
      runwaySetDoc(runway, doc);
      doc->currentPage = item->pageIndex;
      page->currentZoneBox = item->box;
    }
    if (page && entityIsPhoto(runway, entity) && item->kind == DITEM_PICTURE)
      page->currentPicture = reinterpret_cast<DVKImage*>(item);
    // A body entity's start markup waits until a first item is found, so an entity without items
    // produces no empty pair.
    if (body && !startWritten) {
      startWritten = true;
      rc = outputEntityMarkup(doc, style, entity, 1);
      if (rc) break;
    }
    // The count lives in the grammar node, not in this call, so it holds across macros: once one
    // item is out, a later macro for the same non-repeating node writes no further item until the
    // counts are reset.
    if (node->outputCount > 0 && !repeats) break;
    rc = ditemOutput(item, style, body);
    node->outputCount++;
  }
  // The loop also ends when the finder ran out of memory, which would otherwise pass for a normal
  // end.
  if (!rc && work->failed) rc = DVK_ERR_NO_MEMORY;
  // The galley writer remembers the galley it wrote last; the work copies go with this macro.
  outputGalleyForget();
  if (!rc && body && startWritten) rc = outputEntityMarkup(doc, style, entity, 0);
  if (rc) return rc;
  int64_t length = 0;
  ichar* text = dvkMemNozzleGetText(nozzle, &length);
  if (!text && length == 0) return 0;  // nothing was written
  rc = macroWrite(pos, end, text, static_cast<size_t>(length), length + 1);
  free(text);
  return rc;
}
