// Writes a small card folder for trying the converters without a device:
//   sample_card <folder>                  a recorder card
//   sample_card --transmitter <folder>    a transmitter card
// The recorder card is the mirror tests' card: folder "DAY1" with two 4-track segments of
// audio whose every sample tells its track and place. The transmitter card holds two closed
// recordings of a coded tone (mono, then two channels) and one still open when the card was
// taken out, so the loader's recovery shows too. The folder is made when missing.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cardfolder.h"
#include "mirrorcard.h"
#include "ulkcard.h"

static ULK_CARD_SPEC SampleTransmitterCard()
{
    ULK_CARD_SPEC card;
    card.folderName = "SAMPLETX";
    card.ringClusters = 16;
    const struct {
        uint32_t sectors;
        int format;
        uint32_t timeCode;  // seconds past midnight
        const char* scene;
        const char* take;
        bool open;
    } takes[] = {
        {1200, 0, 10 * 3600, "12A", "1", false},
        {900, 2, 10 * 3600 + 120, "12A", "2", false},
        {700, 0, 10 * 3600 + 300, "12B", "1", true},
    };
    for (const auto& t : takes) {
        ULK_CARD_RECORDING r;
        r.audioSectors = t.sectors;
        r.format = t.format;
        if (t.format == 2) {
            r.channelCount = 2;
            r.chMask = 3;
        }
        r.timeCode = t.timeCode * ULK_CARD_RATE;
        r.scene = t.scene;
        r.take = t.take;
        r.transmitterName = "BOOM";
        r.open = t.open;
        card.recordings.push_back(r);
    }
    return card;
}

int main(int argc, char** argv)
{
    const bool transmitter = argc == 3 && strcmp(argv[1], "--transmitter") == 0;
    if (argc != 2 && !transmitter) {
        fprintf(stderr, "usage: sample_card [--transmitter] <folder>\n");
        return 2;
    }
    const char* folder = argv[argc - 1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const bool written = transmitter ? UlkCardWrite(folder, SampleTransmitterCard()) : CardWrite(folder, MirrorCard());
    if (!written) {
        fprintf(stderr, "sample_card: cannot write the card into %s\n", folder);
        return 1;
    }
    printf("%s card written to %s\n", transmitter ? "transmitter" : "recorder", folder);
    return 0;
}
