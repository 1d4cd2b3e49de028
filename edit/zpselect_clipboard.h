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

// The clipboard file's path: "pallexClipboard" in the per-user temporary folder, into buffer (512
// bytes). 0 or the error code (16 when the folder cannot be had).
int zpSelectGetClipboardPath(char* buffer);
// Writes the clipboard file: a one-page PDF of the page with only the selected visuals (groups
// whole, a clipping path with its Clip group). The folder of path is made (0700) when missing and
// refused unless it is a real folder of the user's that nobody else may enter; the file is written
// under a fresh name made exclusively there and renamed over path, so nothing standing at path is
// written through. 0 (also with nothing selected, writing nothing) or the error code; the page's
// marks and edit count are as before.
int zpSelectWriteClipboard(ZPSelect* select, int32_t page, const char* path, int option);
// Keeps a copy of the selected visuals in memory in place of the last one and, with a path buffer
// (512 bytes), writes the clipboard file and its path there (emptied unless written). With nothing
// selected nothing happens and the last copy stays. 0 or the error code.
int zpSelectCopy(ZPSelect* select, int32_t page, char* pathBuffer, int option);
int zpSelectHasCopy(ZPSelect* select);
void zpSelectFreeCopy(ZPSelect* select);
// Pastes and selects what was pasted; one paste undo record.
// - From the clipboard file at path: the first page of a private copy of the file (kept with the
//   document) is placed on the page at target with the placement mode options (ZPPLACE_*);
//   *placed gets the placed box, *out the selection's bounds. The selection stays unless it is of
//   another page.
// - From the in-memory copy (path NULL; nothing without one): a fresh copy goes on top of the page,
//   the selection becomes it. *mode 1 centres it in the part of target on the page, another
//   non-zero mode keeps its place relative to the crop box; a copy from another page of the same
//   crop box stays where it stood (*mode set to 0). *out gets where it went.
// A paste that fails after putting visuals on the page takes them off again. 0 or the error code.
int zpSelectPaste(ZPSelect* select, int32_t page, const char* path, const ZPRect* target, ZPRect* out, int options,
                  int* mode, ZPRect* placed);
// The paste moves of the selection from bounds: centred in target cut to the crop box (the crop
// box without target), or by the difference of the crop boxes' lower-left corners. out gets the
// moved bounds. 0 or the move's error code.
int zpSelectPasteCentre(ZPSelect* select, ZPPage* page, const ZPRect* bounds, const ZPRect* target, ZPRect* out,
                        int32_t pageIndex);
int zpSelectPasteKeepOffset(ZPSelect* select, ZPPage* page, const ZPRect* bounds, const ZPRect* sourceCrop,
                            ZPRect* out, int32_t pageIndex);
// Gives an image XObject visual a copy of its XObject as a new object of its own, named in the
// page's own resources, so that changing it leaves the other images that showed the same one alone.
int zpPageCopyImageXObject(ZPPage* page, ZPVisual* image);
// Adds the selectable, unlocked, not removed visuals from first up to stop (NULL: the end), entering
// Clip groups, as the user's clicks would (option: 0).
int zpPageSelectVisuals(ZPPage* page, ZPSelect* select, ZPVisual* first, ZPVisual* stop, int option);
