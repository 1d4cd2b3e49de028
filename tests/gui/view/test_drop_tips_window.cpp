// Files dropped on the page view, sorted by kind, and what the view tells about the form field or
// image under the mouse. The window tests run under Xvfb in a child process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/zpdictattribs.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "gui/controls/appprefs.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/doc_testfiles.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_private.h"
#include "gui/view/orvalounekview_public.h"
#include "content/zpimage.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/xml.h"
#include "text/zpstyle.h"
#include "text/zptlfield.h"
#include "content/zpdisplaylist.h"

namespace {

constexpr const char* kInner = "TAVELO_DROP_TIPS_WINDOW_TEST";

TEST(DroppedFiles, HalfOrMorePicturesCountAsPictures) {
  struct Case {
    std::vector<const char*> paths;
    bool pictures;
  } cases[] = {
      {{"/a/scan.PNG", "/a/notes.txt"}, true},                  // one of two, the extension in capitals
      {{"/a/photo.png", "/a/b.pdf", "/a/c.pdf"}, false},        // one of three
      {{"/a/report.jpg.pdf"}, true},                            // the extension anywhere in the name
      {{"/a/page.tiff", "/a/x.BMP", "/a/y.jpeg", "/a/z.pdf"}, true},
      {{"/a/report.pdf"}, false},
      {{"/a/jpg/report.pdf"}, false},                           // a folder name is no extension
      {{}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AreMostlyPictures(int(c.paths.size()), c.paths.data()), c.pictures)
        << (c.paths.empty() ? "(none)" : c.paths[0]);
  }
  EXPECT_FALSE(IsPictureFileName(nullptr));
}

class DropTipsWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(900, 700)); }
  std::string pdf(const std::string& name, int pages) {
    std::string path = doctest::textPagesPdf(dir, name, pages);
    if (path.empty()) ADD_FAILURE() << "reportlab could not make " << name;
    return path;
  }
};

TEST_F(DropTipsWindow, AnEmptyWindowOpensOnePdfAndALoadedOneAsksWhatToDo) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string three = pdf("three.pdf", 3);
  const std::string bad = dir.file("bad.pdf");
  writeFile(bad, "no PDF\n");
  {
    // The window the frame makes for a drop: a view without a PDF document.
    COrvaloUnekDoc* doc = new COrvaloUnekDoc;
    COrvaloUnekView* view = new COrvaloUnekView;
    view->SetDocument(doc);
    ASSERT_TRUE(view->OnCreate(doc, 0));
    const std::vector<std::string> unreadable{bad};
    EXPECT_FALSE(view->OnDropFiles(unreadable));
    EXPECT_EQ(GetViewPdfDoc(view), nullptr);
    const std::vector<std::string> readable{three};
    EXPECT_TRUE(view->OnDropFiles(readable));
    ASSERT_NE(GetViewPdfDoc(view), nullptr);
    EXPECT_EQ(doc->GetPageCount(), 3);
    doc->OnCloseDocument();
    delete view;
  }
  doctest::OpenedFile file(three, true);
  ASSERT_NE(file.pdf, nullptr);
  COrvaloUnekView* view = file.view;
  world->messages.clear();
  // One PDF on a loaded document goes to the drop-file choice, several files to the multi-file
  // choice; cancelled, neither does anything.
  std::vector<std::string> asked;
  world->dialog = [&](CDialog& shown) {
    asked.push_back(shown.GetTitle().utf8_string());
    return int(IDCANCEL);
  };
  const char* onePdf[] = {three.c_str()};
  EXPECT_EQ(view->HandleDroppedFiles(1, onePdf), 0);
  const char* several[] = {"/x/a.png", three.c_str(), three.c_str()};
  EXPECT_EQ(view->HandleDroppedFiles(3, several), 0);
  EXPECT_EQ(asked, (std::vector<std::string>{"Drag & Drop Single PDF", "Drag & Drop"}));
  EXPECT_EQ(world->messages.size(), 0u);
  // Pictures on a loaded document: the object tool takes over and each picture is tried; files that
  // cannot be read are each refused aloud, and the first failure is the answer.
  const char* pictures[] = {"/x/a.png", "/x/notes.txt"};
  EXPECT_NE(view->HandleDroppedFiles(2, pictures), 0);
  EXPECT_EQ(view->GetMouseMode(), MOUSE_MODE_OBJECT);
  EXPECT_EQ(world->messages.size(), 2u);
  EXPECT_EQ(file.doc->GetPageCount(), 3);  // nothing was added
}

