// The object-selection tool's work on the text blocks among its selection: splitting their chains
// at paragraphs, linking them into one chain for merging, and cutting a chain's boxes apart. Each
// is one undo step on the document's stack under its own label and mouse mode.
#include <cstdlib>
#include <string>

#include <wx/utils.h>

#include "edit/zpselect.h"
#include "gui/controls/messagebox.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/unekselectobj.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_chain.h"

namespace {

constexpr unsigned kStringLinkText = 411;       // "Link Text"
constexpr unsigned kStringSplitBlocks = 412;    // "Split Text Blocks"
constexpr unsigned kStringSplitError = 429;     // "Error splitting text blocks"
constexpr unsigned kStringDisconnect = 607;     // "Disconnect text blocks"

ZPTLine* chainOf(ZPVisual* group) { return group ? reinterpret_cast<ZPTextGalley*>(group)->firstLine : nullptr; }

}  // namespace

int UnekSelectObj::DisconnectChain(ZPTLine* chain) {
  if (!chain || !select) return 0;
  const std::u16string label = LoadString16(kStringDisconnect);
  const bool grouped = zpSelectUndoBeginMarkIChar(select, label.c_str(), MOUSE_MODE_LINK_TEXT) == 0;
  const int rc = zpTLGalleyUnlinkAll(chain);
  if (grouped) zpSelectUndoEndMark(select);
  return rc;
}

int UnekSelectObj::SplitSelectedBlocks() {
  if (!View() || !select) return 0;
  int32_t count = 0;
  ZPVisual** groups = zpSelectGetTextGroups(select, &count);
  if (!groups) return 0;
  int split = 0;
  {
    wxBusyCursor busy;
    const std::u16string label = LoadString16(kStringSplitBlocks);
    const bool grouped = zpSelectUndoBeginMarkIChar(select, label.c_str(), MOUSE_MODE_OBJECT) == 0;
    // The chains are taken first: splitting makes new boxes but keeps each selected one in its chain.
    for (int32_t i = 0; i < count; i++) {
      ZPTLine* chain = chainOf(groups[i]);
      if (!chain) continue;
      if (zpTLSplitBlocks(chain) != 0) {
        ShowMessageId(kStringSplitError, false, true);
        continue;
      }
      split++;
    }
    Deselect();
    // Every split chain is cut apart (not only the last one's): otherwise the boxes of the other
    // blocks would stay linked and their paragraphs flow back together at the next reflow.
    for (int32_t i = 0; i < count; i++)
      if (ZPTLine* chain = chainOf(groups[i])) DisconnectChain(chain);
    if (grouped) zpSelectUndoEndMark(select);
  }
  free(groups);
  if (COrvaloUnekDoc* doc = View()->GetDocument()) doc->SetModifiedFlag(true);
  RebuildSelectRect();
  return split;
}

ZPTLine* UnekSelectObj::LinkSelectedBlocks() {
  if (!View() || !select) return nullptr;
  int32_t count = 0;
  ZPVisual** groups = zpSelectGetTextGroups(select, &count);
  if (!groups) return nullptr;
  ZPTLine* chain = chainOf(groups[0]);
  if (chain && count > 1) {
    wxBusyCursor busy;
    const std::u16string label = LoadString16(kStringLinkText);
    const bool grouped = zpSelectUndoBeginMarkIChar(select, label.c_str(), MOUSE_MODE_TEXT_EDIT) == 0;
    // Each further block after the first one's chain, in the order they were picked.
    for (int32_t i = 1; i < count; i++)
      if (ZPTLine* linked = zpTLLinkGroups(groups[0], groups[i])) chain = linked;
    if (grouped) zpSelectUndoEndMark(select);
  }
  free(groups);
  return chain;
}
