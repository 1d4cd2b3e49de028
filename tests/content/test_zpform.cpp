// Form XObjects: the Form groups a page's nested forms become, what they keep of their Do, the tests
// that decide how a changed form is written, and writing forms back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/zpcontentstate.h"
#include "content/zpform.h"
#include "content/zppagestream.h"
#include "content/zpresdict.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "tool_testutil.h"
#include "content/zpdisplaylist.h"
#include "content/zpvisual_transform.h"

namespace {

// Page content: a cm, then Outer (Matrix 2x about the origin) drawing a square and Inner
// (translated by 3, 3) drawing a unit square; Twice draws Inner at two places.
constexpr const char* kContent = "q 1 0 0 1 10 20 cm /Outer Do Q";

class FormXObjectTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* doc = nullptr;
  ZPPage* page = nullptr;

  static std::string stream(const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  }

  // A one-page file: objects 1-3 catalog, pages, page; 4 the content; 5 Outer; 6 Inner; then extra.
  void open(const std::string& content = kContent, const std::string& outerExtra = "",
            const std::vector<std::string>& extra = {}, const std::string& outerContent = "0 0 5 5 re f /Inner Do") {
    ensureStopOperators();
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R"
        " /Resources << /XObject << /Outer 5 0 R /Inner 6 0 R >> >> >>",
        stream("", content),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Matrix [2 0 0 2 0 0] " + outerExtra +
                   " /Resources << /XObject << /Inner 6 0 R >> >>",
               outerContent),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Matrix [1 0 0 1 3 3]", "0 0 1 1 re f"),
    };
    objects.insert(objects.end(), extra.begin(), extra.end());
    std::string path = dir.file("forms.pdf");
    writeFile(path, makePdf(objects));
    doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    page = zpDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr) << dvkErrorGetMessage();
    int status = 0;
    zpPageGetVisList(page, &status);
    ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  }

  void TearDown() override {
    if (page) {
      page->editCount = 0;
      zpPageRelease(page);
    }
    if (doc) zpDocClose(doc);
  }

  // The Form groups of the page in depth-first order.
  std::vector<ZPFormGroup*> forms() {
    std::vector<ZPFormGroup*> out;
    for (ZPVisual* v = zpPageGetFirstVisual(page); v; v = zpVisualWalkNext(v))
      if (zpVisualIsFormGroup(v)) out.push_back(reinterpret_cast<ZPFormGroup*>(v));
    return out;
  }

  // Runs content on the page after its list, from an identity CTM; the new top-level visuals.
  std::vector<ZPVisual*> runAfter(const std::string& content) {
    ZPVisual* last = zpPageGetLastTopVisual(page);
    zpGStateInit(&page->run->gstate, nullptr);
    page->run->gstateDepth = 0;
    zpParseContextClear(page->parseContext);
    EXPECT_EQ(execText(page->parseContext, content, 0), 0) << dvkErrorGetMessage();
    std::vector<ZPVisual*> out;
    for (ZPVisual* v = last ? last->next : zpPageGetFirstVisual(page); v; v = v->next) out.push_back(v);
    return out;
  }

  // The filled paths below g in depth-first order.
  static std::vector<ZPVisual*> paths(ZPVisual* g) {
    std::vector<ZPVisual*> out;
    ZPVisual* stop = g->next;
    for (ZPVisual* v = zpGroupGetFirstChild(g); v && v != stop; v = zpVisualWalkNext(v))
      if (v->type == ZPVISUAL_PATH && !zpVisualIsClipPath(v)) out.push_back(v);
    return out;
  }
};

void expectMatrix(const ZPMatrix& m, std::vector<float> want) {
  EXPECT_NEAR(m.a, want[0], 1e-4);
  EXPECT_NEAR(m.b, want[1], 1e-4);
  EXPECT_NEAR(m.c, want[2], 1e-4);
  EXPECT_NEAR(m.d, want[3], 1e-4);
  EXPECT_NEAR(m.e, want[4], 1e-4);
  EXPECT_NEAR(m.f, want[5], 1e-4);
}

void expectBox(const ZPRect& r, float left, float bottom, float right, float top) {
  EXPECT_NEAR(r.left, left, 1e-3);
  EXPECT_NEAR(r.bottom, bottom, 1e-3);
  EXPECT_NEAR(r.right, right, 1e-3);
  EXPECT_NEAR(r.top, top, 1e-3);
}

