/*
 * Checks the state a document carries beside its page contents, such as change marks, autosave and
 * temporary files, source documents, text layout flags, callbacks and the private dictionary. The
 * tests share a fixture that gives each one its own in-memory document, temporary folder and data
 * folder. Some set the same value twice, or clear a flag by hand first, because a set that changes
 * nothing must not mark text or visuals again. Others look into doc->pages to see whether a call
 * gave back the pages it took or kept them for their edits.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "doc_testutil.h"
#include "content/zpfuncs_image.h"
#include "content/zpvisual.h"
#include "document/zpdoc_state.h"
#include "document/zpprivdict.h"
#include "pdf/zpfarray.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkprogress.h"
#include "text/zptlautofit.h"
#include "text/zptlgalley.h"
#include "text/zptlreflow.h"
#include "text/zptlstyle.h"
#include "text/zpdoclayout.h"
#include "content/zpdoccontent.h"
#include "fonts/zpdocfonts.h"
#include "security/zpsecurity.h"
#include "security/zpsecurity_save.h"

namespace {

class StateTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  // Sends autosaves into the temporary folder instead of the user's real data folder. Members are
  // built in the order they are declared, so dir has to stand above this line, which takes its
  // path from it.
  ScopedEnv data{"XDG_DATA_HOME", dir.file("data").c_str()};
  MemDoc m;

  // A one-page file at path, as a user's document on disk.
  static bool writeOnePagePdf(const std::string& path) {
    std::string pdf = makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"});
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool written = fwrite(pdf.data(), 1, pdf.size(), f) == pdf.size();
    // fclose writes out what is still buffered and can fail too, so its result counts. It stands
    // first in the condition so that the file is closed even after a short write.
    return fclose(f) == 0 && written;
  }
};

TEST_F(StateTest, SuspendedChangeMarkingLeavesTheDocumentUnmodified) {
  // The setter returns the setting it replaces: 0 here and 1 when marking is switched on again.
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
  // Released before the question is asked, so the edit alone has to keep the page known to the
  // document.
  zpPageRelease(page);
  EXPECT_EQ(zpDocHasEditedPages(m.doc), 1);
  // Clears the pages' edits and the document's own modified mark together; that mark was still set
  // from the start of the test.
  zpDocClearEdited(m.doc);
  EXPECT_EQ(zpDocHasEditedPages(m.doc), 0);
  EXPECT_EQ(zpDocIsModified(m.doc), 0);

  EXPECT_EQ(zpDocSetOutputMode(m.doc, 1), 0);
  EXPECT_EQ(zpDocInOutputMode(m.doc), 1);
  EXPECT_EQ(zpDocSetIncrementalSign(m.doc, 1), 0);
  EXPECT_EQ(zpDocGetIncrementalSign(m.doc), 1);
  // The value is kept as a switch: 2 goes in and 1 comes out.
  EXPECT_EQ(zpDocSetKeepCharSpacing(m.doc, 2), 0);
  EXPECT_EQ(zpDocGetKeepCharSpacing(m.doc), 1);
  EXPECT_EQ(zpDocGetKeepCharSpacing(nullptr), 0);
  zpDocSetShowChanges(m.doc, 99, 2);
  EXPECT_EQ(zpDocShowsChanges(m.doc), 1);
  // Without a document the grid falls back to 72, and the pointer for the second result may be
  // null.
  EXPECT_FLOAT_EQ(zpDocGetGrid(nullptr, nullptr), 72.0f);
  int32_t before = zpDocText(m.doc)->maxGalleyId;
  EXPECT_EQ(zpDocNewGalleyId(m.doc), before + 1);
}

// The view's 100000 keeps its low 16 bits (34464): every change id up to that is marked, the
// unchanged id 0 never; a document that shows no changes marks none.
TEST_F(StateTest, ShownChangesMarkTheChangeIdsOfTheirRange) {
  // The ids sit on both sides of each limit. 100000 - 65536 = 34464 is still marked and 34465 is
  // not; with a limit of 3, id 3 is marked and 4 is not.
  struct Case {
    int show;
    uint16_t id;
    int marked;
  } cases[] = {{100000, 0, 0}, {100000, 1, 1}, {100000, 34464, 1}, {100000, 34465, 0}, {0, 1, 0}, {3, 3, 1}, {3, 4, 0}};
  for (const Case& c : cases) {
    zpDocSetShowChanges(m.doc, 0, c.show);
    EXPECT_EQ(zpDocMarksChange(m.doc, c.id), c.marked) << c.show << " " << c.id;
  }
  EXPECT_EQ(zpDocMarksChange(nullptr, 1), 0);
}

TEST_F(StateTest, AutosaveFilesLiveInTheUsersDataFolder) {
  char path[ZPDOC_AUTOSAVE_PATH_SIZE];
  // Only the file name is taken from the document's path: /docs drops out, and " (autosave)" goes
  // in front of the extension.
  ASSERT_EQ(zpDocMakeAutosavePath(path, "/docs/report.pdf"), 0);
  EXPECT_EQ(std::string(path), dir.file("data") + "/TaveloPDF/report (autosave).pdf");
  struct stat st {};
  ASSERT_EQ(stat(dir.file("data/TaveloPDF").c_str(), &st), 0);
  // The folder is made by the call above and is open to its owner alone. The mask strips the file
  // type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Only the last extension is split off, so ".v2" stays part of the name.
  ASSERT_EQ(zpDocMakeAutosavePath(path, "/docs/archive.v2.pdf"), 0);
  EXPECT_EQ(std::string(path), dir.file("data") + "/TaveloPDF/archive.v2 (autosave).pdf");
  EXPECT_EQ(zpDocMakeAutosavePath(path, std::string(600, 'a').c_str()), DVK_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(zpDocMakeAutosavePath(nullptr, "/x.pdf"), DVK_ERR_INVALID_ARG);
  std::string longName(600, 'b');
  EXPECT_EQ(zpDocSetAutosaveName(m.doc, longName.c_str()), DVK_ERR_BUFFER_TOO_SMALL);
  // A name that does not fit is refused whole, not cut short, so the stored path stays empty.
  EXPECT_EQ(m.doc->autosavePath[0], '\0');
}

TEST_F(StateTest, AutosaveWritesANewerCopyAndDeletesIt) {
  ensureStopOperators();
  std::string original = dir.file("report.pdf");
  ASSERT_TRUE(writeOnePagePdf(original));
  // The original is older than anything written now.
  std::filesystem::last_write_time(original, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  ZPDoc* doc = zpDocOpen(original.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  char autosave[ZPDOC_AUTOSAVE_PATH_SIZE];
  // There is no backup yet, so the answer is 0, but the call still fills in the path. The lines
  // below use it to make the empty file and to check that the backup comes and goes.
  EXPECT_EQ(zpDocAutosaveIsNewer(autosave, original.c_str()), 0);
  // The empty file a first autosave makes before it writes (left so by a crash) is no backup.
  fclose(fopen(autosave, "wb"));
  EXPECT_EQ(zpDocAutosaveIsNewer(nullptr, original.c_str()), 0);
  ASSERT_EQ(zpDocAutosave(doc, nullptr, 0, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_TRUE(std::filesystem::exists(autosave));
  EXPECT_EQ(zpDocAutosaveIsNewer(nullptr, original.c_str()), 1);
  // Writing to the backup must not turn it into the document's own file, or the next plain save
  // would go there.
  EXPECT_EQ(std::string(doc->file.path), original);
  EXPECT_EQ(zpDocDeleteAutosave(doc, original.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(autosave));
  zpDocClose(doc);
}

// An autosave writes the document as the next save would, encryption included, but the next save
// must still find the settings the user gave (new passwords to compute its keys from).
TEST_F(StateTest, AnAutosaveLeavesTheNextSavesEncryptionAsItWas) {
  ensureStopOperators();
  std::string original = dir.file("secret.pdf");
  ASSERT_TRUE(writeOnePagePdf(original));
  ZPDoc* doc = zpDocOpen(original.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  zpDocSetEncryptVersion(doc, 4);
  zpDocSetUseAES(doc, 1);
  zpDocSetUserPassword(doc, u"user", 4, 1);
  zpDocSetOwnerPassword(doc, u"owner", 5, 1);
  // A copy by value, since zpDocGetSecurity points at the live settings: comparing through a kept
  // pointer would set the structure against itself. The whole structure is compared after the
  // autosave, so a change in a field not named here fails the test as well.
  const ZPSecurity before = *zpDocGetSecurity(doc, 1);
  ASSERT_EQ(zpDocAutosave(doc, nullptr, 0, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(std::memcmp(&before, zpDocGetSecurity(doc, 1), sizeof(ZPSecurity)), 0);
  EXPECT_EQ(zpDocDeleteAutosave(doc, original.c_str()), 0);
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
  // The same steps as for the file above, except that this one is taken off the list before the
  // deletion and therefore has to survive it.
  ASSERT_EQ(zpDocAddTempFile(m.doc, kept.c_str()), 0);
  zpDocRemoveTempFile(m.doc, kept.c_str());
  EXPECT_EQ(zpDocIsTempFile(m.doc, kept.c_str()), 0);
  // The list still holds the path deleted earlier, so this run also meets a file that is already
  // gone.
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
  strcpy(a->file.path, "/x/a.pdf");
  strcpy(b->file.path, "/x/b.pdf");
  strcpy(c->file.path, "/x/a.pdf");
  ASSERT_EQ(zpDocAddSourceDoc(m.doc, a), 0);
  ASSERT_EQ(zpDocAddSourceDoc(m.doc, b), 0);
  ASSERT_EQ(zpDocAddSourceDoc(m.doc, c), 0);  // same path: not kept
  // Both a and c have this path; the one added first is found.
  EXPECT_EQ(zpDocFindSourceDoc(m.doc, "/x/a.pdf"), a);
  EXPECT_EQ(zpDocFindSourceDoc(m.doc, "/x/b.pdf"), b);
  EXPECT_EQ(zpDocFindSourceDoc(m.doc, "/x/none.pdf"), nullptr);
  // c was turned away although the call returned 0, so the test still has to close it. a and b
  // were kept and are closed by zpDocCloseSourceDocs; closing them here as well would free them
  // twice.
  zpDocClose(c);
  zpDocCloseSourceDocs(m.doc);
  EXPECT_EQ(zpDocFindSourceDoc(m.doc, "/x/a.pdf"), nullptr);

  zpDocSetStructureValid(m.doc, 1);
  // Setting the structure valid is no invalidation; the step from 1 to 0 is, and it is remembered
  // as such.
  EXPECT_EQ(zpDocStructureWasInvalidated(m.doc), 0);
  zpDocSetStructureValid(m.doc, 0);
  EXPECT_EQ(zpDocStructureWasInvalidated(m.doc), 1);
  EXPECT_EQ(zpDocStructureIsValid(m.doc), 0);
}

}  // namespace

namespace {

// Counts the filled slots of the page array, which shows whether a call gave its pages back. An
// array that does not exist yet counts as 0.
int32_t loadedPages(ZPDoc* doc) {
  int32_t n = 0;
  for (int32_t i = 0; doc->pages && i < doc->pageCount; i++) n += doc->pages[i] != nullptr;
  return n;
}

TEST_F(StateTest, MarkingAllPagesEditedKeepsThemLoadedUntilTheLayoutIsReleased) {
  ASSERT_EQ(m.definePages(3, "/MediaBox [0 0 200 100]"), 0);
  EXPECT_EQ(zpDocMarkAllPagesEdited(m.doc), 0);
  // Nobody holds these pages any more; their edits keep them in their slots. That is why the loop
  // can read them there without taking them first.
  EXPECT_EQ(loadedPages(m.doc), 3);
  EXPECT_EQ(zpDocIsModified(m.doc), 1);
  for (int32_t i = 0; i < 3; i++) {
    EXPECT_EQ(m.doc->pages[i]->editCount, 1u);
    EXPECT_EQ(m.doc->pages[i]->parsed, 1);
  }
  EXPECT_EQ(zpDocHasEditedPages(m.doc), 1);
  // Releasing the layout drops the edit counts, so the pages no longer count as edited.
  zpDocReleaseTextLayout(m.doc);
  EXPECT_EQ(zpDocHasEditedPages(m.doc), 0);
  EXPECT_EQ(zpDocMarkAllPagesEdited(nullptr), 0);
}

// Answers yes the first time it is asked, so a loop that checks before its first page does no work
// at all.
int cancelAtOnce(void*) { return 1; }

TEST_F(StateTest, MarkingAllTextStopsWhenTheUserCancels) {
  ASSERT_EQ(m.definePages(2, "/MediaBox [0 0 200 100]"), 0);
  // Pages without text are not counted as edited.
  EXPECT_EQ(zpDocMarkAllTextChanged(m.doc), 0);
  EXPECT_EQ(zpDocHasEditedPages(m.doc), 0);
  DVKProgress* progress = dvkProgressCreate(100);
  ASSERT_NE(progress, nullptr);
  dvkProgressSetCallbacks(progress, nullptr, nullptr, cancelAtOnce, nullptr, nullptr);
  // zpDocMarkAllTextChanged has no progress argument and finds the one to ask through this
  // setting.
  zpSetTLocalProgress(progress);
  EXPECT_EQ(zpDocMarkAllTextChanged(m.doc), DVK_ERR_CANCEL);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_CANCEL);
  EXPECT_EQ(loadedPages(m.doc), 0);  // stopped before the first page was taken
  // Taken out before the free, or the setting would keep pointing at freed memory.
  zpSetTLocalProgress(nullptr);
  dvkProgressFree(progress);
}

// A page holding one galley of two lines, made by hand as the layout engine would.
struct GalleyFixture {
  // The page and the lines point into this object, so it must not be copied or moved, and it has
  // to live until the page lets go of the galley.
  ZPTextGalley galley{};
  ZPTLine lines[2]{};
  explicit GalleyFixture(ZPPage* page) {
    // Links both ways are filled in: the page leads to the galley and on to its first line, and
    // each line leads back to its page and galley. Code that starts from either end finds the
    // rest.
    galley.group.header.type = ZPVISUAL_GROUP;
    galley.group.kind = ZPGROUP_TEXT;
    galley.firstLine = &lines[0];
    for (ZPTLine& line : lines) {
      line.page = page;
      line.galley = &galley;
    }
    lines[0].next = &lines[1];
    lines[1].prev = &lines[0];
    page->galleys = &galley;
  }
};

TEST_F(StateTest, HyphenationMarksTextLinesOnlyWhenItChanges) {
  ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 200 100]"), 0);
  ZPPage* page = zpDocGetPage(m.doc, 0);
  ASSERT_NE(page, nullptr);
  GalleyFixture fixture(page);
  EXPECT_EQ(zpDocGetHyphenation(m.doc), 0);
  // Hyphenation is already off, so setting it to 0 must leave the lines alone.
  zpDocSetHyphenation(m.doc, 0);
  EXPECT_EQ(fixture.lines[0].needsReflow, 0);
  zpDocSetHyphenation(m.doc, 1);
  EXPECT_EQ(zpDocGetHyphenation(m.doc), 1);
  EXPECT_EQ(fixture.lines[0].needsReflow, 1);
  EXPECT_EQ(fixture.lines[1].needsReflow, 1);
  fixture.lines[0].needsReflow = 0;
  // The mark on the first line was cleared by hand, so a needless new one would show. 5 means on,
  // the same as the 1 before it, and asks for no reflow.
  zpDocSetHyphenation(m.doc, 5);  // still on
  EXPECT_EQ(fixture.lines[0].needsReflow, 0);
  EXPECT_EQ(zpDocFindPageOfGalley(m.doc, &fixture.galley), page);

  // Released layout: the galley list goes, its lines are emptied.
  page->editCount = 2;
  // The count was raised to 2, so it has to be reset and not just lowered by one. The page is
  // still held by this test, which is why its fields can be read after the call.
  zpDocReleaseTextLayout(m.doc);
  EXPECT_EQ(page->galleys, nullptr);
  EXPECT_EQ(page->editCount, 0u);
  EXPECT_EQ(zpDocFindPageOfGalley(m.doc, &fixture.galley), nullptr);
  zpPageRelease(page);
  // Another document does not share the switch.
  MemDoc other;
  EXPECT_EQ(zpDocGetHyphenation(other.doc), 0);
}

TEST_F(StateTest, OCRCorrectionModeMarksTheVisualsOfParsedPagesWithoutRemovingThem) {
  ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 200 100]"), 0);
  ZPPage* page = zpDocGetPage(m.doc, 0);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(zpPageLoadContents(page), 0);
  ZPVisual* v = zpVisualCreate(page->visPool, ZPVISUAL_IMAGE, nullptr);
  zpPageAddVisual(page, v);
  zpDocSetOCRCorrectionMode(m.doc, 0);  // no change
  EXPECT_EQ(v->modeMark, 0);
  zpDocSetOCRCorrectionMode(m.doc, 1);
  EXPECT_EQ(zpDocInOCRCorrectionMode(m.doc), 1);
  // Entering the mode marks nothing. The mark comes with the step back from 1 to 0.
  EXPECT_EQ(v->modeMark, 0);
  zpDocSetOCRCorrectionMode(m.doc, 0);
  EXPECT_EQ(v->modeMark, 1);
  // Leaving the mode keeps every visual shown and saved.
  EXPECT_EQ(v->removed, 0);
  v->modeMark = 0;
  // modeMark was cleared by hand, so a second marking would show here.
  zpDocSetOCRCorrectionMode(m.doc, 0);  // no change: nothing marked again
  EXPECT_EQ(v->modeMark, 0);
  zpPageRelease(page);
}

// Serves as a known address to find again in the stored callbacks.
int loadPage(void*, int32_t) { return 0; }

TEST_F(StateTest, PageCallbacksAreCopiedIntoTheDocument) {
  int user = 0;
  ZPPageCallbacks callbacks{loadPage, nullptr, nullptr, &user};
  ASSERT_EQ(zpDocSetPageCallback(m.doc, &callbacks), 0);
  // Changing the caller's structure after the call must not reach the document's copy, which still
  // holds &user.
  callbacks.user = nullptr;
  ZPPageCallbacks* stored = zpDocGetPageCallback(m.doc);
  ASSERT_NE(stored, nullptr);
  EXPECT_NE(stored, &callbacks);
  EXPECT_EQ(stored->user, &user);
  EXPECT_EQ(stored->loadPage, loadPage);
  // A second set replaces the stored values, here with a null user; a null argument then removes
  // the callbacks altogether.
  ASSERT_EQ(zpDocSetPageCallback(m.doc, &callbacks), 0);
  EXPECT_EQ(zpDocGetPageCallback(m.doc)->user, nullptr);
  ASSERT_EQ(zpDocSetPageCallback(m.doc, nullptr), 0);
  EXPECT_EQ(zpDocGetPageCallback(m.doc), nullptr);
  EXPECT_EQ(zpDocGetPageCallback(nullptr), nullptr);
}

TEST_F(StateTest, RecentlyAddedFontNamesAreKeptOnceNewestFirst) {
  ASSERT_EQ(zpDocAddRecentlyAddedFontName(m.doc, u"Arial"), 0);
  ASSERT_EQ(zpDocAddRecentlyAddedFontName(m.doc, u"Courier"), 0);
  int32_t count = 0;
  ZPAddedFontName* names = zpDocGetRecentlyAddedFontNames(m.doc, &count);
  ASSERT_EQ(count, 2);
  // Two additions in quick succession could get the same time. Moving both far back makes the new
  // time of Arial stand out and leaves no doubt that it belongs ahead of Courier.
  names[0].time = names[1].time = 1000;  // both long ago
  ASSERT_EQ(zpDocAddRecentlyAddedFontName(m.doc, u"Arial"), 0);
  // Fetched again, since the addition may have moved or reordered the list behind the old pointer.
  names = zpDocGetRecentlyAddedFontNames(m.doc, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(std::u16string(names[0].name), u"Arial");
  EXPECT_GT(names[0].time, 1000);
  EXPECT_EQ(std::u16string(names[1].name), u"Courier");
  zpDocFreeRecentlyAddedFontNames(m.doc);
  EXPECT_EQ(zpDocGetRecentlyAddedFontNames(m.doc, &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(StateTest, QueuedAutoFitsRunOnceAndEndTheDeferral) {
  ZPTextGalley a{};
  ZPTextGalley b{};
  zpDocSetDeferAutoFit(m.doc, 1);
  EXPECT_EQ(zpDocDefersAutoFit(m.doc), 1);
  EXPECT_EQ(zpDocQueueAutoFit(m.doc, &a), 1);
  EXPECT_EQ(zpDocQueueAutoFit(m.doc, &b), 1);
  EXPECT_EQ(zpDocQueueAutoFit(m.doc, &a), 1);
  // a was queued twice and both calls returned 1, yet the queue holds just two pointers, one for
  // each galley.
  EXPECT_EQ(dvkBufferGetLength(zpDocText(m.doc)->autofitQueue), static_cast<int64_t>(2 * sizeof(void*)));
  zpDocRunQueuedAutoFits(m.doc);
  // Running the queue also switches the deferral off and drops the buffer, so later fits are not
  // held back.
  EXPECT_EQ(zpDocDefersAutoFit(m.doc), 0);
  EXPECT_EQ(zpDocText(m.doc)->autofitQueue, nullptr);

  // The address is only a token here: the galley is passed as a visual and has to come back
  // unchanged, together with index 4.
  zpDocSetEditChar(m.doc, reinterpret_cast<ZPVisual*>(&a), 4);
  int32_t index = 0;
  EXPECT_EQ(zpDocGetEditChar(m.doc, &index), reinterpret_cast<ZPVisual*>(&a));
  EXPECT_EQ(index, 4);
  EXPECT_EQ(zpDocInReplaceMode(m.doc), 0);
  zpDocSetReplaceMode(m.doc);
  EXPECT_EQ(zpDocInReplaceMode(m.doc), 1);
  EXPECT_EQ(zpDocGetAnonDictCount(m.doc), 0);
  EXPECT_EQ(zpDocSettleAnonSpaceAfter(m.doc), 0);
  EXPECT_EQ(zpDocShadingWarned(m.doc), 0);
  zpDocSetShadingWarned(m.doc);
  EXPECT_EQ(zpDocShadingWarned(m.doc), 1);
  EXPECT_EQ(zpDocGetImageBytes(m.doc), 0);
}

TEST_F(StateTest, LayersAreSeenInTheListOrTheDefaultConfiguration) {
  EXPECT_EQ(zpDocHasLayers(m.doc), 0);
  // OCGs is empty in both dictionaries, so the answer hangs on D: an Order entry counts even when
  // it is empty, an ON entry does not.
  ZPObj oc = m.value("<< /OCGs [] /D << /Order [] >> >>", ZPOBJ_DICT);
  zpDictPut(m.doc->catalog, zpNameIntern("OCProperties"), &oc);
  EXPECT_EQ(zpDocHasLayers(m.doc), 1);
  oc = m.value("<< /OCGs [] /D << /ON [] >> >>", ZPOBJ_DICT);
  zpDictPut(m.doc->catalog, zpNameIntern("OCProperties"), &oc);
  EXPECT_EQ(zpDocHasLayers(m.doc), 0);
  // Looking for entries that are not there must not leave an error behind.
  EXPECT_EQ(dvkErrorGetCode(), 0);
}

TEST_F(StateTest, PageQuadSpaceIsCopiedForPagesInRange) {
  ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 200 100]"), 0);
  DVKQuadSpace space{};
  zpDocGetPageQuadSpace(m.doc, 0, &space);
  EXPECT_EQ(loadedPages(m.doc), 0);  // taken for the call and given back
  DVKQuadSpace untouched{};
  // The pattern makes a write visible: with one page, the indexes 1 and -1 are out of range and
  // must leave all bytes of the copy as they were.
  memset(&untouched, 0x5a, sizeof(untouched));
  DVKQuadSpace copy = untouched;
  zpDocGetPageQuadSpace(m.doc, 1, &copy);
  zpDocGetPageQuadSpace(m.doc, -1, &copy);
  EXPECT_EQ(memcmp(&copy, &untouched, sizeof(copy)), 0);
  EXPECT_EQ(dvkFClose(nullptr), 0);
}

TEST_F(StateTest, AMapEntryThatIsNoPageDictionaryIsReported) {
  ASSERT_EQ(m.definePages(2, "/MediaBox [0 0 200 100]"), 0);
  // Replaces the page's object after the map was built. The entry still names a valid object
  // number, but it now leads to an integer.
  m.define("p1", "42", ZPOBJ_INT);
  EXPECT_NE(zpDocGetPageDict(m.doc, 0), nullptr);
  EXPECT_EQ(zpDocGetPageDict(m.doc, 1), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_UNEXPECTED_FORMAT);
  EXPECT_STREQ(dvkErrorGetMessage(), "zpDocGetPage: page dictionary");
}

TEST_F(StateTest, AnOpenedFileAlwaysHasAPrivateDictionary) {
  ensureStopOperators();
  // One catalog has no private entry and the other brings its own. Both documents must have the
  // dictionary after opening, but only the second may contain DisplayUnits.
  struct Case {
    std::string catalog;
    bool keepsEntry;
  } cases[] = {{"<< /Type /Catalog /Pages 2 0 R >>", false},
               {"<< /Type /Catalog /Pages 2 0 R /Pallex << /DisplayUnits /mm >> >>", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.catalog);
    std::string file = dir.file("private.pdf");
    std::string pdf = makePdf({c.catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"});
    FILE* f = fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(pdf.data(), 1, pdf.size(), f);
    fclose(f);
    ZPDoc* doc = zpDocOpen(file.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    EXPECT_EQ(zpDocHasPrivateDict(doc), 1);
    ZPDict* priv = zpDocGetPrivateDict(doc);
    EXPECT_EQ(zpDictFind(priv, zpNameIntern("DisplayUnits")) != nullptr, c.keepsEntry);
    // Making the missing dictionary is part of a normal open and must leave no error set.
    EXPECT_EQ(dvkErrorGetCode(), 0);
    zpDocClose(doc);
  }
}

}  // namespace
