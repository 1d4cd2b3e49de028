// The zip writer judged by Info-ZIP's unzip and by its own bytes: fixtures come back byte for byte,
// headers carry the real sizes and local DOS times, the Unix host is declared, names are kept
// whole, and an archive that would need ZIP64 or whose source fails is refused without touching
// the target.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "export/dvkzipwriter.h"
#include "tool_testutil.h"

namespace {

// Bytes pass through uint8_t first because plain char may be signed, and a byte of 0x80 or more
// would otherwise smear ones over the upper bits. There is no bounds check, so the caller keeps at
// + 1 inside the string.
uint32_t le16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8;
}
// Low half first, as zip stores its numbers: the bytes 50 4B 05 06 read as 0x06054B50.
uint32_t le32(const std::string& b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

// One central directory record. localFlags alone is read from the entry's local header, so that a
// test can compare it with flags.
struct Entry {
  std::string name;
  uint32_t madeBy, flags, method, time, date, crc, compressed, size, offset, localFlags;
};

// The central directory as the end record points to it, with each entry's local header flags.
std::vector<Entry> centralEntries(const std::string& zip, uint32_t* count = nullptr) {
  std::vector<Entry> out;
  // Too short for an end record: the list comes back empty and count is not written.
  if (zip.size() < 22) return out;
  // The end record is 22 bytes when the archive has no comment, so it is looked for at exactly
  // that distance from the end.
  const size_t end = zip.size() - 22;
  EXPECT_EQ(le32(zip, end), 0x06054B50u);
  const uint32_t n = le16(zip, end + 10);
  if (count) *count = n;
  size_t at = le32(zip, end + 16);
  // 46 bytes is the fixed part of a central record. A directory that runs out early ends the loop
  // with fewer entries than count announces.
  for (uint32_t i = 0; i < n && at + 46 <= zip.size(); i++) {
    EXPECT_EQ(le32(zip, at), 0x02014B50u);
    Entry e{};
    e.madeBy = le16(zip, at + 4);
    e.flags = le16(zip, at + 8);
    e.method = le16(zip, at + 10);
    e.time = le16(zip, at + 12);
    e.date = le16(zip, at + 14);
    e.crc = le32(zip, at + 16);
    e.compressed = le32(zip, at + 20);
    e.size = le32(zip, at + 24);
    const uint32_t nameLength = le16(zip, at + 28);
    e.offset = le32(zip, at + 42);
    e.name = zip.substr(at + 46, nameLength);
    e.localFlags = le16(zip, e.offset + 6);
    // The local header must repeat the CRC and both sizes of the central record, here at offsets
    // 14, 18 and 22.
    EXPECT_EQ(le32(zip, e.offset + 14), e.crc) << e.name;
    EXPECT_EQ(le32(zip, e.offset + 18), e.compressed) << e.name;
    EXPECT_EQ(le32(zip, e.offset + 22), e.size) << e.name;
    // Name, extra field and comment follow the fixed part, and all three lengths count towards the
    // next record: a.txt with neither of the others takes 46 + 5 = 51 bytes.
    at += 46 + nameLength + le16(zip, at + 30) + le16(zip, at + 32);
    out.push_back(e);
  }
  return out;
}

class ZipWriter : public ::testing::Test {
 protected:
  ScopedGlobal global;
  TempDir dir;
};

TEST_F(ZipWriter, FixturesComeBackByteForByte) {
  if (!have("unzip") || !have("zipinfo")) GTEST_SKIP() << "unzip missing";
  const std::string in = dir.file("in");
  ASSERT_EQ(mkdir(in.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((in + "/sub folder").c_str(), 0755), 0);
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string noise(200000, '\0'), large;
  for (char& c : noise) c = static_cast<char>(random());
  for (int line = 0; large.size() < 10u * 1024 * 1024; line++)
    large += "line " + std::to_string(line) + " of a large text, " + std::to_string(random()) + "\n";
  // Six files, one of them in a subfolder; the count of 6 expected below therefore leaves no room
  // for an entry for the folder itself. The upper-case GZ checks that the extension is recognised
  // whatever its case.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"empty", ""},
      {"noise.bin", noise},
      {"large.txt", large},
      {"sub folder/name with spaces.txt", "spaces\n"},
      {"sub folder/grüße \xe6\x97\xa5\xe6\x9c\xac.txt", "UTF-8 name\n"},
      {"packed.GZ", noise.substr(0, 5000)},
  };
  for (const auto& [name, bytes] : files) writeFile(in + "/" + name, bytes);
  const std::string zip = dir.file("out.zip");
  ToolRun made = tvtool("zip " + q(zip) + " " + q(in));
  ASSERT_EQ(made.status, 0) << made.out;
  EXPECT_NE(made.out.find("entries: 6"), std::string::npos) << made.out;
  ToolRun test = run("unzip -t " + q(zip));
  EXPECT_EQ(test.status, 0) << test.out;
  EXPECT_NE(test.out.find("No errors detected"), std::string::npos) << test.out;
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    ToolRun back = runStdout("unzip -p " + q(zip) + " " + q(name));
    EXPECT_EQ(back.status, 0);
    // Compared inside EXPECT_TRUE so that a mismatch prints two sizes and not megabytes of
    // content.
    EXPECT_TRUE(back.out == bytes) << back.out.size() << " bytes back of " << bytes.size();
  }
  const std::string bytes = readFile(zip);
  // The noise hardly shrinks, so it is allowed its full 200000 bytes; the text of about 10.5
  // million bytes must then fit in roughly 3.5 million.
  EXPECT_LT(bytes.size(), noise.size() + large.size() / 3) << "the large text is deflated";
  for (const Entry& e : centralEntries(bytes)) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.madeBy >> 8, 3u) << "the Unix host is declared";
    // Bit 0x800 marks a UTF-8 name. Only the name with these bytes goes beyond ASCII, so the bit
    // must be set there and clear on the others.
    const bool utf8 = e.name.find("\xe6\x97\xa5") != std::string::npos;
    EXPECT_EQ((e.flags & 0x800) != 0, utf8);
    EXPECT_EQ(e.localFlags, e.flags) << "the local header was patched to the central one";
    EXPECT_EQ(e.flags & 8, 0u) << "no data descriptor";
    if (e.name == "packed.GZ" || e.name == "empty") {
      // A compressed format is stored; an empty file gives CRC 0 and size 0.
      if (e.name == "packed.GZ") {
        EXPECT_EQ(e.method, 0u);
      } else {
        EXPECT_EQ(e.crc, 0u);
        EXPECT_EQ(e.size, 0u);
      }
    } else {
      EXPECT_EQ(e.method, 8u);
      // With the UTF-8 bit masked out, just bit 1 remains, which for deflate declares maximum
      // compression.
      EXPECT_EQ(e.flags & ~0x800u, 2u);
    }
  }
  // --store stores every entry with flags 0.
  const std::string stored = dir.file("stored.zip");
  ASSERT_EQ(tvtool("zip " + q(stored) + " " + q(in) + " --store").status, 0);
  for (const Entry& e : centralEntries(readFile(stored))) {
    EXPECT_EQ(e.method, 0u) << e.name;
    EXPECT_EQ(e.flags & ~0x800u, 0u) << e.name;
    EXPECT_EQ(e.compressed, e.size) << e.name;
  }
  EXPECT_EQ(run("unzip -t " + q(stored)).status, 0);
  // An archive written into the folder it packs is never packed into itself.
  const std::string inside = in + "/self.zip";
  // On the second pass self.zip already lies in the folder from the first, and the count must
  // still be 6.
  for (int pass = 0; pass < 2; pass++) {
    ToolRun again = tvtool("zip " + q(inside) + " " + q(in));
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_NE(again.out.find("entries: 6"), std::string::npos) << again.out;
  }
}

