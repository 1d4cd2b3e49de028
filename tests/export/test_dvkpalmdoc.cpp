// The PalmDoc writer's database layout, record filter, title and record limit, and the RTF picture
// pass: pictures the export wrote go in as hexadecimal and are deleted, while tagged names that are
// not such pictures (a document's own text) stay text and nothing they name is read or deleted.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "export/dvkpalmdoc.h"
#include "export/dvkrtfpictures.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

// The casts come first because plain char may be signed: a byte such as 0x80 would widen to a
// negative int and set the bits above it. Bytes 0x0F 0xFF give 4095. Both at and at + 1 must lie
// inside the string.
uint32_t be16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) << 8 | static_cast<uint8_t>(b[at + 1]);
}
// The high half is already unsigned when shifted, so a top bit of 1 does not overflow a signed
// int.
uint32_t be32(const std::string& b, size_t at) { return be16(b, at) << 16 | be16(b, at + 2); }

class PalmDoc : public ::testing::Test {
 protected:
  ScopedGlobal global;
  TempDir dir;
};

TEST_F(PalmDoc, RecordsAreLaidOutAsPalmReadersExpect) {
  // The lengths sit at the edges of a 4096-byte record: 0 gives no text record, 1 and 4096 give
  // one, 4097 gives two and 10000 gives three.
  for (const size_t length : {size_t{0}, size_t{1}, size_t{4096}, size_t{4097}, size_t{10000}}) {
    SCOPED_TRACE(length);
    std::string text;
    // Letters repeat every 26 bytes and line feeds come every 61, so the pattern starts over only
    // after 1586 bytes, which does not divide 4096, and a repeated or swapped record shows. There
    // are no carriage returns or control bytes, so the filter leaves this text as it is.
    for (size_t i = 0; i < length; i++) text += static_cast<char>(i % 61 == 60 ? '\n' : 'a' + i % 26);
    const std::string in = dir.file("in.txt"), out = dir.file("out.pdb");
    writeFile(in, text);
    ASSERT_EQ(palmDocWrite("Title", in.c_str(), out.c_str()), 0);
    const std::string pdb = readFile(out);
    // Rounds up to whole records: 4097 + 4095 is 8192, which gives 2, while 0 + 4095 gives 0.
    const uint32_t n = static_cast<uint32_t>((length + 4095) / 4096);
    // The smallest possible file is 78 header bytes, 8 for each of the n + 1 list entries and 16
    // for record 0. This must be an ASSERT, since the reads below index the string without a
    // bounds check.
    ASSERT_GE(pdb.size(), 102u + 8 * n);
    // The explicit length of 6 keeps the zero byte after the name in the comparison.
    EXPECT_EQ(pdb.substr(0, 6), std::string("Title\0", 6));
    EXPECT_EQ(pdb.substr(60, 8), "TEXtREAd");
    EXPECT_EQ(be16(pdb, 76), n + 1);
    const uint32_t record0 = be32(pdb, 78);
    EXPECT_EQ(record0, 86 + 8 * n) << "record 0 follows the record list without a gap";
    EXPECT_EQ(be32(pdb, 82), 0x406F8000u);
    EXPECT_EQ(be16(pdb, record0), 1u);
    EXPECT_EQ(be32(pdb, record0 + 4), length);
    EXPECT_EQ(be16(pdb, record0 + 8), n);
    EXPECT_EQ(be16(pdb, record0 + 10), 4096u);
    std::string back;
    for (uint32_t i = 1; i <= n; i++) {
      const uint32_t start = be32(pdb, 78 + 8 * i);
      // The list holds starts but no lengths, so a record ends where the next one begins and the
      // last one ends with the file.
      const uint32_t end = i < n ? be32(pdb, 78 + 8 * (i + 1)) : static_cast<uint32_t>(pdb.size());
      EXPECT_EQ(be32(pdb, 82 + 8 * i), 0x406F8000u + i);
      // Fixes record 0 at 16 bytes. An empty text has no record 1, so the loop does not run for
      // it.
      if (i == 1) {
        EXPECT_EQ(start, record0 + 16);
      }
      back += pdb.substr(start, end - start);
    }
    EXPECT_TRUE(back == text);
    if (length == 4097) {
      EXPECT_EQ(pdb.size() - be32(pdb, 78 + 8 * n), 1u) << "the second record holds one byte";
    }
    // A second reader checks the file where the tool is installed; without it the test rests on
    // the checks above.
    if (have("txt2pdbdoc")) {
      ToolRun d = run("txt2pdbdoc -d " + q(out) + " " + q(dir.file("back.txt")));
      EXPECT_EQ(d.status, 0) << d.out;
      EXPECT_TRUE(readFile(dir.file("back.txt")) == text) << "txt2pdbdoc gives the text back";
    }
  }
}

