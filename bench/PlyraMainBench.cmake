target_link_libraries(PlyraMainBench PRIVATE TBB::tbb FrameworkCommon Qt5::Core)
target_compile_definitions(PlyraMainBench PRIVATE PLYRA_EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
# The draw manager's benchmark runs the application model on a fake device.
target_link_libraries(PlyraMainBench PRIVATE PlyraControl PlatformTesting PlatformDevices PlatformDeviceHub HVLQtGui)
# The projector control benchmark drives the power models, a button group of the widget library.
target_link_libraries(PlyraMainBench PRIVATE Qt5::Widgets)
