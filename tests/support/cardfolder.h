// Card-folder fixtures: writes the folder a recorder (Sarn) card is copied into,
// "KDIR.KKK" and its "KBLKnnnn.KIV" wrapper files, from the card's layout tables, in any of
// the byte orders a recorder uses. Written independently of the engine's readers, so that
// a misread offset or byte order fails a test.
//
// Layout of a written card (all LBAs are medium sectors of 512 bytes):
//   "KDIR.KKK" sector k stands for LBA dirBaseLBA + k.
//   dirBaseLBA            disk information
//   folderAreaLBA + f     folder record f (0..124), for every folder in `folders`
//   dirLBA + i            directory entry sector i of a folder (512 sectors per folder;
//                         by default the folders' directories follow the folder area in
//                         the order of `folders`)
//   audStartLBA ...       the audio area, cut into the wrapper files KBLK0000.KIV onwards.
//                         Every sector carries its own LBA (CardAreaSector), except where
//                         `audio` places other bytes.
#ifndef KIV_TEST_CARDFOLDER_H
#define KIV_TEST_CARDFOLDER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#define CARD_SECTOR 512

// How the multi-byte fields of a stored record are laid out.
enum CARD_ORDER {
    CARD_NATIVE,          // little-endian fields
    CARD_FIELD_REVERSED,  // each numeric field big-endian (the disk magic stays little-endian)
    CARD_WORD_SWAPPED,    // little-endian, then the two bytes of every 16-bit word exchanged
    CARD_BOTH_SWAPPED,    // big-endian fields (the disk magic too), then every word swapped
};

// One directory entry (segment slot) of a recorder folder.
struct CARD_DIR_ENTRY {
    int slot = 1;                 // directory sector 1..511; the segment list reads 1..DirCount
    uint16_t magic = 0xBCDE;
    int8_t used = 1;              // 0 unused, 1 closed, 123 open
    uint8_t fileType = 10;
    uint8_t channelCount = 2;
    uint8_t frameRateIndex = 2;
    uint32_t sampleRate = 48000;
    uint64_t timeCode = 0;        // samples since midnight
    uint32_t chMask = 0x3;        // as stored: all 32 bits (the name layout follows it)
    uint32_t userBits = 0;
    uint64_t beginLBA = 0;
    uint64_t sizeBytes = 0;
    uint64_t sizeSamples = 0;
    uint32_t date = 0;            // year << 16, month << 8, day
    uint32_t time = 0;            // hour << 24, minute << 16, second << 8, frame
    uint32_t fileId = 0;
    uint64_t sizeLBA = 0;
    uint16_t segNum = 1;
    uint8_t mixLevel = 0;
    uint32_t mixMask = 0;
    std::string scene, take, note;        // cut to 16, 8 and 32 bytes
    std::vector<std::string> trackNames;  // cut to the slot width of the mask's layout
    bool marker = true;                   // store 0x11223344 (in the record's order)
};

// One recorder folder record, with its directory.
struct CARD_FOLDER_SPEC {
    int number = 1;               // 0..124
    uint16_t magic = 0x6677;
    uint8_t inUse = 1;
    uint64_t dirLBA = 0;          // 0: placed by the writer (see the layout above)
    uint16_t firstSeg = 1;
    uint16_t totalSegs = 0;       // also the segment count the loader tests
    uint16_t dirCount = 0;        // entries the segment list walks
    std::string name;             // cut to 32 bytes
    bool marker = true;
    std::vector<CARD_DIR_ENTRY> entries;
};

struct CARD_SPEC {
    CARD_ORDER order = CARD_NATIVE;
    uint32_t capacityLBA = 4000000;
    uint32_t dirBaseLBA = 1000;
    uint32_t folderAreaLBA = 1016;
    uint32_t audStartLBA = 9000;
    uint32_t folderCount = 0;
    uint8_t samplesPerChunk = 32;  // byte 10; any value but 0x20 reads as a word-swapped card
    uint32_t orderHint = 7;        // the word at 56 (below 255 marks a little-endian card without marker)
    bool marker = true;
    std::vector<CARD_FOLDER_SPEC> folders;
    // Size in bytes of each wrapper file, KBLK0000.KIV onwards; a partial last sector is
    // filled with 0xEE.
    std::vector<uint32_t> wrapperBytes;
    // Bytes placed at an LBA of the audio area (they may span sectors and files); later
    // fixtures put audio blocks here.
    std::map<uint32_t, std::vector<uint8_t>> audio;
    std::string kdirName = "KDIR.KKK";
    std::string wrapperPattern = "KBLK%04d.KIV";  // printf pattern of the wrapper names
    long long kdirBytes = -1;      // cut "KDIR.KKK" to this size (-1: whole)
};

// Writes the card into folder (which must exist). False on a write failure.
bool CardWrite(const std::string& folder, const CARD_SPEC& card);

// The stored records, as the writer lays them out, for tests of single records.
void CardDiskInfoSector(const CARD_SPEC& card, uint8_t out[CARD_SECTOR]);
void CardFolderSector(CARD_ORDER order, const CARD_FOLDER_SPEC& folder, uint64_t dirLBA, uint8_t out[CARD_SECTOR]);
void CardDirSector(CARD_ORDER order, const CARD_DIR_ENTRY& entry, uint8_t out[CARD_SECTOR]);
// The directory LBA the writer gives folder number `number` of the card.
uint64_t CardFolderDirLBA(const CARD_SPEC& card, int number);

// The audio block header at the start of every 64 KB block.
struct CARD_AUDIO_HEADER {
    uint16_t magic = 0x6677;
    uint8_t version = 5;
    uint8_t fileType = 10;
    uint16_t segNum = 1;
    uint64_t sampleNum = 0;
    uint32_t sampleRate = 48000;
    uint16_t chunkCount = 0;
    uint8_t channelCount = 2;
    uint16_t checksum = 0;
    uint16_t bytesPerChunk = 192;
    uint32_t byteSkip = 128;
    uint32_t thisLBA = 0;
    uint64_t timeCode = 0;
    uint32_t channelMask = 3;
    uint32_t nextLBA = 0;
    uint32_t fileId = 0;
    uint32_t userBits = 0;
    std::string folderName;       // cut to 16 bytes
    bool marker = true;
};
void CardAudioHeader(CARD_ORDER order, const CARD_AUDIO_HEADER& hdr, uint8_t out[128]);

// The content the writer gives audio-area sector `lba`: its LBA, its complement and a
// pattern that depends on both the LBA and the byte's place.
void CardAreaSector(uint32_t lba, uint8_t out[CARD_SECTOR]);
// The LBA a sector written by CardAreaSector carries, or -1 when it is not such a sector.
long long CardSectorLBA(const uint8_t sector[CARD_SECTOR]);

// A small recorder card: folders 1 ("DAY1") and 3 ("DAY2") with segments using each of the
// three track-name layouts, an open and an unused entry, and four wrapper files of 100
// sectors. Tests change what they need.
CARD_SPEC CardSampleRecorder();

#endif
