// The transmitter subband decoder: the coded-stream state, the four frame codings (US, EU,
// ST and ST type 6), bit allocation, dequantisation and the three-stage QMF synthesis, plus
// the sector-level driver that turns one 512-byte audio sector into 32000 Hz samples.
// Owns the global streams DECstream and MIRstream, the six synthesis filter states and the
// synthesis work buffer. Everything is fixed-size; nothing allocates.
#ifndef KIV_ULKCODEC_H
#define KIV_ULKCODEC_H

#include <cstdint>

// Format codes of the play header that have a coding.
#define ULK_FORMAT_US 0
#define ULK_FORMAT_EU 1
#define ULK_FORMAT_ST 2
#define ULK_FORMAT_ST6 6

#define ULK_SAMPLES_PER_CHUNK 16
#define ULK_SECTOR_BYTES 512
#define ULK_PLAY_HEADER_BYTES 6
#define ULK_PAYLOAD_WORDS 253
#define ULK_MAX_FIELDS 140
#define ULK_MAX_FRAME_WORDS 38
// The most samples per channel one sector can give (ST type 6: 50 frames of 16).
#define ULK_MAX_SECTOR_SAMPLES 800

struct STREAM {
    uint32_t fieldValue[ULK_MAX_FIELDS];    // unpacked fields of the current frame
    uint16_t frameWords[ULK_MAX_FRAME_WORDS];  // word 0 stands for the unstored header: always 0
    uint16_t fieldWidth[ULK_MAX_FIELDS];
    int16_t baseBits[4];
    int16_t fieldCount;       // ST only
    int16_t bitBudget;        // ST only: both channels together
    int16_t samplesPerChunk;
    int16_t wordsPerFrame;
    int16_t bitsPerFrame;
    uint16_t chunksPerSector;
    int16_t chunksPerCluster;
    uint16_t formatCode;
};

// One QMF stage: a ring of the last twelve input pairs.
struct QMF_STATE {
    int32_t history[24];
    int16_t writePos;         // always even, 0 to 22
};

// Subband work buffer: 0-7 lower half-band, 8-15 upper half-band, 16-31 the four bands
// of four samples each (band b at 16 + 4b).
struct SB {
    int32_t s[32];
};

extern STREAM DECstream;
extern STREAM MIRstream;
extern SB MergeSubs;
extern QMF_STATE Lqm1, Lqm2, Lqm3, Rqm1, Rqm2, Rqm3;

extern const int16_t qcoef16[24];
extern const uint32_t tMaskTable32[33];

// Keeps formatCode, clears the frame and the synthesis state, and sets the stream up for
// its coding (codes without a coding set nothing up).
void InitCodecs(STREAM* st);
void InitCodec_US(STREAM* st);
void InitCodec_EU(STREAM* st);
void InitCodec_ST(STREAM* st);
void init_qmf_state(QMF_STATE* q);

// Decodes the frame in st->frameWords (from its second word on) into 16 samples per
// channel; right is written only by the two-channel coding. Codes without a coding write
// nothing.
void ULK_DecodeChunk(int32_t* left, int32_t* right, STREAM* st);
void Decode_US(int32_t* out, STREAM* st);
void Decode_EU(int32_t* out, STREAM* st);
void Decode_ST(int32_t* left, int32_t* right, STREAM* st);

void UnPackBits32(uint32_t* out, const uint16_t* words, const uint16_t* widths, int16_t count);
void CalcQbits(uint16_t* widths, const int32_t* scaleFactors, const int16_t* base, int16_t budget);
void UnQuantizeSubbands(SB* sb, const uint32_t* fields, const uint16_t* widths,
                        const int32_t* scaleFactors);
void QMFmerge4(int32_t* out, QMF_STATE* q1, QMF_STATE* q2, QMF_STATE* q3, SB* sb);
void qmf_merge(QMF_STATE* q, int32_t* out1, int32_t* out2, int32_t a, int32_t b);

// Decodes one 512-byte audio sector through DECstream. format is the play header's format
// code, or -1 when the play header is invalid; swap is set when the card's words are in
// the other byte order. The stream is set up again whenever the code changes, to or from
// the codes without a coding (3 to 5) as well. A sector of a code without a coding (3 to
// 5, 7 and above, an invalid header) gives silence of the current coding's length on both
// channels, so the timeline stays whole; 7 and above and an invalid header leave the
// stream alone. left and right must hold ULK_MAX_SECTOR_SAMPLES each; right is written
// only for format 2 and for silence. Returns the samples written per channel.
int32_t ULK_DecodeSector(int32_t* left, int32_t* right, const uint8_t* sector, int32_t format,
                         int32_t swap);

#endif
