// The modal properties sheet of one form field of the page: its General, Appearance, options and
// Action pages, each writing its changes into the field record and dictionary.
//
// The sheet works on what it is given (WidgetPrefsContext): the engine document, the field record,
// and what the owning widget and view do for it (marking the document modified, moving a radio
// button into another group). The rules a page follows are plain functions (widgetprefsrules.h).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "annots/zpformaction.h"
#include "gui/annots/submitoptionsdlg.h"
#include "gui/controls/styledwrappers.h"

class wxPoint;

class CAnnotWidget;
class COrvaloUnekView;
class CWidgetPrefsPage;
class CWidgetPrefsGeneral;
class CWidgetPrefsAppear;
class CWidgetPrefsTextOptions;
class CWidgetPrefsComboOptions;
class CWidgetPrefsButtonOptions;
class CWidgetPrefsRadioOptions;
class CWidgetPrefsAction;
struct ZPAcroForm;
struct ZPDoc;

// Runs the submit options dialog for the field with the current list; IDOK or IDCANCEL.
using WidgetSubmitOptionsRunner = std::function<int(ZPDoc* doc, ZPAcroForm* field, const ZPFieldListEntry* list,
                                                    int32_t count, int32_t exclude, SubmitOptionsChoice* out)>;

struct WidgetPrefsContext {
  ZPDoc* doc = nullptr;
  ZPAcroForm* field = nullptr;
  COrvaloUnekView* view = nullptr;  // may be null
  CAnnotWidget* widget = nullptr;   // may be null
  // Marks the view's document modified.
  std::function<void()> markModified;
  // Moves the radio button into the group of that name (a new one when newGroup). 0 or the error.
  std::function<int(const char* name, bool newGroup)> setRadioGroup;
  // The submit options dialog (RunSubmitOptions in the window); unset, editing the options reports
  // that it is missing.
  WidgetSubmitOptionsRunner submitOptions;
};

// Page kinds, in the order pages stand in a sheet.
enum WidgetPrefsPageKind : int {
  WPP_GENERAL,
  WPP_APPEAR,
  WPP_TEXT_OPTIONS,
  WPP_COMBO_OPTIONS,
  WPP_BUTTON_OPTIONS,
  WPP_RADIO_OPTIONS,
  WPP_ACTION,
};

class CWidgetPrefsSheet : public CBCGPPropertySheetStyled {
 public:
  CWidgetPrefsSheet(wxWindow* parent, WidgetPrefsContext context);
  // Writes the page last shown to "LastPane".
  ~CWidgetPrefsSheet() override;
  // Shows the sheet; on OK every page shown at least once applies its changes, in page order.
  int DoModal() override;

  // The pages of the sheet in order, and one of them by kind (null when the sheet lacks it).
  const std::vector<CWidgetPrefsPage*>& GetPages() const { return m_pages; }
  CWidgetPrefsPage* GetPage(WidgetPrefsPageKind kind) const;
  CWidgetPrefsGeneral* GetGeneral() const;
  CWidgetPrefsAppear* GetAppear() const;
  CWidgetPrefsTextOptions* GetTextOptions() const;
  CWidgetPrefsComboOptions* GetComboOptions() const;
  CWidgetPrefsButtonOptions* GetButtonOptions() const;
  CWidgetPrefsRadioOptions* GetRadioOptions() const;
  CWidgetPrefsAction* GetAction() const;
  // Makes the page active (it counts as shown); false for an index beyond the pages.
  bool ShowPage(int index);
  // The pages shown at least once apply, in page order (what OK does).
  void Apply();

  const WidgetPrefsContext& Context() const { return m_context; }

 private:
  void OnOK(wxCommandEvent& event);
  void OnPageChanged(int index);
  // Writes the window tests' state again (a page or a control changed).
  void StateChanged();

  WidgetPrefsContext m_context;
  std::vector<CWidgetPrefsPage*> m_pages;
  int m_nLastPane = 0;
  bool m_bApplied = false;
};

// The page kinds of a field of the type (1 button, 2 text, 3 choice, 5 signature) and flags (Ff).
std::vector<WidgetPrefsPageKind> WidgetPrefsPagesFor(int fieldType, uint32_t flags);
// The sheet's title for that field ("Field Preferences" for any other type).
const char* WidgetPrefsTitleFor(int fieldType, uint32_t flags);

// Runs the sheet for the widget of the view (no Apply button); IDOK or IDCANCEL.
int RunWidgetPrefsSheet(COrvaloUnekView* view, CAnnotWidget* widget);

// For window tests: the sheet on the screen as JSON ("null" when none is up): its title, the page
// shown, where its tabs and the controls a user changes lie (frame pixels from origin, the frame's
// screen place) and what they hold.
std::string WidgetPrefsSheetStateJson(const wxPoint& origin);
