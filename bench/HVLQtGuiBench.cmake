# The widgets run on the offscreen platform; the reference writes into a Qt item model.
target_link_libraries(HVLQtGuiBench PRIVATE Qt5::Widgets Qt5::Gui Qt5::Core)
