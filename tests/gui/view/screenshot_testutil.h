// What a window test sees of the view on the screen, and how it hands that to outside judges.
#pragma once
#include <string>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/window.h>

#include "gui/gui_testutil.h"
#include "tool_testutil.h"

// The pixels of the canvas's client area as the screen shows them.
inline wxImage CanvasShot(wxWindow* canvas) {
  canvas->Update();
  // The toolkit puts what was painted on the screen at its next frame.
  PumpUntil([] { return false; }, 0.3);
  const wxSize size = canvas->GetClientSize();
  wxBitmap bitmap(size);
  {
    wxMemoryDC memory(bitmap);
    wxScreenDC screen;
    const wxPoint at = canvas->GetScreenPosition();
    memory.Blit(0, 0, size.x, size.y, &screen, at.x, at.y);
  }
  return bitmap.ConvertToImage();
}

// The image as a binary PPM file at path; whether the file is there.
inline bool WritePpm(const wxImage& image, const std::string& path) {
  std::string bytes = "P6\n" + std::to_string(image.GetWidth()) + " " + std::to_string(image.GetHeight()) + "\n255\n";
  bytes.append(reinterpret_cast<const char*>(image.GetData()), size_t(image.GetWidth()) * image.GetHeight() * 3);
  writeFile(path, bytes);
  return exists(path);
}
