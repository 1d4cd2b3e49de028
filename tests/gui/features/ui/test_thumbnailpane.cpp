// The thumbnail pane's rules without a display: the records follow the engine's page moves, a
// drop plans moves that put the dragged pages at the drop item in their order, the keys and Delete
// choose as the pane does, and the labels; and its worker: a failing page is tried a bounded number
// of times, a stop made at once still waits for the worker, and a real page becomes a JPEG of the
// pane's size.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "document/zpdoc.h"
#include "document/zpdoc_pagemap.h"
#include "document/zpdocapi.h"
#include "gui/features/ui/thumbnailpane.h"
#include "gui/features/ui/thumbnailrules.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

std::vector<ThumbnailInfo> records(int count) {
  uint64_t next = 1;
  return ThumbnailRecordsFor("file.pdf", count, &next);
}

// The source pages of the records, in order.
std::vector<int32_t> sources(const std::vector<ThumbnailInfo>& r) {
  std::vector<int32_t> out;
  for (const ThumbnailInfo& i : r) out.push_back(i.sourcePage);
  return out;
}

std::string pagesPdf(int count) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  for (int i = 0; i < count; i++) kids += std::to_string(3 + i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
  for (int i = 0; i < count; i++) objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] >>");
  return makePdf(objects);
}

