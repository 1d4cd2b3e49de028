// Arranging the selection on display lists read from small content streams: moves to the front and
// back, clipping masks made, released, added to and taken from, grouping, layers and deleting.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "content/zppath.h"
#include "content/zpvisual_arrange.h"
#include "edit/zpselect_arrange.h"
#include "pdf/zpfdict.h"
#include "pdf/zpserialise.h"
#include "runtime/diag.h"
#include "test_zpselect_fixture.h"
#include "tool_testutil.h"

namespace {

// Loads small content streams into display lists, selects visuals by position and checks what the
// arrange operations do to order and nesting. at() and clips() find the visuals, select() fills
// the selection, and shape() spells the list as a string to compare. expectListSound() checks the
// last-visual link and the numbering that a move has to keep right. Where the picture matters,
// redAndBlue() saves the page, draws it and counts pixels, which needs qpdf and pdftoppm.
class SelectArrangeTest : public SelectPageTest {
 protected:
  // Letters follow the left edge in steps of ten: 0 is a, 20 is c, 40 is e and 90 is j. W is a
  // clipping path and brackets enclose a group. The list's content starts after the head.
  std::string shape() { return visualLetters(page->head->next); }
  // The clipping paths in display order.
  std::vector<ZPVisual*> clips() {
    std::vector<ZPVisual*> out;
    // The walk goes into groups, so nested clipping paths are found too, an outer one before the
    // one inside it.
    for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v))
      if (zpVisualIsClipPath(v)) out.push_back(v);
    return out;
  }
  void select(const std::vector<ZPVisual*>& visuals) {
    zpSelectClear(sel());
    // Appends in the order given, which need not be the display order. A failed ASSERT leaves this
    // helper only, and the calling test goes on.
    for (ZPVisual* v : visuals) ASSERT_EQ(zpSelectAppend(sel(), page, v), 0) << dvkErrorGetMessage();
  }
  // Every visual of the list has a last-visual link and page numbering that agree with the list.
  void expectListSound() {
    EXPECT_EQ(page->lastVisual, zpVisualGetLast(page->head));
    // Starts below 0 so that the first visual may have index 0. The numbers must rise strictly in
    // walking order; gaps are allowed, duplicates are not.
    int16_t index = -1;
    for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v)) {
      EXPECT_GT(v->pageIndex, index);
      index = v->pageIndex;
    }
  }
  // The page saved, checked by qpdf and drawn at 72 dpi: how many pixels are red and blue.
  std::pair<int, int> redAndBlue() {
    std::string out = dir.file("saved.pdf");
    EXPECT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << check.out;
    std::string picture = dir.file("saved");
    ToolRun draw = run("pdftoppm -r 72 -singlefile " + q(out) + " " + q(picture));
    EXPECT_EQ(draw.status, 0) << draw.out;
    std::string bytes = readFile(picture + ".ppm");
    // %n stores how many bytes were read and is not counted in the result, hence 3. One whitespace
    // byte separates the header from the pixels: "P6 100 100 255" is 14 bytes, so the pixels start
    // at offset 15.
    int width = 0, height = 0, maxValue = 0, consumed = 0;
    if (sscanf(bytes.c_str(), "P6 %d %d %d%n", &width, &height, &maxValue, &consumed) != 3) {
      ADD_FAILURE() << "no picture";
      return {0, 0};
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + consumed + 1;
    int red = 0, blue = 0;
    for (int i = 0; i < width * height; i++, p += 3) {
      // Blended pixels at the edges of a shape can miss these thresholds, so callers compare with
      // a tolerance. At 72 dpi a pixel is one point, and a 20 by 20 square counts about 400.
      red += p[0] > 200 && p[1] < 100 && p[2] < 100;
      blue += p[0] < 100 && p[1] < 100 && p[2] > 200;
    }
    return {red, blue};
  }
};

// a, a Clip group of W over c and d, then e.
constexpr const char* kClipped = "0 0 5 5 re f q 22 1 10 3 re W n 20 0 5 5 re f 30 0 5 5 re f Q 40 0 5 5 re f";