TEST_F(PalmDoc, ControlBytesAndLineEndsAreFiltered) {
  // A CR LF split between the first and the second record is one line end, not two.
  const std::string text = "a\r\nb\rc\fd\x01\x08" "e\tf" + std::string(4096 - 14, 'x') + "\r\ny";
  // The 13 bytes before the run of x and its 4082 bytes put the CR at offset 4095, the last byte
  // of the first record, and the LF at 4096. An edit to the text that moves the pair fails here
  // first.
  ASSERT_EQ(text.substr(4095, 2), "\r\n");
  const std::string in = dir.file("in.txt"), out = dir.file("out.pdb");
  writeFile(in, text);
  ASSERT_EQ(palmDocWrite("t", in.c_str(), out.c_str()), 0);
  const std::string pdb = readFile(out);
  // Record 0 and two text records. The filtered text is only 4094 bytes, so the second record
  // shows that records are cut from the source bytes and filtered afterwards.
  ASSERT_EQ(be16(pdb, 76), 3u);
  const uint32_t record0 = be32(pdb, 78);
  EXPECT_EQ(be32(pdb, record0 + 4), text.size()) << "record 0 holds the length before filtering";
  // The text records run on to the end of the file, so one substr joins both and the cut between
  // them vanishes.
  const std::string stored = pdb.substr(record0 + 16);
  EXPECT_EQ(stored, "a\nb\nc\nde\tf" + std::string(4096 - 14, 'x') + "\ny");
}

TEST_F(PalmDoc, TitlesAreCutToTheDatabaseName) {
  const std::string in = dir.file("in.txt"), out = dir.file("out.pdb");
  writeFile(in, "text\n");
  // The field has 32 bytes including its terminator, so 31 characters fit whole and a longer title
  // keeps 28 plus three dots. The cut counts Latin-1 characters, not UTF-8 bytes: in the third
  // case 27 letters and the two-byte accented letter make 28.
  const struct {
    std::string title, name;
  } cases[] = {
      {std::string(31, 'a'), std::string(31, 'a')},
      {"A title of exactly forty characters long", "A title of exactly forty cha..."},
      // The name is Latin-1, as Palm readers show it; what Latin-1 lacks is "?".
      {std::string(27, 'a') + "\xc3\xa9" + std::string(10, 'b'), std::string(27, 'a') + "\xe9..."},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xe9 ?"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(palmDocWrite(c.title.c_str(), in.c_str(), out.c_str()), 0);
    const std::string pdb = readFile(out);
    std::string name = pdb.substr(0, 32);
    EXPECT_EQ(name.back(), '\0') << c.title;
    // Needs the terminator checked above: with no zero byte find gives npos, and erase then
    // throws.
    name.erase(name.find('\0'));
    EXPECT_EQ(name, c.name);
  }
}

