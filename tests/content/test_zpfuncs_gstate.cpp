// Graphics-state and XObject operators run over content streams of a small hand-made PDF, through the
// page's own parse context.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "content/zpcontentstate.h"
#include "content/zpgstate.h"
#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfuncs.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "runtime/dvkchainbuff.h"
#include "tool_testutil.h"

namespace {

// A one-page PDF whose page has ExtGState resources A, B and C, and whatever further objects a
// test adds (object numbers from 6 on).
class GStateOpsTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* doc = nullptr;
  ZPPage* page = nullptr;
  ZPGState initial{};

  // contents: a reference to the page's content stream among the extra objects, or empty.
  void open(const std::string& xobjects = "", const std::vector<std::string>& extra = {},
            const std::string& contents = "") {
    ensureStopOperators();
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 4 0 R" +
            (contents.empty() ? std::string() : " /Contents " + contents) + " >>",
        "<< /ExtGState 5 0 R /XObject << " + xobjects + " >> >>",
        "<< /A << /LW 2 >> /B << /CA 0.5 >> /C << /LW 3 >> /N 7 >>",
    };
    objects.insert(objects.end(), extra.begin(), extra.end());
    std::string path = dir.file("gs.pdf");
    std::string pdf = makePdf(objects);
    writeFile(path, pdf);
    doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    page = zpDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr) << dvkErrorGetMessage();
    ASSERT_NE(page->parseContext, nullptr);
    initial = page->run->gstate;
  }

  void SetUp() override { ASSERT_EQ(zpd.status, 0); }
  void TearDown() override {
    zpPageRelease(page);
    zpDocClose(doc);
  }

  // Runs a content text strictly through a context (the page's by default): the first failing
  // operator's code, or 0.
  int run(const std::string& text, ZPParseContext* ctx = nullptr, int flags = 0) {
    if (!ctx) ctx = page->parseContext;
    dvkErrorClear();
    return execText(ctx, text, flags);
  }

  // Runs on the initial graphics state and an empty operand stack.
  int runFresh(const std::string& text, int flags = 0) {
    page->run->gstate = initial;
    zpParseContextClear(page->parseContext);
    return run(text, nullptr, flags);
  }

  std::vector<float> dash() {
    std::vector<float> out;
    ZPArray* a = page->run->gstate.dashArray;
    for (int32_t i = 0; a && i < a->count; i++) out.push_back(zpObjRealValue(&a->items[i]));
    return out;
  }

  ZPDict* extGState(const char* name) {
    ZPObj* v = zpPageFindResource(page, "ExtGState", name);
    return v && v->kind == ZPOBJ_DICT ? v->payload.dict : nullptr;
  }
};

std::string errText(int rc) { return "rc " + std::to_string(rc) + ": " + dvkErrorGetMessage(); }

}  // namespace

