// Transmitter (Ulk) card fixtures: writes the folder a transmitter card is copied into,
// "KDIR.KKK" and its "KBLKnnnn.KIV" wrapper files, from the card's layout tables, in either
// byte order. Written independently of the engine's readers, so that a misread offset or
// byte order fails a test.
//
// The card is built by replaying its recordings, oldest first, into the audio ring the way
// the transmitter writes it, so later recordings overwrite earlier ones:
//   "KDIR.KKK" sector k stands for LBA dirFileLBA + k.
//   dirFileLBA                         disk information
//   folderAreaLBA, + 1                 folder records 0 and 1 of copy 0
//   folderAreaLBA + folderSizeTerm     copy 0's directory: entry i in sector i (0..raw - 1)
//   the same again stride sectors on   copy 1 (stride = folderSizeTerm + raw x dirStrideTerm)
//   audStartLBA ...                    the ring of ringClusters clusters of 512 sectors, cut
//                                      into wrapper files of odd sizes (partial last sectors)
// Every cluster a recording touches starts with a directory sector: the recording's stored
// entry, open (123), with the size recorded before that cluster. Every audio sector carries
// a play header with the timecode of its first sample and one sector of coded tone, the
// same coded sector throughout a recording (the tone's period divides a sector).
#ifndef KIV_TEST_ULKCARD_H
#define KIV_TEST_ULKCARD_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#define ULK_CARD_SECTOR 512
#define ULK_CARD_CLUSTER 512
#define ULK_CARD_RATE 32000
#define ULK_CARD_DAY (86400ull * 32000ull)

// One recording, in recording order.
struct ULK_CARD_RECORDING {
    int entry = 0;                 // directory entry 1..E it used (0: the next in turn)
    int segIndex = 0;              // 0: its place in the list + 1
    uint32_t fileId = 0;           // 0: 0x5000 + its place
    uint32_t audioSectors = 100;   // audio sectors recorded (directory sectors come on top)
    int format = 0;                // play-header format: 0 (US), 1 (EU), 2 (two channels)
    uint32_t timeCode = 0;         // of the first sample, samples past midnight at 32000 Hz
    uint32_t userBits = 0;
    uint8_t frameRateIndex = 2;
    uint32_t sampleRate = ULK_CARD_RATE;
    uint16_t samplesPerChunk = 16;
    uint32_t date = 0x07E90C0C;    // year << 16, month << 8, day
    uint32_t time = 0x0A141E05;
    uint16_t flags = 0;
    uint16_t channelNumber = 1;
    uint32_t chMask = 1;
    uint8_t channelCount = 1;
    uint8_t fileType = 0;
    int toneCycles = 0;            // tone cycles per audio sector (0: 3 + its place)
    std::string scene, take, note, tape, text164, transmitterName = "TX1";  // cut to width
    bool open = false;             // still recording when the card was taken out
};

struct ULK_CARD_SPEC {
    bool bigEndian = false;        // every numeric field, play header and audio word
    uint32_t capacityLBA = 3000000;
    uint32_t dirFileLBA = 100;
    uint32_t folderAreaLBA = 120;
    uint16_t folderSizeTerm = 4;
    uint16_t dirStrideTerm = 1;
    uint16_t rawSegmentCount = 40; // directory sectors per copy
    uint16_t ringEntryCount = 30;  // E
    int16_t cutK = 512;
    uint32_t audStartLBA = 7000;   // S
    uint32_t ringClusters = 6;     // Z = 512 x ringClusters
    uint32_t firstCluster = 0;     // cluster where the first recording starts
    int firstEntry = 1;            // entry of the first recording when it names none
    std::string folderName = "ULKFOLDER";
    std::vector<ULK_CARD_RECORDING> recordings;
    // Size in bytes of each wrapper file; empty: odd sizes that cover the ring.
    std::vector<uint32_t> wrapperBytes;
    // Folder record 1 of copy 0 names this newest entry instead (-1: the true one), to make
    // copy 0 unusable.
    int copy0LastSeg = -1;
    int lastSegOverride = -1;      // both copies
    // Whole ring sectors replaced after the recordings (LBA -> 512 bytes).
    std::map<uint32_t, std::vector<uint8_t>> ringPatches;
};

// Where a recording landed in the ring.
struct ULK_CARD_PLACED {
    int entry;
    int segIndex;
    uint32_t fileId;
    uint32_t beginLBA;             // its first directory sector
    uint32_t sizeLBA;              // sectors written, directory sectors included
    uint32_t nextLBA;              // the directory sector where the next recording starts
    uint32_t chunksPerSector;      // Q
    uint64_t sizeChunks;
};

// Chunks (16 samples each) per audio sector of a format.
int UlkCardChunksPerSector(int format);
std::vector<ULK_CARD_PLACED> UlkCardPlan(const ULK_CARD_SPEC& card);
// The timecode of audio sector `index` (0-based, directory sectors not counted) of a
// recording.
uint32_t UlkCardSectorTimecode(const ULK_CARD_RECORDING& r, const ULK_CARD_PLACED& p, uint64_t index);
// Hz of the recording's tone (left channel; the right one is twice as fast at half level).
double UlkCardToneHz(const ULK_CARD_SPEC& card, size_t recording);

// Writes the card into folder (which must exist). False on a write failure.
bool UlkCardWrite(const std::string& folder, const ULK_CARD_SPEC& card);
// The whole ring as written (Z x 512 bytes), and the "KDIR.KKK" image.
std::vector<uint8_t> UlkCardRing(const ULK_CARD_SPEC& card);
std::vector<uint8_t> UlkCardKdir(const ULK_CARD_SPEC& card);

// Stored records as the writer lays them out, for tests of single records. used and
// sizeLBA / sizeChunks are what the entry says at that moment.
void UlkCardDiskInfoSector(const ULK_CARD_SPEC& card, uint8_t out[ULK_CARD_SECTOR]);
void UlkCardDirSector(const ULK_CARD_SPEC& card, const ULK_CARD_RECORDING& r, const ULK_CARD_PLACED& p,
                      uint16_t used, uint32_t sizeLBA, uint32_t sizeChunks, uint8_t out[ULK_CARD_SECTOR]);

#endif
