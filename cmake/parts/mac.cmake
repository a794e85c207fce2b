# KivConvertMac on GNUstep: the third build, in a folder of its own (scripts/test uses
# build/mac), with clang++ for C++ and Objective-C++:
#   CC=clang CXX=clang++ OBJCXX=clang++ cmake -S . -B build/mac -DKIV_MAC=ON -DKIV_TESTS=OFF [-DKIV_SANITIZE=ON]
# It holds the engine (POSIX flavour), the Cocoa layer of source/mac, the application
# bundle KivConvertMac.app and the tests of tests/mac, which need an X server
# (scripts/mac-env runs a command under a private Xvfb and gdnc).
option(KIV_MAC "Build KivConvertMac on GNUstep (clang++)" OFF)
if(NOT KIV_MAC)
  return()
endif()
if(KIV_TESTS)
  message(FATAL_ERROR "The GNUstep build has its own tests (tests/mac): configure it with -DKIV_TESTS=OFF")
endif()

enable_language(OBJCXX)

# GNUstep's headers are written for gcc's Objective-C runtime; clang reads them with that
# runtime and gcc's objc headers (g++ cannot compile fast enumeration in Objective-C++).
execute_process(COMMAND gcc -print-file-name=include OUTPUT_VARIABLE KIV_GCC_INCLUDE
                OUTPUT_STRIP_TRAILING_WHITESPACE)
add_library(kivgnustep INTERFACE)
target_compile_definitions(kivgnustep INTERFACE
  KIV_GNUSTEP GNUSTEP GNUSTEP_BASE_LIBRARY=1 GNU_GUI_LIBRARY=1 GNU_RUNTIME=1)
target_compile_options(kivgnustep INTERFACE
  $<$<COMPILE_LANGUAGE:OBJCXX>:-fobjc-runtime=gcc -fobjc-exceptions -fexceptions
    -fconstant-string-class=NSConstantString -idirafter ${KIV_GCC_INCLUDE}>)
target_include_directories(kivgnustep SYSTEM INTERFACE /usr/include/GNUstep)
target_link_libraries(kivgnustep INTERFACE gnustep-gui gnustep-base objc)

# The Objective-C++ layer: the bundle location and Preferences folder the engine asks for,
# and the window (controller, callbacks, tree items, formatter, layout, sheets). The
# engine's folder was set up before this language was enabled, so the layer is a library
# of this folder; the engine and the layer call each other.
set(KIV_MAC_DIR ${PROJECT_SOURCE_DIR}/source/mac)
add_library(kivmac STATIC
  ${KIV_MAC_DIR}/macbundle_gnustep.mm ${KIV_MAC_DIR}/macfolders_gnustep.mm
  ${KIV_MAC_DIR}/maincontroller.mm ${KIV_MAC_DIR}/maccallbacks.mm ${KIV_MAC_DIR}/macitems.mm
  ${KIV_MAC_DIR}/macui.mm ${KIV_MAC_DIR}/mainwindow.mm)
target_include_directories(kivmac PUBLIC ${KIV_MAC_DIR})
target_link_libraries(kivmac PUBLIC kivengine kivgnustep)
target_link_libraries(kivengine PUBLIC kivgnustep kivmac)
set_target_properties(kivmac kivengine PROPERTIES LINK_INTERFACE_MULTIPLICITY 3)
set(KIV_MAC_LIBS kivmac kivengine)

# The application bundle, in GNUstep's form (the executable at the top of the .app, which
# is then the main bundle), carrying the MP3 encoder library where the engine looks.
set(KIV_MAC_APP ${CMAKE_BINARY_DIR}/KivConvertMac.app)
add_executable(KivConvertMac ${KIV_MAC_DIR}/main_mac.mm)
target_link_libraries(KivConvertMac PRIVATE ${KIV_MAC_LIBS} kivgnustep)
set_target_properties(KivConvertMac PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KIV_MAC_APP})
file(MAKE_DIRECTORY ${KIV_MAC_APP}/Resources)
file(WRITE ${KIV_MAC_APP}/Resources/Info-gnustep.plist
  "{\n  ApplicationName = \"KivConvertMac\";\n  NSExecutable = \"KivConvertMac\";\n  NSPrincipalClass = \"NSApplication\";\n}\n")
kiv_lame_bundle_link(${KIV_MAC_APP})

# Tests: GoogleTest from Debian's sources, the fixture writers (without the recording
# callbacks: the window's own are under test), one program in a bundle of its own.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
file(GLOB KIV_MAC_SUPPORT CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
list(FILTER KIV_MAC_SUPPORT EXCLUDE REGEX "(recording_gui|scratch_test)\\.cpp$")
add_library(kivmacsupport STATIC ${KIV_MAC_SUPPORT})
target_include_directories(kivmacsupport PUBLIC ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(kivmacsupport PUBLIC kivengine GTest::gtest)

set(KIV_MAC_TEST_APP ${CMAKE_BINARY_DIR}/tests/KivConvertMacTest.app)
file(GLOB KIV_MAC_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/mac/*.mm)
add_executable(KivConvertMacTest ${KIV_MAC_TESTS})
target_link_libraries(KivConvertMacTest PRIVATE kivmacsupport ${KIV_MAC_LIBS} GTest::gtest kivgnustep)
set_target_properties(KivConvertMacTest PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KIV_MAC_TEST_APP})
kiv_lame_bundle_link(${KIV_MAC_TEST_APP})

enable_testing()
set(work ${CMAKE_BINARY_DIR}/tests/work)
file(MAKE_DIRECTORY ${work})
add_test(NAME KivConvertMacTest COMMAND KivConvertMacTest WORKING_DIRECTORY ${work})
# With the sanitizers, leaks are not reported: GNUstep, the objc runtime and fontconfig keep
# memory until the program ends.
set_tests_properties(KivConvertMacTest PROPERTIES
  ENVIRONMENT "KIV_SOURCE_DIR=${PROJECT_SOURCE_DIR};KIV_BINARY_DIR=${PROJECT_BINARY_DIR};ASAN_OPTIONS=detect_leaks=0")

# The README's picture of the window (scripts/mac-screenshot); not a test.
add_executable(KivConvertMacShot ${PROJECT_SOURCE_DIR}/tests/mac/shot/kivconvertmac_shot.mm)
target_link_libraries(KivConvertMacShot PRIVATE kivmacsupport ${KIV_MAC_LIBS} kivgnustep)
set_target_properties(KivConvertMacShot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/KivConvertMacShot.app)
