// The page view's part of a document comparison: the comparison view beside it, and the start of a
// comparison with a file (the dropped-file choice), which the frame runs.
#include "gui/view/comparisonview.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "runtime/diag.h"

CComparisonView* COrvaloUnekView::GetComparisonView() const { return dynamic_cast<CComparisonView*>(FindComparisonView()); }

int COrvaloUnekView::CompareWithFile(const std::string& path) {
  ViewHost* host = ViewHost::Get();
  if (!host) return dvkErrorNotInVersion("COrvaloUnekView::CompareWithFile");
  // The frame's look-ups answer for this view while it compares.
  CViewPresetBracket preset(this);
  return host->CompareWithFile(this, path);
}
