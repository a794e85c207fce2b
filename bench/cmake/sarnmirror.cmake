# The mirror benchmark writes its card with the tests' card and audio-block fixture writers.
target_link_libraries(sarnmirror_bench PRIVATE kivtestsupport)
