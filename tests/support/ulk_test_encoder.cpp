// Test encoder for the transmitter codec. See ulk_test_encoder.h.
#include "ulk_test_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The G.722 QMF coefficients.
const int32_t kQmf[24] = {3,    -11,  -11,  53,   12,   -156, 32,   362,  -210, -805, 951,  3876,
                          3876, 951,  -805, -210, 362,  32,   -156, 12,   53,   -11,  -11,  3};

// a is the earlier of two input samples, b the later; gives the lower and the upper
// half-band sample. Inputs are scaled down by 32 as they are stored.
void Split(ULK_TEST_QMF* q, int32_t a, int32_t b, int32_t* low, int32_t* high)
{
    // history is a ring of 24 slots and pos only ever moves by 2 from 0, so it stays even and a
    // pair never wraps between its two slots.
    q->history[q->pos] = a >> 5;
    q->history[q->pos + 1] = b >> 5;
    q->pos = (q->pos + 2) % 24;
    int64_t even = 0;
    int64_t odd = 0;
    // p starts at the oldest stored pair. After the first call pos is 2, so the loop reads slots
    // 2..23 and then 0 and 1, and the newest pair meets kQmf[22] and kQmf[23]. Even taps pair with
    // the earlier sample a, odd taps with the later sample b.
    int p = q->pos;
    for (int k = 0; k < 12; k++) {
        even += (int64_t)kQmf[2 * k] * q->history[p];
        odd += (int64_t)kQmf[2 * k + 1] * q->history[p + 1];
        p = (p + 2) % 24;
    }
    *low = (int32_t)((odd + even) / 256);
    *high = (int32_t)((odd - even) / 256);
}

// 16 samples into four bands of four: bands 0 and 1 from the lower half-band, 3 and 2 (in
// that order) from the upper one.
void Split4(ULK_TEST_QMF* q, const int32_t* in, int32_t bands[4][4])
{
    // There are three filter states: q[2] splits the full band, then q[0] splits the lower half
    // and q[1] the upper half. 16 inputs give 8 low and 8 high samples, and each of these gives
    // two bands of 4.
    int32_t low[8];
    int32_t high[8];
    for (int i = 0; i < 8; i++)
        Split(&q[2], in[2 * i], in[2 * i + 1], &low[i], &high[i]);
    for (int j = 0; j < 4; j++) {
        Split(&q[0], low[2 * j], low[2 * j + 1], &bands[0][j], &bands[1][j]);
        Split(&q[1], high[2 * j], high[2 * j + 1], &bands[3][j], &bands[2][j]);
    }
}

// Left shifts until bit 22 of the band's largest magnitude is set, at most 15.
int ScaleFactor(const int32_t* band)
{
    int32_t m = 0;
    for (int j = 0; j < 4; j++)
        m = std::max(m, std::abs(band[j]));
    if (m >= (1 << 22))
        return 0;
    uint32_t um = (uint32_t)m;
    int s = 0;
    // The loop stops at 22, so an all-zero band ends at s = 22 and is capped to 15. Example: a
    // peak of 1000 has bit 9 as its highest bit, so s = 13.
    while (s < 22 && !((um << s) & (1u << 22)))
        s++;
    return std::min(s, 15);
}

// Every band starts with base bits. The budget - 4 x base bits left over go out one at a time to
// the band with the lowest need, and the lowest index wins a tie. Each bit raises that band's
// need, so bands with small scale factors (loud bands) get more bits. Example: sf {0,0,5,15}, base
// 2, budget 16 gives bits {6,6,2,2}. When the budget is below 4 x base, every band keeps base.
void Allocate(const int* sf, int base, int budget, int* bits)
{
    int need[4];
    for (int b = 0; b < 4; b++) {
        need[b] = sf[b];
        bits[b] = base;
    }
    for (int r = 0; r < budget - 4 * base; r++) {
        int best = 0;
        for (int b = 1; b < 4; b++)
            if (need[b] < need[best])
                best = b;
        need[best]++;
        bits[best]++;
    }
}

// A band sample as a w-bit two's complement field; it decodes as q * 2^(24 - w - s).
uint32_t Quantize(int32_t x, int w, int s)
{
    if (w == 0)
        return 0;
    // When e > 0, x is divided by 2^e and rounded to nearest; otherwise it is shifted up. The
    // result is clamped to [-2^(w-1), 2^(w-1) - 1]. Example: w 6, s 2 gives e 16, and x =
    // 1,000,000 becomes 15 (field 0b001111); x = -1,000,000 becomes -15, stored as 49.
    int e = 24 - w - s;
    int64_t q = e > 0 ? (int64_t)std::llround((double)x / (double)(1LL << e)) : (int64_t)x << -e;
    const int64_t top = (1LL << (w - 1)) - 1;
    q = std::max(-top - 1, std::min(top, q));
    // Masking keeps the low w bits of the two's complement value; w == 32 is handled apart because
    // shifting 1u by 32 is undefined.
    return (uint32_t)q & (w == 32 ? 0xFFFFFFFFu : ((1u << w) - 1));
}

