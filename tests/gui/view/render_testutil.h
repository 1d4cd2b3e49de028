// Shared by the page view's render tests: PDF files of plain pages written in the test, a picture
// written as a PPM file for the outside comparison, and a collector of a renderer's answers.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "gui/view/dvkoffscreenclass.h"
#include "gui/view/pagerenderthread.h"
#include "pdf_testutil.h"
#include "tool_testutil.h"

namespace viewtest {

// One page: its content and its box, and its /Rotate.
struct PageSpec {
  std::string content;
  int width = 100;
  int height = 80;
  int rotate = 0;
};

// A PDF of the pages: catalog 1, page tree 2, then each page and its content stream.
inline std::string pagesPdf(const std::vector<PageSpec>& pages) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (size_t i = 0; i < pages.size(); i++) {
    int page = 3 + 2 * (int)i;
    kids += std::to_string(page) + " 0 R ";
    const PageSpec& p = pages[i];
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(p.width) + " " +
                      std::to_string(p.height) + "] /Rotate " + std::to_string(p.rotate) + " /Contents " +
                      std::to_string(page + 1) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(p.content.size()) + " >>\nstream\n" + p.content +
                      "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  return makePdf(objects);
}

// The picture as a binary PPM file (which the comparison script reads like a PNG).
inline bool writePpm(const OCPicture& picture, const std::string& path) {
  std::string bytes = "P6\n" + std::to_string(picture.Width()) + " " + std::to_string(picture.Height()) + "\n255\n";
  for (int32_t y = 0; y < picture.Height(); y++)
    for (int32_t x = 0; x < picture.Width(); x++) {
      uint32_t rgb = picture.RGBAt(x, y);
      bytes += (char)(rgb >> 16);
      bytes += (char)(rgb >> 8);
      bytes += (char)rgb;
    }
  writeFile(path, bytes);
  return exists(path);
}

// The share of pixels two pictures of one size have in common exactly (0 when the sizes differ).
inline double sameShare(const OCPicture& a, const OCPicture& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.IsEmpty()) return 0;
  int64_t same = 0;
  for (int32_t y = 0; y < a.Height(); y++)
    for (int32_t x = 0; x < a.Width(); x++) same += a.RGBAt(x, y) == b.RGBAt(x, y);
  return (double)same / ((double)a.Width() * a.Height());
}

// The answers of a renderer, as its completion callback hands them over (on the worker's thread).
class Answers {
 public:
  PageRenderDone callback() {
    return [this](PageRenderResult&& r) {
      std::lock_guard<std::mutex> lock(mutex_);
      results_.push_back(std::move(r));
      changed_.notify_all();
    };
  }
  // Waits until n answers are in (or a minute passed, for a broken renderer); all of them.
  std::vector<PageRenderResult> wait(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::minutes(1), [&] { return results_.size() >= n; });
    return results_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<PageRenderResult> results_;
};

// The answer to the request of a page (the last when there are several), or null.
inline const PageRenderResult* answerFor(const std::vector<PageRenderResult>& answers, int32_t page) {
  const PageRenderResult* found = nullptr;
  for (const PageRenderResult& r : answers)
    if (r.request.page == page) found = &r;
  return found;
}

// A whole page at a zoom and rotation.
inline PageRenderRequest wholePage(int32_t page, double zoom = 1, int32_t rotation = 0) {
  PageRenderRequest r;
  r.page = page;
  r.zoom = zoom;
  r.rotation = rotation;
  return r;
}

}  // namespace viewtest
