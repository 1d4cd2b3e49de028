#include "gui/view/pagerenderthread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "content/zplayer.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "document/zpdoc_state.h"
#include "pdf/zpd.h"
#include "pdf/zpsettings.h"
#include "render/rip.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "render/render.h"
#include "runtime/global.h"
#include "runtime/ichar.h"
#include "runtime/zpcrypto.h"
#include "pdf/setup/zpsetup.h"

namespace {

bool quarterTurn(int32_t degrees) { return degrees % 90 == 0; }
bool acrossTurn(int32_t degrees) { return (degrees / 90) % 2 != 0; }

// Whole pixels of a length at a zoom, as other renderers size a page: a part of a pixel at the edge
// is a pixel. 0 when the result is no size.
double wholePixels(double points, double zoom) {
  double n = std::ceil(points * zoom - 1e-3);
  return std::isfinite(n) && n >= 1 ? n : 0;
}

// Zooms compare as the cache's keys: equal to a millionth.
bool sameZoom(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(a)); }

// The set a visible list keeps: the pages and the one before the first and after the last.
std::set<int32_t> keptSet(const std::vector<int32_t>& visible) {
  std::set<int32_t> kept;
  for (int32_t page : visible)
    if (page >= 0) kept.insert(page);
  if (!kept.empty()) {
    if (*kept.begin() > 0) kept.insert(*kept.begin() - 1);
    if (*kept.rbegin() < INT32_MAX) kept.insert(*kept.rbegin() + 1);
  }
  return kept;
}

}  // namespace

bool PageRenderRequest::operator==(const PageRenderRequest& o) const {
  if (page != o.page || rotation != o.rotation || useArea != o.useArea) return false;
  if (!useArea) return sameZoom(zoom, o.zoom);
  return width == o.width && height == o.height && area.top == o.area.top && area.left == o.area.left &&
         area.bottom == o.area.bottom && area.right == o.area.right;
}

bool PageRenderSize(ZPPage* page, double zoom, int32_t rotation, int32_t* width, int32_t* height) {
  if (!page || !std::isfinite(zoom) || !(zoom > 0)) return false;
  ZPRect area = ripPageShownArea(page);
  double w = wholePixels((double)area.right - area.left, zoom), h = wholePixels((double)area.top - area.bottom, zoom);
  if (!w || !h || w > INT32_MAX || h > INT32_MAX) return false;
  bool across = acrossTurn(rotation);
  *width = (int32_t)(across ? h : w);
  *height = (int32_t)(across ? w : h);
  return true;
}

int RenderPagePicture(ZPDoc* doc, ZPPage* page, const PageRenderRequest& request, DVKProgress* progress,
                      OCPicture* out) {
  if (!doc || !page || !out) {
    DVKERR(DVK_ERR_INVALID_ARG, "RenderPagePicture: no document, page or picture");
    return DVK_ERR_INVALID_ARG;
  }
  if (!quarterTurn(request.rotation)) {
    DVKERR(DVK_ERR_INVALID_ARG, "a page view turns by quarters, not by %d degrees", request.rotation);
    return DVK_ERR_INVALID_ARG;
  }
  ZPRect area{};
  double width = 0, height = 0;  // of the run, before the view's turn
  if (!request.useArea) {
    if (!std::isfinite(request.zoom) || !(request.zoom > 0)) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "zoom %g is not a size", request.zoom);
      return DVK_ERR_OUT_OF_RANGE;
    }
    area = ripPageShownArea(page);
    width = wholePixels((double)area.right - area.left, request.zoom);
    height = wholePixels((double)area.top - area.bottom, request.zoom);
    // The area grows to the whole pixels at its right and bottom, so that the scale of the run (its
    // output size over its area) is the zoom itself.
    area.right = (float)(area.left + width / request.zoom);
    area.bottom = (float)(area.top - height / request.zoom);
  } else {
    area = request.area;
    if (area.top < area.bottom) std::swap(area.top, area.bottom);
    if (area.right < area.left) std::swap(area.left, area.right);
    bool across = acrossTurn(request.rotation);
    width = across ? request.height : request.width;
    height = across ? request.width : request.height;
    if (!std::isfinite(area.top) || !std::isfinite(area.bottom) || !std::isfinite(area.left) ||
        !std::isfinite(area.right) || !(area.top > area.bottom) || !(area.right > area.left)) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "the page area to draw is empty");
      return DVK_ERR_OUT_OF_RANGE;
    }
  }
  if (!(width >= 1 && height >= 1) || width > OCPicture::kMaxSide || height > OCPicture::kMaxSide) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "a picture of %g x %g pixels is outside the limits", width, height);
    return DVK_ERR_OUT_OF_RANGE;
  }
  OCPicture canvas;
  // The page is white under its content; the run reports only bands it drew.
  if (int rc = canvas.Create((int32_t)width, (int32_t)height, 0xFFFFFF)) return rc;
  OCOffScreen descriptor;
  descriptor.picture = &canvas;
  Rip* job = initialiseRip(doc, page, &area, (float)width, (float)height, nullptr);
  if (!job) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  job->offScreen = &descriptor;
  job->update = BandToScreen;
  // Text is smoothed in grey: the screen run's subpixel text assumes a display's subpixel order,
  // which this system does not report (and a picture made off the window may be shown anywhere).
  job->outputMode = 1;
  // The annotation layer draws sticky notes at their icons' pixel size over the picture.
  job->viewDrawsNotes = 1;
  job->progress = progress;
  dvkErrorClear();
  int rc = ripRun(job);
  free(job);
  // A cancelled run returns 0 with what it drew so far; that half picture is no result.
  if (!rc && progress && progress->cancelled) {
    DVKERR(DVK_ERR_CANCEL, "the render was cancelled");
    return DVK_ERR_CANCEL;
  }
  if (rc) return rc;
  if (descriptor.failedBands) {
    DVKERR(DVK_ERR_INTERNAL, "%d bands of the page could not be copied", descriptor.failedBands);
    return DVK_ERR_INTERNAL;
  }
  if (request.rotation % 360 == 0) {
    *out = std::move(canvas);
    return 0;
  }
  return canvas.Rotated(request.rotation, out);
}

