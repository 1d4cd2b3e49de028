// The outline tree: appending, moving, deleting and renaming bookmarks keep First, Last, Next,
// Prev, Parent and Count consistent (checked after every step and again after a save), titles are
// written as PDF text strings, finding by title, appending another document's outline, and
// outlines that loop or lie about themselves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "annots/viewdest.h"
#include "annots/zpbookmarks.h"
#include "document/zpdoc.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpserialise.h"
#include "pdf/zpstring.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "tool_testutil.h"

namespace {

// The strings become objects 1, 2, 3 and so on in order, which is what references such as 2 0 R
// count on. The catalog has no Outlines entry, so a test that opens these pages starts without an
// outline. The pages are numbered 0 to 2 in the bookmark calls.
const std::vector<std::string> kThreePages = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 612 792] >>",
    "<< /Type /Page /Parent 2 0 R >>",
    "<< /Type /Page /Parent 2 0 R >>",
    "<< /Type /Page /Parent 2 0 R >>",
};

// The order is top, left, bottom, right: 700 is the top and 72 the left edge.
const ZPRect kBox{700, 72, 0, 612};

// An item whose title can't be read gives "?", so a broken title shows up in a comparison instead
// of ending the test. Both the 16-bit title and its UTF-8 copy are allocated for the caller and
// freed here.
std::string utf8Title(const ZPObj* item) {
  ichar* title = zpBookmarkGetiTitle(item);
  char* utf8 = title ? istrtoUTF8Alloc(title) : nullptr;
  std::string out = utf8 ? utf8 : "?";
  free(title);
  free(utf8);
  return out;
}

// The results are compared by pointer in shape, which relies on two references to one object
// giving the same ZPDict.
ZPDict* dictAt(ZPDict* dict, const char* key) { return zpDictProbeDict(dict, key); }

// The outline as "A[B C] D", after checking that its links agree: every item once, Parent the
// item it hangs from, Prev and Next mirrors, First and Last the ends of the children, Count the
// number of descendants (all items for the root, nothing required of an item without children).
// A disagreement gives "BAD: why".
std::string shape(ZPDoc* doc) {
  ZPDict* root = zpDictProbeDict(zpDocGetCatalog(doc), "Outlines");
  if (!root) return "(none)";
  // One set serves all levels, so an item reached a second time is reported whether it hangs under
  // the same parent or another one.
  std::set<ZPDict*> seen;
  std::string bad;
  // Walks the children of one parent and calls itself for each item's own children. The text is
  // the return value, and the number of descendants goes out through count. The first disagreement
  // found at any depth is kept in bad, which ends the loops of all levels above it.
  std::function<std::string(ZPDict*, int*)> children = [&](ZPDict* parent, int* count) {
    std::string out;
    *count = 0;
    ZPDict* prev = nullptr;
    for (ZPDict* item = dictAt(parent, "First"); item && bad.empty(); item = dictAt(item, "Next")) {
      ZPObj value;
      // utf8Title wants a ZPObj, so the dictionary is wrapped in one on the stack for the length
      // of the call.
      std::string title = utf8Title(zpObjSetDict(item, &value));
      if (!seen.insert(item).second) {
        bad = "loop at " + title;
      } else if (dictAt(item, "Parent") != parent) {
        bad = "Parent of " + title;
      } else if (dictAt(item, "Prev") != prev) {
        bad = "Prev of " + title;
      }
      // Leaving before the descent matters: going into the children of an item already seen could
      // recurse without end.
      if (!bad.empty()) break;
      int below = 0;
      std::string kids = children(item, &below);
      ZPObj* c = zpDictProbe(item, "Count");
      // Only a positive Count equal to the descendants passes, so a closed item with children,
      // whose Count is negative, is reported too. In "1[2[3]]" item 2 needs 1 and item 1 needs 2.
      if (below && (!c || c->kind != ZPOBJ_INT || c->payload.i != below)) bad = "Count of " + title;
      out += (out.empty() ? "" : " ") + title + (kids.empty() ? "" : "[" + kids + "]");
      *count += below + 1;
      prev = item;
    }
    // After the loop prev is the last child, or null when there was none, so a parent without
    // children must not have a Last either. If the walk broke off, prev is not the end and the
    // check is skipped.
    if (bad.empty() && dictAt(parent, "Last") != prev) bad = "Last of a parent";
    return out;
  };
  int total = 0;
  std::string out = children(root, &total);
  ZPObj* c = zpDictProbe(root, "Count");
  if (bad.empty() && (!c || c->kind != ZPOBJ_INT || c->payload.i != total)) bad = "root Count";
  return bad.empty() ? out : "BAD: " + bad;
}

