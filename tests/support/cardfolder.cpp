/*
 * Writes a recorder card's folder from a CARD_SPEC. RECORD_WRITER lays out each stored record
 * (disk information, folder, directory entry, audio block header) little- or big-endian through
 * FIELD_WRITER, then word-swaps it last as the card's CARD_ORDER asks. CardWrite places those
 * records into "KDIR.KKK" at the sectors their LBAs give relative to dirBaseLBA, taking directory
 * places from CardFolderDirLBA. It then cuts the audio area into the wrapper files, fills every
 * whole sector with CardAreaSector's self-describing content and overlays the bytes of card.audio
 * where they fall. CardSampleRecorder builds the small default card that tests start from.
 */
#include "cardfolder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "fieldwriter.h"

namespace {

// Lays out one stored record: numeric fields in the record's order, texts and single bytes
// as they are; Finish() applies the word swap of the word-swapped orders.
struct RECORD_WRITER : FIELD_WRITER {
    // Record length in bytes; both the zero fill and the word swap cover all of it.
    int size;
    CARD_ORDER order;

    // The orders CARD_FIELD_REVERSED and CARD_BOTH_SWAPPED write numeric fields big-endian. The
    // record is zeroed first, so every byte that no field sets reads 0.
    RECORD_WRITER(uint8_t* b, int n, CARD_ORDER o)
        : FIELD_WRITER{b, o == CARD_FIELD_REVERSED || o == CARD_BOTH_SWAPPED}, size(n), order(o)
    {
        memset(bytes, 0, (size_t)size);
    }
    // Must run after the last field: it exchanges the bytes of every 16-bit word of the whole
    // record, texts and zero fill included, so a field written later would stay unswapped.
    void Finish()
    {
        if (order == CARD_WORD_SWAPPED || order == CARD_BOTH_SWAPPED)
            for (int i = 0; i + 1 < size; i += 2)
                std::swap(bytes[i], bytes[i + 1]);
    }
};

// The marker that records carry when their `marker` flag is set; it is written as a numeric field,
// so it follows the record's order.
const uint32_t kMarker = 0x11223344;

// The three track-name layouts of a directory entry, by the stored channel mask.
void NameLayout(uint32_t chMask, int* names, int* width)
{
    // A mask within bits 0..9 gives 10 names of 32 bytes, within bits 0..15 gives 16 of 20, and
    // anything higher gives 24 of 14. From offset 156 these end at 476, 476 and 492, all before
    // the fixed words at 500.
    if ((chMask & ~0x3FFu) == 0) {
        *names = 10;
        *width = 32;
    } else if ((chMask & ~0xFFFFu) == 0) {
        *names = 16;
        *width = 20;
    } else {
        *names = 24;
        *width = 14;
    }
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // trunc empties an existing file. A file that cannot be opened leaves the stream failed, so
    // the result is false then too.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write((const char*)bytes.data(), (std::streamsize)bytes.size());
    return (bool)f;
}

std::string Join(const std::string& folder, const std::string& name)
{
#ifdef _WIN32
    return folder + "\\" + name;
#else
    return folder + "/" + name;
#endif
}

}  // namespace

void CardDiskInfoSector(const CARD_SPEC& card, uint8_t out[CARD_SECTOR])
{
    // The record is a whole 512-byte sector; fields it does not name stay zero.
    RECORD_WRITER w(out, CARD_SECTOR, card.order);
    // A field-reversed card keeps its magic little-endian: that is how it is told apart
    // from a word-swapped one. A card both reversed and word-swapped stores it big-endian
    // like every field, so that, word-swapped, it reads 0x6677 as well.
    w.Field(0, 2, 0x6677, card.order == CARD_FIELD_REVERSED);
    // This constant and the others at offsets no CARD_SPEC member sets do not come from the spec;
    // they give those fields known bytes.
    w.U16(2, 0x0102);
    w.U16(4, 0x0304);
    for (int i = 6; i < 10; i++)
        w.U8(i, (uint8_t)(0x60 + i));
    w.U8(10, card.samplesPerChunk);
    w.U8(11, 0);
    w.U32(12, card.capacityLBA);
    w.U32(16, card.dirBaseLBA);
    w.U32(20, 0xA0A1A2A3);
    w.U32(24, card.folderAreaLBA);
    w.U32(28, 0xB0B1B2B3);
    w.U32(32, card.audStartLBA);
    w.U16(36, 0x3637);
    w.U16(38, 0x3839);
    w.U16(40, 0x4041);
    w.U32(44, 0x44454647);
    w.U32(48, 0x48494A4B);
    w.U32(52, 0x52535455);
    w.U32(56, card.orderHint);
    w.U32(60, card.folderCount);
    w.Text(80, 22, "SARN RECORDER");
    w.Text(102, 42, "firmware 1.0");
    // Without the marker, bytes 236..239 stay zero.
    if (card.marker)
        w.U32(236, kMarker);
    w.Finish();
}

