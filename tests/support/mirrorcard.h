// A recorder card with audio for the segment mirror's tests, and the checks of the files the
// mirror writes, shared by the portable tests and those that run the native file tools.
// Conversions are driven through KIVmain as a front end drives them.
#ifndef KIV_TEST_MIRRORCARD_H
#define KIV_TEST_MIRRORCARD_H

#include <cstdint>
#include <string>
#include <vector>

#include "cardaudio.h"
#include "cardfolder.h"
#include "settings.h"

// Samples of each mirror-card segment: an odd count, so that 24-bit mono data needs its
// pad byte, across four blocks of four tracks, the last chunk partly filled.
#define MIRROR_CARD_SAMPLES 17321
#define MIRROR_CARD_FOLDER "DAY1"

// Folder 1 "DAY1" with two 4-track segments: 1 in the planar layout, 2 in the interleaved
// one, each on a scattered block chain whose blocks straddle wrapper files of 300 sectors.
// order: NATIVE, FIELD_REVERSED (headers reversed), WORD_SWAPPED (the whole card) or
// BOTH_SWAPPED (every record reversed and word-swapped; segment 1 of file type 1, whose
// blocks are word-swapped whole, segment 2 of file type 10, whose audio is not).
CARD_SPEC MirrorCard(CARD_ORDER order = CARD_NATIVE);
// The plan of segment 1 or 2 of MirrorCard (for tests that change blocks).
CARD_SEGMENT_AUDIO MirrorCardPlan(int segment, CARD_ORDER order = CARD_NATIVE);

// Writes the card into <root>/card, loads it as a front end's "Add source" does, selects
// every segment and returns KIVmain's result. Makes the output folder <root>/out.
int MirrorLoad(const std::string& root, const CARD_SPEC& card, const SETTINGS& settings);
// Loads the card folder as a front end's "Add source" does and selects every segment;
// KIVmain's result.
int AddSource(const std::string& folder, const SETTINGS& settings);
// Converts the selected segments as a front end's "Convert" does, with the timecode window's
// texts (empty: not set); KIVmain's result.
int MirrorConvert(const SETTINGS& settings, const std::string& startTc = "", const std::string& endTc = "");
// Settings of a test run: output into <root>/out.
SETTINGS MirrorSettings(const std::string& root, int outtype, int bitdepth, int tracks);

// The path of a mirror output file: <root>/out/DAY1/<leaf>.
std::string MirrorOut(const std::string& root, const std::string& leaf);

// Checks a Broadcast Wave file of the recorder form: length, RIFF and data sizes, the pad
// byte, channels and bits of the fmt chunk, and every byte of its audio against pcm.
void ExpectMirrorWav(const std::string& path, int channels, int bits, const std::vector<uint8_t>& pcm);

// Checks an MP3 file of the mirror's mono mix: Layer III frames at 48000 Hz, mono, filling
// the file up to its closing ID3v1 block.
void ExpectMirrorMp3(const std::string& path);

// How many of the texts contain `what`; how often text contains it.
int CountIn(const std::vector<std::string>& texts, const std::string& what);
int CountIn(const std::string& text, const std::string& what);

// A path quoted for the shell; the lines of text that contain `what`.
std::string Quote(const std::string& s);
std::vector<std::string> LinesWith(const std::string& text, const std::string& what);

// Native build only: exiftool -validate finds nothing to report in a Broadcast Wave file,
// and libsndfile reads `frames` frames and notes nothing but the odd data length (oddData).
void ExpectToolsAccept(const std::string& path, uint64_t frames, bool oddData);

// Lines of a text file.
std::vector<std::string> TextLines(const std::string& path);

#endif
