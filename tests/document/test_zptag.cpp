// Tagged structure: the tag catalogue, tags of elements, marked-content links, ancestors, table
// cells and attributes, hostile structure trees, and the catalogue of a tagged file against the
// /S names qpdf --json shows under StructTreeRoot.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "doc_testutil.h"
#include "document/zptag.h"
#include "pdf/zpfarray.h"
#include "tool_testutil.h"

namespace {

// The array is the caller's to free, but the names in it are not. With n at -1 the loop does not
// run if the call fails to write a count.
std::vector<std::string> catalogue(ZPTagInfo* info) {
  int32_t n = -1;
  ZPName** names = zpDocGetTagCatalogue(info, &n);
  std::vector<std::string> out;
  for (int32_t i = 0; i < n; i++) out.push_back(zpNameGetStr(names[i]));
  free(names);
  return out;
}

// The tag functions take a ZPObj, while the test document hands out bare dictionaries, so they are
// wrapped here.
ZPObj dictValue(ZPDict* d) {
  ZPObj v{};
  zpObjSetDict(d, &v);
  return v;
}

std::string tagOf(ZPDict* d) {
  ZPObj v = dictValue(d);
  ZPName* n = zpTagGetName(&v);
  // "-" stands for no tag, whether or not an error was set; a test that cares reads the error code
  // itself.
  return n ? zpNameGetStr(n) : "-";
}

// Adds a small tagged document to the in-memory fixture. Elements are defined by label, so a test
// can replace one after buildTree and leave the rest as it is.
class Tag : public MemDocTest {
 protected:
  // Links the root by reference from the catalog. Until this runs, the document counts as
  // untagged, whatever elements have been defined.
  void setRoot(const std::string& label) {
    ZPObj link{};
    ASSERT_EQ(zpDictPut(m.doc->catalog, zpNameIntern("StructTreeRoot"), zpObjSetRef(m.ref(label), &link)), 0);
  }
  // A document tree: Document > [H1, P, Table > TR > [TD > P, TD > Span], Figure (no kids)], with
  // marked-content references and an object reference among the kids.
  void buildTree(const std::string& rootExtra = "") {
    // rootExtra is pasted into the root dictionary, which is how tests add a RoleMap or ClassMap.
    m.define("root", "<< /Type /StructTreeRoot /K @doc /ParentTree @pt " + rootExtra + " >>");
    m.define("doc", "<< /Type /StructElem /S /Document /P @root /K [@h1 @p @table @fig] >>");
    m.define("h1", "<< /S /H1 /P @doc /K 0 >>");
    // The kids show three forms: a bare number, a marked-content reference and an object
    // reference. The class Note means nothing until a test maps it through rootExtra.
    m.define("p", "<< /S /P /P @doc /K [1 << /Type /MCR /MCID 2 >> << /Type /OBJR /Obj 1 0 R >>] /C /Note "
                  "/A << /O /Layout /SpaceAfter 5 >> >>");
    m.define("table", "<< /S /Table /P @doc /K @tr >>");
    m.define("tr", "<< /S /TR /P @table /K [@td1 @td2] >>");
    m.define("td1", "<< /S /TD /P @tr /K @cellp >>");
    m.define("cellp", "<< /S /P /P @td1 /K 3 >>");
    m.define("td2", "<< /S /TD /P @tr /K @span >>");
    m.define("span", "<< /S /Span /P @td2 /K 4 >>");
    m.define("fig", "<< /S /Figure /P @doc >>");
    // The array under key 0 is indexed by MCID and must agree with the K numbers above: 0 is h1, 1
    // and 2 are p, 3 is cellp, 4 is span.
    m.define("pt", "<< /Nums [0 [@h1 @p @p @cellp @span]] >>");
    setRoot("root");
  }
};

TEST_F(Tag, UntaggedDocumentHasAnEmptyCatalogue) {
  ASSERT_EQ(zpDocLoadStructTree(m.doc), 0);
  ZPTagInfo* info = m.doc->tagInfo;
  // An untagged document still gets its tagInfo; the null structTreeRoot is what marks it as
  // untagged.
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->structTreeRoot, nullptr);
  // A nonzero start shows that the call sets the count to 0 itself when there is nothing to list.
  int32_t n = 7;
  EXPECT_EQ(zpDocGetTagCatalogue(info, &n), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  EXPECT_EQ(zpDocLoadStructTree(nullptr), 0);
  EXPECT_EQ(zpDocGetTagCatalogue(nullptr, &n), nullptr);
}

TEST_F(Tag, CatalogueFromTheTreeWalk) {
  buildTree();
  ASSERT_EQ(zpDocLoadStructTree(m.doc), 0) << dvkErrorGetMessage();
  ZPTagInfo* info = m.doc->tagInfo;
  EXPECT_EQ(info->structTreeRoot, m.dict("root"));
  EXPECT_EQ(info->parentTree, m.dict("pt"));
  // Figure has no kids and is left out; every other tag once, in key order.
  EXPECT_EQ(catalogue(info), (std::vector<std::string>{"Document", "H1", "P", "Span", "TD", "TR", "Table"}));
  // Marked-content tags pushed by the interpreter join it once.
  ZPObj tag{};
  ASSERT_EQ(zpTagCatalogueAdd(info, zpObjSetName("Artifact", &tag)), 0);
  ASSERT_EQ(zpTagCatalogueAdd(info, zpObjSetName("Artifact", &tag)), 0);
  // For a property dictionary the name comes from its TagName.
  ZPObj props = m.value("<< /TagName /Lbl /MCID 3 >>", ZPOBJ_DICT);
  ASSERT_EQ(zpTagCatalogueAdd(info, &props), 0);
  ZPObj noName = m.value("<< /MCID 3 >>", ZPOBJ_DICT);
  EXPECT_EQ(zpTagCatalogueAdd(info, &noName), DVK_ERR_MISSING_KEY);
  // Seven tags from the tree plus Artifact and Lbl make 9. The repeated Artifact and the
  // dictionary without a name added nothing.
  EXPECT_EQ(catalogue(info).size(), 9u);
}

TEST_F(Tag, RoleMapIsTheCatalogueAndGuidesAncestors) {
  buildTree("/RoleMap << /Heading1 /H1 /Para /P /Chain1 /Chain2 /Chain2 /Chain1 /Note /Div >>");
  m.define("h1", "<< /S /Heading1 /P @doc /K @inner >>");
  m.define("inner", "<< /S /Span /P @h1 /K 0 >>");
  ASSERT_EQ(zpDocLoadStructTree(m.doc), 0);
  ZPTagInfo* info = m.doc->tagInfo;
  // With a RoleMap the catalogue is that very dictionary, so the names listed next are its keys,
  // and tree tags such as Document and Span are absent.
  EXPECT_EQ(info->catalogue, info->roleMap);
  EXPECT_EQ(catalogue(info), (std::vector<std::string>{"Chain1", "Chain2", "Heading1", "Note", "Para"}));
  ZPObj tag{};
  // Because the two are one dictionary, adding a tag that is already there must not overwrite its
  // value, or the mapping to H1 would be lost.
  ASSERT_EQ(zpTagCatalogueAdd(info, zpObjSetName("Heading1", &tag)), 0);  // keeps its mapping
  ZPObj* mapped = zpDictGet(info->roleMap, "Heading1", ZPOBJ_NAME);
  ASSERT_NE(mapped, nullptr);
  EXPECT_STREQ(zpNameGetStr(mapped->payload.name), "H1");
  // Heading1 maps to H1: an ancestor search for H1 finds it.
  ZPObj inner = dictValue(m.dict("inner"));
  // The search climbs from inner to h1, whose own tag is Heading1; the RoleMap turns that into H1
  // and it matches.
  EXPECT_EQ(zpTagFindAncestor(info, &inner, "H1"), m.dict("h1"));
  EXPECT_EQ(zpTagFindAncestor(info, &inner, "Document"), m.dict("doc"));
  EXPECT_EQ(zpTagFindAncestor(info, &inner, "Table"), nullptr);
  // A class mapped in the RoleMap matches, and a RoleMap cycle ends.
  m.define("p", "<< /S /Chain1 /P @doc /K [@leaf] /C /Note >>");
  m.define("leaf", "<< /S /Span /P @p /K 9 >>");
  ZPObj leaf = dictValue(m.dict("leaf"));
  // The tag of p leads from Chain1 to Chain2 and back without a match. Its class Note maps to Div,
  // and that is what matches.
  EXPECT_EQ(zpTagFindAncestor(info, &leaf, "Div"), m.dict("p"));
  // Here the looping chain must be given up and the climb go on through the parents until they run
  // out.
  EXPECT_EQ(zpTagFindAncestor(info, &leaf, "Nothing"), nullptr);
}

TEST_F(Tag, TagNamesAndMcids) {
  // TagName wins over S, and an unexpected Type does not matter. The tree root has no tag and that
  // is no error, while an element without S, or with a string as S, reports a missing key.
  struct {
    const char* dict;
    const char* tag;
    int error;
  } cases[] = {
      {"<< /S /P /TagName /Custom >>", "Custom", 0},
      {"<< /Type /StructElem /S /H2 >>", "H2", 0},
      {"<< /Type /Foo /S /H3 >>", "H3", 0},
      {"<< /Type /StructTreeRoot /K [] >>", "-", 0},
      {"<< /Type /StructElem >>", "-", DVK_ERR_MISSING_KEY},
      {"<< /S (notaname) >>", "-", DVK_ERR_MISSING_KEY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dict);
    // Without this, the last case could pass on the error left by the one before it, which has the
    // same code.
    dvkErrorClear();
    ZPObj v = m.value(c.dict, ZPOBJ_DICT);
    EXPECT_EQ(tagOf(v.payload.dict), c.tag);
    EXPECT_EQ(dvkErrorGetCode(), c.error);
  }
  ZPObj name{};
  EXPECT_STREQ(zpNameGetStr(zpTagGetName(zpObjSetName("Sect", &name))), "Sect");
  ZPObj number{};
  EXPECT_EQ(zpTagGetName(zpObjSetInt(3, &number)), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_TYPE_CHECK);
  EXPECT_EQ(zpTagGetName(nullptr), nullptr);

  ZPObj mcr = m.value("<< /Type /MCR /MCID 7 >>", ZPOBJ_DICT);
  // The id may sit in a dictionary or be the bare number itself; -1 means there is none.
  EXPECT_EQ(zpTagLeafGetMCID(&mcr), 7);
  ZPObj none = m.value("<< /Type /MCR >>", ZPOBJ_DICT);
  EXPECT_EQ(zpTagLeafGetMCID(&none), -1);
  EXPECT_EQ(zpTagLeafGetMCID(zpObjSetInt(12, &number)), 12);
  // zpTagGetName on a number has already set DVK_ERR_TYPE_CHECK above, so the error is cleared to
  // be sure the code read next is a new one.
  dvkErrorClear();
  EXPECT_EQ(zpTagLeafGetMCID(zpObjSetName("X", &name)), -1);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_TYPE_CHECK);
  EXPECT_STREQ(dvkErrorGetMessage(), "Dict expected for zpTagLeafGetMCID");
}

