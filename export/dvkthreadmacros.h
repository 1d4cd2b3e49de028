// The article-thread macros: THREAD, THREAD_TITLE, THREAD_SUBJECT, THREAD_AUTHOR, THREAD_KEY (an
// entry of the current thread's information) and THREAD_ID (its number).
#pragma once

struct Runway;

// Registers the THREAD family (buffered) and then THREAD_ID with the run context's engine. 0 or
// the engine's code.
int addThreadMacros(Runway* runway);
