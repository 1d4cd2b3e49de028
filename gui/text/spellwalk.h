// What the Spelling dialog does, without its window: the walk over the words of a document's text
// (each page opened for editing, its text groups from the last of the page's list to the first,
// each line chain once, from a start page to the document's end and round to it), each word
// normalised and given to the shared spell checker; a rejected word with its page, suggestions or
// stored replacement; changing it through the engine's replace of the found text; and the texts
// the dialog shows.
#pragma once
#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <wx/string.h>

#include "edit/zpreplace.h"

struct DVKDoc;
struct DVKOutputMap;
struct DVKPage;
struct DVKSpellChecker;
struct ZPDoc;
struct ZPTextGalley;
struct ZPTLEnumWords;
struct ZPTLine;
struct ZPTLSelect;

// The replacement text holds at most this many characters.
constexpr int32_t kSpellMaxChange = 255;

// "Checking page %d...", "Found on page %d" or "Found on page %d (overset)"; page is 0-based.
wxString SpellCheckingText(int32_t page);
wxString SpellFoundText(int32_t page, bool overset);
// What "Change &to:" starts with: the first suggestion, else the suspect word itself.
wxString SpellFirstChangeText(const std::vector<std::u16string>& suggestions, const std::u16string& suspect);
// Whether "Change &to:" may be applied: at most kSpellMaxChange characters.
bool SpellChangeTextFits(const wxString& text);

struct SpellWalkOptions {
  int skipCapitals = 0;
  int skipDigits = 0;
  int skipNonLatin = 0;
  int includeClippedText = 0;  // words of chains clipped away entirely are checked too
  int textPlusOnly = 0;        // only chains with a Text Plus box are checked (the Text Plus tool)
};

// A word the checker rejected.
struct SpellFound {
  std::u16string word;            // as checked (normalised)
  ZPTLSelect* selection = nullptr;  // over the word on its page; the walk's
  int32_t page = 0;               // 0-based
  bool hasReplacement = false;    // the word is in the change-all list
  std::u16string replacement;
  std::vector<std::u16string> suggestions;
};

class CSpellWalk {
 public:
  // The document (its pages opened as the find opens them), the shared checker (kept, not owned).
  CSpellWalk(DVKDoc* doc, DVKSpellChecker* checker, SpellWalkOptions options);
  ~CSpellWalk();
  CSpellWalk(const CSpellWalk&) = delete;
  CSpellWalk& operator=(const CSpellWalk&) = delete;

  // Starts at the first text of page (0-based). 0, or the error code (recorded).
  int Start(int32_t page);
  // Starts in the text block being edited: with a selection (to not NULL) its words, the word its
  // end cuts taken whole; without one the words from the caret (the word it cuts taken whole) to
  // the end of the block's chain, then those from the chain's start up to the caret. Next then
  // answers 2 when the block is done; ContinueWithDocument goes on with the rest of the document
  // from page. 0, or the error code.
  int StartInBlock(ZPTLine* from, int32_t fromIndex, ZPTLine* to, int32_t toIndex, int32_t page);
  // After the block: the document walk from page (the chain of a caret block is not checked again).
  int ContinueWithDocument(int32_t page);
  // The next rejected word into Found(): 1; 2 when the block of StartInBlock is done; 0 when the
  // walk came round to its start (finished);
  // -1 when cancel answered true before a word (asked once a word, with the page being walked).
  int Next(bool (*cancel)(void* data, int32_t page) = nullptr, void* data = nullptr);
  const SpellFound& Found() const { return m_found; }
  bool Finished() const { return m_finished; }
  // After Next answered 2: whether the block was a selection (else the caret's chain).
  bool BlockWasSelection() const { return m_phase == 0; }
  int32_t CurrentPage() const { return m_page; }

  // Replaces the found word with text as one undo step; the walk goes on after it. The problem
  // callback answers for characters the font lacks (0 skips the change, another answer without a
  // missing-character format ends it with that answer). 0, or the error code.
  int ChangeFound(const ichar* text, ZPReplaceProblemFn problem, void* data);

 private:
  bool NextChain();
  // A new enumerator over the whole chain of the current group; false when it has no words.
  bool EnumerateChain();
  bool OpenPage(int32_t page);
  void ClearFound();

  DVKDoc* m_doc;
  ZPDoc* m_zpdoc;
  DVKSpellChecker* m_checker;
  SpellWalkOptions m_options;
  DVKOutputMap* m_map = nullptr;
  int32_t m_pageCount = 0;
  int32_t m_page = 0;
  int32_t m_pagesLeft = 0;
  bool m_finished = true;
  DVKPage* m_dvkPage = nullptr;
  ZPTextGalley* m_group = nullptr;
  bool m_groupStarted = false;
  std::set<ZPTLine*> m_chains;     // first lines of the chains of the page checked so far
  ZPTLEnumWords* m_words = nullptr;
  int32_t m_ordinal = 0;           // words taken from the current chain
  // The block of StartInBlock: 0 selection, 1 caret to the chain's end, 2 chain's start to the
  // caret, 3 the document walk. Words of the chain up to ordinal m_skip are passed over, and the
  // block ends after ordinal m_until.
  int m_phase = 3;
  int32_t m_skip = 0;
  int32_t m_until = INT32_MAX;
  int32_t m_beforeCaret = 0;
  ZPTLine* m_blockChain = nullptr;
  std::vector<DVKPage*> m_held;    // pages opened, released with the walk
  SpellFound m_found;
};