TEST_F(SelectArrangeTest, StepsMoveEachSelectedVisualOnceAndClipsWithTheirGroup) {
  struct Case {
    const char* content;
    std::vector<float> picked;  // left edges; -1 the first clipping path
    bool forward;
    const char* after;
  } cases[] = {
      // Frontmost first: neither steps over the other.
      {"0 0 5 5 re f 10 0 5 5 re f 20 0 5 5 re f", {0, 10}, true, "cab"},
      {"0 0 5 5 re f 10 0 5 5 re f 20 0 5 5 re f", {10, 20}, false, "bca"},
      // A clipping path with what it clips moves its group once.
      {kClipped, {-1, 20}, true, "ae[Wcd]"},
      {kClipped, {-1, 20}, false, "[Wcd]ae"},
      // The frontmost object stays.
      {kClipped, {40}, true, "a[Wcd]e"},
  };
  // In the first case b steps over c (acb), then a steps over c (cab). Taking a first would only
  // swap it with b. Backwards it is the other way round: b passes a (bac), then c passes a (bca).
  for (const Case& c : cases) {
    ASSERT_NE(loadContent(c.content, "0 0 200 200"), nullptr);
    std::vector<ZPVisual*> picked;
    // Real left edges here start at 0, so a negative number is free to stand for the clipping
    // path.
    for (float left : c.picked) picked.push_back(left < 0 ? clips().front() : at(left));
    select(picked);
    ZPRect redraw{};
    int rc = c.forward ? zpSelectBringForward(sel(), 0, &redraw) : zpSelectSendBackward(sel(), 0, &redraw);
    ASSERT_EQ(rc, 0) << c.after << ": " << dvkErrorGetMessage();
    EXPECT_EQ(shape(), c.after);
    // The box is not empty even in the last case, where the object has nowhere to go.
    EXPECT_GT(redraw.right, redraw.left) << c.after;
    expectListSound();
  }
}

TEST_F(SelectArrangeTest, FrontAndBackMoveTheSelectionAsOneRun) {
  struct Case {
    std::vector<float> picked;  // left edges; -1 the clipping path
    bool front;
    const char* after;
  } cases[] = {
      {{0}, true, "[Wcd]ea"},
      {{40}, false, "ea[Wcd]"},
      {{0, 40}, true, "[Wcd]ae"},
      // A clipping path takes its whole group: what it clips stays clipped.
      {{-1}, true, "ae[Wcd]"},
      {{-1, 30}, false, "[Wcd]ae"},
      // A clipped object alone leaves its clip.
      {{20}, true, "a[Wd]ec"},
  };
  // Moved visuals keep their order among themselves: a and e go to the front as "ae". Picking the
  // clipping path together with d moves the group once, with d still inside, while c picked alone
  // is taken out of its group.
  for (const Case& c : cases) {
    ASSERT_NE(loadContent(kClipped, "0 0 200 200"), nullptr);
    std::vector<ZPVisual*> picked;
    for (float left : c.picked) picked.push_back(left < 0 ? clips().front() : at(left));
    select(picked);
    ZPRect redraw{};
    int rc = c.front ? zpSelectBringToFront(sel(), 0, &redraw) : zpSelectSendToBack(sel(), 0, &redraw);
    ASSERT_EQ(rc, 0) << c.after << ": " << dvkErrorGetMessage();
    EXPECT_EQ(shape(), c.after);
    // The selection keeps the visuals themselves.
    EXPECT_EQ(held(), picked) << c.after;
    expectListSound();
  }
  // Nothing selected: nothing moves.
  zpSelectClear(sel());
  // Works on the list the last case left behind, so a case added at the end of the table changes
  // the shape expected here. A null redraw pointer is accepted.
  EXPECT_EQ(zpSelectBringToFront(sel(), 0, nullptr), 0);
  EXPECT_EQ(shape(), "a[Wd]ec");
}

// A red page-sized square, a blue square and a path over 40..60 that becomes the mask.
constexpr const char* kMaskPage = "1 0 0 rg 0 0 100 100 re f 0 0 1 rg 20 20 10 10 re f 40 40 20 20 re f";