TEST_F(GStateOpsTest, LineParametersCheckTheirOperands) {
  open();
  struct Case {
    const char* text;
    int rc;
    float width, miter;
    int flatness, join, cap;
  };
  // Defaults: width 1, miter 10, flatness 0, join 0, cap 0.
  const Case cases[] = {
      {"0 M", 0, 1, 10, 0, 0, 0},
      {"4 M", 0, 1, 4, 0, 0, 0},
      {"2.5 M", 0, 1, 2.5f, 0, 0, 0},
      {"/x M", DVK_ERR_SYNTAX, 1, 10, 0, 0, 0},
      {"101 i", DVK_ERR_OUT_OF_RANGE, 1, 10, 0, 0, 0},
      {"-1 i", DVK_ERR_OUT_OF_RANGE, 1, 10, 0, 0, 0},
      {"1.0E+30 i", DVK_ERR_OUT_OF_RANGE, 1, 10, 0, 0, 0},
      {"50.7 i", 0, 1, 10, 50, 0, 0},
      {"100 i", 0, 1, 10, 100, 0, 0},
      {"/x i", DVK_ERR_SYNTAX, 1, 10, 0, 0, 0},
      {"1.5 j", DVK_ERR_SYNTAX, 1, 10, 0, 0, 0},
      {"3 j", DVK_ERR_OUT_OF_RANGE, 1, 10, 0, 0, 0},
      {"-1 j", DVK_ERR_OUT_OF_RANGE, 1, 10, 0, 0, 0},
      {"2 j", 0, 1, 10, 0, 2, 0},
      {"1.0 J", DVK_ERR_SYNTAX, 1, 10, 0, 0, 0},
      {"3 J", DVK_ERR_OUT_OF_RANGE, 1, 10, 0, 0, 0},
      {"1 J", 0, 1, 10, 0, 0, 1},
      {"3 0 0 2 0 0 cm 2 w", 0, 6, 10, 0, 0, 0},
      {"0.5 0 0 4 0 0 cm 2 w", 0, 8, 10, 0, 0, 0},
      {"-1 w", DVK_ERR_OUT_OF_RANGE, 1, 10, 0, 0, 0},
      {"/x w", DVK_ERR_SYNTAX, 1, 10, 0, 0, 0},
      {"w", 0, 1, 10, 0, 0, 0},  // nothing to pop: traced and passed over
  };
  for (const Case& c : cases) {
    int rc = runFresh(c.text);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rc, c.rc) << errText(rc);
    const ZPGState& g = page->run->gstate;
    EXPECT_FLOAT_EQ(g.lineWidth, c.width);
    EXPECT_FLOAT_EQ(g.miterLimit, c.miter);
    EXPECT_EQ(g.flatness, c.flatness);
    EXPECT_EQ(g.lineJoin, c.join);
    EXPECT_EQ(g.lineCap, c.cap);
  }
  ASSERT_EQ(runFresh("2 w"), 0);
  EXPECT_EQ(page->run->gstate.widthSet, 1);
}

TEST_F(GStateOpsTest, ConcatenatesTheMatrixAndScalesTheLineWidth) {
  open();
  ASSERT_EQ(runFresh("1 0 0 1 10 20 cm 2 0 0 3 0 0 cm"), 0) << dvkErrorGetMessage();
  const ZPMatrix& m = page->run->gstate.ctm;
  // The later matrix applies first: (1, 1) goes to (2, 3), then to (12, 23).
  EXPECT_FLOAT_EQ(m.a, 2);
  EXPECT_FLOAT_EQ(m.d, 3);
  EXPECT_FLOAT_EQ(m.e, 10);
  EXPECT_FLOAT_EQ(m.f, 20);
  // The second matrix takes the matrices in the order they ran: (1, 1) goes to (11, 21), then to
  // (22, 63).
  const ZPMatrix& order = page->run->cmMatrix;
  EXPECT_FLOAT_EQ(order.a, 2);
  EXPECT_FLOAT_EQ(order.d, 3);
  EXPECT_FLOAT_EQ(order.e, 20);
  EXPECT_FLOAT_EQ(order.f, 60);
  // The width set before is carried into device space by the smaller scale.
  EXPECT_FLOAT_EQ(page->run->gstate.lineWidth, 2);
  EXPECT_EQ(runFresh("1 0 0 1 cm"), DVK_ERR_STACK_UNDERFLOW);
  EXPECT_EQ(runFresh("1 0 0 1 0 /x cm"), DVK_ERR_TYPE_CHECK);
}