// Edits run on doc, the current document, while docs holds every document opened by the helpers.
// They stay open until the test ends, so items of an earlier document can still be read after
// another is opened or doc is replaced.
class Bookmarks : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  std::vector<ZPDoc*> docs;
  ZPDoc* doc = nullptr;

  void SetUp() override { ASSERT_EQ(zpd.status, 0); }
  // Documents are closed here because the members, among them the library scopes and the temporary
  // directory, are destroyed only after TearDown.
  void TearDown() override {
    for (ZPDoc* d : docs) zpDocClose(d);
  }

  // Only the first document opened becomes doc; a later one is just returned, unless the test sets
  // doc to null first. The file name matters where outlines are appended, since it appears in the
  // title of the new item.
  ZPDoc* open(const std::vector<std::string>& objects, const std::string& name = "in.pdf") {
    std::string path = dir.file(name);
    writeFile(path, makePdf(objects));
    ZPDoc* d = zpDocOpen(path.c_str());
    EXPECT_NE(d, nullptr) << dvkErrorGetMessage();
    if (d) docs.push_back(d);
    if (!doc) doc = d;
    return d;
  }
  // Saves and opens the saved file in place of doc.
  void reopen() {
    // The number of open documents makes the name new for each save, so the file never overwrites
    // one that a document in docs was opened from.
    std::string path = dir.file("saved" + std::to_string(docs.size()) + ".pdf");
    ASSERT_EQ(zpSerialise(path.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    // The outside check runs only on machines that have qpdf; without it the reopening below is
    // the test of the file.
    if (have("qpdf")) {
      EXPECT_EQ(run("qpdf --check " + q(path)).status, 0);
    }
    doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    docs.push_back(doc);
  }
  // Appends at the end of the top level, with a destination on the 0-based page. The 16-bit text
  // is freed right after the call, so the bookmark has to hold its own copy of the title.
  ZPObj* append(const char* title, int32_t page = 0) {
    ichar* text = utf8toistrAlloc(title);
    const ZPRect rect{700, 72, 0, 612};
    ZPObj* item = zpBookmarkAppend(doc, text, page, &rect, 0);
    free(text);
    EXPECT_NE(item, nullptr) << dvkErrorGetMessage();
    return item;
  }
  // The item of that title (the first found).
  ZPObj* item(const char* title) {
    // The array belongs to the caller but the items in it do not, so the first one stays usable
    // after the free. The search ignores case, and with several matches the first in outline order
    // is returned.
    int32_t n = 0;
    ZPObj** found = zpBookmarkFindByTitle(doc, title, &n);
    ZPObj* first = n > 0 ? found[0] : nullptr;
    free(found);
    EXPECT_NE(first, nullptr) << title;
    return first;
  }
};

TEST_F(Bookmarks, EditsKeepTheLinksAndCountsConsistent) {
  open(kThreePages);
  // A document without an outline gives an object of kind null here, not a null pointer, so its
  // kind can be read directly.
  EXPECT_EQ(zpDocGetOutlines(doc)->kind, ZPOBJ_NULL);
  append("1");
  append("2", 1);
  append("3", 2);
  EXPECT_EQ(shape(doc), "1 2 3");
  ZPObj* root = zpDocGetOutlines(doc);
  EXPECT_EQ(zpBookmarkGetFirst(root)->payload.dict, item("1")->payload.dict);
  EXPECT_EQ(zpBookmarkGetLast(root)->payload.dict, item("3")->payload.dict);

  // The steps run in order on one document, each starting from the shape the one before left. The
  // last argument of zpBookmarkMove picks the place: 1 puts the item right after the target as its
  // sibling, 0 makes it the target's last child. So "2 3 1" with 2 moved into 1 gives "3 1[2]". A
  // null shape skips the comparison.
  struct Step {
    const char* what;
    std::function<int()> edit;
    const char* shape;
  } steps[] = {
      {"1 after 3", [&] { return zpBookmarkMove(doc, item("1"), item("3"), 1); }, "2 3 1"},
      {"2 into 1", [&] { return zpBookmarkMove(doc, item("2"), item("1"), 0); }, "3 1[2]"},
      {"3 into 2", [&] { return zpBookmarkMove(doc, item("3"), item("2"), 0); }, "1[2[3]]"},
      {"into its parent again: nothing", [&] { return zpBookmarkMove(doc, item("3"), item("2"), 0); }, "1[2[3]]"},
      {"3 after 1", [&] { return zpBookmarkMove(doc, item("3"), item("1"), 1); }, "1[2] 3"},
      {"a child appended", [&] { return zpBookmarkAddChild(doc, item("2"), nullptr) ? 0 : -1; }, nullptr},
      {"its title", [&] {
         // The child added by the step before gets its title only now, which is why that step
         // names no shape. The || gives 0 only when both calls return 0, and the counts are left
         // alone if setting the title fails.
         ZPObj* added = zpBookmarkGetFirst(item("2"));
         return zpBookmarkSetTitleDest(doc, added, u"4", &kBox, 2, 0) || zpBookmarkUpdateCounts(doc, zpDocGetOutlines(doc));
       }, "1[2[4]] 3"},
      {"2 after 3 takes 4 along", [&] { return zpBookmarkMove(doc, item("2"), item("3"), 1); }, "1 3 2[4]"},
      {"a middle item deleted", [&] { return zpBookmarkDelete(doc, item("3")); }, "1 2[4]"},
      {"a last child deleted", [&] { return zpBookmarkDelete(doc, item("4")); }, "1 2"},
      {"renamed", [&] { return zpBookmarkSetTitle(doc, item("2"), u"Zwei \u00fc"); }, "1 Zwei ü"},
      {"the first deleted", [&] { return zpBookmarkDelete(doc, item("1")); }, "Zwei ü"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // A failed edit ends the test, since the later steps look up items in the places this one
    // should have put them.
    ASSERT_EQ(step.edit(), 0) << dvkErrorGetMessage();
    if (step.shape) {
      EXPECT_EQ(shape(doc), step.shape);
    }
  }
  append("5", 2);
  zpBookmarkSetVisited(item("5"), 7);
  EXPECT_EQ(zpBookmarkGetVisited(item("5")), 7);
  EXPECT_TRUE(zpDocIsModified(doc));

  reopen();
  EXPECT_EQ(shape(doc), "Zwei ü 5");
  // The pane's mark is no number of the file.
  EXPECT_EQ(zpBookmarkGetVisited(item("5")), 0);
  // The key may be absent or hold a null object; either way no mark came through the save.
  ZPObj* visited = zpDictProbe(item("5")->payload.dict, "Visited");
  EXPECT_TRUE(!visited || visited->kind == ZPOBJ_NULL);
  ZPViewDest dest{};
  ASSERT_EQ(zpDocGetViewDest(doc, item("5")->payload.dict, &dest), 0);
  EXPECT_EQ(dest.page, 2);
  EXPECT_EQ(dest.fitKind, ZPVIEW_XYZ);
  // An XYZ destination holds only a left, a top and a zoom, so those two edges of append's
  // rectangle are the ones that can come back from the file.
  EXPECT_FLOAT_EQ(dest.rect.left, 72);
  EXPECT_FLOAT_EQ(dest.rect.top, 700);
}

TEST_F(Bookmarks, DeletingTheOnlyTopLevelItemRemovesTheOutline) {
  open(kThreePages);
  append("only");
  ZPObj* child = zpBookmarkAddChild(doc, item("only"), nullptr);
  ASSERT_NE(child, nullptr);
  // The child goes along with its parent. With no top-level item left, the catalog loses its
  // Outlines key altogether instead of keeping an empty root.
  ASSERT_EQ(zpBookmarkDelete(doc, item("only")), 0);
  EXPECT_EQ(zpDictProbe(zpDocGetCatalog(doc), "Outlines"), nullptr);
  EXPECT_EQ(zpDocGetOutlines(doc)->kind, ZPOBJ_NULL);
}

TEST_F(Bookmarks, AMoveIntoItselfIsRefusedAndChangesNothing) {
  open(kThreePages);
  append("a");
  append("b");
  ASSERT_EQ(zpBookmarkMove(doc, item("b"), item("a"), 0), 0);
  ASSERT_EQ(shape(doc), "a[b]");
  // Placing a under or beside its own child b would leave both hanging from each other and cut off
  // from the root. The same holds for an item placed after itself, so all three calls are refused
  // before a link is touched.
  EXPECT_EQ(zpBookmarkMove(doc, item("a"), item("b"), 0), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(zpBookmarkMove(doc, item("a"), item("b"), 1), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(zpBookmarkMove(doc, item("a"), item("a"), 1), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(shape(doc), "a[b]");
}

TEST_F(Bookmarks, AClosedItemThatGainsAChildIsWrittenOpen) {
  // Object 4 is the root, 5 "closed", 6 "inner" and 7 "loose". The Count of -1 marks item 5 as
  // closed with one descendant.
  open({"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>",
        "<< /Type /Outlines /First 5 0 R /Last 7 0 R /Count 2 >>",
        "<< /Title (closed) /Parent 4 0 R /Next 7 0 R /First 6 0 R /Last 6 0 R /Count -1 >>",
        "<< /Title (inner) /Parent 5 0 R >>", "<< /Title (loose) /Parent 4 0 R /Prev 5 0 R >>"});
  ASSERT_EQ(zpBookmarkMove(doc, item("loose"), item("closed"), 0), 0);
  // The shape also proves the root's Count, which goes from 2 to 3: an item that was hidden under
  // a closed parent now counts.
  EXPECT_EQ(shape(doc), "closed[inner loose]");
  EXPECT_EQ(zpObjGetInt(zpDictProbe(item("closed")->payload.dict, "Count")), 2);
  EXPECT_EQ(zpBookmarkCountSubtree(doc, item("closed"), 1), 2);  // its descendants
  // "closed" is the only top-level item left, so its chain is itself plus its two descendants.
  EXPECT_EQ(zpBookmarkCountSubtree(doc, item("closed"), 0), 3);  // its chain with them
}

TEST_F(Bookmarks, FindByTitleIgnoresCaseAndSkipsTheChildrenOfAFind) {
  open(kThreePages);
  append("Chapter 1");
  append("CHAPTER 1");
  append("Other");
  // This child matches as well, but it sits under the first find and is therefore left out: four
  // titles match and three are returned.
  ZPObj* inner = zpBookmarkAddChild(doc, item("Chapter 1"), nullptr);
  ASSERT_EQ(zpBookmarkSetTitle(doc, inner, u"chapter 1"), 0);
  ZPObj* deeper = zpBookmarkAddChild(doc, item("Other"), nullptr);
  ASSERT_EQ(zpBookmarkSetTitle(doc, deeper, u"Chapter 1"), 0);
  int32_t n = 0;
  ZPObj** found = zpBookmarkFindByTitle(doc, "chapter 1", &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(utf8Title(found[0]), "Chapter 1");
  EXPECT_EQ(utf8Title(found[1]), "CHAPTER 1");
  EXPECT_EQ(found[2]->payload.dict, deeper->payload.dict);
  free(found);
  // Finding nothing is not an error: the result is null, n is reset from 3 to 0 and no error code
  // is set.
  EXPECT_EQ(zpBookmarkFindByTitle(doc, "none", &n), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(dvkErrorGetCode(), 0);
}

TEST_F(Bookmarks, TitlesAreWrittenAsPdfTextStrings) {
  open(kThreePages);
  const ZPRect rect{0, 0, 0, 0};
  ZPObj* a = append("x");
  // Gives the raw bytes in the file's form, where utf8Title would decode them. The length is
  // passed on because the 16-bit form contains zero bytes.
  auto stored = [](ZPObj* item) {
    ZPString* s = zpDictProbe(item->payload.dict, "Title")->payload.str;
    return std::string(s->bytes, s->length);
  };
  ASSERT_EQ(zpBookmarkSetTitleDest(doc, a, u"Plain", &rect, 0, 0), 0);
  EXPECT_EQ(stored(a), "Plain");
  ASSERT_EQ(zpBookmarkSetTitleDest(doc, a, u"\u00e9t\u00e9", &rect, 0, 0), 0);
  // A title with a character beyond ASCII takes the 16-bit form: the two-byte mark, then two bytes
  // for each of three characters, 8 in all.
  EXPECT_EQ(stored(a), std::string("\xFE\xFF\x00\xE9\x00t\x00\xE9", 8));
  ASSERT_EQ(zpBookmarkSetTitle(doc, a, u"A\uE000B"), 0);  // the empty marker is dropped
  // The 16-bit form stays although only ASCII is left after the drop. The literal is split because
  // A and B are hex digits and would be read as part of the \x00 before them.
  EXPECT_EQ(stored(a), std::string("\xFE\xFF\x00" "A\x00" "B", 6));
  EXPECT_EQ(utf8Title(a), "AB");
  EXPECT_EQ(zpBookmarkSetTitleDest(doc, a, u"p", &rect, 3, 0), DVK_ERR_OUT_OF_RANGE);

  // PDFDocEncoding is read as such; a title cut to 200 bytes is cut between characters.
  zpDictPutString(a->payload.dict, "Title", zpStringCreate(a->payload.dict->pool, "\x80 x", 3));
  EXPECT_EQ(utf8Title(a), "\u2022 x");
  // Each of the 150 characters takes two bytes in UTF-8, 300 in all, so a cut at 200 leaves 100 of
  // them.
  std::u16string longTitle(150, u'\u00e9');
  ASSERT_EQ(zpBookmarkSetTitle(doc, a, longTitle.c_str()), 0);
  char out[ZPBOOKMARK_TITLE_SIZE];
  zpBookmarkGetTitle(a, out);
  std::string e;
  for (int i = 0; i < 100; i++) e += "\u00e9";
  EXPECT_EQ(std::string(out), e);

  ZPObj number{};
  zpObjSetInt(3, &number);
  EXPECT_EQ(zpBookmarkGetiTitle(&number), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_TYPE_CHECK);
}

TEST_F(Bookmarks, AnotherDocumentsOutlineComesUnderOneItem) {
  ZPDoc* mine = open(kThreePages);
  append("mine");
  ZPDoc* other = open({"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>",
                       "<< /Type /Outlines /First 5 0 R /Last 6 0 R /Count 2 >>",
                       "<< /Title (one) /Parent 4 0 R /Next 6 0 R /Dest [3 0 R /Fit] >>",
                       "<< /Title (two) /Parent 4 0 R /Prev 5 0 R >>"},
                      "other.pdf");
  ASSERT_EQ(zpDocAppendOutlines(mine, other), 0) << dvkErrorGetMessage();
  // The new item goes to the end of the top level and is named after the source's file; the
  // source's own top-level items become its children.
  EXPECT_EQ(shape(mine), "mine Bookmarks from other.pdf[one two]");
  // Into a document without an outline, the item becomes the only one.
  ZPDoc* empty = open(kThreePages, "empty.pdf");
  ASSERT_EQ(zpDocAppendOutlines(empty, other), 0) << dvkErrorGetMessage();
  EXPECT_EQ(shape(empty), "Bookmarks from other.pdf[one two]");
  // Copied back, the copies stay copies: the source's own items are not linked twice.
  EXPECT_EQ(zpDocAppendOutlines(other, empty), 0);
  // If the items of other had been linked in again instead of copied, shape would meet them twice
  // and report a loop.
  EXPECT_EQ(shape(other), "one two Bookmarks from empty.pdf[Bookmarks from other.pdf[one two]]");
}

TEST_F(Bookmarks, ARootInsideTheCatalogBecomesAnObjectBeforeItemsPointToIt) {
  // The root is written directly inside the catalog, so it has no object number and no item could
  // name it as its Parent.
  open({"<< /Type /Catalog /Pages 2 0 R /Outlines << /First 4 0 R /Last 4 0 R /Count 1 >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>",
        "<< /Title (old) >>"});
  append("new");
  ZPName* key = zpNameFind("Outlines");
  ASSERT_NE(key, nullptr);
  // zpDictFind shows the entry as it is stored, so a reference can be told from a dictionary; a
  // lookup through zpDictProbeDict would follow it.
  EXPECT_EQ(zpDictFind(zpDocGetCatalog(doc), key)->value.kind, ZPOBJ_REF);
  reopen();
  // One root: the one the catalog names is the one the new item names as its Parent.
  ZPDict* root = zpDictProbeDict(zpDocGetCatalog(doc), "Outlines");
  EXPECT_EQ(dictAt(item("new")->payload.dict, "Parent"), root);
  EXPECT_EQ(dictAt(root, "Last"), item("new")->payload.dict);
}

// Outlines that lie: each is walked, searched, counted and edited in bounded time.
TEST_F(Bookmarks, HostileOutlinesAreWalkedOnce) {
  const std::string head = "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>";
  struct Case {
    // The walk returns 42 in the three cases where a link leads back to something already reached,
    // yet it still hands over each item once. In the third case it skips the child link of a and
    // goes on to b.
    const char* what;
    std::vector<std::string> items;  // objects 4 (the root) and on
    std::string walked;              // titles with levels, as the walk meets them
    int walkRc;
  } cases[] = {
      {"Next leads back", {"<< /First 5 0 R /Count 1 >>", "<< /Title (a) /Parent 4 0 R /Next 6 0 R >>",
                           "<< /Title (b) /Parent 4 0 R /Next 5 0 R >>"},
       "0a 0b", 42},
      {"First leads to an ancestor", {"<< /First 5 0 R /Count 99 >>", "<< /Title (a) /Parent 4 0 R /First 6 0 R >>",
                                      "<< /Title (b) /Parent 5 0 R /First 5 0 R /Next 4 0 R >>"},
       "0a 1b", 42},
      {"an item its own child", {"<< /First 5 0 R >>", "<< /Title (a) /First 5 0 R /Next 6 0 R >>",
                                 "<< /Title (b) >>"},
       "0a 0b", 42},
      {"Count wrong, titles not strings, dests to nowhere",
       {"<< /First 5 0 R /Count -7 >>", "<< /Title 12 /Parent 4 0 R /Next 6 0 R /Dest [99 0 R /XYZ] >>",
        "<< /Title /Name /Parent 4 0 R /Count 1000000 /Dest /nowhere >>"},
       "0? 0?", 0},
      {"the root held as a stream", {"<< /First 5 0 R /Length 0 >>\nstream\n\nendstream", "<< /Title (a) >>"}, "0a",
       0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> objects = {head, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"};
    objects.insert(objects.end(), c.items.begin(), c.items.end());
    // Without this, open would leave doc on the document of the first case and the later ones
    // would go untested.
    doc = nullptr;
    ASSERT_NE(open(objects, "hostile" + std::to_string(n++) + ".pdf"), nullptr);
    std::string walked;
    // The lambda captures nothing and gets its string through user. Returning 0 lets the walk go
    // on.
    auto visit = [](ZPObj* item, int32_t level, void* user) {
      auto* out = static_cast<std::string*>(user);
      *out += (out->empty() ? "" : " ") + std::to_string(level) + utf8Title(item);
      ZPViewDest dest{};
      // The result is ignored: a destination that leads nowhere only has to come back without harm
      // to the walk.
      zpDocGetViewDest(zpDictGetDoc(item->payload.dict), item->payload.dict, &dest);
      return 0;
    };
    EXPECT_EQ(zpBookmarkWalk(doc, visit, &walked), c.walkRc);
    EXPECT_EQ(walked, c.walked);
    // From here on most results are not checked, since what counts is that each call ends on these
    // links. free also takes the null that a search without a find returns.
    int32_t found = 0;
    free(zpBookmarkFindByTitle(doc, "a", &found));
    zpBookmarkUpdateCounts(doc, zpDocGetOutlines(doc));
    ZPObj* first = zpBookmarkGetFirst(zpDocGetOutlines(doc));
    zpBookmarkGetLastSibling(first);
    zpBookmarkMove(doc, first, zpBookmarkGetNext(first), 1);
    // The first item is asked for again because the move may have put another one in front.
    zpBookmarkDelete(doc, zpBookmarkGetFirst(zpDocGetOutlines(doc)));
    // append expects an item back, so even after these edits the outline must still take a new
    // one.
    append("new");
    dvkErrorClear();
  }
}

}  // namespace
