// The picture commands of the object selection in a real window under Xvfb, on a page drawn by
// reportlab with two pictures: the commands apply only to a picked image; Extract to file writes
// the picked image, or each of several as "NAME N", in the chosen type (identify reads the files
// back at the sizes pdfimages lists) and keeps the type for the next time; Image Properties lists
// the picked image; the Tag dialog proposes a name, stores the name, fit mode and alignments, and
// Remove takes them off. Without a display, the rules of the extract dialog's names and types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>

#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/reportlab_testutil.h"
#include "gui/controls/resource.h"
#include "gui/dialogs/imageattributesdlg.h"
#include "gui/dialogs/unekpicprops.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/orvalounekview_imagecmds.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/unekselectobj.h"
#include "platform/gui/profile.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_IMAGECMDS_WINDOW_TEST";

TEST(ExtractImageNames, TypesExtensionsAndProposals) {
  const struct {
    const char* chosen;
    int index, count, filter;
    const char* path;
    int format;
  } cases[] = {
      {"/t/pic", 0, 2, EXTRACT_FILTER_JPEG, "/t/pic 0.jpg", 0},
      {"/t/pic", 1, 2, EXTRACT_FILTER_JPEG, "/t/pic 1.jpg", 0},
      {"/t/photo.TIF", 0, 1, EXTRACT_FILTER_TIFF, "/t/photo.TIF", 1},
      {"/t/a.png", 0, 1, EXTRACT_FILTER_JPEG, "/t/a.png.jpg", 0},
      {"/t/x", 0, 1, 0, "/t/x.png", 2},
      {"/t/x", 0, 1, EXTRACT_FILTER_BMP, "/t/x.bmp", EXTRACT_FORMAT_BMP},
  };
  for (const auto& c : cases) {
    int format = -1;
    EXPECT_EQ(ExtractImagePath(c.chosen, c.index, c.count, c.filter, &format), c.path) << c.chosen;
    EXPECT_EQ(format, c.format) << c.path;
  }
  for (const char* text : {"1", "2", "3", "4"}) EXPECT_EQ(ExtractFilterFromProfile(text), text[0] - '0');
  for (const char* text : {"", "0", "5", "2x"}) EXPECT_EQ(ExtractFilterFromProfile(text), EXTRACT_FILTER_PNG) << text;
  EXPECT_EQ(ExtractImagesProposal("doc", "image3-2", 1, 2), "image from doc-image3-2");
  EXPECT_EQ(ExtractImagesProposal("doc", "", 2, 2), "image from doc-3");
  // The tag dialog's lists.
  EXPECT_EQ(ImageScaleEntry(2), 1);
  EXPECT_EQ(ImageScaleEntry(7), 0);
  EXPECT_EQ(ImageAlignVEntry('B'), 2);
  EXPECT_EQ(ImageAlignVEntry(0), 1);
  EXPECT_EQ(ImageAlignHEntry('L'), 0);
  EXPECT_EQ(ImageAlignHEntry('x'), 1);
  EXPECT_EQ(ImageScaleOfEntry(1), 2);
  EXPECT_EQ(ImageAlignVOfEntry(0), 'T');
  EXPECT_EQ(ImageAlignHOfEntry(2), 'R');
  EXPECT_EQ(ImageAlignHOfEntry(-1), 'C');
  // An odd number of property texts: the last name shows without a value.
  char a[] = "Colour space", b[] = "DeviceRGB", c[] = "Last";
  char* texts[] = {a, b, c};
  const auto rows = PicPropsRows(texts, 3);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], (std::pair<std::string, std::string>{"Last", ""}));
}

// Answers the extract chooser: what it proposed and which type it started with are kept, and it
// ends with the path and the type's index (from 0), or Cancel for an empty path.
class ExtractChooser : public wxModalDialogHook {
 public:
  ExtractChooser(std::string path, int filter) : m_path(std::move(path)), m_filter(filter) { Register(); }
  ~ExtractChooser() override { Unregister(); }
  wxString proposed;
  int startFilter = -1;
  int asked = 0;

 protected:
  int Enter(wxDialog* dialog) override {
    auto* chooser = dynamic_cast<wxFileDialog*>(dialog);
    if (!chooser) return wxID_NONE;
    asked++;
    proposed = chooser->GetFilename();
    startFilter = chooser->GetFilterIndex();
    if (m_path.empty()) return wxID_CANCEL;
    chooser->SetPath(wxString::FromUTF8(m_path));
    chooser->SetFilterIndex(m_filter);
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}