TEST_F(GStateOpsTest, DashArraysAreScaledRepeatedOrIgnored) {
  open();
  struct Case {
    const char* text;
    int rc;
    std::vector<float> dash;  // after a first "[5 1] 2 d" under the 3 x 2 matrix
    float phase;              // scaled like the dashes: a length along the line
  };
  const Case cases[] = {
      {"[3] 0 d", 0, {6, 6}, 0},
      {"[3 1 2] 1 d", 0, {6, 2, 4, 6, 2, 4}, 2},
      {"[0 0] 0 d", 0, {10, 2}, 4},       // zero gaps at phase 0: unchanged
      {"[4 0] 0 d", 0, {10, 2}, 4},
      {"[0 0] 1 d", 0, {}, 0},            // a pattern of zero length: a solid line
      {"[] 0 d", 0, {}, 0},               // solid line
      {"[1 -2] 0 d", DVK_ERR_OUT_OF_RANGE, {10, 2}, 4},  // a negative item changes nothing
      {"[1 (x)] 0 d", DVK_ERR_TYPE_CHECK, {10, 2}, 4},
      {"5 0 d", DVK_ERR_TYPE_CHECK, {10, 2}, 4},
      {"[1 1] /p d", DVK_ERR_TYPE_CHECK, {10, 2}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(runFresh("3 0 0 2 0 0 cm [5 1] 2 d"), 0) << dvkErrorGetMessage();
    int rc = run(c.text);
    EXPECT_EQ(rc, c.rc) << errText(rc);
    EXPECT_EQ(dash(), c.dash);
    EXPECT_FLOAT_EQ(page->run->gstate.dashPhase, c.phase);
  }
  // A dash array longer than any real pattern is refused.
  std::string huge = "[";
  for (int i = 0; i < 5000; i++) huge += "1 ";
  ASSERT_EQ(runFresh("[5 1] 2 d"), 0);
  EXPECT_EQ(run(huge + "] 0 d"), DVK_ERR_LIMIT_CHECK);
  EXPECT_EQ(dash(), (std::vector<float>{5, 1}));
  ASSERT_EQ(runFresh("[] 0 d"), 0);
  ASSERT_NE(page->run->gstate.dashArray, nullptr);
  EXPECT_EQ(page->run->gstate.dashArray->count, 0);
}

TEST_F(GStateOpsTest, RenderingIntentTakesANameOnly) {
  open();
  ASSERT_EQ(runFresh("/Perceptual ri"), 0);
  EXPECT_STREQ(zpNameGetStr(page->run->gstate.renderingIntent), "Perceptual");
  EXPECT_EQ(run("5 ri"), 0);  // traced; the result is the error recorded so far (none)
  EXPECT_STREQ(zpNameGetStr(page->run->gstate.renderingIntent), "Perceptual");
}

TEST_F(GStateOpsTest, ExtGStatesStackAndTheTableIsCutBackToAnEqualPrefix) {
  open();
  ZPDict* A = extGState("A");
  ZPDict* B = extGState("B");
  ZPDict* C = extGState("C");
  ASSERT_TRUE(A && B && C);
  const ZPGState& g = page->run->gstate;

  ASSERT_EQ(runFresh("/A gs /B gs"), 0) << dvkErrorGetMessage();
  EXPECT_EQ(g.extGStateTop, 1);
  EXPECT_EQ(g.extGState, B);
  ZPDict* merged = g.mergedExtGState;
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(zpDictGetCount(merged), 2);

  // The same dictionary again changes nothing.
  ASSERT_EQ(run("/B gs"), 0);
  EXPECT_EQ(g.extGStateTop, 1);
  EXPECT_EQ(zpDictGetCount(merged), 2);

  // A after A, B merges to what A, B merged to: the table stays A, B.
  ASSERT_EQ(run("/A gs"), 0);
  EXPECT_EQ(g.extGStateTop, 1);
  EXPECT_EQ(g.extGStateStack[0], A);
  EXPECT_EQ(g.extGStateStack[1], B);
  EXPECT_EQ(g.extGState, A);

  // A, C, A: the merge is A's alone again, so the table is cut back to A.
  ASSERT_EQ(runFresh("/A gs /C gs"), 0);
  EXPECT_EQ(g.extGStateTop, 1);
  ASSERT_EQ(run("/A gs"), 0);
  EXPECT_EQ(g.extGStateTop, 0);
  EXPECT_EQ(g.extGStateStack[0], A);
  ZPObj* lw = zpDictGet(g.mergedExtGState, "LW", ZPOBJ_INT);
  ASSERT_NE(lw, nullptr);
  EXPECT_EQ(lw->payload.i, 2);

  // Unknown names and non-dictionaries are passed over; a non-name is an error.
  ASSERT_EQ(runFresh("/Nope gs /N gs"), 0);
  EXPECT_EQ(g.extGStateTop, -1);
  EXPECT_EQ(g.extGState, nullptr);
  EXPECT_EQ(runFresh("5 gs"), DVK_ERR_SYNTAX);
}

TEST_F(GStateOpsTest, ExtGStatePrefixAndMergeHelpers) {
  open();
  ZPDict* A = extGState("A");
  ZPDict* B = extGState("B");
  ZPDict* C = extGState("C");
  DVKChain* pool = zpParseContextGetPool(page->parseContext);
  ZPDict* table[] = {A, B, C};

  ZPGState saved = initial;
  saved.extGStateStack[0] = A;
  saved.extGStateStack[1] = B;
  saved.extGStateStack[2] = C;
  saved.extGStateTop = 2;
  ZPDict* merged = zpfMergeExtGStates(doc, &saved, pool);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(zpDictGetCount(merged), 2);
  EXPECT_FLOAT_EQ(zpObjRealValue(zpDictGet(merged, "LW", ZPOBJ_INT)), 3);  // the later C wins

  EXPECT_EQ(zpfFindExtGStatePrefix(merged, table, 2, pool), 2);
  EXPECT_EQ(zpfFindExtGStatePrefix(A, table, 2, pool), 0);
  EXPECT_EQ(zpfFindExtGStatePrefix(B, table, 2, pool), -1);
  EXPECT_EQ(zpfFindExtGStatePrefix(merged, table, -1, pool), -1);
  EXPECT_EQ(zpfFindExtGStatePrefix(nullptr, table, 2, pool), -1);

  saved.extGStateTop = -1;
  EXPECT_EQ(zpfMergeExtGStates(doc, &saved, pool), nullptr);
  EXPECT_EQ(zpfMergeExtGStates(doc, nullptr, pool), nullptr);
}

TEST_F(GStateOpsTest, WithoutATargetOnlyTheMiterLimitFails) {
  open();
  ZPParseContext* docCtx = doc->file.parseContext;
  zpParseContextClear(docCtx);
  EXPECT_EQ(run("[3] 0 d 2 0 0 2 0 0 cm 2 w 1 J 1 j 5 i /Perceptual ri /A gs", docCtx), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpParseContextCount(docCtx), 0);
  EXPECT_EQ(run("1 M", docCtx), DVK_ERR_PARSING);
  // The page was not touched.
  const ZPGState& g = page->run->gstate;
  EXPECT_TRUE(zpMatrixIsIdentity(&g.ctm));
  EXPECT_FLOAT_EQ(g.lineWidth, 1);
  EXPECT_EQ(g.dashArray, nullptr);
  EXPECT_EQ(g.lineCap, 0);
  EXPECT_EQ(g.lineJoin, 0);
  EXPECT_EQ(g.flatness, 0);
  EXPECT_EQ(g.renderingIntent, nullptr);
  EXPECT_EQ(g.extGStateTop, -1);
}

namespace {

// Objects from 6 on: a 1 x 1 grey image, forms over it, and an optional-content group.
const char* kXObjects =
    "/Im 6 0 R /Opi 7 0 R /OpiOdd 8 0 R /Fm 9 0 R /Empty 10 0 R /Self 11 0 R /Oc 12 0 R /NoType 14 0 R "
    "/PS 15 0 R /Gs 16 0 R";
const std::vector<std::string> kObjects = {
    /* 6 */ "<< /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Length 1 >>\n"
            "stream\nA\nendstream",
    /* 7 */ "<< /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray "
            "/OPI << /2.0 << /Version 2 >> >> /Length 1 >>\nstream\nA\nendstream",
    /* 8 */ "<< /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray "
            "/OPI << /9.9 << >> >> /Length 1 >>\nstream\nA\nendstream",
    /* 9 */ "<< /Subtype /Form /BBox [0 0 1 1] /Matrix [2 0 0 2 10 10] /Resources << /XObject << /Im 6 0 R >> >> "
            "/Length 6 >>\nstream\n/Im Do\nendstream",
    /* 10 */ "<< /Subtype /Form /BBox [0 0 1 1] /Length 3 >>\nstream\n2 w\nendstream",
    /* 11 */ "<< /Subtype /Form /Resources << /XObject << /Im 6 0 R /Self 11 0 R >> >> /Length 15 >>\n"
             "stream\n/Im Do /Self Do\nendstream",
    /* 12 */ "<< /Subtype /Form /OC 13 0 R /Resources << /XObject << /Im 6 0 R >> >> /Length 6 >>\n"
             "stream\n/Im Do\nendstream",
    /* 13 */ "<< /Type /OCG /Name (Layer) >>",
    /* 14 */ "<< /Length 1 >>\nstream\nx\nendstream",
    /* 15 */ "<< /Subtype /PS /Length 1 >>\nstream\nx\nendstream",
    /* 16 */ "<< /Subtype /Form /Resources << /XObject << /Im 6 0 R >> /ExtGState << /G << /CA 0.5 >> >> >> "
             "/Length 16 >>\nstream\nq /G gs /Im Do Q\nendstream",
    /* 17 */ "<< /Length 27 >>\nstream\nq 2 0 0 2 0 0 cm /Self Do Q\nendstream",
};

bool isForm(const ZPVisual* v) { return zpVisualIsGroup(v) && zpGroupGetKind(v) == ZPGROUP_FORM; }

}  // namespace

TEST_F(GStateOpsTest, DoPlacesImages) {
  open(kXObjects, kObjects);
  ASSERT_EQ(runFresh("/Im Do /Opi Do /OpiOdd Do"), 0) << dvkErrorGetMessage();
  ZPVisual* v = page->head->next;
  ASSERT_NE(v, nullptr);
  auto* im = reinterpret_cast<ZPImageVisual*>(v);
  EXPECT_EQ(v->type, ZPVISUAL_IMAGE);
  EXPECT_EQ(im->xobjectStream, zpPageFindXObject(page, "Im"));
  EXPECT_EQ(im->opi, nullptr);
  auto* opi = reinterpret_cast<ZPImageVisual*>(v->next);
  ASSERT_NE(opi, nullptr);
  ASSERT_NE(opi->opi, nullptr);
  EXPECT_NE(zpDictGet(opi->opi, "Version", ZPOBJ_INT), nullptr);  // the 2.0 dictionary
  auto* odd = reinterpret_cast<ZPImageVisual*>(opi->header.next);
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->opi, nullptr);  // neither 1.3 nor 2.0
  EXPECT_EQ(page->lastVisual, &odd->header);
}

