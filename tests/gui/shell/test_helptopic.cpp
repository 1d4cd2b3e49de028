// Help topics: the page address from the help site, the language and the topic; the desktop's
// opener gets it as one argument, and without a help site the user is told.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gui/view/helptopic.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "platform/gui/profile_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {
// A stand-in xdg-open first on the PATH that writes down its argument count and first argument.
struct RecordingOpener {
  TempDir dir;
  std::string log = dir.file("opened.txt");
  std::string bin = dir.file("bin");
  std::string searched;
  std::unique_ptr<ScopedEnv> onPath;
  explicit RecordingOpener(int status = 0) {
    run("mkdir -p " + q(bin));
    writeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> " + q(log) + "\nexit " +
                                     std::to_string(status) + "\n");
    run("chmod 755 " + q(bin + "/xdg-open"));
    const char* path = std::getenv("PATH");
    searched = bin + ":" + (path ? path : "");
    onPath = std::make_unique<ScopedEnv>("PATH", searched.c_str());
  }
  std::string opened() const { return exists(log) ? readFile(log) : std::string(); }
};

struct Messages {
  std::vector<std::string> shown;
  Messages() {
    SetMessageBoxHook([this](const wxString& text, unsigned) {
      shown.push_back(text.utf8_string());
      return IDOK;
    });
  }
  ~Messages() { SetMessageBoxHook(nullptr); }
};
}  // namespace

TEST(HelpTopic, PageAddresses) {
  const std::string base = "https://Help.Example/help/0774/[lc]";
  struct Case {
    std::string base;
    const char* language;
    const char* topic;
    std::string address;
  } cases[] = {
      // The language code is lower-cased with the rest; the topic keeps its case.
      {base, "pt-BR", "ComparingtwoPDFs", "https://help.example/help/0774/pt-br/ComparingtwoPDFs.html"},
      {base, "en", "Introduction", "https://help.example/help/0774/en/Introduction.html"},
      // Without an application the placeholder stays.
      {base, nullptr, "Bates", "https://help.example/help/0774/[lc]/Bates.html"},
      // A base that names a page takes the topic as its query.
      {"https://h/Pages/Help.HTM?x=[lc]", "de", "FontSize", "https://h/pages/help.htm?x=de?FontSize"},
      {base, "en", "", ""},
      {base, "en", nullptr, ""},
      {"", "en", "Bates", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HelpTopicAddress(c.base, c.language, c.topic), c.address) << c.topic;
}

// The opener gets the page as one argument; without a help site nothing is opened and the user is
// told; a null topic does nothing at all.
TEST(HelpTopic, ShowOpensThePageOrSaysNoHelpIsSet) {
  ScopedProfile profile;
  RecordingOpener opener;
  Messages messages;
  EXPECT_FALSE(ShowHelpTopic("FindRedact"));
  EXPECT_EQ(messages.shown, std::vector<std::string>{"No help location is set in this installation."});
  // Only web addresses count as a help site.
  WriteProfileString("Settings", "HelpHost", "file:///etc");
  EXPECT_FALSE(ShowHelpTopic("FindRedact"));
  EXPECT_EQ(messages.shown.size(), 2u);
  WriteProfileString("Settings", "HelpHost", "https://help.example/");
  EXPECT_EQ(GetHelpBaseAddress(), "https://help.example/help/0774/[lc]");
  EXPECT_TRUE(ShowHelpTopic("Find Redact;$(id)"));
  EXPECT_FALSE(ShowHelpTopic(nullptr));
  EXPECT_FALSE(ShowHelpTopic(""));
  EXPECT_EQ(opener.opened(), "1|https://help.example/help/0774/[lc]/Find Redact;$(id).html\n");
  EXPECT_EQ(messages.shown.size(), 2u);
}

// Technical support opens its address; when the opener fails the address is shown instead.
TEST(HelpTopic, TechnicalSupport) {
  ScopedProfile profile;
  Messages messages;
  ShowTechnicalSupport();
  EXPECT_EQ(messages.shown, std::vector<std::string>{"No address is set for technical support in this installation."});
  WriteProfileString("Settings", "SupportAddress", "https://support.example/[lc]/ask");
  {
    RecordingOpener opener;
    ShowTechnicalSupport();
    EXPECT_EQ(opener.opened(), "1|https://support.example/[lc]/ask\n");
    EXPECT_EQ(messages.shown.size(), 1u);
  }
  RecordingOpener failing(4);
  ShowTechnicalSupport();
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1], "For technical support use:\n\nhttps://support.example/[lc]/ask");
}
