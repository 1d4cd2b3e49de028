/*
 * Builds a modal about box in two stages. The constructors lay out the logo, texts, link and OK
 * button; OnInitDialog then puts in the final caption, version line, description and web link.
 * DoModal runs the second stage if m_bInitDone shows it has not happened yet, so the texts are
 * ready before the dialog appears. The small functions at the top compose the strings without
 * needing a window.
 */
#include "gui/dialogs/aboutdialog.h"

#include <wx/bmpbndl.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "gui/controls/orvalounekgui.h"
#include "gui/controls/xhyperlink.h"
#include "gui/view/dravikwinutils.h"
#include "platform/folders.h"
#include "runtime/version.h"

namespace {
const wxString kWebSite = "WebSite";
const char* const kTemplateCaption = "About";
}  // namespace

// For example, "3.2.0" and "Release" give "3.2.0 (64bit) Release (BIDI)".
wxString AboutVersionLine(const wxString& version, const wxString& configuration) {
  return wxString::Format("%s (64bit) %s", version, configuration) + " (" + "BIDI" + ")";
}

wxString AboutCaption(const wxString& frameTitle, const wxString& templateCaption) {
  return frameTitle.empty() ? templateCaption : wxString::Format("About %s", frameTitle);
}

wxString AboutVersionText() {
  int major = 0, minor = 0;
  wxString build;
  GetVersionNumbers(&major, &minor, &build);
  return wxString::Format("%d.%d.%s", major, minor, "0");
}

CAboutDialog::CAboutDialog(wxWindow* parent, const wxString& version)
    : CBCGPDialogStyled(parent, wxID_ANY, kTemplateCaption), m_strVersion(version) {
  const int gap = FromDIP(8);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  char data[4096];
  // The logo is optional: without a data folder or the file, the row holds just the text column.
  if (platDataFolder(data, sizeof data) == 0) {
    const wxString logo = wxString::FromUTF8(data) + "/icons/tavelopdf.svg";
    if (wxFileExists(logo)) {
      const wxSize size = FromDIP(wxSize(64, 64));
      row->Add(new wxStaticBitmap(this, wxID_ANY, wxBitmapBundle::FromSVGFile(logo, size)), 0, wxALL, gap);
    }
  }
  auto* column = new wxBoxSizer(wxVERTICAL);
  m_pDescription = new wxStaticText(this, wxID_ANY, GetProductName());
  column->Add(m_pDescription, 0, wxBOTTOM, gap);
  auto* versionRow = new wxBoxSizer(wxHORIZONTAL);
  versionRow->Add(new wxStaticText(this, wxID_ANY, "Version:"), 0, wxRIGHT, gap / 2);
  m_pVersion = new wxStaticText(this, wxID_ANY, version);
  versionRow->Add(m_pVersion, 0);
  column->Add(versionRow, 0, wxBOTTOM, gap);
  m_pNotice = new wxStaticText(this, wxID_ANY, "A desktop PDF editor.");
  column->Add(m_pNotice, 0, wxBOTTOM, gap);
  row->Add(column, 1, wxALL | wxEXPAND, gap);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(row, 1, wxEXPAND);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  outer->Add(ok, 0, wxALIGN_RIGHT | wxALL, gap);
  SetSizer(outer);
  // There is no Cancel button, so Escape is routed to OK.
  SetEscapeId(wxID_OK);
}

bool CAboutDialog::OnInitDialog() {
  m_bInitDone = true;
  ApplyVisualManagerStyle();
  return true;
}

int CAboutDialog::DoModal() {
  if (!m_bInitDone) OnInitDialog();
  return CBCGPDialogStyled::DoModal();
}

// The link joins the sizer that holds m_pNotice and so sits below it. While hidden it takes up no
// room in the layout.
CPallexAboutDialog::CPallexAboutDialog(wxWindow* parent, const wxString& version) : CAboutDialog(parent, version) {
  m_pWebSite = new CXHyperLink;
  m_pWebSite->Create(this, wxID_ANY, wxString(), "https://localhost/");
  m_pWebSite->Hide();
  if (wxSizer* sizer = m_pNotice->GetContainingSizer()) sizer->Add(m_pWebSite, 0);
}

bool CPallexAboutDialog::OnInitDialog() {
  // The base method sets m_bInitDone, so this test has to come before calling it.
  if (m_bInitDone) return true;
  CAboutDialog::OnInitDialog();
  // Built from the stored version rather than the label, so the suffix cannot pile up.
  m_pVersion->SetLabel(AboutVersionLine(m_strVersion, GetPlatformText()));
  // The dialog's parent is the main frame.
  SetTitle(AboutCaption(GetParent() ? GetParent()->GetLabel() : wxString(), GetTitle()));
  m_pDescription->SetLabel("Corvane PDF Pro - Advanced PDF editing,\nbulk processing, template creation");
  wxString site;
  ReadRegistrySetting(site, "Tavelo", GetProductName(), &kWebSite);
  // Only a web address is shown as the link: the installation's text never opens anything else.
  if (XHyperLinkOpenable(site.utf8_string())) {
    // SetURL leaves the visible text alone, so the label is set separately.
    m_pWebSite->SetLabel(site);
    m_pWebSite->SetURL(site);
    m_pWebSite->Show();
  }
  // Fitting waits until the texts and the link's visibility are final, and centring follows
  // because it depends on the new size.
  Fit();
  if (GetParent()) CentreOnParent();
  return true;
}

// Reads the label back, so before OnInitDialog it returns the bare version given to the
// constructor.
wxString CPallexAboutDialog::GetVersionLine() const { return m_pVersion->GetLabel(); }
wxString CPallexAboutDialog::GetDescription() const { return m_pDescription->GetLabel(); }