TEST_F(GStateOpsTest, DoChecksItsOperandAndPassesOverWhatItCannotPlace) {
  open(kXObjects, kObjects);
  EXPECT_EQ(runFresh("5 Do"), DVK_ERR_TYPE_CHECK);
  EXPECT_EQ(runFresh("/Missing Do /PS Do"), 0);
  EXPECT_EQ(runFresh("/NoType Do"), DVK_ERR_MISSING_KEY);
  EXPECT_EQ(page->head->next, nullptr);
}

TEST_F(GStateOpsTest, AFormBecomesAFormGroupClippedToItsBBox) {
  open(kXObjects, kObjects);
  ASSERT_EQ(runFresh("1 0 0 1 5 0 cm /Fm Do"), 0) << dvkErrorGetMessage();
  ZPVisual* form = page->head->next;
  ASSERT_TRUE(isForm(form));
  EXPECT_EQ(form->next, nullptr);
  EXPECT_EQ(page->lastVisual, form);
  auto* fg = reinterpret_cast<ZPFormGroup*>(form);
  EXPECT_EQ(fg->stream, zpPageFindXObject(page, "Fm"));
  EXPECT_STREQ(zpNameGetStr(fg->resourceName), "Fm");
  EXPECT_FLOAT_EQ(fg->formMatrix.a, 2);

  ZPVisual* clip = zpGroupGetFirstChild(form);
  ASSERT_TRUE(zpGroupIsClip(clip));
  ZPVisual* path = zpGroupGetFirstChild(clip);
  ASSERT_TRUE(zpVisualIsClipPath(path));
  // BBox [0 0 1 1] under the form's Matrix and then the page's translation.
  ZPRect box = zpVisualGetBBox(path);
  EXPECT_NEAR(box.left, 15, 1e-4);
  EXPECT_NEAR(box.bottom, 10, 1e-4);
  EXPECT_NEAR(box.right, 17, 1e-4);
  EXPECT_NEAR(box.top, 12, 1e-4);
  ZPVisual* image = path->next;
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->type, ZPVISUAL_IMAGE);
  EXPECT_FLOAT_EQ(reinterpret_cast<ZPImageVisual*>(image)->image.matrix.a, 2);

  // The page's state is back as before the form.
  EXPECT_EQ(page->run->formResourceTop, -1);
  EXPECT_EQ(page->run->gstateDepth, 0);
  EXPECT_FLOAT_EQ(page->run->gstate.ctm.a, 1);
  EXPECT_FLOAT_EQ(page->run->gstate.ctm.e, 5);
}

