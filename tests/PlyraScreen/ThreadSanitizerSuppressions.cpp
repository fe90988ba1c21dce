// What ThreadSanitizer is not to report in these tests; it reads this at start-up in a
// -DPLYRA_TSAN=ON build, and nothing calls it otherwise.
//
// Embree and oneTBB come from Debian without ThreadSanitizer instrumentation: the ordering
// their own atomics and task scheduler give is invisible to it, so the memory their worker
// threads hand back and forth shows up as races inside them. Creating and releasing the
// shared Embree device (under the process-wide device lock) feeds those worker threads too;
// as Embree's code is not instrumented, such stacks end in the mesh screen's constructor and
// destructor, or in the string comparison that Embree calls.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libembree3.so\n"
           "race:libtbb.so\n"
           "race:MeshScreen::MeshScreen\n"
           "race:MeshScreen::~MeshScreen\n"
           "race:RayScene::RayScene\n"
           "race:RayScene::~RayScene\n"
           "race:std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >::compare\n";
}
