// Disk images of a recorder's hard disk for the recovery tool's tests, written from the disk
// layout tables (disk information sector, folder blocks with both copies, the directory,
// 64 KB audio clusters with their 128-byte headers) in any of the four byte orders, as
// sparse files. Every sample is a formula of its segment, track and index, so a test can
// prove every byte of an output file. Independent of the tool's own code.
#ifndef KIV_TEST_KFIMAGE_H
#define KIV_TEST_KFIMAGE_H

#include <cstdint>
#include <string>
#include <vector>

enum KFI_LAYOUT {
    KFI_NATIVE,   // little-endian records, byte-order markers, interleaved little-endian audio
    KFI_PAIRS,    // little-endian records with the bytes of every 16-bit word exchanged
    KFI_BOTH,     // big-endian records with the bytes of every 16-bit word exchanged
    KFI_REVERSED, // big-endian records and audio
};

// Ways a cluster's header sector can be damaged while the audio behind the header is sound.
enum KFI_DAMAGE {
    KFI_MAGIC_ZEROED,   // the two bytes of the magic are zero
    KFI_HEADER_GARBAGE, // all 128 header bytes are noise
    KFI_SEGNUM_BROKEN,  // SegNum reads 0xFFFF, the rest of the header is sound
};

struct KFI_SEGMENT {
    uint16_t segNum = 1;
    uint32_t fileID = 0x1000;
    int channels = 2;
    uint32_t chMask = 0x3;
    uint32_t rate = 48000;
    uint8_t version = 5;
    uint64_t timeCode = 48000ull * 3600; // samples since midnight of the first cluster
    uint64_t firstSample = 0;            // SampleNum of the first cluster
    uint32_t userBits = 0x12345678;
    std::string folderName = "SCENE1";
    // Recorder LBAs of the clusters in chain order; each cluster's NextLBA names the next
    // one, the last one's names the LBA behind it.
    std::vector<uint32_t> lbas;
    // Stored SampleNum of cluster k is firstSample + k * samples per cluster unless listed
    // here (by chain position).
    std::vector<std::pair<int, uint64_t>> sampleNumOverride;
    // NextLBA of cluster k set to this value (by chain position).
    std::vector<std::pair<int, uint32_t>> nextOverride;
    // On a native disk: headers without the byte-order marker, of FileType 1, over planar
    // audio as a PAIRS disk holds it.
    bool unmarked = false;
    // Headers of clusters damaged as stored (by chain position); their audio stays sound.
    std::vector<std::pair<int, KFI_DAMAGE>> damage;
};

struct KFI_FOLDER_ENTRY {
    int channels = 2;
    uint32_t chMask = 0x3;
    uint32_t rate = 48000;
    uint32_t timeCode = 0x00A4CB80; // samples
    uint32_t userBits = 0;
    uint16_t firstCluster = 0x60;   // within the folder
    uint16_t clusters = 4;
    uint32_t date = 0x07E70A05;     // 2023-10-05
    uint32_t time = 0x0C1E2D00;
    std::string scene, take, note;
};

struct KFI_FOLDER {
    int number = 1;
    std::string name = "ABCD"; // 4 characters
    uint16_t version = 9;
    int totalSegs = -1;        // -1: the number of entries
    std::vector<KFI_FOLDER_ENTRY> entries;
    bool badCopy0 = false;     // copy 0 fails its sum, copy 1 is sound
};

struct KFI_DISK {
    KFI_LAYOUT layout = KFI_NATIVE;
    uint32_t capacity = 200000;     // sectors, recorder LBAs
    uint32_t diskInfoLBA = 65664;   // where the disk information lies (recorder LBA)
    uint32_t firstAudioLBA = 0x3000;
    uint32_t volumeStart = 63;      // the recorder LBA of the image's first sector
    int probeAs = -1;               // the probe word as a disk of this KFI_LAYOUT stores it
    std::vector<KFI_SEGMENT> segments;
    std::vector<KFI_FOLDER> folders;
};

#define KFI_CLUSTER 65536
#define KFI_CLUSTER_SECTORS 128

int KFI_BlocksPerCluster(int channels);
uint32_t KFI_SamplesPerCluster(int channels);
// Fills lbas with n clusters one after the other from lba.
void KFI_Linear(KFI_SEGMENT* s, uint32_t lba, int n);
// The 24-bit value of a sample.
uint32_t KFI_Sample(int segNum, int track, uint64_t index);
// Writes the image (sparse, capacity - volumeStart sectors long). false on an I/O failure.
bool KFI_WriteImage(const std::string& path, const KFI_DISK& disk);
// The data a mirror of the segment must write: poly (track -1) with the tracks of
// trackMask interleaved, or that one track, at 16 or 24 bits.
std::vector<uint8_t> KFI_ExpectedAudio(const KFI_SEGMENT& s, uint32_t trackMask, int track, int bits);
// The bytes of one stored cluster (chain position k).
std::vector<uint8_t> KFI_Cluster(const KFI_SEGMENT& s, KFI_LAYOUT layout, int k);

// A sector of a segment's stored cluster: chain position, sector 0..127 within the cluster.
struct KFI_SECTOR {
    int cluster;
    int sector;
};
// KFI_ExpectedAudio of the segment on a disk of that layout on which these sectors cannot be
// read: a sample any of whose three stored bytes lies in one of them is silence, every other
// one is as recorded. silent, when given, receives the number of recorded samples (of all
// tracks) made silence, a sample counted once for each of the sectors it reaches into.
std::vector<uint8_t> KFI_ExpectedAudioLost(const KFI_SEGMENT& s, KFI_LAYOUT layout,
                                           const std::vector<KFI_SECTOR>& lost, uint32_t trackMask, int track,
                                           int bits, uint64_t* silent = nullptr);

#endif
