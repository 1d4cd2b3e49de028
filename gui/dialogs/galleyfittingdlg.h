// The "Text Fitting" dialog: what happens when a text box holds too much or too little text. It
// edits the shrink and stretch switches of the auto-fit settings of the box being edited (or,
// without one, the frame's defaults for new boxes) and carries the other fields through; the last
// settings are kept in the profile section "CGalleyFittingSimple".
#pragma once
#include <array>

#include "gui/controls/styledwrappers.h"
#include "text/zptlautofit.h"

class COrvaloUnekView;
class wxCheckBox;
class wxChoice;
struct ZPTextGalley;

inline constexpr const char* kGalleyFittingSection = "CGalleyFittingSimple";

// ---- Rules (no display needed)

// Zeroes the record and reads every key of the profile section with its default.
void LoadGalleyFittingOptions(ZPAutofitSettings* settings);
// Writes every key: scale factors times 1000, signed spacings as magnitude and a sign flag.
void SaveGalleyFittingOptions(const ZPAutofitSettings& settings);
// The percentage the list shows for a minimum font scale: 100 x (1 - scale), to the nearest ten.
int FittingReductionPercent(float minFontScale);
// The minimum font scale of list entry index (0 is "10": 0.9).
float FittingScaleOfEntry(int index);
// Which controls are enabled and what the two mirroring letter-spacing boxes show.
struct FittingEnables {
  bool reduceFonts, reduceLeading, percentList, increaseFonts, increaseLeading;
  bool reduceLetterChecked, increaseLetterChecked;
};
FittingEnables FittingEnabling(const ZPAutofitSettings& settings);
// The settings the dialog starts from for a box: its own (defaults, then its keys), with the
// fitting defaults' negative font limits replaced by 0.7 and 1.3.
void GalleyFittingSettingsOf(ZPTextGalley* box, ZPAutofitSettings* settings);

class CGalleyFittingSimple : public CBCGPDialogStyled {
 public:
  // The check boxes in the order of the dialog.
  enum Box { SHRINK, SHRINK_FONTS, SHRINK_LEADING, SHRINK_LETTERS, STRETCH, STRETCH_FONTS, STRETCH_LEADING,
             STRETCH_LETTERS, BOX_COUNT };

  explicit CGalleyFittingSimple(COrvaloUnekView* view, wxWindow* parent = nullptr);
  // On OK: the settings go into the edited box, or into the frame's defaults through the view,
  // and into the profile.
  int DoModal() override;

  wxCheckBox* GetBox(Box box) const { return m_pBoxes[size_t(box)]; }
  wxChoice* GetPercentList() const { return m_pPercent; }
  // The check boxes' states written into the settings and the enabling done again (each box's
  // handler; tests call it after changing a box).
  void OnBoxChanged();
  void OnPercentChosen();

  ZPAutofitSettings m_settings{};
  COrvaloUnekView* m_pView = nullptr;
  ZPTextGalley* m_pGalley = nullptr;

 private:
  void ShowSettings();
  void Store();

  std::array<wxCheckBox*, BOX_COUNT> m_pBoxes{};
  wxChoice* m_pPercent = nullptr;
};