// ---- The worker ---------------------------------------------------------------------------------

PageRenderThread::PageRenderThread(DVKGlobal* global, std::string path, std::string password, PageRenderDone done,
                                   std::vector<uint8_t> layerStates)
    : path_(std::move(path)), password_(std::move(password)), done_(std::move(done)),
      layerStates_(std::move(layerStates)), showWidgets_(zpGetShowWidgets()) {
  worker_ = std::thread([this, global] { Run(global); });
}

PageRenderThread::~PageRenderThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    queue_.clear();
    running_.cancel = true;
  }
  wake_.notify_all();
  released_.notify_all();
  if (worker_.joinable()) worker_.join();
  // The password lived only for the open.
  if (!password_.empty()) zpSecWipe(password_.data(), password_.size());
}

void PageRenderThread::Render(const void* view, const std::vector<PageRenderRequest>& requests) {
  std::vector<PageRenderResult> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The view's queued jobs leave the queue; those asked for again come back in the new order with
    // their tickets, the others are answered as superseded.
    std::vector<Job> old;
    for (auto it = queue_.begin(); it != queue_.end();) {
      if (it->view == view) {
        old.push_back(*it);
        it = queue_.erase(it);
      } else {
        ++it;
      }
    }
    bool keepRunning = running_.view == view && !running_.cancel &&
                       std::find(requests.begin(), requests.end(), running_.request) != requests.end();
    if (running_.view == view && !keepRunning) running_.cancel = true;
    for (const PageRenderRequest& request : requests) {
      if (keepRunning && request == running_.request) continue;
      auto again = std::find_if(old.begin(), old.end(), [&](const Job& job) { return job.request == request; });
      if (again != old.end()) {
        queue_.push_back(*again);
        old.erase(again);
      } else {
        queue_.push_back(Job{view, nextTicket_++, request});
      }
    }
    for (const Job& job : old) {
      PageRenderResult result;
      result.view = view;
      result.ticket = job.ticket;
      result.request = job.request;
      result.status = DVK_ERR_CANCEL;
      result.message = "the render was superseded";
      dropped.push_back(std::move(result));
    }
  }
  wake_.notify_all();
  // Answered outside the lock: the callback may ask for more.
  if (done_)
    for (PageRenderResult& result : dropped) done_(std::move(result));
}

void PageRenderThread::Render(const void* view, const PageRenderRequest& request) {
  Render(view, std::vector<PageRenderRequest>{request});
}

void PageRenderThread::Cancel(const void* view) { Render(view, std::vector<PageRenderRequest>{}); }

