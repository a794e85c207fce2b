// Fuzz target of KivFile's disk-structure parsers: the input is taken as a raw disk
// information sector, an audio cluster header, a directory entry and a 16 KB folder block
// (each from the input's start, zero-filled where it is short), in every layout the disk
// information's probe word can select and under the byte-order rules of every revision (the
// input's last byte picks it); the decoded entries then build headers.
#include <cstdint>
#include <cstring>

#include "kfdisk.h"
#include "kfheader.h"
#include "kfrevision.h"
#include "kfscan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static uint8_t sector[KF_SECTOR];
    static uint8_t header[KF_HEADER_BYTES];
    auto take = [&](uint8_t* dest, size_t n) {
        memset(dest, 0, n);
        memcpy(dest, data, size < n ? size : n);
    };
    static const int kRevisions[] = {505, 506, 508, 509};
    KF_SelectRevision(kRevisions[size ? data[size - 1] % 4 : 3]);
    InitTables();
    take(sector, sizeof sector);
    FixDiskInfo(sector);

    KF_AUDHDR h;
    take(sector, sizeof sector);
    KF_ReadAudHdr(sector, &h);

    take(sector, sizeof sector);
    FixDirEntry(sector);
    KF_DIRENTRY e;
    KF_DecodeDirEntry(sector, &e);

    take(gFolderBlock, KF_FOLDER_BLOCK_BYTES);
    ParseFolderBlock(1 + (size ? data[0] % KF_MAX_FOLDERS : 0));
    ListFoldersVerbose(2, 1);

    KF_HEADER_SWITCHES sw;
    memset(&sw, 0, sizeof sw);
    memset(sw.trackEnable, 1, sizeof sw.trackEnable);
    sw.pullUp = size > 1 && (data[1] & 1);
    sw.pullDown = size > 1 && (data[1] & 2);
    sw.stamp48k = size > 1 && (data[1] & 4);
    KF_MakeBWFheader(header, h.FolderName, h.SegNum, 24, -1, &e, &sw);
    KF_MakeBWFheader(header, "F001", 1, 16, size > 2 ? data[2] % 24 : 0, &gDir[1 + (size > 3 ? data[3] % 127 : 0)],
                     &sw);
    char text[32];
    SizeText(text, sizeof text, h.ThisLBA);
    TimecodeText(text, sizeof text, e.TimeCode, e.SampleRate);
    return 0;
}
