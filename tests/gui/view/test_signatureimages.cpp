// The rules of the hand-written signature images, without a display: which names may name an
// image (a name makes file names inside the signatures folder, so none may leave it), the name a
// chosen file proposes, the text files of a new and of a placed image, how a placement adds to the
// stored one, and the list read back from a folder.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "gui/view/signatureimages.h"
#include "tool_testutil.h"

namespace {

TEST(SignatureImageRules, ANameThatCouldLeaveTheFolderIsRefused) {
  struct Case {
    std::string name;
    bool accepted;
  } cases[] = {
      {"Scan", true},
      {"My signature 2", true},
      {"Gr\xc3\xbc\xc3\x9f" "e", true},
      {".hidden", true},  // a file of the folder all the same
      {"", false},
      {"..", false},
      {"../Scan", false},
      {"a/b", false},
      {"/etc/passwd", false},
      {"a\\b", false},
      {"x..y", false},
      {"tab\there", false},
      {std::string("nul\0x", 5), false},
      {std::string(511, 'a'), true},
      {std::string(512, 'a'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAcceptableSignatureImageName(c.name), c.accepted) << c.name;
}

TEST(SignatureImageRules, AChosenFileProposesItsNameWithoutExtension) {
  struct Case {
    const char* path;
    const char* proposed;
  } cases[] = {
      {"/home/ada/Scan.png", "Scan"},
      {"/home/ada/Scan.jpeg", "Scan"},  // not "Scan." as cutting four characters would give
      {"/home/ada/sig.v2.pdf", "sig.v2"},
      {"/home/ada/ab", "ab"},           // shorter than an extension: kept whole
      {"/home/ada/.sig", ".sig"},
      {"Scan.PNG", "Scan"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProposedSignatureImageName(c.path), c.proposed) << c.path;
}

TEST(SignatureImageRules, TextFilesHoldTheLabelAndTheTurnWithTwoDecimals) {
  EXPECT_EQ(NewSignatureImageText("D:20270101120000"), "D:20270101120000\n1\n0\n0\n1\n");
  EXPECT_EQ(NewSignatureImageText(""), "");  // a PDF without a ModDate: the file stays empty
  const float turned[4] = {0, 1, -1, 0};
  EXPECT_EQ(SignaturePlacementText("D:1", turned), "D:1\n0.00\n1.00\n-1.00\n0.00\n");
  const float scaled[4] = {0.333f, -0.0001f, 0, 1.005f};
  EXPECT_EQ(SignaturePlacementText("L", scaled), "L\n0.33\n0.00\n0.00\n1.00\n");
}

TEST(SignatureImageRules, TheTextFileIsReadWhateverTheLocaleWithMissingNumbersAsZero) {
  // The window's locale may write decimals with a comma; the file's numbers are read as written.
  const char* kept = std::setlocale(LC_NUMERIC, nullptr);
  const std::string before = kept ? kept : "C";
  const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  SignatureImage image;
  ReadSignatureImageText("D:1\r\n 0.50\n+1.25\nnumber\n", &image);
  std::setlocale(LC_NUMERIC, before.c_str());
  EXPECT_EQ(image.label, "D:1");
  EXPECT_FLOAT_EQ(image.matrix[0], 0.5f) << (comma ? "with a comma locale" : "in the C locale");
  EXPECT_FLOAT_EQ(image.matrix[1], 1.25f);
  EXPECT_FLOAT_EQ(image.matrix[2], 0);  // not a number
  EXPECT_FLOAT_EQ(image.matrix[3], 0);  // missing
  SignatureImage long_;
  ReadSignatureImageText(std::string(300, 'x'), &long_);
  EXPECT_EQ(long_.label.size(), 99u);
}

TEST(SignatureImageRules, APlacementFollowsTheStoredOne) {
  const float quarter[6] = {0, 1, -1, 0, 0, 0};
  float half[6];
  ComposeSignaturePlacement(quarter, quarter, half);
  const float expectHalf[6] = {-1, 0, 0, -1, 0, 0};
  for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(half[i], expectHalf[i]) << i;
  // Stored first, then the transform: a scale then a quarter turn.
  const float scale[6] = {2, 0, 0, 3, 10, 20};
  float out[6];
  ComposeSignaturePlacement(scale, quarter, out);
  const float expected[6] = {0, 2, -3, 0, -20, 10};
  for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
}

TEST(SignatureImageRules, TheListIsReadBackFromTheFolderWithItsNamesCountedOnce) {
  TempDir dir;
  writeFile(dir.file("B.pdf"), "%PDF-1.4\n");
  writeFile(dir.file("B.txt"), "D:2\n0.00\n1.00\n-1.00\n0.00\n");
  writeFile(dir.file("A.pdf"), "%PDF-1.4\n");  // no text file: an empty label, placed as it is
  writeFile(dir.file("D.pdf"), "%PDF-1.4\n");
  writeFile(dir.file("D.txt"), "D:4\n2\n");  // the numbers it lacks read as 0
  writeFile(dir.file("C.txt"), "D:3\n");       // no PDF: no image
  const std::vector<SignatureImage> images = LoadSignatureImages(dir.path);
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(images[0].name, "A");
  EXPECT_EQ(images[0].label, "");
  EXPECT_EQ(images[0].matrix[0], 1);
  EXPECT_EQ(images[0].matrix[3], 1);
  EXPECT_EQ(images[2].label, "D:4");
  EXPECT_EQ(images[2].matrix[0], 2);
  EXPECT_EQ(images[2].matrix[3], 0);
  EXPECT_EQ(images[1].name, "B");
  EXPECT_EQ(images[1].label, "D:2");
  EXPECT_EQ(images[1].matrix[1], 1);
  EXPECT_EQ(images[1].matrix[2], -1);
  EXPECT_EQ(CountSignatureImagesNamed(images, "B"), 1);
  EXPECT_EQ(CountSignatureImagesNamed(images, "C"), 0);
  EXPECT_TRUE(LoadSignatureImages(dir.file("none")).empty());

  // A rewritten text file replaces the old one.
  ASSERT_TRUE(WriteSignatureImageFile(dir.file("A.txt"), "D:1\n1\n0\n0\n1\n"));
  EXPECT_EQ(readFile(dir.file("A.txt")), "D:1\n1\n0\n0\n1\n");
  EXPECT_FALSE(WriteSignatureImageFile(dir.file("none/A.txt"), "x"));
}

}  // namespace