void PageRenderThread::Keep(const std::vector<int32_t>& visible) {
  std::unique_lock<std::mutex> lock(mutex_);
  kept_ = keptSet(visible);
  std::erase_if(cache_, [this](const auto& entry) { return !kept_.count(entry.first); });
  keptChanged_ = true;
  const uint64_t generation = ++keptGeneration_;
  // A running drawing holds what the worker loaded until it ends. When that is more than the new
  // kept set and the drawing is not of a visible page (a page drawn ahead, or one that left the
  // kept set), it stops at its next check: the pages are given back now and a page drawn ahead is
  // asked for again. A visible page's drawing goes on; the page is not shown finished before it
  // ends and gives the pages back.
  bool stopped = false;
  if (running_.view) {
    const int32_t page = running_.request.page;
    const bool holdsOthers =
        std::any_of(loadedSet_.begin(), loadedSet_.end(), [this](int32_t held) { return !kept_.count(held); });
    const bool shown = std::find(visible.begin(), visible.end(), page) != visible.end();
    stopped = !kept_.count(page) || (holdsOthers && !shown);
  }
  if (stopped) running_.cancel = true;
  wake_.notify_all();
  // An idle worker releases at once, a stopped one as soon as it has stopped; a worker drawing a kept
  // page does so before it loads another page. The wait ends in moments on any machine that runs the
  // worker at all; its bound keeps a starved machine's window from hanging on it.
  if (idle_ || stopped)
    released_.wait_for(lock, std::chrono::milliseconds(500), [&] { return stop_ || keptReleased_ >= generation; });
}

std::shared_ptr<const OCPicture> PageRenderThread::Find(int32_t page, double zoom, int32_t rotation) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = cache_.find(page);
  if (it == cache_.end() || !sameZoom(it->second.zoom, zoom) || it->second.rotation != rotation) return nullptr;
  return it->second.picture;
}

void PageRenderThread::Adopt(int32_t page, double zoom, int32_t rotation, std::shared_ptr<const OCPicture> picture) {
  if (!picture) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!kept_.count(page) || cache_.count(page)) return;
  cache_[page] = CacheEntry{zoom, rotation, std::move(picture)};
}

size_t PageRenderThread::CachedPages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cache_.size();
}

std::set<int32_t> PageRenderThread::KeptPages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return kept_;
}

void PageRenderThread::SetDisplaySwitches(const PageDisplaySwitches& switches) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (switches == switches_) return;
  switches_ = switches;
  // What was drawn with the old switches shows no more.
  cache_.clear();
  if (running_.view) running_.cancel = true;
}

PageDisplaySwitches PageRenderThread::GetDisplaySwitches() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return switches_;
}

namespace {

// The switches in the worker's engine context and on its document.
void applySwitches(const PageDisplaySwitches& s, ZPDoc* doc) {
  if (s.showFields >= 0) zpSetShowFields(s.showFields);
  if (s.showOutlines >= 0) zpSetShowOutlines(s.showOutlines);
  if (s.showInvisibles >= 0) zpSetShowInvisibles(s.showInvisibles);
  if (s.showChanges >= 0 && doc) zpDocSetShowChanges(doc, 0, s.showChanges);
  if (s.changeColour >= 0)
    zpSetChangeCol((s.changeColour >> 16) & 0xFF, (s.changeColour >> 8) & 0xFF, s.changeColour & 0xFF);
}

}  // namespace

