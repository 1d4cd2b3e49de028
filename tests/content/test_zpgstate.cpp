/*
 * Checks the graphics state held in a page's run and what visuals take from it. The state is saved
 * and restored as a stack, through direct calls, operator handlers and a parsed content stream.
 * ExtGState dictionaries pile up in an array inside that state, and a visual gets the array as it
 * stands when zpGStateSetVisualExtGState is called. Alpha, blend mode, line width and overprint
 * mode are later worked out from the visual's own array. The order is therefore push, snapshot,
 * then query. Number arrays for rectangles and quads, and the document's default ExtGState, are
 * covered too.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <iterator>
#include <set>
#include "content/zpcontentstate.h"
#include "content_testutil.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "pdf/zpoptable.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"

namespace {

// Both helpers work on page->run->gstate, so their order decides the outcome: a dictionary pushed
// before snapshotPath is seen by that visual, one pushed afterwards only by later snapshots.
class GStateTest : public PageTest {
 protected:
  // An ExtGState dictionary from PDF text, pushed on the current state's stack.
  ZPDict* pushExtGState(const std::string& text) {
    ZPObj v = value(text, ZPOBJ_DICT);
    ZPGState& gs = page->run->gstate;
    // The top is an index that is -1 when the stack is empty, so it is raised first and the first
    // dictionary lands in slot 0.
    gs.extGStateStack[++gs.extGStateTop] = v.payload.dict;
    return v.payload.dict;
  }
  ZPVisual* snapshotPath(uint16_t paint) {
    ZPVisual* v = path(paint);
    // A helper that returns a value can't use ASSERT_EQ, which needs a void function, so a failed
    // snapshot is reported and the test runs on.
    EXPECT_EQ(zpGStateSetVisualExtGState(page, v), 0);
    return v;
  }
};

}  // namespace

TEST_F(GStateTest, InitialisationDefaults) {
  ZPGState state;
  // The junk fill makes sure the values checked below come from zpGStateInit and not from memory
  // that happened to be zero.
  memset(&state, 0xAB, sizeof(state));
  ZPMatrix m{2, 0, 0, 2, 5, 5};
  zpGStateInit(&state, &m);
  EXPECT_EQ(state.ctm.a, 2);
  EXPECT_EQ(state.extGStateTop, -1);
  EXPECT_EQ(state.writerBase, 1);
  EXPECT_EQ(state.fillColour.kind, ZP_CS_DEVICE_GRAY);
  EXPECT_EQ(state.strokeColour.count, 1);
  EXPECT_EQ(state.fillColour.components[0], 0);
  EXPECT_EQ(state.lineWidth, 1.0f);
  EXPECT_EQ(state.miterLimit, 10.0f);
  EXPECT_EQ(state.horizontalScale, 100.0f);
  EXPECT_EQ(state.clip, nullptr);
  EXPECT_EQ(state.textMatrix.a, 1);
  ZPMatrix zero{};
  zpGStateInit(&state, &zero);
  EXPECT_EQ(state.ctm.a, 1);  // an all-zero matrix leaves the identity

  ZPGState* standalone = zpvGStateCreate();
  ASSERT_NE(standalone, nullptr);
  // After a reset the stroke colour is ZP_CS_BAD yet already has a count of 1;
  // zpvGStateEnsureStrokeColour is the step that turns it into device gray.
  zpvGStateReset(standalone);
  EXPECT_EQ(standalone->strokeColour.kind, ZP_CS_BAD);
  EXPECT_EQ(standalone->strokeColour.count, 1);
  zpvGStateEnsureStrokeColour(standalone);
  EXPECT_EQ(standalone->strokeColour.kind, ZP_CS_DEVICE_GRAY);
  zpvGStateSetLineWidth(standalone, 3);
  EXPECT_EQ(zpvGStateGetLineWidth(standalone), 3);
  EXPECT_EQ(zpvGStateGetLineWidth(nullptr), 0);
  free(standalone);
}

TEST_F(GStateTest, SaveAndRestoreHold256States) {
  // Each level saves its own index as line width, so the loop that restores from the highest index
  // down proves that states come back last in, first out.
  for (int i = 0; i < ZP_GSTATE_STACK_SIZE; i++) {
    page->run->gstate.lineWidth = static_cast<float>(i);
    ASSERT_EQ(zpGStatePush(page), 0) << i;
  }
  // A push on a full stack both returns the error and records it for dvkErrorGetCode. The depth
  // stays put, so the number of restores still matches the number of pushes that worked.
  EXPECT_EQ(zpGStatePush(page), DVK_ERR_STACK_OVERFLOW);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_STACK_OVERFLOW);
  EXPECT_EQ(page->run->gstateDepth, ZP_GSTATE_STACK_SIZE);
  for (int i = ZP_GSTATE_STACK_SIZE - 1; i >= 0; i--) {
    ASSERT_EQ(zpGStateRestore(page), 0);
    EXPECT_EQ(page->run->gstate.lineWidth, static_cast<float>(i));
  }
  // A stray restore changes nothing.
  page->run->gstate.lineWidth = 7;
  EXPECT_EQ(zpGStateRestore(page), 0);
  EXPECT_EQ(page->run->gstate.lineWidth, 7);
  // A null page is accepted by both calls and reported as success.
  EXPECT_EQ(zpGStatePush(nullptr), 0);
  EXPECT_EQ(zpGStateRestore(nullptr), 0);
}

TEST_F(GStateTest, HandlersActOnTheTargetPage) {
  ZPParseContext* ctx = page->parseContext;
  // The operator handler and zpGStateSave push on the same stack, that of the page behind the
  // parse context, so two zpfGRestore calls undo one of each.
  ASSERT_EQ(zpfGSave(ctx, nullptr), 0);
  EXPECT_EQ(page->run->gstateDepth, 1);
  ASSERT_EQ(zpGStateSave(ctx), 0);
  EXPECT_EQ(page->run->gstateDepth, 2);
  ASSERT_EQ(zpfGRestore(ctx, nullptr), 0);
  ASSERT_EQ(zpfGRestore(ctx, nullptr), 0);
  EXPECT_EQ(page->run->gstateDepth, 0);
}

TEST_F(GStateTest, ATextClipIsDroppedInsideAndBackAfterRestore) {
  ZPVisual* textClip = path(ZPPAINT_CLIP);
  // Changing the type on a plain path is enough for the push to treat it as a text clip. The
  // current state loses the clip while the saved one keeps the pointer, which is how the restore
  // brings it back.
  textClip->type = ZPVISUAL_TEXT;  // stands for a clipping character
  page->run->gstate.clip = textClip;
  ASSERT_EQ(zpGStatePush(page), 0);
  EXPECT_EQ(page->run->gstate.clip, nullptr);
  EXPECT_EQ(page->run->clipTextCount, 1);
  ASSERT_EQ(zpGStateRestore(page), 0);
  EXPECT_EQ(page->run->gstate.clip, textClip);
}

TEST_F(GStateTest, RestoreClosesTheGroupsOpenedInsideTheState) {
  // The outer group opens at depth 0 and the inner one at depth 1. Going back to depth 0 closes
  // only the inner group, which then takes the clip and the fill, in that order, as its children.
  ZPVisual* outer = zpPageBeginGroup(page, ZPGROUP_CLIP, nullptr);
  append(path(ZPPAINT_CLIP));
  ASSERT_EQ(zpGStatePush(page), 0);
  ZPVisual* inner = zpPageBeginGroup(page, ZPGROUP_CLIP, nullptr);
  ZPVisual* clip = append(path(ZPPAINT_CLIP));
  ZPVisual* fill = append(path(ZPPAINT_FILL));
  ASSERT_EQ(zpGStateRestore(page), 0);
  EXPECT_EQ(zpGroupGetFirstChild(inner), clip);
  EXPECT_EQ(clip->next, fill);
  EXPECT_EQ(page->run->groupTop, 0);  // the outer group stays open
  // A group that is still open has no first child, although a path was appended after it; the
  // inner group shows that the children are hung in when a group closes.
  EXPECT_EQ(zpGroupGetFirstChild(outer), nullptr);

  // An open DravikGroup stops the closing.
  page->run->groupStack[0].group->kind = ZPGROUP_OPEN;
  // A depth of 5 lies above the target of 0, so by depth alone this group would be closed; its
  // kind is what keeps it open.
  page->run->groupStack[0].gstateDepth = 5;
  EXPECT_EQ(zpPageCloseGroupsToDepth(page, 0), 0);
  EXPECT_EQ(page->run->groupTop, 0);
}

TEST_F(GStateTest, VisualsShareTheExtGStateArrayWhileTheStackIsUnchanged) {
  ZPVisual* none = snapshotPath(ZPPAINT_FILL);
  EXPECT_EQ(none->extGStateStack, nullptr);
  EXPECT_EQ(none->extGStateTop, -1);
  pushExtGState("<< /ca 0.5 >>");
  ZPVisual* v1 = snapshotPath(ZPPAINT_FILL);
  ZPVisual* v2 = snapshotPath(ZPPAINT_FILL);
  EXPECT_EQ(v1->extGStateTop, 0);
  EXPECT_EQ(v1->extGStateStack, v2->extGStateStack);
  // Saving the state keeps the dictionaries already pushed, so v3 ends up with two entries, top
  // index 1. It gets an array of its own, and v1 goes on seeing just the entry with 0.5.
  ASSERT_EQ(zpGStatePush(page), 0);
  pushExtGState("<< /ca 0.25 >>");
  ZPVisual* v3 = snapshotPath(ZPPAINT_FILL);
  EXPECT_EQ(v3->extGStateTop, 1);
  EXPECT_NE(v3->extGStateStack, v1->extGStateStack);
  EXPECT_EQ(v1->extGStateTop, 0);
  // Only the innermost alpha counts.
  EXPECT_FLOAT_EQ(zpVisualComputeAlpha(v3), 0.25f);
  EXPECT_FLOAT_EQ(zpVisualComputeAlpha(v1), 0.5f);
  EXPECT_FLOAT_EQ(zpVisualComputeAlpha(none), 1.0f);
}

TEST_F(GStateTest, AlphaBlendModeAndLineWidthFromTheExtGState) {
  pushExtGState("<< /ca 0.3 /CA 0.8 >>");
  // A path that fills and strokes yields a single alpha of 0.8 here, the /CA value; a caller that
  // needs 0.3 for the fill as well has to use zpVisualGetAlphas.
  ZPVisual* both = snapshotPath(ZPPAINT_FILL_STROKE);
  EXPECT_FLOAT_EQ(zpVisualComputeAlpha(both), 0.8f);
  float fill = 0, stroke = 0;
  zpVisualGetAlphas(both, &fill, &stroke);
  EXPECT_FLOAT_EQ(fill, 0.3f);
  EXPECT_FLOAT_EQ(stroke, 0.8f);
  ZPVisual* fillOnly = snapshotPath(ZPPAINT_FILL);
  EXPECT_FLOAT_EQ(zpVisualComputeAlpha(fillOnly), 0.3f);
  // With alphaOverride set, the visual's own alpha field wins over the dictionaries: 0.6 instead
  // of 0.8.
  both->alphaOverride = 1;
  both->alpha = 0.6f;
  EXPECT_FLOAT_EQ(zpVisualComputeAlpha(both), 0.6f);

  // Setting the top to -1 empties the stack, so the dictionaries of the case before can't leak
  // into the next one.
  page->run->gstate.extGStateTop = -1;
  pushExtGState("<< /ca 0 >>");
  ZPVisual* zero = snapshotPath(ZPPAINT_FILL);
  // Zero stays zero, and the path keeps its paint.
  EXPECT_FLOAT_EQ(zpVisualComputeAlpha(zero), 0.0f);
  EXPECT_TRUE(zpVisualIsFilled(zero));

  // Every standard blend mode is read into a code of its own and written back under its name.
  const char* modes[] = {"Normal",   "Multiply",   "Screen", "Overlay", "Darken",     "Lighten",
                         "ColorDodge", "ColorBurn", "HardLight", "SoftLight", "Difference", "Exclusion",
                         "Hue",       "Saturation", "Color",  "Luminosity"};
  // Two names sharing a code would leave fewer than 16 entries in the set.
  std::set<int> codes;
  for (const char* mode : modes) {
    page->run->gstate.extGStateTop = -1;
    pushExtGState(std::string("<< /ca 0.5 /BM /") + mode + " >>");
    ZPVisual* v = snapshotPath(ZPPAINT_FILL);
    zpVisualComputeAlpha(v);
    EXPECT_STREQ(zpBlendModeName(zpVisualGetBlendMode(v)), mode);
    EXPECT_EQ(zpBlendModeFromName(mode), zpVisualGetBlendMode(v));
    codes.insert(zpVisualGetBlendMode(v));
  }
  EXPECT_EQ(codes.size(), std::size(modes));
  EXPECT_EQ(zpBlendModeFromName("Compatible"), ZP_BLEND_NORMAL);
  EXPECT_EQ(zpBlendModeFromName("screen"), ZP_BLEND_NORMAL);  // names compare exactly
  // A code outside the table falls back to the name of the normal mode.
  EXPECT_STREQ(zpBlendModeName(99), "Normal");

  // An outer BM counts when the inner entry that gives the alpha has none; an inner one wins.
  page->run->gstate.extGStateTop = -1;
  pushExtGState("<< /BM /Multiply >>");
  pushExtGState("<< /ca 0.5 >>");
  ZPVisual* outer = snapshotPath(ZPPAINT_FILL);
  EXPECT_EQ(zpVisualGetBlendMode(outer), ZP_BLEND_MULTIPLY);
  EXPECT_FLOAT_EQ(zpVisualComputeAlpha(outer), 0.5f);
  EXPECT_EQ(zpVisualGetBlendMode(outer), ZP_BLEND_MULTIPLY);
  // When BM is an array, names that aren't known are skipped: /Unknown is passed over and
  // /Difference is taken, ahead of the /Multiply further out.
  pushExtGState("<< /BM [/Unknown /Difference] >>");
  ZPVisual* inner = snapshotPath(ZPPAINT_FILL);
  EXPECT_EQ(zpVisualGetBlendMode(inner), ZP_BLEND_DIFFERENCE);
  zpVisualComputeAlpha(inner);
  EXPECT_EQ(zpVisualGetBlendMode(inner), ZP_BLEND_DIFFERENCE);

  page->run->gstate.extGStateTop = -1;
  pushExtGState("<< /LW 4.5 >>");
  pushExtGState("<< /LW 2 >>");
  ZPVisual* stroked = snapshotPath(ZPPAINT_STROKE);
  EXPECT_FLOAT_EQ(zpVisualGetExtLineWidth(stroked), 2.0f);
  // A path that isn't stroked reports 0 although its stack holds an /LW of 2.
  EXPECT_FLOAT_EQ(zpVisualGetExtLineWidth(snapshotPath(ZPPAINT_FILL)), 0.0f);
  EXPECT_EQ(dvkErrorGetCode(), 0);
}

TEST_F(GStateTest, RectanglesAndQuadsFromArrays) {
  ZPObj four = value("[1 2 3.5 4]", ZPOBJ_ARRAY);
  ZPRect r{};
  ASSERT_EQ(zpRectFromArray(&r, four.payload.array), 0);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.bottom, 2);
  EXPECT_EQ(r.right, 3.5f);
  EXPECT_EQ(r.top, 4);
  ZPObj five = value("[1 2 3 4 5]", ZPOBJ_ARRAY);
  ZPRect kept{9, 9, 9, 9};
  // A wrong element count fails before the output is touched, so the caller's rectangle still
  // holds 9.
  EXPECT_EQ(zpRectFromArray(&kept, five.payload.array), DVK_ERR_SYNTAX);
  EXPECT_EQ(kept.left, 9);
  ZPObj name = value("/Foo", ZPOBJ_NAME);
  EXPECT_EQ(zpRectFromArrayObj(&kept, &name), DVK_ERR_TYPE_CHECK);
  ZPObj bad = value("[1 /x 3 4]", ZPOBJ_ARRAY);
  EXPECT_NE(zpRectFromArray(&kept, bad.payload.array), 0);

  // ZPRect lists its fields as top, left, bottom, right, while the array holds left, bottom,
  // right, top. This value is therefore stored as [10 20 30 40] and reads back with top 40 and
  // left 10.
  ZPRect out{40, 10, 20, 30};
  ASSERT_EQ(zpRectToArray(&out, four.payload.array), 0);
  ZPRect back{};
  ASSERT_EQ(zpRectFromArray(&back, four.payload.array), 0);
  EXPECT_EQ(back.top, 40);
  EXPECT_EQ(back.left, 10);

  // The pairs in the array aren't in the order of pt: the first pair, 0 10, goes to pt[1] and the
  // second, 0 0, to pt[0].
  ZPObj eight = value("[0 10 0 0 10 10 10 0]", ZPOBJ_ARRAY);
  ZPQuad q{};
  ASSERT_EQ(zpQuadFromArray(&q, eight.payload.array), 0);
  EXPECT_EQ(q.pt[1].y, 10);  // top-left
  EXPECT_EQ(q.pt[0].y, 0);   // bottom-left
  EXPECT_EQ(zpQuadFromArray(&q, four.payload.array), DVK_ERR_SYNTAX);
  ASSERT_EQ(zpQuadToArray(&q, eight.payload.array), 0);
  ZPQuad again{};
  ASSERT_EQ(zpQuadFromArray(&again, eight.payload.array), 0);
  EXPECT_EQ(again.pt[2].x, 10);
}

TEST_F(GStateTest, ContentStreamsSaveAndRestoreThroughTheOperatorTable) {
  // The table registers q and Q; a thread whose table lacks them gets them here.
  if (zpFindOperator("q") == nullptr || zpFindOperator("Q") == nullptr) {
    zpRegisterOperator("q", zpfGSave);
    zpRegisterOperator("Q", zpfGRestore);
    int32_t count = 0;
    zpOperatorTableSort(const_cast<ZPOperator*>(zpGetOperatorTable(&count)), count);
  }
  ASSERT_EQ(zpFindOperator("q"), zpfGSave);
  ASSERT_EQ(zpFindOperator("Q"), zpfGRestore);
  // Three saves less one restore leave a depth of 2.
  const std::string content = "q q q Q";
  ZPStream* s = zpStreamCreate(doc, doc->file.pool);
  s->dict = zpDictCreate(doc);
  s->feed = zpMemFeedCreate(zpStringCreate(nullptr, content.data(), content.size()), 1);
  EXPECT_EQ(zpStreamExec(page->parseContext, s, 1), 0);
  EXPECT_EQ(page->run->gstateDepth, 2);
  zpStreamCloseFeeds(s);
}

TEST_F(GStateTest, AlphaOverridesAndExtGStateQueries) {
  pushExtGState("<< /ca 0.5 /CA 0.4 /OPM 1 >>");
  ZPVisual* fill = append(snapshotPath(ZPPAINT_FILL));
  ZPVisual* clipOnly = append(snapshotPath(ZPPAINT_CLIP));
  ZPVisual* g = append(group(ZPGROUP_SELECT));
  ZPVisual* child = path(ZPPAINT_STROKE);
  // The stroked path sits inside a group, so its alpha of 0.4 shows that zpPageUpdateAlphas goes
  // down into children.
  zpGroupSetFirstChild(g, child);
  EXPECT_EQ(zpGStateSetVisualExtGState(page, child), 0);
  zpPageUpdateAlphas(page);
  EXPECT_FLOAT_EQ(fill->alpha, 0.5f);
  EXPECT_FLOAT_EQ(child->alpha, 0.4f);

  // The factor multiplies what each visual already has: 0.5 becomes 0.25 for the fill, and 0.4
  // becomes 0.2 for the child inside the group.
  zpVisualListSetAlpha(page->head->next, 0.5f, 1);
  EXPECT_FLOAT_EQ(fill->alpha, 0.25f);
  EXPECT_EQ(fill->alphaOverride, 1);
  EXPECT_FLOAT_EQ(child->alpha, 0.2f);
  EXPECT_EQ(clipOnly->alphaOverride, 0);  // clip-only paths keep theirs
  EXPECT_FLOAT_EQ(zpVisualComputeAlpha(fill), 0.25f);

  EXPECT_EQ(zpVisualGetOverprintMode(fill), 1);
  EXPECT_EQ(zpVisualListUsesOverprintMode(page->head->next), 1);
  EXPECT_EQ(zpVisualListUsesAlphaIsShape(page->head->next), 0);
  pushExtGState("<< /SMask << /S /Alpha >> /OPM 0 >>");
  ZPVisual* masked = snapshotPath(ZPPAINT_FILL);
  EXPECT_EQ(zpVisualGetOverprintMode(masked), 0);  // the innermost OPM counts
  // The soft mask of type /Alpha counts only once its visual is in the list, and it is found even
  // though it hangs inside a group.
  zpGroupAppendChild(g, masked);
  EXPECT_EQ(zpVisualListUsesAlphaIsShape(page->head->next), 1);

  // The keys are taken out of the dictionary itself, the one the visual's array points to; other
  // entries such as /OPM stay.
  zpVisualListRemoveAlphaKeys(page, page->head->next);
  ZPDict* outer = fill->extGStateStack[0];
  EXPECT_EQ(zpDictFind(outer, zpNameFind("ca")), nullptr);
  EXPECT_EQ(zpDictFind(outer, zpNameFind("CA")), nullptr);
  EXPECT_NE(zpDictFind(outer, zpNameFind("OPM")), nullptr);

  // The stroke or fill of a path goes when its alpha is 0.
  ZPVisual* both = path(ZPPAINT_FILL_STROKE);
  // Each call takes away one half of the paint, so the path ends as ZPPAINT_NONE but still exists
  // as a visual.
  zpVisualRemoveStroke(both);
  EXPECT_EQ(reinterpret_cast<ZPPath*>(both)->paintType, ZPPAINT_FILL);
  zpVisualRemoveFill(both);
  EXPECT_EQ(reinterpret_cast<ZPPath*>(both)->paintType, ZPPAINT_NONE);

  // Line-width overrides are recomputed for the whole page.
  page->run->gstate.extGStateTop = -1;
  pushExtGState("<< /LW 1500 >>");
  ZPVisual* wide = append(snapshotPath(ZPPAINT_STROKE));
  zpPageUpdateExtLineWidths(page);
  EXPECT_FLOAT_EQ(wide->lineWidthOverride, 1500.0f);  // never clamped
}

TEST_F(GStateTest, TheDocumentsDefaultExtGState) {
  // The dictionary is made once per document: a second call returns the same pointer, so visuals
  // can share it.
  ZPDict* dict = zpDocGetDefaultExtGState(doc);
  ASSERT_NE(dict, nullptr);
  EXPECT_EQ(zpDocGetDefaultExtGState(doc), dict);
  EXPECT_NE(zpDictGetID(dict), 0u);
  EXPECT_EQ(zpDictGetCount(dict), 10);
  ZPObj* bm = zpDictProbe(dict, "BM");
  ASSERT_NE(bm, nullptr);
  EXPECT_STREQ(zpNameGetStr(bm->payload.name), "Normal");
  EXPECT_EQ(zpDictProbe(dict, "SA")->payload.i, 1);
  EXPECT_EQ(zpDictProbe(dict, "op")->payload.i, 0);
  EXPECT_FLOAT_EQ(zpObjRealValue(zpDictProbe(dict, "ca")), 1.0f);

  ZPVisual* v = path(ZPPAINT_FILL);
  // The visual gets a stack with this one dictionary in slot 0, and its /ca of 1 leaves the path
  // opaque.
  ASSERT_EQ(zpVisualSetDefaultExtGState(page, v), 0);
  EXPECT_EQ(v->extGStateTop, 0);
  EXPECT_EQ(v->extGStateStack[0], dict);
  EXPECT_FLOAT_EQ(zpVisualComputeAlpha(v), 1.0f);
  EXPECT_EQ(zpDocGetDefaultExtGState(nullptr), nullptr);
}
