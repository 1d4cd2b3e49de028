/*
 * Turns the engine's checked signature list into a tree, with the details of the chosen
 * certificate below it. BuildSignatureTree makes plain nodes without a window; AddNodes copies
 * them into the tree control and gives each item a SigTreeItem, through which OnSelChanged finds
 * the signature again. A selection then moves the document view to the signature's field and fills
 * or clears the details form. The list and its certificates are borrowed, so Reset has to run
 * before their document goes away. Filling adds to what the tree holds, so it belongs after a
 * Reset.
 */
#include "gui/features/ui/signatureview.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/imaglist.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>

#include "annots/zpannot.h"
#include "annots/zpfannot.h"
#include "gui/controls/digitalsigtrustman.h"
#include "gui/controls/xhtmltree.h"
#include "gui/view/activedoc.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekview_private.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/jsontext.h"
#include "security/zpdocsignatures.h"
#include "security/zpsignature_verify.h"
#include "security/zpsigtrust.h"

namespace {

wxString text(unsigned id, const char* fallback) { return LoadStringOr(id, fallback); }

// Takes over a string allocated with malloc and frees it; null gives an empty string. Text that is
// not UTF-8 also comes out empty, which BuildSignatureTree treats as having no name.
wxString takeText(char* utf8) {
  wxString out = utf8 ? wxString::FromUTF8(utf8) : wxString();
  free(utf8);
  return out;
}

// The tree reads a little HTML: names such as "Ann <ann@example.org>" are shown as written.
wxString escaped(const wxString& plain) {
  wxString out;
  for (wxUniChar c : plain) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

}  // namespace

// ---- The rules -----------------------------------------------------------------------------------

wxString SignatureRootText(const char* signer, int32_t index) {
  const wxString name = signer ? wxString::FromUTF8(signer) : wxString();
  // A name that is not UTF-8 converts to nothing and counts as none.
  return name.empty() ? wxString::Format("Signature %d", int(index) + 1) : name;
}

// Each signature becomes a root with three children: the verdict, whether the document changed,
// and the chain. All but the certificates carry the root's data (kind 0), so choosing one of them
// clears the details form.
std::vector<SignatureTreeNode> BuildSignatureTree(const zpDocDigitalSigs* list) {
  std::vector<SignatureTreeNode> roots;
  for (int32_t i = 0; i < zpDocSigCount(list); ++i) {
    const zpDocDigitalSig* sig = zpDocSigGet(list, i);
    std::string error;
    const bool valid = zpSigIsValid(sig, &error);
    const bool unchanged = zpSigDocUnchanged(sig);
    SignatureTreeNode root;
    root.text = SignatureRootText(zpSigGetName(sig), i);
    root.data = {i, 0, -1};
    // A changed document outranks the verdict: valid or not, such a signature gets the modified
    // image, and the verdict shows only in its own line below.
    root.image = !unchanged ? SIG_IMAGE_MODIFIED : valid ? SIG_IMAGE_VALID : SIG_IMAGE_INVALID;
    root.expanded = true;

    SignatureTreeNode status;
    status.text = valid ? text(882, "Signature is valid") : text(883, "Signature is invalid");
    status.data = root.data;
    if (!valid) {
      SignatureTreeNode why;
      why.text = wxString::FromUTF8(error);
      why.data = root.data;
      status.children.push_back(why);
      status.expanded = true;
    }
    root.children.push_back(status);

    SignatureTreeNode modified;
    modified.text = unchanged ? text(884, "Document has not been modified since this signature was applied")
                              : text(885, "Document has been modified since this signature was applied");
    modified.data = root.data;
    root.children.push_back(modified);

    SignatureTreeNode details;
    details.text = text(878, "Signature Details");
    details.data = root.data;
    // The chain from its last certificate (the authority) down to the signer, each under the one
    // that issued it.
    SignatureTreeNode* level = &details;
    // With three certificates c runs 2, 1, 0 and certificate 0 ends up deepest. One without a name
    // is left out, and the next hangs under the last one shown. The pointer level stays good
    // because each children list here gets a single push, so nothing moves while level points into
    // it; details is copied into the root only after the loop.
    for (int32_t c = zpSigGetChainCount(sig) - 1; c >= 0; --c) {
      const wxString name = takeText(zpCertGetEmail(zpSigGetChainCert(sig, c)));
      if (name.empty()) continue;
      SignatureTreeNode cert;
      cert.text = name;
      cert.image = SIG_IMAGE_CERT;
      cert.data = {i, 1, c};
      level->expanded = true;
      level->children.push_back(cert);
      level = &level->children.back();
    }
    root.children.push_back(details);
    roots.push_back(std::move(root));
  }
  return roots;
}

wxString TrustSourceLine(int trust) {
  // Empty pieces are kept so that an empty entry does not shift the numbers: trust 3 is pieces[2],
  // "User trusted anchor" in the fallback text. The size check below covers a loaded text with
  // fewer pieces.
  const wxArrayString pieces = wxStringTokenize(
      text(890, "Adobe Approved Trust List (AATL);European Union Trust List (EUTL);User trusted anchor;Windows trusted "
                "anchor;User trusted self signing certificate;Windows trusted self signing certificate"),
      ";", wxTOKEN_RET_EMPTY_ALL);
  return trust >= 1 && trust <= 6 && size_t(trust) <= pieces.size() ? pieces[size_t(trust) - 1] : wxString();
}

wxString SignatureDetailsText(const wxString& name, const wxString& organisation, const wxString& validFrom,
                              const wxString& validTo, const wxString& signedOn, const wxString& trustLine) {
  // The fallback labels are 11, 9 and 10 characters long, so they get 0, 2 and 1 blanks before the
  // tab.
  wxString labels[3] = {text(888, "Valid from:"), text(889, "Valid to:"), text(901, "Signed on:")};
  size_t longest = 0;
  for (const wxString& label : labels) longest = std::max(longest, label.length());
  // Braille blanks keep the values lined up in a proportional font.
  for (wxString& label : labels) label = label + wxString(wxUniChar(0x2800), longest - label.length()) + "\t";
  // The organisation brings its own line break, so one blank line stands before the dates whether
  // or not there is an organisation.
  const wxString org = organisation.empty() ? organisation : organisation + "\n";
  return wxString::Format("%s\n%s\n%s%s\n%s%s\n\n%s%s\n\n%s", name, org, labels[0], validFrom, labels[1], validTo,
                          labels[2], signedOn, trustLine);
}

// ---- The details form -----------------------------------------------------------------------------

CSignatureDetailForm::CSignatureDetailForm(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  m_pText = new wxStaticText(this, wxID_ANY, wxString());
  m_pAdd = new wxButton(this, wxID_ANY, "Add");
  column->Add(m_pText, 1, wxEXPAND | wxALL, FromDIP(7));
  column->Add(m_pAdd, 0, wxLEFT | wxBOTTOM, FromDIP(6));
  SetSizer(column);
  m_pAdd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
  m_pAdd->Hide();
}

void CSignatureDetailForm::Clear() {
  m_pAdd->Hide();
  m_pText->SetLabelText(wxString());
  Layout();
  m_pCert = nullptr;
}

bool CSignatureDetailForm::ShowCertificate(const zpDocDigitalSig* sig, const SigTreeItem& item) {
  if (item.kind == 0) {
    Clear();
    return true;
  }
  // Kept for OnAdd but still owned by the signature list, so Clear must drop it before that list
  // goes.
  m_pCert = zpSigGetChainCert(sig, item.cert);
  const int trust = zpSigGetChainTrust(sig, item.cert);
  const wxString name = takeText(zpCertGetEmail(m_pCert));
  if (!name.empty()) {
    const wxString details = SignatureDetailsText(name, takeText(zpCertGetOrganisation(m_pCert)),
                                                  FormatSigTime(zpCertGetNotBefore(m_pCert)),
                                                  FormatSigTime(zpCertGetNotAfter(m_pCert)),
                                                  FormatSigTime(zpSigGetSigningTime(sig)), TrustSourceLine(trust));
    // SetLabelText shows an ampersand in a name as written, where SetLabel would take it as a
    // shortcut mark. GetDetailsText undoes the escaping with GetLabelText.
    m_pText->SetLabelText(details);
  }
  m_pAdd->Show();
  m_pAdd->Enable(m_pCert && trust == ZP_TRUST_NONE);
  Layout();
  return true;
}

void CSignatureDetailForm::OnAdd() {
  if (!m_pCert) return;
  // Starts as a failure, so the branch without a store ends in the message box below just like a
  // failed add. When m_addAnchor is set, the application's store is not opened at all.
  int status = DVK_ERR_NOT_AVAILABLE;
  if (m_addAnchor) {
    status = m_addAnchor(m_pCert);
  } else if (std::unique_ptr<SignatureTrust> trust = OpenAppSignatureTrust()) {
    status = trust->addUserAnchor(m_pCert);
  } else {
    DVKERR(status, "%s", "There is no folder for the trusted certificates");
  }
  if (status != 0) {
    AfxMessageBox(wxString::FromUTF8(dvkErrorGetMessage()), MB_ICONWARNING);
    dvkErrorClear();
    return;
  }
  // Reached only on success; after a failure Add stays enabled and the user can try again.
  m_pAdd->Disable();
  if (ViewAppState* app = GetViewAppState()) app->WriteTestState();
}

wxString CSignatureDetailForm::GetDetailsText() const { return m_pText->GetLabelText(); }

// ---- The pane -------------------------------------------------------------------------------------

CSignatureView::CSignatureView(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN) {
  m_wndSplitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_3DSASH);
  m_wndTree = new CXHtmlTree(m_wndSplitter, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(100, 100)),
                             wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT | wxTR_LINES_AT_ROOT);
  m_wndTree->Initialize(false);
  m_pDetails = new CSignatureDetailForm(m_wndSplitter);
  m_wndSplitter->SplitHorizontally(m_wndTree, m_pDetails);
  m_wndSplitter->SetMinimumPaneSize(25);
  m_wndSplitter->SetSashGravity(0.5);

  const wxSize size = FromDIP(wxSize(16, 16));
  m_pImages = new wxImageList(size.x, size.y, true, 3);
  // The bitmaps must go in the order of SigTreeImage, whose values AddNodes passes as image
  // indexes: 0 book, 1 tick, 2 cross, 3 warning, 4 file.
  for (const wxArtID& art : {wxART_HELP_BOOK, wxART_TICK_MARK, wxART_CROSS_MARK, wxART_WARNING, wxART_NORMAL_FILE})
    m_pImages->Add(wxArtProvider::GetBitmap(art, wxART_OTHER, size));
  m_wndTree->SetImageList(m_pImages);

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_wndSplitter, 1, wxEXPAND | wxALL, 1);
  SetSizer(sizer);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    AdjustLayout();
    event.Skip();
  });
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { m_wndTree->SetFocus(); });
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(wxPoint(0, 0), GetClientSize());
  });
  m_wndTree->Bind(wxEVT_TREE_SEL_CHANGED, &CSignatureView::OnSelChanged, this);
}

