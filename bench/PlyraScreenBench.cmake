# tinyobjloader only serves as the reference of the OBJ loading benchmark.
find_package(tinyobjloader CONFIG REQUIRED)
target_link_libraries(PlyraScreenBench PRIVATE tinyobjloader::tinyobjloader embree)
target_link_libraries(PlyraScreenBench PRIVATE FrameworkCommon)