TEST_F(SelectArrangeTest, AMaskClipsWhatWasSelectedAndReleasingItLeavesAHairline) {
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf or poppler-utils are missing";
  ASSERT_NE(loadContent(kMaskPage), nullptr);
  ZPVisual* mask = at(40);
  // The path at 40 is both the last drawn and the last selected of the three.
  select({at(0), at(20), mask});
  ZPRect redraw{};
  ASSERT_EQ(zpSelectMakeClip(sel(), 0, &redraw), 0) << dvkErrorGetMessage();
  EXPECT_EQ(shape(), "[Wac]");
  EXPECT_EQ(zpPathGetPaintType(mask), ZPPAINT_CLIP_EO);
  // The box reaches to the edge of the red square, not just to the mask, because what the mask now
  // hides has to be repainted too.
  EXPECT_FLOAT_EQ(redraw.right, 100);
  expectListSound();
  // Only the red inside the mask shows; the blue lies outside it.
  auto [red, blue] = redAndBlue();
  // The mask is 20 by 20 points, which is 400 pixels.
  EXPECT_NEAR(red, 400, 60);
  EXPECT_EQ(blue, 0);

  select({mask});
  ASSERT_EQ(zpSelectReleaseClip(sel(), 0, &redraw), 0) << dvkErrorGetMessage();
  // The group is gone and the former mask is a plain path again, so it shows as e, still in front
  // of a in the list.
  EXPECT_EQ(shape(), "eac");
  auto* plain = reinterpret_cast<ZPPath*>(mask);
  EXPECT_EQ(plain->paintType, ZPPAINT_STROKE);
  // In PDF a line width of 0 is the thinnest line the device can draw. The three colour components
  // add up to 0, so the stroke is black.
  EXPECT_EQ(plain->lineWidth, 0);
  EXPECT_EQ(plain->strokeColour.kind, ZP_CS_DEVICE_RGB);
  EXPECT_EQ(plain->strokeColour.components[0] + plain->strokeColour.components[1] + plain->strokeColour.components[2],
            0);
  expectListSound();
  std::tie(red, blue) = redAndBlue();
  // The whole red square shows again: 10000 pixels less the 100 under the blue square and those
  // under the hairline.
  EXPECT_GT(red, 9000);
  EXPECT_NEAR(blue, 100, 30);
}

TEST_F(SelectArrangeTest, MakingAMaskWithoutAPathChangesNothing) {
  ASSERT_NE(loadContent(kClipped, "0 0 200 200"), nullptr);
  select({clips().front()});
  EXPECT_EQ(zpSelectMakeClip(sel(), 0, nullptr), 0);
  EXPECT_EQ(shape(), "a[Wcd]e");
  // The call reports success, but the edit count shows that the page was not marked as changed.
  EXPECT_EQ(page->editCount, 0u);
}

TEST_F(SelectArrangeTest, AddingToAClipTakesOneObjectOrGroup) {
  ASSERT_NE(loadContent(kClipped, "0 0 200 200"), nullptr);
  ZPVisual* W = clips().front();
  // Three visuals: refused, nothing changed.
  select({at(0), W, at(40)});
  EXPECT_EQ(zpSelectAddToClip(sel(), 0), DVK_ERR_INVALID_DATA);
  EXPECT_STREQ(dvkErrorGetMessage(), "You can only add a single object/group to a clip");
  EXPECT_EQ(shape(), "a[Wcd]e");
  select({W, at(40)});
  ASSERT_EQ(zpSelectAddToClip(sel(), 0), 0) << dvkErrorGetMessage();
  // The object joins as the last member, in front of c and d.
  EXPECT_EQ(shape(), "a[Wcde]");
  expectListSound();

  // A clipping path that clips something cannot be added.
  ASSERT_NE(loadContent("q 1 1 50 50 re W n 0 0 5 5 re f Q q 11 1 3 3 re W n 10 0 5 5 re f Q", "0 0 200 200"), nullptr);
  select({clips()[0], clips()[1]});
  EXPECT_EQ(zpSelectAddToClip(sel(), 0), DVK_ERR_INVALID_DATA);
  EXPECT_EQ(shape(), "[Wa][Wb]");
}

TEST_F(SelectArrangeTest, RemovingFromAClipLeavesEveryClipAroundIt) {
  ASSERT_NE(
      loadContent("q 1 1 60 60 re W n 0 0 5 5 re f q 11 1 3 3 re W n 10 0 5 5 re f 20 0 5 5 re f Q Q", "0 0 200 200"),
      nullptr);
  ASSERT_EQ(shape(), "[Wa[Wbc]]");
  select({at(10)});
  ZPRect redraw{};
  ASSERT_EQ(zpSelectRemoveFromClip(sel(), 0, &redraw), 0) << dvkErrorGetMessage();
  // b was clipped by both paths and leaves both at once, landing on the page in front of the
  // outermost group. c, its neighbour in the inner group, stays clipped.
  EXPECT_EQ(shape(), "[Wa[Wc]]b");
  EXPECT_FLOAT_EQ(redraw.left, 10);
  expectListSound();
  // Something not clipped stays.
  select({at(10)});
  EXPECT_EQ(zpSelectRemoveFromClip(sel(), 0, nullptr), 0);
  EXPECT_EQ(shape(), "[Wa[Wc]]b");
}