TEST_F(GStateOpsTest, AFormThatDrawsNothingLeavesNoGroup) {
  open(kXObjects, kObjects);
  ASSERT_EQ(runFresh("/Empty Do"), 0) << dvkErrorGetMessage();
  EXPECT_EQ(page->head->next, nullptr);
  EXPECT_EQ(page->run->formResourceTop, -1);
  EXPECT_EQ(page->run->gstateDepth, 0);
  EXPECT_TRUE(zpMatrixIsIdentity(&page->run->gstate.ctm));
}

// Objects from 18 on: forms Deep0, Deep1, ... each drawing the image and then the next, more of
// them than the nesting limit allows.
std::vector<std::string> deepChain() {
  std::vector<std::string> objects = kObjects;
  for (int i = 0; i <= ZPF_FORM_DEPTH_MAX + 2; i++) {
    std::string data = i <= ZPF_FORM_DEPTH_MAX + 1 ? "/Im Do /N Do" : "/Im Do";
    objects.push_back("<< /Subtype /Form /Resources << /XObject << /Im 6 0 R /N " + std::to_string(19 + i) +
                      " 0 R >> >> /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
  }
  return objects;
}

const std::string kDeep = std::string(kXObjects) + " /Deep 18 0 R";

TEST_F(GStateOpsTest, AFormInvokingItselfIsDrawnOnce) {
  open(kXObjects, kObjects);
  // Where the form would draw itself the cycle is cut, with no error.
  ASSERT_EQ(runFresh("/Self Do"), 0) << dvkErrorGetMessage();
  ZPVisual* group = page->head->next;
  ASSERT_TRUE(isForm(group));
  ZPVisual* image = zpGroupGetFirstChild(group);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->type, ZPVISUAL_IMAGE);
  EXPECT_EQ(image->next, nullptr);
  EXPECT_EQ(group->next, nullptr);
  EXPECT_EQ(page->run->formResourceTop, -1);
  EXPECT_EQ(page->run->gstateDepth, 0);
}

