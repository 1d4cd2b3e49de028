// An edit whose undo record cannot be made fails with the recorder's error before it changes
// anything. Each record an edit asks for is made to fail in turn (the undo stack's test hook), and
// the page must then read as it did before the edit.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "content/zpcolour.h"
#include "content/zpvisual.h"
#include "edit/test_zpselect_fixture.h"
#include "edit/test_zptlselect_fixture.h"
#include "text/zptlchars.h"
#include "edit/zpselect.h"
#include "edit/zpselect_arrange.h"
#include "edit/zpselect_transform.h"
#include "edit/zpselectundo.h"
#include "edit/zptlselect_para.h"
#include "edit/zptlselect_set.h"
#include "runtime/diag.h"

namespace {

std::string fixed(float x) {
  char buf[32];
  snprintf(buf, sizeof buf, "%.3f", double(x));
  return buf;
}

// Runs the edit with the n-th record it asks for failing with code; its result, the hook turned off
// again.
int withFailingRecord(int n, int code, const std::function<int()>& edit) {
  dvkErrorClear();
  zpSelectUndoFailAfter(n, code);
  int rc = edit();
  zpSelectUndoFailAfter(0, 0);
  return rc;
}

// For each record that a successful run of the edit pushed (with endMark, the closing end mark too),
// a fresh run with that record failing (out of memory, or not available in this version) returns
// the recorder's error and leaves state() as it was. prepare() sets up a fresh page or line.
void expectEachRecordFailureChangesNothing(ZPDoc*& doc, const std::function<void()>& prepare,
                                           const std::function<int()>& edit, const std::function<std::string()>& state,
                                           bool endMark) {
  prepare();
  const std::string before = state();
  const int32_t count = zpDocGetUndoCount(doc);
  ASSERT_EQ(withFailingRecord(0, 0, edit), 0) << dvkErrorGetMessage();
  ASSERT_NE(state(), before) << "the edit changes nothing to test";
  int32_t records = zpDocGetUndoCount(doc) - count;
  ZPUndoRecord* top = zpSelectUndoPeek(zpDocGetSelect(doc));
  if (!endMark && top && top->type == ZPUNDO_END) records--;
  ASSERT_GT(records, 0);
  for (int code : {DVK_ERR_NO_MEMORY, DVK_ERR_NOT_IN_VERSION})
    for (int n = 1; n <= records; n++) {
      SCOPED_TRACE("record " + std::to_string(n) + " of " + std::to_string(records) + " fails with " +
                   std::to_string(code));
      prepare();
      const std::string fresh = state();
      EXPECT_EQ(withFailingRecord(n, code, edit), code);
      EXPECT_EQ(dvkErrorGetCode(), code);
      EXPECT_EQ(state(), fresh);
      zpSelectUndoDiscardOpenGroup(zpDocGetSelect(doc));
    }
}

class ObjectEditUndoFailure : public SelectPageTest {
 protected:
  ZPVisual* firstClipPath() {
    for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v))
      if (zpVisualIsClipPath(v)) return v;
    return nullptr;
  }
  // Every path in display order, groups in brackets, by its box.
  std::string pageState() {
    expectLinksConsistent(page->head);
    std::string out = visualLetters(page->head->next);
    for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v)) {
      if (v->type != ZPVISUAL_PATH) continue;
      ZPRect b = zpVisualGetBBox(v);
      out += " " + fixed(b.left) + "," + fixed(b.bottom) + "," + fixed(b.right) + "," + fixed(b.top);
    }
    return out;
  }
};

// A path, a Clip group of two and a path after it.
constexpr const char* kClipped = "0 0 5 5 re f q 22 1 10 3 re W n 20 0 5 5 re f 30 0 5 5 re f Q 40 0 5 5 re f";
constexpr float kClip = -1;  // selects the page's first clipping path

struct ObjectEdit {
  const char* name;
  const char* content;
  std::vector<float> selected;  // the paths selected, by the left of their boxes (or kClip)
  std::function<int(ZPSelect*, ZPPage*, const std::vector<ZPVisual*>&)> edit;
  bool endMark = true;  // an end mark that cannot be made takes the edit back too
};

}  // namespace

