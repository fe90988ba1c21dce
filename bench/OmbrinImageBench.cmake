# Imath's half conversion is the speed reference of floatToHalf.
target_link_libraries(OmbrinImageBench PRIVATE Imath::Imath FrameworkCommon TBB::tbb)
