# The Windows front end (source/win32): its platform-free units build everywhere, the window
# framework stand-in and the controls only in the Windows build.
add_subdirectory(${PROJECT_SOURCE_DIR}/source/win32 ${CMAKE_BINARY_DIR}/source/win32)