TEST_F(DropTipsWindow, FieldTipTextsAndTheTipUnderTheMouse) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile file(pdf("tip.pdf", 1), true);
  ASSERT_NE(file.pdf, nullptr);
  COrvaloUnekView* view = file.view;
  ASSERT_TRUE(view->SetZoom(1.0, ZOOM_FREE) == 0 && view->GoToPage(0, 1));
  ASSERT_TRUE(PumpUntil([&] { return view->IsFullyDrawn() && !view->GetVisiblePages().empty(); }));
  ZPPage* page = zpDocGetLoadedPage(file.pdf, 0);
  ASSERT_NE(page, nullptr);

  // The texts: the first line alone without "ReflowMode"; with it the four names (a missing one
  // reads as the core's null name); a translation segment as a paragraph; the status bar's line.
  ZPDict* plain = zpDocCreateFieldDict(page, "Signer");
  ZPDict* full = zpDocCreateFieldDict(page, "Place  Name");
  ZPDict* segment = zpDocCreateFieldDict(page, "TRANSEG");
  ASSERT_TRUE(plain && full && segment);
  ASSERT_EQ(zpStyleSetStr(plain, "Description", "Who signs"), 0);
  ASSERT_EQ(zpStyleSetInt(plain, "Repeatable", 1), 0);
  ASSERT_EQ(zpStyleSetName(full, "ReflowMode", zpNameIntern("Grow")), 0);
  ASSERT_EQ(zpStyleSetName(full, "Align", zpNameIntern("Left")), 0);
  ASSERT_EQ(zpStyleSetName(full, "EditType", zpNameIntern("Multi")), 0);
  const std::string p = std::to_string(zpFieldGetId(plain)), f = std::to_string(zpFieldGetId(full)),
                    s = std::to_string(zpFieldGetId(segment));
  auto two = [](const std::string& n) { return n.size() < 2 ? "0" + n : n; };
  EXPECT_EQ(FieldTipText(plain, 1), "Field " + two(p) + ": Signer\nRepeatable\nWho signs");
  EXPECT_EQ(FieldTipText(full, 1), "Field " + two(f) + ": Place  Name\nReflow  : Grow\nAlign   : Left\n"
                                   "Control : <NULL>\nLines   : Multi\n");
  EXPECT_EQ(FieldTipText(full, 0), "Field " + two(f) + ": Place Name, Reflow : Grow, Align : Left, "
                                   "Control : <NULL>, Lines : Multi, ");
  EXPECT_EQ(FieldTipText(segment, 1), "Para " + s + "\n");
  EXPECT_EQ(FieldTipText(nullptr, 1), "");

  // A character of the page's text ("Page 1" at 72, 720) made part of the plain field.
  ZPVisual* character = zpPageFindTextAt(page, 80, 724);
  ASSERT_NE(character, nullptr);
  ZPText* text = zpVisualAsText(character);
  if (!text->textAttribs) text->textAttribs = zpDictCreate(file.pdf);
  ASSERT_EQ(zpStyleSetInt(text->textAttribs, "FID", int32_t(zpFieldGetId(plain))), 0);
  ASSERT_EQ(zpTextGetFieldDict(character), plain);

  // The tip window (the "Show Text Popups" preference), as the program starts.
  AppPrefs* prefs = GetAppPrefs();
  ASSERT_NE(prefs, nullptr);
  struct Restore {
    AppPrefs* prefs;
    int was;
    ~Restore() { prefs->showTextPopups = was; }
  } restore{prefs, prefs->showTextPopups};
  prefs->showTextPopups = 1;
  const ViewPoint over = view->GetLayout().ViewToClient(view->GetLayout().PageToScreenPoint(0, ZPPoint{80, 724}));
  view->ShowHoverInfoAt(over);
  EXPECT_EQ(view->GetTipText(), FieldTipText(plain, 1));
  EXPECT_TRUE(view->TipShowsField());
  EXPECT_EQ(view->GetCanvas()->GetToolTipText().utf8_string(), FieldTipText(plain, 1));
  // The same field again keeps its tip; a point with nothing under it takes the tip away.
  view->ShowHoverInfoAt(over);
  EXPECT_EQ(view->GetTipStarts(), 1);
  const ViewPoint empty = view->GetLayout().ViewToClient(view->GetLayout().PageToScreenPoint(0, ZPPoint{500, 650}));
  view->ShowHoverInfoAt(empty);
  EXPECT_EQ(view->GetTipText(), "");
  // Outside the client area nothing changes.
  view->ShowHoverInfoAt(ViewPoint{-5, -5});
  view->ShowHoverInfoAt(over);
  EXPECT_EQ(view->GetTipStarts(), 2);
  // With the tips off, the status bar shows the one-line text.
  // (The bar takes at most one change every 250 ms: the pointer rests and the hover repeats.)
  prefs->showTextPopups = 0;
  EXPECT_TRUE(PumpUntil([&] {
    view->ShowHoverInfoAt(over);
    const wxString* shown = world->frame->LastStatusText();
    return shown && shown->utf8_string() == FieldTipText(plain, 0);
  }, 5));
  EXPECT_EQ(view->GetTipStarts(), 2);
}

