// Galley-structure undo records: what undoing their group does to the chain of lines, the boxes'
// spare lists, tab stops and marks, and when snapshots of a chain are taken.
#include <gtest/gtest.h>

#include "edit/test_textedit_fixture.h"
#include "text/zptlchars.h"
#include "edit/zpselect_internal.h"
#include "edit/zpselectundo.h"
#include "text/zptlselect.h"
#include "pdf/zpd.h"
#include "pdf/zpfdict.h"
#include "runtime/dvkprogress.h"
#include "text/zpstyle.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_chain.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptlreflow.h"

namespace {

class GalleyUndo : public TextEditTest {
 protected:
  // Records inside one undo group, then makes the change, then undoes the group.
  template <typename Record, typename Change>
  void recordChangeUndo(Record record, Change change) {
    ASSERT_EQ(zpSelectUndoBegin(select, "layout"), 0);
    ASSERT_EQ(record(), 0) << dvkErrorGetMessage();
    change();
    zpSelectUndoEndMark(select);
    ASSERT_TRUE(undo());
  }

  // Snapshot records (0x802B of kind 4) on the stack.
  int snapshots() {
    int n = 0;
    for (int32_t i = 0; i < select->undoTop; i++) {
      const ZPUndoRecord* r = select->undoRecords[i];
      n += r->type == ZPUNDO_TL_LINES && *static_cast<const uint8_t*>(r->data) == ZPTL_UNDO_SNAPSHOT;
    }
    return n;
  }
};

}  // namespace

TEST_F(GalleyUndo, UnlinkedBoxesAreLinkedAgainAndTheirNewLinesBecomeSpares) {
  std::vector<ZPTLine*> c = placedChain({"ab", "cd"});
  ZPTextGalley* first = box({c[0]});
  box({c[1]});
  ZPTLine* added = nullptr;
  recordChangeUndo([&] { return zpTLSaveGalleyLink(c[0], c[1]); },
                   [&] {
                     c[0]->next = nullptr;
                     c[1]->prev = nullptr;
                     zpTLAppendLine(c[0]);
                     added = keep(c[0]->next);  // spare lines go with their box, which the test owns
                   });
  EXPECT_EQ(chainText(c[0]), u"ab|cd|");
  EXPECT_EQ(c[1]->prev, c[0]);
  EXPECT_EQ(first->spareLines, added);
  EXPECT_EQ(first->spareCount, 1);
  EXPECT_EQ(added->next, nullptr);
}

TEST_F(GalleyUndo, LinksWithoutOneSideAreCutAgain) {
  // A box appended after the chain's end goes again.
  std::vector<ZPTLine*> c = placedChain({"ab"});
  box(c);
  ZPTLine* other = placed("xy");
  box({other});
  recordChangeUndo([&] { return zpTLSaveGalleyLink(c[0], nullptr); }, [&] { zpTLLink(c[0], other); });
  EXPECT_EQ(c[0]->next, nullptr);
  EXPECT_EQ(other->prev, nullptr);
  // A chain put in front of a line with no line before it is cut off again.
  ZPTLine* head = placed("pq");
  recordChangeUndo([&] { return zpTLSaveGalleyLink(nullptr, other); }, [&] { zpTLLink(head, other); });
  EXPECT_EQ(other->prev, nullptr);
  EXPECT_EQ(head->next, nullptr);
}

TEST_F(GalleyUndo, SpareLinesGoBackIntoTheChain) {
  std::vector<ZPTLine*> c = placedChain({"ab", "", "", "cd"});
  ZPTextGalley* g = box(c);
  ZPTLine* kept = keep(zpTLCreate(page));  // a spare line from before
  g->spareLines = kept;
  g->spareCount = 1;
  recordChangeUndo([&] { return zpTLSaveMakeSpares(c[1], c[2]); },
                   [&] {
                     zpTLLink(c[0], c[3]);
                     c[2]->next = kept;
                     c[1]->prev = nullptr;
                     g->spareLines = c[1];
                     g->spareCount = 3;
                   });
  EXPECT_EQ(chainText(c[0]), u"ab|||cd|");
  EXPECT_EQ(c[3]->prev, c[2]);
  EXPECT_EQ(g->spareLines, kept);
  EXPECT_EQ(g->spareCount, 1);
  EXPECT_EQ(kept->next, nullptr);
}

