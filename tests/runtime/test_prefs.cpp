#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"
#include "runtime/prefsread.h"
#include "runtime/prefswrite.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

std::u16string value(const DVKPrefs* prefs, const char* section, const char* key) {
  const ichar* v = dvkPrefsGetValue(prefs, section, key);
  return v ? std::u16string(v) : std::u16string(u"<absent>");
}

const std::string kHead = "DRAVIK PREFS\nOWNER:Test\nVERSION:3\n\n";

struct PrefsTest : ::testing::Test {
  ScopedGlobal global;
  TempDir dir;
  DVKPrefs* prefs = nullptr;
  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
    dvkErrorClear();
  }
  void TearDown() override {
    dvkPrefsFree(prefs);
    dvkMallocFailAfter(0);
    dvkScrambleSetKey(nullptr, 0);
  }
  // Writes text as a file and loads it into a new record.
  int load(const std::string& text, const std::string& name = "main.prefs") {
    writeFile(dir.file(name), text);
    dvkPrefsFree(prefs);
    prefs = nullptr;
    return dvkPrefsLoad(&prefs, dir.file(name).c_str(), nullptr, nullptr);
  }
};

}  // namespace

TEST_F(PrefsTest, WritesTheFormatAndReadsItBack) {
  prefs = dvkPrefsCreate("Test", 3);
  ASSERT_NE(prefs, nullptr);
  ASSERT_EQ(dvkPrefsSetString(prefs, "S", "a", "1"), 0);
  ASSERT_EQ(dvkPrefsSetString(prefs, "S", "b", "x;y"), 0);
  std::string path = dir.file("out.prefs");
  ASSERT_EQ(dvkPrefsWrite(prefs, path.c_str()), 0);
  EXPECT_EQ(readFile(path), kHead + "[S]\na =1;\nb =x\\;y;\n[-- END --]\n\n");

  DVKPrefs* back = nullptr;
  char owner[50] = "?";
  int32_t version = -1;
  ASSERT_EQ(dvkPrefsLoad(&back, path.c_str(), owner, &version), 0);
  EXPECT_STREQ(owner, "Test");
  EXPECT_EQ(version, 3);
  EXPECT_STREQ(back->owner, "Test");
  EXPECT_EQ(back->path, path);
  EXPECT_EQ(value(back, "S", "a"), u"1");
  EXPECT_EQ(value(back, "S", "B"), u"x;y");  // keys ignore case
  EXPECT_EQ(value(back, "s", "a"), u"<absent>");  // section names do not
  dvkPrefsFree(back);
}

