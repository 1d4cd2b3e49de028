// A Type 1 program's own encoding read from its text, judged against FreeType's face of the same
// bytes: every Computer Modern and URW program installed, their hexadecimal forms, and small
// programs made here for the cases a face decides (a missing glyph, no .notdef, a cut-off part).
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fonts/zpencoding.h"
#include "fonts/zptype1encoding.h"
#include "pdf_testutil.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A segmented (PFB) file as a PDF holds the program: its segments one after another.
Bytes unsegmented(const Bytes& pfb) {
  Bytes out;
  size_t at = 0;
  while (at + 6 <= pfb.size() && pfb[at] == 0x80 && pfb[at + 1] != 3) {
    size_t n = pfb[at + 2] | pfb[at + 3] << 8 | pfb[at + 4] << 16 | size_t(pfb[at + 5]) << 24;
    at += 6;
    if (at + n > pfb.size()) break;
    out.insert(out.end(), pfb.begin() + static_cast<long>(at), pfb.begin() + static_cast<long>(at + n));
    at += n;
  }
  return out;
}

struct Answer {
  int kind = -1;
  std::vector<std::string> names = std::vector<std::string>(256);
};

// What FreeType's face gives, chosen as the engine chooses among the face's charmaps.
Answer freetypeAnswer(const Bytes& program) {
  Answer a;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return a;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, program.data(), static_cast<FT_Long>(program.size()), 0, &face) == 0) {
    FT_CharMap own = nullptr;
    for (int i = 0; i < face->num_charmaps; i++) {
      FT_CharMap cm = face->charmaps[i];
      if (cm->encoding == FT_ENCODING_ADOBE_CUSTOM) own = cm;
      else if (cm->encoding == FT_ENCODING_ADOBE_STANDARD && !own) own = cm;
    }
    if (own && own->encoding == FT_ENCODING_ADOBE_STANDARD) {
      a.kind = ZP_ENC_STANDARD;
    } else if (own && FT_Set_Charmap(face, own) == 0) {
      a.kind = ZP_ENC_OTHER;
      char name[128];
      for (uint32_t code = 0; code < 256; code++) {
        FT_UInt gid = FT_Get_Char_Index(face, code);
        if (gid && FT_Get_Glyph_Name(face, gid, name, sizeof name) == 0 && name[0] && strcmp(name, ".notdef") != 0)
          a.names[code] = name;
      }
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return a;
}

// The engine's answer; kind ZP_T1_ENCODING_UNREAD when it leaves the program to FreeType.
Answer ownAnswer(const Bytes& program) {
  Answer a;
  const char* names[256] = {};
  a.kind = zpType1OwnEncoding(program.data(), program.size(), names);
  for (int code = 0; code < 256; code++)
    if (names[code]) a.names[code] = names[code];
  return a;
}

// The eexec part of a program written again in hexadecimal, 64 digits a line.
Bytes hexForm(const Bytes& program) {
  static const char kEexec[] = "eexec";
  auto at = std::search(program.begin(), program.end(), kEexec, kEexec + 5);
  Bytes out(program.begin(), at + 5);
  out.push_back('\n');
  static const char kHex[] = "0123456789abcdef";
  size_t n = 0;
  for (auto p = at + 6; p < program.end(); ++p, ++n) {
    out.push_back(static_cast<uint8_t>(kHex[*p >> 4]));
    out.push_back(static_cast<uint8_t>(kHex[*p & 15]));
    if (n % 32 == 31) out.push_back('\n');
  }
  return out;
}

Bytes encrypt(const Bytes& plain, uint16_t key) {
  Bytes out;
  uint16_t r = key;
  for (uint8_t p : plain) {
    uint8_t c = static_cast<uint8_t>(p ^ (r >> 8));
    r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
    out.push_back(c);
  }
  return out;
}

// A small program: an encoding array of entries, glyphs of charstrings that draw nothing.
Bytes makeProgram(const std::string& encoding, const std::vector<std::string>& glyphs, size_t cutPrivateTo = 0) {
  std::string clear =
      "%!PS-AdobeFont-1.0: TestFont 001\n12 dict begin\n/FontName /TestFont def\n/FontType 1 def\n"
      "/PaintType 0 def\n/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n/FontBBox {0 0 1000 1000} readonly def\n"
      "/Encoding " + encoding + "\ncurrentdict end\ncurrentfile eexec\n";
  const Bytes charString = encrypt({0, 0, 0, 0, 139, 248, 136, 13, 14}, 4330);  // 0 500 hsbw endchar
  std::string priv =
      "dup /Private 8 dict dup begin\n/RD{string currentfile exch readstring pop}executeonly def\n"
      "/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly def\n/lenIV 4 def\n"
      "/BlueValues [] def\n/MinFeature {16 16} def\n/password 5839 def\n/Subrs 1 array\ndup 0 ";
  Bytes plain(priv.begin(), priv.end());
  auto add = [&](const std::string& text) { plain.insert(plain.end(), text.begin(), text.end()); };
  add(std::to_string(charString.size()) + " RD ");
  plain.insert(plain.end(), charString.begin(), charString.end());
  add(" NP\nND\n2 index /CharStrings " + std::to_string(glyphs.size()) + " dict dup begin\n");
  for (const std::string& g : glyphs) {
    add("/" + g + " " + std::to_string(charString.size()) + " RD ");
    plain.insert(plain.end(), charString.begin(), charString.end());
    add(" ND\n");
  }
  add("end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\nmark currentfile closefile\n");
  plain.insert(plain.begin(), {1, 2, 3, 4});
  Bytes part = encrypt(plain, 55665);
  if (cutPrivateTo) part.resize(cutPrivateTo);
  Bytes out(clear.begin(), clear.end());
  out.insert(out.end(), part.begin(), part.end());
  std::string trailer = "\n" + std::string(512, '0') + "\ncleartomark\n";
  out.insert(out.end(), trailer.begin(), trailer.end());
  return out;
}

void expectSame(const Answer& own, const Answer& reference, const std::string& what) {
  EXPECT_EQ(own.kind, reference.kind) << what;
  if (own.kind == reference.kind && own.kind == ZP_ENC_OTHER)
    for (int code = 0; code < 256; code++) EXPECT_EQ(own.names[code], reference.names[code]) << what << " code " << code;
}

TEST(Type1OwnEncoding, InstalledProgramsReadAsFreeTypeReadsThem) {
  ScopedGlobal g;
  std::vector<fs::path> programs;
  for (const char* folder : {"/usr/share/texlive/texmf-dist/fonts/type1/public/amsfonts/cm",
                             "/usr/share/fonts/type1/urw-base35"}) {
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::string ext = entry.path().extension().string();
      if (ext == ".pfb" || ext == ".t1") programs.push_back(entry.path());
    }
  }
  if (programs.size() < 10) GTEST_SKIP() << "texlive-base and fonts-urw-base35 give the programs";
  size_t read = 0, custom = 0;
  for (const fs::path& path : programs) {
    Bytes file = readBytes(path);
    Bytes program = path.extension() == ".pfb" ? unsegmented(file) : file;
    Answer own = ownAnswer(program);
    if (own.kind == ZP_T1_ENCODING_UNREAD) continue;
    read++;
    if (own.kind == ZP_ENC_OTHER) custom++;
    expectSame(own, freetypeAnswer(program), path.string());
    if (read % 16 == 1) expectSame(ownAnswer(hexForm(program)), freetypeAnswer(hexForm(program)), path.string() + " (hex)");
  }
  // Nearly every installed program is in the plain form: the answers above are the engine's own.
  EXPECT_GE(read, programs.size() * 9 / 10);
  EXPECT_GT(custom, 0u);
  // A segmented file is not the form a PDF holds: left to FreeType.
  for (const fs::path& path : programs)
    if (path.extension() == ".pfb") {
      EXPECT_EQ(ownAnswer(readBytes(path)).kind, ZP_T1_ENCODING_UNREAD) << path;
      break;
    }
}