CSignatureView::~CSignatureView() {
  // The tree is a child window and is destroyed after this body, so it has to let go of the images
  // before they are deleted.
  m_wndTree->SetImageList(nullptr);
  delete m_pImages;
}

void CSignatureView::AdjustLayout() {
  const int height = GetClientSize().GetHeight();
  // Half the height but at least 25, the minimum pane size: 300 gives 150, 40 gives 25. As this
  // runs on a resize, a sash the user dragged then returns to the middle.
  if (m_wndSplitter->IsSplit()) m_wndSplitter->SetSashPosition(std::max(25, height / 2));
}

void CSignatureView::SetDocument(wxWindow* frame, COrvaloUnekDoc* doc, ZPDoc* pdf) {
  Reset();
  // Set here as well because fillSignatureTree returns before setting them when the pane is
  // hidden.
  m_pDoc = doc;
  m_pPdf = pdf;
  fillSignatureTree(doc, pdf);
  m_pFrame = frame;
}

void CSignatureView::Reset() {
  // Deleting items can raise selection events; the flag makes OnSelChanged ignore them while the
  // tree is being emptied. The item data is freed after the items, since the tree holds bare
  // pointers to it.
  m_bResetting = true;
  m_wndTree->DeleteAllItems();
  m_itemData.clear();
  m_bResetting = false;
  m_bFilled = false;
  m_pList = nullptr;
  m_pDoc = nullptr;
  m_pPdf = nullptr;
  m_pDetails->Clear();
}

