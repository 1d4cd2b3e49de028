// Visual records of the page display list: the common header every visual starts with, the type
// codes, the group record with the page's group stack entry, and the operations on visuals, groups
// and the page's display list.
#pragma once
#include <cstddef>
#include <cstdint>
#include "content/zpgstate.h"
#include "pdf/zpfobject.h"
#include "runtime/zpmatrix.h"

struct ZPAcroForm;
struct ZPDict;
struct ZPName;
struct ZPStream;

// Visual type codes. FormStart, TextGalley and Interactive Form are stored as groups (16); what
// tells them apart afterwards is the group kind.
enum : uint8_t {
  ZPVISUAL_TEXT = 1,
  ZPVISUAL_PATH = 2,
  ZPVISUAL_IMAGE = 3,
  ZPVISUAL_INLINE_IMAGE = 6,
  ZPVISUAL_FORM_START = 7,
  ZPVISUAL_FORM_END = 8,
  ZPVISUAL_BDC = 9,
  ZPVISUAL_BMC = 10,
  ZPVISUAL_MP = 11,
  ZPVISUAL_DP = 12,
  ZPVISUAL_EMC = 13,
  ZPVISUAL_GROUP = 16,
  ZPVISUAL_TEXT_GALLEY = 17,
  ZPVISUAL_INTERACTIVE_FORM = 18,
};

// The common header. Records are allocated from the page's pool and never freed one by one.
struct ZPVisual {
  uint8_t type;
  uint8_t hidden;             // hidden by the user
  int8_t removed;             // stays linked for undo but is neither drawn, selected nor written
  uint8_t savedRemoved;       // copy of removed while a page operation sets marks temporarily
  uint8_t locked;
  uint8_t blendMode;          // blend-mode code of the graphics state
  uint8_t modeMark;           // editing-mode mark (OCR correction); never touched by the removed marks
  ZPDict* ocMembership;       // optional-content group or membership dictionary, in the document's
                              // pool; NULL: no layer
  ZPName* renderingIntent;    // interned
  ZPRect bbox;                // axis-parallel bounds in page space
  ZPQuad quad;                // bounding quadrilateral in page space
  ZPObj tag;                  // marked-content tag or properties in force; kind 0 when none
  int16_t pageIndex;          // depth-first position as last numbered; -1 when cleared
  uint32_t id;                // from the thread's visual id counter
  ZPDict** extGStateStack;    // ExtGState dictionaries in force, outermost first (shared, not owned)
  int16_t extGStateTop;       // innermost entry; -1 when none
  const ZPMatrix* maskMatrix; // CTM its soft mask was set under, page space (shared); NULL: unknown
  uint8_t alphaOverride;      // an editing operation gave the visual its opacity
  float alpha;                // cached constant opacity, 1.0 at creation
  uint8_t lineWidthKnown;
  float lineWidthOverride;    // LW of the innermost ExtGState that sets one, 0 when none
  ZPVisual* next;
  ZPVisual* prev;             // first child: the group; first visual of a page: the head visual
  uint64_t parentStamp;       // display-list change counter when parent was filled
  ZPVisual* parent;           // cached enclosing group, valid while the stamp is current
};

// Marks with properties (BDC, BMC, MP, DP). FormEnd and EMC are the bare header.
struct ZPMarkVisual {
  ZPVisual header;
  ZPObj properties;           // the operand as written (BDC, DP); kind 0 when none
  ZPDict* resources;          // where a named Properties resource was found (borrowed)
};

// Group kinds.
enum : uint8_t {
  ZPGROUP_SELECT = 1,
  ZPGROUP_CLIP = 2,
  ZPGROUP_SHADE = 3,
  ZPGROUP_FORM = 4,
  ZPGROUP_TEXT = 5,
  ZPGROUP_OPEN = 6,           // a DravikGroup group while it is open
  ZPGROUP_FORM_CONTROL = 7,
  ZPGROUP_ARROWS = 8,
  ZPGROUP_BORDER = 9,
  ZPGROUP_SIGNATURE = 10,
};