void CardFolderSector(CARD_ORDER order, const CARD_FOLDER_SPEC& folder, uint64_t dirLBA, uint8_t out[CARD_SECTOR])
{
    RECORD_WRITER w(out, CARD_SECTOR, order);
    // The magic comes from the spec (0x6677 by default), so a folder record can carry any value
    // there.
    w.U16(0, folder.magic);
    w.U16(2, 0x0203);
    w.U8(4, folder.inUse);
    w.U8(5, 0x55);
    w.U16(6, 0x0607);
    w.U64(8, 0x0808080808080808ull);
    w.U64(16, 0x1616161616161616ull);
    // The directory LBA is the one passed in, not folder.dirLBA, so the record of a folder placed
    // by the writer (dirLBA 0) still names where its directory sits.
    w.U64(24, dirLBA);
    w.U64(32, 0x3232323232323232ull);
    w.U64(40, 0x4040404040404040ull);
    w.U64(48, 0x4848484848484848ull);
    w.U64(56, 0x5656565656565656ull);
    w.U16(64, folder.firstSeg);
    w.U16(66, folder.totalSegs);
    w.U16(68, folder.dirCount);
    w.U16(70, 0x7071);
    w.U8(72, 0x72);
    w.U16(74, 0x7475);
    w.U32(76, 0x76777879);
    w.U32(80, 0x80818283);
    w.U32(84, 0x84858687);
    if (folder.marker)
        w.U32(92, kMarker);
    w.U32(96, 0x96979899);
    w.U8(100, 0xA0);
    w.U8(101, 0xA1);
    // The name fills 102..133; a 32-byte name leaves no terminator.
    w.Text(102, 32, folder.name);
    w.U16(140, 0x4041);
    w.Finish();
}

void CardDirSector(CARD_ORDER order, const CARD_DIR_ENTRY& e, uint8_t out[CARD_SECTOR])
{
    RECORD_WRITER w(out, CARD_SECTOR, order);
    w.U16(0, e.magic);
    w.U16(2, 0x0203);
    // used is signed in the spec; the cast stores 123 (open) as is.
    w.U8(4, (uint8_t)e.used);
    w.U8(5, e.fileType);
    w.U8(6, 0x06);
    w.U8(7, e.channelCount);
    w.U8(8, e.frameRateIndex);
    w.U8(9, 0x09);
    w.U16(10, 0x1011);
    w.U32(12, e.sampleRate);
    w.U64(16, e.timeCode);
    w.U32(24, e.chMask);
    w.U32(28, e.userBits);
    w.U64(32, e.beginLBA);
    w.U64(40, e.sizeBytes);
    w.U64(48, e.sizeSamples);
    w.U32(56, e.date);
    w.U32(60, e.time);
    w.U32(64, e.fileId);
    w.U16(68, 0x6869);
    w.U16(70, 0x7071);
    w.U64(72, e.sizeLBA);
    w.U16(80, e.segNum);
    w.U16(82, 0x8283);
    w.U16(86, 0x8687);
    w.U16(88, 0x8889);
    w.U8(91, e.mixLevel);
    w.U32(92, e.mixMask);
    w.U16(98, 0x9899);
    w.Text(100, 16, e.scene);
    w.Text(116, 8, e.take);
    w.Text(124, 32, e.note);
    int names, width;
    // The name slots follow the stored mask, not channelCount, so a mask and a count that disagree
    // still take the layout from the mask.
    NameLayout(e.chMask, &names, &width);
    // Names past the layout's count are dropped, and each name is cut to the slot width.
    for (int t = 0; t < names && t < (int)e.trackNames.size(); t++)
        w.Text(156 + width * t, width, e.trackNames[t]);
    w.U32(500, 0x50005001);
    w.U32(504, 0x50405041);
    if (e.marker)
        w.U32(508, kMarker);
    w.Finish();
}

