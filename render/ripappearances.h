// The stored appearances of a page's annotations and form-field widgets, which the rasteriser draws
// over the page. The annotations are a layer above the rasteriser: they install their walk over a
// page's appearances here at the engine's set-up (zpAnnotsInstallHooks); without it a page is drawn
// without them.
#pragma once
#include "runtime/zpmatrix.h"

struct ZPPage;
struct ZPVisual;

// The appearances a walk visits: those of the annotations (links and the other kinds without
// records included), those of the form fields' widgets, or the shading over every shown field
// (drawn while widgets are shown, zpGetShowWidgets).
enum { ZPRIP_APPEARANCES_MARKUP = 1, ZPRIP_APPEARANCES_WIDGETS = 2, ZPRIP_APPEARANCES_FIELD_SHADING = 4 };
// How an appearance is drawn: the note of a Text annotation's record (which the view draws itself
// on screen), or a highlight that multiplies over the page.
enum { ZPRIP_APPEARANCE_NOTE = 1, ZPRIP_APPEARANCE_HIGHLIGHT = 2 };

// One appearance: its list, the matrix that places it on the page, its opacity and how it is
// drawn. A non-zero return ends the walk with that value.
typedef int (*ZPRipAppearanceFn)(ZPVisual* list, const ZPMatrix* place, float opacity, int how, void* user);

struct ZPRipAppearanceHooks {
  // Visits, in the page's order, the viewable appearances of which (ZPRIP_APPEARANCES_*); 0, or
  // what fn returned.
  int (*visit)(ZPPage* page, int which, ZPRipAppearanceFn fn, void* user);
};

// Installs the walk for the whole process (NULL: none).
void zpRipInstallAppearanceHooks(const ZPRipAppearanceHooks* hooks);
// The installed walk's answer, or 0 (nothing visited) without one.
int zpRipVisitAppearances(ZPPage* page, int which, ZPRipAppearanceFn fn, void* user);
