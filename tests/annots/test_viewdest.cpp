// Destinations resolved into a page and a view: every fit kind, explicit arrays with nulls, names
// through the catalog's Dests, strings through the Names tree, GoTo actions, refusals, and files
// whose destinations lead nowhere or round in a circle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "annots/viewdest.h"
#include "document/zpdoc.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpobjarray.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

// Defined ahead of kBase and kCases because both build strings from it, and objects at namespace
// scope in one file are initialised in the order they are written.
const std::string kLongName(200, 'n');
// The first 127 characters of kLongName. A lookup that cut its key to this length would confuse
// the two, so one case expects the whole name to be found and another expects this one to be
// refused.
const std::string kLongNameCut(127, 'n');

// Objects 1-6 make the document: page 3 has its own CropBox, page 4 takes its MediaBox from the
// page tree. Object 6 is a page dictionary outside the page map that leads back to itself through
// a GoTo action to the name /loop. Objects from 7 on are the dictionaries the cases resolve.
const std::vector<std::string> kBase = {
    "<< /Type /Catalog /Pages 2 0 R /Dests 5 0 R /Names << /Dests << /Kids [<< /Limits [(a) (z)] /Names ["
    "(" + kLongName + ") [3 0 R /Fit] (sec.1) [3 0 R /XYZ 72 700 1.5] (treeDict) << /D [4 0 R /FitBH 10] >>"
    "] >>] >> >> >>",
    "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 500 700] >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /CropBox [0 0 612 792] >>",
    "<< /Type /Page /Parent 2 0 R >>",
    "<< /chap [4 0 R /FitH 600] /dictform << /D [3 0 R /Fit] >> /noD << /X 1 >> /loop [6 0 R /Fit] >>",
    "<< /Type /Page /MediaBox [0 0 100 100] /A << /S /GoTo /D /loop >> >>",
};

// One row of the table. When rc is not 0 only rc and message are compared, so the fields between
// them are just fillers in the refusal rows.
struct Case {
  const char* what;
  std::string dict;  // the dictionary resolved with zpDocGetViewDest
  int rc;
  // As the rows show, 2 is XYZ, 3 FitR, 4 FitBH and 5 FitH; everything else, a missing or unknown
  // fit name included, is 1.
  int fit;
  // Counted from 0, so object 3 is page 0 and object 4 is page 1. A destination without a page
  // also gives 0, which is why the test looks at pageObj too.
  int page;
  // Not the order of a PDF array: FitR 10 20 300 400 names left, bottom, right, top and is
  // expected here as {400, 10, 20, 300}.
  ZPRect view;  // top, left, bottom, right
  float zoom;
  std::string message;  // part of the recorded message when rc is not 0
};

// Object 3's CropBox, 612 by 792. Its MediaBox is 600 by 800, so a view taken from the wrong box
// would fail on both top and right.
const ZPRect kPage1{792, 0, 0, 612};
const ZPRect kNone{-1, -1, -1, -1};

