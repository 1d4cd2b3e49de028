// The translation account's document services: whether the account still holds the untranslated
// original of a translated document (one that carries a DocUid), and its download. The session and
// the document's identifier travel in the body of a POST, escaped, never in an address that a
// server's or proxy's log keeps.
//
// The account server is the profile's "GeneralInfo"/"TranslateServer" (a user's account), or, in
// automatic-translation mode, "AutoTrans"/"AccountAddress"; trailing "/" are removed.
#pragma once
#include <string>

#include <wx/string.h>

class CMainFrame;
struct ZPDoc;

// What the frame keeps of the user's translation account.
struct TranslateAccount {
  wxString sessionId;         // empty: no session
  wxString rememberedServer;  // the server the session holds for
  bool automaticMode = false; // the built-in service instead of a user account
};

bool DocHasTranslationUid(ZPDoc* doc);
wxString GetTranslateServer(const TranslateAccount& account);
// True when there is a session and the server is the remembered one; a session on another server
// remembers the new server and answers false.
bool IsSameTranslateServer(TranslateAccount& account, const wxString& server);
// Whether the account still holds the document's original. Errors shown (and cleared): 64 for a
// failed request, 42 for a reply that is not a JSON object; with showMessage an original that is
// gone is said so.
bool ValidateDocUid(TranslateAccount& account, ZPDoc* doc, bool compare, bool showMessage);
// The original downloaded into a new temporary file of the document (deleted when it closes) and
// attached as its comparison document: 1 when a comparison document is attached afterwards (one
// attached already is kept and nothing is sent), else 0 (a document without DocUid sends nothing;
// an original that cannot be opened has its error shown).
int DownloadOriginal(TranslateAccount& account, ZPDoc* doc);
// Whether the frame may offer the comparison with the original: a document that has a comparison
// document or a DocUid, shown by a view that may not modify it.
bool CanCompareWithOriginal(CMainFrame* frame, ZPDoc* doc);
