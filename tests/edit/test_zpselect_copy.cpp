// Chains of visuals copied apart from their page: which visuals a run of the selection copies, and
// that the copy keeps nothing of its page's memory, so it outlives the page and pastes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/zpimage.h"
#include "content/zppath.h"
#include "edit/zpselect_copy.h"
#include "content/zptextvisual.h"
#include "pdf/zpfarray.h"
#include "runtime/diag.h"
#include "test_zpselect_fixture.h"

namespace {

class SelectCopyTest : public SelectPageTest {
 protected:
  ZPVisual* clipPath() {
    for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v))
      if (zpVisualIsClipPath(v)) return v;
    return nullptr;
  }
  // Every pointer of the records of the list (children, strips and what they point to) that could
  // lie in a page's pool.
  static void pointers(ZPVisual* v, std::vector<const void*>& out) {
    for (; v; v = zpVisualGetNext(v)) {
      out.push_back(v);
      out.push_back(v->extGStateStack);
      out.push_back(v->maskMatrix);
      if (v->tag.kind == ZPOBJ_DICT) out.push_back(v->tag.payload.dict);
      if (auto* p = v->type == ZPVISUAL_PATH ? reinterpret_cast<ZPPath*>(v) : nullptr) {
        for (ZPPathSeg* s = p->segments; s; s = s->next) out.push_back(s);
        out.push_back(p->dashArray);
        if (p->dashArray) out.push_back(p->dashArray->items);
        out.push_back(p->userDashArray);
      }
      if (ZPText* t = v->type == ZPVISUAL_TEXT ? reinterpret_cast<ZPText*>(v) : nullptr) out.push_back(t->chars);
      if (zpVisualIsImage(v)) {
        auto* iv = reinterpret_cast<ZPImageVisual*>(v);
        if (v->type == ZPVISUAL_INLINE_IMAGE && iv->image.details) {
          out.push_back(iv->image.details);
          out.push_back(iv->image.details->data);
        }
        if (iv->encoded) {
          out.push_back(iv->encoded);
          out.push_back(iv->encoded->bytes);
        }
      }
      pointers(zpGroupGetFirstChild(v), out);
    }
  }
  int ownedByPage(ZPVisual* chain) {
    std::vector<const void*> all;
    pointers(chain, all);
    int n = 0;
    for (const void* p : all) n += zpPageOwnsMemory(page, p);
    return n;
  }
};

// A top-level path (a), a Clip group of W over c and d, and a path e after it.
constexpr const char* kClipped = "0 0 5 5 re f q 22 1 10 3 re W n 20 0 5 5 re f 30 0 5 5 re f Q 40 0 5 5 re f";

TEST_F(SelectCopyTest, ARunCopiesItsEntriesAndClipPathsBringTheirGroup) {
  ASSERT_NE(loadContent(kClipped, "0 0 200 200"), nullptr);
  ZPVisual* W = clipPath();
  ASSERT_NE(W, nullptr);
  struct Case {
    std::vector<ZPVisual*> entries;
    const char* copied;
  } cases[] = {
      {{at(0), at(40)}, "ae"},
      {{nullptr, at(0), nullptr, at(40), nullptr}, "ae"},
      // A clipping path copies its group around itself and the entries that lie in it.
      {{W, at(20)}, "[Wc]"},
      {{at(0), W, at(30), at(40)}, "a[Wd]e"},
      {{W}, "[W]"},
      // An object inside a Clip group without its clipping path is copied alone.
      {{at(30)}, "d"},
  };
  for (const Case& c : cases) {
    std::vector<ZPVisual*> array = c.entries;
    int32_t index = 0;
    ZPVisual* chain = zpVisualsCopy(array.data(), nullptr, &index, static_cast<int32_t>(array.size()));
    ASSERT_NE(chain, nullptr) << c.copied << ": " << dvkErrorGetMessage();
    EXPECT_EQ(visualLetters(chain), c.copied);
    EXPECT_EQ(index, static_cast<int32_t>(array.size())) << c.copied;
    // Copies, not the page's visuals; the page is as it was.
    EXPECT_EQ(ownedByPage(chain), 0) << c.copied;
    zpVisualChainFree(chain);
  }
  EXPECT_EQ(visualLetters(page->head->next), "a[Wcd]e");

  // Inside a parent the run ends at the first entry outside it, the index left there.
  ZPVisual* clip = zpVisualGetParent(W);
  std::vector<ZPVisual*> array = {W, at(20), at(30), at(40)};
  int32_t index = 1;
  ZPVisual* chain = zpVisualsCopy(array.data(), clip, &index, 4);
  EXPECT_EQ(visualLetters(chain), "cd");
  EXPECT_EQ(index, 3);
  zpVisualChainFree(chain);
  // Nothing to copy gives no chain.
  index = 3;
  EXPECT_EQ(zpVisualsCopy(array.data(), clip, &index, 4), nullptr);
  EXPECT_EQ(index, 3);
}

