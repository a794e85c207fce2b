# kivconvert, the Windows converter (source/win32), over the framework stand-in and the
# controls of win32.cmake (this file comes after it). Its window-free pieces (frontend.cpp)
# join the front end's platform-free library, so that the native build tests them under the
# sanitizers.
set(KIV_WIN32_DIR ${PROJECT_SOURCE_DIR}/source/win32)
target_sources(kivfrontend PRIVATE ${KIV_WIN32_DIR}/frontend.cpp)
target_link_libraries(kivfrontend PUBLIC kivengine)

if(WIN32)
  # The window classes and the engine callbacks, for the program and its in-process tests;
  # the resources go into each program that makes the windows.
  add_library(kivconvertui STATIC
    ${KIV_WIN32_DIR}/maindlg.cpp
    ${KIV_WIN32_DIR}/optiondlg.cpp
    ${KIV_WIN32_DIR}/kivconvert.cpp)
  target_link_libraries(kivconvertui PUBLIC kivcontrols kivfrontend kivatl kivengine)
  set(KIV_CONVERT_RC ${KIV_WIN32_DIR}/kivconvert.rc)

  add_executable(kivconvert WIN32 ${KIV_WIN32_DIR}/winmain.cpp ${KIV_CONVERT_RC})
  target_include_directories(kivconvert PRIVATE ${KIV_WIN32_DIR})
  target_link_libraries(kivconvert PRIVATE kivconvertui)
endif()
