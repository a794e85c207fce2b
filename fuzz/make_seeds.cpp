// Writes the seed corpus of kdir_fuzz: the "KDIR.KKK" of small recorder cards in every byte
// order, with and without the byte-order markers, laid out compactly (the folder area right
// after the disk information, the directories after folder 3) so that the seeds stay small;
// and that of the transmitter card of ulk_fuzz_card.h in both byte orders, empty, with
// closed recordings and with its newest one open.
//   kdir_fuzz_seeds <corpus folder>
#include <cstdio>
#include <filesystem>
#include <string>

#include "cardfolder.h"
#include "scratch.h"
#include "ulk_fuzz_card.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 1;
    }
    namespace fs = std::filesystem;
    const fs::path out = argv[1];
    const fs::path work = fs::temp_directory_path() / "kdir_fuzz_seeds";
    fs::create_directories(out);
    const struct {
        const char* name;
        CARD_ORDER order;
        bool markers;
    } variants[] = {
        {"native", CARD_NATIVE, true},
        {"reversed", CARD_FIELD_REVERSED, true},
        {"wordswapped", CARD_WORD_SWAPPED, true},
        {"native_nomarker", CARD_NATIVE, false},
        {"reversed_nomarker", CARD_FIELD_REVERSED, false},
        {"bothswapped", CARD_BOTH_SWAPPED, true},
    };
    for (auto& v : variants) {
        CARD_SPEC card = CardSampleRecorder();
        card.order = v.order;
        card.marker = v.markers;
        card.dirBaseLBA = 100;
        card.folderAreaLBA = 101;
        card.audStartLBA = 0;
        card.folders[0].dirLBA = 105;
        card.folders[1].dirLBA = 110;
        for (auto& f : card.folders) {
            f.marker = v.markers;
            for (auto& e : f.entries) {
                e.marker = v.markers;
                e.beginLBA = 0;
            }
        }
        card.kdirBytes = (112 - 100) * 512;
        card.wrapperBytes.clear();
        fs::remove_all(work);
        fs::create_directories(work);
        if (!CardWrite(work.string(), card))
            return 1;
        fs::copy_file(work / "KDIR.KKK", out / (std::string("sarn_") + v.name), fs::copy_options::overwrite_existing);
    }
    fs::remove_all(work);
    for (int big = 0; big < 2; big++) {
        const char* order = big ? "be" : "le";
        const struct {
            const char* name;
            size_t recordings;
        } states[] = {{"empty", 0}, {"closed", 2}, {"open", 3}};
        for (auto& st : states) {
            std::vector<uint8_t> kdir = UlkCardKdir(UlkFuzzCard(big != 0, st.recordings));
            std::string name = std::string("ulk_") + st.name + "_" + order;
            if (!WriteBinaryFile((out / name).string(), kdir.data(), kdir.size()))
                return 1;
        }
    }
    return 0;
}