TEST_F(SelectCopyTest, NestedClipGroupsAreRebuiltAroundTheirEntries) {
  ASSERT_NE(
      loadContent("q 1 1 60 60 re W n 0 0 5 5 re f q 11 1 3 3 re W n 10 0 5 5 re f Q 20 0 5 5 re f Q", "0 0 200 200"),
      nullptr);
  ASSERT_EQ(visualLetters(page->head->next), "[Wa[Wb]c]");
  std::vector<ZPVisual*> clips;
  for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v))
    if (zpVisualIsClipPath(v)) clips.push_back(v);
  ASSERT_EQ(clips.size(), 2u);
  std::vector<ZPVisual*> array = {clips[0], clips[1], at(10), at(20)};
  int32_t index = 0;
  ZPVisual* chain = zpVisualsCopy(array.data(), nullptr, &index, 4);
  ASSERT_NE(chain, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(visualLetters(chain), "[W[Wb]c]");
  zpVisualChainFree(chain);
}

// Dashes, an ExtGState with a soft mask entry, marked-content properties, a clip and an inline
// image: all of them keep parts in the page's pool.
constexpr const char* kStyled =
    "/GS0 gs [3 2] 0 d /Span << /ActualText (x) /Alt [(y)] >> BDC 0 0 5 5 re S EMC q 12 1 4 3 re W n 10 0 5 5 re f Q "
    "q 5 0 0 5 30 0 cm BI /W 2 /H 1 /CS /G /BPC 8 ID \x40\xC0 EI Q";

TEST_F(SelectCopyTest, ACopyOutlivesItsPageAndPastesBackAsItWas) {
  const std::string resources = "<< /ExtGState << /GS0 << /CA 0.5 /SMask /None >> >> >>";
  ASSERT_NE(loadContent(kStyled, "0 0 200 200", resources), nullptr);
  ASSERT_EQ(visualLetters(page->head->next), "a[Wb]I");
  ZPVisual* a = page->head->next;
  while (a && a->type != ZPVISUAL_PATH) a = zpVisualGetNext(a);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->tag.kind, ZPOBJ_DICT);
  ASSERT_NE(a->extGStateStack, nullptr);
  ASSERT_NE(a->maskMatrix, nullptr);
  ASSERT_NE(reinterpret_cast<ZPPath*>(a)->dashArray, nullptr);
  std::string before = written(page->head->next);

  // Everything the page shows, its marks too, the Clip group through its clipping path.
  std::vector<ZPVisual*> array;
  for (ZPVisual* v = page->head->next; v; v = zpVisualGetNext(v)) {
    if (!zpGroupIsClip(v)) {
      array.push_back(v);
      continue;
    }
    for (ZPVisual* c = zpGroupGetFirstChild(v); c; c = zpVisualGetNext(c)) array.push_back(c);
  }
  int32_t index = 0;
  ZPVisual* chain = zpVisualsCopy(array.data(), nullptr, &index, static_cast<int32_t>(array.size()));
  ASSERT_NE(chain, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(visualLetters(chain), "a[Wb]I");
  EXPECT_EQ(ownedByPage(chain), 0);

  // The page goes and comes back read afresh.
  ASSERT_EQ(zpPageRelease(page), 1);
  page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(zpPageGetVisList(page, &status), nullptr);

  ZPVisual* pasted = zpPageCopyVisuals(page, chain);
  ASSERT_NE(pasted, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(visualLetters(pasted), "a[Wb]I");
  // The page's copy lives with the page and shares nothing with the chain it came from.
  std::vector<const void*> fromChain, fromPaste;
  pointers(chain, fromChain);
  pointers(pasted, fromPaste);
  for (const void* p : fromPaste) {
    if (!p) continue;
    EXPECT_EQ(std::find(fromChain.begin(), fromChain.end(), p), fromChain.end());
  }
  EXPECT_NE(zpVisualGetPageId(page, pasted), zpVisualGetPageId(page, page->head->next));
  zpVisualChainFree(chain);

  // Written out, the paste is the content the copied visuals were written as.
  EXPECT_EQ(written(pasted), before);
}

TEST_F(SelectCopyTest, GuidesAreNotCopiedForAPage) {
  ASSERT_NE(loadContent("0 0 5 5 re f 10 0 5 5 re f 20 0 5 5 re f", "0 0 200 200"), nullptr);
  std::vector<ZPVisual*> array = {at(0), at(10), at(20)};
  int32_t index = 0;
  ZPVisual* chain = zpVisualsCopy(array.data(), nullptr, &index, 3);
  ASSERT_NE(chain, nullptr);
  reinterpret_cast<ZPPath*>(zpVisualGetNext(chain))->guideFlags = ZPGUIDE_MARGIN;
  ZPVisual* pasted = zpPageCopyVisuals(page, chain);
  EXPECT_EQ(visualLetters(pasted), "ac");
  zpVisualChainFree(chain);
  // A chain that is not a copy's (here the page's own) is left alone.
  zpVisualChainFree(page->head->next);
  EXPECT_EQ(visualLetters(page->head->next), "abc");
}

TEST_F(SelectCopyTest, BadArgumentsCopyNothing) {
  int32_t index = 0;
  EXPECT_EQ(zpVisualsCopy(nullptr, nullptr, &index, 1), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);
  ZPVisual* none[2] = {nullptr, nullptr};
  EXPECT_EQ(zpVisualsCopy(none, nullptr, &index, 2), nullptr);
  EXPECT_EQ(zpPageCopyVisuals(nullptr, nullptr), nullptr);
  zpVisualChainFree(nullptr);
}

}  // namespace
