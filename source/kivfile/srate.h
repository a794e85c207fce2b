// The sample-rate converter that takes transmitter audio from 32000 Hz to the output rate:
// a rational polyphase resampler (upsampling by L, decimation by M) with a Blackman-windowed
// sinc filter whose cut-off lies at 16000 Hz. Owns the two global channel instances
// gSRC_LEFT and gSRC_RITE.
#ifndef KIV_SRATE_H
#define KIV_SRATE_H

#include <cstdint>

#define SRATE_RING 2048          // input samples the converter keeps
#define SRATE_MAX_OUTPUT 2048    // outputs one call of Process may give

class SRATE_CONVERT {
public:
    SRATE_CONVERT();
    ~SRATE_CONVERT();
    SRATE_CONVERT(const SRATE_CONVERT&) = delete;
    SRATE_CONVERT& operator=(const SRATE_CONVERT&) = delete;

    // Sets the converter up for an output rate of 48000, 96000, 44100 or 48048 Hz and empties
    // its history. Any other rate only resets the positions. Returns 0, or -1 (reported)
    // when the filter cannot be allocated; the converter then refuses to run.
    int32_t Initalize(int32_t outputRate);

    // Appends count input samples and writes every output now due (at most
    // SRATE_MAX_OUTPUT; any further ones follow in the next call). Returns the number of
    // outputs, or -1 when the converter has no filter or the input does not fit the ring
    // beside the history still needed (nothing is taken then).
    int32_t Process(int32_t count, const int32_t* input, int32_t* output);

    // Empties the history and the positions; the filter stays.
    void Reset();

    int32_t L;              // interpolation factor: number of filter phases
    int32_t tapsPerPhase;
    int32_t M;              // decimation step
    int32_t writePos;       // next ring slot to be written
    int32_t readPos;        // ring slot of the newest input the next output uses
    int32_t phase;          // 0 to L - 1
    // The filter in polyphase order, one row per phase, oldest input's tap first; each row
    // is rounded up to a multiple of 4 taps with zero taps in front. None until the first
    // set-up.
    float* coefficients;
    // The last SRATE_RING inputs, each held twice (at i and i + SRATE_RING), so that the
    // taps of one output always read one unbroken run.
    float ring[2 * SRATE_RING];
};

extern SRATE_CONVERT gSRC_LEFT;
extern SRATE_CONVERT gSRC_RITE;

#endif