TEST_F(ZipWriter, TimesAreLocalDosTimes) {
  // POSIX zone strings count westward, so the minus sign means 5:30 east of UTC.
  ScopedEnv tz("TZ", "IST-5:30");
  tzset();
  const std::string source = dir.file("dated.txt");
  writeFile(source, "dated\n");
  // 1 March 2024 10:20:31 UTC is 15:50:31 in a zone 5:30 east.
  struct tm utc{};
  // struct tm counts years from 1900 and months from 0: 124 is 2024 and 2 is March.
  utc.tm_year = 124;
  utc.tm_mon = 2;
  utc.tm_mday = 1;
  utc.tm_hour = 10;
  utc.tm_min = 20;
  utc.tm_sec = 31;
  // timegm reads the fields as UTC; mktime would apply the zone set above and shift the moment.
  const time_t moment = timegm(&utc);
  struct utimbuf times{moment, moment};
  ASSERT_EQ(utime(source.c_str(), &times), 0);
  DVKZip* zip = dvkZipCreate(dir.file("dated.zip").c_str());
  ASSERT_NE(zip, nullptr);
  ASSERT_EQ(dvkZipAdd(zip, "dir\\dated.txt", source.c_str(), DVK_ZIP_DEFLATED), 0u);
  ASSERT_EQ(dvkZipClose(zip), 0u);
  const std::vector<Entry> entries = centralEntries(readFile(dir.file("dated.zip")));
  tzset();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "dir/dated.txt") << "backslashes become slashes";
  // DOS years start at 1980, so 2024 is stored as 44, above four bits of month and five of day.
  EXPECT_EQ(entries[0].date, (44u << 9) | (3u << 5) | 1u);
  // DOS time keeps seconds in steps of two: 31 becomes 15, which reads back as 15:50:30.
  EXPECT_EQ(entries[0].time, (15u << 11) | (50u << 5) | 15u);
}

