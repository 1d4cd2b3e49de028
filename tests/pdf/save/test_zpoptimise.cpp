// Optimised saves: unreachable objects are left out, references to them become null, and the
// catalog entries named by CleanUp are hidden for the save and back afterwards, also when the save
// fails.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/dvkprogress.h"
#include "pdf/save/zpoptimise.h"
#include "pdf/save/zpsave.h"
#include "tool_testutil.h"

namespace {

// Numbers of the objects a file defines.
std::set<int> objectsIn(const std::string& pdf) {
  std::set<int> numbers;
  std::istringstream lines(pdf);
  for (std::string line; std::getline(lines, line);) {
    size_t digits = line.find_first_not_of("0123456789");
    if (digits > 0 && digits != std::string::npos && line.compare(digits, 6, " 0 obj") == 0)
      numbers.insert(std::stoi(line.substr(0, digits)));
  }
  return numbers;
}

class Optimise : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  uint8_t oldOptimise = 0;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    ensureStopOperators();
    oldOptimise = zpSetOptimise(1);
    zpSetSavePDF14(1);
  }
  void TearDown() override { zpSetOptimise(oldOptimise); }

  // 1 catalog, 2 pages, 3 page, 4 its font, 5 a page outside the tree and 6 its font, 7 nothing
  // refers to it, 8 outlines named by CleanUp, 9 an annotation pointing at the orphan page;
  // 10 is reachable through the catalog (damaged when asked).
  ZPDoc* open(bool damaged = false) {
    std::string path = dir.file(damaged ? "damaged.pdf" : "in.pdf");
    writeFile(path, makePdf({
                        "<< /Type /Catalog /Pages 2 0 R /Outlines 8 0 R /CleanUp << /Outlines 1 >> /Extra 10 0 R >>",
                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 4 0 R >> >> "
                        "/Annots [9 0 R] >>",
                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 6 0 R >> >> >>",
                        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
                        "<< /Unused true >>",
                        "<< /Type /Outlines /Count 0 >>",
                        "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [5 0 R /Fit] >>",
                        damaged ? "<< /Broken [ 1 2 >> >>" : "<< /Fine true >>",
                    }));
    ZPDoc* doc = zpDocOpen(path.c_str());
    EXPECT_NE(doc, nullptr) << dvkErrorGetMessage();
    return doc;
  }

  int save(ZPDoc* doc, const std::string& path) { return zpSerialise(path.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0); }

  // The catalog as the document holds it: Outlines back, CleanUp naming it with 1.
  void expectCatalogRestored(ZPDoc* doc) {
    ZPObj* outlines = zpDictGet(doc->catalog, "Outlines", ZPOBJ_DICT);
    ASSERT_NE(outlines, nullptr);
    EXPECT_EQ(outlines->payload.dict->id, zpRefPack(8, 0));
    ZPObj* cleanUp = zpDictGet(doc->catalog, "CleanUp", ZPOBJ_DICT);
    ASSERT_NE(cleanUp, nullptr);
    ZPObj* mark = zpDictGet(cleanUp->payload.dict, "Outlines", ZPOBJ_INT);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->payload.i, 1);
  }
};

