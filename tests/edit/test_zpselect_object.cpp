// The selection object's membership (toggling, groups, guides) and the arrays made from it, on
// display lists read from small content streams.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "edit/test_zpselect_fixture.h"
#include "content/content_testutil.h"
#include "content/zpimage.h"
#include "content/zplayer.h"
#include "content/zpvisual.h"
#include "document/zpdoc_state.h"
#include "edit/zpselect.h"
#include "edit/zpselect_internal.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "text/zptlgalley.h"

namespace {

// Puts one selection object through toggles, appends and array queries on pages built from short
// content strings. A test loads its content first, then fetches the visuals it needs by where they
// were drawn and changes the selection through them. Membership is read back as the held visuals
// or as arrays derived from them: plain, leaf, top-level, expanded or galley. The plain C arrays
// belong to the caller and are released with free. A null array can mean emptiness or failure, so
// the error code is read beside it.
class SelectObjectTest : public SelectPageTest {};

}  // namespace

TEST_F(SelectObjectTest, RefusedTogglesLeaveTheSelectionAsItWas) {
  // The extra objects are numbered from 5 in list order, which is why the resources name the image
  // as 5 0 R and the layer as 6 0 R. The cm matrix makes the image 10 units square at (30, 0).
  ASSERT_NE(loadContent("0 0 5 5 re f 10 0 5 5 re f /OC /L1 BDC 20 0 5 5 re f EMC q 10 0 0 10 30 0 cm /Im1 Do Q",
                        "0 0 200 200", "<< /XObject << /Im1 5 0 R >> /Properties << /L1 6 0 R >> >>",
                        {kSelectImage, "<< /Type /OCG /Name (L1) >>"}),
            nullptr);
  ZPVisual* locked = at(0);
  ZPVisual* guide = at(10);
  ZPVisual* layered = at(20);
  ZPVisual* image = at(30, ZPVISUAL_IMAGE);
  ASSERT_TRUE(locked && guide && layered && image);
  ASSERT_NE(layered->ocMembership, nullptr);
  // Each of the four visuals is refused for its own reason: a lock, a guide while guides are
  // hidden, a layer switched off, and an image during OCR correction.
  zpVisualSetLocked(locked, 1);
  reinterpret_cast<ZPPath*>(guide)->guideFlags = 1;
  zpDocSetShowGuides(doc, 0);
  zpLayerSetState(layered->ocMembership, 0);
  zpDocSetOCRCorrectionMode(doc, 1);
  for (ZPVisual* v : {locked, guide, layered, image}) {
    // Starting at 7 shows that a refused toggle does not write removed at all. The call still
    // returns 0, so a refusal is not an error.
    int removed = 7;
    EXPECT_EQ(zpSelectToggleVisual(sel(), v, page, &removed), 0);
    EXPECT_EQ(removed, 7);
    EXPECT_EQ(zpSelectCount(sel()), 0u);
  }
  // Each refusal lifted: the visual is taken.
  zpVisualSetLocked(locked, 0);
  zpDocSetShowGuides(doc, 1);
  zpLayerSetState(layered->ocMembership, 1);
  zpDocSetOCRCorrectionMode(doc, 0);
  // The return value is 0 here as it was for the refusals, so only the count of 4 shows that the
  // visuals were taken. The removed pointer may be null.
  for (ZPVisual* v : {locked, guide, layered, image}) EXPECT_EQ(zpSelectToggleVisual(sel(), v, page, nullptr), 0);
  EXPECT_EQ(zpSelectCount(sel()), 4u);
}

