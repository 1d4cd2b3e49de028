// "Render Image Box": the resolution, file format, colour depth and transparency of the picture
// an image box or a snapshot is turned into, and whether the area is obscured afterwards. A box
// remembers its own choices in its annotation dictionary; the profile keeps the defaults for boxes
// that have none.
#pragma once
#include <cstdint>

#include "gui/controls/styledwrappers.h"

class wxButton;
class wxCheckBox;
class wxChoice;
struct ZPDict;

// Picture formats and colour depths of the dialog.
enum : int32_t {
  RENDER_FORMAT_JPEG = 0,
  RENDER_FORMAT_TIFF = 2,
  RENDER_FORMAT_PNG = 5,
};
enum : int32_t {
  RENDER_DEPTH_BITMAP = 1,
  RENDER_DEPTH_DITHERED = 2,
  RENDER_DEPTH_GREY = 3,
  RENDER_DEPTH_RGB = 4,
};

class CRenderImageDlg : public CBCGPDialogStyled {
 public:
  // annotDict may be null (nothing read or written there).
  CRenderImageDlg(ZPDict* annotDict, wxWindow* parent, bool snapshot);
  // The settings from the box's dictionary (or the profile) into the controls.
  virtual bool OnInitDialog();
  int DoModal() override;
  // Save as: the controls into the members, then into the box's dictionary and the profile.
  bool TransferDataFromWindow() override;
  // Copy: as Save as, with m_bCopy set, and the dialog ends with OK.
  void OnCopy();

  // The resolution (dots per inch) of a resolution index; 150 for an index outside the list.
  static int ResolutionOfIndex(int32_t index);
  static constexpr int kResolutionCount = 9;

  const bool m_bSnapshot;
  int32_t m_nFormat = RENDER_FORMAT_PNG;
  int32_t m_nRez = 2;
  int32_t m_nDepth = RENDER_DEPTH_RGB;
  int m_bTransparent = 0;
  int m_bRemove = 0;
  int m_bCopy = 0;
  int m_nDepthIndex = 3;

  wxChoice* GetResolutionList() const { return m_pRez; }
  wxChoice* GetFormatList() const { return m_pFormat; }
  wxChoice* GetDepthList() const { return m_pDepth; }
  wxCheckBox* GetTransparentCheck() const { return m_pTransparent; }
  wxCheckBox* GetRemoveCheck() const { return m_pRemove; }
  // The change handlers of the format and depth lists (what the user's choice runs).
  void OnFormatChanged();
  void OnDepthChanged();

 private:
  void DisableTransparency();

  ZPDict* m_pAnnotDict;
  wxChoice* m_pRez = nullptr;
  wxChoice* m_pFormat = nullptr;
  wxChoice* m_pDepth = nullptr;
  wxCheckBox* m_pTransparent = nullptr;
  wxCheckBox* m_pRemove = nullptr;
};
