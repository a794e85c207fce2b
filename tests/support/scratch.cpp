/*
 * Gives tests a scratch folder per test, whole-file reads and writes, existence and size checks,
 * path joining with the engine's separator, shell command runs, and a guard that switches the
 * working folder and puts it back when destroyed. ScratchDir deletes any folder of that name
 * before making it again, so each call starts empty.
 */
#include "scratch.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kivplatform.h"

namespace fs = std::filesystem;

std::string ScratchDir(const std::string& name)
{
    fs::path p = fs::current_path() / ("scratch_" + name);
    std::error_code ec;
    // Errors are ignored here, so a folder that is not there yet is fine; create_directories below
    // throws if the folder cannot be made.
    fs::remove_all(p, ec);
    fs::create_directories(p);
    return p.string();
}

std::string ReadTextFile(const std::string& path)
{
    // Text mode: Windows line ends read back as "\n", like the engine wrote them.
    std::ifstream f(path);
    std::stringstream ss;
    // A file that fails to open gives an empty string.
    ss << f.rdbuf();
    return ss.str();
}

std::vector<uint8_t> ReadBinaryFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    // The extra parentheses keep the first argument from being parsed as a function declaration.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool WriteBinaryFile(const std::string& path, const void* data, size_t size)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write((const char*)data, (std::streamsize)size);
    // The stream's state is false when the file could not be opened or a byte could not be
    // written; trunc replaces any earlier content.
    return (bool)f;
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    // Bytes are written without newline translation, unlike ReadTextFile, which reads in text
    // mode.
    return WriteBinaryFile(path, text.data(), text.size());
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool DirExists(const std::string& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

long long FileSize(const std::string& path)
{
    std::error_code ec;
    auto n = fs::file_size(path, ec);
    // -1 stands for a missing file or a size that cannot be read.
    return ec ? -1 : (long long)n;
}

std::string JoinPath(const std::string& a, const std::string& b)
{
    return a + KIV_PATH_SEP_STR + b;
}

int RunCommand(const std::string& command, std::string* out)
{
#ifdef _WIN32
    (void)command;
    if (out)
        out->clear();
    return -1;
#else
    // Standard error is merged into the pipe, so out gets both streams in the order they were
    // printed.
    std::string cmd = command + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    int status = pclose(p);
    if (out)
        *out = text;
    // A command killed by a signal, or any exit that is not normal, gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

CWD_GUARD::CWD_GUARD(const std::string& dir)
{
    saved = fs::current_path().string();
    // This throws when dir cannot be entered; the guard is then never made, and nothing needs
    // restoring.
    fs::current_path(dir);
}

CWD_GUARD::~CWD_GUARD()
{
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; if the old folder cannot be
    // entered again, the working folder stays where it is.
    fs::current_path(saved, ec);
}