TEST_F(SelectObjectTest, TogglingOffLeavesNullSlotsAndTheLastOneEmptiesTheBuffer) {
  ASSERT_NE(loadContent("0 0 5 5 re f 10 0 5 5 re f 20 0 5 5 re f", "0 0 200 200"), nullptr);
  ZPVisual *a = at(0), *b = at(10), *c = at(20);
  for (ZPVisual* v : {a, b, c}) ASSERT_EQ(zpSelectToggleVisual(sel(), v, page, nullptr), 0);
  int removed = 0;
  ASSERT_EQ(zpSelectToggleVisual(sel(), b, page, &removed), 0);
  EXPECT_EQ(removed, 1);
  // Taking b out empties its slot without closing the gap: three slots remain while two visuals
  // count.
  int32_t slots = 0;
  zpSelectGetSlots(sel(), &slots);
  EXPECT_EQ(slots, 3);
  EXPECT_EQ(zpSelectCount(sel()), 2u);
  int32_t n = 0;
  // The array skips the empty slot, so c moves up to index 1. Slot numbers and array indices must
  // not be mixed.
  ZPVisual** array = zpSelectGetVisArray(sel(), &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(array[0], a);
  EXPECT_EQ(array[1], c);
  free(array);

  for (ZPVisual* v : {a, c}) ASSERT_EQ(zpSelectToggleVisual(sel(), v, page, &removed), 0);
  EXPECT_EQ(dvkBufferGetLength(sel()->visuals), 0);
  EXPECT_EQ(zpSelectCount(sel()), 0u);
  EXPECT_EQ(zpSelectGetFirst(sel()), nullptr);
  // Empty results leave no error, so that they read apart from a memory failure.
  DVKERR(DVK_ERR_INTERNAL, "%s", "stale");
  EXPECT_EQ(zpSelectGetVisArray(sel(), &n), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  EXPECT_EQ(zpSelectGetLeafArray(sel(), &n), nullptr);
  EXPECT_EQ(zpSelectGetTopVisuals(sel(), &n), nullptr);
  EXPECT_EQ(zpSelectGetExpandedVisArray(sel(), 1, &n), nullptr);
  // n held 2 from the earlier array, so this 0 was written by calls that returned null.
  EXPECT_EQ(n, 0);
}

TEST_F(SelectObjectTest, AMemberSelectsItsGroupAndNeverStandsBesideIt) {
  ASSERT_NE(loadContent("0 0 5 5 re f 10 0 5 5 re f 20 0 5 5 re f", "0 0 200 200"), nullptr);
  ZPVisual *a = at(0), *b = at(10), *c = at(20);
  ZPVisual* g = groupOf(a, b);
  ASSERT_NE(g, nullptr);
  // Unlike a refusal, a toggle that adds does write removed: 5 becomes 0.
  int removed = 5;
  ASSERT_EQ(zpSelectToggleVisual(sel(), a, page, &removed), 0);
  EXPECT_EQ(removed, 0);
  EXPECT_EQ(held(), std::vector<ZPVisual*>{g});
  // Clicking the member again: it is no slot's visual, and its group is already held.
  ASSERT_EQ(zpSelectToggleVisual(sel(), a, page, &removed), 0);
  EXPECT_EQ(held(), std::vector<ZPVisual*>{g});
  EXPECT_EQ(zpSelectAppend(sel(), page, b), 0);
  EXPECT_EQ(held(), std::vector<ZPVisual*>{g});
  EXPECT_TRUE(zpSelectContains(sel(), b));
  // With keep the member stands for itself (its group not held).
  zpSelectClear(sel());
  ASSERT_EQ(zpSelectToggleVisualEx(sel(), a, page, &removed, 1), 0);
  EXPECT_EQ(held(), std::vector<ZPVisual*>{a});

  // Leaves expand groups; top visuals name each top-level visual once.
  zpSelectClear(sel());
  ASSERT_EQ(zpSelectAppend(sel(), page, g), 0);
  ASSERT_EQ(zpSelectAppend(sel(), page, c), 0);
  int32_t n = 0;
  // Two held visuals, g and c, give three leaves, with a and b standing where g was in the order.
  ZPVisual** leaves = zpSelectGetLeafArray(sel(), &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(leaves[0], a);
  EXPECT_EQ(leaves[1], b);
  EXPECT_EQ(leaves[2], c);
  free(leaves);
  zpSelectClear(sel());
  ASSERT_EQ(zpSelectToggleVisualEx(sel(), a, page, nullptr, 1), 0);
  ASSERT_EQ(zpSelectToggleVisualEx(sel(), b, page, nullptr, 1), 0);
  // Both a and b are held singly here and both lead up to g, so g is listed once. This result is a
  // DVKBuffer with the pointers in its data, and it is released with dvkBufferFree.
  DVKBuffer* top = zpSelectGetTopVisuals(sel(), &n);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(reinterpret_cast<ZPVisual**>(top->data)[0], g);
  dvkBufferFree(top);

  // The rasteriser's lift and an image's replacement in place.
  zpDocSelectLiftToGrandparent(doc, a);  // a's group has no parent: nothing
  EXPECT_EQ(held()[0], a);
  // The replacement goes into the slot b had, so a stays first and the order is kept.
  EXPECT_EQ(zpSelectReplaceVisual(doc, b, c), 0);
  EXPECT_EQ(held(), (std::vector<ZPVisual*>{a, c}));
}

TEST_F(SelectObjectTest, GuidesLeaveAMixedSelectionOnly) {
  ASSERT_NE(loadContent("0 0 5 5 re f 10 0 5 5 re f 20 0 5 5 re f", "0 0 200 200"), nullptr);
  ZPVisual *g1 = at(0), *g2 = at(10), *shape = at(20);
  reinterpret_cast<ZPPath*>(g1)->guideFlags = 1;
  reinterpret_cast<ZPPath*>(g2)->guideFlags = 2;
  // Guides have to be shown before they are toggled, as hidden ones are refused.
  zpDocSetShowGuides(doc, 1);
  for (ZPVisual* v : {g1, g2}) ASSERT_EQ(zpSelectToggleVisual(sel(), v, page, nullptr), 0);
  // Nothing but guides is selected, so both stay. Once the shape joins them, the same call removes
  // both, whether their flags are 1 or 2.
  zpSelectDropGuides(sel());
  EXPECT_EQ(zpSelectCount(sel()), 2u);
  ASSERT_EQ(zpSelectToggleVisual(sel(), shape, page, nullptr), 0);
  zpSelectDropGuides(sel());
  EXPECT_EQ(held(), std::vector<ZPVisual*>{shape});
  // The stored count is checked on its own, since it must stay in step with the slots after the
  // drop.
  EXPECT_EQ(sel()->count, 1);
}

TEST_F(SelectObjectTest, ImagesComeInReadingOrderAndVisualsSortIntoDisplayOrder) {
  // Two rows of images (top row at y 100, bottom at 10), painted out of reading order.
  std::string content;
  // Images 0 to 3 land at (60, 10), (60, 100), (10, 10) and (10, 100), each 20 units square.
  for (const char* at : {"60 10", "60 100", "10 10", "10 100"})
    content += std::string("q 20 0 0 20 ") + at + " cm /Im1 Do Q ";
  ASSERT_NE(loadContent(content + "q 0 0 5 5 re f Q", "0 0 200 200", "<< /XObject << /Im1 5 0 R >> >>", {kSelectImage}),
            nullptr);
  std::vector<ZPVisual*> images;
  // The walk follows the display list, so the vector keeps paint order and the indices used below
  // match the positions in the content string.
  for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v))
    if (zpVisualIsImage(v)) images.push_back(v);
  ASSERT_EQ(images.size(), 4u);
  ZPVisual* group = groupOf(images[2], images[3]);  // groups are expanded
  ASSERT_NE(group, nullptr);
  // The plain path at 0 is appended as well, yet the array made next has four entries: it leaves
  // the path out and puts two images in place of the group.
  for (ZPVisual* v : {images[0], images[1], group, at(0)}) ASSERT_EQ(zpSelectAppend(sel(), page, v), 0);
  int32_t n = 0;
  ZPVisual** array = zpSelectGetExpandedVisArray(sel(), 0, &n);
  ASSERT_EQ(n, 4);
  std::vector<std::pair<float, float>> corners;
  for (int32_t i = 0; i < n; i++) corners.emplace_back(array[i]->bbox.left, array[i]->bbox.bottom);
  // Rows go from top to bottom and, within a row, images go from left to right, so (60, 100) comes
  // before (10, 10).
  EXPECT_EQ(corners, (std::vector<std::pair<float, float>>{{10, 100}, {60, 100}, {10, 10}, {60, 10}}));
  free(array);
  EXPECT_EQ(zpSelectCountImages(sel()), 4);

  // The array is sorted in place. The path was painted last, so it moves from first to last.
  ZPVisual* reversed[] = {at(0), images[1], images[0]};
  zpPageSortVisuals(page, reversed, 3);
  EXPECT_EQ(reversed[0], images[0]);
  EXPECT_EQ(reversed[1], images[1]);
  EXPECT_EQ(reversed[2], at(0));
}

TEST_F(SelectObjectTest, ArraysReportMemoryFailureApartFromEmptiness) {
  ASSERT_NE(loadContent("0 0 5 5 re f", "0 0 200 200"), nullptr);
  ASSERT_EQ(zpSelectAppend(sel(), page, at(0)), 0);
  // Starting at 9 shows that the failing call resets the count too.
  int32_t n = 9;
  dvkMallocFailAfter(1);
  EXPECT_EQ(zpSelectGetVisArray(sel(), &n), nullptr);
  // The failure is switched off straight after the one call under test, so that later allocations
  // are not hit by it.
  dvkMallocFailAfter(0);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY);
  EXPECT_EQ(n, 0);
}

