// Auto-translate's steps that need no window: the key request to the translation account and the
// reading of its reply, for the command (mainfrm_translate.cpp) and its tests.
//
// Settings of the installation in the profile (a build names none; without them the command says
// so and sends nothing):
//   "AutoTrans"/"ServiceAddress"  the translation service (host and path, https; http only to this
//                                 machine)
//   "AutoTrans"/"AccountAddress"  the translation account that gives the service's key
#pragma once
#include <string>

#include <wx/string.h>

#include "export/zpmtclient.h"

// The query of the key request: version, build, product, languages, type, platform and the
// machine identifier, each value escaped.
std::string BuildApiKeyQuery(int plang, int slang);
// The primary language identifier (Windows numbering, which the account reads) of a
// user-interface language code; English (9) for one it does not know.
int PrimaryLanguageId(const wxString& code);
// The key reply: "KEY" or "KEY:USAGE"; false for an empty key.
bool ReadApiKeyReply(const std::string& reply, ZPMTSettings* settings);
// Whether the installation names a translation service and account (no request is made); false
// with error 27 recorded.
bool TranslationServiceSetUp();
// Fills the settings for a run: the defaults, the service address and its separator, the key from
// the account, the configuration path. False with the error recorded (66 "Cannot start
// auto-translate\n%s" when the account gave no key, 27 when no service is set up).
bool PrepareTranslation(ZPMTSettings* settings);
bool RequestTranslationApiKey(ZPMTSettings* settings);
