// The object clipboard on the toolkit's clipboard. The objects themselves travel through the
// engine (edit/zpselect_clipboard.h): an in-memory copy in the document's selection and a
// clipboard file, a one-page PDF in the per-user temporary folder (0700, written under a fresh
// name made exclusively and renamed into place). The clipboard carries only that file's path under
// the private format "VADADOROVI" (the path's bytes and a terminating zero) and, in the same
// offer, this instance's marker, so that a paste in the instance that copied takes its fresher
// in-memory copy and a paste in another running instance reads the file. Pictures put there by
// other programs (PNG or a bitmap) are pasted as image objects.
#pragma once
#include <string>

// The private format's name.
extern const char* const kObjectClipboardFormat;

// Offers path (an existing file) under the private format together with this instance's marker,
// in place of what the clipboard held. False when the clipboard cannot be opened.
bool PutObjectClipboardPath(const std::string& path);
// The path held under the private format, up to its first zero; empty without one.
std::string GetObjectClipboardPath();
// The clipboard offers something to paste: a path naming an existing file, or a picture.
bool ObjectClipboardHasPasteable();
// The clipboard's picture written as a PNG file to a new temporary file (its path to pngPath, the
// caller deletes it): 1 when written, 0 without a picture, -1 when it could not be written.
int ObjectClipboardPictureToPng(std::string* pngPath);
