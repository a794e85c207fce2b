# The MP3 benchmark encodes through the bundle's library, like the converters.
kiv_lame_bundle_link(${CMAKE_CURRENT_BINARY_DIR})
# The engine's callbacks and the file helpers come from the test support.
target_link_libraries(lame_bench PRIVATE kivtestsupport)
