// Zip archives in the window without a display: the archive chooser's filter, and an archive
// expanded into its own folder, whose climbing entry is refused with the reason shown while the
// working folder stays where it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "gui/view/ziparchive.h"
#include "platform/gui/msgbox.h"
#include "tool_testutil.h"

namespace {

TEST(ZipArchive, ChooserFilter) {
  EXPECT_EQ(ArchiveChooserFilter("pdf").utf8_string(),
            "All PDF documents(*.pdf, *.pdf)|*.pdf; *.pdf|PDF Document (*.pdf)|*.pdf|PDF Template (*.pdf)|*.pdf|"
            "All Files (*.*)|*.*|");
  EXPECT_EQ(ArchiveChooserFilter("").utf8_string(), "PDF Document (*.pdf)|*.pdf|All Files (*.*)|*.*|");
}

TEST(ZipArchive, ExpandsIntoItsFolderAndRefusesAClimbingEntry) {
  if (!have("python3")) GTEST_SKIP() << "python3 is needed";
  TempDir dir;
  const std::string inside = dir.file("in");
  ASSERT_EQ(run("mkdir " + q(inside)).status, 0);
  const std::string archive = inside + "/a.zip";
  ASSERT_EQ(run("python3 -c " +
                q("import zipfile,sys\n"
                  "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                  "z.writestr('sub/deep/a.txt','alpha')\n"
                  "z.writestr('empty.txt','')\n"
                  "z.writestr('../evil.txt','no')\n"
                  "z.close()") +
                " " + q(archive))
                .status,
            0);
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  std::vector<std::string> shown;
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    shown.push_back(text.utf8_string());
    return IDOK;
  });
  bool done = false;
  EXPECT_TRUE(ExtractZipArchive(nullptr, wxString::FromUTF8(archive), false, &done).empty());
  SetMessageBoxHook(nullptr);
  EXPECT_TRUE(done);
  EXPECT_EQ(readFile(inside + "/sub/deep/a.txt"), "alpha");
  EXPECT_TRUE(exists(inside + "/empty.txt"));
  EXPECT_EQ(readFile(inside + "/empty.txt"), "");
  EXPECT_FALSE(exists(dir.file("evil.txt")));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("An Error occurred extracting the zip file."), std::string::npos) << shown[0];
  char after[4096];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(after, before);

  // An archive that does not open says nothing and runs nothing.
  writeFile(dir.file("bad.zip"), "not a zip");
  done = true;
  EXPECT_TRUE(ExtractZipArchive(nullptr, wxString::FromUTF8(dir.file("bad.zip")), false, &done).empty());
  EXPECT_FALSE(done);
}

}  // namespace