// ---- Groups of nested forms --------------------------------------------------------------------

TEST_F(FormXObjectTest, NestedFormsBecomeNestedGroupsKeepingTheStateOfTheirDo) {
  ASSERT_NO_FATAL_FAILURE(open());
  std::vector<ZPFormGroup*> f = forms();
  ASSERT_EQ(f.size(), 2u);
  ZPFormGroup* outer = f[0];
  ZPFormGroup* inner = f[1];
  EXPECT_STREQ(zpNameGetStr(outer->resourceName), "Outer");
  EXPECT_STREQ(zpNameGetStr(inner->resourceName), "Inner");
  EXPECT_EQ(zpVisualGetEnclosingForm(&inner->group.header), &outer->group.header);
  EXPECT_EQ(zpVisualGetEnclosingForm(&outer->group.header), nullptr);

  // The CTM at each Do, before the form's own Matrix: the page's cm, then that and Outer's Matrix.
  expectMatrix(outer->savedCtm, {1, 0, 0, 1, 10, 20});
  expectMatrix(outer->savedGState.ctm, {1, 0, 0, 1, 10, 20});
  expectMatrix(outer->formMatrix, {2, 0, 0, 2, 0, 0});
  expectMatrix(inner->savedCtm, {2, 0, 0, 2, 10, 20});
  expectMatrix(inner->formMatrix, {1, 0, 0, 1, 3, 3});

  // Each form's paths in page space: Outer's square, and Inner's unit square at 3, 3 in Outer.
  std::vector<ZPVisual*> own = paths(&inner->group.header);
  ASSERT_EQ(own.size(), 1u);
  expectBox(own[0]->bbox, 16, 26, 18, 28);
  std::vector<ZPVisual*> all = paths(&outer->group.header);
  ASSERT_EQ(all.size(), 2u);
  expectBox(all[0]->bbox, 10, 20, 20, 30);
}

TEST_F(FormXObjectTest, GroupsMatchTheFormsAnIndependentReaderRuns) {
  if (!have("mutool")) GTEST_SKIP() << "mutool missing";
  ASSERT_NO_FATAL_FAILURE(open("/Outer Do q 1 0 0 1 50 50 cm /Inner Do /Outer Do Q"));
  ToolRun trace = runStdout("mutool trace " + q(dir.file("forms.pdf")) + " 2>/dev/null");
  ASSERT_EQ(trace.status, 0);
  // The content has no clip of its own: mutool clips to a form's BBox once per form it runs.
  auto count = [&](const std::string& tag) {
    size_t n = 0;
    for (size_t at = trace.out.find(tag); at != std::string::npos; at = trace.out.find(tag, at + 1)) n++;
    return n;
  };
  // Outer twice (each with Inner inside) and Inner once: five form runs, each one Form group.
  EXPECT_EQ(count("<clip_path"), 5u);
  EXPECT_EQ(forms().size(), count("<clip_path"));
  // Every filled square of every run is one path visual.
  size_t leaves = 0;
  for (ZPVisual* v = zpPageGetFirstVisual(page); v; v = zpVisualWalkNext(v))
    if (v->type == ZPVISUAL_PATH && !zpVisualIsClipPath(v)) leaves++;
  EXPECT_EQ(leaves, count("<fill_path"));
}

// ---- Marks and the tests that choose how a changed form is written -----------------------------

TEST_F(FormXObjectTest, ChangesMarkEveryEnclosingFormUnlessSuppressed) {
  ASSERT_NO_FATAL_FAILURE(open());
  std::vector<ZPFormGroup*> f = forms();
  ASSERT_EQ(f.size(), 2u);
  ZPVisual* square = paths(&f[1]->group.header)[0];
  int saved = zpGetNoFormMarks();
  zpSetNoFormMarks(1);
  zpFormMarkModified(page, square);
  EXPECT_EQ(f[0]->modified, 0);
  EXPECT_EQ(f[1]->modified, 0);
  zpSetNoFormMarks(0);
  zpFormMarkModified(page, square);
  EXPECT_EQ(f[0]->modified, 1);
  EXPECT_EQ(f[1]->modified, 1);
  zpPageClearFormsModified(page);
  EXPECT_EQ(f[0]->modified, 0);
  EXPECT_EQ(f[1]->modified, 0);
  zpSetNoFormMarks(saved);
}

