// Page link ids: marking the links of pages so that copies of them keep their targets, resolving
// the ids again, the errors of each step, and copies of pages (in the engine and through tvtool,
// judged by qpdf) whose links land on the copied pages while the source comes back as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annots/zpannothooks.h"
#include "annots/zphyperlinktargets.h"
#include "document/doc_testutil.h"
#include "document/zpdoc_pagemap.h"
#include "document/zpdoc_state.h"
#include "document/zpdocmerge.h"
#include "document/zprecordhooks.h"
#include "pdf/zpfarray.h"
#include "pdf/zpserialise.h"
#include "pdf_bytes_testutil.h"
#include "runtime/randname.h"
#include "tool_testutil.h"

namespace {

// Ten pages. Page 3 (object 5) holds a GoToR link under A, then a link to page 4 (Dest); page 4
// (object 6) links to page 9 (object 11) twice, by its GoTo action and by Dest, and to page 3 by
// the name (three) of the Names/Dests tree.
std::string tenPagesPdf() {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 18 0 R >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R] /Count 10 "
      "/MediaBox [0 0 200 200] >>",
  };
  for (int i = 0; i < 10; i++) {
    std::string annots = i == 2 ? " /Annots [13 0 R 14 0 R]" : i == 3 ? " /Annots [15 0 R 16 0 R 17 0 R]" : "";
    objects.push_back("<< /Type /Page /Parent 2 0 R" + annots + " >>");
  }
  objects.insert(objects.end(), {
      "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /GoToR /F (other.pdf) /D [0 /Fit] >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [20 0 30 10] /Dest [6 0 R /Fit] >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /GoTo /D [11 0 R /Fit] >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [20 0 30 10] /Dest [11 0 R /XYZ 0 200 0] >>",
      "<< /Type /Annot /Subtype /Link /Rect [40 0 50 10] /A << /S /GoTo /D (three) >> >>",
      "<< /Names [(three) [5 0 R /Fit]] >>",
  });
  return makePdf(objects);
}

class PageLinkIds : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  std::string path;
  ZPDoc* doc = nullptr;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    ensureStopOperators();
    path = dir.file("ten.pdf");
    writeFile(path, tenPagesPdf());
    doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  }
  void TearDown() override { zpDocClose(doc); }

  static ZPDict* dictOf(ZPDoc* d, uint32_t number) {
    ZPObj* v = zpDocGetObj(d, zpRefPack(number, 0));
    return v && v->kind == ZPOBJ_DICT ? v->payload.dict : nullptr;
  }
  // The n-th annotation of a page of d.
  static ZPDict* annot(ZPDoc* d, int32_t page, int32_t n) {
    ZPObj* annots = zpDictProbe(zpDocGetPageDict(d, page), "Annots");
    if (!annots || annots->kind != ZPOBJ_ARRAY || n >= annots->payload.array->count) return nullptr;
    return zpDocGetDict(d, &annots->payload.array->items[n]);
  }
  // Element 0 of the link's destination: its Dest, else D of its action.
  static ZPObj* target(ZPDict* link) {
    ZPObj* dest = zpDictProbe(link, "Dest");
    if (!dest) dest = zpDictProbe(zpDictProbeDict(link, "A"), "D");
    return dest && dest->kind == ZPOBJ_ARRAY && dest->payload.array->count > 0 ? &dest->payload.array->items[0]
                                                                               : nullptr;
  }
  static ZPObj* linkId(ZPDict* pageDict) {
    ZPDictEntry* e = pageDict ? zpDictFind(pageDict, zpNameIntern("PageLinkID")) : nullptr;
    return e ? &e->value : nullptr;
  }
  static std::string text(ZPDoc* d, ZPDict* dict) {
    ZPObj v;
    int64_t n = 0;
    char* t = zpObjSerialiseToMem(d, zpObjSetDict(dict, &v), &n);
    return t ? std::string(t, static_cast<size_t>(n)) : "?";
  }
  // The source's links as written: each page's Annots, the link objects and the name tree. (A copy
  // writes inherited boxes into its pages, which show as before.)
  std::vector<std::string> snapshot() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < 10; i++) {
      ZPDictEntry* e = zpDictFind(zpDocGetPageDict(doc, i), zpNameIntern("Annots"));
      int64_t n = 0;
      char* t = e ? zpObjSerialiseToMem(doc, &e->value, &n) : nullptr;
      out.push_back(t ? std::string(t, static_cast<size_t>(n)) : "");
    }
    for (uint32_t number = 13; number <= 18; number++) out.push_back(text(doc, dictOf(doc, number)));
    return out;
  }
  ZPArray* nameTreeEntry() { return zpDictProbe(dictOf(doc, 18), "Names")->payload.array->items[1].payload.array; }
};