TEST_F(SelectArrangeTest, GroupingMakesOneSelectedGroupAndUngroupingSelectsItsMembers) {
  ASSERT_NE(loadContent("0 0 5 5 re f 10 0 5 5 re f 20 0 5 5 re f", "0 0 200 200"), nullptr);
  ZPVisual* a = at(0);
  ZPVisual* c = at(20);
  // Selected in reverse, yet the group holds its members in display order.
  select({c, a});
  ZPRect redraw{};
  ASSERT_EQ(zpSelectGroup(sel(), 0, &redraw), 0) << dvkErrorGetMessage();
  EXPECT_EQ(shape(), "b[ac]");
  ZPVisual* group = zpVisualGetParent(a);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(zpGroupGetKind(group), ZPGROUP_SELECT);
  EXPECT_EQ(held(), std::vector<ZPVisual*>{group});
  EXPECT_FLOAT_EQ(group->bbox.left, 0);
  // The box spans both members, 0 to 5 and 20 to 25, and so also the gap where b stands.
  EXPECT_FLOAT_EQ(group->bbox.right, 25);
  expectListSound();

  ASSERT_EQ(zpSelectUngroup(sel(), 0, &redraw), 0) << dvkErrorGetMessage();
  // Ungrouping does not bring back the order from before grouping: b stays behind a.
  EXPECT_EQ(shape(), "bac");
  EXPECT_EQ(held(), (std::vector<ZPVisual*>{a, c}));
  expectListSound();
}

TEST_F(SelectArrangeTest, ALayerGoesToTheOutermostVisualsAndAllTheirMembers) {
  ASSERT_NE(loadContent(kClipped + std::string(" q 50 0 5 5 re f Q"), "0 0 200 200"), nullptr);
  ZPVisual* e = at(40);
  // Both ends belong to the run, so e and the visual after it become one group.
  ASSERT_EQ(zpPageGroupRange(page, e, zpVisualGetNext(e)), 0);
  ASSERT_EQ(shape(), "a[Wcd][ef]");
  ZPDict* layer = zpDictCreate(doc);
  select({at(50), at(0)});
  ZPRect redraw{};
  // Only f of the group [ef] is selected, but the layer goes to its outermost group and from there
  // to e as well. c, in a group with nothing selected, gets none.
  ASSERT_EQ(zpSelectMoveToLayer(sel(), 0, layer, &redraw), 0) << dvkErrorGetMessage();
  EXPECT_EQ(at(0)->ocMembership, layer);
  EXPECT_EQ(zpVisualGetParent(e)->ocMembership, layer);
  EXPECT_EQ(e->ocMembership, layer);
  EXPECT_EQ(at(50)->ocMembership, layer);
  EXPECT_EQ(at(20)->ocMembership, nullptr);
  EXPECT_FLOAT_EQ(redraw.right, 55);
  // A run whose end is not in its list is refused.
  EXPECT_EQ(zpPageGroupRange(page, at(0), e), DVK_ERR_NO_SUCH_OBJECT);
}

TEST_F(SelectArrangeTest, DeletingUnlinksTheSelectionAndGivesItsBoxesCutToTheCropBox) {
  ASSERT_NE(loadContent("0 0 5 5 re f q 22 1 10 3 re W n 20 0 5 5 re f Q 90 90 30 30 re f", "0 0 100 100"), nullptr);
  ASSERT_EQ(shape(), "a[Wc]j");
  select({clips().front(), at(90)});
  ZPRect redraw{};
  // Deleting returns 1 when something was deleted and 0 when nothing was, while the other
  // operations here return 0 for success.
  EXPECT_EQ(zpSelectDeleteIChar(sel(), 0, u"Delete", &redraw), 1) << dvkErrorGetMessage();
  // The clip went with its group's box (the clip's); what it clipped stays.
  EXPECT_EQ(shape(), "ac");
  // The clipping path covers 22 to 32 and the square at 90 would reach 120, so the box runs from
  // 22 to the crop box's edge at 100.
  EXPECT_FLOAT_EQ(redraw.left, 22);
  EXPECT_FLOAT_EQ(redraw.right, 100);
  EXPECT_FLOAT_EQ(redraw.top, 100);
  // The deleted visuals are no longer in the list, so the selection must not go on holding them.
  EXPECT_EQ(zpSelectCount(sel()), 0u);
  expectListSound();
  // Nothing selected, or a page that is not loaded: nothing done.
  EXPECT_EQ(zpSelectDelete(sel(), 0, "Delete", &redraw), 0);
  select({at(0)});
  EXPECT_EQ(zpSelectDelete(sel(), 5, "Delete", &redraw), 0);
  EXPECT_EQ(shape(), "ac");
}

