#include "edit/zpwordcount.h"

#include <unicode/ubrk.h>
#include <unicode/utf16.h>

#include <cstdlib>
#include <set>

#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "text/zptlselect.h"
#include "pdf/zpd.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/ichar.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"

namespace {

void reportRunningCount(DVKProgress* progress, int32_t words) {
  if (!progress) return;
  char text[32];
  dvkProgressMessage(progress, 0, "%s", dvkFormatThousands(text, static_cast<uint32_t>(words)));
}

// A character of UTF-16 text at index i, surrogate pairs joined.
UChar32 codePointAt(const ichar* text, int32_t n, int32_t i) {
  UChar32 c = text[i];
  if (U16_IS_LEAD(c) && i + 1 < n && U16_IS_TRAIL(text[i + 1])) c = U16_GET_SUPPLEMENTARY(c, text[i + 1]);
  return c;
}

struct SelectionText {
  ichar* text = nullptr;
  int32_t n = 0;
  explicit SelectionText(ZPTLSelect* selection) {
    if (selection) text = zpTLSelectGetText(selection);
    if (text) n = static_cast<int32_t>(istrlen(text));
  }
  ~SelectionText() { free(text); }
};

}  // namespace

int32_t zpTextCountWords(const ichar* text, int32_t n, DVKProgress* progress) {
  if (!text || n <= 0) return 0;
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* it = ubrk_open(UBRK_WORD, "en_us", reinterpret_cast<const UChar*>(text), n, &status);
  if (U_FAILURE(status) || !it) {
    if (it) ubrk_close(it);
    return 0;
  }
  int32_t words = 0;
  // Boundaries in order (the iterator's cache makes each test cheap); the first is 0.
  for (int32_t at = 0; at < n; at++) {
    if (at > 0 && !ubrk_isBoundary(it, at)) continue;
    const UChar32 c = codePointAt(text, n, at);
    if (icharIsPunct(static_cast<int>(c)) || icharIsSpace(static_cast<int>(c))) continue;
    words++;
    if (progress) {
      reportRunningCount(progress, words);
      dvkProgressSetPosition(progress, 1, at, n);
      if (dvkProgressCancelled(progress)) break;
    }
  }
  ubrk_close(it);
  return words;
}

int32_t zpTextCountChars(const ichar* text, int32_t n) {
  int32_t count = 0;
  for (int32_t i = 0; text && i < n; i++) {
    const UChar32 c = codePointAt(text, n, i);
    if (c > 0xFFFF) i++;  // a pair is one character
    if (icharIsAlnum(static_cast<int>(c))) count++;
  }
  return count;
}

int32_t zpTLSelectCountWords(ZPTLSelect* selection) {
  SelectionText t(selection);
  return zpTextCountWords(t.text, t.n, zpGetTLocalProgress());
}

int32_t zpTLSelectCountChars(ZPTLSelect* selection) {
  SelectionText t(selection);
  return zpTextCountChars(t.text, t.n);
}

int32_t zpDocCountWords(ZPDoc* doc, int32_t first, int32_t last, const ZPPageCallbacks* callbacks, int textPlusOnly,
                        int32_t* chars) {
  if (chars) *chars = 0;
  const int32_t pages = doc ? zpDocGetPageCount(doc) : 0;
  if (!doc || first < 0 || first > last || last >= pages) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "Page Range");
    return -1;
  }
  DVKProgress* progress = zpGetTLocalProgress();
  // The boxes of flows already counted in this run: a flow that crosses pages is met on each of
  // them. Kept here rather than as marks in the boxes, so that counting changes nothing a save
  // would write; by the document-wide box id, since a page given back may free its boxes and a
  // later page's box may take the same address.
  std::set<uint64_t> counted;
  auto key = [](const ZPTextGalley* box) {
    return box->galleyId ? uint64_t(box->galleyId) : (uint64_t(reinterpret_cast<uintptr_t>(box)) | (1ull << 63));
  };
  int32_t words = 0, characters = 0;
  bool cancelled = false;
  for (int32_t n = first; n <= last && !cancelled; n++) {
    ZPPage* page = zpDocGetPage(doc, n);
    if (!page) return -1;
    bool loaded = false;
    if (!page->galleysBuilt && callbacks && callbacks->loadPage) {
      if (int rc = callbacks->loadPage(callbacks->user, n)) {
        zpPageRelease(page);
        if (progress && progress->cancelled) break;
        if (!dvkErrorGetCode()) DVKERR(rc, "%s", "the page could not be opened for counting");
        return -1;
      }
      loaded = true;
    }
    if (progress) dvkProgressSetPosition(progress, 0, n - first, last - first + 1);
    // Inner operations (the selections' texts) report nothing while a page is walked.
    zpSetTLocalProgress(nullptr);
    for (ZPTextGalley* galley = page->galleysBuilt ? zpPageGetGalleyList(page) : nullptr; galley;
         galley = galley->nextGalley) {
      if (zpGalleyIsRemoved(galley) || !galley->firstLine || counted.count(key(galley))) continue;
      if (textPlusOnly && !zpGalleyIsTextPlus(galley)) continue;
      ZPTLSelect* story = zpTLSelectStory(galley->firstLine);
      ZPTextGalley** boxes = nullptr;
      const int32_t boxCount = zpTLGetGalleys(galley->firstLine, -1, 0, &boxes);
      for (int32_t i = 0; i < boxCount; i++) counted.insert(key(boxes[i]));
      free(boxes);
      counted.insert(key(galley));
      if (!story) continue;
      SelectionText t(story);
      free(story);
      words += zpTextCountWords(t.text, t.n, nullptr);
      characters += zpTextCountChars(t.text, t.n);
      zpSetTLocalProgress(progress);
      reportRunningCount(progress, words);
      cancelled = progress && dvkProgressCancelled(progress);
      zpSetTLocalProgress(nullptr);
      if (cancelled) break;
    }
    zpSetTLocalProgress(progress);
    if (loaded && callbacks->releasePage) callbacks->releasePage(callbacks->user, n);
    zpPageRelease(page);
  }
  if (progress) dvkProgressSetPosition(progress, 0, last - first + 1, last - first + 1);
  if (chars) *chars = characters;
  return words;
}