TEST_F(GStateOpsTest, AChainOfFormsRuns50Deep) {
  open(kDeep, deepChain());
  // What was drawn stays; the Do reports that the chain was cut at the nesting limit.
  ASSERT_EQ(runFresh("/Deep Do"), DVK_ERR_STACK_OVERFLOW);
  EXPECT_STREQ(dvkErrorGetMessage(), "Too many nested forms");
  int depth = 0;
  for (ZPVisual* v = page->head->next; isForm(v); depth++) {
    ZPVisual* image = zpGroupGetFirstChild(v);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->type, ZPVISUAL_IMAGE);
    v = image->next;
  }
  EXPECT_EQ(depth, ZPF_FORM_DEPTH_MAX);
  EXPECT_EQ(page->run->formResourceTop, -1);
  EXPECT_EQ(page->run->gstateDepth, 0);

  // The 51st level fails before it runs anything.
  page->run->formResourceTop = ZPF_FORM_DEPTH_MAX - 1;
  ZPVisual* group = nullptr;
  dvkErrorClear();
  EXPECT_EQ(zpfExecForm(zpPageFindXObject(page, "Fm"), page->parseContext, zpNameIntern("Fm"), nullptr, nullptr, 1,
                        &group),
            DVK_ERR_STACK_OVERFLOW);
  EXPECT_STREQ(dvkErrorGetMessage(), "Too many nested forms");
  EXPECT_EQ(group, nullptr);
  page->run->formResourceTop = -1;
}

TEST_F(GStateOpsTest, AFormThatFailedForDepthFailsAtOnceUntilTheNextPageInterpretation) {
  open(kDeep, deepChain());
  ASSERT_EQ(runFresh("/Deep Do"), DVK_ERR_STACK_OVERFLOW);
  ZPVisual* group = page->head->next;
  ASSERT_TRUE(isForm(group));
  // Run again, it draws nothing: the list still ends with the first group.
  EXPECT_EQ(runFresh("/Deep Do"), DVK_ERR_STACK_OVERFLOW);
  EXPECT_EQ(group->next, nullptr);
  EXPECT_EQ(page->lastVisual, group);
  // Other forms still run.
  EXPECT_EQ(runFresh("/Fm Do"), 0) << dvkErrorGetMessage();
  EXPECT_TRUE(isForm(group->next));
  // A new interpretation of the page runs it again.
  zpParseContextResetObjState(page->parseContext);
  ASSERT_EQ(runFresh("/Deep Do"), DVK_ERR_STACK_OVERFLOW);
  ASSERT_NE(group->next, nullptr);
  EXPECT_TRUE(isForm(group->next->next));
}