TEST_F(PageLinkIds, MarkingNamesTargetPagesByIdsAndResolvingGivesTheReferencesBack) {
  ZPDict* p3 = zpDocGetPageDict(doc, 2);
  ZPDict* p4 = zpDocGetPageDict(doc, 3);
  ZPDict* p9 = zpDocGetPageDict(doc, 8);
  ZPDict* toNine = annot(doc, 3, 0);
  EXPECT_FALSE(isPageLinkMarkDest(zpDictProbeDict(toNine, "A")));  // [ref /Fit]

  // The GoToR link is refused, and the walk goes on to the link after it.
  dvkErrorClear();
  ASSERT_EQ(zpPageChangeLinkPageRefs(doc, p3, ZP_LINKIDS_MARK), 0);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_UNEXPECTED_FORMAT);
  EXPECT_STREQ(dvkErrorGetMessage(), "Cannot deal with 'GoToR' action for changeActionDictPageRefs");
  EXPECT_EQ(zpDictProbe(zpDictProbeDict(annot(doc, 2, 0), "A"), "D")->payload.array->items[0].kind, ZPOBJ_INT);
  ZPObj* id4 = linkId(p4);
  ASSERT_NE(id4, nullptr);
  ASSERT_EQ(id4->kind, ZPOBJ_NAME);
  const std::string id = id4->payload.name->text;
  EXPECT_EQ(id.size(), 25u);
  EXPECT_EQ(id.substr(0, 5), "DVKPN");
  EXPECT_TRUE(dvkIsNameString(id.c_str() + 5));
  ASSERT_EQ(target(annot(doc, 2, 1))->kind, ZPOBJ_NAME);
  EXPECT_EQ(target(annot(doc, 2, 1))->payload.name, id4->payload.name);

  // Marking again (page 3 with page 4) reuses the id.
  ASSERT_EQ(zpDocMarkPageLinkIDs(doc, 2, 4), 0);
  EXPECT_EQ(linkId(p4)->payload.name, id4->payload.name);
  // Both links to page 9 name its one id; the named link keeps its name, its tree entry is marked.
  ZPObj* id9 = linkId(p9);
  ASSERT_NE(id9, nullptr);
  EXPECT_EQ(target(toNine)->payload.name, id9->payload.name);
  EXPECT_EQ(target(annot(doc, 3, 1))->payload.name, id9->payload.name);
  EXPECT_TRUE(isPageLinkMarkDest(zpDictProbeDict(toNine, "A")));
  EXPECT_EQ(zpDictProbe(zpDictProbeDict(annot(doc, 3, 2), "A"), "D")->kind, ZPOBJ_STRING);
  EXPECT_EQ(nameTreeEntry()->items[0].payload.name, linkId(p3)->payload.name);

  // An empty range resolves nothing.
  EXPECT_EQ(zpDocResolvePageLinkIDs(doc, 3, 3), 0);
  EXPECT_EQ(target(toNine)->kind, ZPOBJ_NAME);

  ASSERT_EQ(zpDocResolvePageLinkIDs(doc, 2, 4), 0);
  EXPECT_EQ(target(annot(doc, 2, 1))->payload.ref, zpDocGetPageRef(doc, 3));
  EXPECT_EQ(target(toNine)->payload.ref, zpDocGetPageRef(doc, 8));
  EXPECT_EQ(target(annot(doc, 3, 1))->payload.ref, zpDocGetPageRef(doc, 8));
  EXPECT_EQ(nameTreeEntry()->items[0].payload.ref, zpDocGetPageRef(doc, 2));
  EXPECT_EQ(linkId(p3), nullptr);
  EXPECT_EQ(linkId(p4), nullptr);
  // A target outside the resolved range keeps its id until the ids are taken out.
  EXPECT_NE(linkId(p9), nullptr);
  zpDocRemovePageLinkIDs(doc);
  EXPECT_EQ(linkId(p9), nullptr);
}

