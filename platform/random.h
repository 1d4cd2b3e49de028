// The system's cryptographic random source.
#pragma once
#include <cstddef>

// Fills n bytes from getrandom(2); 0, or the errno value when the source fails.
int platformRandomBytes(void* buffer, size_t n);
