// Groups beyond their record and the parse-time group stack (content/zpvisual.h): kind tests,
// containment, traversals and counts over a group's subtree, child-list operations, private
// attributes and signatures, shade groups, galleys as groups, form ungrouping and the per-thread
// transform hooks.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>
#include "content/zpvisual.h"
#include "runtime/quad.h"
#include "runtime/zpmatrix.h"

struct DVKBuffer;
struct ZPDict;
struct ZPDoc;
struct ZPPage;
struct ZPTextGalley;

// ---- Kind tests and accessors -------------------------------------------------------------------
int zpVisualIsShadeGroup(const ZPVisual* v);
int zpVisualIsTextGroup(const ZPVisual* v);
int zpGroupIsSignature(const ZPVisual* g);
int zpGroupIsSelectOrForm(const ZPVisual* g);
// A Select group whose first child is a text clip (a clip-only character, or a Text group starting
// with one).
int zpGroupIsTextClip(const ZPVisual* g);
// Arrows, Border or Signature groups, and Select groups that do not hold a text clip.
int zpGroupIsUserGroup(const ZPVisual* g);
// A clip-only character, or a Text group whose first child is one.
int zpVisualIsTextClip(const ZPVisual* v);
// The cached constant opacity; 1 for NULL.
float zpVisualGetOpacity(const ZPVisual* v);

// ---- Child lists --------------------------------------------------------------------------------
// v becomes the first child; the old first child follows v.
void zpGroupInsertFirstChild(ZPVisual* g, ZPVisual* v);
// The chain first..last becomes the first children; the old first child follows last.
void zpGroupInsertChainFirst(ZPVisual* g, ZPVisual* first, ZPVisual* last);
// The group g (outside any list) takes the place of the run first..last in its list (as the
// parent group's first child when first opened it) and the run becomes its children, after head (a
// clipping path outside any list) when one is given. With page, the group takes the append
// position when the run held it. The group's box is the caller's to compute.
void zpGroupWrapRun(ZPPage* page, ZPVisual* g, ZPVisual* head, ZPVisual* first, ZPVisual* last);
// Gives a group of a kind a new private dictionary whose Type is the type name. Without a group, a
// new one (page pool) is made around the visual, which must stand outside any list, with the
// visual's own matrix; the caller links the group in. The group, or NULL with the error (a new
// group then lets the visual go again).
ZPVisual* zpGroupCreateTyped(ZPPage* page, ZPVisual* group, uint8_t kind, ZPVisual* visual, const char* typeName);
// Dissolves g, then moves each former child to the end of dest's children, in order. 0.
int zpGroupMoveChildrenTo(ZPPage* page, ZPVisual* dest, ZPVisual* g);
// The group v takes old's place: old's first child, next and previous (old a group too).
void zpVisualTakePlace(ZPVisual* v, ZPVisual* old);
// Puts v in place of the visual of the list (Clip groups entered) that has v's page index; the
// replaced visual, or NULL when none has that index.
ZPVisual* zpVisualListReplaceByIndex(ZPVisual* list, ZPVisual* v);

// ---- Parents and containment --------------------------------------------------------------------
ZPVisual* zpVisualGetParentForm(ZPVisual* v);
// The outermost enclosing object group; NULL when none.
ZPVisual* zpVisualGetOutermostObjectGroup(ZPVisual* v);
int zpVisualIsInShadeGroup(ZPVisual* v);
int zpVisualSameParent(ZPVisual* a, ZPVisual* b);
// Whether v lies in g's subtree.
int zpGroupContains(ZPVisual* g, ZPVisual* v);
// The nearest enclosing Clip group exists and v is not its clipping path; without one, whether v is
// a text-clip Select group.
int zpVisualIsClipped(ZPVisual* v);
// False when both have the same parent, or both parents are Clip groups whose clipping paths have
// equal bounds (within 5e-4); true otherwise.
int zpVisualsDifferInClip(ZPVisual* a, ZPVisual* b);

// ---- Traversals over a group's subtree ----------------------------------------------------------
// Non-group descendants; unpainted paths (paint type 10) skipped when asked.
int32_t zpGroupCountLeaves(const ZPVisual* g, int skipUnpainted);
void zpGroupCountLeavesAll(const ZPVisual* g, int32_t* counter);
// Appends the non-group descendants to the buffer (as pointers). 0 or the buffer's error.
int zpGroupCollectLeaves(const ZPVisual* g, DVKBuffer* buffer);
// Images (inline images too when asked) of the subtree, stored from array[*counter] on and counted
// in *counter; with a NULL array they are only counted (the caller sizes the array that way).
void zpGroupCollectImages(const ZPVisual* g, ZPVisual** array, int32_t* counter, int withInline);
// Text groups, descending only into Select and Form groups; the array as for images.
void zpGroupCountTextGroups(const ZPVisual* g, int32_t* counter);
void zpGroupCollectTextGroups(const ZPVisual* g, ZPVisual** array, int32_t* counter);
// A character, or a path that is not a guide and fills or strokes, at any depth.
int zpGroupHasPaintedLeaf(const ZPVisual* g);
int zpGroupIsFilled(const ZPVisual* g);
int zpGroupIsStroked(const ZPVisual* g);
// An image child, or a Select, Clip or Form child group that contains one.
int zpGroupContainsImage(const ZPVisual* g);
// Union of the boxes of the selectable non-group descendants, each grown by half its line width.
void zpGroupGetPaintBounds(const ZPVisual* g, ZPRect* out);
// Whether the point hits the group: a Text group by its quad, other groups through their
// descendants' precise tests.
int zpGroupHitsPoint(ZPVisual* g, ZPPoint point);
// The precise point test of one visual: paths by their geometry (tolerance 1), images in their own
// space (small ones grown), groups by their quad.
int zpVisualHitsQuad(ZPVisual* v, ZPPoint point);
// Whether v meets the rectangle: a path by its geometry, other visuals by their box.
int zpVisualMeetsRect(ZPVisual* v, const ZPRect* rect);
void zpGroupSetLocked(ZPVisual* g, int on);
void zpGroupSetHidden(ZPVisual* g, int on);