TEST_F(Tag, KidAccessErrors) {
  // K may be a single value instead of an array and then counts as one kid, so index 0 works and
  // index 1 is out of range.
  ZPObj single = m.value("<< /S /P /K 4 >>", ZPOBJ_DICT);
  EXPECT_EQ(zpTagElemGetKidCount(&single), 1);
  ASSERT_NE(zpTagElemGetKid(&single, 0), nullptr);
  EXPECT_EQ(zpTagElemGetKid(&single, 1), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OUT_OF_RANGE);
  EXPECT_STREQ(dvkErrorGetMessage(), "TagElem has only 1 child");
  ZPObj leaf = m.value("<< /S /P >>", ZPOBJ_DICT);
  EXPECT_EQ(zpTagElemGetKidCount(&leaf), 0);
  EXPECT_EQ(zpTagElemGetKid(&leaf, 0), nullptr);
  // Without K even index 0 fails, and with a message of its own.
  EXPECT_STREQ(dvkErrorGetMessage(), "TagElem has no children");
}

TEST_F(Tag, MarkedContentLinksTablesAndAttributes) {
  // The class holds two dictionaries with different owners, so a lookup has to go through both and
  // compare O before it takes a key.
  buildTree("/ClassMap << /Note [<< /O /Layout /SpaceAfter 9 /TextAlign /Center >> << /O /List /ListNumbering /Disc >>] >>");
  // One page with StructParents 0.
  m.define("pages", "<< /Type /Pages /Kids [@pg] /Count 1 >>");
  // StructParents 0 is the key under which the parent tree holds this page's array, so the MCIDs
  // below are looked up there.
  m.define("pg", "<< /Type /Page /Parent @pages /MediaBox [0 0 100 100] /StructParents 0 >>");
  ASSERT_EQ(m.loadPages("pages"), 0);
  ASSERT_EQ(zpDocLoadStructTree(m.doc), 0);
  ZPTagInfo* info = m.doc->tagInfo;
  ZPPage* page = zpDocGetPage(m.doc, 0);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->parseContext, nullptr);

  // The property dictionary of MCID 3 links to the paragraph in the first cell.
  ZPObj props = m.value("<< /MCID 3 >>", ZPOBJ_DICT);
  // MCID 3 picks the fourth item of the page's array, cellp. The link is kept in the property
  // dictionary, where zpTagGetStructDef and the table search find it.
  ASSERT_EQ(zpTagSetStructDef(page->parseContext, &props), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpTagGetStructDef(props.payload.dict), m.dict("cellp"));
  ZPDict *table = nullptr, *row = nullptr, *cell = nullptr;
  // From cellp the search climbs to td1, tr and table, filling one output at each step.
  EXPECT_EQ(zpTagFindTableCell(info, &props, &table, &row, &cell), 1);
  EXPECT_EQ(cell, m.dict("td1"));
  EXPECT_EQ(row, m.dict("tr"));
  EXPECT_EQ(table, m.dict("table"));
  // The heading's word is in no cell.
  ZPObj heading = m.value("<< /MCID 0 >>", ZPOBJ_DICT);
  ASSERT_EQ(zpTagSetStructDef(page->parseContext, &heading), 0);
  EXPECT_EQ(zpTagFindTableCell(info, &heading, &table, &row, &cell), 0);
  // cell still held td1 from the search before, so null shows that a miss resets it.
  EXPECT_EQ(cell, nullptr);
  // An MCID the parent tree lacks, and properties without MCID.
  ZPObj missing = m.value("<< /MCID 40 >>", ZPOBJ_DICT);
  // The page's array has five items, 0 to 4, so 40 lies beyond it.
  EXPECT_EQ(zpTagSetStructDef(page->parseContext, &missing), DVK_ERR_NO_SUCH_OBJECT);
  EXPECT_STREQ(dvkErrorGetMessage(), "MCID 40 missing in structParent 0");
  ZPObj plain = m.value("<< /Foo 1 >>", ZPOBJ_DICT);
  // Content without an MCID has nothing to link to, which is a normal case and not an error.
  EXPECT_EQ(zpTagSetStructDef(page->parseContext, &plain), 0);

  // Attributes: A first, then the classes of C through the ClassMap; owners must match.
  ZPObj* v = zpTagFindAttribute(m.dict("p"), "Layout", "SpaceAfter");
  ASSERT_NE(v, nullptr);
  // The class also has a SpaceAfter, of 9; the 5 shows that the element's own A comes first.
  EXPECT_EQ(v->payload.i, 5);
  // A holds no TextAlign, so the value is taken from the class.
  v = zpTagGetAttribute(m.dict("p"), "Layout", "TextAlign");
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(zpNameGetStr(v->payload.name), "Center");
  v = zpTagFindAttribute(m.dict("p"), "List", "ListNumbering");
  ASSERT_NE(v, nullptr);
  // The element does have a SpaceAfter, but under the owner Layout, so asking for the owner Table
  // finds nothing.
  EXPECT_EQ(zpTagFindAttribute(m.dict("p"), "Table", "SpaceAfter"), nullptr);
  // h1 has neither A nor C, so there is nowhere to look.
  EXPECT_EQ(zpTagFindAttribute(m.dict("h1"), "Layout", "SpaceAfter"), nullptr);
  EXPECT_EQ(zpTagFindAttribute(nullptr, "Layout", "SpaceAfter"), nullptr);
  zpPageRelease(page);
}

