// The clipboard of selections: the in-memory copy, the clipboard file and pasting.
#pragma once
#include <cstdint>

#include "runtime/quad.h"
#include "runtime/zpmatrix.h"

struct ZPDoc;
struct ZPPage;
struct ZPSelect;
struct ZPTLine;
struct ZPVisual;

// Writes the clipboard file's path into buffer (512 bytes). 0 or the error code.
int zpSelectGetClipboardPath(char* buffer);
// Writes the clipboard file (a one-page PDF of the selected visuals of the page). 0 or the error code.
int zpSelectWriteClipboard(ZPSelect* select, int32_t page, const char* path, int option);
// Keeps a copy of the selected visuals in memory and, with a path buffer (512 bytes), writes the
// clipboard file and its path there. 0 or the error code.
int zpSelectCopy(ZPSelect* select, int32_t page, char* pathBuffer, int option);
int zpSelectHasCopy(ZPSelect* select);
void zpSelectFreeCopy(ZPSelect* select);
// Pastes the clipboard file at path, or the in-memory copy (path NULL), onto the page and selects
// what was pasted; mode (in and out) 1 centres it in target, otherwise it keeps its place relative to
// the crop box. 0 or the error code.
int zpSelectPaste(ZPSelect* select, int32_t page, const char* path, const ZPRect* target, ZPRect* out, int options,
                  int* mode, ZPRect* placed);
int zpSelectPasteCentre(ZPSelect* select, ZPPage* page, const ZPRect* bounds, const ZPRect* target, ZPRect* out,
                        int32_t pageIndex);
int zpSelectPasteKeepOffset(ZPSelect* select, ZPPage* page, const ZPRect* bounds, const ZPRect* sourceCrop,
                            ZPRect* out, int32_t pageIndex);
int zpPageCopyImageXObject(ZPPage* page, ZPVisual* image);
// Adds the selectable, unlocked, not removed visuals from first up to stop (NULL: the end), entering
// clip groups.
int zpPageSelectVisuals(ZPPage* page, ZPSelect* select, ZPVisual* first, ZPVisual* stop, int option);
