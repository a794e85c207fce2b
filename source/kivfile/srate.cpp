// The 32000 Hz sample-rate converter. See srate.h.
#include "srate.h"

#include <cmath>
#include <cstring>
#include <new>

#include "diag.h"

SRATE_CONVERT gSRC_LEFT;
SRATE_CONVERT gSRC_RITE;

struct SRATE_SETTING {
    int32_t rate;
    int32_t L;
    int32_t M;
    int32_t N;   // filter length
};

// Each ratio is rate / 32000. The 44100 and 48048 filters have as many taps per phase as
// the 48000 one (81): with fewer, the images of high tones come through (at 48048 with 6
// taps a 10 kHz tone keeps only 16 dB SINAD; at 44100 with 38 taps tones above 10 kHz fall
// to 75 dB). The length is kept even so that the window's centre is the sinc's.
static const SRATE_SETTING kSettings[] = {
    {48000, 51, 34, 4096},
    {96000, 51, 17, 8192},
    {44100, 441, 320, 81 * 441 + 1},
    {48048, 3003, 2000, 81 * 3003 + 1},
};

SRATE_CONVERT::SRATE_CONVERT()
    : L(0), tapsPerPhase(0), M(0), writePos(0), readPos(0), phase(0), coefficients(nullptr)
{
    memset(ring, 0, sizeof(ring));
}

SRATE_CONVERT::~SRATE_CONVERT()
{
    delete[] coefficients;
}

int32_t SRATE_CONVERT::Initalize(int32_t outputRate)
{
    writePos = 0;
    readPos = 0;
    phase = 0;
    const SRATE_SETTING* set = nullptr;
    for (const SRATE_SETTING& s : kSettings)
        if (s.rate == outputRate)
            set = &s;
    if (!set)
        return 0;

    const int32_t n = set->N;
    const int32_t taps = (n - 1 + set->L - 1) / set->L;
    delete[] coefficients;
    coefficients = nullptr;
    memset(ring, 0, sizeof(ring));
    float* h = new (std::nothrow) float[(size_t)(n + set->L)];
    float* poly = new (std::nothrow) float[(size_t)set->L * (size_t)taps];
    if (!h || !poly) {
        delete[] h;
        delete[] poly;
        L = M = tapsPerPhase = 0;
        eprintf("could not allocate the %d Hz resampling filter\n", (int)outputRate);
        return -1;
    }
    L = set->L;
    M = set->M;
    tapsPerPhase = taps;

    // Blackman window over N - 1 points; the last point and the L spare ones stay 0.
    memset(h, 0, sizeof(float) * (size_t)(n + L));
    for (int32_t i = 0; i <= n - 2; i++) {
        double x = (double)i * 6.283185307 / (double)(n - 2);
        h[i] = (float)(0.42 - 0.5 * cos(x) + 0.08 * cos(2.0 * x));
    }
    // Sinc with its zeros every L taps: the cut-off is half the input rate.
    const int32_t c = n / 2 - 1;
    for (int32_t j = 1; j <= n / 2 - 2; j++) {
        double a = (double)j * 3.141592654;
        double s = sin((1.0 / (double)L) * a) * (double)L / a;
        h[c + j] = (float)((double)h[c + j] * s);
        h[c - j] = (float)((double)h[c - j] * s);
    }
    // Phase p uses taps p, p + L, p + 2L, ...; the first of them meets the newest input.
    // Stored oldest-input first so that an output is one forward run over the ring.
    for (int32_t p = 0; p < L; p++)
        for (int32_t u = 0; u < taps; u++)
            poly[p * taps + u] = h[p + (taps - 1 - u) * L];
    delete[] h;
    coefficients = poly;
    return 0;
}

// Eight running sums side by side, so that the compiler can keep them in vector registers.
static float Dot(const float* h, const float* x, int32_t n)
{
    float acc[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int32_t t = 0;
    for (; t + 8 <= n; t += 8)
        for (int k = 0; k < 8; k++)
            acc[k] += h[t + k] * x[t + k];
    float sum = ((acc[0] + acc[1]) + (acc[2] + acc[3])) + ((acc[4] + acc[5]) + (acc[6] + acc[7]));
    for (; t < n; t++)
        sum += h[t] * x[t];
    return sum;
}

static int32_t FloorToInt32(float v)
{
    float f = floorf(v);
    if (!(f > -2147483648.0f))
        return INT32_MIN;
    if (f >= 2147483648.0f)
        return INT32_MAX;
    return (int32_t)f;
}

int32_t SRATE_CONVERT::Process(int32_t count, const int32_t* input, int32_t* output)
{
    if (!coefficients || count < 0 || (count > 0 && !input) || !output)
        return -1;
    const int32_t mask = SRATE_RING - 1;
    // The new input must not overwrite samples still waiting to be used or the history
    // the next output reaches back into.
    const int32_t pending = (writePos - readPos) & mask;
    if (pending + count + tapsPerPhase - 1 > SRATE_RING)
        return -1;
    for (int32_t k = 0; k < count; k++) {
        float v = (float)input[k];
        ring[writePos] = v;
        ring[writePos + SRATE_RING] = v;
        writePos = (writePos + 1) & mask;
    }
    // An output is due only once its newest input has been written.
    int32_t i = 0;
    while (i < SRATE_MAX_OUTPUT && readPos != writePos) {
        const float* x = ring + readPos + SRATE_RING - (tapsPerPhase - 1);
        output[i++] = FloorToInt32(Dot(coefficients + phase * tapsPerPhase, x, tapsPerPhase));
        phase += M;
        if (phase >= L) {
            phase -= L;
            readPos = (readPos + 1) & mask;
        }
    }
    return i;
}
