// The main frame's current fitting settings: what the text fitting dialog sets when no text box is
// edited, the defaults for the text boxes made from then on. None until the dialog set them.
#pragma once

struct ZPAutofitSettings;

void SetDefaultAutofitSettings(const ZPAutofitSettings* settings);
// The settings into *settings; false (and *settings untouched) while none were set.
bool GetDefaultAutofitSettings(ZPAutofitSettings* settings);
// Forgets them (tests).
void ClearDefaultAutofitSettings();
