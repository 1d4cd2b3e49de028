#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "gui/controls/unekcommandlineinfo.h"
#include "testutil.h"

namespace {
// Parses the arguments as the program's own command line.
void parse(CUnekCommandLineInfo& info, std::vector<std::string> args) {
  std::vector<const char*> argv{"TaveloPDF"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  ParseCommandLine(info, int(argv.size()), argv.data());
}

using Fields = std::map<std::string, std::string>;

// What one command line leaves in the record, by field, so a table row names only what changed.
Fields fields(const CUnekCommandLineInfo& c) {
  auto f = [](const std::optional<float>& v) { return v ? std::to_string(*v) : std::string("-"); };
  auto n = [](int v) { return std::to_string(v); };
  return {{"page", n(c.m_nPage)},        {"wpos", n(c.m_bWindowPos)},    {"wleft", n(c.m_nWindowLeft)},
          {"wtop", n(c.m_nWindowTop)},   {"width", n(c.m_nWidth)},       {"height", n(c.m_nHeight)},
          {"newDoc", n(c.m_nNewDoc)},    {"numNewPages", n(c.m_nNumNewPages)},
          {"linkid", n(c.m_nLinkId)},    {"nofPages", n(c.m_nNofPages)}, {"encrypt", n(c.m_bEncrypt)},
          {"left", f(c.m_fLeft)},        {"right", f(c.m_fRight)},       {"top", f(c.m_fTop)},
          {"bottom", f(c.m_fBottom)},    {"action", c.m_strAction.ToStdString()},
          {"topic", c.m_strTopic.ToStdString()},     {"target", c.m_strTarget.ToStdString()},
          {"command", c.m_strCommand.ToStdString()}, {"view", c.m_strView.ToStdString()},
          {"look", c.m_strLook.ToStdString()}};
}

// The fields of an empty command line with some replaced.
Fields expect(const Fields& changed) {
  Fields all = fields(CUnekCommandLineInfo());
  for (auto& [key, value] : changed) {
    EXPECT_TRUE(all.count(key)) << key;
    all[key] = value;
  }
  return all;
}
}  // namespace

TEST(CommandLine, OptionsTable) {
  struct Row {
    std::vector<std::string> args;
    Fields changed;
  } rows[] = {
      // page, with either prefix or none; the name ignores case; an empty value sets nothing.
      {{"/page=3"}, {{"page", "3"}}},
      {{"-page=12"}, {{"page", "12"}}},
      {{"page=7"}, {{"page", "7"}}},
      {{"/PAGE=3"}, {{"page", "3"}}},
      {{"/page="}, {}},
      {{"/page=  42abc"}, {{"page", "42"}}},
      {{"/page=x"}, {{"page", "0"}}},
      {{"/page=-5"}, {{"page", "-5"}}},
      {{"/page=99999999999"}, {{"page", "2147483647"}}},
      // window position: either coordinate sets the flag
      {{"/wleft=100"}, {{"wpos", "1"}, {"wleft", "100"}}},
      {{"/wtop=20", "/wleft=30"}, {{"wpos", "1"}, {"wleft", "30"}, {"wtop", "20"}}},
      // a new document of a given size
      {{"/newDoc=1", "/width=600", "/height=800", "/numNewPages=3"},
       {{"newDoc", "1"}, {"width", "600"}, {"height", "800"}, {"numNewPages", "3"}}},
      // 16.16 fixed point, parsed and kept
      {{"/left=65536", "/right=32768", "/top=-131072", "/bottom=0"},
       {{"left", "1.000000"}, {"right", "0.500000"}, {"top", "-2.000000"}, {"bottom", "0.000000"}}},
      {{"/linkid=9", "/nofPages=4", "/encrypt=no"}, {{"linkid", "9"}, {"nofPages", "4"}, {"encrypt", "1"}}},
      // texts keep their case; "topic" is not taken for "top"
      {{"/action=manual", "/topic=Intro", "/target=Chapter 2"},
       {{"action", "manual"}, {"topic", "Intro"}, {"target", "Chapter 2"}}},
      {{"/command=FindReplace", "/view=TwoPages", "/look=Office2007"},
       {{"command", "FindReplace"}, {"view", "TwoPages"}, {"look", "Office2007"}}},
      // unknown switches and options, bare flags: nothing
      {{"/mode=fast", "-verbose", "/p", "--page=3", "/pagex=3"}, {}},
  };
  for (const Row& row : rows) {
    CUnekCommandLineInfo info;
    parse(info, row.args);
    std::string line;
    for (auto& a : row.args) line += a + " ";
    EXPECT_EQ(fields(info), expect(row.changed)) << line;
    EXPECT_EQ(info.m_nFileCount, 0) << line;
  }
}

TEST(CommandLine, FilesAreCollectedWithTheirTails) {
  TempDir dir;
  std::string a = dir.file("a.pdf"), b = dir.file("b c.pdf");
  std::ofstream(a) << "%PDF-1.4";
  std::ofstream(b) << "%PDF-1.4";
  std::ofstream(dir.file("empty.pdf"));

  {  // a file with a print tail: measured without the tail, collected with it
    CUnekCommandLineInfo info;
    parse(info, {a + "*print"});
    ASSERT_EQ(info.m_nFileCount, 1);
    EXPECT_STREQ(info.GetFile(0), (a + "*print").c_str());
    EXPECT_EQ(info.m_strFileText, a + "*print");
    EXPECT_EQ(info.m_strFileName, a + "*print");
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FileOpen);
  }
  {  // the tail as an argument of its own, as a desktop launcher passes it, joins its file
    CUnekCommandLineInfo info;
    parse(info, {a, "*print"});
    ASSERT_EQ(info.m_nFileCount, 1);
    EXPECT_STREQ(info.GetFile(0), (a + "*print").c_str());
    EXPECT_EQ(info.m_strFileText, a + "*print");
    EXPECT_EQ(info.m_strFileName, a + "*print");
  }
  {  // a tail with nothing before it, or after a file that has one, is an argument of its own
    CUnekCommandLineInfo info;
    parse(info, {"*print", a + "*prdlg", "*print"});
    ASSERT_EQ(info.m_nFileCount, 1);
    EXPECT_STREQ(info.GetFile(0), (a + "*prdlg").c_str());
    EXPECT_EQ(info.m_strFileText, "*print " + a + "*prdlg *print");
  }
  {  // two files in order, the text holds both with a blank; options between them are text too
    CUnekCommandLineInfo info;
    parse(info, {a, "page=2", b});
    ASSERT_EQ(info.m_nFileCount, 2);
    EXPECT_STREQ(info.GetFile(0), a.c_str());
    EXPECT_STREQ(info.GetFile(1), b.c_str());
    EXPECT_EQ(info.GetFile(2), nullptr);
    EXPECT_EQ(info.m_strFileText, a + " page=2 " + b);
    EXPECT_EQ(info.m_nPage, 2);
    EXPECT_EQ(info.m_strFileName, a);
  }
  {  // missing, empty and folder arguments are text only; a "/" option is not a file argument
    CUnekCommandLineInfo info;
    parse(info, {dir.file("missing.pdf"), dir.file("empty.pdf"), dir.path, "/page=4"});
    EXPECT_EQ(info.m_nFileCount, 0);
    // Only the last argument goes without its blank, here an option.
    EXPECT_EQ(info.m_strFileText.ToStdString(),
              dir.file("missing.pdf") + " " + dir.file("empty.pdf") + " " + dir.path + " ");
    EXPECT_EQ(info.m_nPage, 4);
  }
  {  // the 8-bit form reads options only
    CUnekCommandLineInfo info;
    info.ParseParam(a.c_str(), false, false);
    info.ParseParam("wtop=5", true, true);
    EXPECT_EQ(info.m_nFileCount, 0);
    EXPECT_EQ(info.m_strFileText, "");
    EXPECT_EQ(info.m_nWindowTop, 5);
    EXPECT_EQ(info.m_strFileName, a);
  }
}

