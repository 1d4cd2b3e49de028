/*
 * Next drives everything here: it takes one word at a time from an enumerator and stops at a
 * rejected one. When the enumerator runs dry, the document walk has NextChain find another chain,
 * opening and giving back pages on the way, while a block walk ends or turns to the part before
 * the caret. The place in a chain is kept as a word count, not a pointer, so ChangeFound can
 * rebuild the enumerator after the text is laid out again. A start method must run before Next,
 * and ContinueWithDocument follows a finished block.
 */
#include "gui/text/spellwalk.h"

#include <cstdlib>

#include "analysis/dvkpage.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/dvkspell.h"
#include "document/zppage.h"
#include "edit/dvkfind.h"
#include "edit/dvkreplace.h"
#include "edit/zpcharedit_clip.h"
#include "fonts/dvkcharmap.h"
#include "fonts/dvknormalmap.h"
#include "text/zptlselect.h"
#include "export/dvkoutput.h"
#include "gui/controls/messagebox.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptline_caret.h"

namespace {

std::u16string u16(const ichar* text) { return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : u""; }

// A walk never takes more steps than this over one page's groups (a damaged list could loop).
constexpr int32_t kGroupLimit = 1 << 20;

// The words the enumerator gives from (line, index) to the end of the line's chain.
int32_t countWords(ZPTLine* line, int32_t index, ZPTLine* endLine = nullptr, int32_t endIndex = 0) {
  // Without endLine the count runs to the chain's last character and endIndex is ignored.
  ZPTLine* last = endLine ? endLine : zpTLGetLastLine(line);
  if (!last || last->count == 0) return 0;
  ZPTLEnumWords* words = zpTLEnumWords(line, index, last, endLine ? endIndex : last->count - 1);
  int32_t n = 0;
  for (ichar* t = nullptr; words && n < INT32_MAX;) {
    ZPTLSelect* s = nullptr;
    if (!zpTLEnumWordsNext(words, &t, &s)) break;
    // Each step hands over a text and a selection that the caller must free; only their number
    // matters here.
    free(t);
    free(s);
    t = nullptr;
    n++;
  }
  free(words);
  // An enumerator that could not be made counts as 0 words and leaves no error recorded.
  dvkErrorClear();
  return n;
}

}  // namespace

wxString SpellCheckingText(int32_t page) { return wxString::Format("Checking page %d...", page + 1); }

wxString SpellFoundText(int32_t page, bool overset) {
  return overset ? wxString::Format("Found on page %d (overset)", page + 1) : wxString::Format("Found on page %d", page + 1);
}

wxString SpellFirstChangeText(const std::vector<std::u16string>& suggestions, const std::u16string& suspect) {
  const std::u16string& text = suggestions.empty() ? suspect : suggestions.front();
  return WxStringFromIstr(reinterpret_cast<const ichar*>(text.c_str()));
}

bool SpellChangeTextFits(const wxString& text) { return text.length() <= size_t(kSpellMaxChange); }

CSpellWalk::CSpellWalk(DVKDoc* doc, DVKSpellChecker* checker, SpellWalkOptions options)
    : m_doc(doc), m_zpdoc(doc ? dvkDocGetZPDoc(doc) : nullptr), m_checker(checker), m_options(options) {
  m_map = dvkOutputMapCreateNormalising();
}

CSpellWalk::~CSpellWalk() {
  ClearFound();
  free(m_words);
  dvkOutputMapFree(m_map);
  // m_held has one entry for each page reference still owned. NextChain erases the entry of a page
  // it gives back, so no reference is released twice.
  for (DVKPage* page : m_held) dvkPageRelease(page);
}

void CSpellWalk::ClearFound() {
  free(m_found.selection);
  m_found = SpellFound();
}

// Resets the walk to phase 3, the document walk; StartInBlock sets its own phase afterwards. A
// page outside the document starts the walk at page 0, and a document without pages is finished at
// once. Pages in m_held stay held across a restart.
int CSpellWalk::Start(int32_t page) {
  ClearFound();
  free(m_words);
  m_words = nullptr;
  m_pageCount = m_doc ? int32_t(dvkDocGetPageCount(m_doc)) : 0;
  if (!m_map) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  m_page = page < 0 || page >= m_pageCount ? 0 : page;
  // Counts pages still to visit, the start page included, so the walk ends after one full round.
  m_pagesLeft = m_pageCount;
  m_finished = m_pageCount == 0;
  m_dvkPage = nullptr;
  m_group = nullptr;
  m_groupStarted = false;
  m_chains.clear();
  m_phase = 3;
  m_skip = 0;
  m_until = INT32_MAX;
  m_blockChain = nullptr;
  return 0;
}