TEST_F(PalmDoc, ATextOfTooManyRecordsIsRefusedAndKept) {
  // 65,535 records and record 0 would wrap the 16-bit count; the file is sparse, so it costs no disk.
  const std::string path = dir.file("huge.pdb");
  writeFile(path, "");
  // 268,431,360 bytes, a whole number of records, so the text alone needs exactly 65,535 of them.
  const off_t size = off_t{65535} * 4096;
  ASSERT_EQ(truncate(path.c_str(), size), 0);
  EXPECT_EQ(palmDocWrite("t", path.c_str(), dir.file("out.pdb").c_str()), DVK_ERR_LIMIT_CHECK);
  // The in-place conversion has the same file as input and output, so the refusal has to come
  // before anything is written over it.
  EXPECT_EQ(dvkDocConvertToPalmDoc(nullptr, path.c_str(), "t"), DVK_ERR_LIMIT_CHECK);
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, size) << "a failed conversion leaves the text in place";
  // Neither the output of the first call nor a working file is left beside the text.
  EXPECT_EQ(runStdout("ls " + q(dir.path)).out, "huge.pdb\n");
  // A conversion in place names the database after the file without a title or a document.
  const std::string book = dir.file("my book.pdb");
  writeFile(book, "some text\n");
  ASSERT_EQ(dvkDocConvertToPalmDoc(nullptr, book.c_str(), nullptr), 0);
  const std::string pdb = readFile(book);
  // The directory and the extension are dropped, so "my book.pdb" becomes "my book" and its
  // terminator.
  EXPECT_EQ(pdb.substr(0, 8), std::string("my book\0", 8));
  EXPECT_EQ(pdb.substr(60, 8), "TEXtREAd");
}

class RtfPictures : public ::testing::Test {
 protected:
  ScopedGlobal global;
  TempDir dir;
  static std::string tagged(const std::string& name) { return std::string(kDvkRtfImageStartTag) + name + kDvkRtfImageEndTag; }
};

TEST_F(RtfPictures, PicturesBecomeHexLinesAndAreDeleted) {
  std::string p64, p65;
  // The values run from 0 to 252 in steps of 4. The leading zero byte would end a C string, and
  // those from 128 up would go wrong if sign-extended.
  for (int i = 0; i < 64; i++) p64 += static_cast<char>(i * 4);
  p65 = p64 + "\xAB";
  writeFile(dir.file("p64.bin"), p64);
  writeFile(dir.file("p65.bin"), p65);
  writeFile(dir.file("empty.bin"), "");
  const std::string rtf = dir.file("doc.rtf");
  writeFile(rtf, "{\\rtf1 A{\\pict " + tagged("p64.bin") + "}B{\\pict " + tagged("p65.bin") + "}C{\\pict " + tagged("empty.bin") + "}}");
  const char* pictures[] = {"p64.bin", "p65.bin", "empty.bin"};
  // The names are bare while the RTF path is full: pictures are looked up beside the RTF file, not
  // in the working directory.
  ASSERT_EQ(orvaloInsertRtfImages(rtf.c_str(), pictures, 3, -1, 0, nullptr, 1.0f), 0) << dvkErrorGetMessage();
  std::string hex64;
  for (unsigned char c : p64) {
    static const char kHex[] = "0123456789abcdef";
    hex64 += kHex[c >> 4];
    hex64 += kHex[c & 15];
  }
  // A line holds 64 bytes as 128 digits, and the break comes after each full line only. So 64
  // bytes end in a line feed, the 65th byte starts a second line as "ab" without one, and an empty
  // picture leaves nothing between the braces.
  EXPECT_EQ(readFile(rtf), "{\\rtf1 A{\\pict " + hex64 + "\n}B{\\pict " + hex64 + "\nab}C{\\pict }}");
  for (const char* p : pictures) EXPECT_FALSE(exists(dir.file(p))) << p;
  // A file without tags is written again unchanged.
  writeFile(rtf, "{\\rtf1 plain}");
  ASSERT_EQ(orvaloInsertRtfImages(rtf.c_str(), nullptr, 0, 3, 0, nullptr, 1.0f), 0);
  EXPECT_EQ(readFile(rtf), "{\\rtf1 plain}");
}

