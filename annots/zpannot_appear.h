// Annotation appearances, the reading side: an annotation's stored appearance stream (AP, normal N
// or down D, following the appearance state AS where the entry holds states) made into a display
// list of visuals, fitted to the annotation rectangle and kept relative to its bottom-left corner.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct DVKChain;
struct ZPAnnot;
struct ZPDict;
struct ZPDoc;
struct ZPPage;
struct ZPStream;
struct ZPVisual;

// Points the page's pool for new visuals at pool while it lives: the visuals, groups and path
// segments made for an appearance belong with the appearance, not with the page's display list.
// The interpreter's working records (the shared ExtGState array, the path under construction)
// are the scope's own too, so that the page never reuses one made in pool after pool is freed.
// A page whose content is not read yet is read first, into its own pool.
class ZPAnnotPoolScope {
 public:
  ZPAnnotPoolScope(ZPPage* page, DVKChain* pool);
  ~ZPAnnotPoolScope();
  ZPAnnotPoolScope(const ZPAnnotPoolScope&) = delete;
  ZPAnnotPoolScope& operator=(const ZPAnnotPoolScope&) = delete;

 private:
  ZPPage* page_;
  DVKChain* saved_;
  DVKChain* pool_ = nullptr;
  struct ZPExtGStateCache* savedGStateWork_ = nullptr;
  struct ZPPathWork* savedPathWork_ = nullptr;
};

// Keeps work on an annotation's list (drawing, moving, writing its stream) from counting as an
// edit of the page's content while it lives: those calls mark the page edited for the user's own
// changes, and an edited page has its content rewritten at save.
class ZPAnnotQuietPage {
 public:
  explicit ZPAnnotQuietPage(ZPPage* page);
  ~ZPAnnotQuietPage();
  ZPAnnotQuietPage(const ZPAnnotQuietPage&) = delete;
  ZPAnnotQuietPage& operator=(const ZPAnnotQuietPage&) = delete;

 private:
  ZPDoc* doc_;
  uint8_t saved_;
};

// One request to build an appearance.
struct ZPAnnotAppearanceRequest {
  ZPPage* page;
  ZPAnnot* annot;      // the parsed record (its kind decides the route)
  ZPDict* dict;        // the annotation dictionary
  int32_t normal;      // 1: the normal appearance (N); 0: the down appearance (D)
  DVKChain* pool;      // receives the visuals
  ZPRect* rect;        // the annotation rectangle
  ZPRect* box;         // out: bounds of the built list
  int32_t userStamp;   // -1 for the standard stamps
  uint8_t hasColour;
  float opacity;       // the annotation's opacity; 1.0 after initialisation
};

void zpAnnotAppearanceRequestInit(ZPAnnotAppearanceRequest* request);
// The request for one of a record's appearances (normal 1, down 0) into pool, placed in rect with
// its box written to box: the record's dictionary, colour presence and opacity, no user stamp.
void zpAnnotAppearanceRequestFor(ZPAnnotAppearanceRequest* request, ZPPage* page, ZPAnnot* annot, int normal,
                                 DVKChain* pool, ZPRect* rect, ZPRect* box);
// The first visual of the built list, NULL when nothing could be built (the stored appearance
// draws nothing, or AS names no state); fills request->box. An annotation that stores no
// appearance is drawn from its artwork: a Stamp from the page's stamp cache (zpStampGetAppearance,
// request->userStamp), a Text note from its icon file in its colour (normal or down form), other
// kinds from their geometry (zpMarkupAnnotCreateVisList, normal only); a Highlight always is when
// its quads draw. FreeText without a stored appearance is not built in this version: NULL with
// DVK_ERR_NOT_IN_VERSION.
ZPVisual* zpAnnotBuildAppearance(ZPAnnotAppearanceRequest* request);
// Builds the record's normal appearance into its normal slot (pool made when missing) and returns it.
ZPVisual* zpAnnotLoadAppearance(ZPPage* page, ZPAnnot* annot);

// The appearance stream of an annotation dictionary: AP's N (normal 1) or D (normal 0); where that
// entry is a dictionary of states, the stream of the state AS names. NULL when there is none, the
// entry is neither a stream nor a dictionary of streams, or AS is missing or names no state.
ZPStream* zpAnnotGetAppearanceStream(ZPDict* dict, int normal);
// The record's normal appearance stream (states followed); NULL when none.
ZPStream* zpAnnotGetNormalStream(ZPPage* page, ZPAnnot* annot);