// Goes back to the first line of the current group's chain and sets m_ordinal to 0, so a caller
// that was further on must pass over the earlier words itself. On false m_words is null.
bool CSpellWalk::EnumerateChain() {
  free(m_words);
  m_words = nullptr;
  m_ordinal = 0;
  ZPTLine* line = m_group ? zpGalleyGetFirstLine(m_group) : nullptr;
  ZPTLine* first = line ? zpTLGetFirstLine(line) : nullptr;
  ZPTLine* last = first ? zpTLGetLastLine(first) : nullptr;
  if (!first || !last || last->count == 0) return false;
  // The first line can be a new object after a change, so the block's chain is noted again each
  // time.
  m_blockChain = m_phase < 3 ? first : m_blockChain;
  m_words = zpTLEnumWords(first, 0, last, last->count - 1);
  return m_words != nullptr;
}

int CSpellWalk::StartInBlock(ZPTLine* from, int32_t fromIndex, ZPTLine* to, int32_t toIndex, int32_t page) {
  if (int rc = Start(page)) return rc;
  if (!from || !from->galley) return DVK_ERR_INVALID_ARG;
  ZPTLine* first = zpTLGetFirstLine(from);
  // Counting from the caret and subtracting gives the words before it. With 10 words and the caret
  // in the 4th, total is 10 and fromOn 7, so m_skip is 3 and phase 1 checks words 4 to 10; phase 2
  // then checks words 1 to 3. A selection of words 4 and 5 gives m_skip 3 and m_until 5.
  const int32_t total = countWords(first, 0);
  const int32_t fromOn = countWords(from, fromIndex);
  m_group = from->galley;
  m_groupStarted = true;
  m_finished = false;
  if (to) {
    m_phase = 0;
    m_skip = total - fromOn;
    m_until = m_skip + countWords(from, fromIndex, to, toIndex);
  } else {
    m_phase = 1;
    m_skip = total - fromOn;
    m_beforeCaret = m_skip;
    m_until = INT32_MAX;
  }
  return EnumerateChain() ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
}

int CSpellWalk::ContinueWithDocument(int32_t page) {
  // Read before Start, which clears both m_phase and m_blockChain.
  ZPTLine* checked = m_phase == 2 ? m_blockChain : nullptr;
  if (int rc = Start(page)) return rc;
  // The chain of the caret block was checked whole; on its page it is not checked again.
  if (checked) m_chains.insert(checked);
  return 0;
}

bool CSpellWalk::OpenPage(int32_t index) {
  DVKPage* page = dvkDocGetPage(m_doc, index);
  if (!page) return false;
  if (dvkPageBeginEdit(page, nullptr) != 0) {
    // A page that cannot be edited is given back here and never enters m_held.
    dvkPageRelease(page);
    return false;
  }
  m_held.push_back(page);
  m_dvkPage = page;
  return true;
}

bool CSpellWalk::NextChain() {
  while (m_pagesLeft > 0) {
    if (!m_dvkPage && !OpenPage(m_page)) dvkErrorClear();  // a page that cannot be read has no words
    ZPPage* core = m_dvkPage ? m_dvkPage->corePage : nullptr;
    ZPTextGalley* next = nullptr;
    // Resumes behind the group walked last, or takes the page's last group when the page is new.
    // Groups are followed backwards through the page's list.
    if (core) next = m_groupStarted ? (m_group ? zpPageGetPrevTextGroup(m_group, core) : nullptr) : zpPageGetLastTextGroup(core);
    m_groupStarted = true;
    int32_t steps = 0;
    for (; next && steps < kGroupLimit; next = zpPageGetPrevTextGroup(next, core), steps++) {
      ZPTLine* line = zpGalleyGetFirstLine(next);
      ZPTLine* first = line ? zpTLGetFirstLine(line) : nullptr;
      // Several groups can belong to one chain, so the chain's first line stands for it. It is
      // entered before the option tests, so a chain they turn down is not tested again on this
      // page.
      if (!first || !m_chains.insert(first).second) continue;
      if (!m_options.includeClippedText && zpTLIsTextClippedAway(first)) continue;
      if (m_options.textPlusOnly) {
        ZPTextGalley** boxes = nullptr;
        // Only the count is used; the array of boxes is freed unread.
        const int32_t plus = zpTLGetGalleys(first, -1, 1, &boxes);
        free(boxes);
        dvkErrorClear();
        if (plus <= 0) continue;
      }
      ZPTLine* last = zpTLGetLastLine(first);
      if (!last || last->count == 0) continue;
      m_group = next;
      m_words = zpTLEnumWords(first, 0, last, last->count - 1);
      m_ordinal = 0;
      if (m_words) return true;
    }
    // The page is done: on to the next one, round to the start page. A page without changes is
    // given back at once (a long document is not held whole); a changed one stays with the walk.
    if (m_dvkPage && (!core || zpPageGetEditCount(core) == 0)) {
      for (auto it = m_held.begin(); it != m_held.end(); ++it)
        if (*it == m_dvkPage) {
          m_held.erase(it);
          break;
        }
      dvkPageRelease(m_dvkPage);
    }
    m_pagesLeft--;
    // With 5 pages and a start at index 3, the order is 3, 4, 0, 1, 2.
    m_page = (m_page + 1) % (m_pageCount ? m_pageCount : 1);
    m_dvkPage = nullptr;
    m_group = nullptr;
    m_groupStarted = false;
    m_chains.clear();
  }
  return false;
}

