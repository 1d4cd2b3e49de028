// Page rendering off the main thread. A PageRenderThread opens its own engine document from the file
// (and password) the view gives it, so that it never reads the document the main thread edits;
// renders pages through the rasteriser's screen run into 32-bit pictures; and hands each finished
// picture to a completion callback on its own thread (the view marshals it to the main thread).
// Nothing here touches the window toolkit.
//
// A newer request of a view supersedes that view's older ones: queued ones are dropped and a running
// one is cancelled through the run's progress object. Pictures of whole pages are kept in a cache
// bounded like the loaded pages: the visible pages and the page on either side of them.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gui/view/dvkoffscreenclass.h"
#include "runtime/zpmatrix.h"

struct DVKGlobal;
struct DVKProgress;
struct ZPDoc;
struct ZPPage;

// What to draw: a whole page at a zoom, or a part of it to a pixel size; either turned clockwise by
// the view's rotation on top of the page's own.
struct PageRenderRequest {
  int32_t page = 0;         // 0-based
  double zoom = 1;          // pixels per point (whole pages)
  int32_t rotation = 0;     // degrees clockwise, a multiple of 90
  bool useArea = false;     // draw area into width x height pixels instead of the whole page
  ZPRect area{};            // page points of the displayed page (its crop box turned by its /Rotate)
  int32_t width = 0;        // pixels of the result (after the view's rotation)
  int32_t height = 0;
  bool operator==(const PageRenderRequest& o) const;
};

// The outcome of one request, given to the completion callback once (requests still queued when the
// renderer stops are dropped without a word: the view that asked is going away).
struct PageRenderResult {
  const void* view = nullptr;
  uint64_t ticket = 0;      // the order in which requests were queued, from 1
  PageRenderRequest request;
  int status = 0;           // 0; DVK_ERR_CANCEL superseded or cancelled; else the engine's code
  std::string message;      // the engine's message for a failure
  std::shared_ptr<const OCPicture> picture;  // the drawing when status is 0
};
using PageRenderDone = std::function<void(PageRenderResult&&)>;

// The display switches a drawing thread applies to its own engine context (and its document)
// before each drawing: the window's thread keeps them in its context and its preferences, which
// no other thread reads. -1 leaves a switch as the drawing thread has it.
struct PageDisplaySwitches {
  int32_t showFields = -1;      // zpSetShowFields: fields in text shaded
  int32_t showOutlines = -1;    // zpSetShowOutlines: the outline preview
  int32_t showInvisibles = -1;  // zpSetShowInvisibles: the marks of the control font drawn
  int32_t showChanges = -1;     // zpDocSetShowChanges: 100000 shows changed text, 0 not
  int32_t changeColour = -1;    // zpSetChangeCol: 0xRRGGBB of changed text
  bool operator==(const PageDisplaySwitches& o) const = default;
};

// Draws one request of a page of doc into out through the screen run (without the icons of sticky
// notes, which the annotation layer draws over it), cancelled through progress
// (may be null). 0; DVK_ERR_CANCEL when progress cancelled the run; else the error (recorded). The
// calling thread must have its engine context (zpdInit).
int RenderPagePicture(ZPDoc* doc, ZPPage* page, const PageRenderRequest& request, DVKProgress* progress,
                      OCPicture* out);
// The pixel size of a whole page at zoom after the view's rotation (whole pixels, a part of a pixel at
// the edge counting as one). False for a zoom that is not a positive finite number.
bool PageRenderSize(ZPPage* page, double zoom, int32_t rotation, int32_t* width, int32_t* height);

class PageRenderThread {
 public:
  // Starts the worker: it attaches to global (the engine's context of the creating thread), builds its
  // own core context and opens path with password (empty: none). done is called on the worker, except
  // for queued requests that a newer Render drops: those are answered on the thread that calls it.
  // layerStates: the switches of the document's layers (zpDocGetOrderLayerStates), which the
  // file does not hold; given to the worker's document once it is open. The worker shades form
  // fields as the creating thread's switch says when it is made (zpGetShowWidgets).
  PageRenderThread(DVKGlobal* global, std::string path, std::string password, PageRenderDone done,
                   std::vector<uint8_t> layerStates = {});
  // Cancels the running render, drops the queue and waits for the worker to close its document.
  ~PageRenderThread();
  PageRenderThread(const PageRenderThread&) = delete;
  PageRenderThread& operator=(const PageRenderThread&) = delete;

