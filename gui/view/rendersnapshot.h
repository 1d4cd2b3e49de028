// A private copy of an edited document for the page renderer's thread. The renderer opens its own
// document from a file; once the view's document differs from the file it was opened from (pages
// deleted, moved, turned, cropped), the renderer draws from a snapshot written here instead, so that
// it never reads the document the main thread edits and still shows what the user has made.
//
// The snapshot is a temporary file of the per-user folder (mode 0600), encrypted as the document is,
// so it is as protected as the file; it is deleted when a newer snapshot replaces it and when the
// owner lets go of it.
#pragma once
#include <string>

struct ZPDoc;

class RenderSnapshot {
 public:
  RenderSnapshot() = default;
  ~RenderSnapshot() { Clear(); }
  RenderSnapshot(const RenderSnapshot&) = delete;
  RenderSnapshot& operator=(const RenderSnapshot&) = delete;

  // Writes doc into a new temporary file that replaces the current snapshot (whose file is deleted).
  // Edited pages are written from their display lists, as a save writes them.
  // The document is left as a save that keeps it in use leaves it, and the writer's per-object marks
  // and the count of objects the last real save left out are put back. 0, or the error (recorded);
  // on failure there is no snapshot (a stale one would show wrong pages) and nothing is left behind.
  // The caller makes sure no renderer still reads the current snapshot.
  int Write(ZPDoc* doc);
  // Deletes the snapshot's file.
  void Clear();
  // The snapshot's file; empty when there is none.
  const std::string& Path() const { return path_; }
  // The password that opens it: the document's user password for saving, which may differ from
  // the one its file was opened with.
  const std::string& Password() const { return password_; }

 private:
  std::string path_;
  std::string password_;
};