TEST(CommandLine, StartTails) {
  struct Row {
    std::string fileText, file, tail;
    int page, command;
  } rows[] = {
      {"a.pdf", "a.pdf", "", -1, -1},
      {"a.pdf*print", "a.pdf", "print", -1, 4798},
      {"a.pdf*PRINT", "a.pdf", "PRINT", -1, -1},  // case-sensitive
      {"a.pdf*prdlg", "a.pdf", "prdlg", -1, 57607},
      {"a.pdf*newscandlg", "a.pdf", "newscandlg", -1, 4727},
      {"a.pdf*page=5*CROP", "a.pdf", "page=5*CROP", 5, 3157},  // the action is lower-cased
      {"a.pdf*page=5*", "a.pdf", "page=5*", 5, -1},
      {"a.pdf*page=5", "a.pdf", "page=5", 0, -1},  // no second "*": page 0, no action
      {"a.pdf*page=2*insert picture", "a.pdf", "page=2*insert picture", 2, 3056},
      {"a.pdf*page=1*add link", "a.pdf", "page=1*add link", 1, 3160},
      {"a.pdf*page=1*insert page", "a.pdf", "page=1*insert page", 1, 3180},
      {"a.pdf*page=1*delete page", "a.pdf", "page=1*delete page", 1, 3145},
      {"a.pdf*page=1*clockwise rotate", "a.pdf", "page=1*clockwise rotate", 1, 856},
      {"a.pdf*page=1*Counterclockwise Rotation", "a.pdf", "page=1*Counterclockwise Rotation", 1, 855},
      {"a.pdf*page=3*rotate", "a.pdf", "page=3*rotate", 3, -1},
      {"a.pdf*Page=3*crop", "a.pdf", "Page=3*crop", -1, -1},
      {"a.pdf*other", "a.pdf", "other", -1, -1},
  };
  for (const Row& row : rows) {
    wxString text = row.fileText, tail;
    EXPECT_EQ(SplitFileTail(text, tail), !row.tail.empty()) << row.fileText;
    EXPECT_EQ(text, row.file);
    EXPECT_EQ(tail, row.tail);
    int page = -1, command = -1;
    ParseStartTail(tail, &page, &command);
    EXPECT_EQ(page, row.page) << row.fileText;
    EXPECT_EQ(command, row.command) << row.fileText;
  }
}

