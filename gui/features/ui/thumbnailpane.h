// The page thumbnail pane: every page of the frame's current document as a small picture with its
// label, one under the other. A click goes to the page, Delete deletes the selected pages, a drag
// inside the list moves them, and PDF files dropped on it are inserted.
//
// The pictures are drawn by a worker (ThumbnailWorker) that opens the pages' source files itself
// with an engine context of its own, so it never reads the document the window edits; its answers
// reach the pane on the main thread. Every change of the records stops the worker first.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/bitmap.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "gui/features/ui/celldraglist.h"
#include "gui/features/ui/thumbnailrules.h"

class COrvaloUnekDoc;
class COrvaloUnekView;
class wxMenu;
class wxToolBar;
struct DVKGlobal;
struct ZPDoc;

// ---- The worker

class ThumbnailWorker {
 public:
  struct Job {
    uint64_t id;
    std::string path;
    int32_t page;  // 0-based page of path
  };
  struct Result {
    uint64_t id = 0;
    int status = 0;  // 0, or the engine's error after the last try
    int tries = 0;   // renders made for the job
    std::shared_ptr<const ThumbnailPicture> picture;
  };
  // Draws one job into a picture of at most side x side pixels: 0 or the error. doc is the worker's
  // own open document of the job's path (null when it did not open).
  using RenderFn = std::function<int(ZPDoc* doc, const Job& job, int32_t side, const std::atomic<bool>& stop,
                                     ThumbnailPicture* out)>;
  // Called on the worker for every finished job, in order.
  using DoneFn = std::function<void(Result&&)>;

  // A page that fails is tried this many times, then left without a picture.
  static constexpr int kMaxTries = 2;

  // Starts drawing jobs in order. global: the creating thread's engine context; password opens an
  // encrypted source. The worker is running from here on (Running is true before the thread has
  // started), so a stop made at once still waits for it.
  ThumbnailWorker(DVKGlobal* global, std::string password, int32_t side, std::vector<Job> jobs, DoneFn done,
                  RenderFn render = nullptr);
  // Stops and waits.
  ~ThumbnailWorker();
  ThumbnailWorker(const ThumbnailWorker&) = delete;
  ThumbnailWorker& operator=(const ThumbnailWorker&) = delete;

  // Asks the worker to stop (a running render is cancelled) and waits until it has closed its
  // documents. Nothing more is answered after it returns.
  void Stop();
  // True until the worker has finished every job or stopped.
  bool Running() const { return running_.load(); }
  // Renders made so far, tries included.
  int32_t Renders() const { return renders_.load(); }

  // The engine's drawing of a page of doc fitted into side x side pixels, as JPEG.
  static int RenderPage(ZPDoc* doc, const Job& job, int32_t side, const std::atomic<bool>& stop, ThumbnailPicture* out);

 private:
  void Run(DVKGlobal* global);

  std::string password_;
  int32_t side_;
  std::vector<Job> jobs_;
  DoneFn done_;
  RenderFn render_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{true};
  std::atomic<int32_t> renders_{0};
  std::thread thread_;
};

// ---- The pane

class ThumbnailList;

class ThumbnailPane : public wxPanel {
 public:
  ThumbnailPane(wxWindow* parent, wxWindowID id);
  ~ThumbnailPane() override;

  // Builds the records for the document when there are none (noSource: none of its pages has a
  // file to draw from yet) and starts the worker when the pane is shown. 0; nothing without a
  // document, a view or pages.
  int LoadDocument(COrvaloUnekDoc* doc, bool noSource = false);
  // The panes follow a document: its records are made again when it is another document or the
  // same one loaded again (after a save the pages are those of the saved file).
  void ShowDocument(COrvaloUnekDoc* doc);
  // Stops the worker and drops every record.
  void Clear(bool redraw = true);
  // Clear, then LoadDocument.
  int Reload(COrvaloUnekDoc* doc, bool noSource = false);
  // Drops the pictures and labels that depend on the cell size, and loads again.
  int ResizeAndRebuild(COrvaloUnekDoc* doc);
  // The only selected item, scrolled into view.
  void SelectPage(int32_t item);
  // The first and last selected items; false with both -1 when nothing is selected.
  bool GetSelectedRange(int32_t& first, int32_t& last) const;
  // Stops the worker; it is restarted by the next LoadDocument.
  void WaitForWorker();
  // What the page list's changes do to the records (after the engine made them).
  void DeletePageRecords(const std::vector<int32_t>& ascending);
  // n pages now at index at, from pages firstSource .. of sourcePath (empty: blank pages).
  int32_t InsertPageRecords(const std::string& sourcePath, int32_t at, int32_t n, int32_t firstSource);
  void MovePageRecords(int32_t first, int32_t count, int32_t target, bool before);
  // A drop inside the list: the view moves the dragged pages (ascending) to the drop item.
  void ReorderPages(COrvaloUnekView* view, const std::vector<int32_t>& dragged, int32_t drop);
  // Labels changed: labels are made again, the pictures stay.
  void RefreshThumbnails(COrvaloUnekDoc* doc);
  // Delete and Backspace on the list: asks, then deletes the selected pages through the view.
  void DeleteSelectedPages();
  // The arrow keys without Shift.
  void MoveSelection(ThumbnailKey key);