 private:
  std::string m_path;
  int m_filter;
};

class ImageCommandsWindow : public objwindow::ObjWindowTest {
 protected:
  ImageCommandsWindow() : ObjWindowTest(kInner) {}
  // "WIDTHxHEIGHT FORMAT" of a picture file as ImageMagick reads it.
  static std::string identified(const std::string& file) {
    return run("identify -format '%wx%h %m' " + q(file) + " 2>/dev/null").out;
  }
};

TEST_F(ImageCommandsWindow, ExtractPropertiesAndTagOfThePickedImages) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("convert") || !have("identify") || !have("pdfimages")) GTEST_SKIP() << "needs imagemagick, poppler-utils";
  ASSERT_EQ(run("convert -size 40x30 gradient:red-blue " + q(dir.file("wide.png")) + " && convert -size 20x10 xc:green " +
                q(dir.file("small.png")))
                .status,
            0);
  const std::string drawn = reportlabtest::pdf(dir, "drawn.pdf",
                                               "c.drawImage('" + dir.file("wide.png") + "', 100, 500, width=144, height=108)\n"
                                               "c.drawImage('" + dir.file("small.png") + "', 300, 300, width=72, height=36)\n");
  if (drawn.empty()) GTEST_SKIP() << "needs python3-reportlab";
  const ToolRun list = run("pdfimages -list " + q(drawn));
  ASSERT_NE(list.out.find("   40    30  rgb"), std::string::npos) << list.out;
  ASSERT_NE(list.out.find("   20    10  rgb"), std::string::npos) << list.out;

  doctest::OpenedFile shown(drawn, true);
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView& view = *shown.view;
  ASSERT_EQ(view.SetZoom(1.0, ZOOM_FREE), 0);
  ASSERT_TRUE(view.GoToPage(0, 1));
  ASSERT_TRUE(PumpUntil([&] { return view.IsFullyDrawn(); }, 30));
  EXPECT_FALSE(ImageCommandState(view, ID_EXTRACTIMAGES));
  EXPECT_FALSE(ImageCommandState(view, ID_IMAGE_ATTRIBUTES_CMD));

  // The wide picture picked alone with the Object tool.
  world->frame->OnMouseSelect();
  click(view, at(view, 172, 554));
  ASSERT_EQ(view.GetSelectedObjectCount(), 1);
  EXPECT_TRUE(ImageCommandState(view, ID_EXTRACTIMAGES));
  EXPECT_TRUE(ImageCommandState(view, ID_IMAGE_ATTRIBUTES_CMD));
  EXPECT_FALSE(ImageCommandState(view, ID_EDIT_COPY));

  {
    // Cancel writes nothing and keeps no type.
    ExtractChooser cancel("", 0);
    world->frame->OnExtractImages();
    EXPECT_EQ(cancel.asked, 1);
    EXPECT_EQ(cancel.proposed, "image from drawn-image1-1");
    EXPECT_EQ(cancel.startFilter, 0);
  }
  {
    ExtractChooser chooser(dir.file("one"), 1);  // JPEG
    world->frame->OnExtractImages();
    EXPECT_EQ(chooser.asked, 1);
  }
  EXPECT_EQ(identified(dir.file("one.jpg")), "40x30 JPEG");
  EXPECT_EQ(GetProfileString("Image Dialog", "Image Format"), "2");

  // Image Properties lists the picked image.
  std::vector<std::pair<std::string, std::string>> rows;
  world->dialog = [&rows](CDialog& dialog) {
    if (auto* props = dynamic_cast<UnekPicProps*>(&dialog)) {
      CBCGPListCtrlStyled* list = props->GetList();
      for (long i = 0; i < list->GetItemCount(); i++)
        rows.emplace_back(list->GetItemText(i, 0).utf8_string(), list->GetItemText(i, 1).utf8_string());
    }
    return int(IDOK);
  };
  world->frame->OnImageProps();
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"Colour space", "DeviceRGB"}));
  EXPECT_EQ(rows[3], (std::pair<std::string, std::string>{"Size(pixels)", "40x30 px"}));

  // The tag: a proposed name, the defaults shown; OK stores what was chosen.
  ZPVisual* image = view.FindSelectObj()->GetFirstSelectedVisual();
  ASSERT_TRUE(image && zpVisualIsImage(image));
  struct Shown {
    wxString name;
    int scale = -1, alignV = -1, alignH = -1;
    bool remove = false;
  } seen;
  int action = 0;  // 0 OK with new values, 1 Remove
  world->dialog = [&](CDialog& dialog) {
    auto* tag = dynamic_cast<ImageAttributesDialog*>(&dialog);
    if (!tag) return int(IDCANCEL);
    seen = {tag->GetNameEdit()->GetValue(), tag->GetScaleChoice()->GetSelection(),
            tag->GetAlignVChoice()->GetSelection(), tag->GetAlignHChoice()->GetSelection(),
            tag->GetRemoveButton()->IsEnabled()};
    if (action == 1) {
      tag->OnRemove();
      return int(IDCANCEL);
    }
    tag->GetNameEdit()->SetValue("Hero");
    tag->GetScaleChoice()->SetSelection(1);
    tag->GetAlignVChoice()->SetSelection(0);
    tag->GetAlignHChoice()->SetSelection(2);
    return tag->OnOK() ? int(IDOK) : int(IDCANCEL);
  };
  world->frame->OnImageAttributesCmd();
  EXPECT_EQ(seen.name, "image1-1");
  EXPECT_EQ(seen.scale, 0);
  EXPECT_EQ(seen.alignV, 1);  // Middle
  EXPECT_EQ(seen.alignH, 1);  // Center
  EXPECT_FALSE(seen.remove);
  ASSERT_NE(zpImageGetName(image, 0), nullptr);
  EXPECT_STREQ(zpImageGetName(image, 0), "Hero");
  EXPECT_EQ(zpImageGetScale(image), 2);
  EXPECT_EQ(zpImageGetAlignV(image), 'T');
  EXPECT_EQ(zpImageGetAlignH(image), 'R');
  EXPECT_TRUE(shown.doc->IsModified());
  // The saved file carries the tag on the image's XObject.
  const std::string tagged = saveAs(shown.pdf, "tagged.pdf");
  ASSERT_FALSE(tagged.empty()) << dvkErrorGetMessage();
  EXPECT_EQ(run("qpdf --check " + q(tagged)).status, 0);
  const std::string objects = run("qpdf --json --json-key=qpdf " + q(tagged)).out;
  for (const char* entry : {"\"/DravikName\": \"/Hero\"", "\"/DravikScale\": 2", "\"/DravikAlignV\": 84",
                            "\"/DravikAlignH\": 82"})
    EXPECT_NE(objects.find(entry), std::string::npos) << entry;
  // Opened again it shows them; Remove takes the tag off.
  action = 1;
  world->frame->OnImageAttributesCmd();
  EXPECT_EQ(seen.name, "Hero");
  EXPECT_EQ(seen.scale, 1);
  EXPECT_EQ(seen.alignV, 0);
  EXPECT_EQ(seen.alignH, 2);
  EXPECT_TRUE(seen.remove);
  EXPECT_EQ(zpImageGetName(image, 0), nullptr);
  EXPECT_EQ(zpImageGetScale(image), ZP_IMAGE_SCALE_DEFAULT);

  // Both pictures: one file each, "NAME 0" and "NAME 1" in reading order, the kept type offered.
  view.FindSelectObj()->SelectAll();
  ASSERT_EQ(view.GetSelectedObjectCount(), 2);
  {
    ExtractChooser chooser(dir.file("pic"), 0);  // PNG
    world->frame->OnExtractImages();
    EXPECT_EQ(chooser.proposed, "image from drawn-1");
    EXPECT_EQ(chooser.startFilter, 1);
  }
  EXPECT_EQ(identified(dir.file("pic 0.png")), "40x30 PNG");
  EXPECT_EQ(identified(dir.file("pic 1.png")), "20x10 PNG");
  EXPECT_EQ(GetProfileString("Image Dialog", "Image Format"), "1");

  // BMP: one file each as well.
  world->messages.clear();
  {
    ExtractChooser chooser(dir.file("bmp"), 3);
    world->frame->OnExtractImages();
  }
  EXPECT_TRUE(world->messages.empty()) << world->messages[0];
  EXPECT_EQ(identified(dir.file("bmp 0.bmp")), "40x30 BMP3");
  EXPECT_EQ(identified(dir.file("bmp 1.bmp")), "20x10 BMP3");
}

}  // namespace