TEST_F(SelectObjectTest, GalleysCountWhenTheyHoldTextOrSitInsideAUserGroup) {
  ASSERT_NE(loadContent("0 0 5 5 re f 10 0 5 5 re f", "0 0 200 200"), nullptr);
  // The galley comes from the page's visual pool, so the test does not free it. The casts rely on
  // a galley beginning with its group, and the group with its visual header.
  auto galley = [&]() {
    auto* g = reinterpret_cast<ZPTextGalley*>(zpVisualCreate(page->visPool, ZPVISUAL_TEXT_GALLEY, nullptr));
    g->group.kind = ZPGROUP_TEXT;
    return g;
  };
  ZPTextGalley *full = galley(), *empty = galley(), *inner = galley();
  // One line with a count of 1 is enough for full to hold text. The other two galleys get no line.
  ZPTLine line{};
  line.galley = full;
  line.count = 1;
  full->firstLine = &line;
  // After the three insertions the display list runs: square at 0, inner, square at 10, full,
  // empty.
  zpPageInsertVisualAfter(page, at(10), &full->group.header);
  zpPageInsertVisualAfter(page, &full->group.header, &empty->group.header);
  zpPageInsertVisualAfter(page, at(0), &inner->group.header);
  ZPVisual* user = groupOf(at(0), &inner->group.header);  // an empty galley inside a Select group
  ASSERT_NE(user, nullptr);
  ZPVisual* g[] = {&full->group.header, &empty->group.header, user};
  for (ZPVisual* v : g) ASSERT_EQ(zpSelectAppend(sel(), page, v), 0);
  int32_t n = 0;
  // Standing alone without text, empty is left out, while inner counts through its user group
  // although it has no text either. The order is that of the selection.
  ZPVisual** galleys = zpSelectGetGalleys(sel(), 0, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(galleys[0], &full->group.header);
  EXPECT_EQ(galleys[1], &inner->group.header);
  free(galleys);
  // Text groups are listed whether or not they hold text, so the galley left out above brings the
  // number to 3.
  ZPVisual** texts = zpSelectGetTextGroups(sel(), &n);
  EXPECT_EQ(n, 3);
  free(texts);
  EXPECT_TRUE(zpSelectHasGalleys(sel(), 0));
  // No Text-Plus galley among them.
  EXPECT_FALSE(zpSelectHasGalleys(sel(), 1));
  EXPECT_EQ(zpSelectGetGalleys(sel(), 1, &n), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  // The line lives on this function's stack, while the page belongs to the fixture and outlasts
  // the test body, so the pointer must not stay behind.
  full->firstLine = nullptr;
}
