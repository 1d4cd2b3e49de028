#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "content/content_testutil.h"
#include "content/zpvisual.h"
#include "document/zpdoc_pagemap.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "text/zptlchars.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "text/test_zptline_fixture.h"
#include "text/zpstyle.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_store.h"
#include "tool_testutil.h"
#include "text/zpdoclayout.h"

namespace {

// Boxes built by hand: each box's lines are made from texts ('\n' a paragraph mark) and run on
// from the given line, so that several boxes make one chain.
class GalleyStoreTest : public TextLineTest {
 protected:
  ZPTextGalley* box(const std::vector<std::string>& texts, ZPTLine* after = nullptr, ZPPage* on = nullptr) {
    auto* g = reinterpret_cast<ZPTextGalley*>(zpVisualCreate(page->visPool, ZPVISUAL_TEXT_GALLEY, nullptr));
    EXPECT_NE(g, nullptr);
    g->group.kind = ZPGROUP_TEXT;
    g->vAlign = 'T';
    g->galleyId = static_cast<uint32_t>(zpDocNewGalleyId(doc));
    ZPRect r{200, 10, 100, 150};
    g->group.header.bbox = r;
    dvkRectToQuad(&g->group.header.quad, &r);
    ZPTLine* prev = after;
    for (const std::string& t : texts) {
      prev = line(t, prev, g);
      if (on) prev->page = on;
      if (!g->firstLine) g->firstLine = prev;
      for (int32_t i = 0; i < prev->count; i++) zpGroupAppendChild(&g->group.header, prev->chars[i]);
    }
    if (!on || on == page) {
      zpPageAddVisual(page, &g->group.header);
      g->nextGalley = page->galleys;
      page->galleys = g;
    }
    return g;
  }

  static ZPTLine* lastLine(ZPTextGalley* g) { return zpGroupGetEndLine(g); }

  // What zpGalleyWriteAttribs writes for the box.
  std::string attribsText(ZPTextGalley* g, ZPPage* on) {
    char* text = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&text, &size);
    EXPECT_EQ(zpGalleyWriteAttribs(file, on, g), 0) << dvkErrorGetMessage();
    fclose(file);
    std::string out(text, size);
    free(text);
    return out;
  }

  int32_t id(ZPTextGalley* g) { return static_cast<int32_t>(g->galleyId); }
  bool has(ZPTextGalley* g, const char* key) { return zpDictProbe(g->attribs, key) != nullptr; }
  int32_t num(ZPTextGalley* g, const char* key) { return zpStyleGetInt(g->attribs, key); }

  std::vector<int64_t> gids(ZPPage* p) {
    std::vector<int64_t> out;
    ZPObj* a = p->dict ? zpDictProbe(p->dict, "GIDArray") : nullptr;
    if (!a || a->kind != ZPOBJ_ARRAY) return out;
    for (int32_t i = 0; i < zpArrayGetCount(a->payload.array); i++) out.push_back(zpArrayGet(a->payload.array, i)->payload.i);
    return out;
  }
};

