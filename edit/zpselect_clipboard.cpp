// The clipboard of selections.
#include "edit/zpselect_clipboard.h"

#include "edit/zpselect.h"
#include "runtime/diag.h"

// Stand-ins until the clipboard is built.
int zpSelectGetClipboardPath(char* buffer) {
  if (buffer) buffer[0] = 0;
  return dvkErrorNotInVersion(__func__);
}
int zpSelectWriteClipboard(ZPSelect*, int32_t, const char*, int) { return dvkErrorNotInVersion(__func__); }
int zpSelectCopy(ZPSelect*, int32_t, char* pathBuffer, int) {
  if (pathBuffer) pathBuffer[0] = 0;
  return dvkErrorNotInVersion(__func__);
}
int zpSelectHasCopy(ZPSelect*) { return 0; }
void zpSelectFreeCopy(ZPSelect*) {}
int zpSelectPaste(ZPSelect*, int32_t, const char*, const ZPRect*, ZPRect*, int, int*, ZPRect*) {
  return dvkErrorNotInVersion(__func__);
}
int zpSelectPasteCentre(ZPSelect*, ZPPage*, const ZPRect*, const ZPRect*, ZPRect*, int32_t) {
  return dvkErrorNotInVersion(__func__);
}
int zpSelectPasteKeepOffset(ZPSelect*, ZPPage*, const ZPRect*, const ZPRect*, ZPRect*, int32_t) {
  return dvkErrorNotInVersion(__func__);
}
int zpPageCopyImageXObject(ZPPage*, ZPVisual*) { return dvkErrorNotInVersion(__func__); }
int zpPageSelectVisuals(ZPPage*, ZPSelect*, ZPVisual*, ZPVisual*, int) { return dvkErrorNotInVersion(__func__); }
