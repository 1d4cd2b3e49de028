// A document window showing a PDF file, for the window tests: the view made on its own document,
// the file attached and its first layout done; the view, its document and window and the file go
// with the record.
#pragma once
#include <cstdint>
#include <string>

#include "document/zpdoc.h"
#include "gui/gui_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"

struct ShownFile {
  COrvaloUnekDoc* doc = new COrvaloUnekDoc;
  COrvaloUnekView* view = new COrvaloUnekView;
  ZPDoc* pdf = nullptr;
  int drawn = 0;  // pictures the view finished drawing
  explicit ShownFile(const std::string& path) {
    view->SetDocument(doc);
    if (!view->OnCreate(doc, 0)) return;
    pdf = zpDocOpen(path.c_str());
    if (!pdf) return;
    view->AttachPdf(pdf, path, "");
    view->SetDrawnHook([this] { drawn++; });
    view->OnInitialUpdate();
  }
  ~ShownFile() {
    view->ReleaseDocumentState();
    delete view;  // its document and window go with it
    zpDocClose(pdf);
  }
  ShownFile(const ShownFile&) = delete;
  ShownFile& operator=(const ShownFile&) = delete;
  // Until the view has drawn every page it shows (at most seconds).
  bool waitDrawn(double seconds = 30) {
    return PumpUntil([this] { return view->IsFullyDrawn() && view->GetCanvas() && !view->GetVisiblePages().empty(); },
                     seconds);
  }
  // The page (from 0) shown at the zoom, and drawn.
  bool show(int32_t page, double zoom = 1.0) {
    if (view->SetZoom(zoom, ZOOM_FREE) != 0 || !view->GoToPage(page, 1)) return false;
    return waitDrawn();
  }
};
