target_link_libraries(TransformsBench PRIVATE TBB::tbb)