// A story in three boxes, two on the first page and one on the second: each box's dict names its
// neighbours, with the page only where it differs, and how the box's text ends where it runs on.
TEST_F(GalleyStoreTest, ChainOfThreeBoxesStoresItsLinks) {
  ZPPage* second = zpPageCreate(doc);
  ASSERT_NE(second, nullptr);
  page->index = 0;
  second->index = 1;
  ZPTextGalley* a = box({"ab", "cd"});
  ZPTextGalley* b = box({"ef", "gh\n"}, lastLine(a));
  ZPTextGalley* c = box({"ij"}, lastLine(b), second);

  const std::string line = attribsText(a, page);
  EXPECT_TRUE(std::regex_match(line, std::regex("/DravikObject <<[\\s\\S]*>> DP\\n"))) << line;
  attribsText(b, page);
  attribsText(c, second);

  EXPECT_EQ(num(a, "NextID"), id(b));
  EXPECT_FALSE(has(a, "NextPg"));
  EXPECT_FALSE(has(a, "PrevID"));
  EXPECT_EQ(zpStyleGetName(a->attribs, "LastLine")->text, std::string("LineWrap"));
  EXPECT_EQ(zpArrayGetCount(zpDictProbe(a->attribs, "Quad")->payload.array), 8);

  EXPECT_EQ(num(b, "PrevID"), id(a));
  EXPECT_FALSE(has(b, "PrevPg"));
  EXPECT_EQ(num(b, "NextID"), id(c));
  EXPECT_EQ(zpStyleGetIntDef(b->attribs, "NextPg", -1), 1);
  EXPECT_EQ(zpStyleGetName(b->attribs, "LastLine")->text, std::string("ParaBreak"));

  EXPECT_EQ(num(c, "PrevID"), id(b));
  EXPECT_EQ(zpStyleGetIntDef(c->attribs, "PrevPg", -1), 0);
  EXPECT_FALSE(has(c, "NextID"));
  EXPECT_FALSE(has(c, "NextPg"));

  // A link that is gone is taken out of the dict when the box is written again.
  lastLine(a)->next = nullptr;
  attribsText(a, page);
  EXPECT_FALSE(has(a, "NextID"));
  lastLine(a)->next = b->firstLine;
  zpPageRelease(second);
}

// Relinking the page just built links the chains its boxes' ids name, from and into the loaded
// pages that list those ids, and leaves what waits on every other page (here a box naming itself)
// for the build of that page.
TEST_F(GalleyStoreTest, RelinkingAPageTakesOnlyThePagesItsLinksName) {
  zpDocSetStructureValid(doc, 1);
  page->galleysBuilt = 1;
  ZPPage* second = zpPageCreate(doc);
  ZPPage* third = zpPageCreate(doc);
  ASSERT_TRUE(second && third);
  ASSERT_EQ(zpDocAppendPageRef(doc, second), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpDocAppendPageRef(doc, third), 0) << dvkErrorGetMessage();
  page->index = 0;
  second->index = 1;
  third->index = 2;
  auto onPage = [](ZPTextGalley* g, ZPPage* p) {
    g->nextGalley = p->galleys;
    p->galleys = g;
  };
  auto listIds = [&](ZPPage* p, std::vector<int32_t> ids) {
    ZPArray* array = zpArrayCreate(doc, 0);
    ASSERT_NE(array, nullptr);
    for (int32_t i : ids) {
      ZPObj item;
      ASSERT_EQ(zpArrayAppend(array, zpObjSetInt(i, &item)), 0);
    }
    ASSERT_EQ(zpDictPutArray(p->dict, "GIDArray", array), 0);
  };
  ZPTextGalley* a = box({"ab "});
  ZPTextGalley* self = box({"x"}, nullptr, second);
  ZPTextGalley* c = box({"cd"}, nullptr, third);
  onPage(self, second);
  onPage(c, third);
  ASSERT_NO_FATAL_FAILURE(listIds(page, {id(a)}));
  ASSERT_NO_FATAL_FAILURE(listIds(second, {id(self)}));
  ASSERT_NO_FATAL_FAILURE(listIds(third, {id(c)}));
  a->nextId = id(c);
  c->prevId = id(a);
  self->nextId = id(self);

  ASSERT_EQ(zpPageRelinkGalleys(third), 0) << dvkErrorGetMessage();
  EXPECT_EQ(lastLine(a)->next, c->firstLine) << "the box before, on the first page, runs on into the third";
  EXPECT_EQ(a->nextId, 0);
  EXPECT_EQ(self->nextId, id(self)) << "the second page's box is not the built page's business";
  // Building the second page refuses its box as the whole document's relinking does.
  EXPECT_EQ(zpPageRelinkGalleys(second), DVK_ERR_INVALID_DATA);
  EXPECT_EQ(self->nextId, 0);
  EXPECT_EQ(self->firstLine->next, nullptr);
  // An id no page lists is looked for on every loaded page.
  ZPTextGalley* unlisted = box({"ef"}, nullptr, second);
  onPage(unlisted, second);
  c->nextId = 0;
  lastLine(a)->next = nullptr;
  c->firstLine->prev = nullptr;
  a->nextId = id(unlisted);
  ASSERT_EQ(zpPageRelinkGalleys(page), 0) << dvkErrorGetMessage();
  EXPECT_EQ(lastLine(a)->next, unlisted->firstLine);
  // The other pages' boxes were made in the first page's pool, which goes first: they leave with it.
  second->galleys = nullptr;
  third->galleys = nullptr;
}

