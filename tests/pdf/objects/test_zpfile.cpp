// The file record without a document: what the object layer asks of its holder goes through the
// record's hooks, and with none it reads plain files only.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "pdf/objects/file_testutil.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"

namespace {

// What the hooks were told.
struct Heard {
  int rebuilds = 0;
  ZPDict* catalog = nullptr;
  bool madeCatalog = false;
  std::vector<std::string> tags;
};
thread_local Heard* t_heard = nullptr;

class FileRecordTest : public FileTest {
 protected:
  // The record over the bytes with nothing read yet (what opening does before the reader runs).
  void attach(const std::string& bytes) {
    ZPFile& file = record.file;
    file.stream = zpStreamCreate(doc, file.pool);
    zpStreamSetFeed(file.stream, seekableFeed(bytes));
    file.xref = nullptr;
    size_t header = bytes.find("%PDF-");
    file.junkOffset = header == std::string::npos ? 0 : static_cast<int64_t>(header);
  }
};

const std::vector<std::string> kObjects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                           "<< /Type /Pages /Kids [ ] /Count 0 >>"};

}  // namespace

TEST_F(FileRecordTest, EncryptedFileIsRefusedWithoutDecryption) {
  // Read as plain, its strings and streams would be garbage: the record alone cannot decrypt.
  attach(makePdf(kObjects, "", "1 0 R", "%PDF-1.6\n", "/Encrypt << /Filter /Standard /V 1 /R 2 >>"));
  EXPECT_EQ(zpDocReadXRef(doc), DVK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NOT_AVAILABLE);
}

TEST_F(FileRecordTest, HooksHearOfARebuildAndOfTags) {
  ZPFileHooks hooks{};
  hooks.rebuilt = [](ZPDoc*, ZPDict* catalog, bool madeCatalog) {
    t_heard->rebuilds++;
    t_heard->catalog = catalog;
    t_heard->madeCatalog = madeCatalog;
  };
  hooks.tagPushed = [](ZPDoc*, const ZPObj* tag) {
    t_heard->tags.push_back(tag->kind == ZPOBJ_NAME ? zpNameGetStr(tag->payload.name) : "?");
    return 0;
  };
  Heard heard;
  t_heard = &heard;

  // No hooks: the same work, nobody told. (A rebuild of the live table is what opening does when
  // the catalog does not load.)
  std::string pdf = makePdf(kObjects);
  attach(pdf);
  ASSERT_EQ(zpDocReadXRef(doc), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpDocRebuildXRef(doc, nullptr), 0);
  EXPECT_EQ(record.file.xrefRebuilt, 1);
  ZPObj tag;
  EXPECT_EQ(zpParseContextTagPush(ctx, zpObjSetName("Span", &tag)), 0);
  EXPECT_EQ(heard.rebuilds, 0);
  EXPECT_TRUE(heard.tags.empty());

  // With hooks: the rebuild of the live table names its catalog, and a pushed tag is heard.
  ScopedFile other;
  ASSERT_EQ(other.status, 0);
  other.file.hooks = &hooks;
  other.file.stream = zpStreamCreate(other.doc, other.file.pool);
  zpStreamSetFeed(other.file.stream, seekableFeed(pdf));
  other.file.xref = nullptr;
  ASSERT_EQ(zpDocReadXRef(other.doc), 0) << dvkErrorGetMessage();
  EXPECT_EQ(heard.rebuilds, 0);
  ASSERT_EQ(zpDocRebuildXRef(other.doc, nullptr), 0);
  EXPECT_EQ(heard.rebuilds, 1);
  ZPObj* root = zpDocGetObj(other.doc, zpDocGetRootRef(other.doc));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(heard.catalog, root->payload.dict);
  EXPECT_FALSE(heard.madeCatalog);
  EXPECT_EQ(zpParseContextTagPush(other.file.parseContext, &tag), 0);
  EXPECT_EQ(heard.tags, std::vector<std::string>{"Span"});
  t_heard = nullptr;
}
