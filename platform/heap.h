// The C library's heap, tuned once per process for the engine's pattern of use.
#pragma once

// Pages are read into pools of large blocks that are freed whole when the page is read again or
// let go; without a margin the heap gives that memory back to the system and takes it again on
// every page, each time touching fresh pages. Keeps a margin of 16 MB at the heap's top. Safe to
// call from any thread, any number of times; only the first call acts.
void platformHeapTune();