// Holds one frame's fields in packing order. The most any format adds is 42 (format 2: two header
// fields, eight scale factors and 32 samples), within the 64 slots.
struct FIELDS {
    uint32_t value[64];
    int width[64];
    int count = 0;
    void Add(uint32_t v, int w)
    {
        value[count] = v;
        width[count] = w;
        count++;
    }
};

// Scale factors, allocation and samples of one channel.
void SubbandChannel(ULK_TEST_QMF* q, const int32_t* in, int base, int budget, int* sf,
                    uint32_t* samples, int* widths)
{
    int32_t bands[4][4];
    Split4(q, in, bands);
    int bits[4];
    for (int b = 0; b < 4; b++)
        sf[b] = ScaleFactor(bands[b]);
    Allocate(sf, base, budget, bits);
    for (int b = 0; b < 4; b++)
        for (int j = 0; j < 4; j++) {
            // Samples are laid out band by band, and each sample takes its band's width.
            widths[4 * b + j] = bits[b];
            samples[4 * b + j] = Quantize(bands[b][j], bits[b], sf[b]);
        }
}

void PutWord(uint8_t* p, uint16_t v, int bigEndian)
{
    // When bigEndian is set the high byte comes first.
    p[bigEndian ? 0 : 1] = (uint8_t)(v >> 8);
    p[bigEndian ? 1 : 0] = (uint8_t)(v & 0xFF);
}

}  // namespace

int UlkTestWordsPerFrame(int format)
{
    switch (format) {
    case 0:
    case 2:
        return 12;
    case 1:
        return 8;
    case 6:
        return 6;
    default:
        return 0;
    }
}

int UlkTestFramesPerSector(int format)
{
    switch (format) {
    case 0:
    case 2:
        return 23;
    case 1:
        return 36;
    case 6:
        return 50;
    default:
        return 0;
    }
}

int UlkTestUnusedWords(int format)
{
    // 253 is the number of 16-bit words left in a 512-byte sector after its 6 header bytes. Format
    // 0: 253 - 23 x 11 = 0; format 1: 253 - 36 x 7 = 1; format 6: 253 - 50 x 5 = 3.
    return 253 - UlkTestFramesPerSector(format) * (UlkTestWordsPerFrame(format) - 1);
}

void UlkTestPackFields(uint16_t* words, const uint32_t* values, const int* widths, int count)
{
    int bit = 0;  // next bit position, counted from the first word's top bit
    for (int i = 0; i < count; i++) {
        for (int k = widths[i] - 1; k >= 0; k--, bit++) {
            // A field takes bits bit .. bit + w - 1 and may cross a word boundary. Bits are only
            // OR-ed in, which is why the words must start zeroed.
            if ((values[i] >> k) & 1)
                words[bit / 16] |= (uint16_t)(0x8000u >> (bit % 16));
        }
    }
}

void UlkTestEncoderReset(ULK_TEST_ENCODER* enc)
{
    memset(enc, 0, sizeof(*enc));
}