int PageRenderThread::CancelTest(void* user) {
  return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

void PageRenderThread::Run(DVKGlobal* global) {
  // The thread's engine contexts: the process's global one (shared error table, colour set-up) and a
  // core context of its own, as every thread that uses the engine has.
  dvkGlobalAttach(global);
  Work();
  dvkErrorClear();  // gives the thread's error slot back
  if (global) dvkLockRemoveCurrentThread(global->lock);
  dvkGlobalSetThread(nullptr);
}

void PageRenderThread::Work() {
  int openStatus = zpdInit();
  std::string openMessage = openStatus ? dvkErrorGetMessage() : "";
  ZPDoc* doc = nullptr;
  if (!openStatus) {
    // The page as drawn: clips are kept (the simplifications made for editing are off).
    zpSetKeepClips(1);
    zpSetShowWidgets(showWidgets_);
    if (!password_.empty()) {
      ichar* text = utf8toistrAlloc(password_.c_str());
      if (text) {
        int64_t n = (int64_t)istrlen(text);
        zpSetUserPassword(text, n);
        zpSecWipe(text, (size_t)n * sizeof(ichar));
        free(text);
      }
    }
    dvkErrorClear();
    doc = zpDocOpen(path_.c_str());
    zpSetUserPassword(nullptr, 0);
    if (!doc) {
      openStatus = dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
      openMessage = dvkErrorGetMessage();
    }
    zpDocSetOrderLayerStates(doc, layerStates_);
  }

  std::map<int32_t, ZPPage*> loaded;
  PageDisplaySwitches switches;
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      idle_ = true;
      wake_.wait(lock, [this] { return stop_ || keptChanged_ || !queue_.empty(); });
      idle_ = false;
      if (stop_) break;
      bool release = keptChanged_;
      keptChanged_ = false;
      if (release) {
        const uint64_t generation = keptGeneration_;
        lock.unlock();
        ReleaseUnkept(&loaded);
        lock.lock();
        keptReleased_ = std::max(keptReleased_, generation);
        released_.notify_all();
        if (stop_) break;
      }
      if (queue_.empty()) continue;
      job = queue_.front();
      queue_.pop_front();
      running_.view = job.view;
      running_.request = job.request;
      running_.cancel = false;
      switches = switches_;
    }
    PageRenderResult result;
    applySwitches(switches, doc);
    if (doc) {
      result = Execute(doc, job, &loaded);
    } else {
      result.view = job.view;
      result.ticket = job.ticket;
      result.request = job.request;
      result.status = openStatus;
      result.message = openMessage;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (running_.cancel && result.status == 0) {
        result.status = DVK_ERR_CANCEL;
        result.message = "the render was superseded";
        result.picture.reset();
      }
      running_.view = nullptr;
      running_.cancel = false;
      // Whole pages of the kept set go into the cache, one picture a page, unless the switches
      // changed while it was drawn.
      if (result.status == 0 && !job.request.useArea && kept_.count(job.request.page) && switches == switches_)
        cache_[job.request.page] = CacheEntry{job.request.zoom, job.request.rotation, result.picture};
      if (stop_) break;
    }
    if (done_) done_(std::move(result));
  }
  for (auto& [index, page] : loaded) zpPageRelease(page);
  loaded.clear();
  PublishLoaded(loaded);
  zpDocClose(doc);
  zpdTerm();
}

PageRenderResult PageRenderThread::Execute(ZPDoc* doc, const Job& job, std::map<int32_t, ZPPage*>* loaded) {
  PageRenderResult result;
  result.view = job.view;
  result.ticket = job.ticket;
  result.request = job.request;
  dvkErrorClear();
  // The kept pages may have moved on since the last render: what left them goes before another
  // page is loaded, so the loaded pages never outgrow the kept set by more than this one.
  ReleaseUnkept(loaded);
  ZPPage* page = nullptr;
  auto it = loaded->find(job.request.page);
  if (it != loaded->end()) {
    page = it->second;
  } else if (job.request.page < 0 || job.request.page >= doc->pageCount) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "page %d is not in the document (%d pages)", job.request.page + 1, doc->pageCount);
  } else {
    page = zpDocGetPage(doc, job.request.page);
  }
  if (!page) {
    result.status = dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    result.message = dvkErrorGetMessage();
    return result;
  }
  if (it == loaded->end()) {
    (*loaded)[job.request.page] = page;
    PublishLoaded(*loaded);
  }

  DVKProgress* progress = dvkProgressCreate(100);
  auto picture = std::make_shared<OCPicture>();
  if (!progress) {
    result.status = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  } else {
    // Only the cancel test: a superseded render stops at the next report of the run.
    dvkProgressSetCallbacks(progress, nullptr, nullptr, CancelTest, nullptr, &running_.cancel);
    result.status = RenderPagePicture(doc, page, job.request, progress, picture.get());
    dvkProgressFree(progress);
  }
  if (result.status) result.message = dvkErrorGetMessage();
  else result.picture = std::move(picture);
  // A page outside the kept set was loaded for this render only.
  ReleaseUnkept(loaded);
  return result;
}

void PageRenderThread::ReleaseUnkept(std::map<int32_t, ZPPage*>* loaded) {
  std::set<int32_t> kept;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    kept = kept_;
  }
  for (auto it = loaded->begin(); it != loaded->end();) {
    if (kept.count(it->first)) {
      ++it;
      continue;
    }
    zpPageRelease(it->second);
    it = loaded->erase(it);
  }
  PublishLoaded(*loaded);
}

void PageRenderThread::PublishLoaded(const std::map<int32_t, ZPPage*>& loaded) {
  std::lock_guard<std::mutex> lock(mutex_);
  loadedSet_.clear();
  for (const auto& entry : loaded) loadedSet_.insert(entry.first);
  loadedPages_ = loaded.size();
}