struct ZPGroup {
  ZPVisual header;
  uint8_t kind;
  ZPMatrix matrix;            // every transform of the group is concatenated into it
  ZPDict* attributes;         // private attributes from the DravikGroup properties
  ZPMatrix signatureMatrix;   // Signature groups: linear part of the last transform
  uint8_t clippedImage;       // Select group wrapping a Clip group whose only object is an image
  ZPVisual* firstChild;
};

// A form XObject's content (visual type FormStart, stored as a group of kind Form).
struct ZPFormGroup {
  ZPGroup group;
  ZPStream* stream;           // the form XObject, in the document's pool
  ZPName* resourceName;       // interned
  uint8_t modified;           // the content must be rewritten
  ZPAcroForm* fields;         // the widget's form-field record (borrowed: the page's list owns it)
  float factor;               // 1.0 at creation
  ZPMatrix formMatrix;        // the form's own Matrix
  ZPDict* appearance;         // form controls: the appearance dictionary naming the form; borrowed
  ZPMatrix savedCtm;          // the CTM in force at Do, before the form's Matrix
  ZPGState savedGState;       // the graphics state saved at Do (its ExtGState stack included)
  ZPDict* patternCopies;      // its patterns re-based to the page's space by the page writer; NULL
};

// One entry of the page's group stack: the open group and the graphics-state depth (saved states
// minus one) at which it was opened.
struct ZPGroupStackEntry {
  ZPGroup* group;
  int32_t gstateDepth;
};

enum { ZP_GROUP_STACK_SIZE = 1024, ZP_DRAVIK_GROUP_LEVELS = 256 };

struct DVKChain;
struct ZPDoc;
struct ZPPage;
struct ZPParseContext;

// ---- Creation and description -------------------------------------------------------------------
// A zeroed visual of a type from the pool (a dvkMalloc block without a pool), with its layer, a fresh
// id, page index -1 and alpha 1.0; FormStart, TextGalley and Interactive Form are stored as groups.
// NULL with DVK_ERR_NO_MEMORY when memory runs out, or DVK_ERR_OUT_OF_RANGE for a type without a
// record.
ZPVisual* zpVisualCreate(DVKChain* pool, uint8_t type, ZPDict* ocMembership);
// Record size of a type; 0 for the codes without a record (a galley's is the text layer's,
// content/zptextvisualhooks.h: 0 without it).
size_t zpVisualSizeOfType(uint8_t type);
const char* zpVisualTypeName(const ZPVisual* v);
uint8_t zpVisualGetType(const ZPVisual* v);          // 0 for NULL
// The text rendering matrix of a character, the edit matrix of a path, the image matrix of an
// image or the matrix of a group; NULL for other visuals.
ZPMatrix* zpVisualGetMatrix(ZPVisual* v);
ZPObj* zpVisualGetTag(ZPVisual* v);                   // NULL when the tag is empty
enum { ZP_VISUAL_DESCRIBE_SIZE = 320 };
// One line into a buffer of ZP_VISUAL_DESCRIBE_SIZE bytes: "KIND Group" for groups, "MP TAG" for MP
// marks, else the type name. Returns the buffer.
char* zpVisualDescribe(const ZPVisual* v, char* buffer);

// ---- Links and walks ----------------------------------------------------------------------------
ZPVisual* zpVisualGetNext(const ZPVisual* v);
ZPVisual* zpVisualGetPrev(const ZPVisual* v);
void zpVisualSetNext(ZPVisual* v, ZPVisual* next);    // each link change bumps the change counter
void zpVisualSetPrev(ZPVisual* v, ZPVisual* prev);
void zpVisualLink(ZPVisual* a, ZPVisual* b);
void zpVisualUnlinkBoth(ZPVisual* v);
// 1 when a neighbour links back to the visual (its prev's next, its group's first child, or its
// next's prev): it is in a list rather than holding the stale links an unlinked visual keeps.
int zpVisualIsLinked(const ZPVisual* v);
void zpVisualClearNext(ZPVisual* v);
// Depth-first successor / predecessor over the whole display list; NULL at the ends.
ZPVisual* zpVisualWalkNext(ZPVisual* v);
ZPVisual* zpVisualWalkPrev(ZPVisual* v);
ZPVisual* zpVisualGetLast(ZPVisual* v);
ZPVisual* zpVisualListGetLast(ZPVisual* v);
// The first visual before v in depth-first order that is not a guide path; NULL when none.
ZPVisual* zpVisualPrevNonGuide(ZPVisual* v);
// Links the array's visuals into one chain in array order (the last one's next cleared) and returns
// the first; NULL for count 0 or a NULL element (the links made so far stay).
ZPVisual* zpVisualArrayLink(ZPVisual** array, int32_t count);
// The enclosing group (cached while no link changed); NULL at top level.
ZPVisual* zpVisualGetParent(ZPVisual* v);
ZPVisual* zpVisualNextUp(ZPVisual* v);
void zpVisualListCacheParents(ZPVisual* v, ZPVisual* parent);
void zpPageCacheParents(ZPPage* page);