void UlkTestEncodeFrame(ULK_TEST_ENCODER* enc, int format, const int32_t* left,
                        const int32_t* right, uint16_t* stored)
{
    FIELDS f;
    f.Add(0, 4);   // the two header fields: not stored on the card
    f.Add(0, 12);
    if (format == 0) {
        int32_t m = 0;
        for (int i = 0; i < 16; i++)
            m = std::max(m, std::abs(left[i]));
        // The step comes from the peak. Example: peak 1000 gives (1128 >> 8) + 1 = 5, which the
        // clamp and the 1.0019569 factor leave at 5. A sample of 1000 then gives 1000 / 2.5 = 400,
        // stored as 400 << 1 with the sign in the low bit. The frame totals 16 + 16 + 160 = 192
        // bits, which is 12 words.
        int scale = ((m + 128) >> 8) + 1;
        scale = std::max(2, std::min(32766, scale));
        scale = std::min(32767, (int)(scale * 1.0019569));
        f.Add((uint32_t)scale, 16);
        for (int i = 0; i < 16; i++) {
            int mag = std::min(511, (int)(std::abs(left[i]) / (scale / 2.0)));
            f.Add((uint32_t)((mag << 1) | (left[i] < 0 ? 1 : 0)), 10);
        }
    } else {
        // budget is the sum of per-sample widths over the four bands, and each band has four
        // samples, so samples take 4 x budget bits. This fills the frame exactly: format 1 has 16
        // + 16 + 96 = 128 bits (8 words), format 2 has 16 + 32 + 144 = 192 bits (12 words), and
        // format 6 has 16 + 16 + 64 = 96 bits (6 words).
        const int base = format == 6 ? 0 : 2;
        const int budget = format == 1 ? 24 : (format == 2 ? 18 : 16);
        // sfR is zeroed, and sR and wR are filled only for format 2, which is also the only format
        // that reads them.
        int sfL[4], sfR[4] = {0, 0, 0, 0};
        uint32_t sL[16], sR[16];
        int wL[16], wR[16];
        SubbandChannel(enc->left, left, base, budget, sfL, sL, wL);
        if (format == 2)
            SubbandChannel(enc->right, right, base, budget, sfR, sR, wR);
        for (int b = 0; b < 4; b++)
            f.Add((uint32_t)sfL[b], 4);
        if (format == 2)
            for (int b = 0; b < 4; b++)
                f.Add((uint32_t)sfR[b], 4);
        for (int k = 0; k < 16; k++)
            f.Add(sL[k], wL[k]);
        if (format == 2)
            for (int k = 0; k < 16; k++)
                f.Add(sR[k], wR[k]);
    }
    uint16_t words[16];
    memset(words, 0, sizeof(words));
    UlkTestPackFields(words, f.value, f.width, f.count);
    // words[0] holds just the 16 header bits and is dropped; only the words that follow are copied
    // out.
    memcpy(stored, words + 1, sizeof(uint16_t) * (size_t)(UlkTestWordsPerFrame(format) - 1));
}

void UlkTestBuildSector(uint8_t* sector, int format, const uint16_t* storedFrames, int bigEndian,
                        uint16_t fill, uint32_t timecode, int32_t headerWord)
{
    // Example: format 2 with no headerWord gives 0x5200.
    uint16_t hw = headerWord >= 0 ? (uint16_t)headerWord : (uint16_t)(0x5000 | (format << 8));
    PutWord(sector, hw, bigEndian);
    // The timecode's high half goes at byte 2 in big-endian and at byte 4 in little-endian, so
    // bytes 2..5 read as one 32-bit value in the card's byte order.
    PutWord(sector + (bigEndian ? 2 : 4), (uint16_t)(timecode >> 16), bigEndian);
    PutWord(sector + (bigEndian ? 4 : 2), (uint16_t)(timecode & 0xFFFF), bigEndian);
    const int unused = UlkTestUnusedWords(format);
    const int stored = UlkTestFramesPerSector(format) * (UlkTestWordsPerFrame(format) - 1);
    // The unused words follow the 6 header bytes, and the stored frames come after them. Together
    // they make up the 253 words, so the frames end exactly at byte 512.
    for (int i = 0; i < unused; i++)
        PutWord(sector + 6 + 2 * i, fill, bigEndian);
    for (int i = 0; i < stored; i++)
        PutWord(sector + 6 + 2 * (unused + i), storedFrames[i], bigEndian);
}

std::vector<uint8_t> UlkTestEncodeSectors(int format, const std::vector<int32_t>& left,
                                          const std::vector<int32_t>& right, int bigEndian)
{
    const int frames = UlkTestFramesPerSector(format);
    const int stored = UlkTestWordsPerFrame(format) - 1;
    const size_t perSector = (size_t)frames * 16;
    // The count is rounded up. Example: format 1 codes 36 x 16 = 576 samples per sector, so 1000
    // samples take 2 sectors and the rest is zero-padded.
    const size_t sectors = (left.size() + perSector - 1) / perSector;
    std::vector<uint8_t> out(sectors * 512);
    ULK_TEST_ENCODER enc;
    UlkTestEncoderReset(&enc);
    std::vector<uint16_t> words((size_t)frames * stored);
    for (size_t s = 0; s < sectors; s++) {
        for (int k = 0; k < frames; k++) {
            int32_t l[16], r[16];
            for (int i = 0; i < 16; i++) {
                size_t n = s * perSector + (size_t)k * 16 + (size_t)i;
                l[i] = n < left.size() ? left[n] : 0;
                r[i] = n < right.size() ? right[n] : 0;
            }
            // A single encoder state carries through every frame and sector, so each frame's
            // filter history includes the samples before it.
            UlkTestEncodeFrame(&enc, format, l, r, &words[(size_t)k * stored]);
        }
        // The fill is 0 and the timecode is the index of the sector's first sample.
        UlkTestBuildSector(&out[s * 512], format, words.data(), bigEndian, 0,
                           (uint32_t)(s * perSector));
    }
    return out;
}
