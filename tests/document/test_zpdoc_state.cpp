#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "doc_testutil.h"
#include "document/zpdoc_state.h"

namespace {

class StateTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ScopedEnv data{"XDG_DATA_HOME", dir.file("data").c_str()};
  MemDoc m;
};

TEST_F(StateTest, SuspendedChangeMarkingLeavesTheDocumentUnmodified) {
  EXPECT_EQ(zpDocSetIgnoreChanges(m.doc, 1), 0);
  zpDocSetModified(m.doc);
  EXPECT_EQ(zpDocIsModified(m.doc), 0);
  EXPECT_EQ(zpDocSetIgnoreChanges(m.doc, 0), 1);
  zpDocSetModified(m.doc);
  EXPECT_EQ(zpDocIsModified(m.doc), 1);

  m.define("p0", "<< /Type /Page /Parent @root >>");
  m.define("root", "<< /Type /Pages /Kids [@p0] /Count 1 >>");
  ASSERT_EQ(m.loadPages("root"), 0);
  EXPECT_EQ(zpDocHasEditedPages(m.doc), 0);
  ZPPage* page = zpDocGetPage(m.doc, 0);
  ASSERT_NE(page, nullptr);
  zpPageSetEdited(page);
  zpPageRelease(page);
  EXPECT_EQ(zpDocHasEditedPages(m.doc), 1);
  zpDocClearEdited(m.doc);
  EXPECT_EQ(zpDocHasEditedPages(m.doc), 0);
  EXPECT_EQ(zpDocIsModified(m.doc), 0);

  EXPECT_EQ(zpDocSetOutputMode(m.doc, 1), 0);
  EXPECT_EQ(zpDocInOutputMode(m.doc), 1);
  EXPECT_EQ(zpDocSetIncrementalSign(m.doc, 1), 0);
  EXPECT_EQ(zpDocGetIncrementalSign(m.doc), 1);
  zpDocSetShowChanges(m.doc, 99, 2);
  EXPECT_EQ(zpDocShowsChanges(m.doc), 1);
  EXPECT_FLOAT_EQ(zpDocGetGrid(nullptr, nullptr), 72.0f);
  int32_t before = m.doc->maxGalleyId;
  EXPECT_EQ(zpDocNewGalleyId(m.doc), before + 1);
}

TEST_F(StateTest, AutosaveFilesLiveInTheUsersDataFolder) {
  char path[ZPDOC_AUTOSAVE_PATH_SIZE];
  ASSERT_EQ(zpDocMakeAutosavePath(path, "/docs/report.pdf"), 0);
  EXPECT_EQ(std::string(path), dir.file("data") + "/TaveloPDF/report (autosave).pdf");
  struct stat st {};
  ASSERT_EQ(stat(dir.file("data/TaveloPDF").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(zpDocMakeAutosavePath(path, "/docs/archive.v2.pdf"), 0);
  EXPECT_EQ(std::string(path), dir.file("data") + "/TaveloPDF/archive.v2 (autosave).pdf");
  EXPECT_EQ(zpDocMakeAutosavePath(path, std::string(600, 'a').c_str()), DVK_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(zpDocMakeAutosavePath(nullptr, "/x.pdf"), DVK_ERR_INVALID_ARG);
  std::string longName(600, 'b');
  EXPECT_EQ(zpDocSetAutosaveName(m.doc, longName.c_str()), DVK_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(m.doc->autosavePath[0], '\0');
}

TEST_F(StateTest, AutosaveWritesANewerCopyAndDeletesIt) {
  ensureStopOperators();
  std::string original = dir.file("report.pdf");
  std::string pdf = makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"});
  FILE* f = fopen(original.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(pdf.data(), 1, pdf.size(), f);
  fclose(f);
  // The original is older than anything written now.
  std::filesystem::last_write_time(original, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  ZPDoc* doc = zpDocOpen(original.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  char autosave[ZPDOC_AUTOSAVE_PATH_SIZE];
  EXPECT_EQ(zpDocAutosaveIsNewer(autosave, original.c_str()), 0);
  ASSERT_EQ(zpDocAutosave(doc, nullptr, 0, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_TRUE(std::filesystem::exists(autosave));
  EXPECT_EQ(zpDocAutosaveIsNewer(nullptr, original.c_str()), 1);
  EXPECT_EQ(std::string(doc->path), original);
  EXPECT_EQ(zpDocDeleteAutosave(doc, original.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(autosave));
  zpDocClose(doc);
}

TEST_F(StateTest, TemporaryFilesComeFromTheServiceAndGoOnce) {
  char path[512];
  ASSERT_EQ(zpDocCreateTempFile(m.doc, path, sizeof(path)), 0) << dvkErrorGetMessage();
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_NE(std::string(path).find("/mvtv"), std::string::npos);
  EXPECT_EQ(zpDocIsTempFile(m.doc, path), 1);
  ASSERT_EQ(zpDocAddTempFile(m.doc, path), 0);  // registered twice
  zpDocDeleteTempFiles(m.doc);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(zpDocIsTempFile(m.doc, path), 1);  // the list is kept

  std::string kept = dir.file("kept.txt");
  FILE* f = fopen(kept.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  ASSERT_EQ(zpDocAddTempFile(m.doc, kept.c_str()), 0);
  zpDocRemoveTempFile(m.doc, kept.c_str());
  EXPECT_EQ(zpDocIsTempFile(m.doc, kept.c_str()), 0);
  zpDocDeleteTempFiles(m.doc);
  EXPECT_TRUE(std::filesystem::exists(kept));
  EXPECT_EQ(zpDocIsTempFile(nullptr, kept.c_str()), 0);
}

}  // namespace

namespace {

TEST_F(StateTest, SourceDocumentsAreKeptOncePerPathAndClosed) {
  ZPDoc* a = zpDocCreate();
  ZPDoc* b = zpDocCreate();
  ZPDoc* c = zpDocCreate();
  ASSERT_TRUE(a && b && c);
  strcpy(a->path, "/x/a.pdf");
  strcpy(b->path, "/x/b.pdf");
  strcpy(c->path, "/x/a.pdf");
  ASSERT_EQ(zpDocAddSourceDoc(m.doc, a), 0);
  ASSERT_EQ(zpDocAddSourceDoc(m.doc, b), 0);
  ASSERT_EQ(zpDocAddSourceDoc(m.doc, c), 0);  // same path: not kept
  EXPECT_EQ(zpDocFindSourceDoc(m.doc, "/x/a.pdf"), a);
  EXPECT_EQ(zpDocFindSourceDoc(m.doc, "/x/b.pdf"), b);
  EXPECT_EQ(zpDocFindSourceDoc(m.doc, "/x/none.pdf"), nullptr);
  zpDocClose(c);
  zpDocCloseSourceDocs(m.doc);
  EXPECT_EQ(zpDocFindSourceDoc(m.doc, "/x/a.pdf"), nullptr);

  zpDocSetStructureValid(m.doc, 1);
  EXPECT_EQ(zpDocStructureWasInvalidated(m.doc), 0);
  zpDocSetStructureValid(m.doc, 0);
  EXPECT_EQ(zpDocStructureWasInvalidated(m.doc), 1);
  EXPECT_EQ(zpDocStructureIsValid(m.doc), 0);
}

}  // namespace
