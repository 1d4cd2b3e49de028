// The signatures pane: the digital signatures of the active document with the verdict of each,
// the certificate chain of each signer, and the details of the certificate chosen, from which a
// certificate that no list trusts can be added to the user's trusted anchors. The document's
// signatures are checked by the engine once per load; the pane shows what that check found.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/panel.h>
#include <wx/string.h>
#include <wx/treebase.h>

typedef struct x509_st X509;
class COrvaloUnekDoc;
class CXHtmlTree;
class wxButton;
class wxImageList;
class wxSplitterWindow;
class wxStaticText;
struct ZPDoc;
struct zpDocDigitalSig;
struct zpDocDigitalSigs;

// ---- The rules, without a window ----------------------------------------------------------------

// The data of every tree item: the signature, and what the item is (0 the signature or one of its
// status lines, 1 a certificate of its chain with its index there, -1 for kind 0).
struct SigTreeItem {
  int32_t signature = 0;
  int32_t kind = 0;
  int32_t cert = -1;
};

// The tree's images: the pane's own, then valid, invalid, modified and certificate.
enum SigTreeImage { SIG_IMAGE_PANE = 0, SIG_IMAGE_VALID, SIG_IMAGE_INVALID, SIG_IMAGE_MODIFIED, SIG_IMAGE_CERT };

// One item of the tree as it is filled.
struct SignatureTreeNode {
  wxString text;
  int image = SIG_IMAGE_PANE;
  SigTreeItem data;
  bool expanded = false;
  std::vector<SignatureTreeNode> children;
};

// The root of signature index: the signer's name, else "Signature %d" with index + 1.
wxString SignatureRootText(const char* signer, int32_t index);
// The trees of the list's signatures, in list order.
std::vector<SignatureTreeNode> BuildSignatureTree(const zpDocDigitalSigs* list);
// The trust line of a certificate's trust number (text 890 split at ';', pieces 1 to 6); empty
// for any other number.
wxString TrustSourceLine(int trust);
// The details of a certificate: name, organisation, validity, signing time and trust line.
wxString SignatureDetailsText(const wxString& name, const wxString& organisation, const wxString& validFrom,
                              const wxString& validTo, const wxString& signedOn, const wxString& trustLine);

// ---- The pane -----------------------------------------------------------------------------------

// The form below the tree: the details of the certificate chosen, and Add.
class CSignatureDetailForm : public wxPanel {
 public:
  explicit CSignatureDetailForm(wxWindow* parent);
  // Hides Add, empties the text; no certificate.
  void Clear();
  // Shows the certificate of the item (kind 1), or clears the form (kind 0). True.
  bool ShowCertificate(const zpDocDigitalSig* sig, const SigTreeItem& item);
  // Adds the certificate shown to the application's trusted anchors and disables Add.
  void OnAdd();

  wxString GetDetailsText() const;
  wxButton* GetAddButton() const { return m_pAdd; }
  X509* GetCertificate() const { return m_pCert; }
  // How Add keeps a certificate (tests give their own store); none given: the application's.
  std::function<int(X509*)> m_addAnchor;

 private:
  X509* m_pCert = nullptr;  // the signature list's (lives while its document is open)
  wxStaticText* m_pText = nullptr;
  wxButton* m_pAdd = nullptr;
};

class CSignatureView : public wxPanel {
 public:
  CSignatureView(wxWindow* parent, wxWindowID id);
  ~CSignatureView() override;

  // Empties the pane and fills it from the document's signatures (when the pane is shown).
  void SetDocument(wxWindow* frame, COrvaloUnekDoc* doc, ZPDoc* pdf);
  void Reset();
  // Fills the tree once per document; nothing when it is filled, the pane is hidden or there is no
  // engine document. The signatures are checked against the application's trust store.
  void fillSignatureTree(COrvaloUnekDoc* doc, ZPDoc* pdf);
  // Fills the tree from a list checked already (the window tests give theirs).
  void FillFromList(const zpDocDigitalSigs* list);
  void OnSelChanged(wxTreeEvent& event);

  CXHtmlTree* GetTree() const { return m_wndTree; }
  CSignatureDetailForm* GetDetails() const { return m_pDetails; }
  bool IsFilled() const { return m_bFilled; }
  ZPDoc* GetShownPdf() const { return m_pPdf; }
  // For the window tests' state: {"filled", "items": [{"text", "level", "image", "rect"}],
  // "details", "add": null or {"enabled", "rect"}}; rect [left, top, right, bottom] in pixels from origin
  // (the frame's screen place), null while the item is not on the screen.
  std::string StateJson(const wxPoint& origin = wxPoint()) const;

 private:
  void GoToSignatureField(const zpDocDigitalSig* sig);
  void AddNodes(const std::vector<SignatureTreeNode>& nodes, const wxTreeItemId& parent);
  void AdjustLayout();

  wxSplitterWindow* m_wndSplitter = nullptr;
  CXHtmlTree* m_wndTree = nullptr;
  wxWindow* m_pFrame = nullptr;
  COrvaloUnekDoc* m_pDoc = nullptr;
  ZPDoc* m_pPdf = nullptr;
  const zpDocDigitalSigs* m_pList = nullptr;
  wxImageList* m_pImages = nullptr;
  std::vector<std::unique_ptr<SigTreeItem>> m_itemData;
  CSignatureDetailForm* m_pDetails = nullptr;
  bool m_bResetting = false;
  bool m_bFilled = false;
};

// The state of the frame's signatures pane; "null" when pane is not one.
std::string SignatureViewStateJson(wxWindow* pane, const wxPoint& origin);