// The dict is written as PDF syntax: a string that holds delimiters reads back as it was.
TEST_F(GalleyStoreTest, StoredDictIsEscapedPdfSyntax) {
  ZPTextGalley* g = box({"ab"});
  ZPDict* dict = zpGalleyGetAttribs(&g->group.header);
  ASSERT_NE(dict, nullptr);
  ASSERT_EQ(zpDictSetString(dict, "Note", "a(b\\c)) %d"), 0);
  const std::string text = attribsText(g, page);
  ZPObj back = [&] {
    ZPObj out{};
    std::string operand = text.substr(text.find("<<"), text.rfind(">>") + 2 - text.find("<<"));
    EXPECT_EQ(zpDocEvalString(doc, doc->file.parseContext, &out, operand.c_str(), ZPOBJ_DICT), 0) << operand;
    return out;
  }();
  ASSERT_EQ(back.kind, ZPOBJ_DICT);
  ZPObj* value = zpDictProbe(back.payload.dict, "Note");
  ASSERT_NE(value, nullptr);
  size_t length = 0;
  char* bytes = zpObjGetString(value, &length);
  EXPECT_EQ(std::string(bytes, length), "a(b\\c)) %d");
}

// A box holding only a paragraph mark writes no visual: the page end writes it once, its id stored
// negated, and the next edit restores it as an empty box.
TEST_F(GalleyStoreTest, EmptyBoxIsWrittenNegatedAndRestored) {
  ZPTextGalley* text = box({"ab"});
  ZPTextGalley* empty = box({"\n"});
  page->galleysBuilt = 1;
  const std::string content = written(zpPageGetVisList(page, &status));
  EXPECT_EQ(count(content, "/DravikObject"), 2) << content;
  EXPECT_LT(content.find("/ID " + std::to_string(id(text))), content.find("/ID " + std::to_string(id(empty))));
  EXPECT_EQ(gids(page), (std::vector<int64_t>{id(text), -id(empty)}));

  // Writing again gives the same marks and ids, not more.
  EXPECT_EQ(written(zpPageGetVisList(page, &status)), content);
  EXPECT_EQ(gids(page), (std::vector<int64_t>{id(text), -id(empty)}));

  // At the next edit the stored empty box comes back from its dict.
  page->galleys = text;
  text->nextGalley = nullptr;
  zpDocSetStructureValid(doc, 1);
  zpPageSetStructureValid(page, 1);
  dvkErrorClear();
  int32_t made = zpPageRestoreEmptyGalleys(page);
  if (made == 0 && dvkErrorGetCode() == DVK_ERR_NOT_IN_VERSION) GTEST_SKIP() << dvkErrorGetMessage();
  ASSERT_EQ(made, 1) << dvkErrorGetMessage();
  ASSERT_NE(page->galleys, text);
  EXPECT_EQ(page->galleys->galleyId, empty->galleyId);
  keep(page->galleys->firstLine);
  EXPECT_EQ(zpPageRestoreEmptyGalleys(page), 0) << "a box that is there is not made twice";

  // Stale layout data restores nothing.
  page->galleys = text;
  zpDocSetStructureValid(doc, 0);
  EXPECT_EQ(zpPageRestoreEmptyGalleys(page), 0);
}