TEST_F(SelectArrangeTest, UngroupingAFormKeepsWhatItsMembersShow) {
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf or poppler-utils are missing";
  const std::string form =
      "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Matrix [1 0 0 1 10 10] "
      "/Resources << /ExtGState << /G1 << /ca 1 >> >> >> /Length 40 >>\nstream\n/G1 gs 1 0 0 rg 0 0 20 20 re "
      "f\n\nendstream";
  ASSERT_NE(loadContent("0 0 1 rg 50 50 10 10 re f /X1 Do", "0 0 100 100", "<< /XObject << /X1 5 0 R >> >>", {form}),
            nullptr);
  ZPVisual* formGroup = zpVisualGetNext(page->head->next);
  ASSERT_TRUE(zpVisualIsFormGroup(formGroup));
  auto [red, blue] = redAndBlue();
  EXPECT_NEAR(red, 400, 60);
  select({formGroup});
  ASSERT_EQ(zpSelectUngroup(sel(), 0, nullptr), 0) << dvkErrorGetMessage();
  // The form's box still clips its members, which are selected now.
  EXPECT_EQ(shape(), "f[Wb]");
  EXPECT_EQ(held().size(), 2u);
  // Drawn again after the ungrouping: the red count has to match the one taken while the form was
  // whole.
  std::tie(red, blue) = redAndBlue();
  EXPECT_NEAR(red, 400, 60);
  EXPECT_NEAR(blue, 100, 30);
}

TEST_F(SelectArrangeTest, GroupingOnLayersPutsEverythingOnTheFirstOnesLayer) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R] /D << /Order [5 0 R 6 0 R] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Properties << /L1 5 0 R /L2 6 0 R >> >> "
      "/Contents 4 0 R >>",
      "",
      "<< /Type /OCG /Name (One) >>",
      "<< /Type /OCG /Name (Two) >>"};
  const std::string content =
      "/OC /L2 BDC 0 0 5 5 re f EMC /OC /L1 BDC 10 0 5 5 re f EMC 20 0 5 5 re f /OC /L2 BDC 30 0 5 5 re f EMC";
  // PDF objects are numbered from 1, so objects[3] is object 4, the page's /Contents. It is filled
  // in late because /Length needs the size of the content.
  objects[3] = "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
  // The document is built by hand because the layers have to be declared in its catalog. The one
  // in use is closed before doc is overwritten.
  close();
  ensureStopOperators();
  std::string path = dir.file("layers.pdf");
  writeFile(path, makePdf(objects));
  doc = zpDocOpen(path.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(zpPageGetVisList(page, &status), nullptr);
  // a is on layer L2, b on L1 and c on none. The layer of a, the first one, has to win for all
  // three.
  ZPDict* two = at(0)->ocMembership;
  ASSERT_NE(two, nullptr);
  ASSERT_NE(at(10)->ocMembership, two);
  select({at(0), at(10), at(20)});
  ASSERT_EQ(zpSelectGroup(sel(), 0, nullptr), 0) << dvkErrorGetMessage();
  // d was drawn after the three, yet the group ends up in front of it: grouping puts the group at
  // the front of the list, not where its members stood.
  EXPECT_EQ(shape(), "d[abc]");
  for (float left : {0.0f, 10.0f, 20.0f}) EXPECT_EQ(at(left)->ocMembership, two) << left;
  EXPECT_EQ(zpVisualGetParent(at(0))->ocMembership, two);
}