TEST_F(Tag, DocumentWithoutStructureRefusesLinks) {
  m.define("pages", "<< /Type /Pages /Kids [@pg] /Count 1 >>");
  m.define("pg", "<< /Type /Page /Parent @pages /MediaBox [0 0 100 100] >>");
  ASSERT_EQ(m.loadPages("pages"), 0);
  ASSERT_EQ(zpDocLoadStructTree(m.doc), 0);
  ZPPage* page = zpDocGetPage(m.doc, 0);
  ASSERT_NE(page, nullptr);
  ZPObj props = m.value("<< /MCID 0 >>", ZPOBJ_DICT);
  // The MCID asks for a link that cannot be made, so this fails, whereas properties without an
  // MCID return 0.
  EXPECT_EQ(zpTagSetStructDef(page->parseContext, &props), DVK_ERR_NO_SUCH_OBJECT);
  EXPECT_STREQ(dvkErrorGetMessage(), "Document has not StructTreeRoot");
  zpPageRelease(page);
}

TEST_F(Tag, HostileTreesEnd) {
  // K and P cycles, an element that is its own kid, a missing object, a deep chain.
  m.define("root", "<< /Type /StructTreeRoot /K [@a 99 0 R @self (junk) 5] >>");
  m.define("a", "<< /S /Sect /P @b /K [@b] >>");
  m.define("b", "<< /S /Div /P @a /K [@a] >>");
  m.define("self", "<< /S /Part /P @self /K @self >>");
  std::string chain = "<< /S /L0 /K @d1 >>";
  // Makes d1 to d599, each the parent of the next, with tags that repeat L1, L2, L0; d0 and d600
  // close the chain at its two ends.
  for (int i = 1; i < 600; i++)
    m.define("d" + std::to_string(i), "<< /S /L" + std::to_string(i % 3) + " /P @d" + std::to_string(i - 1) + " /K @d" +
                                          std::to_string(i + 1) + " >>");
  m.define("d0", chain);
  m.define("d600", "<< /S /Deep /P @d599 /K 1 >>");
  // Replaces the root defined above, now with the chain among its kids. The string, the number and
  // the reference to missing object 99 must be passed over without failing the load.
  m.define("root", "<< /Type /StructTreeRoot /K [@a 99 0 R @self (junk) 5 @d0] >>");
  setRoot("root");
  ASSERT_EQ(zpDocLoadStructTree(m.doc), 0) << dvkErrorGetMessage();
  std::vector<std::string> tags = catalogue(m.doc->tagInfo);
  // Deep is missing although d600 has a kid: it lies 600 levels below d0, and the walk stops
  // before that depth. The L tags are found near the top of the chain.
  EXPECT_EQ(tags, (std::vector<std::string>{"Div", "L0", "L1", "L2", "Part", "Sect"}));
  ZPObj a = dictValue(m.dict("a"));
  // a and b are each other's parent, so the climb would go round for good without a stop.
  EXPECT_EQ(zpTagFindAncestor(m.doc->tagInfo, &a, "Nothing"), nullptr);
  ZPObj deep = dictValue(m.dict("d600"));
  // The climb meets d599 (L2, as 599 % 3 is 2), d598 (L1) and d597 (L0, as 597 divides by 3), and
  // the nearest match is returned.
  EXPECT_EQ(zpTagFindAncestor(m.doc->tagInfo, &deep, "L0"), m.dict("d597"));
  EXPECT_EQ(zpTagFindAncestor(m.doc->tagInfo, &deep, "Nothing"), nullptr);
  ZPObj self = dictValue(m.dict("self"));
  EXPECT_EQ(zpTagFindAncestor(m.doc->tagInfo, &self, "Nothing"), nullptr);
}