// A form's content goes through the same writer, also in the middle of its page's write: it
// neither writes the page's empty boxes nor touches the page's ids.
TEST_F(GalleyStoreTest, FormContentLeavesThePagesIdsAlone) {
  ZPTextGalley* text = box({"ab"});
  ZPTextGalley* empty = box({"\n"});
  page->galleysBuilt = 1;
  written(zpPageGetVisList(page, &status));
  const std::vector<int64_t> ids = gids(page);
  ASSERT_EQ(ids, (std::vector<int64_t>{id(text), -id(empty)}));
  const std::string path = dir.file("form.txt");
  ZPDict* formDict = zpDictCreate(doc);
  ASSERT_EQ(zpPageStreamWrite(page, text->group.firstChild, nullptr, path.c_str(), nullptr, formDict), 0)
      << dvkErrorGetMessage();
  EXPECT_EQ(readFile(path).find("/ID " + std::to_string(id(empty))), std::string::npos) << readFile(path);
  EXPECT_EQ(gids(page), ids);
}

// Relinking by id joins a stored chain; an id that links a box to itself or back into its own
// chain is refused with an error, and the boxes stay as they were.
TEST_F(GalleyStoreTest, RelinkingJoinsChainsAndRefusesCycles) {
  zpDocSetStructureValid(doc, 1);
  page->galleysBuilt = 1;
  ZPTextGalley* a = box({"ab "});
  ZPTextGalley* b = box({"cd"});
  a->nextId = id(b);
  ASSERT_NE(a->attribs = zpGalleyGetAttribs(&a->group.header), nullptr);
  ASSERT_EQ(zpDictPutName(a->attribs, "LastLine", "LineWrap"), 0);
  // Spacing a justification gave the characters goes; a paragraph that is not justified shows its
  // characters' own spacing again.
  ZPText* spaced = zpVisualAsText(b->firstLine->chars[0]);
  spaced->charSpacing = 3;
  spaced->ownCharSpacing = 0.5f;
  spaced->wordSpacing = 2;
  spaced->ownWordSpacing = 0.25f;
  ASSERT_EQ(zpDocRelinkGalleys(doc), 0) << dvkErrorGetMessage();
  EXPECT_FLOAT_EQ(spaced->charSpacing, 0.5f);
  EXPECT_FLOAT_EQ(spaced->wordSpacing, 0.25f);
  EXPECT_EQ(a->firstLine->next, b->firstLine);
  EXPECT_EQ(b->firstLine->prev, a->firstLine);
  EXPECT_EQ(a->nextId, 0);
  EXPECT_EQ(a->firstLine->count, 2) << "the wrap's space is dropped";

  // A box naming itself, and the last box of a chain naming the chain's first box.
  ZPTextGalley* self = box({"x"});
  self->nextId = id(self);
  b->nextId = -id(a);
  dvkErrorClear();
  EXPECT_EQ(zpDocRelinkGalleys(doc), DVK_ERR_INVALID_DATA);
  EXPECT_EQ(self->firstLine->next, nullptr);
  EXPECT_EQ(self->firstLine->prev, nullptr);
  EXPECT_EQ(b->firstLine->next, nullptr);
  EXPECT_EQ(a->firstLine->prev, nullptr);
  EXPECT_EQ(self->nextId, 0);
  EXPECT_EQ(b->nextId, 0);
  // Nothing is left to refuse the next time.
  EXPECT_EQ(zpDocRelinkGalleys(doc), 0);
}

