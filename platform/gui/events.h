// Window messages registered by name: one event type per name, the same for every caller.
#pragma once
#include <wx/event.h>

wxEventType RegisterWindowMessage(const char* name);
