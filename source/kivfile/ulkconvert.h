// Transmitter segment converter: turns one transmitter segment into Broadcast Wave files
// (16 or 24 bit, split at the run's maximum size at cluster starts) or one MP3 file, at the
// run's output rate, cut to the run's timecode window. Walks the card's audio ring sector
// by sector, decodes each audio sector, resamples it and writes it out behind a placeholder
// header that is replaced by the final one when the file is closed. Owns the converter's
// process-lifetime buffers, the output names, the closing of its WAV files, the MP3 tags
// and the four sample writers. Ulk2WAV itself is declared in converters.h.
#ifndef KIV_ULKCONVERT_H
#define KIV_ULKCONVERT_H

#include <cstdint>
#include <cstdio>

#include "disk.h"

class LameEncoder;

// The process-lifetime buffers: each channel's samples of one sector (decoded, and at the
// output rate) and the sector and output buffer, which also holds the header placeholder.
#define ULK_CONVERT_SAMPLE_BUF_BYTES 16384
#define ULK_CONVERT_BUF8K_BYTES 24300

// The output rate the resamplers were last set up for (-1: none yet).
extern int32_t PrevSrate;
// Directory sectors passed, counted over the whole process (telemetry numbering).
extern int32_t matindex;
// Telemetry lines into "TCout.m" at every directory sector; nothing sets it.
extern int32_t gPrintBatteryInfo;

// Decodes one 512-byte audio sector into left and right (each ULK_MAX_SECTOR_SAMPLES long)
// through the shared decoder stream; right is written for a two-channel sector and for
// silence. A sector whose play header is not valid, or whose format has no coding, gives
// silence of the current coding's length. Returns the samples written per channel.
int32_t ULK_Kiv2PCM(int32_t* left, int32_t* right, const uint8_t* sector);

// "<output>/<name>/<user bits>_<hhmmss>_<name>_<segment>.WAV" (or .MP3), the transmitter
// name made safe for a file name. Returns 0, or -1 when the path does not fit size (path
// then holds an empty text).
int32_t ULK_MakeFname(char* path, int32_t size, const char* outputFolder, int32_t folderNum, int32_t segment,
                      uint32_t timecode, uint32_t userBits, int32_t rate, int32_t frameRateIndex,
                      const char* transmitterName, int32_t mp3);

// Finishes a WAV file that holds a 4096-byte placeholder followed by `samples` frames of
// the entry's channels: the pad byte behind odd data, then the final header (its time
// reference timecode + skip at the 32000 Hz rate, taken to the output rate), then the close.
// buffer holds at least 4096 bytes. Returns 1, or -1 when the pad, the seek, the header or
// the close failed (reported; the file is closed either way).
int32_t CloseULK_WAVfile(FILE* file, uint8_t* buffer, int32_t folderNum, int32_t segment, int32_t bits,
                         uint64_t samples, int32_t rate, int64_t skip, GENERIC_DIR* entry, uint32_t timecode);

// "SC=<scene> TK=<take>", "UB=<user bits> TC=<start>", "FR=<frame rate>". Returns 0.
int32_t ULK_MP3SetID3Tags(LameEncoder& encoder, const GENERIC_DIR* entry);

// Sample writers: decoded samples hold 24 significant bits; values beyond the output width
// are held at its limits. The WAV writers write little-endian, the Int16 ones host order.
// Each output advances by strideBytes; the mix writes one 16-bit value per frame, the
// average of the two channels.
void Int32TOWAV16(uint8_t* out, const int32_t* in, int32_t strideBytes, int32_t count);
void Int32TOWAV24(uint8_t* out, const int32_t* in, int32_t strideBytes, int32_t count);
void Int32TOInt16(uint8_t* out, const int32_t* in, int32_t strideBytes, int32_t count);
void Int32TOInt16Mix(int16_t* out, const int32_t* left, const int32_t* right, int32_t count);
// Both channels of a two-channel 24-bit WAV at once (count frames of six bytes): the same
// bytes as Int32TOWAV24 on each channel, faster where the processor has the wide path.
void Int32TOWAV24Pair(uint8_t* out, const int32_t* left, const int32_t* right, int32_t count);

// Nothing to do: the converter's buffers live for the whole process.
void TSK_sleep(int32_t milliseconds);

#endif
