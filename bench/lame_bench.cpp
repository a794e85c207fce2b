// 60 s of 48 kHz stereo through LameEncoder (blocks of 32768 samples per channel, as the
// recorder mirror hands them over) against the `lame` command with the same settings (the
// library's defaults, no tags) on the same audio, in one run. The encoder is LAME itself:
// the wrapper should add nothing, so the ratio should stay within 1.1.
// Prints the best of five of each, in seconds, and the ratio.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bytes.h"
#include "lameencoder.h"
#include "scratch.h"

static double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Two tones and a little noise per channel: audio the psychoacoustic model has to work on.
static std::vector<int16_t> Program(int rate, int frames)
{
    std::vector<int16_t> pcm((size_t)frames * 2);
    const double pi = 3.14159265358979323846;
    uint32_t noise = 12345;
    for (int i = 0; i < frames; i++) {
        for (int c = 0; c < 2; c++) {
            noise = noise * 1664525u + 1013904223u;
            double t = (double)i / rate;
            double v = 9000 * std::sin(2 * pi * (220.0 + 110 * c) * t) +
                       5000 * std::sin(2 * pi * 3150.0 * t) + (double)(int32_t)(noise >> 20) - 2048;
            pcm[(size_t)i * 2 + c] = (int16_t)v;
        }
    }
    return pcm;
}

static bool WriteWav(const std::string& path, const std::vector<int16_t>& pcm, int rate)
{
    std::vector<uint8_t> f(44 + pcm.size() * 2);
    uint32_t data = (uint32_t)(pcm.size() * 2);
    memcpy(&f[0], "RIFF", 4);
    wr4(&f[4], 36 + data);
    memcpy(&f[8], "WAVEfmt ", 8);
    wr4(&f[16], 16);
    wr2(&f[20], 1);
    wr2(&f[22], 2);
    wr4(&f[24], (uint32_t)rate);
    wr4(&f[28], (uint32_t)rate * 4);
    wr2(&f[32], 4);
    wr2(&f[34], 16);
    memcpy(&f[36], "data", 4);
    wr4(&f[40], data);
    for (size_t i = 0; i < pcm.size(); i++)
        wr2(&f[44 + 2 * i], (uint16_t)pcm[i]);
    return WriteBinaryFile(path, f.data(), f.size());
}

int main()
{
    const int rate = 48000, frames = rate * 60, block = 32768;
    std::string dir = ScratchDir("lame_bench");
    std::string wav = JoinPath(dir, "program.wav");
    std::string ours = JoinPath(dir, "ours.mp3");
    std::string theirs = JoinPath(dir, "lame.mp3");
    std::vector<int16_t> pcm = Program(rate, frames);
    if (!WriteWav(wav, pcm, rate)) {
        fprintf(stderr, "cannot write %s\n", wav.c_str());
        return 1;
    }
    std::string command = "lame --quiet '" + wav + "' '" + theirs + "'";

    std::vector<double> wrapper, cli;
    for (int run = 0; run < 5; run++) {
        auto t0 = std::chrono::steady_clock::now();
        LameEncoder enc;
        if (enc.Open(ours.c_str(), rate, 1) < 0)
            return 1;
        for (int at = 0; at < frames; at += block) {
            int n = std::min(block, frames - at);
            if (enc.Write(pcm.data() + (size_t)at * 2, n) < 0)
                return 1;
        }
        if (enc.Close() < 0)
            return 1;
        wrapper.push_back(Seconds(t0));

        t0 = std::chrono::steady_clock::now();
        std::string out;
        if (RunCommand(command, &out) != 0) {
            fprintf(stderr, "%s failed: %s\n", command.c_str(), out.c_str());
            return 1;
        }
        cli.push_back(Seconds(t0));
    }
    double a = *std::min_element(wrapper.begin(), wrapper.end());
    double b = *std::min_element(cli.begin(), cli.end());
    printf("60 s of 48 kHz stereo: LameEncoder %.3f s (%lld bytes), lame command %.3f s (%lld bytes)\n",
           a, FileSize(ours), b, FileSize(theirs));
    printf("ratio LameEncoder / lame: %.3f (goal: at most 1.1)\n", a / b);
    return 0;
}
