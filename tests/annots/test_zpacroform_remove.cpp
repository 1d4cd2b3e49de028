// Removing widgets and fields: a deleted page's widgets leave the field tree, one field record's
// widget is deleted with its object, and a copied page's marked widgets are collected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annot_testutil.h"
#include "annots/zpacroform.h"
#include "annots/zpacroform_remove.h"
#include "document/zpdoc_pagemap.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpstring.h"
#include "runtime/dvkbuffer.h"

namespace {

// Two pages: 3 and 4. Fields [6 7 12 11]:
//   6 "name"   text field and widget on page 1
//   7 "choice" radio group without P, kids 8 (page 1) and 10 (page 2)
//   12 "loose" a parent without P whose one kid 9 has no P and is listed in page 1's Annots
//   11 "notes" text field and widget on page 2
std::string twoPageForm(const std::string& fields = "[6 0 R 7 0 R 12 0 R 11 0 R]",
                        const std::vector<std::string>& extra = {}) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [6 0 R 8 0 R 9 0 R] >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [10 0 R 11 0 R] >>",
                  "<< /Fields " + fields + " >>",
                  "<< /FT /Tx /T (name) /P 3 0 R /Subtype /Widget /Rect [10 10 110 30] >>",
                  "<< /FT /Btn /Ff 49152 /T (choice) /V /a /Kids [8 0 R 10 0 R] >>",
                  "<< /Subtype /Widget /Parent 7 0 R /P 3 0 R /Rect [10 40 30 60] /AS /a >>",
                  "<< /Subtype /Widget /Parent 12 0 R /Rect [10 70 30 90] >>",
                  "<< /Subtype /Widget /Parent 7 0 R /P 4 0 R /Rect [10 40 30 60] /AS /Off >>",
                  "<< /FT /Tx /T (notes) /P 4 0 R /Subtype /Widget /Rect [10 10 110 30] >>",
                  "<< /FT /Tx /T (loose) /Kids [9 0 R] >>"};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return makePdf(objects);
}

class FormRemoveTest : public AnnotPageTest {
 protected:
  void openFile(const std::string& pdf) {
    close();
    ensureStopOperators();
    const std::string path = dir.file("form.pdf");
    writeFile(path, pdf);
    doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  }

  // The form's fields as "T" or "T[kids]", in order; "(no form)" without an AcroForm.
  std::string fieldsText() {
    if (!zpDictProbe(zpDocGetCatalog(doc), "AcroForm")) return "(no form)";
    ZPArray* fields = zpDocGetFieldsArray(doc);
    std::string out;
    for (int32_t i = 0; fields && i < zpArrayGetCount(fields); i++) {
      ZPDict* f = zpArrayGet(fields, i)->payload.dict;
      ZPObj* t = zpDictProbe(f, "T");
      out += (out.empty() ? "" : " ") + std::string(t->payload.str->bytes, size_t(t->payload.str->length));
      if (ZPObj* kids = zpDictProbe(f, "Kids")) out += "[" + std::to_string(zpArrayGetCount(kids->payload.array)) + "]";
    }
    return out;
  }

  static int32_t annotsCount(ZPDict* pageDict) {
    ZPObj* a = zpDictProbe(pageDict, "Annots");
    return a ? zpArrayGetCount(a->payload.array) : -1;
  }
};