TEST_F(ObjectEditUndoFailure, ObjectEditsFailBeforeTheyChangeThePage) {
  const ObjectEdit cases[] = {
      {"move", "0 0 10 10 re f 50 50 20 20 re f", {0, 50},
       [](ZPSelect* s, ZPPage*, const std::vector<ZPVisual*>&) { return zpSelectMoveBy(s, 5, 7, 0); }},
      {"rotate", "0 0 10 10 re f 50 50 20 20 re f", {0, 50},
       [](ZPSelect* s, ZPPage*, const std::vector<ZPVisual*>&) {
         return zpSelectRotate(s, 0.5, ZPPoint{40, 40}, 0);
       }},
      {"align", "0 0 10 10 re f 50 50 20 20 re f", {0, 50},
       [](ZPSelect* s, ZPPage*, const std::vector<ZPVisual*>&) {
         ZPRect reference{0, 100, 100, 0};
         return zpSelectAlign(s, &reference, 0, 'R');
       }},
      {"distribute", "70 0 30 10 re f 0 0 10 10 re f 15 50 20 10 re f 40 20 5 5 re f", {70, 0, 15, 40},
       [](ZPSelect* s, ZPPage*, const std::vector<ZPVisual*>&) { return zpSelectDistribute(s, 0, 1); }},
      {"reposition line", "1 w 10 10 m 60 10 l S", {10},
       [](ZPSelect* s, ZPPage*, const std::vector<ZPVisual*>&) {
         return zpSelectRepositionLine(s, ZPPoint{10, 10}, ZPPoint{60, 10}, ZPPoint{20, 30}, ZPPoint{20, 90}, 0);
       }},
      {"bring forward one", "0 0 5 5 re f 10 0 5 5 re f q 22 1 10 3 re W n 20 0 5 5 re f Q", {0},
       [](ZPSelect* s, ZPPage* page, const std::vector<ZPVisual*>& v) {
         return zpVisualBringForwardOne(s, page, v[0], nullptr);
       }},
      {"send backward one", "0 0 5 5 re f q 22 1 10 3 re W n 20 0 5 5 re f 30 0 5 5 re f Q", {30},
       [](ZPSelect* s, ZPPage* page, const std::vector<ZPVisual*>& v) {
         return zpVisualSendBackwardOne(s, page, v[0], nullptr);
       }},
      {"bring forward", "0 0 5 5 re f 10 0 5 5 re f 20 0 5 5 re f 30 0 5 5 re f", {0, 10},
       [](ZPSelect* s, ZPPage*, const std::vector<ZPVisual*>&) { return zpSelectBringForward(s, 0, nullptr); }, false},
      {"bring to front", kClipped, {0, 20},
       [](ZPSelect* s, ZPPage*, const std::vector<ZPVisual*>&) { return zpSelectBringToFront(s, 0, nullptr); }, false},
      {"send to back", kClipped, {kClip, 40},
       [](ZPSelect* s, ZPPage*, const std::vector<ZPVisual*>&) { return zpSelectSendToBack(s, 0, nullptr); }, false},
      {"add to clip", kClipped, {kClip, 40},
       [](ZPSelect* s, ZPPage*, const std::vector<ZPVisual*>&) { return zpSelectAddToClip(s, 0); }, false},
      {"remove from clip", "q 1 1 60 60 re W n 0 0 5 5 re f q 11 1 3 3 re W n 10 0 5 5 re f 20 0 5 5 re f Q Q", {10},
       [](ZPSelect* s, ZPPage*, const std::vector<ZPVisual*>&) { return zpSelectRemoveFromClip(s, 0, nullptr); }, false},
      {"group", "0 0 5 5 re f 10 0 5 5 re f 20 0 5 5 re f", {0, 20},
       [](ZPSelect* s, ZPPage*, const std::vector<ZPVisual*>&) { return zpSelectGroup(s, 0, nullptr); }, false},
      {"delete", kClipped, {0, 30, 40},
       [](ZPSelect* s, ZPPage*, const std::vector<ZPVisual*>&) {
         return zpSelectDeleteWithUndo(s, 0, "Delete", nullptr);
       }, false},
  };
  for (const ObjectEdit& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ZPVisual*> chosen;
    auto prepare = [&] {
      ASSERT_NE(loadContent(c.content, "0 0 200 200"), nullptr);
      chosen.clear();
      for (float left : c.selected) {
        ZPVisual* v = left == kClip ? firstClipPath() : at(left);
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(zpSelectAppend(sel(), page, v), 0);
        chosen.push_back(v);
      }
    };
    expectEachRecordFailureChangesNothing(
        doc, prepare, [&] { return c.edit(sel(), page, chosen); }, [&] { return pageState(); }, c.endMark);
  }
}

