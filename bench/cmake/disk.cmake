# The disk-table benchmark fills its table with the tests' loader-like helper.
target_link_libraries(disk_bench PRIVATE kivtestsupport)
