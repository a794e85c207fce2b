// KivFile's scan and mirror against cat: a sparse 4 GB disk image holding three long 8-track
// segments (about 3.9 GB of clusters) is scanned and mirrored by the KivFile program, and
// copied by cat, in turns, several times. Prints the median times, their ratio and the peak
// resident memory of KivFile, also for an image whose segments are a tenth as long (the
// memory must not grow with the segment length). Arguments: data folder (default
// "kivfile_bench_data"), runs (default 3). KIVFILE_BENCH_KEEP=1 keeps the last image.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kfimage.h"

namespace fs = std::filesystem;

namespace {

struct RUN {
    double seconds;
    long peakKB;
};

// Runs argv in dir with standard output and error to a file; its time and peak memory.
RUN Run(const std::string& dir, const std::vector<std::string>& args, const std::string& outFile)
{
    // What the run before left to be written out is not this run's time.
    sync();
    const auto start = std::chrono::steady_clock::now();
    fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        if (!freopen(outFile.c_str(), "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(127);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage ru = {};
    wait4(pid, &status, 0, &ru);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fprintf(stderr, "%s exited with %d\n", args[0].c_str(), status);
    return {s, ru.ru_maxrss};
}

KFI_DISK Disk(int clustersPerSegment)
{
    KFI_DISK d;
    d.layout = KFI_BOTH;
    d.capacity = 8388608; // 4 GiB
    d.firstAudioLBA = 65792;
    uint32_t lba = d.firstAudioLBA;
    for (int i = 0; i < 3; i++) {
        KFI_SEGMENT s;
        s.segNum = (uint16_t)(i + 1), s.fileID = 0x500 + (uint32_t)i, s.channels = 8, s.chMask = 0xFF;
        KFI_Linear(&s, lba, clustersPerSegment);
        lba += (uint32_t)clustersPerSegment * KFI_CLUSTER_SECTORS;
        d.segments.push_back(s);
    }
    return d;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const std::string data = fs::absolute(argc > 1 ? argv[1] : "kivfile_bench_data").string();
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    fs::create_directories(data);
    const std::string image = data + "/disk.img";
    long peaks[2] = {0, 0};
    for (int pass = 0; pass < 2; pass++) {
        const int clusters = pass == 0 ? 20000 : 2000;
        if (!KFI_WriteImage(image, Disk(clusters))) {
            fprintf(stderr, "cannot write %s\n", image.c_str());
            return 1;
        }
        setenv("KIVFILE_DRIVE_X", image.c_str(), 1);
        std::vector<double> tool, cat;
        for (int r = 0; r < runs; r++) {
            const std::string out = data + "/out";
            fs::remove_all(out);
            fs::create_directories(out);
            const RUN a = Run(out, {KIVFILE_EXE, "X:"}, data + "/kivfile_stdout.txt");
            fs::remove_all(out);
            const RUN b = Run(data, {"sh", "-c", "cat disk.img > copy.img"}, "/dev/null");
            fs::remove(data + "/copy.img");
            tool.push_back(a.seconds);
            cat.push_back(b.seconds);
            peaks[pass] = std::max(peaks[pass], a.peakKB);
            if (pass == 1)
                break;
        }
        if (pass == 0)
            printf("4 GB image, 3 x %d clusters of 8 tracks, %d runs: KivFile %.2f s, cat %.2f s (medians), "
                   "ratio %.2f\n",
                   clusters, runs, Median(tool), Median(cat), Median(tool) / Median(cat));
    }
    printf("peak resident memory of KivFile: %ld KB (segments of 20000 clusters), %ld KB (2000 clusters)\n",
           peaks[0], peaks[1]);
    if (!getenv("KIVFILE_BENCH_KEEP"))
        fs::remove(image);
    return 0;
}
