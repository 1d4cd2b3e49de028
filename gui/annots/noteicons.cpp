#include "gui/annots/noteicons.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct IconEntry {
  const char* name;
  NoteIconSize size;
};

// In the order of the icon table; the first is the fallback.
constexpr IconEntry kIcons[] = {{"Note", {18, 20}},   {"Comment", {19, 20}},      {"Help", {21, 23}},
                                {"Insert", {12, 13}}, {"Key", {25, 13}},          {"NewParagraph", {21, 24}},
                                {"Paragraph", {21, 24}}};
constexpr int kIconCount = int(sizeof kIcons / sizeof kIcons[0]);

// The pictures are drawn on a grid of letters, without smoothing: recolouring swaps exact colours,
// so a blended edge pixel would keep a fringe of the placeholder.
// '.' background (pure red), 'Y' placeholder, 'K' outline, 'W' white.
class Grid {
 public:
  Grid(int w, int h) : m_w(w), m_h(h), m_cells(size_t(w) * size_t(h), '.') {}
  void Set(int x, int y, char c) {
    if (x >= 0 && y >= 0 && x < m_w && y < m_h) m_cells[size_t(y) * size_t(m_w) + size_t(x)] = c;
  }
  char At(int x, int y) const { return m_cells[size_t(y) * size_t(m_w) + size_t(x)]; }
  void Fill(int x0, int y0, int x1, int y1, char c) {
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++) Set(x, y, c);
  }
  void Box(int x0, int y0, int x1, int y1) {
    Fill(x0, y0, x1, y1, 'Y');
    Line(x0, y0, x1, y0);
    Line(x0, y1, x1, y1);
    Line(x0, y0, x0, y1);
    Line(x1, y0, x1, y1);
  }
  void Line(int x0, int y0, int x1, int y1, char c = 'K') {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      Set(x0, y0, c);
      if (x0 == x1 && y0 == y1) break;
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
  // A filled disc with its rim in the outline colour.
  void Disc(int cx, int cy, int r, char fill) {
    for (int y = cy - r; y <= cy + r; y++)
      for (int x = cx - r; x <= cx + r; x++) {
        const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d <= r * r) Set(x, y, d > (r - 1) * (r - 1) ? 'K' : fill);
      }
  }
  // A triangle filled with the placeholder and outlined.
  void Triangle(int ax, int ay, int bx, int by, int cx, int cy) {
    const int x0 = std::min({ax, bx, cx}), x1 = std::max({ax, bx, cx});
    const int y0 = std::min({ay, by, cy}), y1 = std::max({ay, by, cy});
    auto side = [](int px, int py, int qx, int qy, int x, int y) { return (qx - px) * (y - py) - (qy - py) * (x - px); };
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++) {
        const int s1 = side(ax, ay, bx, by, x, y), s2 = side(bx, by, cx, cy, x, y), s3 = side(cx, cy, ax, ay, x, y);
        if ((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0)) Set(x, y, 'Y');
      }
    Line(ax, ay, bx, by);
    Line(bx, by, cx, cy);
    Line(cx, cy, ax, ay);
  }
  // A glyph of rows ('#' set), each cell scale x scale.
  void Glyph(const char* const* rows, int count, int x0, int y0, int scale) {
    for (int r = 0; r < count; r++)
      for (int c = 0; rows[r][c]; c++)
        if (rows[r][c] == '#') Fill(x0 + c * scale, y0 + r * scale, x0 + c * scale + scale - 1, y0 + r * scale + scale - 1, 'K');
  }
  int W() const { return m_w; }
  int H() const { return m_h; }

 private:
  int m_w, m_h;
  std::vector<char> m_cells;
};

void drawPilcrow(Grid& g, int top) {
  const int bottom = g.H() - 2;
  // The bowl, the bar over it and the two stems.
  g.Disc(7, top + 4, 4, 'Y');
  g.Box(7, top, 16, top + 1);
  g.Box(10, top, 12, bottom);
  g.Box(14, top, 16, bottom);
}