// Rows may be added or moved freely, since object numbers follow from the position, but object 99
// has to stay absent for the last one. Worked example: FitH 500 on object 4 starts from the
// inherited box {700, 0, 0, 500} and replaces only the top, giving {500, 0, 0, 500}.
const std::vector<Case> kCases = {
    {"XYZ with nulls keeps the CropBox edges", "<< /Dest [3 0 R /XYZ null null 0] >>", 0, 2, 0, kPage1, 0, ""},
    {"XYZ -32768 means unset", "<< /Dest [3 0 R /XYZ -32768 -32768 2] >>", 0, 2, 0, {-1, -1, 0, 612}, 2, ""},
    {"XYZ with a position", "<< /Dest [3 0 R /XYZ 72 700 1.5] >>", 0, 2, 0, {700, 72, 0, 612}, 1.5f, ""},
    {"FitR", "<< /Dest [3 0 R /FitR 10 20 300 400] >>", 0, 3, 0, {400, 10, 20, 300}, 0, ""},
    {"FitV is fit 1", "<< /Dest [3 0 R /FitV 100] >>", 0, 1, 0, kPage1, 0, ""},
    {"FitB is fit 1", "<< /Dest [3 0 R /FitB] >>", 0, 1, 0, kPage1, 0, ""},
    {"FitBV is fit 1", "<< /Dest [3 0 R /FitBV 5] >>", 0, 1, 0, kPage1, 0, ""},
    {"an unknown fit is fit 1", "<< /Dest [3 0 R /Foo] >>", 0, 1, 0, kPage1, 0, ""},
    {"no fit name is fit 1", "<< /Dest [3 0 R] >>", 0, 1, 0, kPage1, 0, ""},
    {"FitH takes its top, the box inherited", "<< /Dest [4 0 R /FitH 500] >>", 0, 5, 1, {500, 0, 0, 500}, 0, ""},
    {"FitBH with a null top keeps the box", "<< /Dest [4 0 R /FitBH null] >>", 0, 4, 1, {700, 0, 0, 500}, 0, ""},
    {"no page", "<< /Dest [null /Fit] >>", 0, 1, 0, kNone, 0, ""},
    {"a page number is refused", "<< /Dest [5 /Fit] >>", 14, 0, 0, kNone, 0, "Unexpected destination format"},
    {"a page outside the page map", "<< /Dest [<< /Type /Page /MediaBox [0 0 50 60] >> /Fit] >>", 0, 1,
     ZPVIEW_PAGE_NOT_IN_MAP, {60, 0, 0, 50}, 0, ""},
    {"D when there is no Dest", "<< /D [4 0 R /Fit] >>", 0, 1, 1, {700, 0, 0, 500}, 0, ""},
    {"a name through Dests", "<< /Dest /chap >>", 0, 5, 1, {600, 0, 0, 500}, 0, ""},
    {"a Dests entry holding D", "<< /Dest /dictform >>", 0, 1, 0, kPage1, 0, ""},
    {"a Dests entry without D", "<< /Dest /noD >>", 3, 0, 0, kNone, 0, "'D' missing from dests dict entry"},
    {"a name not in Dests", "<< /Dest /nosuch >>", 3, 0, 0, kNone, 0, "Name not found in dests dictionary - 'nosuch'"},
    {"a string through the Names tree", "<< /Dest (sec.1) >>", 0, 2, 0, {700, 72, 0, 612}, 1.5f, ""},
    {"a tree value holding D", "<< /Dest (treeDict) >>", 0, 4, 1, {10, 0, 0, 500}, 0, ""},
    {"a long string is looked up whole", "<< /Dest (" + kLongName + ") >>", 0, 1, 0, kPage1, 0, ""},
    {"a string cut short is not the long name", "<< /Dest (" + kLongNameCut + ") >>", 3, 0, 0, kNone, 0,
     "Name not found in dests tree - '" + kLongNameCut + "'"},
    {"neither name nor string", "<< /Dest 5 >>", 14, 0, 0, kNone, 0, "Require string for dest not name"},
    {"a GoTo action", "<< /A << /S /GoTo /D [4 0 R /Fit] >> >>", 0, 1, 1, {700, 0, 0, 500}, 0, ""},
    {"a GoTo action to a name", "<< /A << /S /GoTo /D /chap >> >>", 0, 5, 1, {600, 0, 0, 500}, 0, ""},
    {"Dest wins over A", "<< /Dest [3 0 R /Fit] /A << /S /GoTo /D [4 0 R /Fit] >> >>", 0, 1, 0, kPage1, 0, ""},
    {"a URI action", "<< /A << /S /URI /URI (http://example.org) >> >>", 14, 0, 0, kNone, 0,
     "Cannot deal with 'URI' action"},
    {"an action without S", "<< /A << /D [3 0 R /Fit] >> >>", 14, 0, 0, kNone, 0, "'S' missing from action dict"},
    {"a GoTo without D", "<< /A << /S /GoTo >> >>", 14, 0, 0, kNone, 0, "'D' missing from action dict"},
    {"nothing to go to", "<< /Title (x) >>", 14, 0, 0, kNone, 0, "Destination missing from bookmark or hyperlink"},
    {"destinations that lead round", "<< /Dest /loop >>", 14, 0, 0, kNone, 0, "loop"},
    {"a reference to no object", "<< /Dest [99 0 R /Fit] >>", 0, 1, 0, kNone, 0, ""},
};

// TearDown runs before the members are destroyed, so the document is closed while the scoped
// globals and the directory still exist.
class ViewDest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* doc = nullptr;

  void SetUp() override { ASSERT_EQ(zpd.status, 0); }
  void TearDown() override { zpDocClose(doc); }

  // Returns void because ASSERT_NE leaves a function with a bare return. The objects are numbered
  // from 1 in the order of the vector.
  void open(const std::vector<std::string>& objects) {
    std::string path = dir.file("dests.pdf");
    writeFile(path, makePdf(objects));
    doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  }
  // Takes an object number with generation 0, and gives null for an object that is absent or no
  // dictionary, so callers can assert on it.
  ZPDict* object(int n) {
    ZPObj* value = zpDocGetObj(doc, zpRefPack(n, 0));
    return value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr;
  }
};