TEST_F(GalleyStoreTest, LastLineKindIsApplied) {
  ZPTLine* wrap = line("ab ");
  ASSERT_EQ(zpGalleyApplyLastLine(wrap, "LineWrap"), 0);
  EXPECT_EQ(text(wrap), u"ab");
  // A wrap whose box the build closed with a mark keeps the words apart: the mark becomes a blank.
  ZPTLine* closedWrap = line("ab\n");
  ASSERT_EQ(zpGalleyApplyLastLine(closedWrap, "LineWrap"), 0) << dvkErrorGetMessage();
  ASSERT_EQ(closedWrap->count, 3);
  EXPECT_EQ(zpTLGetUnichar(closedWrap, 2), ZPTL_BLANK);
  EXPECT_FALSE(zpTLIsParaEnd(closedWrap));
  ZPTLine* brk = line("ab\n");
  ASSERT_EQ(zpGalleyApplyLastLine(brk, "LineBreak"), 0) << dvkErrorGetMessage();
  EXPECT_EQ(brk->count, 3);
  EXPECT_TRUE(zpTLEndsWithLineBreak(brk));
  ZPTLine* para = line("ab\n");
  ASSERT_EQ(zpGalleyApplyLastLine(para, "ParaBreak"), 0);
  EXPECT_TRUE(zpTLIsParaEnd(para));
}

