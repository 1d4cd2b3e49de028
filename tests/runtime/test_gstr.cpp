/*
 * Loads message tables from small text files and looks texts up in them, directly and through
 * dvkErrorCodeText. A line holds a text, a tab and its translation. Apart from the shipped English
 * table, which is searched directly, loaded tables go into the context's messages field, where
 * zpGStrGet finds them; a text without an entry comes back unchanged.
 */
#include <gtest/gtest.h>
#include <string>
#include "runtime/diag.h"
#include "runtime/global.h"
#include "runtime/gstr.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {
// A message table of the text in the folder; its path.
std::string messageFile(const TempDir& dir, const std::string& name, const std::string& text) {
  std::string path = dir.file(name);
  writeFile(path, text);
  return path;
}
}  // namespace

TEST(MessageTable, LooksUpIgnoringCaseAndDecodesEscapes) {
  ScopedGlobal g;
  TempDir dir;
  // The literal is split after \x96 because a hex escape takes in every hex digit that follows,
  // and the "ff" of the word would become part of it.
  std::string path = messageFile(dir, "gstr-DE.txt",
                               "Open failed\t\xC3\x96" "ffnen fehlgeschlagen\n"
                               "Out of memory\tZu wenig Speicher\n"
                               "Two\\nlines\tZwei\\nZeilen\\tund\\\\mehr\\q\n"
                               "Joined \\\nline\tVerbunden\n");
  ZPGStr* table = zpGStrInit(path.c_str());
  ASSERT_NE(table, nullptr);
  // The file has five line breaks but four entries: a backslash right before a line break
  // continues the entry on the next line.
  EXPECT_EQ(table->total, 4);
  g.global->messages = table;
  EXPECT_STREQ(zpGStrGet(nullptr, 0, "out of MEMORY"), "Zu wenig Speicher");
  EXPECT_STREQ(zpGStrGet(nullptr, 0, "Read failed"), "Read failed");
  // The key is matched in its escaped form, with backslash and n as two characters, while the
  // translation comes back decoded. An unknown escape such as \q just loses its backslash.
  EXPECT_STREQ(zpGStrGet(nullptr, 0, "Two\\nlines"), "Zwei\nZeilen\tund\\mehrq");
  EXPECT_STREQ(zpGStrGet(nullptr, 0, "Joined \\\nline"), "Verbunden");
  // Translated code texts follow the table; untranslated ones do not.
  EXPECT_STREQ(dvkErrorCodeText(4), "Zu wenig Speicher");
  EXPECT_STREQ(dvkErrorCodeText(31), "Cancel");
}

TEST(MessageTable, CrLfFilesMatchOnlyTheFirstEntry) {
  ScopedGlobal g;
  TempDir dir;
  std::string path = messageFile(dir, "gstr-FR.txt", "Open failed\tEchec\r\nRead failed\tLecture\r\n");
  g.global->messages = zpGStrInit(path.c_str());
  ASSERT_NE(g.global->messages, nullptr);
  EXPECT_STREQ(zpGStrGet(nullptr, 0, "Open failed"), "Echec");
  EXPECT_STREQ(zpGStrGet(nullptr, 0, "Read failed"), "Read failed");
  // The line feed of the first line stays at the front of the second key, so that entry is found
  // only with it.
  EXPECT_STREQ(zpGStrGet(nullptr, 0, "\nRead failed"), "Lecture");
}

TEST(MessageTable, LinesWithoutTabNeverMatch) {
  ScopedGlobal g;
  TempDir dir;
  std::string path = messageFile(dir, "gstr-XX.txt", "no tab here\nCancel\tAbbruch");
  g.global->messages = zpGStrInit(path.c_str());
  ASSERT_NE(g.global->messages, nullptr);
  EXPECT_STREQ(zpGStrGet(nullptr, 0, "no tab here"), "no tab here");
  EXPECT_STREQ(zpGStrGet(nullptr, 0, ""), "");
  // This entry follows the line without a tab and ends without a line break, and it is still
  // found.
  EXPECT_STREQ(zpGStrGet(nullptr, 0, "cancel"), "Abbruch");
}

TEST(MessageTable, MissingOrEmptyFiles) {
  ScopedGlobal g;
  TempDir dir;
  EXPECT_EQ(zpGStrInit(nullptr), nullptr);
  std::string missing = dir.file("gstr-QQ.txt");
  EXPECT_EQ(zpGStrInit(missing.c_str()), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 5);
  // rfind with position 0 can match only at the start, so this is a prefix test that lets more
  // text follow the file name.
  EXPECT_EQ(std::string(dvkErrorGetMessage()).rfind("Cannot load '" + missing + "'", 0), 0u);
  std::string empty = messageFile(dir, "gstr-EE.txt", "");
  EXPECT_EQ(zpGStrInit(empty.c_str()), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 5);
  // Without a table every text stands for itself.
  EXPECT_STREQ(zpGStrGet(nullptr, 0, "Out of memory"), "Out of memory");
  EXPECT_STREQ(dvkErrorCodeText(4), "Out of memory");
}

TEST(MessageTable, EnglishTableShipsWithTheProgram) {
  ScopedGlobal g;
  ZPGStr* table = zpGStrInit((taveloSourceDataDir() + "/lang/gstr-EN.txt").c_str());
  ASSERT_NE(table, nullptr);
  EXPECT_GT(table->total, 30);
  EXPECT_STREQ(zpGStrFind(table, "Out of memory"), "Out of memory");
  // This table was never put into the context, so the test frees it itself.
  zpGStrFree(table);
}