TEST_F(GalleyUndo, TabStopAndAddedMarkComeBack) {
  ZPTLine* l = placed("ab\n");
  ZPDict* tab = zpDictCreate(doc);
  zpDictPutReal(tab, "Pos", 72);
  zpDictPutName(tab, "Type", "L");
  recordChangeUndo([&] { return zpTLSaveTabStop(l, tab); },
                   [&] {
                     // The keys the stop's setters write (text/zptltab.h).
                     zpDictPutReal(tab, "Pos", 100);
                     zpDictPutInt(tab, "TabLeader", '.');
                     zpDictPutInt(tab, "TabTrailers", 1);
                     zpDictPutInt(tab, "TabInheritsFID", 0);
                   });
  EXPECT_FLOAT_EQ(zpStyleGetReal(tab, "Pos"), 72);
  for (const char* key : {"TabLeader", "TabTrailers", "TabInheritsFID"}) EXPECT_EQ(zpDictProbe(tab, key), nullptr) << key;
  EXPECT_EQ(l->needsReflow, 1);
  // A paragraph mark given to an empty line is taken away again.
  ZPTLine* empty = line("", l);
  recordChangeUndo([&] { return zpTLUndoSaveGalley(ZPTL_UNDO_MARK_ADDED, empty, 0, nullptr); },
                   [&] { ASSERT_EQ(zpTLSetEndMark(empty, ZPTL_PARA_MARK), 0); });
  EXPECT_EQ(empty->count, 0);
}

TEST_F(GalleyUndo, AChainHasOneSnapshotPerGroupUnlessForced) {
  std::vector<ZPTLine*> c = placedChain({"ab", "cd"});
  ASSERT_EQ(zpSelectUndoBegin(select, "one"), 0);
  zpTLSaveChainSnapShots(c[0]);
  zpTLSaveChainSnapShots(c[1]);
  EXPECT_EQ(snapshots(), 1);
  zpTLSaveChainSnapShotsForced(c[1]);
  EXPECT_EQ(snapshots(), 2);
  zpSelectUndoEndMark(select);
  ASSERT_EQ(zpSelectUndoBegin(select, "two"), 0);
  zpTLSaveChainSnapShots(c[0]);
  EXPECT_EQ(snapshots(), 3);
  zpSelectUndoEndMark(select);
  int32_t records = zpDocGetUndoCount(doc);
  zpSelectUndoSuspend(select, 1);
  zpTLSaveChainSnapShotsForced(c[0]);
  EXPECT_EQ(zpTLSaveGalleyLink(c[0], c[1]), 0);
  zpSelectUndoSuspend(select, 0);
  EXPECT_EQ(zpDocGetUndoCount(doc), records);
}

TEST_F(GalleyUndo, SnapshotGivesLinesTheirCharactersLinksAndPlaces) {
  std::vector<ZPTLine*> c = placedChain({"ab", "cd\n"});
  ZPVisual* b = c[0]->chars[1];
  recordChangeUndo([&] { return zpTLSaveChainSnapShots(c[0]); },
                   [&] {
                     // b moves to the next line's start, a new line is made after the chain, and c
                     // is deleted.
                     zpTLRemoveCharAt(c[0], 1);
                     zpTLInsertVisual(c[1], 0, b);
                     zpTLDeleteChar(c[1], 1);
                     zpTLAppendLine(c[0]);
                   });
  EXPECT_EQ(chainText(c[0]), u"ab|cd\n|");
  EXPECT_EQ(zpVisualAsText(b)->line, c[0]);
  EXPECT_FLOAT_EQ(zpVisualAsText(b)->matrix.e, 105);
  EXPECT_FLOAT_EQ(zpVisualAsText(b)->matrix.f, 200);
  EXPECT_EQ(pageText(), u"Aabcd\n");
}

