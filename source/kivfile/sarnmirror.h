// Recorder segment mirror: converts one recorder segment, whole, into a poly Broadcast Wave
// file, one mono Broadcast Wave file per selected track, or an MP3 file of the tracks' mono
// mix. Reads the segment's 64 KB blocks along their NextLBA chain, brings them into host
// order, converts them into the mirror FIFO (sarnblock.cpp) and writes the FIFO out in fixed
// pieces, each file's header first. Owns the output names, the file helpers and the writer
// that feeds the files or the MP3 encoder. SARN_MirrorOneSegment is declared in converters.h.
#ifndef KIV_SARNMIRROR_H
#define KIV_SARNMIRROR_H

#include <cstdint>
#include <cstdio>

#include "disk.h"
#include "kivplatform.h"
#include "sarnblock.h"

class LameEncoder;

#define MIRROR_PIECE_POLY 0x10000   // bytes written per piece for poly and MP3 output
#define MIRROR_PIECE_MONO 0x8000    // bytes written per lane and piece for mono output

// The output of one segment while it is being written.
struct SARN_MIRROR_FILES {
    int32_t type;                       // MIRROR_BWF_MONO, _POLY, _MP3 or _MP3_MONO
    int32_t mp3;                        // 1 for the two MP3 types
    int32_t tracks;                     // selected tracks
    uint32_t selected;                  // their bits
    FILE* files[SARN_MAX_TRACKS];       // poly: file 0; mono: file t for track t
    uint32_t created;                   // bits of the files made (bit 0: poly)
    char baseName[KIV_PATH_MAX];
    LameEncoder* encoder;               // MP3 output
    // MP3: the bytes of a sample frame that a piece ended inside, mixed with the next piece.
    uint8_t carry[2 * SARN_MAX_TRACKS];
    int32_t carryBytes;
};

// The bytes the segment's files hold: poly or MP3 output samples x tracks x bytes + header,
// mono samples x tracks x bytes + header x tracks, 0 for any other type.
uint64_t CalculateSizeOfXfer(int32_t type, int32_t headerSize, int32_t tracks, int32_t bytesPerSample,
                             uint64_t samples, const GENERIC_DIR* entry);

// The output path of the segment, or with track >= 1 and mono output, of that track's file:
// "<output>/<folder>/<folder><seg>" (or, with the name style 1 and both scene and take,
// "<output>/<folder>/<scene>_T<take>_<folder><SegIndex>"), "_<track>" for a mono track,
// ".MP3" or ".WAV". Card texts are made safe for a file name. Returns 0, or -1 when the
// path does not fit (buf then holds an empty text).
int32_t SARN_MakeFname(char* buf, int32_t size, const GENERIC_DIR* entry, int16_t segment, int16_t folderNum,
                       int16_t track, int16_t mp3);

// File helpers.
FILE* SARN_CreateFile(const char* path);
// Returns length, or 0 after reporting "could not write to WAV file (disk may be full)".
int32_t SARN_WriteFile(FILE* file, const void* data, int32_t length);
// 1, or -1 when the close fails.
int32_t SARN_CloseFile(FILE* file);
// Placeholder: reports that deleting is not implemented and leaves the file. Returns 1.
int32_t SARN_DeleteFile(const char* path);

// Replaces the write call of SARN_WriteFile (tests make the file layer fail through it);
// NULL restores fwrite.
typedef size_t (*SARN_FWRITE_FN)(const void* data, size_t size, size_t count, FILE* file);
void SARN_SetFileWriter(SARN_FWRITE_FN writer);
// Replaces the close call of SARN_CloseFile (tests make the flush at close fail through it);
// NULL restores fclose.
typedef int (*SARN_FCLOSE_FN)(FILE* file);
void SARN_SetFileCloser(SARN_FCLOSE_FN closer);

// Writes one piece of `length` bytes from the FIFO at data (poly, MP3: lane 0; mono: the same
// offset in each selected lane) to the files or the encoder. Returns length, or -1 when a
// write failed (reported).
int32_t SARN_WriteMirrorData(SARN_MIRROR_FILES* out, uint8_t* data, int32_t length, const GENERIC_DIR* entry);

// MP3 mono mix in place: the frames of `tracks` 16-bit samples in data (after the partial
// frame carried from the previous piece) become one sample each, their sum held to
// +-32766, at the start of data; a partial frame at the end is kept in the carry for the
// next piece. Returns the number of mixed samples.
int32_t SARN_MixMono(SARN_MIRROR_FILES* out, uint8_t* data, int32_t length);

// Sets the encoder's tags: "SC=<scene> TK=<take>", "UB=<user bits> TC=<start>", "FR=<rate>".
int32_t SARN_MP3SetID3Tags(LameEncoder& encoder, const GENERIC_DIR* entry);

// Frees the FIFO (kept from the first recorder conversion until then).
void SARN_CleanupMirrorCodecs();

#endif
