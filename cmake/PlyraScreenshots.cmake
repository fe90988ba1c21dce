# Screenshots of the windows for a reviewer:
#   plyra_add_screenshot(Window TARGET test-program FILTER gtest-pattern)
# runs the test program's screenshot tests (FILTER) on a virtual X display of 1600 x 1000 at 24
# bits, with the xcb platform, and leaves <build>/screenshots/<Window>.png. The tests find the
# folder in PLYRA_SCREENSHOT_DIR. Every such entry is labelled `screenshot` and holds one lock,
# since parallel `xvfb-run -a` runs can pick the same display number. The test program's own
# entries leave the screenshot tests out (plyra_add_test's EXCLUDE). A screenshot needs neither
# OpenGL nor a session bus: without them the xcb platform loads neither Mesa's GLX nor D-Bus,
# whose libraries keep allocations past the end of the program.
find_program(PLYRA_XVFB_RUN xvfb-run)

function(plyra_add_screenshot window)
  cmake_parse_arguments(S "" "TARGET;FILTER" "" ${ARGN})
  if(NOT S_TARGET OR NOT S_FILTER)
    message(FATAL_ERROR "plyra_add_screenshot(${window}) needs TARGET and FILTER")
  endif()
  if(NOT PLYRA_XVFB_RUN)
    message(STATUS "xvfb-run not found: no screenshot of ${window}")
    return()
  endif()
  # The thread-sanitizer build leaves the screenshots out: the X libraries under the xcb platform
  # are not instrumented, hand memory between their own threads and destroy a held lock when the
  # display closes. The windows' code runs under that sanitizer offscreen, in the other entries.
  if(PLYRA_TSAN)
    return()
  endif()
  add_test(NAME Screenshot.${window}
    COMMAND ${PLYRA_XVFB_RUN} -a -s "-screen 0 1600x1000x24"
            $<TARGET_FILE:${S_TARGET}> --gtest_filter=${S_FILTER})
  set_tests_properties(Screenshot.${window} PROPERTIES
    LABELS screenshot
    RESOURCE_LOCK plyra_xvfb_display
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_XCB_GL_INTEGRATION=none;DBUS_SESSION_BUS_ADDRESS=disabled:;PLYRA_SCREENSHOT_DIR=${PROJECT_BINARY_DIR}/screenshots"
    TIMEOUT 120)
endfunction()
