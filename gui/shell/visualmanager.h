// Visual managers: the look the theme setting chose. The base look is wxWidgets' own drawing in
// the desktop's colours; the program's two managers change what the Parts change on top of it: the
// main frame's document tabs, the captions of docking panes, the ribbon's caption text and the
// background of progress bars, and give the bars a face of their own.
#pragma once
#include <memory>

#include <wx/aui/aui.h>
#include <wx/font.h>
#include <wx/string.h>

#include "gui/controls/themecolours.h"

class CBCGPVisualManager {
 public:
  virtual ~CBCGPVisualManager() = default;
  virtual const char* GetRuntimeClassName() const { return "CBCGPVisualManager"; }
  // The colour set the look gives the controls (theme colours).
  virtual ThemeColourSet GetColourSet() const { return SystemThemeColours(); }
  // The font of a docking pane's caption, from the font the caption would have.
  virtual wxFont GetPaneCaptionFont(const wxFont& font) const { return font; }
  // The label font of a main-frame document tab, from the tabs' font.
  virtual wxFont GetDocumentTabFont(const wxFont& font, bool /*active*/) const { return font; }
  // How far (logical pixels at 96 DPI) a document tab moves down; its close button moves with it.
  virtual int GetDocumentTabDrop() const { return 0; }
  // The ribbon's caption for the frame title; activeDocTitle is empty without an active document.
  virtual wxString GetRibbonCaption(const wxString& frameTitle, const wxString& /*activeDocTitle*/) const {
    return frameTitle;
  }
  // The background a progress bar is filled with; CLR_INVALID: none, only the bar is drawn.
  virtual COLORREF GetProgressBarBackground() const { return GetColourSet().barFace; }
};

// The hooks the program's two managers share.
class CMvCustomVisualManager : public CBCGPVisualManager {
 public:
  ThemeColourSet GetColourSet() const override;
  wxFont GetPaneCaptionFont(const wxFont& font) const override;
  wxFont GetDocumentTabFont(const wxFont& font, bool active) const override;
  int GetDocumentTabDrop() const override { return 4; }
  wxString GetRibbonCaption(const wxString& frameTitle, const wxString& activeDocTitle) const override;
  COLORREF GetProgressBarBackground() const override { return CLR_INVALID; }

 protected:
  // The bars' face: the button face moved this share of the way towards the window colour.
  virtual double BarFaceLift() const = 0;
};

class CBCGPVisualManagerMvCustom2016 : public CMvCustomVisualManager {
 public:
  const char* GetRuntimeClassName() const override { return "CBCGPVisualManagerMvCustom2016"; }

 protected:
  double BarFaceLift() const override { return 1.0; }
};

class CBCGPVisualManagerMvCustom2022 : public CMvCustomVisualManager {
 public:
  const char* GetRuntimeClassName() const override { return "CBCGPVisualManagerMvCustom2022"; }

 protected:
  double BarFaceLift() const override { return 0.5; }
};

// The manager of a visual style: 25 to 28 the 2016 manager, 36 to 39 the 2022 one, any other the
// base look.
std::unique_ptr<CBCGPVisualManager> CreateVisualManager(int visualStyle);
// Makes manager the active look (its colour set becomes the theme colours); null: the base look.
void SetActiveVisualManager(std::unique_ptr<CBCGPVisualManager> manager);
const CBCGPVisualManager& GetActiveVisualManager();
// Gives a frame's docking panes and its document tabs (the only tabs whose look changes; may be
// null) the active look. Call after creating them and again after a change of look.
void ApplyVisualManager(wxAuiManager& panes, wxAuiNotebook* documentTabs);