TEST_F(RtfPictures, OnlyThePicturesTheExportWroteAreReadOrDeleted) {
  TempDir outside;
  writeFile(outside.file("secret.txt"), "secret");
  writeFile(dir.file("victim.txt"), "victim");
  writeFile(dir.file("pic.bin"), "\x01\x02");
  ASSERT_EQ(symlink(outside.file("secret.txt").c_str(), dir.file("link.bin").c_str()), 0);
  const std::string rtf = dir.file("doc.rtf");
  // Three names the list below does not hold: a file beside the RTF, an absolute path, and a path
  // that climbs out through the parent directory. The fourth tag is the one real picture.
  const std::string text = "{\\rtf1 " + tagged("victim.txt") + " " + tagged(outside.file("secret.txt")) + " " +
                           tagged("../" + outside.path.substr(outside.path.rfind('/') + 1) + "/secret.txt") +
                           " {\\pict " + tagged("pic.bin") + "}}";
  writeFile(rtf, text);
  // The two names with a directory part match no tag in the text, and their presence does not make
  // the pass fail.
  const char* pictures[] = {"pic.bin", "../secret.txt", "/etc/passwd"};
  ASSERT_EQ(orvaloInsertRtfImages(rtf.c_str(), pictures, 3, 0, 0, nullptr, 1.0f), 0);
  std::string expected = text;
  // Only this tag changes. Two bytes are less than a full line, so no line feed follows the
  // digits.
  expected.replace(expected.find(tagged("pic.bin")), tagged("pic.bin").size(), "0102");
  EXPECT_EQ(readFile(rtf), expected);
  EXPECT_EQ(readFile(dir.file("victim.txt")), "victim");
  EXPECT_EQ(readFile(outside.file("secret.txt")), "secret");
  EXPECT_FALSE(exists(dir.file("pic.bin")));
  // A picture name that is a link is not followed: the pass fails and leaves everything.
  writeFile(rtf, "{\\rtf1 {\\pict " + tagged("link.bin") + "}}");
  const char* linked[] = {"link.bin"};
  // The name is both listed and tagged here, so the link itself is what makes the open fail.
  EXPECT_EQ(orvaloInsertRtfImages(rtf.c_str(), linked, 1, -1, 0, nullptr, 1.0f), DVK_ERR_OPEN_FAILED);
  EXPECT_EQ(readFile(rtf), "{\\rtf1 {\\pict " + tagged("link.bin") + "}}");
  EXPECT_EQ(readFile(outside.file("secret.txt")), "secret");
}

TEST_F(RtfPictures, FailuresLeaveTheFileAndThePictures) {
  const std::string rtf = dir.file("doc.rtf");
  writeFile(dir.file("pic.bin"), "\x01");
  // The second case tags pic.bin before the missing gone.bin, so a good picture has been met when
  // the pass fails. It must still exist afterwards, which means pictures may be deleted only once
  // the whole file has succeeded.
  const char* pictures[] = {"pic.bin", "gone.bin"};
  const struct {
    const char* name;
    std::string text;
    int code;
  } cases[] = {
      {"no end tag", "{\\rtf1 " + std::string(kDvkRtfImageStartTag) + "pic.bin}", DVK_ERR_NO_SUCH_OBJECT},
      {"a picture that is not there", "{\\rtf1 " + tagged("pic.bin") + tagged("gone.bin") + "}", DVK_ERR_OPEN_FAILED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(rtf, c.text);
    EXPECT_EQ(orvaloInsertRtfImages(rtf.c_str(), pictures, 2, -1, 0, nullptr, 1.0f), c.code);
    EXPECT_EQ(readFile(rtf), c.text);
    EXPECT_TRUE(exists(dir.file("pic.bin")));
    // The listing also shows that no half-written copy of the RTF stays behind.
    EXPECT_EQ(runStdout("ls " + q(dir.path)).out, "doc.rtf\npic.bin\n");
  }
  EXPECT_EQ(orvaloInsertRtfImages(dir.file("none.rtf").c_str(), nullptr, 0, -1, 0, nullptr, 1.0f), DVK_ERR_OPEN_FAILED);
}

// A page whose text holds the tags, one naming a file beside the export and one an absolute path.
const char kTagPage[] = R"(import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1])
c.setFont("Helvetica", 12)
c.drawString(72, 720, "A page whose text holds picture tags.")
c.drawString(72, 700, "*$aBY45$YPpu74FFd!!$victim.txt$!!DFF47upPY$54YBa$*")
c.drawString(72, 680, "*$aBY45$YPpu74FFd!!$" + sys.argv[2] + "$!!DFF47upPY$54YBa$*")
c.drawString(72, 660, "The end of the page.")
c.save()
)";

