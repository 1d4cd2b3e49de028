// Text blocks picked as objects: vertical alignment and linking into one chain.
#include "edit/zptlblocks.h"

#include <algorithm>
#include <vector>

#include "edit/zpselectundo.h"
#include "pdf/zpsettings.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_chain.h"
#include "text/zptline.h"
#include "text/zptlreflow.h"

namespace {

ZPTextGalley* galleyOf(ZPVisual* block) { return reinterpret_cast<ZPTextGalley*>(block); }

}  // namespace

int zpTLBlocksSetVAlign(ZPVisual** blocks, int32_t count, uint8_t code) {
  std::vector<ZPTLine*> chains;
  for (int32_t i = 0; blocks && i < count; i++) {
    ZPTextGalley* box = galleyOf(blocks[i]);
    if (!box || !box->firstLine || zpGalleyGetVAlign(box) == code) continue;
    ZPTLine* chain = zpTLGetFirstLine(box->firstLine);
    if (std::find(chains.begin(), chains.end(), chain) != chains.end()) continue;
    // The lines' places are recorded before the code: undo sets the code back first (while the
    // record's line still heads the box) and then puts the lines back where they stood.
    if (int rc = zpTLSaveChainSnapShotsForced(chain)) return rc;
    if (int rc = zpTLSaveVAlign(box)) return rc;
    zpGalleySetVAlign(box, code);
    chains.push_back(chain);
  }
  // The text moves to its new place without the boxes growing.
  const int32_t remedy = zpGetOversetRemedy();
  zpSetOversetRemedy(0);
  int rc = 0;
  for (ZPTLine* chain : chains)
    if (!rc) rc = zpTLReflow(chain, 0, nullptr);
  zpSetOversetRemedy(remedy);
  return rc;
}

ZPTLine* zpTLBlocksLink(ZPVisual** blocks, int32_t count) {
  ZPTLine* chain = blocks && count > 0 && blocks[0] ? galleyOf(blocks[0])->firstLine : nullptr;
  if (!chain) return nullptr;
  for (int32_t i = 1; i < count; i++) {
    ZPTextGalley* box = galleyOf(blocks[i]);
    if (box && box->firstLine && !zpTLChainHasGalley(chain, box)) zpTLGalleyAppend(chain, box);
  }
  return zpTLGetFirstLine(chain);
}