TEST_F(PrefsTest, RoundTripKeepsEveryValue) {
  std::string longUtf8;
  for (int i = 0; i < 60; i++) longUtf8 += "a\xE2\x82\xAC";  // the euro sign falls on every line end
  const std::vector<std::pair<const char*, std::u16string>> values = {
      {"empty", u""},
      {"blanks", u"  lead and trail  "},
      {"slashes", u"C:\\dir\\ and a trailing \\"},
      {"semis", u";;a;b;"},
      {"lf", u"one\ntwo\n"},
      {"cr", u"one\rtwo"},
      {"crlf", u"one\r\ntwo"},
      {"lfs", u"\n\n\nx"},
      {"one", u"\x01"},
      {"onehex", u"\x01" u"abc"},
      {"tab", u"\tx\t"},
      {"escapes", u"\\x41 \\101 \\n"},
      {"marker", u"[-- END --]"},
      {"plain200", std::u16string(200, u'q')},
      {"lfat77", std::u16string(77, u'q') + u"\n" + std::u16string(80, u'r')},
      {"slashat77", std::u16string(76, u'q') + u"\\;" + std::u16string(80, u'r')},
      {"surrogates", u"\U0001F600 and \U00010348"},
      {"eq", u"a = b = c"},
  };
  prefs = dvkPrefsCreate("Round", 7);
  for (const auto& [key, v] : values) ASSERT_EQ(dvkPrefsSetIstr(prefs, "Values", key, v.c_str()), 0) << key;
  ASSERT_EQ(dvkPrefsSetString(prefs, "Values", "utf8", longUtf8.c_str()), 0);
  ASSERT_EQ(dvkPrefsSetString(prefs, "Other", "k", "v"), 0);

  std::string first = dir.file("first.prefs"), second = dir.file("second.prefs"), third = dir.file("third.prefs");
  ASSERT_EQ(dvkPrefsWrite(prefs, first.c_str()), 0);
  DVKPrefs* back = nullptr;
  ASSERT_EQ(dvkPrefsLoad(&back, first.c_str(), nullptr, nullptr), 0);
  for (const auto& [key, v] : values) EXPECT_EQ(value(back, "Values", key), v) << key;
  char* utf8 = dvkPrefsGetString(back, "Values", "utf8");
  ichar* utf8Units = dvkPrefsGetIstr(back, "Values", "utf8");
  char* again = istrtoUTF8Alloc(utf8Units);
  EXPECT_EQ(std::string(again), longUtf8);
  free(utf8);
  free(utf8Units);
  free(again);
  EXPECT_EQ(dvkPrefsCountEntries(back, "Values"), static_cast<int32_t>(values.size()) + 1);

  // Writing back reverses the sections; twice gives the first file byte for byte.
  ASSERT_EQ(dvkPrefsWrite(back, second.c_str()), 0);
  DVKPrefs* back2 = nullptr;
  ASSERT_EQ(dvkPrefsLoad(&back2, second.c_str(), nullptr, nullptr), 0);
  ASSERT_EQ(dvkPrefsWrite(back2, third.c_str()), 0);
  EXPECT_NE(readFile(second), readFile(first));
  EXPECT_EQ(readFile(third), readFile(first));
  dvkPrefsFree(back);
  dvkPrefsFree(back2);

  // Long values are continued at 77 bytes; a line break of the value needs no backslash.
  std::string text = readFile(first);
  std::string q77(77, 'q');
  EXPECT_NE(text.find("plain200 =" + q77 + "\\\n" + q77 + "\\\n" + std::string(46, 'q') + ";\n"), std::string::npos);
  EXPECT_NE(text.find("lf =one\ntwo\n;\n"), std::string::npos);
  EXPECT_NE(text.find("onehex =\\x0001abc;"), std::string::npos);
}

TEST_F(PrefsTest, ReadsEscapesContinuationsAndLayout) {
  std::string text = kHead +
                     "ignored = outside;\n"
                     "[Esc]\n"
                     "  nl = a\\nb\\tc\\x0041\\101\\\\;  trailing words are ignored\n"
                     "joined =abc\\\n   def\\\r\n\r\nghi;\n"
                     "multi =line one\nline two;\n"
                     "  spaced key\t =  v ;\n"
                     "semi=x\\;y;\n"
                     "[-- END --]\n"
                     "[-- END --]\n"
                     "[Two]\r\n"
                     "k = 1;\r\n"
                     "[-- END --]";  // no line end after the last marker
  ASSERT_EQ(load(text), 0) << dvkErrorGetMessage();
  EXPECT_EQ(value(prefs, "Esc", "nl"), u" a\nb\tcAA\\");
  EXPECT_EQ(value(prefs, "Esc", "joined"), u"abc   defghi");
  EXPECT_EQ(value(prefs, "Esc", "multi"), u"line one\nline two");
  EXPECT_EQ(value(prefs, "Esc", "spaced key"), u"  v ");
  EXPECT_EQ(value(prefs, "Esc", "semi"), u"x;y");
  EXPECT_EQ(value(prefs, "Two", "k"), u" 1");
  EXPECT_EQ(dvkPrefsFindSection(prefs, "-- END --"), nullptr);
  EXPECT_EQ(value(prefs, "Esc", "ignored"), u"<absent>");
}

