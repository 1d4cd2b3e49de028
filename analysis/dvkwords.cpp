#include "analysis/dvkwords.h"

#include <cstdlib>
#include <cstring>

#include "analysis/dvkpage.h"
#include "export/dvkstats.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"

// The overlap placement keeps up to 100 words in the page's fragment area.
static_assert(sizeof(DVKWord) * 100 <= DVK_PAGE_FRAGMENT_BYTES, "fragments hold 100 words");

DVKWord* wordsAppend(DVKPage* page) {
  if (!page) return nullptr;
  // One spare element always follows the last word.
  if (page->wordCount + 2 > page->wordRoom) {
    int64_t room = page->wordRoom ? page->wordRoom * 2 : 256;
    if (room > (int64_t(1) << 31) / static_cast<int64_t>(sizeof(DVKWord))) {
      DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Word list"));
      return nullptr;
    }
    auto* grown = static_cast<DVKWord*>(
        dvkRealloc(page->words, static_cast<size_t>(room) * sizeof(DVKWord), "Word list"));
    if (!grown) {
      DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Word list"));
      return nullptr;
    }
    memset(grown + page->wordRoom, 0, static_cast<size_t>(room - page->wordRoom) * sizeof(DVKWord));
    page->words = grown;
    page->wordRoom = room;
  }
  DVKWord* word = &page->words[page->wordCount++];
  *word = DVKWord{};
  word->entity = 255;
  return word;
}

ichar* wordsPoolText(DVKPage* page, const ichar* text, int32_t length) {
  if (!page || length < 0 || (length > 0 && !text)) return nullptr;
  if (!page->textPool) {
    page->textPool = dvkChainCreate(DVK_WORD_POOL_BLOCK);
    if (!page->textPool) return nullptr;
  }
  auto* copy = static_cast<ichar*>(
      dvkChainAlloc(page->textPool, (static_cast<size_t>(length) + 1) * sizeof(ichar)));
  if (!copy) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Word text"));
    return nullptr;
  }
  if (length) memcpy(copy, text, static_cast<size_t>(length) * sizeof(ichar));
  copy[length] = 0;
  return copy;
}

void wordsFree(DVKPage* page) {
  if (!page) return;
  free(page->words);
  page->words = nullptr;
  page->wordCount = 0;
  page->wordRoom = 0;
  dvkChainFree(page->textPool);
  page->textPool = nullptr;
  // Rules live in the text pool.
  page->rules = nullptr;
}

// ---- Not built yet -------------------------------------------------------------------------

int wordlistBuild(DVKPage* /*page*/, int /*statsOnly*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int64_t wordListCreate(DVKPage* /*page*/) {
  dvkErrorNotInVersion(__func__);
  return -1;  // stub
}

int wordsMapAndClip(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int wordFill(DVKPage* /*page*/, DVKWord* /*word*/, int /*statsOnly*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

ichar* wordMakeText(DVKPage* /*page*/, DVKWord* /*word*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

int wordInsertGaps(Runway* /*runway*/, ZPVisual* /*snippet*/, float /*size*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int wordsDropSmall(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int wordsDropEmpty(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int wordsKeepLevel(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int wordDropOverprint(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int wordsSplitAtLinks(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int wordsSetEntities(DVKPage* /*page*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int wordXYCompare(const DVKWord* /*a*/, const DVKWord* /*b*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int boxWordsSort(DVKPage* /*page*/, const ZPRect* /*box*/, int /*inPlace*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int wordIsAccentPair(const DVKWord* /*a*/, const DVKWord* /*b*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int wordIsLigatureSpace(const DVKWord* /*a*/, const DVKWord* /*b*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int32_t wordLastNonSpace(const ichar* /*text*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int wordIsSingleBlank(const DVKWord* /*word*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

int wordIsTrueSpace(Runway* /*runway*/, const DVKWord* /*word*/) {
  dvkErrorNotInVersion(__func__);
  return 0;  // stub
}

void* wordGetStructElem(const DVKWord* /*word*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}
