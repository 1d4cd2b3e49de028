// The Help buttons of the document dialogs: the online help has no topics in this version, so a
// Help button says so, naming its topic.
#pragma once

void ShowDocDialogHelp(const char* dialog, const char* topic);
