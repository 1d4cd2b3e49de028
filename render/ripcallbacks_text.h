// Clip-text runs: characters of modes 4 to 7 that the renderer turns into one clip.
#pragma once

struct ZPVisual;

// The last visual of the clip-text run that starts at first: the characters that follow it in
// modes 4 to 7 of its clip group (and control-font characters among them). first itself when it
// starts no longer run; NULL for NULL.
ZPVisual* ripClipTextRunEnd(ZPVisual* first);