  // The document the records are of (null when none).
  COrvaloUnekDoc* GetDocument() const { return m_pDoc; }
  const std::vector<ThumbnailInfo>& Records() const { return m_records; }
  int32_t RenderedCount() const;
  bool WorkerRunning() const { return m_pWorker && m_pWorker->Running(); }
  // The item's rectangle in the list's client pixels, or an empty rectangle when it is not shown.
  wxRect ItemRect(int32_t item) const;
  ThumbnailList* GetList() const { return m_pList; }
  const ThumbnailGeometry& Geometry() const { return m_geometry; }

  // A page view of the pane's document went to another page.
  void PageShown(int32_t page);
  // The "Pages" menu of the list (toolkit ids), and what a choice of it does: the frame runs the
  // page command (false when nothing ran it).
  static std::unique_ptr<wxMenu> NewPagesMenu();
  static bool RunPagesMenuChoice(int chosen);
  wxToolBar* GetToolBar() const { return m_pBar; }

 private:
  friend class ThumbnailList;
  void StartWorker();
  void OnResult(ThumbnailWorker::Result&& result);
  void OnSize(wxSizeEvent& event);
  void OnResizeTimer(wxTimerEvent& event);
  void UpdateGeometry();
  COrvaloUnekView* FrameView() const;
  const std::u16string& LabelOf(int32_t item);
  // The item's picture as a bitmap (decoded once, kept for the items drawn last).
  const wxBitmap* BitmapOf(int32_t item);

  ThumbnailList* m_pList = nullptr;
  wxToolBar* m_pBar = nullptr;
  COrvaloUnekDoc* m_pDoc = nullptr;
  ZPDoc* m_pPdf = nullptr;  // the engine document the records were made for
  std::vector<ThumbnailInfo> m_records;
  uint64_t m_nextId = 1;
  std::unique_ptr<ThumbnailWorker> m_pWorker;
  std::shared_ptr<ThumbnailPane*> m_pAlive;
  ThumbnailGeometry m_geometry{1, 1, 0};
  wxSize m_layoutSize;
  wxTimer m_resizeTimer;
  // Decoded pictures of the items drawn last, by record id, the oldest first.
  std::list<std::pair<uint64_t, wxBitmap>> m_bitmaps;
  bool m_bSelecting = false;  // the pane itself selects: no page turn
};

// The list inside the pane (owner drawn, many items selectable); a drag of the selection onto
// another page moves the pages.
class ThumbnailList : public CellDragList {
 public:
  ThumbnailList(ThumbnailPane* pane, wxWindowID id);
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
  wxCoord OnMeasureItem(size_t n) const override;

 private:
  bool MayDrag() const override;
  void ItemClicked(int32_t item) override;
  void ItemsDropped(const std::vector<int32_t>& dragged, int32_t drop) override;
  void OnKeyDown(wxKeyEvent& event);

  ThumbnailPane* m_pPane;
};

// The frame's thumbnail pane (its docking pane "Thumbnails"), or null.
ThumbnailPane* FindThumbnailPane();
// For the window tests' state: {"count", "rendered", "working", "selected", "items": [{"label",
// "rect", "drawn"}]} with rect [left, top, right, bottom] in pixels from origin (the frame's screen
// place), null while the item is not on the screen; null when pane is not the thumbnail pane.
std::string ThumbnailPaneStateJson(wxWindow* pane, const wxPoint& origin);