// A paragraph mark at a box end stays where a new sentence starts in the next box or where two
// letters meet, and goes where the sentence runs on.
TEST_F(GalleyStoreTest, TidyingKeepsSentenceBreaksAndRemovesRunOns) {
  struct Case {
    const char* before;
    const char* after;
    bool kept;
  } cases[] = {
      {"It ends.\n", "The next", true},
      {"word\n", "Next", true},
      {"first,\n", "then more", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    ZPTextGalley* a = box({c.before});
    box({c.after}, lastLine(a));
    int32_t deleted = zpTLGalleyTidyParaBreaks(a);
    EXPECT_EQ(deleted, c.kept ? 0 : 1) << dvkErrorGetMessage();
    EXPECT_EQ(zpTLIsParaEnd(a->firstLine) != 0, c.kept);
    EXPECT_EQ(a->tidyCount, 1);
    EXPECT_EQ(zpTLGalleyTidyParaBreaks(a), 0) << "tidied once only";
  }
  // A box that does not run on into another has nothing to tidy.
  ZPTextGalley* alone = box({"first,\n"});
  EXPECT_EQ(zpTLGalleyTidyParaBreaks(alone), 0);
  EXPECT_EQ(alone->tidyCount, 0);
}

TEST(GalleyStoreText, SentenceBoundaries) {
  ScopedGlobal global;
  EXPECT_EQ(zpTLCouldBeSentenceBreak(u"It ends. The next", 9), 1);
  EXPECT_EQ(zpTLCouldBeSentenceBreak(u"first, then more", 7), 0);
  EXPECT_EQ(zpTLCouldBeSentenceBreak(nullptr, 0), 1);
  EXPECT_EQ(zpTLCouldBeSentenceBreak(u"ab", 7), 1) << "an index outside the text keeps the break";
}

// Lines compared with the box's first line: centred ones make a column box, equal edges a full
// box, a ragged edge a left-aligned one.
TEST_F(GalleyStoreTest, ColumnAlignmentFromLineEdges) {
  auto shape = [&](ZPTextGalley* g, std::vector<std::pair<float, float>> edges) {
    ZPTLine* l = g->firstLine;
    for (auto [left, right] : edges) {
      ZPRect r{20, left, 10, right};
      dvkRectToQuad(&l->quad, &r);
      l = l->next;
    }
  };
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> edges;
    uint8_t align;
  } cases[] = {
      {"centred", {{10, 110}, {30, 90}, {20, 100}}, 'C'},
      {"full", {{10, 110}, {10.2f, 110.2f}, {10, 110}}, 'F'},
      {"ragged", {{10, 110}, {10, 60}, {10, 100}}, 'L'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZPTextGalley* g = box({"ab", "cd", "ef"});
    shape(g, c.edges);
    EXPECT_EQ(zpGalleyDetectColumnAlign(g), c.align);
  }
  ZPTextGalley* one = box({"ab"});
  EXPECT_EQ(zpGalleyDetectColumnAlign(one), 'L');

  // Boxes restored from stored attributes are left as they are.
  ZPTextGalley* column = box({"ab\n", "cd\n"});
  for (ZPTextGalley* g = page->galleys; g; g = g->nextGalley) g->restored = 1;
  EXPECT_EQ(zpPageDetectGalleyColumns(page), 0);
  column->restored = 0;
  dvkErrorClear();
  EXPECT_EQ(zpPageDetectGalleyColumns(page), 0) << dvkErrorGetMessage();

  ASSERT_EQ(zpGalleyMakeColumn(column), 0) << dvkErrorGetMessage();
  EXPECT_NE(zpGalleyGetAttrInt(column, "GalleyColumn"), 0);
  for (ZPTLine* l = column->firstLine; l && l->galley == column; l = l->next) EXPECT_EQ(zpTLGetParaAlign(l), 'C');
}

TEST_F(GalleyStoreTest, FitStatesAtEditStart) {
  ZPTextGalley* alone = box({"ab"});
  ZPTextGalley* a = box({"cd"});
  ZPTextGalley* b = box({"ef"}, lastLine(a));
  for (ZPTLine* l : {alone->firstLine, a->firstLine, b->firstLine}) l->fitState = 7;
  ASSERT_EQ(zpPageInitGalleyFitStates(page), 0);
  EXPECT_EQ(alone->firstLine->fitState, 1);
  EXPECT_EQ(a->firstLine->fitState, 0);
  EXPECT_EQ(b->firstLine->fitState, 0);
  uint8_t was = zpSetNoInitialFit(1);
  ASSERT_EQ(zpTLInitChainFitStates(alone->firstLine), 0);
  EXPECT_EQ(alone->firstLine->fitState, 0);
  zpSetNoInitialFit(was);
}

// Saved through the real writer: a valid file whose page content holds the boxes' dicts and whose
// page dictionary lists their ids; opened again, the dicts are registered with their links.
TEST_F(GalleyStoreTest, SavedFileKeepsTheStoredBoxes) {
  ZPTextGalley* a = box({"ab"});
  ZPTextGalley* b = box({"cd\n"}, lastLine(a));
  const int32_t ida = id(a), idb = id(b);
  page->galleysBuilt = 1;
  zpPageSetEdited(page);
  const std::string out = dir.file("saved.pdf");
  // The layout stamp goes with the application's Info entries.
  const int32_t pallex = zpSetAddPallexInfo(1);
  const int saved = zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0);
  zpSetAddPallexInfo(pallex);
  ASSERT_EQ(saved, 0) << dvkErrorGetMessage();
  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  const std::string qdf = runStdout("qpdf --qdf --object-streams=disable " + q(out) + " -").out;
  EXPECT_EQ(count(qdf, "/DravikObject"), 2);
  EXPECT_TRUE(std::regex_search(qdf, std::regex("/GIDArray \\[\\s*" + std::to_string(ida) + "\\s+" +
                                                std::to_string(idb) + "\\s*\\]")))
      << qdf.substr(0, 2000);

  for (ZPTLine* l : made) zpTLClearGalleyLines(l);
  made.clear();
  close();
  doc = zpDocOpen(out.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(zpDocStructureIsValid(doc)) << "the save wrote a current layout stamp";
  page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  zpPageGetVisList(page, &status);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  ZPDict* first = zpDocGetGalleyDict(doc, ida);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(zpStyleGetInt(first, "NextID"), idb);
  ASSERT_NE(zpDocGetGalleyDict(doc, idb), nullptr);
  EXPECT_EQ(zpStyleGetInt(zpDocGetGalleyDict(doc, idb), "PrevID"), ida);
}

// Layout data in a file is used only when the private modification date is the document's; hostile
// dicts (a box naming itself next, a Parent cycle, a quad of 10,000 numbers) end in a clean error.
class StoredGalleyFileTest : public ContentFileTest {
 protected:
  std::string file(const std::string& infoDate) {
    std::string quad;
    for (int i = 0; i < 10000; i++) quad += "1 ";
    const std::string content =
        "/DravikObject << /Type /Galley /ID 5 /NextID 5 /BBox [10 10 100 100] >> DP\n"
        "/DravikObject << /Type /Galley /ID 6 /Parent 6 0 R /Quad [" + quad + "] >> DP\n"
        "/DravikObject << /Type /Galley /ID 7 /NextID -7 /VAlign /Bottom >> DP\n";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /Pallex << /ModDate (D:20260101120000Z) >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> /Contents 4 0 R"
        " /GIDArray [-5 -6 -7 -7 0 -2147483648] >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /ModDate (D:" + infoDate + ") >>",
        "<< /Type /Galley /Parent 6 0 R >>"};
    const std::string path = dir.file("stored-" + infoDate + ".pdf");
    writeFile(path, makePdf(objects, "", "1 0 R", "%PDF-1.6\n", "/Info 5 0 R"));
    return path;
  }

  void open(const std::string& path) {
    close();
    ensureStopOperators();
    doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    page = zpDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr) << dvkErrorGetMessage();
    zpPageGetVisList(page, &status);
  }

  int marks() {
    int n = 0;
    for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = v->next) n += zpMarkIsStoredGalley(v);
    return n;
  }
};