namespace {

class TextEditUndoFailure : public TextSelectTest {
 protected:
  ZPTLine* line = nullptr;

  static ZPObj nameValue(const char* text) {
    ZPObj v{};
    v.kind = ZPOBJ_NAME;
    v.payload.name = zpNameIntern(text);
    return v;
  }

  // The line's characters with what the edits change, and its paragraph's alignment.
  std::string lineState() {
    std::string out;
    for (int32_t i = 0; i < line->count; i++) {
      const ZPText* t = zpVisualAsText(line->chars[i]);
      out += char(t->chars->chars[0].code);
      out += " " + fixed(t->charSpacing) + " " + fixed(t->wordSpacing) + " " + fixed(t->horizontalScale) + " " +
             fixed(t->matrix.a) + " " + fixed(t->matrix.e) + " " + std::to_string(t->fillColour.kind);
      for (int c = 0; c < t->fillColour.count; c++) out += " " + fixed(t->fillColour.components[c]);
      out += "|";
    }
    ZPObj* align = zpTLGetParaAttr(line, "TextAlign");
    out += align && align->kind == ZPOBJ_NAME ? zpNameGetStr(align->payload.name) : "(none)";
    dvkErrorClear();
    return out;
  }
};

struct TextEdit {
  const char* name;
  std::function<int(ZPTLine*)> edit;
  bool ownGroup = false;  // the edit opens and closes its undo group itself
};

// The edit on the line's second and third characters.
std::function<int(ZPTLine*)> onBC(const std::function<int(ZPTLSelect*)>& edit) {
  return [edit](ZPTLine* l) {
    Sel s(zpTLSelectRange(l, 1, l, 2));
    return edit(s.get());
  };
}

}  // namespace

TEST_F(TextEditUndoFailure, TextEditsFailBeforeTheyChangeTheLine) {
  ZPColour red{};
  zpColourSetRGB(&red, 1, 0, 0);
  const TextEdit cases[] = {
      {"char spacing", onBC([](ZPTLSelect* s) { return zpTLSelectSetCharSpaceX(s, 100, 2); })},
      {"word spacing", onBC([](ZPTLSelect* s) { return zpTLSelectSetWordSpace(s, 50, 2); })},
      {"horizontal scale", onBC([](ZPTLSelect* s) { return zpTLSelectSetHorizScale(s, 80); })},
      {"fill colour", onBC([&](ZPTLSelect* s) { return zpTLSelectSetFillColour(s, &red, 0); }), true},
      {"paragraph attribute", onBC([](ZPTLSelect* s) {
         ZPObj centre = nameValue("Center");
         return zpTLSelectSetParaAttr(s, "TextAlign", &centre, 0);
       })},
      {"typing", [](ZPTLine* l) { return zpTLInsertChar(l, 2, u'x', nullptr, 0, nullptr, nullptr); }},
      {"deleting", [](ZPTLine* l) { return zpTLRemoveCharAt(l, 1); }},
  };
  for (const TextEdit& c : cases) {
    SCOPED_TRACE(c.name);
    // The edit runs in an undo group of its own, as the view runs it.
    auto grouped = [&] {
      if (c.ownGroup) return c.edit(line);
      if (int rc = zpSelectUndoBegin(select, c.name)) return rc;
      if (int rc = c.edit(line)) return rc;
      int end = zpSelectUndoEndMark(select);
      return end == DVK_ERR_NOT_AVAILABLE ? 0 : end;  // an empty group is dropped
    };
    auto prepare = [&] {
      line = placed("abcd\n");
      // A shared paragraph style, as a page's text has.
      ZPDict* style = zpDictCreate(doc);
      zpDictPutName(style, "Type", "Para");
      zpDictPutName(style, "TextAlign", "Left");
      zpVisualAsText(line->chars[line->count - 1])->paraStyle = style;
    };
    // The group's end mark is the test's, or one that a text edit's own group does not check.
    expectEachRecordFailureChangesNothing(doc, prepare, grouped, [&] { return lineState(); }, false);
  }
}