TEST_F(Optimise, OnlyReachableObjectsAreWritten) {
  ZPDoc* doc = open();
  ASSERT_NE(doc, nullptr);
  std::string out = dir.file("out.pdf");
  ASSERT_EQ(save(doc, out), 0) << dvkErrorGetMessage();
  std::string pdf = readFile(out);
  std::set<int> written = objectsIn(pdf);
  for (int n : {1, 2, 3, 4, 9, 10}) EXPECT_TRUE(written.count(n)) << n;
  // The orphan page and its font, the unused object and the hidden outlines are left out.
  for (int n : {5, 6, 7, 8}) EXPECT_FALSE(written.count(n)) << n;
  EXPECT_NE(pdf.find("/Dest [null /Fit]"), std::string::npos) << pdf;
  EXPECT_EQ(pdf.find("/CleanUp"), std::string::npos);
  EXPECT_EQ(pdf.find("/Outlines"), std::string::npos);
  expectCatalogRestored(doc);
  zpDocClose(doc);

  ZPDoc* again = zpDocOpen(out.c_str());
  ASSERT_NE(again, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(zpDocGetPageCount(again), 1);
  zpDocClose(again);

  // Without optimisation every object is written.
  zpSetOptimise(0);
  ZPDoc* plain = open();
  ASSERT_EQ(save(plain, out), 0) << dvkErrorGetMessage();
  zpDocClose(plain);
  EXPECT_EQ(objectsIn(readFile(out)).size(), 11u);  // and Info
}

TEST_F(Optimise, HiddenEntriesComeBackWhenTheSaveFails) {
  ZPDoc* doc = open(true);
  ASSERT_NE(doc, nullptr);
  std::string out = dir.file("out.pdf");
  // A save cancelled while objects are written fails after the pruning hid the entries.
  DVKProgress* progress = dvkProgressCreate(100);
  ASSERT_NE(progress, nullptr);
  dvkProgressSetCallbacks(progress, nullptr, nullptr, [](void*) { return 1; }, nullptr, nullptr);
  zpSetTLocalProgress(progress);
  EXPECT_EQ(save(doc, out), DVK_ERR_CANCEL);
  zpSetTLocalProgress(nullptr);
  dvkProgressFree(progress);
  expectCatalogRestored(doc);
  // The next save works and hides them again; the damaged object it reaches is left out.
  ASSERT_EQ(save(doc, out), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpSerialiseGetOmitted(doc), 1);
  std::string pdf = readFile(out);
  EXPECT_EQ(pdf.find("/Outlines"), std::string::npos);
  EXPECT_NE(pdf.find("/Extra null"), std::string::npos) << pdf;
  EXPECT_FALSE(objectsIn(pdf).count(10));
  expectCatalogRestored(doc);
  zpDocClose(doc);
}

// A page the save prepares without its record (not read since the file opened) is tidied as one it
// prepares with its record: entries of the wrong type or naming no object leave its resources, the
// temporary keys and the structure mark go, and a page inheriting its resources gets its own copy.
TEST_F(Optimise, PagesSavedWithoutARecordAreTidiedAsPagesWithOne) {
  std::string path = dir.file("tidy.pdf");
  writeFile(path, makePdf({
                      "<< /Type /Catalog /Pages 2 0 R >>",
                      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources << /Font << /F9 5 0 R >> >> >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /DVKValidStructure 0 "
                      "/Resources << /Font << /F1 6 0 R /F2 40 0 R /F3 5 0 R >> /XObject << /X1 7 0 R >> "
                      "/tmpResCounter 3 >> >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /CropBox [0 0 100 100] >>",
                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                      "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] >>",
                      "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] >>",
                  }));
  auto saved = [&](bool withRecords, const std::string& out) {
    ZPDoc* doc = zpDocOpen(path.c_str());
    EXPECT_NE(doc, nullptr) << dvkErrorGetMessage();
    if (!doc) return std::string();
    std::vector<ZPPage*> pages;
    if (withRecords)
      for (int32_t i = 0; i < zpDocGetPageCount(doc); i++) pages.push_back(zpDocGetPage(doc, i));
    EXPECT_EQ(save(doc, out), 0) << dvkErrorGetMessage();
    for (ZPPage* page : pages) zpPageRelease(page);
    zpDocClose(doc);
    // The file identifier, a font's unique name and the time differ from save to save.
    std::string pdf = readFile(out);
    for (const char* key : {"/ID", "/DVUID", "/ModDate"})
      for (size_t at = pdf.find(key); at != std::string::npos; at = pdf.find(key, at + 1))
        pdf.erase(at, pdf.find_first_of("])", at) - at);
    return pdf;
  };
  std::string without = saved(false, dir.file("without.pdf"));
  EXPECT_EQ(without, saved(true, dir.file("with.pdf")));

  ZPDoc* again = zpDocOpen(dir.file("without.pdf").c_str());
  ASSERT_NE(again, nullptr) << dvkErrorGetMessage();
  ZPDict* first = zpDocGetPageDict(again, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(zpDictFind(first, zpNameIntern("DVKValidStructure")), nullptr);
  ZPObj* resources = zpDictGet(first, "Resources", ZPOBJ_DICT);
  ASSERT_NE(resources, nullptr);
  EXPECT_EQ(zpDictFind(resources->payload.dict, zpNameIntern("tmpResCounter")), nullptr);
  ZPObj* fonts = zpDictGet(resources->payload.dict, "Font", ZPOBJ_DICT);
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(zpDictFind(fonts->payload.dict, zpNameIntern("F1")), nullptr);  // an XObject
  EXPECT_EQ(zpDictFind(fonts->payload.dict, zpNameIntern("F2")), nullptr);  // no such object
  EXPECT_NE(zpDictFind(fonts->payload.dict, zpNameIntern("F3")), nullptr);
  ZPObj* xobjects = zpDictGet(resources->payload.dict, "XObject", ZPOBJ_DICT);
  ASSERT_NE(xobjects, nullptr);
  EXPECT_EQ(zpDictFind(xobjects->payload.dict, zpNameIntern("X1")), nullptr);  // not a stream
  ZPDict* second = zpDocGetPageDict(again, 1);
  ASSERT_NE(second, nullptr);
  ZPObj* own = zpDictGet(second, "Resources", ZPOBJ_DICT);
  ASSERT_NE(own, nullptr);
  ZPObj* inherited = zpDictGet(own->payload.dict, "Font", ZPOBJ_DICT);
  ASSERT_NE(inherited, nullptr);
  EXPECT_NE(zpDictFind(inherited->payload.dict, zpNameIntern("F9")), nullptr);
  dvkErrorClear();
  zpDocClose(again);
}

}  // namespace
