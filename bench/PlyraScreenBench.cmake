# tinyobjloader only serves as the reference of the OBJ loading benchmark (found in
# cmake/Dependencies.cmake when benchmarks are built); the library does not link it.
target_link_libraries(PlyraScreenBench PRIVATE tinyobjloader::tinyobjloader embree)
target_link_libraries(PlyraScreenBench PRIVATE FrameworkCommon)
