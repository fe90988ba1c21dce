// Opens each module named on the command line as a process would that links nothing of the
// tree: the module must find every library it needs from the folder it is in. Writes one line
// per module, "<path>: loaded" or "<path>: <the loader's text>", and ends with 0 only when every
// module opened and has the device plug-in entry.

#include <dlfcn.h>

#include <cstdio>

namespace {

// Every symbol is bound at once, so a library missing from a module's links shows as well.
// Under ThreadSanitizer the warp kernels' load-time selectors are instrumented: binding at once
// runs them before the sanitizer's entry points are bound in their library, so that build binds
// on first call (the libraries are still all looked up at once).
#if defined(__SANITIZE_THREAD__)
constexpr int kBinding = RTLD_LAZY;
#else
constexpr int kBinding = RTLD_NOW;
#endif

}  // namespace

int main(int argc, char** argv) {
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        void* module = dlopen(argv[i], kBinding | RTLD_LOCAL);
        if (!module) {
            std::printf("%s: %s\n", argv[i], dlerror());
            ++failures;
            continue;
        }
        if (!dlsym(module, "hvl_initialize_device_plugin")) {
            std::printf("%s: no hvl_initialize_device_plugin\n", argv[i]);
            ++failures;
            continue;
        }
        std::printf("%s: loaded\n", argv[i]);
    }
    return argc > 1 && failures == 0 ? 0 : 1;
}