TEST_F(GStateOpsTest, AFormDrawnAgainIsReadFromMemory) {
  open(kXObjects, kObjects);
  ASSERT_EQ(runFresh("/Fm Do"), 0) << dvkErrorGetMessage();
  // With the file gone, only the data kept in memory can draw the form again.
  ASSERT_EQ(std::remove(dir.file("gs.pdf").c_str()), 0);
  ASSERT_EQ(runFresh("/Fm Do"), 0) << dvkErrorGetMessage();
  ZPVisual* second = page->head->next ? page->head->next->next : nullptr;
  ASSERT_TRUE(isForm(second));
  ZPVisual* clip = zpGroupGetFirstChild(second);
  ASSERT_TRUE(zpGroupIsClip(clip));
  ZPVisual* image = zpGroupGetFirstChild(clip)->next;
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->type, ZPVISUAL_IMAGE);
}

TEST_F(GStateOpsTest, TheContentBudgetEndsEvenATolerantRunKeepingWhatWasDrawn) {
  open(kXObjects, kObjects);
  ZPParseContext* ctx = page->parseContext;
  ctx->contentBudgetLimit = 50;
  zpParseContextResetObjState(ctx);
  std::string text = "/Im Do";
  for (int i = 0; i < 100; i++) text += " 0 w";
  EXPECT_EQ(runFresh(text, 1), DVK_ERR_LIMIT_CHECK);
  EXPECT_STREQ(dvkErrorGetMessage(), "Content work limit exceeded");
  ASSERT_NE(page->head->next, nullptr);
  EXPECT_EQ(page->head->next->type, ZPVISUAL_IMAGE);
  // Spent until the page's next interpretation: the next run ends at its first token.
  EXPECT_EQ(runFresh("/Im Do", 1), DVK_ERR_LIMIT_CHECK);
  EXPECT_EQ(page->head->next->next, nullptr);

  // Inside a form: the page's two tokens, the form's run cost and its first token fit; its second
  // does not, and the failure ends the page's tolerant run too.
  ctx->contentBudgetLimit = 2 + ZP_FORM_RUN_COST + 1;
  zpParseContextResetObjState(ctx);
  EXPECT_EQ(runFresh("/Fm Do /Im Do", 1), DVK_ERR_LIMIT_CHECK);
  EXPECT_EQ(page->head->next->next, nullptr);
  EXPECT_EQ(page->run->formResourceTop, -1);
  EXPECT_EQ(page->run->gstateDepth, 0);
  // A run cost that does not fit runs nothing.
  ctx->contentBudgetLimit = ZP_FORM_RUN_COST;
  zpParseContextResetObjState(ctx);
  EXPECT_EQ(runFresh("/Fm Do", 1), DVK_ERR_LIMIT_CHECK);
  EXPECT_EQ(page->head->next->next, nullptr);
}

TEST_F(GStateOpsTest, AFormsLayerAndExtGStatesStayWithItsGroup) {
  open(kXObjects, kObjects);
  ASSERT_EQ(runFresh("/A gs /Oc Do /Gs Do"), 0) << dvkErrorGetMessage();
  ZPVisual* oc = page->head->next;
  ASSERT_TRUE(isForm(oc));
  ZPObj* layer = zpPageFindXObject(page, "Oc") ? zpDictGet(zpPageFindXObject(page, "Oc")->dict, "OC", ZPOBJ_DICT)
                                                : nullptr;
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(oc->ocMembership, layer->payload.dict);
  EXPECT_EQ(zpGroupGetFirstChild(oc)->ocMembership, layer->payload.dict);  // drawn inside the layer
  EXPECT_EQ(page->parseContext->layerTop, -1);

  // Inside a form only its own ExtGStates apply; afterwards the page's are back.
  ZPVisual* gsForm = oc->next;
  ASSERT_TRUE(isForm(gsForm));
  ZPVisual* image = zpGroupGetFirstChild(gsForm);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->extGStateTop, 0);
  EXPECT_NE(zpDictGet(image->extGStateStack[0], "CA", ZPOBJ_REAL), nullptr);
  EXPECT_EQ(page->run->gstate.extGStateTop, 0);
  EXPECT_EQ(page->run->gstate.extGStateStack[0], extGState("A"));
}