void CardAudioHeader(CARD_ORDER order, const CARD_AUDIO_HEADER& h, uint8_t out[128])
{
    // The header is 128 bytes, so the word swap of the swapped orders covers 64 words.
    RECORD_WRITER w(out, 128, order);
    w.U16(0, h.magic);
    w.U8(2, h.version);
    w.U8(3, h.fileType);
    w.U16(4, h.segNum);
    w.U64(8, h.sampleNum);
    w.U32(16, h.sampleRate);
    w.U16(20, h.chunkCount);
    w.U8(22, h.channelCount);
    w.U16(24, h.checksum);
    w.U16(26, h.bytesPerChunk);
    w.U32(28, h.byteSkip);
    w.U32(32, h.thisLBA);
    w.U16(36, 0x3637);
    w.U64(40, h.timeCode);
    w.U32(48, h.channelMask);
    w.U32(52, h.nextLBA);
    w.U32(56, h.fileId);
    w.U32(60, h.userBits);
    w.Text(64, 16, h.folderName);
    if (h.marker)
        w.U32(88, kMarker);
    w.Finish();
}

uint64_t CardFolderDirLBA(const CARD_SPEC& card, int number)
{
    // Directories without an explicit dirLBA follow the folder area's first 128 sectors, 512
    // sectors each, in the order of card.folders rather than by folder number. With the default
    // folderAreaLBA of 1016, the first such folder gets 1144 and the second 1656.
    uint64_t next = (uint64_t)card.folderAreaLBA + 128;
    for (const CARD_FOLDER_SPEC& f : card.folders) {
        if (f.number == number)
            return f.dirLBA ? f.dirLBA : next;
        // A folder with its own dirLBA takes no default place, so it does not move the folders
        // after it.
        if (!f.dirLBA)
            next += 512;
    }
    // 0 for a number that no folder in the spec has.
    return 0;
}

void CardAreaSector(uint32_t lba, uint8_t out[CARD_SECTOR])
{
    // Bytes 0..3 hold the LBA and bytes 4..7 its complement, both least significant byte first.
    for (int i = 0; i < 4; i++) {
        out[i] = (uint8_t)(lba >> (8 * i));
        out[4 + i] = (uint8_t)(~lba >> (8 * i));
    }
    // The rest depends on both the LBA and the byte's offset, so a sector copied to another place,
    // or shifted within a file, no longer matches.
    for (int i = 8; i < CARD_SECTOR; i++)
        out[i] = (uint8_t)(lba * 7u + (uint32_t)i * 13u + (lba >> 8));
}

long long CardSectorLBA(const uint8_t sector[CARD_SECTOR])
{
    // Takes the LBA the sector claims and rebuilds that sector in full; only an exact match of all
    // 512 bytes counts.
    uint32_t lba = 0;
    for (int i = 0; i < 4; i++)
        lba |= (uint32_t)sector[i] << (8 * i);
    uint8_t expect[CARD_SECTOR];
    CardAreaSector(lba, expect);
    return memcmp(expect, sector, CARD_SECTOR) == 0 ? (long long)lba : -1;
}

