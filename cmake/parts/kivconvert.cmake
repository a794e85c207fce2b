# kivconvert, the Windows converter (source/win32). Its window-free pieces (frontend.cpp)
# build on every platform, so that the native build tests them under the sanitizers.
set(KIV_WIN32_DIR ${PROJECT_SOURCE_DIR}/source/win32)
add_library(kivfrontend STATIC ${KIV_WIN32_DIR}/frontend.cpp)
target_include_directories(kivfrontend PUBLIC ${KIV_WIN32_DIR})
target_link_libraries(kivfrontend PUBLIC kivengine)

# The window classes need the controls (tree list, edit fields) of the front end.
if(WIN32 AND (EXISTS ${KIV_WIN32_DIR}/treelist.h OR KIV_DEV_STUBS))
  # The window classes and the engine callbacks, for the program and its in-process tests;
  # the resources go into each program that makes the windows.
  add_library(kivconvertui STATIC
    ${KIV_WIN32_DIR}/maindlg.cpp
    ${KIV_WIN32_DIR}/optiondlg.cpp
    ${KIV_WIN32_DIR}/kivconvert.cpp)
  target_link_libraries(kivconvertui PUBLIC kivfrontend kivatl kivengine)
  if(KIV_DEV_STUBS)
    target_include_directories(kivconvertui PUBLIC ${KIV_DEV_STUBS})
  endif()
  set(KIV_CONVERT_RC ${KIV_WIN32_DIR}/kivconvert.rc)

  add_executable(kivconvert WIN32 ${KIV_WIN32_DIR}/winmain.cpp ${KIV_CONVERT_RC})
  target_include_directories(kivconvert PRIVATE ${KIV_WIN32_DIR})
  target_link_libraries(kivconvert PRIVATE kivconvertui)
endif()
