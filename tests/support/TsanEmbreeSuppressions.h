#pragma once

namespace PlyraTest {

/// Thread-sanitizer rules for Embree (mesh screens' ray casting). Embree comes from Debian
/// without instrumentation: the ordering that its own atomics and worker threads give is
/// invisible to the sanitizer. Part of the one rule set (TsanRules.h).
inline constexpr char kTsanEmbreeSuppressions[] =
    // Memory that Embree's own threads hand back and forth through its uninstrumented atomics.
    "race:libembree3.so\n"
    // The shared Embree device is made and released under the process-wide device lock, which
    // Embree's threads then read without a lock the sanitizer can see; the stacks end in:
    "race:MeshScreen::MeshScreen\n"   // the mesh screen's constructor, which makes the scene,
    "race:MeshScreen::~MeshScreen\n"  // its destructor, which releases it,
    "race:RayScene::RayScene\n"       // the scene's constructor (device and geometry),
    "race:RayScene::~RayScene\n"      // the scene's destructor,
    // and the string comparison that Embree calls while it makes the device.
    "race:std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >::compare\n";

}  // namespace PlyraTest
