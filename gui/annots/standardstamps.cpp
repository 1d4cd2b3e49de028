// The standard stamps of the window and the user stamps by name.
#include "gui/annots/standardstamps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <wx/dir.h>
#include <wx/filename.h>

#include "gui/controls/appprefs.h"
#include "gui/view/dravikwinutils.h"
#include "pdf/zpsettings.h"
#include "runtime/ichar.h"

namespace {

// The position here is the stamp's index, which kLabels and the case numbers in toneOf share:
// inserting or moving a name means changing all three together.
constexpr const char* kNames[STANDARD_STAMP_COUNT] = {
    "Approved",     "AsIs",         "Completed",   "Confidential",        "Departmental",       "Draft",
    "Experimental", "Expired",      "Final",       "ForComment",          "ForPublicRelease",   "InformationOnly",
    "NotApproved",  "NotForPublicRelease", "PreliminaryResults", "Sold", "TopSecret",          "Void",
    "InitialHere",  "SignHere",     "Witness",     "Accepted",            "Rejected"};

constexpr const char* kLabels[STANDARD_STAMP_COUNT] = {
    "Approved", "As is", "Completed", "Confidential", "Departmental", "Draft", "Experimental", "Expired",
    "Final", "For comment", "For public release", "Information only", "Not approved", "Not for public release",
    "Preliminary results", "Sold", "Top secret", "Void", "Initial here", "Sign here", "Witness", "Accepted",
    "Rejected"};

struct DisplayName {
  const char* name;
  const char* shown;
};
// Holds just the names whose display name differs; StampDisplayName returns others, such as
// "Draft", as they are.
constexpr DisplayName kDisplayNames[] = {
    {"AsIs", "As Is"},
    {"ForComment", "For Comment"},
    {"ForPublicRelease", "For Public Release"},
    {"NotApproved", "Not Approved"},
    {"NotForPublicRelease", "Not For Public Release"},
    {"TopSecret", "Top Secret"},
    {"SignHere", "Sign Here"},
    {"InitialHere", "Initial Here"},
    {"PreliminaryResults", "Preliminary Results"},
    {"InformationOnly", "Information Only"},
};

constexpr int kPictureWidth = 32, kPictureHeight = 16;

// 0 green, 1 red, 2 blue.
int toneOf(int index) {
  switch (index) {
    case 0: case 2: case 8: case 21:  // Approved, Completed, Final, Accepted
      return 0;
    case 3: case 7: case 12: case 13: case 16: case 17: case 22:  // Confidential, Expired, NotApproved, ...
      return 1;
    default:
      return 2;
  }
}

}  // namespace

// The null result for an index out of range doubles as the validity test for callers such as
// StandardStampPicture. The strings are static and must not be freed.
const char* StandardStampName(int index) {
  return index >= 0 && index < STANDARD_STAMP_COUNT ? kNames[index] : nullptr;
}

// Compares exactly, so "signhere" is not found although "SignHere" gives 19.
int StandardStampIndex(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < STANDARD_STAMP_COUNT; i++)
    if (!std::strcmp(kNames[i], name)) return i;
  return -1;
}

std::string StampDisplayName(const char* name) {
  if (!name) return std::string();
  for (const DisplayName& d : kDisplayNames)
    if (!std::strcmp(d.name, name)) return d.shown;
  return name;
}

const char* StandardStampLabel(int index) {
  return index >= 0 && index < STANDARD_STAMP_COUNT ? kLabels[index] : nullptr;
}

// Rebuilds the user stamp list from the PDF files directly in the preferences' folder. Returns 1
// when names were loaded, and 0 without preferences, a readable folder, a matching file or room
// for the list.
int LoadUserStamps() {
  AppPrefs* prefs = GetAppPrefs();
  if (!prefs) return 0;
  const char* folder = prefs->stampsFolder ? prefs->stampsFolder : "";
  zpSetUserStampFolder(folder);
  // The old names are dropped before the folder is checked, so an empty or vanished folder does
  // not leave stale stamps behind.
  zpFreeUserStamps();
  if (!*folder) return 0;
  const wxString path = wxString::FromUTF8(folder);
  if (!wxDir::Exists(path)) return 0;
  wxDir dir(path);
  if (!dir.IsOpened()) return 0;
  std::vector<wxString> names;
  wxString file;
  for (bool more = dir.GetFirst(&file, wxString(), wxDIR_FILES); more; more = dir.GetNext(&file)) {
    const wxFileName name(path, file);
    // The extension is matched in any case and left out of the stamp's name: "Paid.PDF" gives
    // "Paid".
    if (name.GetExt().Lower() == "pdf" && !name.GetName().empty()) names.push_back(name.GetName());
  }
  if (names.empty()) return 0;
  // The folder lists its files in no fixed order; the menu's order must not change between reads.
  std::sort(names.begin(), names.end());
  // Sizes the list first; the loop below then puts a newly allocated string into each slot.
  if (zpSetUserStamps(static_cast<int32_t>(names.size())) != 0) return 0;
  int32_t count = 0;
  ichar** list = zpGetUserStamps(&count);
  for (int32_t i = 0; list && i < count; i++) list[i] = istrFromWxStringAlloc(names[size_t(i)]);
  return 1;
}

int UserStampCount() {
  int32_t count = 0;
  zpGetUserStamps(&count);
  return count;
}

std::string UserStampName(int index) {
  char* name = zpGetUserStampName(index);
  std::string out = name ? name : "";
  // The name is an allocated copy, freed here once it is in the string; a null name gives an empty
  // one.
  free(name);
  return out;
}

// Returns the first exact match, case included. Each step fetches and frees a copy of a name, so
// the cost grows with the list.
int UserStampIndex(const char* name) {
  if (!name) return -1;
  const int count = UserStampCount();
  for (int i = 0; i < count; i++)
    if (UserStampName(i) == name) return i;
  return -1;
}

// Draws a small picture in code: a white ground, a two-pixel frame and a broken band, all in the
// stamp's tone. An index out of range gives an invalid image.
wxImage StandardStampPicture(int index) {
  if (!StandardStampName(index)) return wxImage();
  wxImage image(kPictureWidth, kPictureHeight);
  if (!image.IsOk()) return image;
  static constexpr unsigned char kTones[3][3] = {{0, 140, 40}, {200, 20, 20}, {30, 60, 190}};
  const unsigned char* tone = kTones[toneOf(index)];
  image.SetRGB(wxRect(0, 0, kPictureWidth, kPictureHeight), 255, 255, 255);
  // Rows 0, 1, 14 and 15 form the top and bottom of the frame; the next loop does the same with
  // columns 0, 1, 30 and 31.
  for (int x = 0; x < kPictureWidth; x++)
    for (int y : {0, 1, kPictureHeight - 2, kPictureHeight - 1}) image.SetRGB(x, y, tone[0], tone[1], tone[2]);
  for (int y = 0; y < kPictureHeight; y++)
    for (int x : {0, 1, kPictureWidth - 2, kPictureWidth - 1}) image.SetRGB(x, y, tone[0], tone[1], tone[2]);
  // A band of the stamp's lettering.
  for (int x = 5; x < kPictureWidth - 5; x++)
    for (int y = 6; y < 10; y++)
      if ((x + index) % 4 != 0) image.SetRGB(x, y, tone[0], tone[1], tone[2]);
  return image;
}
