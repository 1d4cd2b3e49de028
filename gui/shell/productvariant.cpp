// The product-variant command range of the frame: its enabling and its commands.
#include "gui/shell/productvariant.h"

#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/shell/ribbonbar.h"
#include "gui/shell/ribboncontext.h"

// Decides which ids of the range are enabled or checked, and carries out the enabled ones on the
// frame. The update handler works out the kind of the selection and applies ProductVariantRule to
// it. The command handler sends a colour button through RibbonColourCommand and acts on the kind
// of action it gets back. The ribbon holds the last colour chosen for a button; the frame holds
// the touch mode and passes it on to the ribbon.
CommandUpdate ProductVariantRule(unsigned id, int objectKind, bool touchMode) {
  CommandUpdate update;
  if (IsRibbonColourButton(id)) {
    // Images take no fill or line colour.
    update.enable = objectKind != 0 && objectKind != 2;
    return update;
  }
  switch (id) {
    case ID_INPUTTOUCH:
      update.enable = true;
      update.check = touchMode ? 1 : 0;
      break;
    case ID_RIBBONQUESTIONMENU:
      update.enable = true;
      break;
    default:
      update.enable = false;
  }
  return update;
}

bool IsRibbonColourButton(unsigned id) {
  return id == ID_RIBBON_OBJECTFILL || id == ID_RIBBON_OUTLINE || id == ID_RIBBON_FILL || id == ID_RIBBON_LINE;
}

bool IsRibbonFillButton(unsigned id) { return id == ID_RIBBON_OBJECTFILL || id == ID_RIBBON_FILL; }

std::span<const RibbonStandardColour> RibbonStandardColours() {
  static const RibbonStandardColour kColours[kRibbonStandardColours] = {
      {"Black", 0x000000},      {"White", 0xFFFFFF},      {"Red", 0x0000FF},        {"Green", 0x008000},
      {"Blue", 0xFF0000},       {"Yellow", 0x00FFFF},     {"Cyan", 0xFFFF00},       {"Magenta", 0xFF00FF},
      {"Dark Red", 0x000080},   {"Dark Green", 0x006400}, {"Dark Blue", 0x800000},  {"Olive", 0x008080},
      {"Teal", 0x808000},       {"Purple", 0x800080},     {"Grey", 0x808080},       {"Silver", 0xC0C0C0},
      {"Orange", 0x00A5FF},     {"Brown", 0x2A2AA5},      {"Pink", 0xCBC0FF},       {"Light Blue", 0xE6D8AD},
  };
  return kColours;
}

// Entry 23 gives document colour 23 - 20 = 3, entry 5 gives the choice's RGB value and entry -1
// gives the dialog. An id that is no colour button keeps the default kind None, on which
// OnOemCommandRange does nothing.
RibbonColourAction RibbonColourCommand(unsigned id, const RibbonColourChoice& choice) {
  RibbonColourAction action;
  if (!IsRibbonColourButton(id)) return action;
  action.fill = IsRibbonFillButton(id);
  if (choice.entry >= kRibbonStandardColours) {
    action.kind = RibbonColourAction::DocColour;
    action.docIndex = choice.entry - kRibbonStandardColours;
  } else if (choice.entry >= 0) {
    action.kind = RibbonColourAction::Rgb;
    // The top byte is masked off, so only the three bytes of 0x00BBGGRR go on.
    action.rgb = choice.rgb & 0xFFFFFF;
  } else {
    action.kind = RibbonColourAction::Dialog;
  }
  return action;
}

void CMainFrame::OnUpdateOemCommandRange(CCmdUI* pCmdUI) {
  if (!pCmdUI) return;
  const int kind = RibbonContextKind(GatherRibbonSelectionFacts(ActiveView()));
  ApplyCommandUpdate(ProductVariantRule(pCmdUI->m_nID, kind, m_bTouchMode), pCmdUI);
}

void CMainFrame::OnOemCommandRange(unsigned id) {
  if (IsRibbonColourButton(id)) {
    // Without a ribbon a default choice stands in, and its entry of -1 leads to the colour dialog.
    const RibbonColourAction action =
        RibbonColourCommand(id, m_pRibbon ? m_pRibbon->ColourChoice(id) : RibbonColourChoice{});
    switch (action.kind) {
      case RibbonColourAction::DocColour: ApplyDocColour(action.docIndex, action.fill); break;
      case RibbonColourAction::Rgb: SetSelectionColour(action.rgb, false, action.fill); break;
      // The colour dialog of the selection, with its fill and line pages.
      case RibbonColourAction::Dialog: OnOpenFillPalette(RestrictColours() ? 1 : 0); break;
      case RibbonColourAction::None: break;
    }
    return;
  }
  switch (id) {
    case ID_INPUTTOUCH:
      // The member flips first, so the ribbon gets the new state. Without a ribbon the mode is
      // still kept.
      m_bTouchMode = !m_bTouchMode;
      if (m_pRibbon) m_pRibbon->SetTouchMode(m_bTouchMode);
      break;
    case ID_RIBBONQUESTIONMENU:
      // The ribbon's help menu: the classic Help menu's entries.
      if (m_pRibbon) m_pRibbon->OpenHelpMenu();
      break;
    default:
      // Disabled (ProductVariantRule): the frame runs no disabled command, so only a direct call
      // with an id this product has no command for comes here.
      ReportCommandNotInVersion("CMainFrame::OnOemCommandRange");
  }
}
