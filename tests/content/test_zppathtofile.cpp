// Paths and colours written as content operators: a parsed page written and read back keeps its
// paths (segments, paint, colours, line style), every segment of a huge path is kept, clips that
// paint keep their clip, and wild coordinates are clamped instead of dropping the path.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "content/zppagestream.h"
#include "content/zppathtofile.h"
#include "content_testutil.h"
#include "pdf/zpfarray.h"

namespace {

// Two decimals let rounding in the written text pass unnoticed. Negative zero compares equal to 0
// and is replaced, so it prints as 0.00 and not -0.00.
std::string fmt(float v) {
  char buffer[32];
  snprintf(buffer, sizeof buffer, "%.2f", v == 0 ? 0.0f : v);
  return buffer;
}

// Only the kind and the components are shown, not the space or pattern name. RGB red gives
// cs2(1.00 0.00 0.00), the form the clip test searches for.
std::string colourText(const ZPColour& c) {
  std::string s = "cs" + std::to_string(c.kind) + "(";
  for (int i = 0; i < c.count; i++) s += (i ? " " : "") + fmt(c.components[i]);
  return s + ")";
}

// What a reader sees of a list's paths and groups: segments, paint, and the colours and line
// style that the paint uses.
std::string describe(ZPVisual* v) {
  std::ostringstream out;
  for (; v; v = v->next) {
    // A removed visual can still be linked in the list, so it has to be passed over here.
    if (v->removed) continue;
    if (v->type == ZPVISUAL_GROUP) {
      // Recursion puts a group's children between its braces, so a visual that leaves its group on
      // the way through the file changes the text.
      out << zpGroupKindName(v) << "{" << describe(zpGroupGetFirstChild(v)) << "}";
      continue;
    }
    if (v->type != ZPVISUAL_PATH) {
      out << zpVisualTypeName(v) << ";";
      continue;
    }
    auto* p = reinterpret_cast<ZPPath*>(v);
    out << "path" << p->paintType;
    // Colours and line style appear only when the paint uses them. State that has no visible
    // effect may therefore differ between the two readings.
    if (zpPathUsesFillColour(v)) out << " fill " << colourText(p->fillColour);
    if (zpPathIsStroked(v, 1)) {
      out << " stroke " << colourText(p->strokeColour) << " w" << fmt(p->lineWidth) << " j" << int(p->lineJoin)
          << " J" << int(p->lineCap);
      // A missing dash array and an empty one both mean a solid line and read the same. For others
      // the number of entries is shown, not their lengths or the phase.
      if (p->dashArray && zpArrayGetCount(p->dashArray) > 0) out << " dash" << zpArrayGetCount(p->dashArray);
    }
    out << " [";
    for (ZPPathSeg* s = p->segments; s; s = s->next) {
      out << int(zpPathSegKind(s));
      for (uint32_t i = 0; i < zpPathSegCount(s); i++) out << " " << fmt(zpPathSegValues(s)[i]);
      out << ",";
    }
    out << "];";
  }
  return out.str();
}

class PathWrite : public ContentFileTest {
 protected:
};

TEST_F(PathWrite, ParsedPathsWrittenAndReadBackAreTheSame) {
  // The clip group opened by q in the fourth line ends at the Q of the fifth, so the dashed line
  // lies inside the clip. That Q also restores the solid line and the old caps and joins for the
  // last two paths. The v and y operators cover the curve forms that leave out a control point.
  const std::string content =
      "1 0 0 rg 0 0 1 RG 2 w\n"
      "10 10 m 50 10 l 50 50 l h B\n"
      "q 1 0 0 1 20 30 cm 0.5 g 0 0 m 10 0 10 10 0 10 c 5 5 8 8 v 1 1 2 2 y f* Q\n"
      "q 0 0 60 60 re W n 0.2 0.4 0.6 0.1 k 5 5 20 20 re f\n"
      "[3 1] 0 d 1 J 1 j 0 5 m 60 5 l S Q\n"
      "0 1 0 RG 5 w 70 70 m 80 90 l S 70 70 m 80 90 l 70 90 l b*\n";
  ZPVisual* first = loadContent(content);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  // Taken as text before the second load, so the comparison does not need the first list to
  // outlive it.
  std::string before = describe(first);
  std::string text = written(first);
  ZPVisual* again = loadContent(text);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage() << "\n" << text;
  EXPECT_EQ(describe(again), before) << text;
}

TEST_F(PathWrite, UnchangedStateIsWrittenOnceAndChangesAreWritten) {
  ZPVisual* first = loadContent(
      "1 0 0 rg 0 0 10 10 re f 20 0 10 10 re f\n"
      "[4 2] 0 d 0 20 m 30 20 l S [] 0 d 0 30 m 30 30 l S\n"
      "50 i 0 40 m 30 40 l S\n");
  ASSERT_EQ(status, 0);
  std::string text = written(first);
  EXPECT_EQ(count(text, "1 0 0 rg"), 1) << text;
  // The writer puts a space after each dash entry, hence the gap before the bracket. The reset to
  // a solid line is likewise expected once, although two solid lines follow it.
  EXPECT_EQ(count(text, "[4 2 ] 0 d"), 1) << text;
  EXPECT_EQ(count(text, "[] 0 d"), 1) << text;
  EXPECT_NE(text.find("\n0 i"), std::string::npos) << "flatness is written as 0:\n" << text;
}

TEST_F(PathWrite, EverySegmentOfAHugePathIsKept) {
  constexpr int kSegments = 150000;
  std::string content = "0 0 m";
  content.reserve(kSegments * 16);
  // Point 1234 becomes 234 2. x runs through 0 to 499 and y reaches 300, so the path stays inside
  // the 600 by 600 page and no two neighbouring points coincide.
  for (int i = 1; i <= kSegments; i++)
    content += "\n" + std::to_string(i % 500) + " " + std::to_string((i / 500) % 500) + " l";
  content += "\nS\n";
  ZPVisual* first = loadContent(content, "0 0 600 600");
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  ASSERT_NE(first, nullptr);
  // The opening m is a segment too, which makes 150001.
  ASSERT_EQ(zpPathSegmentCount(first), kSegments + 1);
  ZPVisual* again = loadContent(written(first), "0 0 600 600");
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(zpPathSegmentCount(again), kSegments + 1);
}

TEST_F(PathWrite, AClipThatPaintsKeepsItsClipAndTheVisualsAfterIt) {
  ZPVisual* first = loadContent(
      "q 0 0 50 50 re W n 1 0 0 rg 10 10 60 60 re f 0 0 1 rg 20 20 5 5 re f Q\n"
      "0 1 0 rg 70 70 5 5 re f\n");
  ASSERT_EQ(status, 0);
  ZPVisual* clip = zpGroupGetFirstChild(first);
  ASSERT_TRUE(zpGroupIsClip(first));
  ASSERT_NE(clip, nullptr);
  // W n reads as a clip without paint, so the paint type is changed by hand on the clip path,
  // which is the first child of its group.
  reinterpret_cast<ZPPath*>(clip)->paintType = ZPPAINT_CLIP_FILL;
  zpColourSetGray(&reinterpret_cast<ZPPath*>(clip)->fillColour, 0.5f);
  std::string text = written(first);
  // W has to stand between the path and its painting operator: PDF applies the clip only after
  // that operator has painted.
  EXPECT_NE(text.find("0 0 50 50 re\nW\nf"), std::string::npos) << text;
  ZPVisual* again = loadContent(text);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  // The clip paints, clips what follows in its group, and nothing after it is lost.
  std::string d = describe(again);
  // Red and blue were inside the clip group and green came after it, so the three searches cover
  // both sides of the closing Q.
  EXPECT_NE(d.find("cs2(1.00 0.00 0.00)"), std::string::npos) << d;
  EXPECT_NE(d.find("cs2(0.00 0.00 1.00)"), std::string::npos) << d;
  EXPECT_NE(d.find("cs2(0.00 1.00 0.00)"), std::string::npos) << d;
  EXPECT_NE(d.find("Clip{"), std::string::npos) << d;
}

TEST_F(PathWrite, WildCoordinatesAreClampedNotDropped) {
  ZPVisual* first = loadContent("0 0 m 10 10 l S 0 0 10 10 re f\n");
  ASSERT_EQ(status, 0);
  // The first segment is the move, so the next one holds the end of the line. Setting it in memory
  // brings the values to the writer without passing through the parser.
  ZPPathSeg* line = reinterpret_cast<ZPPath*>(first)->segments->next;
  zpPathSegValues(line)[0] = 3e9f;
  zpPathSegValues(line)[1] = -7e12f;
  std::string text = written(first);
  // Each axis is limited on its own to plus or minus 1000000000: 3e9 becomes the upper limit and
  // -7e12 the lower one.
  EXPECT_NE(text.find("\n1000000000 -1000000000 l"), std::string::npos) << text;
  EXPECT_NE(text.find("\n0 0 10 10 re\nf"), std::string::npos) << "the path after it is written too:\n" << text;
}

TEST_F(PathWrite, PatternsAndShadingsAreWrittenByTheirResourceNames) {
  const std::string resources =
      "<< /Pattern << /P0 << /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
      "/Resources << >> /Length 0 >> >> "
      "/Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >> >>";
  ZPVisual* first = loadContent("/Pattern cs /P0 scn 0 0 50 50 re f q 60 0 40 40 re W n /Sh0 sh Q\n", "0 0 100 100",
                                resources);
  ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  std::string text = written(first);
  EXPECT_NE(text.find("\n/Pattern cs\n /P0 scn"), std::string::npos) << text;
  // The sh must come before the Q that ends the clip, or the shading would be painted unclipped.
  EXPECT_NE(text.find("\n/Sh0 sh\nQ"), std::string::npos) << text;
  EXPECT_NE(text.find("\nW\nn"), std::string::npos) << "the shading keeps its clip:\n" << text;
}

TEST_F(PathWrite, UnknownPaintTypeFailsWithItsMessage) {
  ZPVisual* first = loadContent("0 0 10 10 re f\n");
  ASSERT_EQ(status, 0);
  // No paint operator matches 99, so the write has to return the error code and also leave its
  // message behind.
  reinterpret_cast<ZPPath*>(first)->paintType = 99;
  std::string path = dir.file("bad.txt");
  EXPECT_EQ(zpPageStreamWrite(page, first, nullptr, path.c_str(), nullptr, nullptr), DVK_ERR_NO_SUCH_OBJECT);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Unknown Path painting operator"), std::string::npos);
}

class ColourWrite : public PageTest {
 protected:
  TempDir dir;
  // Writes one colour to a file of its own and returns the exact text. The file is closed before
  // it is read so that buffered output has reached it. EXPECT is used because ASSERT cannot return
  // from a function that yields a string.
  std::string write(const ZPColour& c, int stroke) {
    std::string path = dir.file("colour.txt");
    FILE* f = fopen(path.c_str(), "wb");
    int rc = stroke ? zpWriteStrokeColour(f, page, &c) : zpWriteFillColour(f, page, &c, nullptr);
    fclose(f);
    EXPECT_EQ(rc, 0) << dvkErrorGetMessage();
    return readFile(path);
  }
};

TEST_F(ColourWrite, DeviceColoursByComponentCount) {
  ZPColour gray{}, rgb{}, cmyk{};
  zpColourSetGray(&gray, 0.25f);
  zpColourSetRGB(&rgb, 1, 0.5f, 0);
  zpColourSetCMYK(&cmyk, 0, 0, 0, 1);
  // Lower case operators set the fill and upper case the stroke. The expected text starts with a
  // newline and has none at the end, and whole numbers carry no decimals.
  struct Case {
    const ZPColour* colour;
    int stroke;
    const char* text;
  } cases[] = {
      {&gray, 0, "\n0.25 g"}, {&gray, 1, "\n0.25 G"}, {&rgb, 0, "\n1 0.5 0 rg"},
      {&rgb, 1, "\n1 0.5 0 RG"}, {&cmyk, 0, "\n0 0 0 1 k"}, {&cmyk, 1, "\n0 0 0 1 K"},
  };
  for (const Case& c : cases) EXPECT_EQ(write(*c.colour, c.stroke), c.text);
}

TEST_F(ColourWrite, NamedSpacesWriteTheirSpaceAndTheOperatorTheSpaceTakes) {
  ZPObj resources = value("<< /ColorSpace << /Lab0 [/Lab << /WhitePoint [0.95 1 1.09] >>] >> >>", ZPOBJ_DICT);
  ZPDict* r = resources.payload.dict;
  ASSERT_EQ(zpDictPutDict(page->dict, "Resources", r), 0);
  // The page's pointer, its Resources entry and the colour all refer to one dictionary, the one
  // that defines Lab0.
  page->resources = r;
  ZPColour lab{};
  lab.kind = ZP_CS_LAB;
  lab.count = 3;
  lab.components[0] = 0.5f;   // L 50
  lab.components[1] = 0.6f;   // a 25
  lab.components[2] = 0.6f;   // b 25
  lab.spaceName = zpNameIntern("Lab0");
  lab.resources = r;
  // Components are held as fractions and written in Lab's own units: 0.5 becomes L 50, while 0.6
  // becomes 25 for a and b, so those two are shifted as well as scaled.
  EXPECT_EQ(write(lab, 0), "\n/Lab0 cs\n 50 25 25 sc");
}

TEST(ColourDiffers, KindsComponentsAndSpacesDecide) {
  ZPColour a{}, b{};
  zpColourSetRGB(&a, 1, 0, 0);
  // Green differs by 0.0004 here, which still counts as equal; the 0.001 set below does not.
  zpColourSetRGB(&b, 1, 0.0004f, 0);
  EXPECT_EQ(zpColourDiffers(&a, &b), 0) << "within 0.0005";
  b.components[1] = 0.001f;
  EXPECT_EQ(zpColourDiffers(&a, &b), 1);
  zpColourSetGray(&b, 1);
  EXPECT_EQ(zpColourDiffers(&a, &b), 1) << "kinds differ";
  ZPColour p{};
  p.kind = ZP_CS_PATTERN;
  // Even a pattern compared with itself counts as different, so equality can never be used to skip
  // one.
  EXPECT_EQ(zpColourDiffers(&p, &p), 1) << "patterns are always written";
}

TEST(DeflateFile, EmptyInputWritesNothingAndDataRoundTrips) {
  ScopedGlobal global;
  TempDir dir;
  std::string in = dir.file("in"), out = dir.file("out");
  writeFile(in, "");
  // Success does not imply an output file: empty input returns 0 and creates none, so a caller has
  // to allow for its absence.
  EXPECT_EQ(deflateFileNew2(in.c_str(), out.c_str()), 0);
  EXPECT_FALSE(exists(out));
  std::string data(100000, 'x');
  // Every seventh byte becomes a letter, h at 7 and o at 14, so the data is repetitive but not
  // uniform.
  for (size_t i = 0; i < data.size(); i += 7) data[i] = static_cast<char>('a' + i % 26);
  writeFile(in, data);
  ASSERT_EQ(deflateFileNew2(in.c_str(), out.c_str()), 0);
  ASSERT_TRUE(have("python3"));
  // zlib.decompress raises an error on a cut stream or a wrong checksum, so printing the length
  // also shows that the output is a complete zlib stream.
  ToolRun r = runStdout("python3 -c " + q("import zlib,sys; print(len(zlib.decompress(open(sys.argv[1],'rb').read())))") +
                        " " + q(out));
  EXPECT_EQ(r.out, "100000\n");
  EXPECT_EQ(deflateFileNew2(dir.file("missing").c_str(), out.c_str()), DVK_ERR_OPEN_FAILED);
}

}  // namespace