// All rows are resolved in one document, so a lookup that goes wrong must not disturb the rows
// after it.
TEST_F(ViewDest, EveryFormResolvesAsItShould) {
  std::vector<std::string> objects = kBase;
  for (const Case& c : kCases) objects.push_back(c.dict);
  open(objects);
  for (size_t i = 0; i < kCases.size(); i++) {
    const Case& c = kCases[i];
    SCOPED_TRACE(c.what);
    // Object numbers start at 1 and kBase fills 1 to 6, so row 0 is object 6 + 0 + 1 = 7.
    ZPDict* dict = object(static_cast<int>(kBase.size() + i + 1));
    ASSERT_NE(dict, nullptr);
    ZPViewDest dest{};
    // Starts from -1 edges, the same values a row without a page expects to find afterwards.
    dest.rect = kNone;
    // Drops what the previous row recorded, so that the code and message read below belong to this
    // one.
    dvkErrorClear();
    int rc = zpDocGetViewDest(doc, dict, &dest);
    EXPECT_EQ(rc, c.rc) << dvkErrorGetMessage();
    if (rc) {
      // The returned code and the recorded one have to agree.
      EXPECT_EQ(dvkErrorGetCode(), c.rc);
      EXPECT_NE(std::string(dvkErrorGetMessage()).find(c.message), std::string::npos) << dvkErrorGetMessage();
      continue;
    }
    EXPECT_EQ(dest.destKind, 2);
    EXPECT_EQ(dest.fitKind, c.fit);
    EXPECT_EQ(dest.page, c.page);
    EXPECT_FLOAT_EQ(dest.rect.top, c.view.top);
    EXPECT_FLOAT_EQ(dest.rect.left, c.view.left);
    EXPECT_FLOAT_EQ(dest.rect.bottom, c.view.bottom);
    EXPECT_FLOAT_EQ(dest.rect.right, c.view.right);
    // Both edges are tested because XYZ with -32768 also gives a top of -1, yet its right edge is
    // 612 and its page is known.
    EXPECT_FLOAT_EQ(dest.zoom, c.zoom);
    // A page named has its dictionary; no page has none.
    EXPECT_EQ(dest.pageObj == nullptr, c.view.top == -1 && c.view.right == -1);
  }
}

// The array built here holds the page's dictionary itself rather than a reference to it, and the
// page is still recognised, both by the array form and through an annotation.
TEST_F(ViewDest, ArrayFormAloneAndAnnotations) {
  open(kBase);
  ZPViewDest dest{};
  ZPObj* p1 = zpDocGetObj(doc, zpRefPack(3, 0));
  ASSERT_NE(p1, nullptr);

  // The array form alone leaves the kind 0; it refuses a missing array.
  ZPArray* array = zpArrayCreateInPool(doc, 0, doc->file.pool);
  ZPObj value;
  zpArrayAppend(array, p1);
  zpArrayAppend(array, zpObjSetName("Fit", &value));
  EXPECT_EQ(zpDocGetArrayViewDest(doc, array, &dest), 0);
  // The record was zeroed at its declaration, so 0 shows that the array form does not set the
  // kind; the calls that take a dictionary set it to 2.
  EXPECT_EQ(dest.destKind, 0);
  ASSERT_NE(dest.pageObj, nullptr);
  EXPECT_EQ(dest.pageObj->payload.dict, p1->payload.dict);
  EXPECT_EQ(zpDocGetArrayViewDest(doc, nullptr, &dest), 3);

  // An annotation's record is cleared first; one without Subtype is refused.
  ZPDict* annot = zpDictCreate(doc);
  zpDictPutArray(annot, "Dest", array);
  // Leaves marks in the record, whose rect already holds the page's box from the call above, so
  // that the clearing can be seen even though the call is refused.
  dest.zoom = 9;
  strcpy(dest.name, "kept?");
  EXPECT_EQ(zpAnnotGetViewDest(doc, annot, &dest), 14);
  EXPECT_STREQ(dvkErrorGetMessage(), "Subtype missing from annot dict");
  EXPECT_EQ(dest.zoom, 0);
  EXPECT_STREQ(dest.name, "");
  EXPECT_FLOAT_EQ(dest.rect.top, -1);
  // The only change between the refused call and the accepted one, so Subtype alone decides.
  zpDictPutName(annot, "Subtype", "Link");
  EXPECT_EQ(zpAnnotGetViewDest(doc, annot, &dest), 0);
  EXPECT_EQ(dest.destKind, 2);
  EXPECT_EQ(dest.page, 0);
}

TEST_F(ViewDest, NameWithoutDestsInTheCatalogIsTheMissingKey) {
  // Objects 4 and 5 hang from nothing in the document; the test fetches them by number. The
  // catalog has neither Dests nor Names.
  open({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>", "<< /Dest /chap >>", "<< /Dest (chap) >>"});
  ZPViewDest dest{};
  EXPECT_EQ(zpDocGetViewDest(doc, object(4), &dest), DVK_ERR_MISSING_KEY);
  // Without a Names tree a string names nothing.
  EXPECT_EQ(zpDocGetViewDest(doc, object(5), &dest), 3);
  // The error is not cleared between the two calls, so finding this text shows that the second one
  // recorded its own message.
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Name not found in dests tree - 'chap'"), std::string::npos);
}

}  // namespace