// Page deletion through the document: only the deleted page's widgets go, a field whose widgets
// were all there goes with them (also a parent without P), and the last page with widgets takes
// the form along.
TEST_F(FormRemoveTest, DeletingAPageTakesItsWidgetsOutOfTheFieldTree) {
  struct Case {
    std::vector<int32_t> deleted;  // page indexes, in order
    const char* fields;
  };
  const Case cases[] = {
      {{0}, "choice[1] notes"},
      {{1}, "name choice[1] loose[1]"},
      {{1, 0}, "(no form)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    openFile(twoPageForm());
    for (int32_t index : c.deleted) ASSERT_EQ(zpDocDeletePage(doc, index), 0) << dvkErrorGetMessage();
    EXPECT_EQ(fieldsText(), c.fields);
  }
  // The radio group keeps the kid of the page that stays.
  openFile(twoPageForm());
  ASSERT_EQ(zpDocDeletePage(doc, 0), 0);
  ZPDict* group = zpArrayGet(zpDocGetFieldsArray(doc), 0)->payload.dict;
  ZPObj* kid = zpArrayGet(zpDictProbe(group, "Kids")->payload.array, 0);
  EXPECT_EQ(zpDictGetID(kid->payload.dict), zpRefPack(10, 0));
}

// Missing pieces and hostile trees: a form without Fields goes, items that are not dictionaries
// go, a field that carries P for the deleted page and kids elsewhere stays without that P, a
// widget listed twice goes from both places, Kids that loop end, and no document or page is the recorded error.
TEST_F(FormRemoveTest, PageWidgetRemovalOnOddTrees) {
  openFile(makePdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /DA (/Helv 0 Tf) >> >>",
                    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] >>"}));
  ZPPage* p = zpDocGetPage(doc, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(zpDocDeleteWidgetsForPage(doc, p), 0);
  zpPageRelease(p);
  EXPECT_EQ(fieldsText(), "(no form)");

  // 13: a field with P on page 1, a kid on page 2 and page 1's widget 6 (in Fields too); 14: a
  // field whose Kids name itself.
  openFile(twoPageForm("[6 0 R 99 0 R (junk) 13 0 R 14 0 R]", {"<< /FT /Tx /T (split) /P 3 0 R /Kids [10 0 R 6 0 R] >>",
                                                               "<< /FT /Tx /T (loop) /Kids [14 0 R] >>"}));
  p = zpDocGetPage(doc, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(zpDocDeleteWidgetsForPage(doc, p), 0);
  zpPageRelease(p);
  EXPECT_EQ(fieldsText(), "split[1] loop[1]");
  EXPECT_EQ(zpDictProbe(zpArrayGet(zpDocGetFieldsArray(doc), 0)->payload.dict, "P"), nullptr);

  dvkErrorClear();
  EXPECT_EQ(zpDocDeleteWidgetsForPage(doc, nullptr), DVK_ERR_MISSING_ARGS);
  EXPECT_STREQ(dvkErrorGetMessage(), "Doc or Page missing for zpDocDeleteWidgetsForPage");
}

// One record's widget: out of the tree and Annots with its object freed; the group keeps its other
// kid and goes with its last; a direct kid dictionary is deleted in place; a record whose widget
// the tree no longer holds reports it.
TEST_F(FormRemoveTest, DeletingAFieldRecordReportsWhatItDid) {
  openFile(twoPageForm());
  page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  auto recordOf = [&](ZPPage* p, uint32_t id) -> ZPAcroForm* {
    for (ZPAcroForm* r = zpPageGetFieldList(p); r; r = zpAcroFormGetNext(r))
      if (zpDictGetID(r->widget) == id) return r;
    return nullptr;
  };
  ZPAcroForm* name = recordOf(page, zpRefPack(6, 0));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(zpPageDeleteField(page, name, 1), 0) << dvkErrorGetMessage();
  EXPECT_EQ(recordOf(page, zpRefPack(6, 0)), nullptr);
  EXPECT_EQ(annotsCount(page->dict), 2);
  EXPECT_EQ(zpDocGetObj(doc, zpRefPack(6, 0)), nullptr);
  dvkErrorClear();
  EXPECT_EQ(fieldsText(), "choice[2] loose[1] notes");

  ZPAcroForm* kid = recordOf(page, zpRefPack(8, 0));
  ASSERT_NE(kid, nullptr);
  EXPECT_EQ(zpPageDeleteField(page, kid, 1), 0) << dvkErrorGetMessage();
  EXPECT_EQ(fieldsText(), "choice[1] loose[1] notes");
  ZPPage* second = zpDocGetPage(doc, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(zpPageDeleteField(second, recordOf(second, zpRefPack(10, 0)), 1), 0) << dvkErrorGetMessage();
  EXPECT_EQ(fieldsText(), "loose[1] notes");
  EXPECT_EQ(zpDocGetObj(doc, zpRefPack(7, 0)), nullptr);
  dvkErrorClear();
  EXPECT_EQ(annotsCount(second->dict), 1);

  // The tree no longer holds the widget: reported, and the record stays in the list.
  ZPAcroForm* notes = recordOf(second, zpRefPack(11, 0));
  ASSERT_NE(notes, nullptr);
  ZPArray* fields = zpDocGetFieldsArray(doc);
  ASSERT_EQ(zpArrayDelete(fields, 1), 0);
  EXPECT_EQ(zpPageDeleteField(second, notes, 1), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_EQ(recordOf(second, zpRefPack(11, 0)), notes);
  EXPECT_EQ(zpPageDeleteField(second, nullptr, 1), DVK_ERR_MISSING_ARGS);
  zpPageRelease(second);

  // A direct kid dictionary: its item goes and no object is freed.
  openFile(makePdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
                    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots 5 0 R >>",
                    "<< /FT /Tx /T (pair) /Kids [<< /Subtype /Widget /Parent 4 0 R /P 3 0 R /Rect [0 0 9 9] >> 6 0 R] >>",
                    "[6 0 R]",
                    "<< /Subtype /Widget /Parent 4 0 R /P 3 0 R /Rect [20 0 29 9] >>"}));
  page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ZPArray* kids = zpDictProbe(zpArrayGet(zpDocGetFieldsArray(doc), 0)->payload.dict, "Kids")->payload.array;
  ZPDict* direct = zpArrayGet(kids, 0)->payload.dict;
  ZPAcroForm* widget = nullptr;
  for (ZPAcroForm* r = zpPageGetFieldList(page); r; r = zpAcroFormGetNext(r))
    if (r->widget == direct) widget = r;
  ASSERT_EQ(widget, nullptr) << "a widget no Annots lists has no record";
  ZPAcroForm fake{};
  fake.widget = direct;
  EXPECT_EQ(zpDocDeleteField(doc, &fake), 0);
  EXPECT_EQ(zpArrayGetCount(kids), 1);
  EXPECT_NE(zpDocGetObj(doc, zpRefPack(6, 0)), nullptr);
  EXPECT_EQ(fieldsText(), "pair[1]");
}

// A copied page's marked widgets: three collected in Annots order, two other annotations kept, the
// page's private AcroForm taken into the collector.
TEST_F(FormRemoveTest, CollectsTheMarkedWidgetsOfACopiedPage) {
  openFile(makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /AcroForm 9 0 R"
                    " /Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] >>",
                    "<< /Subtype /Widget /AcroFormWidget true /Rect [0 0 9 9] >>",
                    "<< /Subtype /Square /Rect [0 0 9 9] >>",
                    "<< /Subtype /Widget /AcroFormWidget false /Rect [0 0 9 9] >>",
                    "<< /Subtype /Text /Rect [0 0 9 9] /AcroFormWidget 1 >>",
                    "<< /Subtype /Widget /AcroFormWidget true /Rect [0 0 9 9] >>",
                    "<< /Fields [] >>"}));
  page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ZPWidgetCollector collector{dvkBufferCreateX(), nullptr};
  ASSERT_NE(collector.widgetIds, nullptr);
  EXPECT_EQ(zpPageRemoveFormWidgets(doc, page, &collector), 0);
  ASSERT_EQ(collector.widgetIds->length, int64_t(3 * sizeof(uint32_t)));
  const auto* ids = reinterpret_cast<const uint32_t*>(dvkBufferGetData(collector.widgetIds));
  EXPECT_EQ(ids[0], zpRefPack(4, 0));
  EXPECT_EQ(ids[1], zpRefPack(6, 0));
  EXPECT_EQ(ids[2], zpRefPack(8, 0));
  EXPECT_EQ(annotsCount(page->dict), 2);
  EXPECT_EQ(zpAnnotIsAcroFormWidget(zpDocGetObj(doc, zpRefPack(4, 0))->payload.dict), 0);
  EXPECT_NE(collector.acroForm, nullptr);
  EXPECT_EQ(zpDictProbe(page->dict, "AcroForm"), nullptr);
  dvkErrorClear();
  EXPECT_EQ(zpPageRemoveFormWidgets(doc, page, nullptr), 0);
  dvkBufferFree(collector.widgetIds);
}

}  // namespace