int CSpellWalk::Next(bool (*cancel)(void*, int32_t), void* data) {
  ClearFound();
  while (!m_finished) {
    if (!m_words && !NextChain()) {
      m_finished = true;
      break;
    }
    ichar* text = nullptr;
    ZPTLSelect* selection = nullptr;
    // The limit is tested first, so no word past the block's end is fetched.
    const bool got = m_ordinal < m_until && zpTLEnumWordsNext(m_words, &text, &selection);
    if (!got) {
      free(m_words);
      m_words = nullptr;
      dvkErrorClear();
      if (m_phase == 1) {
        // From the caret to the chain's end done: now the chain's start up to the caret.
        m_phase = 2;
        m_skip = 0;
        m_until = m_beforeCaret;
        // With the caret in the first word m_until is 0: nothing lies before it and the block is
        // done.
        if (m_until > 0 && EnumerateChain()) continue;
      }
      if (m_phase < 3) {
        // Further calls answer 0 until ContinueWithDocument starts the walk anew.
        m_finished = true;
        return 2;
      }
      continue;
    }
    // Counted before the skip test, so the first word has ordinal 1 and m_skip is the ordinal of
    // the last word passed over.
    m_ordinal++;
    if (m_ordinal <= m_skip) {
      free(text);
      free(selection);
      continue;
    }
    if (cancel && cancel(data, m_page)) {
      free(text);
      free(selection);
      return -1;
    }
    ichar* word = text && selection ? expandMacroText(nullptr, m_map, text, nullptr) : nullptr;
    free(text);
    if (!word) {
      free(selection);
      continue;
    }
    DVKSpellSuggestions* list = nullptr;
    const ichar* replacement = nullptr;
    // A nonzero answer means the word is accepted, and the walk goes on.
    if (dvkSpellCheckerCorrect(m_checker, word, &list, &replacement, m_options.skipCapitals, m_options.skipDigits,
                               m_options.skipNonLatin)) {
      free(word);
      free(selection);
      continue;
    }
    m_found.word = u16(word);
    free(word);
    // The selection now belongs to m_found and is freed by ClearFound.
    m_found.selection = selection;
    // A chain can run over several pages, so the word's own line is asked; the walked page is the
    // fallback.
    m_found.page = selection->line ? zpTLGetPageNum(selection->line) : m_page;
    if (m_found.page < 0) m_found.page = m_page;
    if (replacement) {
      m_found.hasReplacement = true;
      m_found.replacement = u16(replacement);
    }
    while (const ichar* s = dvkSpellNextSuggestion(m_checker, list)) m_found.suggestions.push_back(u16(s));
    dvkSpellSuggestionsFree(list);
    return 1;
  }
  return 0;
}

int CSpellWalk::ChangeFound(const ichar* text, ZPReplaceProblemFn problem, void* data) {
  if (!m_found.selection || !text) return DVK_ERR_INVALID_ARG;
  ZPReplaceInfo* info = zpReplaceInfoCreate();
  if (!info) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  info->text = text;
  info->adaptCase = 0;  // the text as the user chose it
  info->problem = problem;
  info->userData = data;
  DVKFind find{};
  find.zpdoc = m_zpdoc;
  const int rc = dvkReplaceOne(&find, info, m_found.selection);
  zpReplaceInfoFree(info);
  // On an error m_found is kept, so the same word can be changed again with another text.
  if (rc) return rc;
  // The chain was laid out again: its lines are new. The walk takes it up from its first line and
  // passes over the words it has seen, the replacement the last of them.
  const int32_t seen = m_ordinal;
  // EnumerateChain sets m_ordinal back to 0, hence the copy in seen. After a change to the 7th
  // word, 7 words are stepped over and Next goes on with the 8th.
  if (EnumerateChain()) {
    // Without the new first line in the set, another group of this chain would make NextChain walk
    // it again.
    m_chains.insert(zpTLGetFirstLine(zpGalleyGetFirstLine(m_group)));
    while (m_words && m_ordinal < seen) {
      ichar* t = nullptr;
      ZPTLSelect* s = nullptr;
      if (!zpTLEnumWordsNext(m_words, &t, &s)) {
        free(m_words);
        m_words = nullptr;
        break;
      }
      free(t);
      free(s);
      m_ordinal++;
    }
  }
  ClearFound();
  dvkErrorClear();
  return 0;
}
