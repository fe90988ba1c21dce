target_link_libraries(TransformsBench PRIVATE TBB::tbb)
# OpenBLAS's dgetrf is the speed reference of the spline's dense solver; only the benchmark
# links it.
target_link_libraries(TransformsBench PRIVATE PkgConfig::openblas PkgConfig::lapacke)
