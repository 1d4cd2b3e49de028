// tvtool edit steps forward, backward, hide and show-all.
#include "tools/tvtool/cmd_edit_objcmds.h"

#include "edit/zpselect_arrange.h"
#include "edit/zpselect_style.h"

int tvtoolObjCmdRun(ZPSelect* select, int32_t page, TvObjCmd cmd) {
  switch (cmd) {
    case TvObjCmd::Forward: return zpSelectBringForward(select, page, nullptr);
    case TvObjCmd::Backward: return zpSelectSendBackward(select, page, nullptr);
    case TvObjCmd::Hide: return zpSelectHide(select, page);
    case TvObjCmd::ShowAll: return zpPageShowAll(select, page);
  }
  return 0;
}