// The annotation-appearance reader: interprets stream as a form XObject (its Resources, Matrix and
// BBox clip) into pool, its BBox mapped by its Matrix fitted onto a rect-sized box at the origin.
// A rect of zero width or height fits nothing (the form drawn in its own space). The form's visuals
// wrapped in one Form group, or NULL when the stream draws nothing or cannot be run. A stream that
// draws itself is cut where the cycle closes.
ZPVisual* zpAnnotReadAppearanceStream(ZPPage* page, ZPStream* stream, DVKChain* pool, const ZPRect* rect);
// The matrix that maps the form space of a stream with bbox and matrix onto (0, 0, width, height):
// matrix followed by the fit. Identity fit (matrix alone) when the box, its image or the size is
// degenerate or not finite.
ZPMatrix zpAnnotFitMatrix(const ZPRect* bbox, const ZPMatrix* matrix, float width, float height);

// The stored normal appearance of any annotation dictionary (widgets and links included, states
// followed) read into pool, relative to the lower-left corner of its Rect, which goes to rect; NULL
// when it has none, no Rect, or draws nothing. For drawing annotations that have no records.
ZPVisual* zpAnnotReadDictAppearance(ZPPage* page, ZPDict* dict, DVKChain* pool, ZPRect* rect);

// Where a list relative to the lower-left corner of rect goes on the page, at a scale: the matrix
// from list space to page space. An annotation kept upright (noRotate) is turned back against the
// page's quarter turns about its rectangle's upper-left corner.
ZPMatrix zpAnnotPlacement(const ZPRect* rect, float scaleX, float scaleY, int quarterTurns, int noRotate);

// One stored appearance a reader shows over a page: the record (NULL for an annotation that has
// none: links, widgets and other kinds), its dictionary and kind, its list, the matrix that places
// the list on the page and its opacity. A non-zero return ends the visit with that value.
typedef int (*ZPAnnotAppearanceFn)(ZPAnnot* record, ZPDict* dict, uint8_t kind, ZPVisual* list,
                                   const ZPMatrix* place, float opacity, void* user);
enum { ZPANNOT_VISIT_MARKUP = 1, ZPANNOT_VISIT_WIDGETS = 2 };
// Visits, in Annots order, the viewable annotations (neither Hidden nor NoView, optional content
// on) that have a stored appearance: with ZPANNOT_VISIT_MARKUP the parsed records (the list parsed
// first) and the kinds without records but popups and widgets (links ...), with
// ZPANNOT_VISIT_WIDGETS the widgets (their AS state). Lists of annotations without records are read
// into a pool that lives for the call. Text notes and NoRotate annotations stay upright on a turned
// page. 0, or what a callback returned.
int zpPageVisitAppearances(ZPPage* page, int which, ZPAnnotAppearanceFn fn, void* user);

// Takes back the annotation's opacity where the list already carries it: each visual's opacity
// (or that of the one Form group the list is) is divided by opacity and kept within 0..1. Nothing
// for an opacity of 1, or one too close to 0 (or not finite) to divide by.
void zpAnnotCompensateOpacity(ZPVisual* list, float opacity);

// Whether a Highlight's stored appearance is drawn relative to its rectangle: 0 only when its
// normal stream has an identity Matrix and a BBox equal to the rectangle (drawn in page space), or
// lacks either entry; 1 for every other kind and a Highlight without a stream.
int zpAnnotAppearanceIsRelative(ZPPage* page, ZPAnnot* annot);
// For a FreeText whose appearance box is not empty: 0 when the box is the page's MediaBox or CropBox
// (an appearance drawn in page space); 1 otherwise and for every other kind.
int zpFreeTextAppearanceIsRelative(ZPPage* page, ZPAnnot* annot);

int zpAnnotCopyRect(ZPAnnot* annot, ZPRect* rect);
float zpAnnotGetOpacity(ZPAnnot* annot);
void zpAnnotGetScale(ZPAnnot* annot, float* scaleX, float* scaleY);
void zpAnnotSetScale(ZPAnnot* annot, float scaleX, float scaleY);
// A new array (tag "zpAnnotListGetArray") of the records of a list in list order, with the count;
// NULL for an empty list. The caller frees the array, not the records.
ZPAnnot** zpAnnotListGetArray(ZPAnnot* first, int32_t* count);