Grid drawIcon(int index) {
  const NoteIconSize s = kIcons[index].size;
  Grid g(s.width, s.height);
  const int r = s.width - 2, b = s.height - 2;
  switch (index) {
    case 1:  // a speech bubble with its tail down on the left
      g.Box(1, 1, r, b - 6);
      g.Triangle(4, b - 6, 4, b, 10, b - 6);
      g.Line(5, b - 6, 9, b - 6, 'Y');
      break;
    case 2: {  // a question mark in a disc
      g.Disc(s.width / 2, s.height / 2, std::min(s.width, s.height) / 2 - 1, 'Y');
      static const char* const kQuestion[] = {"###", "  #", " ##", " # ", "   ", " # "};
      g.Glyph(kQuestion, 6, s.width / 2 - 3, s.height / 2 - 6, 2);
      break;
    }
    case 3:  // a caret
      g.Triangle(s.width / 2, 1, 0, b, s.width - 1, b);
      break;
    case 4:  // a key: its bow with a hole, the shaft and two teeth
      g.Disc(5, s.height / 2, 5, 'Y');
      g.Disc(5, s.height / 2, 2, '.');
      g.Box(10, s.height / 2 - 1, r, s.height / 2 + 1);
      g.Box(r - 6, s.height / 2 + 1, r - 5, b);
      g.Box(r - 2, s.height / 2 + 1, r - 1, b);
      break;
    case 5:  // a caret over a paragraph mark
      g.Triangle(s.width / 2, 0, s.width / 2 - 5, 6, s.width / 2 + 5, 6);
      drawPilcrow(g, 9);
      break;
    case 6:
      drawPilcrow(g, 2);
      break;
    default:  // a page with its corner folded and three lines of writing
      g.Box(1, 1, r, b);
      for (int i = 0; i < 5; i++) g.Line(r - 4 + i, 1, r, 5 - i, '.');
      g.Line(r - 5, 1, r, 6);
      g.Line(r - 5, 1, r - 5, 6);
      g.Line(r - 5, 6, r, 6);
      for (int y = 8; y < b - 2; y += 3) g.Line(4, y, r - 3, y);
      break;
  }
  return g;
}

}  // namespace

int NoteIconIndex(const char* name) {
  if (name)
    for (int i = 0; i < kIconCount; i++)
      if (std::strcmp(name, kIcons[i].name) == 0) return i;
  return 0;
}

NoteIconSize NoteIconSizeOf(int index) { return kIcons[index >= 0 && index < kIconCount ? index : 0].size; }

wxImage NoteIconImage(int index, bool selected) {
  const Grid g = drawIcon(index >= 0 && index < kIconCount ? index : 0);
  wxImage image(g.W(), g.H());
  for (int y = 0; y < g.H(); y++)
    for (int x = 0; x < g.W(); x++) {
      switch (g.At(x, y)) {
        case 'Y': image.SetRGB(x, y, 255, 255, 0); break;
        // The selected picture is outlined in blue.
        case 'K': image.SetRGB(x, y, 0, 0, selected ? 160 : 0); break;
        case 'W': image.SetRGB(x, y, 255, 255, 255); break;
        default: image.SetRGB(x, y, 255, 0, 0); break;
      }
    }
  return image;
}

void NoteIconRecolour(wxImage* image, uint32_t rgb) {
  if (!image || !image->IsOk()) return;
  const unsigned char r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  const bool red = rgb == 0xFF0000;
  unsigned char* p = image->GetData();
  const size_t n = size_t(image->GetWidth()) * size_t(image->GetHeight());
  for (size_t i = 0; i < n; i++, p += 3) {
    const bool background = p[0] == 255 && p[1] == 0 && p[2] == 0;
    const bool placeholder = p[0] == 255 && p[1] == 255 && p[2] == 0;
    if (red && background) {
      p[0] = 0, p[1] = 255, p[2] = 0;
    } else if (placeholder) {
      p[0] = r, p[1] = g, p[2] = b;
    }
  }
  if (red) image->SetMaskColour(0, 255, 0);
  else image->SetMaskColour(255, 0, 0);
}

wxBitmap NoteIconBitmap(int index, bool selected, uint32_t rgb) {
  wxImage image = NoteIconImage(index, selected);
  NoteIconRecolour(&image, rgb);
  return wxBitmap(image);
}
