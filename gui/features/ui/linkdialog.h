// The link properties dialog: a modeless window of the main frame, created once and hidden, shown
// for each link the Hyperlink tool drew or double-clicked. It makes the link (go to a view of the
// document, open a file, open a web address) or one of the export boxes (crop, image and table box)
// over the rectangle through the page view, replacing a link it was set up for.
#pragma once
#include <string>

#include <wx/dialog.h>

#include "gui/view/orvalounekview_private.h"
#include "runtime/range.h"
#include "runtime/zpmatrix.h"

class COrvaloUnekView;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;
class wxWindow;
struct DVKAnnot;

// The entries of the type list, in order.
enum : int {
  LINK_TYPE_GOTO = 0,
  LINK_TYPE_CROP_BOX = 1,
  LINK_TYPE_IMAGE_BOX = 2,
  LINK_TYPE_TABLE_BOX = 3,
  LINK_TYPE_OPEN_FILE = 4,
  LINK_TYPE_WEB = 5,
  LINK_TYPE_COUNT = 6,
};

// What a type shows: the caption line's text (null: the line is hidden), and which of the option
// controls are shown and enabled.
struct LinkTypeControls {
  const char* caption;
  bool zoom, range, edit, browse, browseEnabled, ignoreBorders, openInEnabled;
};
LinkTypeControls LinkTypeControlsOf(int type);

class CLinkDialog : public wxDialog {
 public:
  CLinkDialog();
  // The window, hidden, with parent as its owner.
  bool Create(wxWindow* parent);

  // Fills the dialog for a link of the view (null: a new link over the rectangle of the two view
  // corners); the caller shows it. 0, or DVK_ERR_INVALID_ARG without a view.
  int SetupForLink(COrvaloUnekView* view, DVKAnnot* link, const ViewPoint& first, const ViewPoint& second);
  // 1 Fit in Window, 2 Fit View, 3 Fixed.
  int GetZoomMode() const;
  // The type shown (LINK_TYPE_*), -1 none.
  int GetType() const { return m_nType; }
  // The texts kept per type (the edit's text is saved into them when the type changes).
  const std::string& GetFileText() const { return m_pszFile; }
  const std::string& GetUrlText() const { return m_pszUrl; }
  const std::string& GetLabelText() const { return m_pszLabel; }
  // The link being changed (null for a new one); after OK, the link made.
  DVKAnnot* GetLink() const { return m_pLink; }
  // The corners in page points (left-top, right-bottom) and the source page.
  const ZPPoint* GetPagePoints() const { return m_ptPage; }
  int32_t GetSourcePage() const { return m_nCurPage; }

  // The handlers (also what tests run).
  void OnTypeChange();
  void OnZoomChange();
  void OnToPage();
  void OnBrowse();
  // Builds the link; true when the dialog hid (done), false when it stays (a refusal or an error,
  // shown to the user).
  bool OnOK();
  void OnCancel();
  // The view is going away: a dialog set up for it hides and forgets it.
  void ForgetView(COrvaloUnekView* view);
  // The range the radios ask for, or false after showing text 2534.
  bool ReadPageRange(int type, DVKPageRange* range);

  // The controls, for tests and the test state.
  wxChoice* GetTypeList() const { return m_pTypeList; }
  wxChoice* GetZoomList() const { return m_pZoomList; }
  wxChoice* GetOpenInList() const { return m_pOpenIn; }
  wxTextCtrl* GetEdit() const { return m_pEdit; }
  wxTextCtrl* GetPageEdit() const { return m_pPageEdit; }
  wxStaticText* GetCaption() const { return m_pCaption; }
  wxStaticText* GetDescription() const { return m_pDescription; }
  wxCheckBox* GetVisibleCheck() const { return m_pVisible; }
  wxCheckBox* GetIgnoreBorders() const { return m_pIgnoreBorders; }
  wxRadioButton* GetRadio(int index) const { return m_pRadios[index]; }
  wxButton* GetBrowseButton() const { return m_pBrowse; }
  wxButton* GetOKButton() const { return m_pOK; }

 private:
  void LoadLink();
  void LoadAction(const char* name);
  void UpdatePageRadios();
  // Shows the controls of a type (the table of LinkTypeControlsOf) and its description.
  void ShowTypeControls(int type);
  void OnDestroy();

  int32_t m_nCurPage = 0;
  int32_t m_nPageCount = 0;
  COrvaloUnekView* m_pView = nullptr;
  wxWindow* m_pFrame = nullptr;
  DVKAnnot* m_pLink = nullptr;
  std::string m_pszFile;
  std::string m_pszUrl;
  std::string m_pszLabel;
  int m_nType = -1;
  ViewPoint m_ptScreen[2] = {{0, 0}, {0, 0}};
  ZPPoint m_ptPage[2] = {{0, 0}, {0, 0}};

  wxChoice* m_pTypeList = nullptr;
  wxStaticText* m_pDescription = nullptr;
  wxCheckBox* m_pVisible = nullptr;
  wxStaticText* m_pCaption = nullptr;
  wxChoice* m_pZoomList = nullptr;
  wxStaticText* m_pZoomDescription = nullptr;
  wxTextCtrl* m_pEdit = nullptr;
  wxRadioButton* m_pRadios[3] = {nullptr, nullptr, nullptr};
  wxTextCtrl* m_pPageEdit = nullptr;
  wxStaticText* m_pOf = nullptr;
  wxStaticText* m_pPageCount = nullptr;
  wxButton* m_pBrowse = nullptr;
  wxCheckBox* m_pIgnoreBorders = nullptr;
  wxStaticText* m_pOpenInLabel = nullptr;
  wxChoice* m_pOpenIn = nullptr;
  wxButton* m_pOK = nullptr;
};

// For the window tests' state: null while the dialog is hidden, else {"type", "text" (the edit's),
// "rect", "typeRect", "editRect", "okRect", "cancelRect"} with rectangles [left, top, right, bottom] in pixels from
// origin (the frame's screen place).
std::string LinkDialogStateJson(CLinkDialog* dialog, const wxPoint& origin);