TEST_F(PrefsTest, DuplicateKeysAndFilterEntries) {
  ASSERT_EQ(load(kHead + "[S]\nName = 1;\nname = 2;\n[-- END --]\n[FILTER:]\nName = 1;\nname = 2;\nName = 1;\n[-- END --]\n"),
            0);
  EXPECT_EQ(dvkPrefsCountEntries(prefs, "S"), 1);
  EXPECT_EQ(value(prefs, "S", "NAME"), u" 2");
  EXPECT_EQ(dvkPrefsCountEntries(prefs, "FILTER:"), 3);
  DVKPrefsEntry* cursor = dvkPrefsFirstEntry(prefs, "FILTER:");
  std::vector<std::string> got;
  char key[32];
  ichar* v = nullptr;
  while (dvkPrefsNextEntry(&cursor, key, &v)) {
    char* v8 = istrtoUTF8Alloc(v);
    got.push_back(std::string(key) + "=" + v8);
    free(v8);
    free(v);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"Name= 1", "name= 2", "Name= 1"}));
  // The sections come newest first.
  DVKPrefsSection* section = dvkPrefsFirstSection(prefs);
  char name[60];
  std::vector<std::string> names;
  while (dvkPrefsNextSection(&section, name)) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"FILTER:", "S"}));
}

TEST_F(PrefsTest, IncludesAreReadFirstAndFoundBesideTheFile) {
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
  writeFile(dir.file("sub/inc.prefs"), "[S]\na = included;\nb = included;\n[-- END --]\n");
  writeFile(dir.file("base.prefs"), "[Base]\nx = 1;\n[-- END --]\n#include sub/inc.prefs\n");
  // Relative to the including file (not the working folder), with '\' separators, and by the
  // file name alone when the folder part does not exist.
  std::string text = kHead +
                     "#include sub\\inc.prefs\n"
                     "#include  nowhere/base.prefs   \n"
                     "[S]\nb = own;\n[-- END --]\n";
  ASSERT_EQ(load(text), 0) << dvkErrorGetMessage();
  EXPECT_EQ(value(prefs, "S", "a"), u" included");
  EXPECT_EQ(value(prefs, "S", "b"), u" own");  // the including file's entries win
  EXPECT_EQ(value(prefs, "Base", "x"), u" 1");

  // "#include" counts only at the start of a line.
  ASSERT_EQ(load(kHead + "[S]\na = see #include missing.prefs;\n[-- END --]\n"), 0);
  ASSERT_EQ(load(kHead + "  #include missing.prefs\n"), 0);

  // An absolute name is taken as given.
  ASSERT_EQ(load(kHead + "#include " + dir.file("sub/inc.prefs") + "\n"), 0);
  EXPECT_EQ(value(prefs, "S", "a"), u" included");
}

