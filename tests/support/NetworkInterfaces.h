#pragma once

#include <string>
#include <vector>

namespace PlyraTest {

/// The names of the network interfaces that are up, loopback aside, each once and sorted: none
/// inside the private network the live DNS-SD tests run in. One entry "(getifaddrs failed)" when
/// the system cannot list them.
std::vector<std::string> interfacesUpBesideLoopback();

}  // namespace PlyraTest
