#pragma once

namespace PlyraTest {

/// Thread-sanitizer rules for programs that ray-cast mesh screens. Embree comes from Debian
/// without instrumentation: the ordering that its own atomics and worker threads give is
/// invisible to the sanitizer, so memory they hand back and forth shows up as races inside
/// it, and creating or releasing the shared Embree device (under the process-wide device lock)
/// ends such stacks in the mesh screen's constructor and destructor or in the string comparison
/// that Embree calls. Combine them with kTsanTbbSuppressions where oneTBB is used too.
inline constexpr char kTsanEmbreeSuppressions[] =
    "race:libembree3.so\n"
    "race:MeshScreen::MeshScreen\n"
    "race:MeshScreen::~MeshScreen\n"
    "race:RayScene::RayScene\n"
    "race:RayScene::~RayScene\n"
    "race:std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >::compare\n";

}  // namespace PlyraTest
