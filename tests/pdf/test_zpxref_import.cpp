// Import maps and the copying of values between documents: every object is copied once per target,
// an object whose DVUID the target holds maps to the target's object, links and page parents are
// treated as the copy rules say, and long chains of objects copy without deep recursion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "document/doc_testutil.h"
#include "pdf/zpfarray.h"
#include "pdf/zputils.h"
#include "runtime/dvkbuffer.h"

namespace {

class ImportTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  MemDoc* source = nullptr;
  MemDoc* target = nullptr;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    source = new MemDoc;
    target = new MemDoc;
    ASSERT_NE(source->doc, nullptr);
    ASSERT_NE(target->doc, nullptr);
    dvkErrorClear();
  }
  void TearDown() override {
    // The target reads copied stream data from the source: it goes first.
    delete target;
    delete source;
  }

  ZPDoc* s() { return source->doc; }
  ZPDoc* t() { return target->doc; }

  ZPObj* targetObj(uint32_t ref) { return ref ? zpDocGetObj(t(), ref) : nullptr; }
  ZPDict* targetDict(uint32_t ref) {
    ZPObj* v = targetObj(ref);
    return v && v->kind == ZPOBJ_DICT ? v->payload.dict : nullptr;
  }
  static ZPObj* entry(ZPDict* d, const char* key) {
    ZPDictEntry* e = d ? zpDictFind(d, zpNameIntern(key)) : nullptr;
    return e ? &e->value : nullptr;
  }
  static int usedObjects(ZPDoc* doc) {
    int n = 0;
    for (int32_t i = 0; i < zpXRefGetCount(doc); i++)
      if (uint32_t r = zpXRefGetRef(doc, i); r && zpXRefIsUsed(doc, r)) n++;
    return n;
  }
};

}  // namespace

TEST_F(ImportTest, MapRecordsEachSourceObjectOnce) {
  EXPECT_EQ(zpXRefMapImport(t(), s(), zpRefPack(7, 0)), 0u);
  ASSERT_EQ(zpXRefAddImport(t(), zpRefPack(3, 0), s(), zpRefPack(7, 0)), 0);
  // A second mapping of the same source object is ignored: the first copy stays the copy.
  ASSERT_EQ(zpXRefAddImport(t(), zpRefPack(4, 0), s(), zpRefPack(7, 0)), 0);
  EXPECT_EQ(zpXRefMapImport(t(), s(), zpRefPack(7, 0)), zpRefPack(3, 0));
  ASSERT_NE(t()->file.xref->imports, nullptr);
  EXPECT_EQ(t()->file.xref->imports->count, 1);
  EXPECT_EQ(t()->file.xref->imports->next, nullptr);
  // Maps are per source document; the same document maps to itself.
  MemDoc other;
  EXPECT_EQ(zpXRefMapImport(t(), other.doc, zpRefPack(7, 0)), 0u);
  EXPECT_EQ(zpXRefMapImport(t(), t(), zpRefPack(7, 0)), zpRefPack(7, 0));
  // A node whose buffer does not match its count is not trusted.
  t()->file.xref->imports->count = 2;
  EXPECT_EQ(zpXRefMapImport(t(), s(), zpRefPack(7, 0)), 0u);
  t()->file.xref->imports->count = 1;
  EXPECT_EQ(zpXRefAddImport(nullptr, 1, s(), 1), 0);
  EXPECT_EQ(zpXRefMapImport(t(), nullptr, 1), 0u);
}