TEST_F(StoredGalleyFileTest, StoredDictsAreTrustedOnlyWithTheDocumentsDate) {
  ASSERT_NO_FATAL_FAILURE(open(file("20260101120000Z")));
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  ASSERT_TRUE(zpDocStructureIsValid(doc));
  for (int32_t id : {5, 6, 7}) EXPECT_NE(zpDocGetGalleyDict(doc, id), nullptr) << id;
  EXPECT_EQ(marks(), 3) << "the marks stay until the boxes are built";
  for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = v->next)
    if (zpMarkIsStoredGalley(v)) {
      EXPECT_EQ(zpDictProbe(reinterpret_cast<ZPMarkVisual*>(v)->properties.payload.dict, "Pg"), nullptr)
          << "a mark is written back as it was read";
    }

  // The stored empty boxes come back; a hostile id list makes each box once.
  page->galleysBuilt = 1;
  EXPECT_EQ(zpPageRestoreEmptyGalleys(page), 3) << dvkErrorGetMessage();
  for (ZPTextGalley* g = page->galleys; g; g = g->nextGalley) EXPECT_TRUE(std::isfinite(g->group.header.bbox.left));
  // Box 5 names itself, box 7 itself negated: both refused, nothing linked.
  dvkErrorClear();
  EXPECT_EQ(zpDocRelinkGalleys(doc), DVK_ERR_INVALID_DATA);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("cycle"), std::string::npos) << dvkErrorGetMessage();
  for (ZPTextGalley* g = page->galleys; g; g = g->nextGalley) {
    EXPECT_EQ(g->firstLine->prev, nullptr);
    EXPECT_EQ(zpGroupGetEndLine(g)->next, nullptr);
    EXPECT_EQ(g->nextId, 0);
  }

  // After a change the file's date is not the layout data's: nothing stored is used.
  ASSERT_NO_FATAL_FAILURE(open(file("20260202120000Z")));
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  EXPECT_FALSE(zpDocStructureIsValid(doc));
  for (int32_t id : {5, 6, 7}) EXPECT_EQ(zpDocGetGalleyDict(doc, id), nullptr) << id;
  EXPECT_EQ(marks(), 0);
  page->galleysBuilt = 1;
  EXPECT_EQ(zpPageRestoreEmptyGalleys(page), 0);
}

}  // namespace