TEST_F(PageLinkIds, CopiedPagesLeadToTheirCopiesAndTheSourceComesBackAsItWas) {
  const std::vector<std::string> before = snapshot();
  ZPDoc* copy = zpDocCreate();
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(zpDocCopyPagesTo(doc, copy, 2, 2, 0), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpDocPageMapCount(copy), 2);
  // Page 3 to page 4: the new page 2. Page 4 to page 9, not copied: a null page. The name leads
  // to the copy of page 3 through an array of the link's own (the copy has no names). The GoToR
  // keeps its page of the other file.
  ASSERT_NE(target(annot(copy, 0, 0)), nullptr);
  EXPECT_EQ(target(annot(copy, 0, 0))->kind, ZPOBJ_INT);
  ZPObj* toFour = target(annot(copy, 0, 1));
  ASSERT_NE(toFour, nullptr);
  ASSERT_EQ(toFour->kind, ZPOBJ_REF);
  EXPECT_EQ(toFour->payload.ref, zpDocGetPageRef(copy, 1));
  for (int n : {0, 1}) {
    ZPObj* toNine = target(annot(copy, 1, n));
    ASSERT_NE(toNine, nullptr) << n;
    EXPECT_EQ(toNine->kind, ZPOBJ_NULL) << n;
  }
  ZPObj* toThree = target(annot(copy, 1, 2));
  ASSERT_NE(toThree, nullptr);
  ASSERT_EQ(toThree->kind, ZPOBJ_REF);
  EXPECT_EQ(toThree->payload.ref, zpDocGetPageRef(copy, 0));
  for (int32_t i = 0; i < 2; i++) EXPECT_EQ(linkId(zpDocGetPageDict(copy, i)), nullptr) << i;
  zpDocClose(copy);
  // Not an id left, not a reference changed, in the pages, the links and the name tree.
  EXPECT_EQ(snapshot(), before);
  for (int32_t i = 0; i < 10; i++) EXPECT_EQ(linkId(zpDocGetPageDict(doc, i)), nullptr) << i;
}

TEST_F(PageLinkIds, InsertedPagesLeadToTheirCopiesAndTheOtherFileComesBack) {
  const std::string otherPath = dir.file("other.pdf");
  writeFile(otherPath, tenPagesPdf());
  ZPDoc* other = zpDocOpen(otherPath.c_str());
  ASSERT_NE(other, nullptr) << dvkErrorGetMessage();
  int32_t firstNew = -1;
  ASSERT_EQ(zpDocInsertPages(other, path.c_str(), 0, 1, &firstNew, 2, 3, 0), 0) << dvkErrorGetMessage();
  ASSERT_EQ(firstNew, 0);
  EXPECT_EQ(target(annot(other, 0, 1))->payload.ref, zpDocGetPageRef(other, 1));
  EXPECT_EQ(target(annot(other, 1, 0))->kind, ZPOBJ_NULL);
  EXPECT_EQ(target(annot(other, 1, 2))->payload.ref, zpDocGetPageRef(other, 0));
  for (int32_t i = 0; i < zpDocPageMapCount(other); i++) EXPECT_EQ(linkId(zpDocGetPageDict(other, i)), nullptr) << i;
  // The file the pages came from, kept open with the document for the next insertion, is as it
  // was read: its links name its own pages.
  ZPDoc* kept = zpDocFindSourceDoc(other, path.c_str());
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(target(annot(kept, 2, 1))->payload.ref, zpDocGetPageRef(kept, 3));
  EXPECT_EQ(target(annot(kept, 3, 0))->payload.ref, zpDocGetPageRef(kept, 8));
  for (int32_t i = 0; i < 10; i++) EXPECT_EQ(linkId(zpDocGetPageDict(kept, i)), nullptr) << i;
  zpDocClose(other);
}

TEST_F(PageLinkIds, WithoutTheLinkLayerACopyIsAPlainOne) {
  const std::vector<std::string> before = snapshot();
  zpDocInstallPageLinkHooks(nullptr);
  ZPDoc* copy = zpDocCreate();
  ASSERT_NE(copy, nullptr);
  const int rc = zpDocCopyPagesTo(doc, copy, 2, 2, 0);
  zpAnnotsInstallHooks();
  ASSERT_EQ(rc, 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpDocPageMapCount(copy), 2);
  // Every page destination is left out, none leads to a stray copy of its page (the GoToR keeps
  // its page of the other file); the source is untouched.
  EXPECT_EQ(target(annot(copy, 0, 0))->kind, ZPOBJ_INT);
  EXPECT_EQ(target(annot(copy, 0, 1)), nullptr);
  for (int n : {0, 1, 2}) EXPECT_EQ(target(annot(copy, 1, n)), nullptr) << n;
  EXPECT_EQ(snapshot(), before);
  for (int32_t i = 0; i < 10; i++) EXPECT_EQ(linkId(zpDocGetPageDict(doc, i)), nullptr) << i;
  zpDocClose(copy);
}