TEST_F(ImportTest, SharedObjectsAreCopiedOncePerTarget) {
  source->define("font", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  source->define("res", "<< /Font << /F1 @font >> >>");
  source->define("a", "<< /Resources @res /Other << /F @font >> >>");
  source->define("b", "<< /Resources @res /Self @b >>");  // a cycle through itself
  int before = usedObjects(t());
  uint32_t a = zpDocCopyRef(t(), s(), source->ref("a"), 0);
  uint32_t b = zpDocCopyRef(t(), s(), source->ref("b"), 0);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  // a, b, res and font: four objects, however often they are referenced.
  EXPECT_EQ(usedObjects(t()) - before, 4);
  EXPECT_EQ(zpDocCopyRef(t(), s(), source->ref("a"), 0), a);
  ZPDict* copyA = targetDict(a);
  ZPDict* copyB = targetDict(b);
  ASSERT_NE(copyA, nullptr);
  ASSERT_NE(copyB, nullptr);
  EXPECT_EQ(copyA->id, a);
  EXPECT_EQ(zpDictGetDoc(copyA), t());
  ASSERT_EQ(entry(copyB, "Self")->kind, ZPOBJ_REF);
  EXPECT_EQ(entry(copyB, "Self")->payload.ref, b);
  uint32_t res = entry(copyA, "Resources")->payload.ref;
  EXPECT_EQ(entry(copyB, "Resources")->payload.ref, res);
  ZPDict* fonts = zpDictGet(targetDict(res), "Font", ZPOBJ_DICT)->payload.dict;
  uint32_t font = entry(fonts, "F1")->payload.ref;
  EXPECT_EQ(zpDictGet(copyA, "Other", ZPOBJ_DICT)->payload.dict->count, 1);
  EXPECT_EQ(entry(zpDictGet(copyA, "Other", ZPOBJ_DICT)->payload.dict, "F")->payload.ref, font);
  ZPDict* fontDict = targetDict(font);
  ASSERT_NE(fontDict, nullptr);
  EXPECT_STREQ(zpNameGetStr(entry(fontDict, "BaseFont")->payload.name), "Helvetica");

  // Within one document references stay as they are.
  EXPECT_EQ(zpDocCopyRef(s(), s(), source->ref("a"), 0), source->ref("a"));
  // An object that does not load is not copied.
  EXPECT_EQ(zpDocCopyRef(t(), s(), zpRefPack(900, 0), 0), 0u);
  EXPECT_EQ(zpDocCopyRef(nullptr, s(), source->ref("a"), 0), 0u);
}

TEST_F(ImportTest, ValuesCopyByKind) {
  ZPObj v = source->value("[1 2.5 /N (ab) <00ff> true null [3] << /K 4 >> @x]", ZPOBJ_ARRAY);
  source->define("x", "<< /V 9 >>");
  ZPObj out;
  ASSERT_EQ(zpObjCopyToDoc(t(), s(), &v, &out, 0), 0);
  ASSERT_EQ(out.kind, ZPOBJ_ARRAY);
  ZPArray* a = out.payload.array;
  ASSERT_NE(a, v.payload.array);
  ASSERT_EQ(a->count, 10);
  EXPECT_EQ(a->items[0].payload.i, 1);
  EXPECT_FLOAT_EQ(a->items[1].payload.f, 2.5f);
  EXPECT_STREQ(zpNameGetStr(a->items[2].payload.name), "N");
  ASSERT_EQ(a->items[3].kind, ZPOBJ_STRING);
  EXPECT_NE(a->items[3].payload.str, v.payload.array->items[3].payload.str);
  EXPECT_EQ(std::string(a->items[3].payload.str->bytes, a->items[3].payload.str->length), "ab");
  EXPECT_EQ(a->items[4].payload.str->hex, 1);
  EXPECT_EQ(a->items[5].kind, ZPOBJ_BOOL);
  EXPECT_EQ(a->items[6].kind, ZPOBJ_NULL);
  EXPECT_EQ(a->items[7].kind, ZPOBJ_ARRAY);
  EXPECT_EQ(a->items[8].payload.dict->doc, t());
  ASSERT_EQ(a->items[9].kind, ZPOBJ_REF);
  EXPECT_NE(targetDict(a->items[9].payload.ref), nullptr);

  // A procedure becomes an array; a signature placeholder becomes null.
  ZPObj proc = source->value("{ 1 2 add }", ZPOBJ_PROC);
  ASSERT_EQ(proc.kind, ZPOBJ_PROC);
  ASSERT_EQ(zpObjCopyToDoc(t(), s(), &proc, &out, 0), 0);
  EXPECT_EQ(out.kind, ZPOBJ_ARRAY);
  EXPECT_EQ(out.payload.array->count, 3);
  ZPObj sig{};
  sig.kind = ZPOBJ_SIGPOS;
  ASSERT_EQ(zpObjCopyToDoc(t(), s(), &sig, &out, 0), 0);
  EXPECT_EQ(out.kind, ZPOBJ_NULL);
  ASSERT_EQ(zpObjCopyToDoc(nullptr, s(), &v, &out, 0), 0);
  EXPECT_EQ(out.kind, ZPOBJ_NULL);
}

TEST_F(ImportTest, PageParentsAndLinkDestinationsFollowTheRules) {
  source->define("pages", "<< /Type /Pages /Kids [@p] /Count 1 >>");
  ZPDict* page = zpDocGetDict(s(), source->define("p", "<< /Type /Page /Parent @pages /B [@bead] /Rotate 90 >>"));
  ASSERT_NE(page, nullptr);
  ZPDict* copy = zpDictCopyBetweenDocs(t(), s(), page, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(entry(copy, "Parent"), nullptr);
  EXPECT_EQ(entry(copy, "B"), nullptr);
  EXPECT_EQ(entry(copy, "Rotate")->payload.i, 90);
  EXPECT_EQ(copy->id, 0u);  // a new direct dictionary

  struct Case {
    const char* action;
    int keepLinks;
    bool keepsD;
  } cases[] = {
      {"<< /S /GoTo /D [@p /Fit] >>", 0, false},
      {"<< /S /GoToR /F (x.pdf) /D [0 /Fit] >>", 0, true},  // a page of x.pdf
      {"<< /S /GoToR /F (x.pdf) /D (chapter) >>", 0, true},
      {"<< /S /GoToR /F (x.pdf) /D [@p /Fit] >>", 0, false},
      {"<< /S /GoTo /D [@p /Fit] >>", 1, true},
      {"<< /S /GoTo /D [/DVKPage0 /Fit] >>", 0, true},
      {"<< /S /URI /D [@p /Fit] >>", 0, true},
  };
  for (const Case& c : cases) {
    ZPObj action = source->value(c.action, ZPOBJ_DICT);
    ZPDict* out = zpDictCopyBetweenDocs(t(), s(), action.payload.dict, c.keepLinks);
    ASSERT_NE(out, nullptr) << c.action;
    EXPECT_EQ(entry(out, "D") != nullptr, c.keepsD) << c.action;
  }

  // While pages are being copied out of the source, an unlisted page is not copied.
  int32_t listed[1] = {0};
  s()->file.importPageRefs = listed;
  s()->file.importPageCount = 1;
  EXPECT_EQ(zpDocCopyRef(t(), s(), source->ref("p"), 0), 0u);
  listed[0] = static_cast<int32_t>(source->ref("p"));
  EXPECT_NE(zpDocCopyRef(t(), s(), source->ref("p"), 0), 0u);
  s()->file.importPageRefs = nullptr;
  s()->file.importPageCount = 0;
}

TEST_F(ImportTest, StreamsShareTheSourceData) {
  ZPStream* stream = source->stream("data", "BT /F1 12 Tf (Hello) Tj ET");
  ZPObj length;
  zpDictPut(stream->dict, zpNameIntern("Length"), zpObjSetInt(26, &length));
  uint32_t ref = zpDocCopyRef(t(), s(), source->ref("data"), 0);
  ZPObj* copy = targetObj(ref);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->kind, ZPOBJ_STREAM);
  ZPStream* cs = copy->payload.stream;
  EXPECT_NE(cs, stream);
  EXPECT_EQ(cs->doc, t());
  EXPECT_EQ(zpDictGetDoc(cs->dict), t());
  EXPECT_EQ(zpStreamGetID(cs), ref);
  ASSERT_EQ(zpStreamReset(cs), 0);
  char buffer[64] = {};
  int64_t n = zpStreamRead(cs, buffer, sizeof buffer - 1);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "BT /F1 12 Tf (Hello) Tj ET");
  zpStreamCloseFeeds(cs);
}