// ---- Private attributes and signatures ----------------------------------------------------------
// g's private dictionary receives every entry of the properties but DravikGroup; Type /Arrow,
// /Border and /Signature set the kind. 0 or the error code.
int zpGroupSetAttributes(ZPDoc* doc, ZPVisual* g, ZPDict* properties);
int32_t zpGroupGetScale(const ZPVisual* g);    // DravikScale, default 1
int32_t zpGroupGetAlignV(const ZPVisual* g);   // DravikAlignV, default 'M'
int32_t zpGroupGetAlignH(const ZPVisual* g);   // DravikAlignH, default 'C'
// SignatureID of a Signature group; NULL otherwise.
const char* zpGroupGetSignatureID(const ZPVisual* g);
// g when it is a Signature group whose id matches (any id when id is NULL), else the first match
// inside Clip and Select groups; NULL when none.
ZPVisual* zpGroupFindSignature(ZPVisual* g, const char* id);
int32_t zpVisualListCountSignatures(ZPVisual* v, const char* id);
// Exactly one matching Signature group on the page (contents loaded first).
int zpPageHasSingleSignature(ZPPage* page, const char* id);

// ---- Shade groups, forms, galleys ---------------------------------------------------------------
// A Shade group with v's matrix takes the place of the run v..stop (exclusive): its first child a
// Clip group of v and the run, then a stroke-only copy of v when v strokes. 0 or the error code.
int zpPageMakeShadeGroup(ZPPage* page, ZPVisual* v, ZPVisual* stop);
// Dissolves every Form group enclosing v, outermost last. 0 or the error code.
int zpVisualUngroupForms(ZPPage* page, ZPVisual* v);
int zpGalleyCollectChars(ZPPage* page, ZPTextGalley* galley);
int zpGalleyAdoptChars(ZPPage* page, ZPTextGalley* galley, int link);
void zpPageMoveGalleyAfter(ZPPage* page, ZPVisual* after, ZPTextGalley* galley);
// Marks every galley met depth-first from from (NULL: the page's first visual) to to, inclusive,
// for layout.
void zpVisualListMarkGalleysDirty(ZPPage* page, ZPVisual* from, ZPVisual* to);

// ---- Galley parts -------------------------------------------------------------------------------
// A page may draw a box's text in stretches with other content between them (a line, the white
// box under the next line, that line; or marked content around each paragraph). Its characters
// become one galley all the same; each stretch after the first leaves a part mark where it stood
// (an MP visual that draws and writes nothing), and every character names the place it was drawn
// at (ZPText::drawnAt: the galley for the first stretch, else its part), so that the galley is
// drawn and written again in those stretches, in the page's order.
int zpVisualIsGalleyPart(const ZPVisual* v);
ZPVisual* zpGalleyPartGetGalley(const ZPVisual* part);

// Where the characters of the galleys in a list (first to stop, groups entered) are drawn, found
// in one walk. Only places in the list count: a character whose place is gone (or was never set:
// typed text, text from another page) is drawn where the character before it in the galley is,
// and the first where its galley stands. A galley of one place is drawn as it is.
class ZPGalleyPlaces {
 public:
  ZPGalleyPlaces(ZPVisual* first, const ZPVisual* stop);
  // The galley whose characters are drawn at v (the galley itself when it is drawn in parts, or a
  // part of one), or NULL when v is no such place.
  ZPVisual* galleyAt(ZPVisual* v) const;
  // The children of its galley drawn at place, in the galley's order; NULL when none are.
  const std::vector<ZPVisual*>* childrenAt(const ZPVisual* place) const;

 private:
  std::unordered_map<const ZPVisual*, ZPVisual*> galleyOf_;                  // place -> its galley
  std::unordered_map<const ZPVisual*, std::vector<ZPVisual*>> childrenAt_;   // place -> its children
};

// ---- Transform hooks (per thread) ---------------------------------------------------------------
// A hook, when set, replaces the built-in transform of its kind; each setter returns the previous.
typedef int (*ZPTextGroupTransformHook)(ZPPage* page, ZPVisual* group, const ZPMatrix* matrix, float scale);
typedef int (*ZPImageTransformHook)(ZPPage* page, ZPVisual* image, const ZPMatrix* matrix);
ZPTextGroupTransformHook zpGetTextGroupTransformHook();
ZPTextGroupTransformHook zpSetTextGroupTransformHook(ZPTextGroupTransformHook hook);
ZPImageTransformHook zpGetImageTransformHook();
ZPImageTransformHook zpSetImageTransformHook(ZPImageTransformHook hook);
// A group visual wrapping first..last (in their place) into a transparency form with an ExtGState of
// the opacity and blend mode (zpBlendModeName's codes, 1 Multiply). Opaque in Normal mode the group
// composites as its visuals do and is a Select group; otherwise it is a new form XObject (named in
// the page's resources, its content written from the run) marked a transparency group, whose one
// ExtGState is a new opacity dictionary. An opacity outside 0..1 or an unknown blend mode is
// refused. NULL with the error.
ZPVisual* zpPageCreateTransparencyGroup(ZPPage* page, ZPVisual* first, ZPVisual* last, float opacity,
                                        int32_t blendIndex, int32_t options);
