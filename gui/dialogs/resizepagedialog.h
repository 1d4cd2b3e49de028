// The Resize Pages dialog: a size in a unit (or a percentage of each page), a run of pages and
// whether the content is scaled with the page; OK resizes through the view as one undo step.
#pragma once
#include <cstdint>

#include "gui/dialogs/insertpagedialogs.h"

class COrvaloUnekView;
struct ZPDoc;

class ResizePageDialog : public PageFormDialog {
 public:
  // The fields start at 100 percent of the view's current page: OK without a change changes nothing.
  ResizePageDialog(wxWindow* parent, COrvaloUnekView* view, ZPDoc* pdf);
  // Shows the dialog; on OK the view resizes the pages (its failures are shown there). IDOK or
  // IDCANCEL.
  int DoModal() override;
  int Unit() const { return Choice(); }
  float Width() const { return static_cast<float>(Number(0)); }
  float Height() const { return static_cast<float>(Number(1)); }
  int32_t FirstPage() const { return static_cast<int32_t>(Number(2)); }
  int32_t LastPage() const { return static_cast<int32_t>(Number(3)); }
  bool ScaleContent() const { return m_scaleValue; }
  // What the view answered for the last OK (0 when it resized).
  int GetResult() const { return m_result; }

 protected:
  bool CheckForm() override;

 private:
  COrvaloUnekView* m_view;
  ZPDoc* m_pdf;
  wxCheckBox* m_scale;
  bool m_scaleValue = true;
  int m_result = 0;
};
