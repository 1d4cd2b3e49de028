// Preloaded into a program under the leak check: dlclose leaves every module mapped, so that
// allocations a library made before the program unloaded it (SANE unloads its backends at each
// session's end) are still named by their module and can be matched by a suppression.
extern "C" int dlclose(void*) { return 0; }