// A raw string, so the doubled backslashes reach the configuration file doubled.
const char kRtfConfig[] = R"(DRAVIK PREFS
OWNER:PALLEX
VERSION:4

[DOCUMENT]
Start ={\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Times New Roman\;}}
;
End =}
;
[-- END --]

[PARA]
Start =;
End =\\par
;
[-- END --]

[CHAR MAP]
Encoding =windows-1252;
[-- END --]
)";

TEST_F(RtfPictures, APdfWhoseTextHoldsTheTagsReadsAndDeletesNothing) {
  TempDir outside;
  writeFile(outside.file("secret.txt"), "secret");
  writeFile(dir.file("victim.txt"), "victim");
  writeFile(dir.file("page.py"), kTagPage);
  writeFile(dir.file("rtf.cfg"), kRtfConfig);
  ToolRun made = run("/usr/bin/python3 " + q(dir.file("page.py")) + " " + q(dir.file("tags.pdf")) + " " + q(outside.file("secret.txt")));
  if (made.status != 0) GTEST_SKIP() << "reportlab missing: " << made.out;
  const std::string rtf = dir.file("tags.rtf");
  ToolRun e = tvtool("export " + q(dir.file("tags.pdf")) + " " + q(rtf) + " --config " + q(dir.file("rtf.cfg")));
  ASSERT_EQ(e.status, 0) << e.out;
  const std::string before = readFile(rtf);
  // Guards the test itself: if the export did not write the tag out literally, the pass would have
  // nothing to leave alone and the comparison below would prove nothing.
  ASSERT_NE(before.find(tagged("victim.txt")), std::string::npos) << before;
  // No picture names are given, so no tag in the file counts as a picture.
  ToolRun pass = tvtool("rtfpictures " + q(rtf));
  ASSERT_EQ(pass.status, 0) << pass.out;
  EXPECT_EQ(readFile(rtf), before);
  EXPECT_EQ(readFile(dir.file("victim.txt")), "victim");
  EXPECT_EQ(readFile(outside.file("secret.txt")), "secret");
  // On the command line a name with a directory part is refused with status 2, whereas the
  // function called directly returned 0 with such names in its list.
  EXPECT_EQ(tvtool("rtfpictures " + q(rtf) + " ../victim.txt").status, 2);
}