TEST_F(FormXObjectTest, OpacityGroupsStampsAndFieldsKeepAFormAsItsOwnStream) {
  ASSERT_NO_FATAL_FAILURE(open("/Outer Do", "/Group << /S /Transparency >>"));
  std::vector<ZPFormGroup*> f = forms();
  ASSERT_EQ(f.size(), 2u);
  ZPVisual* outer = &f[0]->group.header;
  ZPVisual* inner = &f[1]->group.header;
  EXPECT_TRUE(zpFormHasGroup(outer));
  EXPECT_FALSE(zpFormCanInline(outer));
  EXPECT_FALSE(zpFormHasGroup(inner));
  EXPECT_TRUE(zpFormCanInline(inner));

  // Opacity: the product of the ca values of the form's ExtGState stack.
  ZPObj v;
  ZPDict* half = zpDictCreate(doc);
  zpDictPut(half, zpNameIntern("ca"), zpObjSetReal(0.5f, &v));
  ZPDict* twice = zpDictCreate(doc);
  zpDictPut(twice, zpNameIntern("ca"), zpObjSetReal(2.0f, &v));
  ZPDict* stack[2] = {half, twice};
  inner->extGStateStack = stack;
  inner->extGStateTop = 0;
  EXPECT_TRUE(zpFormHasOpacity(inner));
  EXPECT_FALSE(zpFormCanInline(inner));
  inner->extGStateTop = 1;  // 0.5 x 2
  EXPECT_FALSE(zpFormHasOpacity(inner));
  inner->extGStateTop = 0;
  // A removed form is written inline whatever it is.
  zpVisualSetRemoved(inner, 1);
  EXPECT_TRUE(zpFormCanInline(inner));
  zpVisualSetRemoved(inner, 0);
  inner->extGStateStack = nullptr;
  inner->extGStateTop = -1;
  // A header stamp stays a stream of its own.
  ZPDict* innerDict = f[1]->stream->dict;
  zpDictPutInt(innerDict, "DravikHeader", 1);
  EXPECT_FALSE(zpFormCanInline(inner));
  zpDictRemove(innerDict, zpNameIntern("DravikHeader"));
  EXPECT_EQ(zpFormHasFieldText(inner, nullptr), 0);
  EXPECT_FALSE(zpFormIsInteractive(inner));
  EXPECT_EQ(zpFormGetResources(inner), nullptr);
  EXPECT_NE(zpFormGetResources(outer), nullptr);
}

TEST_F(FormXObjectTest, StreamDictionariesAreCopiedButTheirFilterAndLength) {
  ASSERT_NO_FATAL_FAILURE(open());
  ZPStream* src = forms()[0]->stream;
  zpDictPutName(src->dict, "Filter", "FlateDecode");
  ZPStream* dest = zpStreamCreate(doc, doc->file.pool);
  dest->dict = zpDictCreate(doc);
  zpDictPutInt(dest->dict, "Length", 99);
  ASSERT_EQ(zpFormCopyStreamDict(dest, src), 0);
  EXPECT_EQ(zpDictGet(dest->dict, "Length", ZPOBJ_INT)->payload.i, 99);
  EXPECT_EQ(zpDictFind(dest->dict, zpNameIntern("Filter")), nullptr);
  EXPECT_NE(zpDictFind(dest->dict, zpNameIntern("BBox")), nullptr);
  EXPECT_NE(zpDictFind(dest->dict, zpNameIntern("Matrix")), nullptr);
  EXPECT_NE(zpDictFind(dest->dict, zpNameIntern("Resources")), nullptr);
}