TEST(CommandLine, NamedViewsCommandsAndLooks) {
  struct Row {
    const char* name;
    int view, command, look;
  } rows[] = {
      {"Actual", 3394, -1, -1},      {"Fit", 3395, -1, -1},         {"Width", 3396, -1, -1},
      {"TwoPages", 4514, -1, -1},    {"Visible", 3020, -1, -1},     {"CompareHoz", 4807, -1, -1},
      {"CompareVert", 4808, -1, -1}, {"fit", 0, -1, -1},            {"FindReplace", 0, 3071, -1},
      {"FindRedact", 0, 4700, -1},   {"findreplace", 0, -1, -1},    {"Office2000", 0, -1, 4402},
      {"OfficeXP", 0, -1, 4403},     {"Office2003", 0, -1, 4404},   {"VS2005", 0, -1, 4405},
      {"WindowsXP", 0, -1, 4406},    {"Office2007", 0, -1, 4407},   {"Windows7", 0, -1, 4408},
      {"windows7", 0, -1, -1},       {"", 0, -1, -1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ViewNameToCommand(row.name), row.view) << row.name;
    EXPECT_EQ(CommandNameToCommand(row.name), row.command) << row.name;
    EXPECT_EQ(LookNameToCommand(row.name), row.look) << row.name;
  }
}