// Pictures of a PDF, as pdfimages finds them, put into an RTF file by the pass: the file holds as
// many pictures as pdfimages lists, and LibreOffice shows each of them.
TEST_F(RtfPictures, LibreOfficeShowsThePicturesPdfimagesFinds) {
  const char* office = have("soffice") ? "soffice" : have("libreoffice") ? "libreoffice" : nullptr;
  if (!office || !have("pdfimages") || !have("unzip")) GTEST_SKIP() << "LibreOffice, pdfimages or unzip missing";
  ASSERT_EQ(redRectanglePng(dir.file("red.png")).status, 0);
  writeFile(dir.file("pics.py"),
            "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1])\n"
            "c.drawImage(sys.argv[2], 72, 600, 120, 80)\nc.drawString(72, 560, 'Between the pictures')\n"
            "c.drawImage(sys.argv[2], 72, 400, 60, 40)\nc.showPage()\nc.drawImage(sys.argv[2], 72, 600, 90, 60)\nc.save()\n");
  ToolRun made = run("/usr/bin/python3 " + q(dir.file("pics.py")) + " " + q(dir.file("pics.pdf")) + " " + q(dir.file("red.png")));
  if (made.status != 0) GTEST_SKIP() << "reportlab missing: " << made.out;
  const std::string list = runStdout("pdfimages -list " + q(dir.file("pics.pdf"))).out;
  size_t listed = 0;
  // Starts at the line feed that ends the dashed rule and counts each line feed with text after
  // it. For two rows those are the one after the rule and the one after row 1; the last has
  // nothing behind it and stops the loop. Without a rule the count stays 0 and the next check
  // fails.
  for (size_t at = list.find('\n', list.find("----")); at != std::string::npos && at + 1 < list.size(); at = list.find('\n', at + 1)) listed++;
  ASSERT_GE(listed, 2u) << list;
  const std::string out = dir.file("out");
  ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
  ASSERT_EQ(run("pdfimages -png " + q(dir.file("pics.pdf")) + " " + q(out + "/pic")).status, 0);
  std::vector<std::string> names;
  for (size_t i = 0; i < listed; i++) {
    char name[32];
    // pdfimages numbers its files from 000 with three digits; the check below stops the test if a
    // name differs.
    snprintf(name, sizeof name, "pic-%03zu.png", i);
    ASSERT_TRUE(exists(out + "/" + name)) << name;
    names.push_back(name);
  }
  std::string text = "{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Times New Roman;}}\n";
  std::string args;
  for (const std::string& name : names) {
    // The tag stands where the hexadecimal data of the \pict group belongs. The goal sizes are in
    // twips, 1440 to the inch, so each picture shows 1.25 inches wide.
    text += "{\\pard {\\pict\\pngblip\\picw120\\pich80\\picwgoal1800\\pichgoal1200\n" + tagged(name) + "}\\par}\n";
    // Each name is also an argument, because a tag is replaced only when its name is listed.
    args += " " + q(name);
  }
  text += "}\n";
  const std::string rtf = out + "/pics.rtf";
  writeFile(rtf, text);
  ToolRun pass = tvtool("rtfpictures " + q(rtf) + args);
  ASSERT_EQ(pass.status, 0) << pass.out;
  const std::string written = readFile(rtf);
  size_t pictures = 0;
  for (size_t at = written.find("{\\pict"); at != std::string::npos; at = written.find("{\\pict", at + 1)) pictures++;
  EXPECT_EQ(pictures, listed);
  for (const std::string& name : names) EXPECT_FALSE(exists(out + "/" + name)) << name;
  // A profile directory of its own keeps the conversion apart from the user's settings and from an
  // office already running.
  const std::string convert = std::string(office) + " -env:UserInstallation=file://" + dir.file("profile") +
                              " --headless --convert-to odt --outdir " + q(dir.path) + " " + q(rtf) + " >/dev/null 2>&1";
  if (run(convert).status != 0 || !exists(dir.file("pics.odt"))) GTEST_SKIP() << "LibreOffice did not convert";
  const std::string entries = runStdout("unzip -l " + q(dir.file("pics.odt"))).out;
  const std::string content = runStdout("unzip -p " + q(dir.file("pics.odt")) + " content.xml").out;
  size_t frames = 0;
  // An ODT is a zip archive whose content.xml has a draw:image element for each picture placed, so
  // a picture dropped on import lowers this count.
  for (size_t at = content.find("<draw:image"); at != std::string::npos; at = content.find("<draw:image", at + 1)) frames++;
  EXPECT_EQ(frames, listed) << content.substr(0, 2000);
  EXPECT_NE(entries.find("Pictures/"), std::string::npos) << entries;
}

}  // namespace
