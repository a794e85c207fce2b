// Broadcast Wave headers of the converters' output files: the 6144-byte recorder form and
// the 4096-byte transmitter form (RIFF/WAVE with bext, fmt, kfil, iXML and the data chunk
// header, all little-endian), the iXML text helpers, the local clock the recorder header
// falls back on, and the finishing of a written file's RIFF and data sizes.
#ifndef KIV_BWFHEADER_H
#define KIV_BWFHEADER_H

#include <cstdint>
#include <ctime>

#include "disk.h"
#include "kivmain.h"

#define SARN_BWF_HEADER_SIZE 6144
#define ULK_BWF_HEADER_SIZE 4096

// RIFF and data size fields hold 32 bits; longer data saturates them at this value.
#define BWF_SIZE_MAX 0xFFFFFFFFu

// Fills the first 6144 bytes of buffer with the header of a recorder file and returns 6144.
// track is -1 for the poly file or 0..23 for that track's mono file. The sizes come from
// the entry's SizeSamples. MP3 output (cfg->type 2) builds nothing and returns 0.
int32_t SARN_MakeBWFheader(uint8_t* buffer, const char* tapeName, int32_t segment, int32_t track,
                           const GENERIC_DIR* entry, const MIRROR_CONFIG* cfg);

// Fills the first 4096 bytes of buffer with the header of a transmitter file of the given
// number of sample frames and returns 4096. The entry's TimeCode and SampleRate are those of
// the file's first sample at the output rate; the rest of the configuration is read from mcfg.
int32_t ULK_MakeBWFheader(uint8_t* buffer, int32_t folderIndex, int32_t segment, int32_t bits,
                          int32_t track, uint64_t samples, const GENERIC_DIR* entry);

// Writes "<element>text</element>\r" into out (at most capacity bytes with the terminator),
// the text (its first 100 bytes) escaped for XML and its Latin-1 bytes as UTF-8. Returns the
// number of characters written; 0, with nothing written, for an empty text or when the
// element does not fit.
int32_t StoreSafeIXMLstring(char* out, int32_t capacity, const char* element, const char* text);

// How many of the text's first 200 bytes are above 126; the text is not changed.
int32_t CleanUpString(const char* text);

// The recorder header takes the current local date and time from this clock when the entry
// has no date. NULL restores the system clock.
typedef void (*BWF_LOCAL_CLOCK)(struct tm* now);
void SetBWFlocalClock(BWF_LOCAL_CLOCK clock);

// Completes a closed Broadcast Wave file whose header of headerSize bytes is followed by
// dataBytes of audio: appends the zero pad byte behind odd-length data and writes the RIFF
// and data sizes for what the file really holds (saturated at BWF_SIZE_MAX). Every writer
// calls it once per file after closing it. Returns 0, or -1 when the file cannot be opened
// or written or is not such a file (too short, no RIFF/data ids where they belong).
int32_t FinishBWFfile(const char* path, int32_t headerSize, uint64_t dataBytes);

// Completes a closed Broadcast Wave file whose writing ended early (a failed write or close,
// a full disk, a stop): what the file holds on disk is its truth, not what its writer counted.
// Its audio, in sample frames of frameBytes, is cut to the whole frames; odd data gets its
// zero pad byte, or loses one frame more when the disk has no room for it; then its sizes
// state that audio. Returns the data bytes the file now holds; BWF_SHORT_FILE when it holds
// less than its header, which is then no Broadcast Wave file to keep; -1 when it cannot be
// measured or completed (reported).
#define BWF_SHORT_FILE (-2)
int64_t KeepWholeFramesBWF(const char* path, int32_t headerSize, int32_t frameBytes);

#endif
