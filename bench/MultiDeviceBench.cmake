# The members are the tests' scripted devices; oneTBB's task_group is the reference.
target_link_libraries(MultiDeviceBench PRIVATE PlatformTesting PlatformDevices PlatformDeviceHub)