TEST_F(SelectArrangeTest, AShellTakesAGroupsPlaceAndMembersAndClipChainsReachOutwards) {
  ASSERT_NE(
      loadContent("q 1 1 60 60 re W n 0 0 5 5 re f q 11 1 3 3 re W n 10 0 5 5 re f Q Q 40 0 5 5 re f", "0 0 200 200"),
      nullptr);
  ASSERT_EQ(shape(), "[Wa[Wb]]e");
  ZPVisual* outer = clips()[0];
  ZPVisual* inner = clips()[1];
  EXPECT_TRUE(zpVisualClipChainHas(at(10), inner));
  EXPECT_TRUE(zpVisualClipChainHas(at(10), outer));
  // A clipping path is itself clipped by the paths around its group, so the inner one has the
  // outer one in its chain. The square at 0 is under the outer one only.
  EXPECT_TRUE(zpVisualClipChainHas(inner, outer));
  EXPECT_FALSE(zpVisualClipChainHas(at(0), inner));
  EXPECT_FALSE(zpVisualClipChainHas(at(40), outer));
  std::vector<ZPVisual*> picked = {inner};
  EXPECT_TRUE(zpVisualIsClippedByAny(at(10), picked.data(), 1));
  EXPECT_FALSE(zpVisualIsClippedByAny(at(0), picked.data(), 1));

  ZPVisual* old = zpVisualGetParent(inner);
  // The copy starts without members and with an id of its own. zpGroupTakeMembers then puts it
  // where the old group stood and moves the members over, leaving the old group empty.
  ZPVisual* shell = zpGroupCopyShell(page, old);
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(zpGroupGetFirstChild(shell), nullptr);
  EXPECT_NE(shell->id, old->id);
  zpGroupTakeMembers(page, shell, old);
  // The shape reads the same before and after, so only the parent links checked below show that
  // the group was exchanged.
  EXPECT_EQ(shape(), "[Wa[Wb]]e");
  EXPECT_EQ(zpVisualGetParent(inner), shell);
  EXPECT_EQ(zpVisualGetParent(shell), zpVisualGetParent(outer));
  EXPECT_EQ(zpGroupGetFirstChild(old), nullptr);
}

TEST_F(SelectArrangeTest, UngroupingLeavesGroupsThatClipWithText) {
  // Text rendering mode 7 paints nothing and adds the glyphs to the clipping path, so here it is
  // the text that clips the red fill.
  ASSERT_NE(loadContent("q BT /F1 40 Tf 7 Tr 5 5 Td (Hi) Tj ET 1 0 0 rg 0 0 100 100 re f Q 0 0 1 rg 20 20 5 5 re f",
                        "0 0 100 100", "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"),
            nullptr);
  ZPVisual* clip = page->head->next;
  ASSERT_TRUE(zpGroupIsTextClip(clip)) << shape();
  // The square at 20 is no group at all; selecting it too must not make the call fail.
  select({clip, at(20)});
  ASSERT_EQ(zpSelectUngroup(sel(), 0, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(page->head->next, clip);
  EXPECT_TRUE(zpGroupIsTextClip(clip));
}

// A form drawing a red and a blue square: a member deleted or moved out of it is written out of
// the form too.
TEST_F(SelectArrangeTest, AMemberLeavingAFormLeavesItsStream) {
  if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf or poppler-utils are missing";
  const std::string data = "1 0 0 rg 0 0 20 20 re f 0 0 1 rg 40 40 10 10 re f";
  const std::string form = "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Length " +
                           std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  for (bool remove : {true, false}) {
    ASSERT_NE(loadContent("/X1 Do", "0 0 100 100", "<< /XObject << /X1 5 0 R >> >>", {form}), nullptr);
    select({at(40)});
    if (remove) {
      ASSERT_EQ(zpSelectDelete(sel(), 0, "Delete", nullptr), 1) << dvkErrorGetMessage();
    } else {
      ASSERT_EQ(zpSelectSendToBack(sel(), 0, nullptr), 0) << dvkErrorGetMessage();
      // A null parent means the square now stands on the page itself, outside the form's group.
      ASSERT_EQ(zpVisualGetParent(at(40)), nullptr);
    }
    // Only a saved page shows whether the form was written anew: if its old stream were kept, the
    // deleted square would still draw its 10 by 10 = 100 blue pixels.
    auto [red, blue] = redAndBlue();
    EXPECT_NEAR(red, 400, 60) << remove;
    // Deleted: gone. Sent back: drawn once, behind the form's red, which does not cover it.
    EXPECT_NEAR(blue, remove ? 0 : 100, 30) << remove;
  }
}

}  // namespace
