#include "kftool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kffaults.h"
#include "kfoutdisk.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

std::string KFT_DriveImagePath()
{
#ifdef _WIN32
    // The link of drive X points here (tests/cmake/kivfile.cmake).
    const char* p = getenv("KIVFILE_WINE_IMAGE");
    return p ? p : "drive_x.img";
#else
    return (fs::current_path() / "drive_x.img").string();
#endif
}

std::string KFT_ReadText(const std::string& path)
{
    const std::vector<uint8_t> b = ReadBinaryFile(path);
    std::string s;
    for (uint8_t c : b)
        if (c != '\r')
            s.push_back((char)c);
    return s;
}

std::vector<std::string> KFT_ListFiles(const std::string& dir)
{
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        std::string rel = fs::relative(e.path(), dir).generic_string();
        if (e.is_directory())
            rel += "/";
        files.push_back(rel);
    }
    std::sort(files.begin(), files.end());
    return files;
}

#ifdef _WIN32
static std::string WindowsPath(const std::string& unixPath)
{
    std::string p = "Z:" + unixPath;
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
}

static HANDLE Inheritable(const std::string& path)
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, NULL);
}
#endif

// The program of the revision: KivFile and its earlier revisions beside it, or the ones over
// a faulty volume beside KivFileFaulty_509.
static std::string Program(int revision, bool faulty)
{
    std::string exe = faulty ? KIVFILE_FAULTY_EXE : KIVFILE_EXE;
    if (revision == 509 && !faulty)
        return exe;
    const size_t slash = exe.find_last_of('/');
    const size_t dot = exe.find('.', slash);
    const std::string suffix = dot == std::string::npos ? "" : exe.substr(dot);
    return exe.substr(0, slash + 1) + (faulty ? "KivFileFaulty_" : "KivFile_") + std::to_string(revision) + suffix;
}

// Sets or clears a variable of the environment the program inherits.
static void SetEnvironment(const char* name, const std::string& value)
{
#ifdef _WIN32
    SetEnvironmentVariableA(name, value.empty() ? NULL : value.c_str());
#else
    if (value.empty())
        unsetenv(name);
    else
        setenv(name, value.c_str(), 1);
#endif
}

#ifdef _WIN32
// One start of the program with its output into the two files; its exit code, or -1 with
// launchError set when it could not be started.
static int LaunchOnce(const std::string& dir, const std::string& cmd, const std::string& outPath,
                      const std::string& errPath, std::string* launchError)
{
    int exitCode = -1;
    HANDLE out = Inheritable(outPath), err = Inheritable(errPath);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi = {};
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back('\0');
    if (CreateProcessA(NULL, line.data(), NULL, NULL, TRUE, 0, NULL, dir.c_str(), &si, &pi)) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        exitCode = (int)code;
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    } else {
        *launchError = "CreateProcess failed with error " + std::to_string(GetLastError());
    }
    CloseHandle(out);
    CloseHandle(err);
    return exitCode;
}
#endif

KF_TOOL_RESULT KFT_Run(const std::string& dir, const std::vector<std::string>& args, int revision,
                       const std::string& badSectors, const std::string& diskRoom)
{
    KF_TOOL_RESULT r;
    std::string launchError;
    const std::string program = Program(revision, !badSectors.empty() || !diskRoom.empty());
    SetEnvironment(KFT_BAD_SECTORS_ENV, badSectors);
    SetEnvironment(KFT_DISK_ROOM_ENV, diskRoom);
    const std::string outPath = (fs::path(dir) / "..").string() + "/kft_stdout.txt";
    const std::string errPath = (fs::path(dir) / "..").string() + "/kft_stderr.txt";
#ifdef _WIN32
    std::string cmd = "\"" + WindowsPath(program) + "\"";
    for (const std::string& a : args)
        cmd += " " + a;
    // The tool never ends with -1 and always prints its banner first. Under a busy Wine a
    // start now and then fails before the program runs (no output, code -1): that is the
    // test host, not the tool, so such a start is tried again, twice at most.
    for (int attempt = 0; attempt < 3; attempt++) {
        launchError.clear();
        r.exitCode = LaunchOnce(dir, cmd, outPath, errPath, &launchError);
        if (r.exitCode != -1 || !KFT_ReadText(outPath).empty() || !KFT_ReadText(errPath).empty())
            break;
    }
#else
    if (!args.empty() && args[0].size() == 2 && args[0][1] == ':')
        setenv(("KIVFILE_DRIVE_" + args[0].substr(0, 1)).c_str(), KFT_DriveImagePath().c_str(), 1);
    std::string cmd = "cd '" + dir + "' && '" + program + "'";
    for (const std::string& a : args)
        cmd += " '" + a + "'";
    cmd += " >'" + outPath + "' 2>'" + errPath + "'";
    const int status = system(cmd.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    SetEnvironment(KFT_BAD_SECTORS_ENV, "");
    SetEnvironment(KFT_DISK_ROOM_ENV, "");
    r.out = KFT_ReadText(outPath);
    r.err = KFT_ReadText(errPath) + launchError;
    return r;
}
