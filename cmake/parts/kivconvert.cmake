# kivconvert, the Windows converter (source/win32). Its window-free pieces (frontend.cpp)
# build on every platform, so that the native build tests them under the sanitizers.
add_library(kivfrontend STATIC ${PROJECT_SOURCE_DIR}/source/win32/frontend.cpp)
target_include_directories(kivfrontend PUBLIC ${PROJECT_SOURCE_DIR}/source/win32)
target_link_libraries(kivfrontend PUBLIC kivengine)
