// The sanitizers' options of every fuzz target, read at start-up.
//
// detect_odr_violation=1: the common code (Framework/Common) is compiled into each library
// that links it, on purpose (each keeps its own handlers), and its exported exception family
// is then one definition in several libraries; only globals whose definitions differ in size
// are reported.
extern "C" const char* __asan_default_options() {
    return "detect_odr_violation=1";
}

extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1";
}