TEST(Type1OwnEncoding, MadeProgramsReadAsFreeTypeReadsThemOrAreLeftToIt) {
  ScopedGlobal g;
  const std::string array =
      "256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 65 /A put\ndup 66 /B put\ndup 67 /.notdef put\n"
      "readonly def";
  const std::string pastTheArray = "256 array\ndup 65 /A put\ndup 300 /C put\nreadonly def";
  struct Case {
    const char* what;
    Bytes program;
    bool read;  // answered here (and then as FreeType answers)
  } cases[] = {
      {"encoding array, B without a glyph", makeProgram(array, {".notdef", "A", "C"}), true},
      {"standard encoding", makeProgram("StandardEncoding def", {".notdef", "A"}), true},
      {"ISOLatin1 encoding", makeProgram("ISOLatin1Encoding def", {".notdef", "A"}), true},
      {"no .notdef glyph", makeProgram(array, {"A", "B"}), false},
      {"the private part cut off inside the glyphs", makeProgram(array, {".notdef", "A", "B"}, 340), false},
      {"a code past the array", makeProgram(pastTheArray, {".notdef", "A", "C"}), false},
      {"an encoding of another size", makeProgram("128 array\ndup 65 /A put\nreadonly def", {".notdef", "A"}), false},
      {"no encoding at all", makeProgram("", {".notdef", "A"}), false},
  };
  for (const Case& c : cases) {
    Answer own = ownAnswer(c.program);
    if (!c.read) {
      EXPECT_EQ(own.kind, ZP_T1_ENCODING_UNREAD) << c.what;
      continue;
    }
    expectSame(own, freetypeAnswer(c.program), c.what);
  }
  Answer partial = ownAnswer(cases[0].program);
  EXPECT_EQ(partial.names[65], "A");
  EXPECT_EQ(partial.names[66], "");  // named by the encoding, missing from the CharStrings
  // Nothing is read past the bytes given, wherever they end.
  const Bytes& whole = cases[0].program;
  for (size_t n = 0; n <= whole.size(); n += 7) {
    Bytes cut(whole.begin(), whole.begin() + static_cast<long>(n));
    ownAnswer(cut);
  }
}

}  // namespace
