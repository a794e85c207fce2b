# The codec benchmark makes its coded audio with the tests' encoder and times libsoxr beside
# the engine's resampler.
target_link_libraries(codec_bench PRIVATE kivtestsupport soxr)