void CSignatureView::fillSignatureTree(COrvaloUnekDoc* doc, ZPDoc* pdf) {
  // m_bFilled stays false when this or a later check returns early, so a call made once the pane
  // is shown can still fill the tree.
  if (m_bFilled || !IsShown() || !pdf) return;
  m_pDoc = doc;
  m_pPdf = pdf;
  if (!zpDocHasSignatures(pdf, nullptr)) return;
  std::unique_ptr<SignatureTrust> trust = OpenAppSignatureTrust();
  const zpDocDigitalSigs* list = zpDocGetSignatureList(pdf, trust.get(), nullptr);
  // A check that failed said why once, when it ran; the pane stays empty.
  dvkErrorClear();
  if (!list) return;
  FillFromList(list);
}

void CSignatureView::FillFromList(const zpDocDigitalSigs* list) {
  m_pList = list;
  AddNodes(BuildSignatureTree(list), wxTreeItemId());
  m_bFilled = true;
}

void CSignatureView::AddNodes(const std::vector<SignatureTreeNode>& nodes, const wxTreeItemId& parent) {
  for (const SignatureTreeNode& node : nodes) {
    const wxTreeItemId item = m_wndTree->InsertItem(escaped(node.text), parent);
    if (!item.IsOk()) continue;
    // Held through unique_ptr so that the data stays in place when the vector grows; the tree
    // keeps its raw address.
    m_itemData.push_back(std::make_unique<SigTreeItem>(node.data));
    m_wndTree->SetItemData(item, m_itemData.back().get());
    m_wndTree->SetItemImage(item, node.image);
    AddNodes(node.children, item);
    // Expanding has to wait until the children are in, as an item without children has nothing to
    // open.
    if (node.expanded && m_wndTree->ItemHasChildren(item)) m_wndTree->Expand(item);
  }
}