bool CardWrite(const std::string& folder, const CARD_SPEC& card)
{
    // "KDIR.KKK": disk information, folder area, then the directories.
    uint64_t sectors = (uint64_t)card.folderAreaLBA - card.dirBaseLBA + 125;
    // The file holds at least the disk information through folder record 124 (1016 - 1000 + 125 =
    // 141 sectors by default). It grows to take in each 512-sector directory that lies at or past
    // dirBaseLBA, e.g. 1656 - 1000 + 512 = 1168 sectors for a directory at 1656.
    for (const CARD_FOLDER_SPEC& f : card.folders) {
        uint64_t dirLBA = CardFolderDirLBA(card, f.number);
        if (dirLBA >= card.dirBaseLBA)
            sectors = std::max(sectors, dirLBA - card.dirBaseLBA + 512);
    }
    std::vector<uint8_t> kdir((size_t)sectors * CARD_SECTOR, 0);
    CardDiskInfoSector(card, kdir.data());
    for (const CARD_FOLDER_SPEC& f : card.folders) {
        uint64_t dirLBA = CardFolderDirLBA(card, f.number);
        // A folder record's sector is folderAreaLBA + number, whatever the folder's place in the
        // list.
        uint64_t at = (uint64_t)card.folderAreaLBA + (uint64_t)f.number - card.dirBaseLBA;
        CardFolderSector(card.order, f, dirLBA, &kdir[(size_t)at * CARD_SECTOR]);
        if (dirLBA < card.dirBaseLBA)
            continue;  // a directory outside the file: nothing of it can be written
        // Each entry lands on its own slot sector; entries with the same slot overwrite one
        // another in list order.
        for (const CARD_DIR_ENTRY& e : f.entries)
            CardDirSector(card.order, e, &kdir[(size_t)(dirLBA - card.dirBaseLBA + (uint64_t)e.slot) * CARD_SECTOR]);
    }
    // Only a shorter size cuts the file; -1, or any size at or beyond the full length, writes it
    // whole.
    if (card.kdirBytes >= 0 && (size_t)card.kdirBytes < kdir.size())
        kdir.resize((size_t)card.kdirBytes);
    if (!WriteFile(Join(folder, card.kdirName), kdir))
        return false;

    // The audio area, file by file.
    uint64_t areaByte = 0;
    // areaByte is where the current file starts in the audio area, counted from audStartLBA.
    for (size_t n = 0; n < card.wrapperBytes.size(); n++) {
        std::vector<uint8_t> bytes(card.wrapperBytes[n], 0xEE);
        uint64_t firstLBA = card.audStartLBA + areaByte / CARD_SECTOR;
        // Only whole sectors get CardAreaSector content; a partial last sector keeps 0xEE.
        for (size_t s = 0; (s + 1) * CARD_SECTOR <= bytes.size(); s++)
            CardAreaSector((uint32_t)(firstLBA + s), &bytes[s * CARD_SECTOR]);
        for (const auto& blob : card.audio) {
            // The part of the blob that lies in this file.
            uint64_t blobStart = ((uint64_t)blob.first - card.audStartLBA) * CARD_SECTOR;
            // Clips the blob to this file's byte range, so a blob that crosses a file boundary is
            // split across both files.
            uint64_t from = std::max(blobStart, areaByte);
            uint64_t to = std::min(blobStart + blob.second.size(), areaByte + bytes.size());
            // A blob placed before the audio area is skipped, whatever its wrapped start came to.
            if (blob.first >= card.audStartLBA && from < to)
                memcpy(&bytes[(size_t)(from - areaByte)], &blob.second[(size_t)(from - blobStart)], (size_t)(to - from));
        }
        char name[64];
        // The pattern gets the file number counted from 0, e.g. KBLK0002.KIV for the third file.
        snprintf(name, sizeof name, card.wrapperPattern.c_str(), (int)n);
        if (!WriteFile(Join(folder, name), bytes))
            return false;
        // The next file starts after this one's whole sectors.
        areaByte += bytes.size() / CARD_SECTOR * CARD_SECTOR;
    }
    return true;
}

