// The one service for temporary files: created with mkstemp in a per-user folder of mode 0700,
// registered for deletion at exit.
#pragma once
#include <cstddef>

// The per-user temporary folder ($XDG_RUNTIME_DIR/taveloPDF, else $TMPDIR or /tmp
// "taveloPDF-<uid>"), created 0700 and checked to be ours and not a link. 0, or an errno value.
int platTempFolder(char* out, size_t size);
// Creates a new empty file "mvtv<pid>-XXXXXX<suffix>" (mode 0600) in the temporary folder and
// registers it for deletion. Its path goes to out. When fdOut is given the descriptor stays open
// there (close-on-exec); otherwise it is closed. 0, or an errno value (ENAMETOOLONG when out is
// too small; nothing is left behind).
int platTempFileCreate(const char* suffix, char* out, size_t size, int* fdOut);
// Creates a new private folder "mvtv<pid>-XXXXXX" (mode 0700) in the temporary folder, for a file
// that must keep a name of its own (a mail attachment); at exit the files in it and the folder are
// deleted. Its path goes to out. 0, or an errno value.
int platTempFolderCreate(char* out, size_t size);
// Forgets a registered file (the caller keeps it or has moved it); 1 when it was registered.
int platTempFileForget(const char* path);
// Deletes every registered file that still exists; runs at exit as well.
void platTempFilesCleanup();
// The number of registered files (for tests).
size_t platTempFileCount();