// ---- Page-level linking -------------------------------------------------------------------------
ZPVisual* zpPageGetFirstVisual(ZPPage* page);
ZPVisual* zpPageGetLastVisual(ZPPage* page);
void zpPageSetVisList(ZPPage* page, ZPVisual* first, ZPVisual* last);
void zpPageJoinVisuals(ZPPage* page, ZPVisual* a, ZPVisual* b);
void zpPageInsertVisualAfter(ZPPage* page, ZPVisual* after, ZPVisual* v);
// With after: zpPageInsertVisualAfter. Without: after before's depth-first predecessor (a character
// before the first character of a Text group becomes that group's first child).
void zpPageInsertVisualBetween(ZPPage* page, ZPVisual* after, ZPVisual* v, ZPVisual* before);
void zpPageMoveVisualsAfter(ZPPage* page, ZPVisual* after, ZPVisual* first, ZPVisual* last);
// Unlinks v; a clipping path dissolves its Clip group instead (its other children take its place).
void zpPageUnlinkVisual(ZPPage* page, ZPVisual* v);
// Unlinks every visual strictly between from and to (to NULL: to the end of the list).
void zpPageUnlinkVisualRange(ZPPage* page, ZPVisual* from, ZPVisual* to);
void zpPageDeleteVisual(ZPPage* page, ZPVisual* v);
// Appends after the append position (lifted to top level once the contents are loaded).
void zpPageAddVisual(ZPPage* page, ZPVisual* v);
// Follows next links from the head and makes the last one the append position.
void zpPageUpdateLastVisual(ZPPage* page);
int zpPageHasVisual(ZPPage* page, ZPVisual* v);
// First visual, parsing the contents first when needed; status (0 or the parse error) to outStatus.
ZPVisual* zpPageGetVisList(ZPPage* page, int* outStatus);
// The union of the boxes of the page's visuals within its crop box, in page space (normalised;
// all-zero when the page shows nothing). 0, or the code of the contents' parse.
int zpPageGetContentBox(ZPPage* page, ZPRect* out);
// Empties the parse state; with releasePool also the display list and its pool. Returns 0.
int zpPageResetVisList(ZPPage* page, int releasePool);
int zpPageOwnsMemory(ZPPage* page, const void* pointer);
void zpPageClearVisualIndexes(ZPPage* page);
int32_t zpPageNumberVisuals(ZPPage* page);
// Fresh ids for every visual of v's list and its child lists (a group before its children);
// returns count plus the number renumbered.
int32_t zpVisualListRenumberIds(ZPVisual* v, int32_t count);
// zpVisualListRenumberIds from the head visual; the page's ids are then assigned.
int32_t zpPageRenumberVisualIds(ZPPage* page);
// v's id, renumbering the page first when its ids are not assigned yet (0 for NULL).
uint32_t zpVisualGetPageId(ZPPage* page, ZPVisual* v);
// "PAGE-ID" in base 62 (the id left out when 0) into a buffer of at least 16 bytes; returns it.
char* zpPageMakeObjectKey(char* buffer, ZPPage* page, uint32_t id);
char* zpVisualMakeObjectKey(char* buffer, ZPPage* page, ZPVisual* v);
// Sets the change bit of every text visual from v on (groups other than Shade descended); true when
// one was found.
int zpPageMarkTextChanged(ZPVisual* first);
// Whether the run from first up to stop (exclusive; NULL: to the end of its list), groups entered,
// holds a text visual or a Text group: the work the text layer must do before anything that reads
// characters can answer.
int zpVisualRunHasText(ZPVisual* first, ZPVisual* stop);
// Sets the mode mark of every visual of the page's display list (groups descended) to flag.
void zpPageMarkVisuals(ZPPage* page, int flag);

