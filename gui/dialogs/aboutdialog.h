// The About box: the program's logo, name and version, and the vendor's web site as a link when
// the installation names one ("WebSite" among its settings; none by default).
#pragma once
#include <wx/string.h>

#include "gui/controls/styledwrappers.h"

class CXHyperLink;
class wxStaticText;

// The version line: "VERSION (64bit) CONFIGURATION (BIDI)".
wxString AboutVersionLine(const wxString& version, const wxString& configuration);
// The caption: "About TITLE" with the main frame's title, or the template's caption when the frame
// has none.
wxString AboutCaption(const wxString& frameTitle, const wxString& templateCaption);
// The version text the About command shows: "major.minor.build" of the program.
wxString AboutVersionText();

class CAboutDialog : public CBCGPDialogStyled {
 public:
  CAboutDialog(wxWindow* parent, const wxString& version);
  virtual bool OnInitDialog();
  int DoModal() override;

 protected:
  wxString m_strVersion;
  wxStaticText* m_pDescription = nullptr;
  wxStaticText* m_pVersion = nullptr;
  wxStaticText* m_pNotice = nullptr;
  bool m_bInitDone = false;
};

class CPallexAboutDialog : public CAboutDialog {
 public:
  CPallexAboutDialog(wxWindow* parent, const wxString& version);
  bool OnInitDialog() override;
  wxString GetVersionLine() const;
  wxString GetDescription() const;
  CXHyperLink* GetWebSiteLink() const { return m_pWebSite; }

 private:
  CXHyperLink* m_pWebSite = nullptr;
};
