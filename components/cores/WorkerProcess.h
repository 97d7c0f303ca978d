#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cpugauge {

// A child process spoken to in lines over its standard input and output (WorkerProcessPosix.cpp,
// one file per other platform). It is killed and reaped when the object goes.
class WorkerProcess {
public:
    // Throws Exception when the program does not start.
    WorkerProcess(const std::filesystem::path &program, const std::vector<std::string> &arguments);
    ~WorkerProcess();
    WorkerProcess(const WorkerProcess &) = delete;
    WorkerProcess &operator=(const WorkerProcess &) = delete;

    // False when the worker no longer reads.
    bool Send(std::string_view line);
    // The next line; nullopt when the worker ended, the time ran out or cancel was set (looked at
    // every tenth of a second).
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout,
                                        const std::atomic<bool> *cancel);
    // Closes the worker's input, on which it ends by itself, and kills it when it has not
    // within grace.
    void Finish(std::chrono::milliseconds grace);
    void Kill();

private:
    struct Handles;
    std::unique_ptr<Handles> handles_;
    std::string pending_;
};

} // namespace cpugauge