// ---- Marks --------------------------------------------------------------------------------------
int zpVisualIsRemoved(const ZPVisual* v);
void zpVisualSetRemoved(ZPVisual* v, int on);
void zpVisualSetRemovedX(ZPVisual* v, int on, int alsoAncestors);
void zpVisualListSetRemoved(ZPVisual* v, int on);
void zpVisualSaveRemoved(ZPVisual* v);
void zpVisualRestoreRemoved(ZPVisual* v);
int zpVisualIsHidden(ZPPage* page, const ZPVisual* v);
void zpVisualSetHidden(ZPVisual* v, int on);
int zpVisualIsLocked(const ZPVisual* v);
void zpVisualSetLocked(ZPVisual* v, int on);
// Marks every Form group enclosing v modified (unless the loading switch is on).
void zpFormMarkModified(ZPPage* page, ZPVisual* v);
int32_t zpVisualListCount(ZPVisual* v);
int32_t zpVisualListCountAll(ZPVisual* v);

// ---- Kind tests ---------------------------------------------------------------------------------
int zpVisualIsImage(const ZPVisual* v);
ZPVisual* zpVisualAsImage(ZPVisual* v);               // v for images and inline images, else NULL
// A filled character, or a path that fills without clipping (paint types 1, 3, 5, 6).
int zpVisualIsPlainFilled(const ZPVisual* v);
// A BDC mark tagged Span whose properties are a dictionary with an integer CI.
int zpVisualIsCharIdSpan(const ZPVisual* v);
// v is one of the array's visuals or lies inside one that is an object group.
int zpVisualIsInList(ZPVisual* v, ZPVisual** array, int32_t count);
// A path whose used fill and stroke colours are white (other spaces judged through their alternate).
int zpPathIsWhite(ZPPage* page, const ZPVisual* v);
// Character tests: a character of the document's control-character font (as the text layer says,
// content/zptextvisualhooks.h). Undo stamps are records of the editor: until it keeps them no
// character is in an undo range (0).
int zpTextIsSpecialFontChar(const ZPVisual* v);
int zpTextIsInUndoRange(ZPPage* page, const ZPVisual* v);
// Whether v is the page's first (last) visual in depth-first order that is selectable, not a guide
// and not an unpainted path.
int zpPageIsFirstObject(ZPPage* page, ZPVisual* v);
int zpPageIsLastObject(ZPPage* page, ZPVisual* v);
int zpVisualIsMark(const ZPVisual* v);
// A BDC whose own properties give a marked-content id: the structure tree refers to the span, so
// it is kept (and written) even when it holds nothing.
int zpMarkHasMCID(const ZPVisual* mark);
int zpVisualIsClipPath(const ZPVisual* v);
int zpVisualIsClipOnlyPath(const ZPVisual* v);
int zpVisualIsUnpaintedPath(const ZPVisual* v);
int zpVisualIsSelectable(const ZPVisual* v);
// Walking back from later towards earlier (both excluded), the first visual that is selectable,
// not a text character, not a clipping path, not a group and not an unpainted path, whose box
// meets box (any box for NULL); NULL when none, when either visual is NULL or when earlier is not
// found within a bounded walk.
ZPVisual* zpVisualDrawnBetween(const ZPRect* box, ZPVisual* earlier, ZPVisual* later);
int zpVisualIsPageObject(const ZPVisual* v);
int zpVisualIsFilled(const ZPVisual* v);
int zpVisualIsStroked(const ZPVisual* v);
uint8_t zpVisualGetGuideFlags(const ZPVisual* v);
int zpVisualIsMarginBox(const ZPVisual* v);
int zpPathIsMarginGuide(const ZPVisual* v);
// Copies of the visual's bounding box and quad (zeros for NULL).
ZPRect zpVisualGetBBox(const ZPVisual* v);
ZPQuad zpVisualGetQuad(const ZPVisual* v);
int16_t zpVisualGetIndex(const ZPVisual* v);
void zpVisualSetIndex(ZPVisual* v, int16_t n);

