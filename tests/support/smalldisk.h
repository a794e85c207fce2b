// A small file system for tests of a full output disk: a tmpfs of a given size mounted over a
// folder, in a mount namespace of the test process's own, so that nothing else on the
// machine sees it and it goes with the process. POSIX only, and only where the machine
// allows it (root, or a user namespace).
#ifndef KIV_TEST_SMALLDISK_H
#define KIV_TEST_SMALLDISK_H

#include <string>

// Mounts a tmpfs of `size` ("120k") over dir. false, with the reason in why, where the
// machine does not allow it.
bool SmallDiskMount(const std::string& dir, const std::string& size, std::string* why);
void SmallDiskUnmount(const std::string& dir);

#endif
