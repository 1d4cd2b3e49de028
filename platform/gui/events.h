// Window messages registered by name: one event type per name, the same for every caller. Names
// compare without regard to case; a null or empty name gives wxEVT_NULL.
#pragma once
#include <wx/event.h>

wxEventType RegisterWindowMessage(const char* name);