TEST_F(GStateOpsTest, ABBoxClipThatCannotBeMadeLeavesTheVisualsAsTheyWere) {
  open(kXObjects, kObjects);
  ASSERT_EQ(runFresh("/Im Do /Im Do"), 0) << dvkErrorGetMessage();
  ZPVisual* first = page->head->next;
  ZPVisual* second = first->next;
  ASSERT_NE(second, nullptr);
  for (const char* text : {"<< /BBox /x >>", "<< /BBox [0 0 1] >>", "<< /BBox [1 1 1 1] >>"}) {
    SCOPED_TRACE(text);
    ZPObj form{};
    ASSERT_EQ(zpDocEvalString(doc, doc->file.parseContext, &form, text, ZPOBJ_DICT), 0);
    EXPECT_NE(zpfMakeBBoxClip(page, form.payload.dict, first, nullptr), 0);
    EXPECT_EQ(page->head->next, first);
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(page->lastVisual, second);
    EXPECT_EQ(page->run->gstate.clip, nullptr);
  }
  // A good one wraps the run in a Clip group in its place, without touching the current clip.
  ZPObj form{};
  ASSERT_EQ(zpDocEvalString(doc, doc->file.parseContext, &form, "<< /BBox [0 0 4 4] >>", ZPOBJ_DICT), 0);
  ASSERT_EQ(zpfMakeBBoxClip(page, form.payload.dict, second, nullptr), 0);
  ZPVisual* clip = first->next;
  ASSERT_TRUE(zpGroupIsClip(clip));
  EXPECT_TRUE(zpVisualIsClipPath(zpGroupGetFirstChild(clip)));
  EXPECT_EQ(zpGroupGetFirstChild(clip)->next, second);
  EXPECT_EQ(page->lastVisual, clip);
  EXPECT_EQ(page->run->gstate.clip, nullptr);
}

TEST_F(GStateOpsTest, ThePagesOwnContentsDrawTheSelfInvokingFormOnce) {
  open(kXObjects, kObjects, "17 0 R");
  int status = -1;
  ZPVisual* v = zpPageGetVisList(page, &status);
  EXPECT_EQ(status, 0) << dvkErrorGetMessage();
  int depth = 0;
  for (; isForm(v); depth++) v = zpGroupGetFirstChild(v)->next;
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(page->run->formResourceTop, -1);
  EXPECT_EQ(page->run->gstateDepth, 0);
}

TEST_F(GStateOpsTest, HostileGraphicsStateContentEnds) {
  open();
  // Widths that overflow to infinity are refused; wide lines are kept as they are.
  const std::string huge = "100000000000000000000000000000000000000.0";  // 1e38
  EXPECT_EQ(runFresh(huge + " 0 0 " + huge + " 0 0 cm " + huge + " w"), DVK_ERR_OUT_OF_RANGE);
  ASSERT_EQ(runFresh("1500 w"), 0);
  EXPECT_FLOAT_EQ(page->run->gstate.lineWidth, 1500.0f);

  // q nested 1,000 deep: 256 states are saved, the rest refused, and the Qs end back at the start.
  std::string saves, restores;
  for (int i = 0; i < 1000; i++) saves += "q ";
  for (int i = 0; i < 1000; i++) restores += "Q ";
  ASSERT_EQ(runFresh(saves + "3 w", 1), 0);
  EXPECT_EQ(page->run->gstateDepth, ZP_GSTATE_STACK_SIZE);
  ASSERT_EQ(run(restores, nullptr, 1), 0);
  EXPECT_EQ(page->run->gstateDepth, 0);
  EXPECT_FLOAT_EQ(page->run->gstate.lineWidth, initial.lineWidth);
}
