// The object clipboard on the toolkit's clipboard. The objects themselves travel through the
// engine (edit/zpselect_clipboard.h): an in-memory copy in the document's selection and a
// clipboard file, a one-page PDF in the per-user temporary folder (0700, written under a fresh
// name made exclusively and renamed into place). The clipboard carries only that file's path under
// the private format "VADADOROVI" (the path's bytes and a terminating zero) and, in the same
// offer, this instance's marker, so that a paste in the instance that copied takes its fresher
// in-memory copy and a paste in another running instance reads the file. Pictures put there by
// other programs (PNG or a bitmap) are pasted as image objects.
#pragma once
#include <chrono>
#include <functional>
#include <string>

// The private format's name.
extern const char* const kObjectClipboardFormat;

// Offers path (an existing file) under the private format together with this instance's marker,
// in place of what the clipboard held. False when the clipboard cannot be opened.
bool PutObjectClipboardPath(const std::string& path);
// The path held under the private format, up to its first zero; empty without one.
std::string GetObjectClipboardPath();
// The clipboard offers something to paste: a path naming an existing file, or a picture. The
// answer is kept for a moment (PasteableAnswer): Paste's enabling asks on every command update.
bool ObjectClipboardHasPasteable();
// Forgets the kept answer, so that the next question asks the clipboard (after our own writes).
void ForgetObjectClipboardAnswer();

// An answer about the clipboard kept for a short time: asking the X clipboard is a round trip to
// the program that owns it, and the toolkit has no notice of another program taking it over. Our
// own writes forget the answer at once; another program's copy is seen within the lifetime.
class PasteableAnswer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kLifetime{500};
  // The kept answer while it is younger than the lifetime at now, else ask()'s, kept from now.
  bool Get(Clock::time_point now, const std::function<bool()>& ask);
  void Forget() { m_known = false; }

 private:
  bool m_known = false;
  bool m_answer = false;
  Clock::time_point m_at{};
};
// The clipboard's picture written as a PNG file to a new temporary file (its path to pngPath, the
// caller deletes it): 1 when written, 0 without a picture, -1 when it could not be written.
int ObjectClipboardPictureToPng(std::string* pngPath);