TEST_F(PageLinkIds, ExtractAndInsertThroughTvtoolCarryTheLinksAsQpdfReadsThem) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is needed";
  const std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("extract " + q(path) + " " + q(out) + " 3-4");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  // Each link of each page: its destination's first element as a page number, null, or absent.
  const std::string script = dir.file("dests.py");
  writeFile(script,
            "import json, sys\n"
            "d = json.load(open(sys.argv[1])); o = d['qpdf'][1]\n"
            "val = lambda r: o.get('obj:' + r, {}).get('value') if isinstance(r, str) and r.endswith(' R') else r\n"
            "pages = {p['object']: p['pageposfrom1'] for p in d['pages']}\n"
            "for p in d['pages']:\n"
            "  for a in val(val(p['object']).get('/Annots')) or []:\n"
            "    a = val(a); act = val(a.get('/A')) or {}\n"
            "    dest = val(a.get('/Dest', act.get('/D')))\n"
            "    first = dest[0] if isinstance(dest, list) and dest else 'absent'\n"
            "    print(pages.get(first, 'null' if first is None else first), end=' ')\n"
            "  print()\n");
  // The GoToR link keeps its page of the other file.
  EXPECT_EQ(pythonOnQpdfJson(dir, "out", script, out), "0 2 \nnull null 1 \n");
  // The source file is as it was.
  EXPECT_EQ(pythonOnQpdfJson(dir, "ten", script, path), "\n\n0 4 \n9 9 absent \n\n\n\n\n\n\n");

  // Inserted before page 1 of the same file: the same links on the new pages 1 and 2, and the
  // file's own (two pages on) as they were.
  const std::string inserted = dir.file("inserted.pdf");
  r = tvtool("insert " + q(path) + " " + q(inserted) + " 1 " + q(path) + " 3-4");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(inserted)).status, 0);
  EXPECT_EQ(pythonOnQpdfJson(dir, "inserted", script, inserted),
            "0 2 \nnull null 1 \n\n\n0 6 \n11 11 absent \n\n\n\n\n\n\n");
}

TEST(PageLinkIdErrors, EachStepRefusesWhatItCannotRewrite) {
  ScopedGlobal global;
  ScopedZpd zpd;
  MemDoc m;
  m.define("seven", "7", ZPOBJ_INT);
  enum Step { Annot, Action, Named, Array };
  const struct {
    Step step;
    const char* value;
    int kind;
    int mode;
    int rc;
    const char* message;  // the error recorded, "" for none
  } cases[] = {
      {Annot, "<< /Subtype /Link /Rect [0 0 1 1] >>", ZPOBJ_DICT, ZP_LINKIDS_MARK, DVK_ERR_UNEXPECTED_FORMAT,
       "Destination missing from hyperlink for zpAnnotChangeActionPageRefs"},
      {Action, "<< /D [@seven /Fit] >>", ZPOBJ_DICT, ZP_LINKIDS_MARK, DVK_ERR_UNEXPECTED_FORMAT,
       "'S' missing from action dict for changeActionDictPageRefs"},
      {Action, "<< /S /Launch /F (run.sh) >>", ZPOBJ_DICT, ZP_LINKIDS_MARK, DVK_ERR_UNEXPECTED_FORMAT,
       "Cannot deal with 'Launch' action for changeActionDictPageRefs"},
      {Action, "<< /S /GoTo /D null >>", ZPOBJ_DICT, ZP_LINKIDS_MARK, 0, ""},
      {Named, "/Home", ZPOBJ_NAME, ZP_LINKIDS_MARK, DVK_ERR_NO_SUCH_OBJECT,
       "Dests dictionary not found in document for zpAnnotChangeActionPageRefs"},
      {Named, "5", ZPOBJ_INT, ZP_LINKIDS_MARK, 0, "Require string for dest not name for zpAnnotChangeActionPageRefs"},
      {Array, "[@seven /Fit]", ZPOBJ_ARRAY, ZP_LINKIDS_MARK, 0, "array element not dict for changeArrayPageRefs"},
      {Array, "[@seven /Fit]", ZPOBJ_ARRAY, ZP_LINKIDS_RESOLVE, DVK_ERR_TYPE_CHECK,
       "page number not ZPName for changeArrayPageRefs"},
      {Array, "[/DVKPNnowhere /Fit]", ZPOBJ_ARRAY, ZP_LINKIDS_RESOLVE, 0,
       "Unable to find page ref for link ID DVKPNnowhere"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ZPObj value = m.value(c.value, c.kind);
    dvkErrorClear();
    int rc = -1;
    switch (c.step) {
      case Annot: rc = zpAnnotChangeActionPageRefs(m.doc, value.payload.dict, c.mode); break;
      case Action: rc = changeActionDictPageRefs(m.doc, value.payload.dict, c.mode); break;
      case Named: rc = changeNamedDestPageRefs(m.doc, &value, c.mode); break;
      case Array: rc = changeArrayPageRefs(m.doc, value.payload.array, c.mode); break;
    }
    EXPECT_EQ(rc, c.rc);
    EXPECT_STREQ(dvkErrorGetCode() ? dvkErrorGetMessage() : "", c.message);
  }
  // A name no page carries leaves a null page.
  ZPObj nowhere = m.value("[/DVKPNnowhere /Fit]", ZPOBJ_ARRAY);
  ASSERT_EQ(changeArrayPageRefs(m.doc, nowhere.payload.array, ZP_LINKIDS_RESOLVE), 0);
  EXPECT_EQ(nowhere.payload.array->items[0].kind, ZPOBJ_NULL);
}

}  // namespace