TEST_F(GalleyUndo, SelectionRecordsSelectAgainAndAnAddedLineGoes) {
  std::vector<ZPTLine*> c = placedChain({"ab", "cd\n"});
  ZPTLSelect selection{c[0], zpVisualAsText(c[0]->chars[0]), zpVisualAsText(c[0]->chars[1]), 2};
  ASSERT_EQ(zpSelectUndoBegin(select, "select"), 0);
  ASSERT_EQ(zpTLSelectSaveUndo(&selection), 0);
  zpSelectUndoEndMark(select);
  ZPUndoInfo* info = zpSelectUndo(select);
  ASSERT_NE(info, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(info->textSelected, 1);
  zpUndoInfoFree(info);
  EXPECT_EQ(zpTLSaveJoinGalleys(c[1]), 0);  // no next line: nothing to record
  EXPECT_EQ(zpDocGetUndoCount(doc), 0);
  // A line added between two goes again with its lone character.
  std::u16string text = pageText();
  std::u16string chain = chainText(c[0]);
  ZPTLine* added = placed("x", c[0]);
  zpTLLink(added, c[1]);
  ASSERT_EQ(chainText(c[0]), u"ab|x|cd\n|");
  recordChangeUndo([&] { return zpTLUndoSaveGalley(ZPTL_UNDO_CUT_LINE, added, 0, nullptr); }, [] {});
  EXPECT_EQ(chainText(c[0]), chain);
  EXPECT_EQ(pageText(), text);
  EXPECT_EQ(added->count, 0);
}

TEST_F(GalleyUndo, ANewBoxGoesWithItsMark) {
  std::u16string before = pageText();
  ZPRect rect{.top = 250, .left = 20, .bottom = 150, .right = 220};
  ZPTLine* first = nullptr;
  recordChangeUndo([] { return 0; }, [&] { first = zpPageAddTextGalley(page, &rect, font, 10, 0); });
  ASSERT_NE(first, nullptr);
  ZPTextGalley* g = first->galley;
  EXPECT_FALSE(zpPageHasVisual(page, &g->group.header));
  for (ZPTextGalley* l = page->galleys; l; l = l->nextGalley) EXPECT_NE(l, g);
  EXPECT_EQ(first->count, 0);
  EXPECT_EQ(first->next, nullptr);
  EXPECT_EQ(pageText(), before);
}

TEST_F(GalleyUndo, SplitAndJoinedBoxesArePutBack) {
  ZPRect bounds{.top = 220, .left = 100, .bottom = 160, .right = 300};
  {
    SCOPED_TRACE("split");
    std::vector<ZPTLine*> c = placedChain({"ab\n", "cd\n"});
    ZPTextGalley* g = box(c);
    page->galleys = g;
    ASSERT_EQ(zpGalleySetBounds(g, &bounds), 0);
    ZPRect before = zpVisualGetBBox(&g->group.header);
    ZPTextGalley* made = nullptr;
    recordChangeUndo([] { return 0; }, [&] { made = zpGalleySplitAfterLine(c[0]); });
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(c[1]->galley, g);
    EXPECT_EQ(g->nextGalley, nullptr);
    EXPECT_FALSE(zpPageHasVisual(page, &made->group.header));
    EXPECT_TRUE(zpVisualIsInside(c[1]->chars[0], &g->group.header));
    ZPRect now = zpVisualGetBBox(&g->group.header);
    EXPECT_FLOAT_EQ(now.bottom, before.bottom);
    // The lower box's empty filler lines stay with the box they joined.
    for (ZPTLine* l = c[0]; l; l = l->next) EXPECT_EQ(l->galley, g);
    EXPECT_EQ(chainText(c[0]).substr(0, 8), u"ab\n|cd\n|");
  }
  {
    SCOPED_TRACE("join");
    std::vector<ZPTLine*> c = placedChain({"ab\n", "cd\n"});
    ZPTextGalley* g1 = box({c[0]});
    ZPTextGalley* g2 = box({c[1]});
    g1->nextGalley = g2;
    page->galleys = g1;
    ZPRect upper = bounds, lower = bounds;
    upper.bottom = lower.top = 190;
    ASSERT_EQ(zpGalleySetBounds(g1, &upper), 0);
    ASSERT_EQ(zpGalleySetBounds(g2, &lower), 0);
    recordChangeUndo([] { return 0; }, [&] { ASSERT_EQ(zpGalleyMergeNext(c[0]), 0); });
    EXPECT_EQ(c[1]->galley, g2);
    EXPECT_EQ(g2->firstLine, c[1]);
    EXPECT_EQ(g2->removed, 0);
    EXPECT_EQ(g1->nextGalley, g2);
    EXPECT_TRUE(zpPageHasVisual(page, &g2->group.header));
    EXPECT_TRUE(zpVisualIsInside(c[1]->chars[0], &g2->group.header));
    EXPECT_FALSE(zpVisualIsInside(c[1]->chars[0], &g1->group.header));
    EXPECT_FLOAT_EQ(zpVisualGetBBox(&g1->group.header).bottom, 190);
  }
}

TEST_F(GalleyUndo, DeletedCharactersComeBackBesideTheirNeighbours) {
  struct Case {
    const char* text;
    std::vector<int32_t> deletes;  // indexes, deleted in turn
    bool snapshotFirst;            // a snapshot of the chain opens the group
  };
  const Case cases[] = {
      {"abcd\n", {1, 1}, false},  // a run of deletes
      {"x", {0}, false},          // no neighbour: back at the start of its line
      {"abcd\n", {2}, true},      // the snapshot puts it back too: it is not put back twice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ZPTLine* l = placed(c.text);
    std::u16string before = pageText();
    recordChangeUndo(
        [&] { return c.snapshotFirst ? zpTLSaveChainSnapShots(l) : 0; },
        [&] {
          for (int32_t i : c.deletes) {
            ASSERT_EQ(zpTLSaveCharEdit(ZPTL_UNDO_DELETE, l, i, nullptr), 0) << dvkErrorGetMessage();
            // The record keeps the page, and with it the deleted character, alive.
            EXPECT_EQ(zpSelectUndoPeek(select)->pageRecord, page);
            ASSERT_EQ(zpTLRemoveCharAt(l, i), 0);
          }
        });
    std::string want = c.text;
    EXPECT_EQ(text(l), std::u16string(want.begin(), want.end()));
    EXPECT_EQ(pageText(), before);
  }
}

TEST_F(GalleyUndo, TypedCharactersGoAgain) {
  ZPTLine* l = placed("ad\n");
  std::u16string before = pageText();
  ZPVisual* typed[] = {&ch('b')->header, &ch('c')->header};
  recordChangeUndo([] { return 0; },
                   [&] {
                     for (int32_t i = 0; i < 2; i++) {
                       ASSERT_EQ(zpTLInsertVisual(l, 1 + i, typed[i]), 0);
                       ASSERT_EQ(zpTLSaveCharEdit(ZPTL_UNDO_INSERT, l, 1 + i, nullptr), 0);
                     }
                     ASSERT_EQ(text(l), u"abcd\n");
                   });
  EXPECT_EQ(text(l), u"ad\n");
  EXPECT_EQ(pageText(), before);
  // Another kind is refused.
  EXPECT_EQ(zpTLSaveCharEdit(ZPTL_UNDO_SNAPSHOT, l, 0, nullptr), DVK_ERR_INVALID_ARG);
}

TEST_F(GalleyUndo, EachBoxOfAChainHasItsSnapshotAndItsCount) {
  std::vector<ZPTLine*> c = placedChain({"ab", "cd"});
  ZPTextGalley* g1 = box({c[0]});
  ZPTextGalley* g2 = box({c[1]});
  ASSERT_EQ(zpSelectUndoBegin(select, "one"), 0);
  EXPECT_EQ(zpTLSaveChainSnapShots(c[1]), 0);
  EXPECT_EQ(zpTLSaveChainSnapShots(c[0]), 0);
  EXPECT_EQ(snapshots(), 2);
  EXPECT_EQ(zpTLRecordSnapShot(g2, 1), 0);
  EXPECT_EQ(snapshots(), 3);
  EXPECT_EQ(g1->snapShots, 1);
  EXPECT_EQ(g2->snapShots, 2);
  zpSelectUndoEndMark(select);
  // A later change of a box that has one takes none without force: its own records undo it.
  ASSERT_EQ(zpSelectUndoBegin(select, "two"), 0);
  EXPECT_EQ(zpTLSaveChainSnapShots(c[0]), 0);
  EXPECT_EQ(snapshots(), 3);
  ASSERT_EQ(zpTLSaveCharEdit(ZPTL_UNDO_INSERT, c[0], 0, nullptr), 0);
  zpSelectUndoEndMark(select);
  ASSERT_TRUE(undo());
  ASSERT_TRUE(undo());
  EXPECT_EQ(g1->snapShots, 0);
  EXPECT_EQ(g2->snapShots, 0);
}

TEST_F(GalleyUndo, CharactersMovedBetweenBoxesComeBack) {
  // forward: the first box's last character moves into the next box; back: the other way.
  for (bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "forward" : "back");
    std::vector<ZPTLine*> c = placedChain({"ab", "cd"});
    box({c[0]});
    box({c[1]});
    ZPVisual* moved = forward ? c[0]->chars[1] : c[1]->chars[0];
    recordChangeUndo([&] { return zpTLSaveChainSnapShots(c[0]); },
                     [&] {
                       if (forward) {
                         zpTLRemoveCharAt(c[0], 1);
                         zpTLInsertVisual(c[1], 0, moved);
                       } else {
                         zpTLRemoveCharAt(c[1], 0);
                         zpTLInsertVisual(c[0], 2, moved);
                       }
                     });
    EXPECT_EQ(chainText(c[0]), u"ab|cd|");
    EXPECT_EQ(zpVisualAsText(moved)->line, forward ? c[0] : c[1]);
    EXPECT_TRUE(zpPageHasVisual(page, moved));
  }
}

