#include "gui/view/teheldpages.h"

#include "analysis/dvkpage.h"
#include "document/zppage.h"

namespace {
bool hasUnsavedEdits(const DVKPage* page) {
  ZPPage* core = page->corePage;
  return core && zpPageGetEditCount(core) > 0;
}
}  // namespace

void TEHeldPages::Hold(DVKPage* page) {
  if (page == m_edited) {
    dvkPageFree(page);  // the caller's reference: one is held already
    return;
  }
  if (m_edited) {
    if (hasUnsavedEdits(m_edited)) m_held.push_back(m_edited);
    else dvkPageFree(m_edited);
  }
  m_edited = page;
}

void TEHeldPages::ReleaseEdited(bool always) {
  if (!m_edited) return;
  // A page with unsaved edits stays held: its lines carry the edits until the save.
  if (always || !hasUnsavedEdits(m_edited)) {
    dvkPageFree(m_edited);
    m_edited = nullptr;
  }
}

void TEHeldPages::FreeAll() {
  ReleaseEdited(true);
  for (DVKPage* held : m_held) dvkPageFree(held);
  m_held.clear();
}