TEST_F(FormXObjectTest, AnExistingFormStreamIsScaledOntoTheRun) {
  ASSERT_NO_FATAL_FAILURE(open("0 0 10 10 re f 10 10 10 10 re f 100 100 5 5 re f"));
  ZPVisual* first = zpPageGetFirstVisual(page);
  ASSERT_NE(first, nullptr);
  ZPVisual* last = first->next;
  ASSERT_NE(last, nullptr);
  // The run's box is [0 0 20 20]; the stream's BBox twice that.
  ZPObj* target = zpDocGetObj(doc, zpRefPack(6, 0));
  ASSERT_NE(target, nullptr);
  ZPStream* stream = target->payload.stream;
  zpDictPutName(stream->dict, "Name", "Placed");
  ZPArray* box = zpArrayCreateInPool(doc, 4, doc->file.pool);
  ZPObj v;
  for (int i = 0; i < 4; i++) zpArraySet(box, i, zpObjSetInt(i < 2 ? 0 : 40, &v));
  zpDictPutArray(stream->dict, "BBox", box);

  ZPVisual* g = zpFormCreateFromVisuals(doc, nullptr, page->resources, first, last, stream, 0);
  ASSERT_NE(g, nullptr) << dvkErrorGetMessage();
  auto* form = reinterpret_cast<ZPFormGroup*>(g);
  expectMatrix(form->group.matrix, {0.5f, 0, 0, 0.5f, 0, 0});
  EXPECT_EQ(form->stream, stream);
  EXPECT_STREQ(zpNameGetStr(form->resourceName), "Placed");
  EXPECT_EQ(zpPageFindXObject(page, "Placed"), stream);
  EXPECT_EQ(zpPageGetFirstVisual(page), g);
  EXPECT_EQ(zpGroupGetFirstChild(g), first);
  ASSERT_NE(g->next, nullptr);
  expectBox(g->next->bbox, 100, 100, 105, 105);

  // Without Name the stream cannot be listed.
  zpDictRemove(stream->dict, zpNameIntern("Name"));
  ZPVisual* third = g->next;
  dvkErrorClear();
  EXPECT_EQ(zpFormCreateFromVisuals(doc, page, page->resources, third, third, stream, 0), nullptr);
  EXPECT_NE(dvkErrorGetCode(), 0);
  EXPECT_EQ(zpFormCreateFromVisuals(doc, page, nullptr, third, third, nullptr, 0), nullptr);
}

// ---- Writing forms back ------------------------------------------------------------------------

TEST_F(FormXObjectTest, AMovedVisualReachesTheRewrittenFormWhichKeepsItsDictionary) {
  // Outer is a transparency group, so it keeps a stream of its own when it changes.
  ASSERT_NO_FATAL_FAILURE(open(kContent, "/Group << /S /Transparency >> /Metadata 9 0 R", {}, "0 0 5 5 re f"));
  std::vector<ZPFormGroup*> f = forms();
  ASSERT_EQ(f.size(), 1u);
  ZPVisual* outer = &f[0]->group.header;
  ZPStream* old = f[0]->stream;
  ZPVisual* clip = zpGroupGetFirstChild(outer);
  ASSERT_TRUE(zpGroupIsClip(clip));
  ZPMatrix right{1, 0, 0, 1, 30, 0};
  ASSERT_EQ(zpGroupTransform(page, clip, &right, 1), 0);
  zpGroupComputeQuad(outer, 0);
  zpFormMarkModified(page, clip);
  ASSERT_EQ(f[0]->modified, 1);
  ZPRect box = outer->bbox;

  ASSERT_EQ(zpFormModifyStream(page, outer), 0) << dvkErrorGetMessage();
  ZPStream* fresh = f[0]->stream;
  ASSERT_NE(fresh, old);
  ASSERT_NE(fresh->dict->id, 0u);
  // The dictionary's other entries stay; Matrix is the identity, BBox the group's bounds.
  EXPECT_NE(zpDictFind(fresh->dict, zpNameIntern("Group")), nullptr);
  EXPECT_NE(zpDictFind(fresh->dict, zpNameIntern("Metadata")), nullptr);
  float m[6];
  ASSERT_EQ(zpArrayGetMatrix(m, zpDictGet(fresh->dict, "Matrix", ZPOBJ_ARRAY)->payload.array), 0);
  expectMatrix(ZPMatrix{m[0], m[1], m[2], m[3], m[4], m[5]}, {1, 0, 0, 1, 0, 0});
  EXPECT_EQ(zpDictGet(fresh->dict, "Matrix", ZPOBJ_ARRAY)->payload.array->items[0].kind, ZPOBJ_INT);
  ZPRect written{};
  ASSERT_EQ(zpRectFromArray(&written, zpDictGet(fresh->dict, "BBox", ZPOBJ_ARRAY)->payload.array), 0);
  expectBox(written, box.left, box.bottom, box.right, box.top);
  // The old name is gone from the page; the new one (page key 1) is listed once the page's map is
  // flushed, as it is before the page is written.
  EXPECT_EQ(zpPageFindXObject(page, "Outer"), nullptr);
  EXPECT_STREQ(zpNameGetStr(f[0]->resourceName), "XObject1-0");
  ASSERT_EQ(zpPageFlushTmpResources(page), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpPageFindXObject(page, "XObject1-0"), fresh);
  dvkErrorClear();

  // Read back: the rewritten form draws the square where it was moved to, in page space.
  std::vector<ZPVisual*> added = runAfter("/XObject1-0 Do");
  ASSERT_EQ(added.size(), 1u);
  ASSERT_TRUE(zpVisualIsFormGroup(added[0]));
  std::vector<ZPVisual*> squares = paths(added[0]);
  ASSERT_EQ(squares.size(), 1u);
  expectBox(squares[0]->bbox, 40, 20, 50, 30);
}

