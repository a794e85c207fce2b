// Scratch folders and small file helpers for tests.
#ifndef KIV_TEST_SCRATCH_H
#define KIV_TEST_SCRATCH_H

#include <cstdint>
#include <string>
#include <vector>

// A fresh, empty folder below the working folder; removed and made again on every call.
std::string ScratchDir(const std::string& name);

std::string ReadTextFile(const std::string& path);
std::vector<uint8_t> ReadBinaryFile(const std::string& path);
bool WriteBinaryFile(const std::string& path, const void* data, size_t size);
bool WriteTextFile(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);
bool DirExists(const std::string& path);
long long FileSize(const std::string& path);

// Joins with the engine's own separator.
std::string JoinPath(const std::string& a, const std::string& b);

// Runs a shell command (native build only), returns its exit status and fills out with
// what it printed on standard output and standard error.
int RunCommand(const std::string& command, std::string* out);

// Changes the working folder for the life of the object.
struct CWD_GUARD {
    explicit CWD_GUARD(const std::string& dir);
    ~CWD_GUARD();
    std::string saved;
};

#endif