TEST_F(PrefsTest, BadIncludesFailTheLoad) {
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", dir.file("zero").c_str()), 0);
  writeFile(dir.file("self.prefs"), kHead + "#include self.prefs\n");
  writeFile(dir.file("a.prefs"), "x\n#include b.prefs\n");
  writeFile(dir.file("b.prefs"), "x\n#include a.prefs\n");
  // A chain deeper than the limit.
  for (int i = 0; i <= DVK_PREFS_MAX_INCLUDE_DEPTH + 2; i++)
    writeFile(dir.file("d" + std::to_string(i) + ".prefs"), "x\n#include d" + std::to_string(i + 1) + ".prefs\n");
  writeFile(dir.file("d" + std::to_string(DVK_PREFS_MAX_INCLUDE_DEPTH + 3) + ".prefs"), "end\n");
  // Fan-out: each file includes the next one many times (20 + 400 files).
  std::string fan2, fan3;
  for (int i = 0; i < 20; i++) fan2 += "#include f2.prefs\n";
  for (int i = 0; i < 20; i++) fan3 += "#include f3.prefs\n";
  writeFile(dir.file("f1.prefs"), "x\n" + fan2);
  writeFile(dir.file("f2.prefs"), "x\n" + fan3);
  writeFile(dir.file("f3.prefs"), "[S]\na=1;\n[-- END --]\n");

  struct Case {
    std::string include;
    const char* reason;
  } cases[] = {
      {"missing.prefs", "No such file or directory"},
      {"folder", "not a regular file"},
      {"fifo", "not a regular file"},
      {"zero", "not a regular file"},
      {"self.prefs", "includes itself"},
      {"a.prefs", "includes itself"},
      {"d0.prefs", "nested too deeply"},
      {"f1.prefs", "too many include files"},
      {std::string(600, 'n'), "file name too long"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(load(kHead + "#include " + c.include + "\n[S]\na=1;\n[-- END --]\n"), 5) << c.include;
    EXPECT_EQ(prefs, nullptr);
    std::string message = dvkErrorGetMessage();
    EXPECT_NE(message.find("Cannot open include file '"), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << c.include << ": " << message;
  }
  // A chain within the limit is fine.
  ASSERT_EQ(load(kHead + "#include d" + std::to_string(5) + ".prefs\n"), 0) << dvkErrorGetMessage();
}

TEST_F(PrefsTest, MalformedFilesGiveTheirCodes) {
  std::string longKey(100, 'k');
  std::string longName(70, 'n');
  struct Case {
    std::string text;
    int code;
  } cases[] = {
      {"", 14},
      {"DRAVIK PREFS", 14},
      {"DRAVIK PREFS\nOWNER:x\n", 14},
      {"DRAVIK PREFS\nVERSION:3\n", 14},
      {"DRAVIK PREFS\nOWNER:x\nVERSION:three\n", 14},
      {"DRAVIK PREFS\nOWNER:x\nVERSION:99999999999\n", 14},
      {"\nDRAVIK PREFS\nOWNER:x\nVERSION:1\n", 14},
      {"DRAVIKPREFS\nOWNER:x\nVERSION:1\n", 14},
      {kHead, 0},
      {kHead + "[S]\nnovalue\n[-- END --]\n", 12},
      {kHead + "[S]\na = 1;\n", 12},                       // section not closed
      {kHead + "[S]\n", 12},
      {kHead + "[S]\na = 1;\n[T]\nb = 2;\n[-- END --]\n", 12},  // next header inside a section
      {kHead + "[S]\nkey\n= 1;\n[-- END --]\n", 12},        // a key across lines
      {kHead + "[S]\na = 1", 0},                          // a value to the end ends the text
      {kHead + "[S]\na = 1\\", 0},
      {kHead + "[S]\n" + longKey + " = 1;\n[-- END --]\n", 0},
      {kHead + "[" + longName + "]\na = 1;\n[-- END --]\n", 0},  // not a header: nothing read
      {kHead + "[S]\na = " + std::string(200000, 'v') + ";\n[-- END --]\n", 0},
      {kHead + std::string(100000, '[') + "\n", 0},
      {kHead + "[S\n", 0},
      {kHead + "[S]\n" + std::string(1, '\x01') + std::string("\xFF\xFE=\x80;\n[-- END --]\n"), 0},
      {kHead + "#include", 5},
      {kHead + "#include\n", 5},
  };
  for (const Case& c : cases) {
    int rc = load(c.text);
    EXPECT_EQ(rc, c.code) << c.text.substr(0, 120);
    if (rc) {
      EXPECT_EQ(prefs, nullptr);
    }
  }
  ASSERT_EQ(load(kHead + "[S]\na = 1", "m.prefs"), 0);
  EXPECT_EQ(value(prefs, "S", "a"), u" 1");
  ASSERT_EQ(load(kHead + "[S]\n" + longKey + " = 1;\n[-- END --]\n"), 0);
  EXPECT_EQ(strlen(prefs->sections->entries->key), 31u);
  EXPECT_EQ(value(prefs, "S", longKey.c_str()), u" 1");  // looked up by the same cut
  ASSERT_EQ(load(kHead + "[" + std::string(60, 'n') + "]\na = 1;\n[-- END --]\n"), 0);
  EXPECT_EQ(strlen(prefs->sections->name), 59u);
  EXPECT_EQ(load(kHead + "[" + longName + "]\na = 1;\n[-- END --]\n"), 0);
  EXPECT_EQ(prefs->sections, nullptr);

  ASSERT_EQ(load("DRAVIK PREFS\nOWNER:x\n[S]\na = 1;\n[-- END --]\n"), 14);
  EXPECT_STREQ(dvkErrorGetMessage(), ("'" + dir.file("main.prefs") + "'").c_str());
  ASSERT_EQ(load(kHead + "[S]\nnovalue\n[-- END --]\n"), 12);
  EXPECT_STREQ(dvkErrorGetMessage(), "Missing '=' in config");
}

TEST_F(PrefsTest, FailuresAndTheCallersRecord) {
  // A wrong header leaves a record passed in as it is.
  DVKPrefs* mine = dvkPrefsCreate("Mine", 1);
  dvkPrefsSetString(mine, "Keep", "k", "v");
  DVKPrefs* pointer = mine;
  writeFile(dir.file("bad.prefs"), "not prefs");
  EXPECT_EQ(dvkPrefsLoad(&pointer, dir.file("bad.prefs").c_str(), nullptr, nullptr), 14);
  EXPECT_EQ(pointer, mine);
  // A good file adds to it; the owner and version of the record stay.
  writeFile(dir.file("good.prefs"), "DRAVIK PREFS\nOWNER:Other\nVERSION:9\n[S]\na=1;\n[-- END --]\n");
  char owner[50];
  int32_t version = 0;
  ASSERT_EQ(dvkPrefsLoad(&pointer, dir.file("good.prefs").c_str(), owner, &version), 0);
  EXPECT_STREQ(owner, "Other");
  EXPECT_EQ(version, 9);
  EXPECT_STREQ(mine->owner, "Mine");
  EXPECT_EQ(value(mine, "Keep", "k"), u"v");
  EXPECT_EQ(value(mine, "S", "a"), u"1");
  // A parse failure clears the caller's pointer but leaves the record to its owner.
  writeFile(dir.file("broken.prefs"), kHead + "[S]\nbroken\n");
  EXPECT_EQ(dvkPrefsLoad(&pointer, dir.file("broken.prefs").c_str(), nullptr, nullptr), 12);
  EXPECT_EQ(pointer, nullptr);
  dvkPrefsFree(mine);

  // Files that cannot be read.
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  for (std::string path : {dir.file("missing.prefs"), dir.path, dir.file("fifo"), std::string("/dev/null"), std::string("")}) {
    DVKPrefs* p = nullptr;
    EXPECT_EQ(dvkPrefsLoad(&p, path.c_str(), nullptr, nullptr), 5) << path;
    EXPECT_EQ(p, nullptr);
    EXPECT_NE(std::string(dvkErrorGetMessage()).find("Cannot read prefs file '" + path + "'"), std::string::npos)
        << dvkErrorGetMessage();
  }
  EXPECT_EQ(dvkPrefsLoad(nullptr, "x", nullptr, nullptr), 24);
  EXPECT_EQ(dvkPrefsLoad(&prefs, nullptr, nullptr, nullptr), 24);

  // Writing where no file can be created.
  DVKPrefs* w = dvkPrefsCreate("W", 1);
  EXPECT_EQ(dvkPrefsWrite(w, dir.file("no/such/folder/x.prefs").c_str()), 5);
  EXPECT_EQ(dvkPrefsWrite(nullptr, dir.file("x.prefs").c_str()), 24);
  EXPECT_EQ(dvkPrefsWrite(w, nullptr), 24);
  if (access("/dev/full", W_OK) == 0) {
    dvkPrefsSetString(w, "S", "big", std::string(10000, 'x').c_str());
    EXPECT_EQ(dvkPrefsWrite(w, "/dev/full"), 22);
  }
  dvkPrefsFree(w);
}

TEST_F(PrefsTest, OutOfMemoryAnywhereInALoadIsReported) {
  writeFile(dir.file("inc.prefs"), "[I]\ni = 1;\n[-- END --]\n");
  writeFile(dir.file("main.prefs"), kHead + "#include inc.prefs\n[S]\na = 1;\nb = 2;\n[-- END --]\n[T]\nc = x;\n[-- END --]\n");
  int failures = 0;
  for (int n = 1; n < 200; n++) {
    DVKPrefs* p = nullptr;
    dvkErrorClear();
    dvkMallocFailAfter(n);
    int rc = dvkPrefsLoad(&p, dir.file("main.prefs").c_str(), nullptr, nullptr);
    dvkMallocFailAfter(0);
    if (rc == 0) {
      EXPECT_EQ(value(p, "T", "c"), u" x");
      dvkPrefsFree(p);
      break;
    }
    failures++;
    EXPECT_EQ(rc, 4) << n;
    EXPECT_EQ(p, nullptr);
  }
  EXPECT_GT(failures, 5);
}

TEST_F(PrefsTest, GettersAndSetters) {
  prefs = dvkPrefsCreate("G", 1);
  struct BoolCase {
    const char* text;
    int32_t expected;
  } bools[] = {{" 0", 0}, {"TRUE", 1}, {"true", 1}, {"yes", 0}, {"\t 12abc", 12}, {"", 0}, {" true", 1}, {"truex", 0}};
  for (const BoolCase& c : bools) {
    dvkPrefsSetString(prefs, "B", "v", c.text);
    EXPECT_EQ(dvkPrefsGetBool(prefs, "B", "v"), c.expected) << c.text;
  }
  EXPECT_EQ(dvkPrefsGetBool(prefs, "B", "absent"), 0);
  EXPECT_EQ(dvkPrefsGetBoolDef(prefs, "B", "absent", 7), 7);
  dvkPrefsSetString(prefs, "B", "v", "TRUE");
  EXPECT_EQ(dvkPrefsGetBoolDef(prefs, "B", "v", 0), 1);

  struct IntCase {
    const char* text;
    int32_t expected;
  } ints[] = {{"0x10", 16}, {"010", 8}, {" 42", 42}, {"-5", -5}, {"abc", 0}, {"", 0}, {"99999999999", INT32_MAX}};
  for (const IntCase& c : ints) {
    dvkPrefsSetString(prefs, "I", "v", c.text);
    EXPECT_EQ(dvkPrefsGetInt(prefs, "I", "v"), c.expected) << c.text;
  }
  ASSERT_EQ(dvkPrefsSetInt(prefs, "I", "n", -123), 0);
  EXPECT_EQ(value(prefs, "I", "n"), u"-123");
  ASSERT_EQ(dvkPrefsSetBool(prefs, "I", "b", 5), 0);
  EXPECT_EQ(value(prefs, "I", "b"), u"true");
  ASSERT_EQ(dvkPrefsSetBool(prefs, "I", "b", 0), 0);
  EXPECT_EQ(value(prefs, "I", "b"), u"false");

  dvkPrefsSetString(prefs, "P", "Path", " \t C:\\Program Files\\x/y");
  char* path = dvkPrefsGetPath(prefs, "P");
  EXPECT_STREQ(path, "C:/Program Files/x/y");
  free(path);
  EXPECT_EQ(dvkPrefsGetPath(prefs, "none"), nullptr);
  char* s = dvkPrefsGetString(prefs, "P", "path");
  EXPECT_STREQ(s, " \t C:\\Program Files\\x/y");
  free(s);

  EXPECT_EQ(dvkPrefsHasLimits(prefs), 0);
  EXPECT_EQ(dvkPrefsHasOverrideOpenAction(prefs), 0);
  dvkPrefsSetValue(prefs, "LIMITS", nullptr, nullptr);  // a section alone
  EXPECT_EQ(dvkPrefsHasLimits(prefs), 1);
  EXPECT_EQ(dvkPrefsCountEntries(prefs, "LIMITS"), 0);
  dvkPrefsSetString(prefs, "PREFS", "override open action", "1");
  EXPECT_EQ(dvkPrefsHasOverrideOpenAction(prefs), 1);

  // NULL keys and values store nothing; NULL records and sections are refused.
  EXPECT_EQ(dvkPrefsSetString(prefs, "N", nullptr, "x"), 0);
  EXPECT_EQ(dvkPrefsSetIstr(prefs, "N", "k", nullptr), 0);
  EXPECT_EQ(dvkPrefsFindSection(prefs, "N"), nullptr);
  EXPECT_EQ(dvkPrefsSetString(nullptr, "N", "k", "x"), 24);
  EXPECT_EQ(dvkPrefsSetString(prefs, nullptr, "k", "x"), 24);
  EXPECT_EQ(dvkPrefsGetValue(nullptr, "N", "k"), nullptr);
  EXPECT_EQ(dvkPrefsGetIstr(prefs, nullptr, "k"), nullptr);
  EXPECT_EQ(dvkPrefsCountEntries(nullptr, "N"), 0);
  EXPECT_EQ(dvkPrefsNextSection(nullptr, nullptr), 0);
  EXPECT_EQ(dvkPrefsFirstEntry(prefs, "none"), nullptr);

  // Removing entries keeps the list and its tail sound.
  DVKPrefsSection* section = dvkPrefsFindSection(prefs, "I");
  while (section->entries) dvkPrefsRemoveEntry(section, section->entries);
  ASSERT_EQ(dvkPrefsSetString(prefs, "I", "again", "1"), 0);
  ASSERT_EQ(dvkPrefsSetString(prefs, "I", "more", "2"), 0);
  EXPECT_EQ(dvkPrefsCountEntries(prefs, "I"), 2);

  dvkMallocFailAfter(1);
  EXPECT_EQ(dvkPrefsCreate("x", 1), nullptr);
  dvkMallocFailAfter(1);
  EXPECT_EQ(dvkPrefsSetString(prefs, "New", "k", "v"), 4);
  dvkMallocFailAfter(0);
  dvkPrefsFree(nullptr);
}

TEST_F(PrefsTest, ScrambledFilesNeedTheConfiguredKey) {
  prefs = dvkPrefsCreate("Secret", 2);
  dvkPrefsSetString(prefs, "Account", "Key", "s3cr3t-token");
  std::string path = dir.file("secret.prefs");
  EXPECT_EQ(dvkPrefsWriteScrambled(prefs, path.c_str()), 14);  // no key: nothing is written
  EXPECT_FALSE(std::ifstream(path).good());

  uint8_t key[32];
  for (int i = 0; i < 32; i++) key[i] = static_cast<uint8_t>(i * 7 + 1);
  EXPECT_EQ(dvkScrambleSetKey(key, 16), 24);
  ASSERT_EQ(dvkScrambleSetKey(key, sizeof(key)), 0);
  ASSERT_EQ(dvkPrefsWriteScrambled(prefs, path.c_str()), 0);
  std::string bytes = readFile(path);
  EXPECT_EQ(bytes.rfind(DVK_PREFS_SCRAMBLE_MARKER, 0), 0u);
  EXPECT_EQ(bytes.find("s3cr3t"), std::string::npos);

  DVKPrefs* back = nullptr;
  ASSERT_EQ(dvkPrefsLoad(&back, path.c_str(), nullptr, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(value(back, "Account", "Key"), u"s3cr3t-token");
  dvkPrefsFree(back);
  back = nullptr;

  // A changed byte, a cut file, another key, or no key: the file is not read.
  std::string tampered = bytes;
  tampered[tampered.size() / 2] ^= 1;
  writeFile(dir.file("tampered.prefs"), tampered);
  EXPECT_EQ(dvkPrefsLoad(&back, dir.file("tampered.prefs").c_str(), nullptr, nullptr), 5);
  writeFile(dir.file("cut.prefs"), bytes.substr(0, 30));
  EXPECT_EQ(dvkPrefsLoad(&back, dir.file("cut.prefs").c_str(), nullptr, nullptr), 5);
  key[0] ^= 0xFF;
  ASSERT_EQ(dvkScrambleSetKey(key, sizeof(key)), 0);
  EXPECT_EQ(dvkPrefsLoad(&back, path.c_str(), nullptr, nullptr), 5);
  dvkScrambleSetKey(nullptr, 0);
  EXPECT_EQ(dvkPrefsLoad(&back, path.c_str(), nullptr, nullptr), 5);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("no key"), std::string::npos) << dvkErrorGetMessage();
  EXPECT_EQ(back, nullptr);

  // Plain text passes through unchanged.
  char plain[] = "DRAVIK PREFS";
  int64_t n = 12;
  EXPECT_EQ(dvkUnscrambleText(plain, &n), 0);
  EXPECT_EQ(n, 12);
  EXPECT_STREQ(plain, "DRAVIK PREFS");
}

TEST_F(PrefsTest, LineAndSectionHelpers) {
  const char* text = "first\r\n\r\n\tsecond\nthird";
  const char* state = text;
  char line[8];
  EXPECT_EQ(dvkPrefsNextLine(line, sizeof(line), &state), 5);
  EXPECT_STREQ(line, "first");
  EXPECT_EQ(dvkPrefsNextLine(line, sizeof(line), &state), 6);
  EXPECT_STREQ(line, "second");
  char tiny[3];
  EXPECT_EQ(dvkPrefsNextLine(tiny, sizeof(tiny), &state), 2);  // cut to the buffer
  EXPECT_STREQ(tiny, "th");
  EXPECT_EQ(*state, 0);
  EXPECT_EQ(dvkPrefsNextLine(line, sizeof(line), &state), 0);
  EXPECT_EQ(dvkPrefsNextLine(line, sizeof(line), nullptr), 0);

  char name[60];
  EXPECT_EQ(dvkPrefsSectionName(name, "[Sec] trailing"), 1);
  EXPECT_STREQ(name, "Sec");
  EXPECT_EQ(dvkPrefsSectionName(name, ("[" + std::string(60, 'x') + "]").c_str()), 1);
  EXPECT_EQ(dvkPrefsSectionName(name, ("[" + std::string(61, 'x') + "]").c_str()), 0);
  EXPECT_EQ(dvkPrefsSectionName(name, " [S]"), 0);
  EXPECT_EQ(dvkPrefsSectionName(name, "[S"), 0);
  EXPECT_EQ(dvkPrefsSectionName(name, nullptr), 0);

  char owner[50];
  int32_t version = 0;
  EXPECT_EQ(dvkPrefsCheckHeader("DRAVIK PREFS x VERSION:-4 OWNER:Some One^rest", owner, &version), 1);
  EXPECT_STREQ(owner, "Some One");
  EXPECT_EQ(version, -4);
  std::string longOwner = "DRAVIK PREFS\nVERSION:1\nOWNER:" + std::string(80, 'o') + "\n";
  EXPECT_EQ(dvkPrefsCheckHeader(longOwner.c_str(), owner, nullptr), 1);
  EXPECT_EQ(strlen(owner), 49u);
  EXPECT_EQ(dvkPrefsCheckHeader(nullptr, owner, &version), 0);

  char found[16];
  writeFile(dir.file("x.prefs"), "");
  EXPECT_EQ(dvkPrefsFindInclude(found, sizeof(found), dir.file("main.prefs").c_str(), "x.prefs"), 5);  // too long
  char big[4096];
  EXPECT_EQ(dvkPrefsFindInclude(big, sizeof(big), dir.file("main.prefs").c_str(), "x.prefs"), 0);
  EXPECT_EQ(std::string(big), dir.file("x.prefs"));
  EXPECT_EQ(dvkPrefsFindInclude(big, sizeof(big), nullptr, "x.prefs"), 5);
  EXPECT_STREQ(big, "");
}
