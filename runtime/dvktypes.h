// Basic types shared by every module of the engine.
#pragma once
#include <cstddef>
#include <cstdint>

// One unit of the engine's 16-bit text ("istr"): UTF-16, never wchar_t.
typedef char16_t ichar;

#if defined(__GNUC__)
#define DVK_PRINTF(fmtpos, argpos) __attribute__((format(printf, fmtpos, argpos)))
#else
#define DVK_PRINTF(fmtpos, argpos)
#endif