void CSignatureView::OnSelChanged(wxTreeEvent& event) {
  if (m_bResetting) return;
  const wxTreeItemId item = event.GetItem();
  const auto* data = item.IsOk() ? static_cast<const SigTreeItem*>(m_wndTree->GetItemData(item)) : nullptr;
  if (!data) return;
  const zpDocDigitalSig* sig = zpDocSigGet(m_pList, data->signature);
  if (!sig) return;
  GoToSignatureField(sig);
  m_pDetails->ShowCertificate(sig, *data);
  // Applies a pending sash or pane move now, so that the state written next holds the final
  // positions.
  m_wndSplitter->UpdateSize();
  // A test driver reads what the choice showed.
  if (ViewAppState* app = GetViewAppState()) app->WriteTestState();
}

void CSignatureView::GoToSignatureField(const zpDocDigitalSig* sig) {
  COrvaloUnekView* view = m_pDoc ? GetDocView(m_pDoc) : nullptr;
  ZPDict* annot = zpSigGetFieldAnnot(sig);
  if (!view || !m_pPdf || !annot) return;
  const int32_t page = zpDocFindAnnotPage(m_pPdf, annot);
  ZPObj* flags = zpDictProbe(annot, "F");
  // In PDF annotation flags the value 2 means Hidden: F = 6 counts as hidden, F = 4 does not. A
  // missing F, or one that is not an integer, counts as not hidden.
  const bool hidden = flags && flags->kind == ZPOBJ_INT && (zpObjGetInt64(flags) & 2) != 0;
  const bool appearance = zpDictProbe(annot, "AP") != nullptr;
  dvkErrorClear();
  // An invisible signature has nothing to show on its page.
  if (page < 0 || hidden || !appearance) return;
  if (page != view->GetCurPageNum()) view->GoToPage(page);
  // Only ever raises the zoom: a factor of 0.5 becomes 1.0, while 2.0 is kept. Page and zoom come
  // before the scrolling below, since both change where the rectangle lies.
  if (view->GetZoomFactor() < 1.0) view->SetZoom(1.0, 3);
  // The field's rectangle scrolled into the middle of the view when any of it is outside.
  ZPRect rect{};
  if (zpAnnotGetRect(annot, &rect) != 0) dvkErrorClear();
  view->ShowPageRect(page, rect);
  view->SelectAnnotationInLayer(annot);
}

