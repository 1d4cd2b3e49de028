// Text of a galley hidden by clipping paths or by the page box, and the clips that hide it.
#pragma once

struct ZPPage;
struct ZPTLine;
struct ZPVisual;

// 1 when the galley of the line lets its text be clipped ("AllowClippedText" true).
int zpTLAllowsClippedText(ZPTLine* line);
// The clipping path that hides a printable character of the line: the path around the first real
// character that lies wholly outside the galley's visible area, or a printable one of which less than
// half lies inside. When the galley shows nothing at all, the galley's own clipping path. NULL when
// no character is hidden (or the hiding comes from the page box alone).
ZPVisual* zpTLGetTextClip(ZPTLine* line);
// 1 when the chain has printable text and none of it is visible; 0 for a chain without printable
// text.
int zpTLIsTextClippedAway(ZPTLine* line);
// Deletes, with undo, every clipping path that hides text of the chain. 0 or the first error.
int zpTLRemoveTextClips(ZPTLine* line);
// 1 when the first character of the line's galley lies in a form whose group has a soft mask. With
// once set, a line already asked answers 0 (the caller warns once).
int zpTLIsInSoftMaskedForm(ZPTLine* line, int once);
// 1 when a line of the chain has text hidden by a clip its galley does not allow.
int zpTLHasClippedText(ZPTLine* line);
// Stores "AllowClippedText" true in the galley of the line. 0 or the store's error.
int zpTLSetAllowClippedText(ZPTLine* line);

// ---- A page's boxes ----------------------------------------------------------------------------
// 1 when a box of the page has clipped text it does not allow (zpTLHasClippedText), with the
// thread's progress shown box by box.
int zpPageHasClippedText(ZPPage* page);
// While the setting asks for it, deletes the clips that hide text in every box of the page, as one
// undo step "Delete clips".
void zpPageDeleteTextClips(ZPPage* page);
// Every box of the page with clipped text lets it be clipped.
void zpPageAllowClippedText(ZPPage* page);