// ---- A tagged file against qpdf ---------------------------------------------------------------

// The /S names of structure elements reachable from StructTreeRoot as qpdf reads them, sorted, one a
// line.
std::string qpdfTags(const TempDir& dir, const std::string& file) {
  return pythonOnQpdfJson(dir, "tags", testFile("document/qpdf_tags.py"), file, "--json-key=qpdf");
}

std::string ourTags(const std::string& file) {
  ZPDoc* doc = zpDocOpen(file.c_str());
  // Failures come back as text, so the comparison with qpdf's list fails and shows the reason.
  if (!doc) return std::string("open failed: ") + dvkErrorGetMessage();
  std::string out;
  if (zpDocLoadStructTree(doc) == 0) {
    std::vector<std::string> tags = catalogue(doc->tagInfo);
    // The list from qpdf is sorted, so this one must be too before the two texts can be compared.
    std::sort(tags.begin(), tags.end());
    for (const std::string& t : tags) out += t + "\n";
  } else {
    out = std::string("load failed: ") + dvkErrorGetMessage();
  }
  zpDocClose(doc);
  return out;
}

TEST(TagFiles, CatalogueMatchesQpdf) {
  if (!have("qpdf") || !have("python3")) GTEST_SKIP() << "qpdf or python3 not available";
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  TempDir dir;
  // Position gives the object number: 5 is the structure root, 6 the Document element, 12 the
  // parent tree and 13 the Figure without kids.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /MarkInfo << /Marked true >> /StructTreeRoot 5 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /StructParents 0 "
      "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
      "<< /Length 150 >>\nstream\n/H1 << /MCID 0 >> BDC BT /F1 12 Tf 10 250 Td (Title) Tj ET EMC\n"
      "/P << /MCID 1 >> BDC BT /F1 10 Tf 10 220 Td (Body) Tj ET EMC\n"
      "/TD << /MCID 2 >> BDC EMC\nendstream",
      "<< /Type /StructTreeRoot /K 6 0 R /ParentTree 12 0 R /ParentTreeNextKey 1 >>",
      "<< /Type /StructElem /S /Document /P 5 0 R /K [7 0 R 8 0 R 9 0 R 13 0 R] >>",
      "<< /Type /StructElem /S /H1 /P 6 0 R /Pg 3 0 R /K 0 >>",
      "<< /Type /StructElem /S /P /P 6 0 R /Pg 3 0 R /K [1 << /Type /MCR /Pg 3 0 R /MCID 1 >>] >>",
      "<< /Type /StructElem /S /Table /P 6 0 R /K 10 0 R >>",
      "<< /Type /StructElem /S /TR /P 9 0 R /K 11 0 R >>",
      "<< /Type /StructElem /S /TD /P 10 0 R /Pg 3 0 R /K 2 >>",
      "<< /Nums [0 [7 0 R 8 0 R 11 0 R]] >>",
      "<< /Type /StructElem /S /Figure /P 6 0 R /Alt (none) >>",
  };
  std::string raw = dir.file("raw.pdf");
  writeFile(raw, makePdf(objects));
  std::string tagged = dir.file("tagged.pdf");
  // qpdf moves the objects into compressed object streams, so the structure elements must be read
  // from there and not from plain objects.
  ASSERT_EQ(run("qpdf --object-streams=generate " + q(raw) + " " + q(tagged) + " >/dev/null 2>&1").status, 0);
  std::string expected = qpdfTags(dir, tagged);
  // Checking qpdf's side against fixed text first means two empty lists cannot pass as a match.
  // The order is by bytes, which puts TR before Table.
  EXPECT_EQ(expected, "Document\nH1\nP\nTD\nTR\nTable\n");
  EXPECT_EQ(ourTags(tagged), expected);
}