std::string CSignatureView::StateJson(const wxPoint& origin) const {
  std::string items;
  const wxRect client(wxPoint(0, 0), m_wndTree->GetClientSize());
  // A std::function because the lambda calls itself. Items are listed depth first in one flat
  // array, and level, 0 for a signature, tells the nesting.
  std::function<void(const wxTreeItemId&, int)> walk = [&](const wxTreeItemId& parent, int level) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = m_wndTree->GetFirstChild(parent, cookie); item.IsOk();
         item = m_wndTree->GetNextChild(parent, cookie)) {
      std::string place = "null";
      wxRect rect;
      // The top left corner must lie in the client area, so an item cut off at the top gives null,
      // while one cut off at the right or bottom gets a shortened rectangle.
      if (m_wndTree->IsShownOnScreen() && m_wndTree->IsVisible(item) && m_wndTree->GetBoundingRect(item, rect, true) &&
          client.Contains(rect.GetTopLeft())) {
        // The part that shows: a long text runs past the tree's edge.
        rect.Intersect(client);
        // An item at screen 210, 320 that is 100 by 16 pixels, with origin 200, 300, gives [10,
        // 20, 110, 36].
        const wxPoint at = m_wndTree->ClientToScreen(rect.GetTopLeft()) - origin;
        place = "[" + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.x + rect.width) + ", " +
                std::to_string(at.y + rect.height) + "]";
      }
      items += std::string(items.empty() ? "" : ", ") + "{\"text\": " +
               dvkJsonQuote(m_wndTree->GetItemText(item, true).utf8_string()) + ", \"level\": " + std::to_string(level) +
               ", \"image\": " + std::to_string(m_wndTree->GetItemImage(item)) + ", \"rect\": " + place + "}";
      walk(item, level + 1);
    }
  };
  const wxTreeItemId root = m_wndTree->GetRootItem();
  if (root.IsOk()) walk(root, 0);
  const wxButton* add = m_pDetails->GetAddButton();
  std::string addState = "null";
  if (add->IsShown()) {
    const wxPoint at = add->GetScreenPosition() - origin;
    const wxSize size = add->GetSize();
    addState = std::string("{\"enabled\": ") + (add->IsEnabled() ? "true" : "false") + ", \"rect\": [" +
               std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.x + size.x) + ", " +
               std::to_string(at.y + size.y) + "]}";
  }
  return std::string("{\"filled\": ") + (m_bFilled ? "true" : "false") + ", \"items\": [" + items +
         "], \"details\": " + dvkJsonQuote(m_pDetails->GetDetailsText().utf8_string()) + ", \"add\": " + addState + "}";
}

std::string SignatureViewStateJson(wxWindow* pane, const wxPoint& origin) {
  // A null pane and a window of another class both fail the cast and give "null".
  auto* view = dynamic_cast<CSignatureView*>(pane);
  return view ? view->StateJson(origin) : std::string("null");
}
