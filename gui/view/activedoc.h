// The document the user is working on, for any code that holds no pointer to it: the main frame's
// active document window (or the window preset for the work in progress), through its page view,
// to its document and PDF document.
#pragma once
#include <cstddef>

class COrvaloUnekDoc;
class COrvaloUnekView;
struct ZPDoc;

// The main frame's active document; null without a main frame or without a document.
COrvaloUnekDoc* GetActiveDoc();
// The document's PDF document; null for null or a document not loaded.
ZPDoc* GetDocPdf(COrvaloUnekDoc* doc);
// The document's page view; null for null.
COrvaloUnekView* GetDocView(COrvaloUnekDoc* doc);
// The view's current page index (0-based); -1 for null.
int GetViewCurPage(const COrvaloUnekView* view);
int GetActiveViewCurPage();
// The page count of the active document's PDF document; 0 without one.
int zpActiveDocGetPageCount();
// The active document's full path in UTF-8; null without an active document or before it was
// saved. The text stays valid until the next call on this thread.
const char* GetActiveDocPathUtf8();
// The active document's file name without its folder, copied bounded by size (always
// terminated); empty without an active document.
char* GetActiveDocNameGui(char* destination, size_t size);

// Makes the engine's GetActiveDocPath and GetActiveDocName answer from the main frame's active
// document; start-up calls it once.
void InstallActiveDocAccess();

// The first call starts the wait cursor, the next ends it, and so on.
void ToggleWaitCursor();
// A UTF-8 warning in a message box.
void ShowWarningUtf8(const char* text);