  // Queues requests of view in order, superseding what that view asked before: its queued requests
  // that are not asked for again are dropped (answered with DVK_ERR_CANCEL), and its running one is cancelled
  // unless it is among the new ones. A request already queued or being drawn is answered once, by
  // that drawing: a page that stays on screen is not drawn twice.
  // The display switches the worker draws every later request with, in its own engine context
  // and on its own document. Pictures drawn with other switches leave the cache, and a drawing
  // under way with them is answered as superseded (DVK_ERR_CANCEL), so that none shows again.
  void SetDisplaySwitches(const PageDisplaySwitches& switches);
  PageDisplaySwitches GetDisplaySwitches() const;
  void Render(const void* view, const std::vector<PageRenderRequest>& requests);
  void Render(const void* view, const PageRenderRequest& request);
  // Drops view's queued requests and cancels its running one.
  void Cancel(const void* view);

  // The visible pages: the cache and the worker's loaded pages keep these and the page before the
  // first and after the last of them; the others are released (before this returns when the worker
  // is idle, so a page shown at once from the cache never finds the old pages still loaded). A
  // running drawing that holds pages beyond them and is not of a visible page is cancelled (answered
  // 31) and its pages given back before this returns too.
  void Keep(const std::vector<int32_t>& visible);
  // The cached picture of a whole page at zoom and rotation, or null.
  std::shared_ptr<const OCPicture> Find(int32_t page, double zoom, int32_t rotation) const;
  // Takes a picture of a whole page that the owner knows to show this renderer's document (a page
  // that a previous renderer drew and no edit has touched since) into the cache, so that a restart
  // on a new snapshot does not draw it again. Nothing for a page outside the kept set (call Keep
  // first) or one the cache holds already.
  void Adopt(int32_t page, double zoom, int32_t rotation, std::shared_ptr<const OCPicture> picture);
  size_t CachedPages() const;
  // Pages the worker's document holds loaded between renders.
  size_t LoadedPages() const { return loadedPages_.load(); }
  // The pages the cache may hold (the visible ones and their two neighbours).
  std::set<int32_t> KeptPages() const;

 private:
  struct Job {
    const void* view;
    uint64_t ticket;
    PageRenderRequest request;
  };
  struct Running {
    const void* view = nullptr;
    PageRenderRequest request;
    std::atomic<bool> cancel{false};
  };
  struct CacheEntry {
    double zoom;
    int32_t rotation;
    std::shared_ptr<const OCPicture> picture;
  };

  void Run(DVKGlobal* global);
  void Work();
  PageRenderResult Execute(ZPDoc* doc, const Job& job, std::map<int32_t, ZPPage*>* loaded);
  void ReleaseUnkept(std::map<int32_t, ZPPage*>* loaded);
  // The worker's loaded pages as the other threads see them.
  void PublishLoaded(const std::map<int32_t, ZPPage*>& loaded);
  static int CancelTest(void* user);

  std::string path_, password_;
  PageRenderDone done_;
  std::vector<uint8_t> layerStates_;
  // The creating thread's field shading (zpGetShowWidgets), which the worker draws with.
  int32_t showWidgets_ = 0;
  // The display switches of SetDisplaySwitches (guarded by mutex_).
  PageDisplaySwitches switches_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  uint64_t nextTicket_ = 1;
  bool stop_ = false;
  Running running_;          // the job being drawn (view null when none)
  std::set<int32_t> kept_;
  bool keptChanged_ = false;
  // Keep waits for an idle worker to give back what left the kept pages (generations of kept_).
  uint64_t keptGeneration_ = 0;
  uint64_t keptReleased_ = 0;
  bool idle_ = false;  // the worker waits for work with its document open
  std::condition_variable released_;
  std::map<int32_t, CacheEntry> cache_;
  std::atomic<size_t> loadedPages_{0};
  std::set<int32_t> loadedSet_;  // the pages of loadedPages_ (under mutex_)
  std::thread worker_;
};