TEST_F(GalleyUndo, LayoutRecordsPutTheirValuesBack) {
  ZPTLine* l = placed("ab\n");
  ZPTextGalley* g = box({l});
  g->vAlign = 'T';
  ZPDict* para = zpDictCreate(doc);
  zpDictPutReal(para, "StartIndent", 10);
  zpVisualAsText(l->chars[2])->paraStyle = para;
  ZPTLSelect selection{l, zpVisualAsText(l->chars[0]), zpVisualAsText(l->chars[1]), 2};
  ASSERT_EQ(zpSelectUndoBegin(select, "layout"), 0);
  ASSERT_EQ(zpTLSelectSaveLayoutUndo(&selection, 1), 0);
  ASSERT_EQ(zpTLSaveUndoAt(l, 1), 0);
  ASSERT_EQ(zpTLSaveVAlign(g), 0);
  ASSERT_EQ(zpTLSaveIndentUndo(l, 5), 0);
  page->galleys = g;
  ASSERT_EQ(zpGalleyNoteRemoved(g), 0);
  ASSERT_EQ(g->removed, 1);
  zpSelectUndoEndMark(select);
  zpDictPutReal(para, "StartIndent", 15);
  zpGalleySetVAlign(g, 'B');
  l->needsReflow = 0;
  ZPUndoInfo* info = zpSelectUndo(select);
  ASSERT_NE(info, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(info->textMode, 1);
  EXPECT_EQ(info->textSelected, 1);
  EXPECT_EQ(info->textChanged, 1);
  EXPECT_EQ(l->needsReflow, 1);
  EXPECT_EQ(g->vAlign, 'T');
  EXPECT_EQ(g->removed, 0);
  EXPECT_FLOAT_EQ(zpStyleGetReal(para, "StartIndent"), 10);
  zpUndoInfoFree(info);
  // A box whose first line holds nothing records no alignment.
  ZPTextGalley* empty = box({line("")});
  EXPECT_EQ(zpTLSaveVAlign(empty), 0);
  EXPECT_EQ(zpDocGetUndoCount(doc), 0);
}

TEST_F(GalleyUndo, UndoSaysWhichKindItUndoes) {
  const std::pair<uint8_t, const char*> names[] = {
      {1, "reflow"},        {2, "delete"},      {4, "snap-shot"}, {9, "galley-link"},
      {11, "make spares"},  {19, "indent"},     {14, "<unknown>"}, {200, "<unknown>"},
  };
  for (auto [kind, name] : names) EXPECT_STREQ(zpTLUndoKindName(&kind), name) << int(kind);
  EXPECT_STREQ(zpTLUndoKindName(nullptr), "<NULL>");

  std::vector<std::string> messages;
  DVKProgress* progress = dvkProgressCreate(1);
  ASSERT_NE(progress, nullptr);
  dvkProgressSetCallbacks(
      progress,
      [](void* user, int, const char* text) { static_cast<std::vector<std::string>*>(user)->push_back(text); },
      nullptr, nullptr, nullptr, &messages);
  zpSetTLocalProgress(progress);
  ZPTLine* l = placed("ab");
  recordChangeUndo([&] { return zpTLSaveLineUndo(l); }, [] {});
  zpSetTLocalProgress(nullptr);
  dvkProgressFree(progress);
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Undoing reflow"), messages.end());
}

TEST_F(GalleyUndo, UndoneEditsSayWhatToSelect) {
  // A deleted character comes back selected; a typed one leaves the caret on the character now in
  // its place (on the one before when that is a soft hyphen); a selection record gives its
  // selection back.
  enum Kind { Delete, Type, Selection };
  struct Case {
    const char* name;
    Kind kind;
    const char* text;
    int32_t index;  // the deleted or typed character's; for Selection the first of two selected
    int32_t start;  // index of the handed-back selection's start and end in the line
    int32_t end;
    int32_t length;
    bool softHyphen;  // the text's character at index is a soft hyphen
  };
  const Case cases[] = {
      {"delete", Delete, "abc\n", 1, 1, 1, 1, false},
      {"type", Type, "ad\n", 1, 1, 1, 0, false},
      {"type before a soft hyphen", Type, "a-d\n", 1, 0, 0, 0, true},
      {"selection", Selection, "abc\n", 1, 1, 2, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZPTLine* l = placed(c.text);
    if (c.softHyphen) {
      ZPText* hyphen = zpVisualAsText(l->chars[c.index]);
      hyphen->textAttribs = zpDictCreate(doc);
      zpStyleSetInt(hyphen->textAttribs, "SoftHyphen", 1);
    }
    ASSERT_EQ(zpSelectUndoBegin(select, c.name), 0);
    if (c.kind == Delete) {
      ASSERT_EQ(zpTLSaveCharEdit(ZPTL_UNDO_DELETE, l, c.index, nullptr), 0);
      ASSERT_EQ(zpTLRemoveCharAt(l, c.index), 0);
    } else if (c.kind == Type) {
      ASSERT_EQ(zpTLInsertVisual(l, c.index, &ch('x')->header), 0);
      ASSERT_EQ(zpTLSaveCharEdit(ZPTL_UNDO_INSERT, l, c.index, nullptr), 0);
    } else {
      ZPTLSelect s{l, zpVisualAsText(l->chars[c.index]), zpVisualAsText(l->chars[c.index + 1]), 2};
      ASSERT_EQ(zpTLSelectSaveUndo(&s), 0);
    }
    zpSelectUndoEndMark(select);
    ZPUndoInfo* info = zpSelectUndo(select);
    ASSERT_NE(info, nullptr) << dvkErrorGetMessage();
    std::string want = c.text;
    EXPECT_EQ(text(l), std::u16string(want.begin(), want.end()));
    EXPECT_EQ(info->textSelection.line, l);
    EXPECT_EQ(info->textSelection.start, zpVisualAsText(l->chars[c.start]));
    EXPECT_EQ(info->textSelection.end, zpVisualAsText(l->chars[c.end]));
    EXPECT_EQ(info->textSelection.length, c.length);
    EXPECT_EQ(info->textSelected, c.kind == Selection);
    zpUndoInfoFree(info);
  }
}

TEST_F(GalleyUndo, ATurnedBoxJoinedToTheNextGetsItsQuadBack) {
  // Joining sets the upper box upright over both; its bounds alone would not bring the lean back.
  std::vector<ZPTLine*> c = placedChain({"ab\n", "cd\n"});
  ZPTextGalley* g1 = box({c[0]});
  ZPTextGalley* g2 = box({c[1]});
  g1->nextGalley = g2;
  page->galleys = g1;
  const ZPRect upper{.top = 220, .left = 100, .bottom = 190, .right = 300};
  const ZPRect lower{.top = 190, .left = 100, .bottom = 160, .right = 300};
  ASSERT_EQ(zpGalleySetBounds(g2, &lower), 0);
  ZPQuad turned;
  dvkRectToQuad(&turned, &upper);
  zpQuadRotate(&turned, 10, 200, 205);
  zpGalleySetQuad(g1, &turned);
  recordChangeUndo([] { return 0; }, [&] { ASSERT_EQ(zpGalleyMergeNext(c[0]), 0); });
  EXPECT_EQ(c[1]->galley, g2);
  const ZPQuad& now = g1->group.header.quad;
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(now.pt[i].x, turned.pt[i].x, 0.01) << i;
    EXPECT_NEAR(now.pt[i].y, turned.pt[i].y, 0.01) << i;
  }
}

TEST_F(GalleyUndo, SnapshotPutsItsCharactersBackAndAlignsTheLinesInTheirBox) {
  // When the snapshot was taken b stood apart from a (as on a page opened for editing, where text
  // stands where the page drew it) and the text at the box's top; then a reflow (which records
  // nothing) moved the lines down. Undo puts b back where it stood, not where a layout would put
  // it, and the text where the box's alignment wants it, as a reflow would.
  for (int code : {'T', 'B'}) {
    SCOPED_TRACE(char(code));
    std::vector<ZPTLine*> c = placedChain({"ab", "cd\n"});
    ZPTextGalley* g = box(c);
    const ZPRect bounds{.top = 220, .left = 100, .bottom = 100, .right = 300};
    ASSERT_EQ(zpGalleySetBounds(g, &bounds), 0);
    g->vAlign = uint8_t(code);
    zpTLMeasureLine(c[1]);
    const float descent = c[1]->baseline - c[1]->box.bottom;
    const float want = code == 'T' ? c[1]->baseline : bounds.bottom + descent;
    ZPText* a = zpVisualAsText(c[0]->chars[0]);
    ZPText* b = zpVisualAsText(c[0]->chars[1]);
    b->matrix.e = 150;
    recordChangeUndo([&] { return zpTLSaveChainSnapShotsForced(c[0]); }, [&] { zpTLShiftLines(c[0], -30); });
    EXPECT_EQ(chainText(c[0]).substr(0, 7), u"ab|cd\n|");  // the box's empty filler lines follow
    // Lines that alignment moves have their characters placed again from the first.
    if (code == 'T') {
      EXPECT_FLOAT_EQ(b->matrix.e, 150);
    }
    EXPECT_FLOAT_EQ(b->matrix.f, a->matrix.f);
    EXPECT_NEAR(c[1]->baseline, want, 0.5);
    EXPECT_NEAR(zpVisualAsText(c[1]->chars[0])->matrix.f, want, 0.5);
  }
}

TEST_F(GalleyUndo, ADeletedCharacterComesBackInItsPlaceOnATurnedPage) {
  // A line's start is kept in page space, turned with the page already: on a page turned a quarter
  // the line runs up the page from it. No box, so no reflow moves the character afterwards.
  for (int rotate : {0, 90}) {
    for (int32_t index : {0, 2}) {
      SCOPED_TRACE(testing::Message() << "rotate " << rotate << " index " << index);
      ASSERT_EQ(zpPageSetRotation(page, rotate), 0);
      ZPTLine* l = line("abcd");
      l->start = rotate ? ZPPoint{30, 150} : ZPPoint{100, 200};
      l->baseline = rotate ? 270 : 200;
      for (int32_t i = 0; i < l->count; i++) {
        ZPText* t = zpVisualAsText(l->chars[i]);
        if (rotate) t->matrix = ZPMatrix{0, 10, -10, 0, 0, 0};
        zpPageAddVisual(page, l->chars[i]);
      }
      ZPPoint pen = l->start;
      zpTLPlaceChars(l, 0, l->count, &pen);
      ZPText* gone = zpVisualAsText(l->chars[index]);
      const ZPMatrix before = gone->matrix;
      recordChangeUndo([&] { return zpTLSaveCharEdit(ZPTL_UNDO_DELETE, l, index, nullptr); },
                       [&] { ASSERT_EQ(zpTLRemoveCharAt(l, index), 0); });
      ASSERT_EQ(text(l), u"abcd");
      EXPECT_NEAR(gone->matrix.e, before.e, 0.01);
      EXPECT_NEAR(gone->matrix.f, before.f, 0.01);
    }
  }
}
