// Writes a small recorder card folder for trying the converters without a device:
//   sample_card <folder>
// The card of the mirror tests: folder "DAY1" with two 4-track segments of audio whose every
// sample tells its track and place. The folder is made when missing.
#include <cstdio>
#include <filesystem>

#include "cardfolder.h"
#include "mirrorcard.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: sample_card <folder>\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    if (!CardWrite(argv[1], MirrorCard())) {
        fprintf(stderr, "sample_card: cannot write the card into %s\n", argv[1]);
        return 1;
    }
    printf("recorder card written to %s\n", argv[1]);
    return 0;
}
