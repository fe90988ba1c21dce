target_link_libraries(PlyraControlBench PRIVATE FrameworkCommon Transforms TBB::tbb PlyraScreen)