TEST_F(ImportTest, ObjectsWithAKnownUidMapToTheTargetsObject) {
  ZPDict* own = zpDocGetDict(t(), target->define("font", "<< /Type /Font /DVUID (ABCDEFGHIJKLMNOPQRS) >>"));
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(zpXRefFindUID(t(), "ABCDEFGHIJKLMNOPQRS"), target->ref("font"));
  EXPECT_EQ(zpDocFindDictByUID(t(), "ABCDEFGHIJKLMNOPQRS"), own);
  source->define("font", "<< /Type /Font /BaseFont /Other /DVUID (ABCDEFGHIJKLMNOPQRS) >>");
  source->define("user", "<< /F @font >>");
  uint32_t user = zpDocCopyRef(t(), s(), source->ref("user"), 0);
  ASSERT_NE(user, 0u);
  EXPECT_EQ(entry(targetDict(user), "F")->payload.ref, target->ref("font"));
  EXPECT_EQ(zpXRefMapImport(t(), s(), source->ref("font")), target->ref("font"));

  // A copied object keeps its DVUID, registered with the target's table.
  source->define("img", "<< /Type /XObject /DVUID (ZYXWVUTSRQPONMLKJIH) /W 5 >>");
  uint32_t img = zpDocCopyRef(t(), s(), source->ref("img"), 0);
  EXPECT_EQ(zpXRefFindUID(t(), "ZYXWVUTSRQPONMLKJIH"), img);
  EXPECT_EQ(entry(targetDict(img), "W")->payload.i, 5);

  // Look-ups: nothing for an empty or unknown identifier; 29 for an entry that is not a dictionary.
  dvkErrorClear();
  EXPECT_EQ(zpDocFindDictByUID(t(), ""), nullptr);
  EXPECT_EQ(zpDocFindDictByUID(t(), "nope"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  target->define("num", "42", ZPOBJ_INT);
  ASSERT_EQ(zpXRefSetUID(t(), target->ref("num"), "NUMBERUID0000000000"), 0);
  EXPECT_EQ(zpDocFindDictByUID(t(), "NUMBERUID0000000000"), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_MISMATCH);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Non dict/stream found for uid"), std::string::npos);
}

TEST_F(ImportTest, LongChainsOfObjectsCopyWithoutDeepRecursion) {
  // A linked list far longer than any stack would allow to follow recursively.
  const int n = 30000;
  for (int i = 0; i < n; i++) {
    std::string next = i + 1 < n ? "@n" + std::to_string(i + 1) : "null";
    source->define("n" + std::to_string(i), "<< /I " + std::to_string(i) + " /Next " + next + " >>");
  }
  uint32_t head = zpDocCopyRef(t(), s(), source->ref("n0"), 0);
  ASSERT_NE(head, 0u);
  int count = 0;
  for (uint32_t r = head; r && count <= n; count++) {
    ZPDict* d = targetDict(r);
    ASSERT_NE(d, nullptr) << count;
    ASSERT_EQ(entry(d, "I")->payload.i, count);
    ZPObj* next = entry(d, "Next");
    r = next && next->kind == ZPOBJ_REF ? next->payload.ref : 0;
  }
  EXPECT_EQ(count, n);
}