// ---- Copies and pixels --------------------------------------------------------------------------
// Copies a visual into the pool (deep: child lists too). Text groups give NULL
// (DVK_ERR_PARSING).
ZPVisual* zpVisualCopy(ZPPage* page, DVKChain* pool, ZPVisual* v, int deep, int link);
ZPVisual* zpVisualListCopy(ZPPage* page, DVKChain* pool, ZPVisual* first);
void zpVisualListSetOC(ZPVisual* v, ZPDict* ocMembership);

// ---- Groups -------------------------------------------------------------------------------------
int zpVisualIsGroup(const ZPVisual* v);
uint8_t zpGroupGetKind(const ZPVisual* g);            // 1 for NULL
void zpGroupSetKind(ZPVisual* g, uint8_t kind);
const char* zpGroupKindName(const ZPVisual* g);
int zpGroupIsClip(const ZPVisual* g);
int zpGroupIsShade(const ZPVisual* g);
int zpGroupIsText(const ZPVisual* g);
int zpVisualIsFormGroup(const ZPVisual* v);
int zpVisualIsObjectGroup(const ZPVisual* v);
ZPVisual* zpGroupGetFirstChild(const ZPVisual* g);    // NULL for non-groups
ZPVisual* zpGroupGetLastChild(const ZPVisual* g);
ZPMatrix* zpGroupGetMatrix(ZPVisual* g);
void zpGroupSetFirstChild(ZPVisual* g, ZPVisual* v);
void zpGroupAppendChild(ZPVisual* g, ZPVisual* v);
// The children take g's place; returns g's old next (NULL for an empty group).
ZPVisual* zpGroupDissolve(ZPVisual* g);
int zpVisualIsInside(ZPVisual* v, ZPVisual* g);
// A group of a kind around first and the chain after it (page pool and current layer; heap without
// a page); matrix NULL: identity. NULL with the allocator's error.
ZPVisual* zpGroupCreate(ZPPage* page, uint8_t kind, ZPVisual* first, const ZPMatrix* matrix);
// A FormStart group of kind Form around first up to (not including) after, in the run's place.
ZPFormGroup* zpGroupCreateFormGroup(ZPPage* page, ZPVisual* first, ZPVisual* after, int keepLinked);
// The run from first to the end of its list becomes a Form group in its place (the form stays
// linked and becomes the last visual). A form run for an owner other than Do (a widget) is a form
// control (kind 7) whose fields pointer is the owner. NULL on failure.
ZPFormGroup* zpGroupCreateForm(ZPPage* page, ZPVisual* first, ZPAcroForm* owner, int fromDo);
void zpGroupComputeQuad(ZPVisual* g, int clipAsChildren);
void zpGroupUpdateQuad(ZPVisual* g);
// Parsing: open a group after the last visual, close it over what followed, close to a depth.
ZPVisual* zpPageBeginGroup(ZPPage* page, uint8_t kind, const ZPObj* properties);
int zpPageEndGroup(ZPPage* page, ZPVisual* group);
int zpPageCloseGroupsToDepth(ZPPage* page, int32_t depth);
int zpPageWrapInClipGroup(ZPPage* page, ZPVisual* path);
// Whether a later sibling of v is an editable page object: selectable, painted, not locked, not
// hidden; images left out in OCR correction mode, guides only while guides are shown.
int zpPageHasObjectAfter(ZPPage* page, ZPVisual* v);

// ---- Over the document's loaded pages ---------------------------------------------------------
// When the mode changes: stores it and marks the visuals of every loaded page's display list with
// the inverse of the mode.
void zpDocSetOCRCorrectionMode(ZPDoc* doc, int on);
// Marks every text visual of every page as changed and counts an edit on pages that hold text,
// reporting the page position to the thread's progress object. 0, or DVK_ERR_CANCEL when the user
// cancelled.
int zpDocMarkAllTextChanged(ZPDoc* doc);

// The rest of the group operations are part of the display list's interface too.
#include "content/zpgroup.h"
