// Help: one web page per topic on the maker's help site, in the user-interface language, opened
// with the desktop's opener. The site is a setting of the installation in the profile (a build
// names none; without it the help commands say so):
//   "Settings"/"HelpHost"        the help site; the pages are under "/help/0774/[lc]"
//   "Settings"/"SupportAddress"  the technical-support page; "[lc]" stands for the language code
#pragma once
#include <string>

class wxWindow;

// The page address of topic below base: every "[lc]" of base replaced by languageCode (left as it
// is when languageCode is null), the whole lower-cased, then "?topic" when it holds ".htm", else
// "/topic.html" (the topic keeps its case). Empty for a null or empty topic or base.
std::string HelpTopicAddress(const std::string& base, const char* languageCode, const char* topic);
// The help site's base address ("HOST/help/0774/[lc]"), empty when none is set.
std::string GetHelpBaseAddress();
// Opens topic's page with the desktop's opener as one argument; a browser that does not start is
// not reported. Nothing for a null or empty topic; without a help site, a message says so. Whether
// the opener was started.
bool ShowHelpTopic(const char* topic);
// The technical-support page: opened, or a message with the address when the opener failed, or a
// message that none is set.
void ShowTechnicalSupport();
// The help of a dialog: its help button (when given) and F1 anywhere in it open topic.
void BindHelpTopic(wxWindow* dialog, wxWindow* helpButton, const char* topic);
