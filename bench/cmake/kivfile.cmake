# KivFile's benchmark writes its image with the tests' disk-image fixture writer and runs
# the KivFile program of the same build.
target_sources(kivfile_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/kfimage.cpp)
target_compile_definitions(kivfile_bench PRIVATE KIVFILE_EXE="$<TARGET_FILE:KivFile>")
add_dependencies(kivfile_bench KivFile)
