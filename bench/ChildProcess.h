/*
 * Starts a program with its standard input and output joined to two pipes, and lets the caller
 * exchange lines with it and collect its exit status. The environment strings and the temporary
 * folder are prepared first and handed to the constructor or named in the data folder variable.
 * After that, requests are written and answers read in step, until closing the input signals end
 * of file and the child is waited for. Destruction performs those last two steps itself.
 */
#pragma once
// A program run as the JavaScript side runs velmo: a child process with JSON lines on its standard input
// and output (standard error goes nowhere), for the benchmarks that time whole processes.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace Velmo::Bench {

// This process's environment without velmo's own variables, with the data folder given.
inline std::vector<std::string> ChildEnvironment(const std::string& dataDir) {
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string kv(*e);
        // Settings of the calling process must not leak into the measured one; the data folder is
        // added after this filter and so survives it.
        if (kv.rfind("VELMO_", 0) == 0 || kv.rfind("qxafdevbox=", 0) == 0) continue;
        vars.push_back(kv);
    }
    vars.push_back("VELMO_DATA_DIR=" + dataDir);
    return vars;
}

// A fresh folder under the temporary folder, removed with the object.
struct TempFolder {
    std::string path;
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmo-bench-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so the path is copied only afterwards.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        path = pattern;
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
};

class ChildProcess {
public:
    ChildProcess(const char* program, std::vector<std::string> env) {
        int in[2], out[2];
        // Close-on-exec keeps the child from inheriting the original pipe ends. If it held the
        // write end of its own input, it would never see end of file. The copies made by dup2
        // below do not carry the flag and stay open.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char*> envp;
        // These pointers refer into the strings of env, which must stay unchanged until the spawn
        // returns.
        for (auto& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(program), nullptr};
        int rc = posix_spawn(&pid_, program, &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops the child's ends; with its own copy of the output's write end open,
        // reading would never report that the child had gone.
        close(in[0]);
        close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
        if (rc != 0) throw std::runtime_error(std::string("cannot start ") + program);
    }
    ~ChildProcess() {
        // Input is closed before waiting, because a child that reads until end of file would
        // otherwise never exit and the wait would hang.
        CloseInput();
        Wait();
        close(fromChild_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void Write(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = write(toChild_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw std::runtime_error("the child stopped reading");
            // A pipe may accept only part of the data, so the loop continues with the remainder.
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    // Reads until `count` whole lines have arrived; what they held.
    std::string ReadLines(std::size_t count) {
        // Data is taken in chunks, so the result can run past the requested lines: asking for 1
        // when two arrive together returns both, and nothing is kept for the next call.
        std::string got;
        char buf[65536];
        std::size_t lines = 0;
        while (lines < count) {
            pollfd p{fromChild_, POLLIN, 0};
            // The limit of 60 seconds applies to each wait for data, not to the whole call.
            if (poll(&p, 1, 60000) != 1) throw std::runtime_error("no answer");
            ssize_t n = read(fromChild_, buf, sizeof buf);
            if (n <= 0) throw std::runtime_error("no answer");
            lines += static_cast<std::size_t>(std::count(buf, buf + n, '\n'));
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
    void CloseInput() {
        if (toChild_ >= 0) close(toChild_);
        // The reset makes a second call harmless, as when the destructor follows an explicit
        // close.
        toChild_ = -1;
    }
    // Returns the raw waitpid status, to be decoded with macros such as WEXITSTATUS, or -1 when
    // there is no child left to wait for.
    int Wait() {
        if (pid_ <= 0) return -1;
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
};

}  // namespace Velmo::Bench