// A file exported with tags by an office suite, when one is installed.
TEST(TagFiles, OfficeExportMatchesQpdf) {
  if (!have("qpdf") || !have("python3")) GTEST_SKIP() << "qpdf or python3 not available";
  const char* office = have("soffice") ? "soffice" : have("libreoffice") ? "libreoffice" : nullptr;
  if (!office) GTEST_SKIP() << "no office suite for a tagged export";
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  // The temporary stream is destroyed at the end of this statement, so the file is complete before
  // the converter reads it.
  std::ofstream(dir.file("doc.html")) << "<html><body><h1>Title</h1><p>Text</p><table><tr><td>a</td></tr></table></body></html>";
  std::string convert = std::string(office) + " --headless --convert-to 'pdf:writer_pdf_Export:{\"UseTaggedPDF\":{\"type\":\"boolean\",\"value\":\"true\"}}' --outdir " +
                        q(dir.path) + " " + q(dir.file("doc.html")) + " >/dev/null 2>&1";
  // A converter that fails says nothing about the tag code, so the test is skipped rather than
  // failed.
  if (run(convert).status != 0) GTEST_SKIP() << "the office suite did not convert";
  std::string exported = dir.file("doc.pdf");
  // The tags are up to the office suite, so there is no fixed list here; the two readings just
  // have to agree.
  EXPECT_EQ(ourTags(exported), qpdfTags(dir, exported));
}

}  // namespace