int failingDeflate(const void*, size_t, DVKBuffer*) {
  DVKERR(DVK_ERR_WRITE_FAILED, "%s", "deflate failed");
  return DVK_ERR_WRITE_FAILED;
}

TEST_F(FormXObjectTest, AFailedRewriteLeavesTheParseStateAndTheFormAsTheyWere) {
  ASSERT_NO_FATAL_FAILURE(open(kContent, "/Group << /S /Transparency >>", {}, "0 0 5 5 re f"));
  ZPFormGroup* f = forms()[0];
  ZPVisual* outer = &f->group.header;
  ZPStream* old = f->stream;
  f->modified = 1;

  // A parse under way: a saved state, an open form, a CTM and a line width of its own.
  struct Case {
    const char* what;
    int32_t formTop;
    ZPDeflateFn deflate;
    int rc;
  };
  const Case cases[] = {
      {"no room to open the form's resources", ZPPAGE_FORM_RESOURCE_STACK - 1, nullptr, DVK_ERR_STACK_OVERFLOW},
      {"the content does not deflate", 0, failingDeflate, DVK_ERR_WRITE_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZPDict* marker = zpDictCreate(doc);
    for (int32_t i = 0; i <= c.formTop; i++) page->run->formResources[i] = marker;
    page->run->formResourceTop = c.formTop;
    page->run->gstateDepth = 3;
    page->run->gstate.ctm = ZPMatrix{3, 0, 0, 3, 7, 9};
    page->run->gstate.lineWidth = 4.5f;
    page->run->gstateStack[2].lineWidth = 6.5f;
    page->run->cmMatrix = ZPMatrix{1, 0, 0, 1, 11, 12};
    page->run->clipTextCount = 5;
    page->run->writerCounters[ZPWRITER_OPEN_MARKS] = 2;

    ZPDeflateFn before = zpSetDeflateFn(c.deflate);
    EXPECT_EQ(zpFormModifyStream(page, outer), c.rc) << dvkErrorGetMessage();
    zpSetDeflateFn(before);

    EXPECT_EQ(page->run->formResourceTop, c.formTop);
    EXPECT_EQ(page->run->formResources[c.formTop], marker);
    EXPECT_EQ(page->run->gstateDepth, 3);
    expectMatrix(page->run->gstate.ctm, {3, 0, 0, 3, 7, 9});
    EXPECT_FLOAT_EQ(page->run->gstate.lineWidth, 4.5f);
    EXPECT_FLOAT_EQ(page->run->gstateStack[2].lineWidth, 6.5f);
    expectMatrix(page->run->cmMatrix, {1, 0, 0, 1, 11, 12});
    EXPECT_EQ(page->run->clipTextCount, 5);
    EXPECT_EQ(page->run->writerCounters[ZPWRITER_OPEN_MARKS], 2);
    // The form keeps its stream, its name and its mark.
    EXPECT_EQ(f->stream, old);
    EXPECT_STREQ(zpNameGetStr(f->resourceName), "Outer");
    EXPECT_EQ(f->modified, 1);
    EXPECT_NE(zpPageFindXObject(page, "Outer"), nullptr);
  }
  page->run->formResourceTop = -1;
  page->run->gstateDepth = 0;
}

TEST_F(FormXObjectTest, ARunBecomesANewFormWrittenInItsOwnSpace) {
  ASSERT_NO_FATAL_FAILURE(open("30 30 10 10 re f 40 40 10 10 re f 0 0 1 1 re f"));
  ZPVisual* first = zpPageGetFirstVisual(page);
  ASSERT_NE(first, nullptr);
  ZPVisual* last = first->next;
  ASSERT_NE(last, nullptr);
  ZPVisual* g = zpFormCreateFromVisuals(doc, page, page->resources, first, last, nullptr, 1);
  ASSERT_NE(g, nullptr) << dvkErrorGetMessage();
  auto* form = reinterpret_cast<ZPFormGroup*>(g);
  // The group sits at the run's lower-left corner; its children are back where they were.
  expectMatrix(form->group.matrix, {1, 0, 0, 1, 30, 30});
  expectBox(first->bbox, 30, 30, 40, 40);
  expectBox(g->bbox, 30, 30, 50, 50);

  ZPDict* dict = form->stream->dict;
  EXPECT_STREQ(zpNameGetStr(zpDictGet(dict, "Subtype", ZPOBJ_NAME)->payload.name), "Form");
  EXPECT_STREQ(zpNameGetStr(zpDictGet(dict, "Type", ZPOBJ_NAME)->payload.name), "XObject");
  EXPECT_EQ(zpDictGet(dict, "FormType", ZPOBJ_INT)->payload.i, 1);
  // The first free XObject number of the page (Outer and Inner are listed, no XObject0 yet).
  EXPECT_STREQ(zpNameGetStr(zpDictGet(dict, "Name", ZPOBJ_NAME)->payload.name), "XObject0");
  EXPECT_STREQ(zpNameGetStr(form->resourceName), "XObject0");
  EXPECT_NE(zpDictProbeDict(dict, "Resources"), nullptr);
  ZPRect bbox{};
  ASSERT_EQ(zpRectFromArray(&bbox, zpDictGet(dict, "BBox", ZPOBJ_ARRAY)->payload.array), 0);
  expectBox(bbox, 0, 0, 20, 20);

  // The name is the page's once its map is flushed; drawn at the identity the content sits at the
  // origin, in the form's own space.
  ASSERT_EQ(zpResDictTmpResFlush(page->resources), 0) << dvkErrorGetMessage();
  std::vector<ZPVisual*> added = runAfter("/XObject0 Do");
  ASSERT_EQ(added.size(), 1u);
  std::vector<ZPVisual*> squares = paths(added[0]);
  ASSERT_EQ(squares.size(), 2u);
  expectBox(squares[0]->bbox, 0, 0, 10, 10);
  expectBox(squares[1]->bbox, 10, 10, 20, 20);
}

// Thirty forms, each drawing a square and the next form three times: 3^29 runs of the last form if
// nothing stopped them, each leaving its group of visuals.
std::string formTreePdf() {
  auto stream = [](const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
      "/Resources << /XObject << /N 5 0 R >> >> >>",
      stream("", "/N Do"),
  };
  const int forms = 30;
  for (int k = 0; k < forms; k++) {
    bool last = k == forms - 1;
    std::string next = std::to_string(6 + k);
    objects.push_back(stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200]" +
                                 (last ? std::string() : " /Resources << /XObject << /N " + next + " 0 R >> >>"),
                             last ? "0 0 1 1 re f" : "0 0 1 1 re f /N Do /N Do /N Do"));
  }
  return makePdf(objects);
}

// The forms' visuals count against the page's work limit: the commands that read the page stop
// with error 28 while the process is still small.
TEST(FormWorkLimit, FormsDrawingEachOtherStopBeforeTheirMemoryGrows) {
  TempDir dir;
  std::string pdf = dir.file("tree.pdf");
  writeFile(pdf, formTreePdf());
  EXPECT_LT(readFile(pdf).size(), 8000u);
  std::string tool = taveloBinDir() + "/tvtool";
  const std::vector<std::vector<std::string>> commands = {
      {tool, "trace", pdf, "1"},
      {tool, "render", pdf, "1", dir.file("out.png")},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command[1]);
    MeasuredRun r = runMeasured(command, dir.file("err.txt"));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("error 28: "), std::string::npos) << r.err;
    if (!kSanitizerBuild) {
      EXPECT_LT(r.peakKb, 300L * 1024) << "peak " << r.peakKb / 1024 << " MB";
    }
  }
}

}  // namespace
