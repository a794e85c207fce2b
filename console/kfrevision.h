// The revisions of KivFile that can be built: the current one ("509") and the earlier
// 5.05, 5.06 and 5.08. One table of traits holds every way in which they differ; each
// executable selects its row at start.
#ifndef KF_REVISION_H
#define KF_REVISION_H

#include <cstdint>

enum KF_ORDER_RULE {
    KF_ORDER_DETECT,     // disk records: the four layouts detected; audio headers: each its own
    KF_ORDER_MARKER,     // the byte-order marker means host order, else pairs swapped and fields reversed
    KF_ORDER_ALWAYS_BOTH // always pairs swapped and fields reversed
};

struct KF_REVISION {
    int number;              // 505, 506, 508, 509
    const char* tag;         // as the usage text shows it
    int tracks;              // tracks the switches, header and demultiplexers handle
    int oldUsage;            // one-line banner, "usage: KivFile SourceDrive:", "KivFile_505" example
    int nameSwitch;          // -N exists
    int recordOrder;         // KF_ORDER_RULE of the disk information and directory
    int audioOrder;          // KF_ORDER_RULE of the audio cluster headers
    uint32_t probeLBA;       // where the disk information is looked for first
    uint32_t searchFrom;     // then searched from, to
    uint32_t searchTo;
    int candidateWF;         // a candidate must begin with 'w', 'f' (else 'w' or 'f' first)
    int firstHeaderLoose;    // first header: magic and SegNum <= 512 only
    int scanByCapacity;      // the scan also ends after CapacityLBA / 128 clusters
    int progressEvery32;     // scan progress every 32nd cluster only, "(%dMB)"
    int polyNameTwice;       // poly file "%s/%s%03d.wav" with the folder name twice
    int folderReadBy4;       // the directory read in 224 reads of 4 sectors
    int sizeTextBy1000;      // SizeText megabytes = sectors / 1000 / 999.9
    int cancelStopsRun;      // a cancelled segment stops the run
    int dumpSwapsWords;      // dumps from a nonzero LBA exchange the bytes of every word
};

extern const KF_REVISION* gRev;

// Selects the revision's row (509 when the number is unknown).
void KF_SelectRevision(int number);

#endif
