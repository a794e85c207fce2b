// Loads a card folder into the disk table the way an Add-source run does (the loader, then
// the run's clean-up), for tests that need a loaded card without a whole engine run.
#ifndef KIV_TEST_CARDLOAD_H
#define KIV_TEST_CARDLOAD_H

#include <string>
#include <vector>

// InitInputDisk's result for folder. The wrapper files and the directory file are closed
// again afterwards; the disk table and the working records keep the load.
int CardLoad(const std::string& folder);

// The segment list as a front end reads it: one line per segment, the given properties
// each followed by "|".
std::vector<std::string> CardSegmentList(const std::vector<const char*>& properties);

#endif
