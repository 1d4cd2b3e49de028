// The line width and line dash dialogs the frame opens for the selected objects: one stroke width
// in points, and a dash pattern of up to five whole numbers of points. They only edit numbers; the
// frame reads them back and has the view apply what changed.
#pragma once
#include <array>
#include <cstdint>

#include "gui/controls/styledwrappers.h"

class wxTextCtrl;

class LineWidthDlg : public CBCGPDialogStyled {
 public:
  // The edit shows the width rounded to a whole number, all of it selected.
  explicit LineWidthDlg(float width, wxWindow* parent = nullptr);
  // After IDOK m_fWidth holds the typed width (0 for no number).
  int DoModal() override;

  wxTextCtrl* GetWidthEdit() const { return m_pWidth; }
  float m_fWidth = 0;

 private:
  wxTextCtrl* m_pWidth = nullptr;
};

class LineDashDlg : public CBCGPDialogStyled {
 public:
  static constexpr int kMaxDashes = 5;
  // Keeps at most the first five values of the pattern given (count 0 or dashes null: solid).
  LineDashDlg(const int32_t* dashes, int count, wxWindow* parent = nullptr);
  int DoModal() override;
  // After IDOK: the entered values (up to the first empty edit) and their count; changed is set
  // when they differ from the pattern given.
  const int32_t* GetDashes(int* count, bool* changed) const;

  wxTextCtrl* GetDashEdit(int index) const { return m_pEdits[size_t(index)]; }
  // An edit is enabled only while every edit before it holds text.
  void UpdateEnables();

  std::array<int32_t, kMaxDashes> m_nDash{-1, -1, -1, -1, -1};
  int m_nCount = 0;
  std::array<int32_t, kMaxDashes> m_nOrigDash{-1, -1, -1, -1, -1};
  int m_nOrigCount = 0;

 private:
  void ReadEdits();
  std::array<wxTextCtrl*, kMaxDashes> m_pEdits{};
};

// Whole points of a width as the width dialog shows them: rounded half away from zero.
int RoundedPoints(float width);
