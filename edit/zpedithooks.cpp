// The editing layer's implementations of the document's selection and undo hooks, and of the text
// layer's frame rebuild.
#include "edit/zpedithooks.h"

#include "document/zpdocundo.h"
#include "edit/zpselect.h"
#include "edit/zpselect_border.h"
#include "edit/zpselectundo.h"
#include "edit/zpselectundo_objects.h"
#include "text/zptlgalley_geometry.h"

namespace {
// Gathers the editing layer's selection and undo routines in one constant table and hands it to
// the document layer, while the text layer gets its frame rebuild routine separately. The lower
// layers can then call editing code through pointers instead of depending on it directly. The
// members are named, so an entry left out becomes a null pointer without a compile error.
const ZPDocUndoHooks kHooks = {
    .createSelect = zpSelectCreate,
    .freeSelect = zpSelectFree,
    .countChange = zpSelectCountChange,
    .forgetPage = zpSelectUndoForgetPage,
    .forgetPageContents = zpSelectUndoForgetPageContents,
    .suspend = static_cast<void (*)(ZPSelect*, int)>(zpSelectUndoSuspend),
    .saveRemove = zpSelectUndoSaveRemove,
    .saveInsertImage = zpSelectUndoSaveInsertImage,
    .saveAdd = zpSelectUndoSaveAdd,
    .savePatternMatrix = zpSelectUndoSavePatternMatrix,
    .saveText = zpTLUndoSave,
    .saveCharSpacing = zpTLUndoSaveCharSpacing,
    .saveCharEdit = zpTLSaveCharEdit,
    .saveGalley = zpTLUndoSaveGalley,
    .saveMakeSpares = zpTLSaveMakeSpares,
    .saveSplitGalleys = zpTLSaveSplitGalleys,
    .saveJoinGalleys = zpTLSaveJoinGalleys,
    .saveGalleyLink = zpTLSaveGalleyLink,
    .saveTabStop = zpTLSaveTabStop,
    .saveListLevel = zpTLSaveListLevel,
    .saveBox = zpSelectUndoSaveBox,
    .saveChainSnapShots = zpTLSaveChainSnapShots,
    .saveChainSnapShotsInGroup = zpTLSaveChainSnapShotsInGroup,
    .saveSelection = zpTLSelectSaveUndo,
};
}  // namespace

void zpEditInstallHooks() {
  // The table has static storage, so its address stays valid for as long as the process runs,
  // whichever documents come and go.
  zpDocSetUndoHooks(&kHooks);
  zpGalleySetFrameHook(zpGalleyUpdateFrame);
}