TEST_F(ZipWriter, LongNamesAreKeptWhole) {
  const std::string source = dir.file("a.txt");
  writeFile(source, "a\n");
  std::string name;
  while (name.size() < 1500) name += "folder/";
  name += "file.txt";
  DVKZip* zip = dvkZipCreate(dir.file("long.zip").c_str());
  ASSERT_NE(zip, nullptr);
  ASSERT_EQ(dvkZipAdd(zip, name.c_str(), source.c_str(), DVK_ZIP_DEFLATED), 0u);
  // The name length field has 16 bits and ends at 65535; 70000 would wrap to 4464.
  EXPECT_EQ(dvkZipAdd(zip, std::string(70000, 'x').c_str(), source.c_str(), DVK_ZIP_DEFLATED), uint32_t{DVK_ZIP_ERR_ARGS})
      << "a name the format cannot hold is refused, not cut";
  EXPECT_EQ(dvkZipAdd(zip, "", source.c_str(), DVK_ZIP_DEFLATED), uint32_t{DVK_ZIP_ERR_ARGS});
  // The two refused names must not spoil the archive: it still closes and holds the one good
  // entry.
  ASSERT_EQ(dvkZipClose(zip), 0u);
  const std::vector<Entry> entries = centralEntries(readFile(dir.file("long.zip")));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, name);
  if (have("unzip")) {
    ToolRun back = runStdout("unzip -p " + q(dir.file("long.zip")) + " " + q(name));
    EXPECT_EQ(back.out, "a\n");
  }
}

TEST_F(ZipWriter, FailuresLeaveTheTargetAndTheEntriesBefore) {
  const std::string source = dir.file("a.txt"), target = dir.file("book.zip");
  writeFile(source, "a\n");
  writeFile(target, "the old book");
  DVKZip* zip = dvkZipCreate(target.c_str());
  ASSERT_NE(zip, nullptr);
  ASSERT_EQ(dvkZipAdd(zip, "a.txt", source.c_str(), DVK_ZIP_DEFLATED), 0u);
  EXPECT_EQ(dvkZipAdd(zip, "missing.txt", dir.file("missing.txt").c_str(), DVK_ZIP_DEFLATED), uint32_t{DVK_ZIP_ERR_OPEN});
  EXPECT_EQ(readFile(target), "the old book") << "the target changes only when the archive is closed";
  // The failed add is not fatal to the handle, which still closes with the entry added before it.
  ASSERT_EQ(dvkZipClose(zip), 0u);
  const std::vector<Entry> entries = centralEntries(readFile(target));
  ASSERT_EQ(entries.size(), 1u) << "a source that cannot be opened leaves no entry";
  EXPECT_EQ(entries[0].name, "a.txt");
  // A discarded archive leaves the target as it was and no file beside it.
  writeFile(target, "the old book");
  zip = dvkZipCreate(target.c_str());
  ASSERT_NE(zip, nullptr);
  ASSERT_EQ(dvkZipAdd(zip, "a.txt", source.c_str(), DVK_ZIP_DEFLATED), 0u);
  // Discard takes the place of close here and ends the use of the handle.
  dvkZipDiscard(zip);
  EXPECT_EQ(readFile(target), "the old book");
  ToolRun left = runStdout("ls " + q(dir.path));
  EXPECT_EQ(left.out.find(".part"), std::string::npos) << left.out;
  // The archive cannot be created in a folder that is not there.
  EXPECT_EQ(dvkZipCreate(dir.file("no/such/book.zip").c_str()), nullptr);
}

TEST_F(ZipWriter, AnArchiveThatNeedsZip64IsRefused) {
  const std::string source = dir.file("empty");
  writeFile(source, "");
  DVKZip* zip = dvkZipCreate(dir.file("many.zip").c_str());
  ASSERT_NE(zip, nullptr);
  // 65535 is the largest count the end record's 16-bit field can hold. Empty stored entries keep
  // the archive small, and ASSERT stops at the first failure instead of reporting thousands.
  for (int i = 0; i < 65535; i++) ASSERT_EQ(dvkZipAdd(zip, ("e" + std::to_string(i)).c_str(), source.c_str(), DVK_ZIP_STORED), 0u) << i;
  EXPECT_EQ(dvkZipAdd(zip, "one too many", source.c_str(), DVK_ZIP_STORED), uint32_t{DVK_ZIP_ERR_NEEDS_ZIP64});
  ASSERT_EQ(dvkZipClose(zip), 0u);
  uint32_t count = 0;
  const std::vector<Entry> entries = centralEntries(readFile(dir.file("many.zip")), &count);
  // The count comes from the end record, the list from walking the directory; checking both shows
  // that the records are really there.
  EXPECT_EQ(count, 65535u);
  EXPECT_EQ(entries.size(), 65535u);
}

}  // namespace
