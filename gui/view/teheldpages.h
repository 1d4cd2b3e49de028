// The analysis pages the in-place editor holds: the page of the block being edited, and the pages
// an earlier block left with unsaved edits, whose lines carry those edits until the save. Each is
// one reference of the editor's own; they are given back while the document is still there.
#pragma once
#include <vector>

struct DVKPage;

class TEHeldPages {
 public:
  TEHeldPages() = default;
  ~TEHeldPages() { FreeAll(); }
  TEHeldPages(const TEHeldPages&) = delete;
  TEHeldPages& operator=(const TEHeldPages&) = delete;

  // The page of the block being edited; null for none.
  DVKPage* Edited() const { return m_edited; }
  // The pages with unsaved edits that earlier blocks left.
  const std::vector<DVKPage*>& Held() const { return m_held; }
  // The page of the block being entered (one reference, which is taken over): the page edited
  // until now stays held when it has unsaved edits, else it is given back.
  void Hold(DVKPage* page);
  // The edited page is given back, unless it has unsaved edits and always is false.
  void ReleaseEdited(bool always);
  // Every page is given back (the document goes).
  void FreeAll();

 private:
  DVKPage* m_edited = nullptr;
  std::vector<DVKPage*> m_held;
};