// Image attribute definitions as the product configuration gives them: a credit line and a licence.
EZXml* imageDefinitions() {
  static std::string text =
      "<Attributes><ImageAttributes name=\"Image\"><String key=\"Credit\" name=\"Credit line\"></String>"
      "<String key=\"Licence\" name=\"Licence\"></String></ImageAttributes></Attributes>";
  static EZXml* root = ezxml_parse_str(text.data(), text.size());
  return root;
}

TEST_F(DropTipsWindow, ImageAttributesUnderTheMouseAndTheirRemoval) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string path = dir.file("picture.pdf");
  writeFile(dir.file("picture.py"),
            "import sys\nfrom PIL import Image\nfrom reportlab.pdfgen import canvas\n"
            "from reportlab.lib.utils import ImageReader\nc = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
            "c.drawImage(ImageReader(Image.new('RGB', (40, 40), (200, 30, 30))), 100, 500, 200, 200)\n"
            "c.showPage()\nc.save()\n");
  if (run("/usr/bin/python3 " + q(dir.file("picture.py")) + " " + q(path)).status != 0) GTEST_SKIP() << "reportlab or PIL is missing";
  doctest::OpenedFile file(path, true);
  ASSERT_NE(file.pdf, nullptr);
  COrvaloUnekView* view = file.view;
  ASSERT_TRUE(view->SetZoom(1.0, ZOOM_FREE) == 0 && view->GoToPage(0, 1));
  ASSERT_TRUE(PumpUntil([&] { return view->IsFullyDrawn() && !view->GetVisiblePages().empty(); }));
  ZPPage* page = zpDocGetLoadedPage(file.pdf, 0);
  ASSERT_NE(page, nullptr);
  ZPVisual* image = zpPageFindImageAt(page, 200, 650);
  ASSERT_NE(image, nullptr);
  ZPDict* dict = zpImageGetDict(image);
  ASSERT_NE(dict, nullptr);
  ASSERT_EQ(zpStyleSetStr(dict, "Credit", "Photo: A. Person"), 0);
  AppPrefs* prefs = GetAppPrefs();
  ASSERT_NE(prefs, nullptr);
  struct Restore {
    AppPrefs* prefs;
    int was;
    ~Restore() {
      prefs->showTextPopups = was;
      SetImageAttributeDefinitionsProvider(nullptr);
    }
  } restore{prefs, prefs->showTextPopups};
  prefs->showTextPopups = 1;
  const ViewPoint over = view->GetLayout().ViewToClient(view->GetLayout().PageToScreenPoint(0, ZPPoint{200, 650}));

  // Without definitions an image tells nothing; with them, its labels and values.
  SetImageAttributeDefinitionsProvider(nullptr);
  view->ShowHoverInfoAt(over);
  EXPECT_EQ(view->GetTipText(), "");
  SetImageAttributeDefinitionsProvider(imageDefinitions);
  ASSERT_NE(imageDefinitions(), nullptr);
  view->ShowHoverInfoAt(over);
  EXPECT_EQ(view->GetTipText(), "\bCredit line: Photo: A. Person\n\bLicence: None\n");
  EXPECT_FALSE(view->TipShowsField());

  // Clearing removes the defined keys from the image's dictionary and nothing else.
  ASSERT_EQ(zpStyleSetStr(dict, "Other", "kept"), 0);
  EXPECT_EQ(view->ClearImageAttributes(image), 0);
  EXPECT_EQ(zpDictFind(dict, zpNameIntern("Credit")), nullptr);
  EXPECT_NE(zpDictFind(dict, zpNameIntern("Other")), nullptr);
  EXPECT_NE(zpDictFind(dict, zpNameIntern("Subtype")), nullptr);
}

TEST(ImageAttributeTips, LabelsValuesAndNone) {
  char key1[] = "Credit", label1[] = "Credit line", value1[] = "Photo: A. Person";
  char key2[] = "Licence", label2[] = "Licence";
  char key3[] = "Hidden";
  ZPDictAttrib attribs[3] = {};
  attribs[0].key = key1;
  attribs[0].displayName = label1;
  attribs[0].value = value1;
  attribs[1].key = key2;
  attribs[1].displayName = label2;
  attribs[2].key = key3;  // no label: not shown
  EXPECT_EQ(ImageAttributesText(attribs, 3, 1), "\bCredit line: Photo: A. Person\n\bLicence: None\n");
  EXPECT_EQ(ImageAttributesText(attribs, 3, 0), "\bCredit line: Photo: A. Person, \bLicence: None, ");
  EXPECT_EQ(ImageAttributesText(nullptr, 0, 1), "");
}

}  // namespace