CARD_SPEC CardSampleRecorder()
{
    CARD_SPEC card;
    card.folderCount = 3;
    // Four wrapper files of 100 sectors each, so by default the audio area spans LBAs 9000..9399.
    card.wrapperBytes.assign(4, 100 * CARD_SECTOR);

    CARD_FOLDER_SPEC day1;
    day1.number = 1;
    day1.name = "DAY1";
    day1.totalSegs = 4;
    day1.dirCount = 4;

    CARD_DIR_ENTRY two;  // ten names of 32 bytes
    two.slot = 1;
    two.segNum = 1;
    two.channelCount = 2;
    two.chMask = 0x3;
    two.timeCode = 48000ull * 3600 * 10;  // 10:00:00:00
    two.userBits = 0x12345678;
    two.beginLBA = card.audStartLBA;
    // 256 sectors make two blocks of 128. The 21760 samples at 2 tracks of 3 bytes make sizeBytes
    // 130560.
    two.sizeLBA = 256;
    two.sizeSamples = 32 * 340 * 2;
    two.sizeBytes = two.sizeSamples * 2 * 3;
    two.date = (2024u << 16) | (5u << 8) | 17u;
    two.time = (10u << 24) | (0u << 16) | (0u << 8) | 0u;
    two.fileId = 0xF11E0001;
    two.mixLevel = 0x7F;
    two.mixMask = 0x3;
    two.scene = "SC12";
    two.take = "T3";
    two.note = "wind on lav";
    two.trackNames = {"Boom", "Lav Alice"};
    day1.entries.push_back(two);

    CARD_DIR_ENTRY twelve = two;  // sixteen names of 20 bytes
    twelve.slot = 2;
    twelve.segNum = 2;
    twelve.channelCount = 12;
    // Bits 10 and 11 are set, so the 16-name layout applies.
    twelve.chMask = 0xFFF;
    twelve.fileType = 0;
    twelve.frameRateIndex = 4;
    twelve.sampleRate = 96000;
    twelve.timeCode = 96000ull * 3600 * 11 + 1234567;
    twelve.beginLBA = card.audStartLBA + 256;
    // 5600 samples: three runs of 56 chunks of 32 samples, plus 7 more chunks.
    twelve.sizeSamples = 32 * 56 * 3 + 32 * 7;
    twelve.fileId = 0xF11E0002;
    twelve.scene = "SC12A";
    twelve.take = "T14";
    twelve.note = "";
    twelve.trackNames.clear();
    // Names of 17 or 18 characters, all within the 20-byte slots.
    for (int t = 0; t < 12; t++)
        twelve.trackNames.push_back("Trk" + std::to_string(t + 1) + "_name_long_20");
    day1.entries.push_back(twelve);

    CARD_DIR_ENTRY unused = two;
    unused.slot = 3;
    unused.segNum = 3;
    // used 0 marks the slot unused; the rest is a copy of the first entry.
    unused.used = 0;
    day1.entries.push_back(unused);

    CARD_DIR_ENTRY open = two;  // twenty-four names of 14 bytes, still open on the card
    open.slot = 4;
    open.segNum = 4;
    // 123 marks a segment that is still open.
    open.used = 123;
    open.channelCount = 24;
    open.chMask = 0xFFFFFF;
    open.fileType = 1;
    open.frameRateIndex = 6;
    open.beginLBA = card.audStartLBA + 300;
    // 901 samples: 28 whole chunks and 5 samples of a 29th.
    open.sizeSamples = 32 * 28 + 5;
    open.fileId = 0xF11E0004;
    open.trackNames.clear();
    // Names of 18 or 19 characters, cut to the 14-byte slots.
    for (int t = 0; t < 24; t++)
        open.trackNames.push_back("Mic" + std::to_string(t + 1) + "xxxxxxxxxxxxxx");
    day1.entries.push_back(open);
    card.folders.push_back(day1);

    CARD_FOLDER_SPEC day2;
    // Number 3 with no folder 2, so the folder numbers in the list skip a value; its default
    // directory lands at 1656.
    day2.number = 3;
    day2.name = "DAY2_FOLDER_NAME_OF_THIRTY_TWO_";  // 31 characters, the longest that fits
    day2.totalSegs = 1;
    day2.dirCount = 1;
    CARD_DIR_ENTRY one = two;
    one.slot = 1;
    one.segNum = 1;
    one.channelCount = 1;
    one.chMask = 0x1;
    one.sampleRate = 44100;
    one.frameRateIndex = 0;
    one.beginLBA = card.audStartLBA + 350;
    // Scene, take and note exactly fill their 16-, 8- and 32-byte fields, so none of them is
    // stored with a terminator.
    one.scene = "SCENE_FULL_16CHR";
    one.take = "TAKE_8CH";
    one.note = "a note that fills 32 characters!";
    one.trackNames = {"Mono"};
    day2.entries.push_back(one);
    card.folders.push_back(day2);
    return card;
}
