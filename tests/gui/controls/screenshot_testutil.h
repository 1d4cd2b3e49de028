// Screenshots of controls under Xvfb: the window as the X server shows it, through ImageMagick's
// import of the root window (the toolkit's own screen copy can lag behind a repaint), and pixel
// counts of its colours. Pictures go beside the other window tests' pictures for a person to see.
#pragma once
#include <cstdlib>
#include <string>

#include <wx/colour.h>
#include <wx/window.h>

#include "gui/gui_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

// The folder the screenshots are kept in (made when missing).
inline std::string ScreenShotFolder() {
  const std::string folder = taveloBinDir() + "/../tests/artefacts";
  run("mkdir -p " + q(folder));
  return folder;
}

// The window's client area as a binary PPM at path: its RGB bytes, empty when import failed.
inline std::string ScreenShot(wxWindow* window, const std::string& path) {
  window->Refresh();
  window->Update();
  PumpUntil([] { return false; }, 0.3);
  const wxPoint at = window->GetScreenPosition();
  const wxSize size = window->GetClientSize();
  const std::string geometry = std::to_string(size.x) + "x" + std::to_string(size.y) + "+" + std::to_string(at.x) +
                               "+" + std::to_string(at.y);
  if (run("import -window root -crop " + geometry + " -depth 8 ppm:" + q(path)).status != 0) return {};
  const std::string bytes = readFile(path);
  const size_t pixels = size_t(size.x) * size_t(size.y) * 3;
  return bytes.size() >= pixels ? bytes.substr(bytes.size() - pixels) : std::string();
}

// Pixels of the RGB bytes within tolerance of the colour in each channel.
inline int pixelsNear(const std::string& rgb, const wxColour& colour, int tolerance = 40) {
  int count = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    if (std::abs((unsigned char)rgb[i] - colour.Red()) < tolerance &&
        std::abs((unsigned char)rgb[i + 1] - colour.Green()) < tolerance &&
        std::abs((unsigned char)rgb[i + 2] - colour.Blue()) < tolerance)
      count++;
  return count;
}

// The colour of pixel (x, y) of a screenshot width pixels wide.
inline wxColour pixelAt(const std::string& rgb, int width, int x, int y) {
  const size_t i = (size_t(y) * width + x) * 3;
  if (i + 2 >= rgb.size()) return wxColour();
  return wxColour((unsigned char)rgb[i], (unsigned char)rgb[i + 1], (unsigned char)rgb[i + 2]);
}