// Waits (bounded) until the worker says it has ended by itself.
bool ends(const ThumbnailWorker& worker) {
  for (int i = 0; i < 3000 && worker.Running(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return !worker.Running();
}

TEST(ThumbnailRules, RecordsMoveAsTheEnginesPageMoveMovesThePages) {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  const std::string path = dir.file("six.pdf");
  writeFile(path, pagesPdf(6));
  struct Case {
    int32_t f, n, t;
    bool before;
  } cases[] = {{0, 1, 3, false}, {0, 2, 5, true}, {4, 2, 0, true}, {3, 1, 1, false}, {1, 3, 5, false}, {5, 1, 0, true}};
  for (const Case& c : cases) {
    ZPDoc* doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr);
    std::vector<int32_t> refs(doc->pageRefs, doc->pageRefs + doc->pageCount);
    ASSERT_EQ(zpDocMovePages(doc, c.f, c.n, c.t, c.before ? 1 : 0), 0);
    std::vector<ThumbnailInfo> r = records(6);
    ASSERT_TRUE(MoveThumbnailRecords(r, c.f, c.n, c.t, c.before));
    for (int32_t i = 0; i < 6; i++)
      EXPECT_EQ(refs[size_t(r[size_t(i)].sourcePage)], doc->pageRefs[i]) << c.f << " " << c.n << " " << c.t << " at " << i;
    zpDocClose(doc);
  }
  // What the engine refuses changes nothing: a target inside the run, a run past the end.
  std::vector<ThumbnailInfo> r = records(6);
  EXPECT_FALSE(MoveThumbnailRecords(r, 1, 2, 2, true));
  EXPECT_FALSE(MoveThumbnailRecords(r, 5, 2, 0, true));
  EXPECT_EQ(sources(r), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
}

TEST(ThumbnailRules, ADropPutsTheDraggedPagesAtTheDropItemInTheirOrderAndSelectsThem) {
  struct Case {
    std::vector<int32_t> dragged;
    int32_t drop;
    std::vector<int32_t> order;
    std::vector<int32_t> selected;
  } cases[] = {
      // Pages 3 and 5 onto page 1: before it, in that order.
      {{2, 4}, 0, {2, 4, 0, 1, 3, 5}, {0, 1}},
      {{0}, 2, {1, 2, 0, 3, 4, 5}, {2}},
      {{0, 1}, 4, {2, 3, 4, 0, 1, 5}, {3, 4}},
      {{5}, 4, {0, 1, 2, 3, 5, 4}, {4}},
      {{1, 3, 5}, 0, {1, 3, 5, 0, 2, 4}, {0, 1, 2}},
      // The drop item among the dragged ones stays in the run.
      {{1, 3}, 3, {0, 2, 1, 3, 4, 5}, {2, 3}},
  };
  for (const Case& c : cases) {
    const ThumbnailReorder plan = PlanThumbnailReorder(c.dragged, c.drop, 6);
    std::vector<ThumbnailInfo> r = records(6);
    // Each move is one the engine accepts, made in turn on the list as it is then.
    for (const ThumbnailMove& m : plan.moves) ASSERT_TRUE(MoveThumbnailRecords(r, m.from, 1, m.to, m.before));
    EXPECT_EQ(sources(r), c.order) << c.dragged.front() << " onto " << c.drop;
    EXPECT_EQ(plan.selected, c.selected) << c.dragged.front() << " onto " << c.drop;
  }
  // A page dropped onto itself, and items outside the list, move nothing.
  EXPECT_TRUE(PlanThumbnailReorder({2}, 2, 6).moves.empty());
  EXPECT_TRUE(PlanThumbnailReorder({2, 9}, 0, 6).moves.empty());
  EXPECT_TRUE(PlanThumbnailReorder({2}, 6, 6).moves.empty());
}

TEST(ThumbnailRules, DeletedAndInsertedRecordsKeepTheOthersAndDropTheLabelsAfterThem) {
  std::vector<ThumbnailInfo> r = records(6);
  for (ThumbnailInfo& i : r) i.labelMade = true;
  DeleteThumbnailRecords(r, {1, 4});
  EXPECT_EQ(sources(r), (std::vector<int32_t>{0, 2, 3, 5}));
  EXPECT_TRUE(r[0].labelMade);
  EXPECT_FALSE(r[1].labelMade);
  uint64_t next = 100;
  // Pages 2 and 3 of another file go in at index 1; blank pages have no source.
  EXPECT_EQ(InsertThumbnailRecords(r, "other.pdf", 1, 2, 2, &next), 1);
  EXPECT_EQ(r[1].sourcePath, "other.pdf");
  EXPECT_EQ(r[1].sourcePage, 2);
  EXPECT_EQ(r[2].sourcePage, 3);
  EXPECT_NE(r[1].id, r[2].id);
  EXPECT_EQ(InsertThumbnailRecords(r, "", 6, 1, 0, &next), 6);
  EXPECT_TRUE(r[6].sourcePath.empty());
  EXPECT_EQ(InsertThumbnailRecords(r, "x.pdf", 8, 1, 0, &next), -1);
  EXPECT_EQ(InsertThumbnailRecords(r, "x.pdf", 0, 0, 0, &next), -1);
  EXPECT_EQ(r.size(), 7u);
}

TEST(ThumbnailRules, KeysAndDeleteChooseAsThePaneDoes) {
  struct Case {
    std::vector<int32_t> selected;
    ThumbnailKey key;
    int32_t expected;
  } cases[] = {
      {{}, THUMB_KEY_DOWN, 0},       {{2}, THUMB_KEY_DOWN, 3},  {{2, 3}, THUMB_KEY_LEFT, 4}, {{4}, THUMB_KEY_DOWN, 4},
      {{}, THUMB_KEY_UP, 0},         {{2, 3}, THUMB_KEY_UP, 1}, {{2}, THUMB_KEY_RIGHT, 1},  {{0}, THUMB_KEY_UP, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ThumbnailSelectionAfterKey(c.selected, 5, c.key), c.expected) << int(c.key);
  EXPECT_EQ(ThumbnailSelectionAfterKey({}, 0, THUMB_KEY_DOWN), -1);
  EXPECT_EQ(ThumbnailDeleteCheck({}, 5), THUMB_DELETE_NOTHING);
  EXPECT_EQ(ThumbnailDeleteCheck({0, 1, 2, 3, 4}, 5), THUMB_DELETE_ALL_REFUSED);
  EXPECT_EQ(ThumbnailDeleteCheck({1, 3}, 5), THUMB_DELETE_PAGES);
}

TEST(ThumbnailRules, GeometryFitAndLabels) {
  const ThumbnailGeometry g = ThumbnailCellGeometry(200, 900, 2, 30, 30, 16);
  EXPECT_EQ(g.cell, 182);
  EXPECT_EQ(g.picture, 152);
  EXPECT_EQ(g.offset, 15);
  EXPECT_EQ(ThumbnailCellGeometry(10, 10, 2, 30, 30, 16).cell, 1);
  int32_t w = 0, h = 0;
  ThumbnailFit(612, 792, 100, &w, &h);
  EXPECT_EQ(w, 77);
  EXPECT_EQ(h, 100);
  ThumbnailFit(800, 400, 100, &w, &h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 50);
  EXPECT_EQ(ThumbnailLabelText(nullptr, 1), u"(1)");
  EXPECT_EQ(ThumbnailLabelText(u"", 2), u"(2)");
  EXPECT_EQ(ThumbnailLabelText(u"i", 1), u"i (1)");
  EXPECT_EQ(ThumbnailLabelText(u"ii", 2), u"ii (2)");
  EXPECT_EQ(ThumbnailLabelText(u"1", 3), u"1 (3)");
  EXPECT_EQ(ThumbnailLabelText(u"3", 3), u"3");
}

TEST(ThumbnailRules, OnlyPdfFilesDroppedOnTheListAreTaken) {
  struct Case {
    const char* path;
    bool folder, taken;
  } cases[] = {{"/home/a/Report.PDF", false, true}, {"/home/a/b.pdf", false, true}, {"/home/a/notes.txt", false, false},
               {"/home/a/folder.pdf", true, false},  {"", false, false}};
  for (const Case& c : cases) EXPECT_EQ(ThumbnailDropTakes(c.path, c.folder), c.taken) << c.path;
  EXPECT_FALSE(ThumbnailDropTakes("/" + std::string(300, 'a') + ".pdf", false));
}

// A page that never renders is tried kMaxTries times and the worker then ends by itself, every job
// answered once.
TEST(ThumbnailWorkerTest, AFailingPageIsTriedABoundedNumberOfTimes) {
  ScopedGlobal global;
  std::atomic<int> calls{0};
  std::mutex mutex;
  std::vector<ThumbnailWorker::Result> results;
  std::vector<ThumbnailWorker::Job> jobs = {{1, "/nonexistent/a.pdf", 0}, {2, "/nonexistent/a.pdf", 1}};
  ThumbnailWorker worker(
      global.global, "", 64, jobs,
      [&](ThumbnailWorker::Result&& r) {
        std::lock_guard<std::mutex> lock(mutex);
        results.push_back(std::move(r));
      },
      [&](ZPDoc*, const ThumbnailWorker::Job&, int32_t, const std::atomic<bool>&, ThumbnailPicture*) {
        calls++;
        return 5;
      });
  ASSERT_TRUE(ends(worker));
  EXPECT_EQ(calls.load(), 2 * ThumbnailWorker::kMaxTries);
  EXPECT_EQ(worker.Renders(), 2 * ThumbnailWorker::kMaxTries);
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(results.size(), 2u);
  for (const ThumbnailWorker::Result& r : results) {
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.tries, ThumbnailWorker::kMaxTries);
    EXPECT_FALSE(r.picture);
  }
}

// The worker counts as running from its construction: a stop made at once waits for it, and once
// Stop has returned no render is under way and nothing more is answered.
TEST(ThumbnailWorkerTest, AStopMadeAtOnceWaitsForTheWorker) {
  ScopedGlobal global;
  for (int round = 0; round < 20; round++) {
    std::atomic<int> inRender{0}, answers{0};
    std::vector<ThumbnailWorker::Job> jobs;
    for (uint64_t i = 1; i <= 50; i++) jobs.push_back({i, "/nonexistent/b.pdf", int32_t(i)});
    auto worker = std::make_unique<ThumbnailWorker>(
        global.global, "", 64, jobs, [&](ThumbnailWorker::Result&&) { answers++; },
        [&](ZPDoc*, const ThumbnailWorker::Job&, int32_t, const std::atomic<bool>& stop, ThumbnailPicture* out) {
          inRender++;
          // A slow page that gives way to a stop.
          for (int i = 0; i < 200 && !stop; i++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          out->jpeg = {1};
          inRender--;
          return 0;
        });
    EXPECT_TRUE(worker->Running());
    worker->Stop();
    EXPECT_FALSE(worker->Running());
    EXPECT_EQ(inRender.load(), 0);
    const int answered = answers.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(answers.load(), answered);
    EXPECT_LT(answered, 50);
  }
}

// A real page of 400 x 200 points fitted into 100 pixels: a JPEG of 100 x 50.
TEST(ThumbnailWorkerTest, APageBecomesAJpegOfThePanesSize) {
  ScopedGlobal global;
  TempDir dir;
  const std::string path = dir.file("wide.pdf");
  writeFile(path, pagesPdf(2));
  std::mutex mutex;
  std::vector<ThumbnailWorker::Result> results;
  ThumbnailWorker worker(global.global, "", 100, {{7, path, 1}, {8, path, 5}}, [&](ThumbnailWorker::Result&& r) {
    std::lock_guard<std::mutex> lock(mutex);
    results.push_back(std::move(r));
  });
  ASSERT_TRUE(ends(worker));
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].id, 7u);
  ASSERT_EQ(results[0].status, 0);
  ASSERT_TRUE(results[0].picture);
  EXPECT_EQ(results[0].picture->width, 100);
  EXPECT_EQ(results[0].picture->height, 50);
  ASSERT_GT(results[0].picture->jpeg.size(), 3u);
  EXPECT_EQ(results[0].picture->jpeg[0], 0xFF);
  EXPECT_EQ(results[0].picture->jpeg[1], 0xD8);
  // A page the file does not have is given up after its tries.
  EXPECT_NE(results[1].status, 0);
  EXPECT_EQ(results[1].tries, ThumbnailWorker::kMaxTries);
}

}  // namespace
