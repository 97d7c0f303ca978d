#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cpugauge {

// A program run as a child and spoken to through its standard streams (ChildProcess.cpp, with
// ChildProcessPosix.cpp and one file per other platform). It runs in a process group of its own
// (a job object on Windows) and is killed with the thread that started it; Kill, or the object's
// end, kills the group with whatever the child left in it, and reaps the child.
class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    // What is kept of a stream the child writes: its first or its last bytes, this many at most.
    struct Kept {
        enum class Part { First, Last };
        Part part = Part::Last;
        std::size_t bytes = std::size_t(1) << 16;
    };

    struct Options {
        // Standard input is a pipe that Send writes to; otherwise the child reads nothing.
        bool input = false;
        Kept output;
        // Standard error is read and kept as standard output is; otherwise it is this program's.
        std::optional<Kept> errors;
#ifndef _WIN32
        // The first process of a PID namespace of its own, where the system allows one.
        bool ownPidNamespace = false;
        // A pipe at this descriptor of the child, which Report reads; -1 for none.
        int reportFd = -1;
        // The child's address space in bytes; 0 for no limit.
        std::size_t addressSpace = 0;
        // While the child runs, no process of this user may trace this program: a child that
        // could would hold it stopped past any deadline.
        bool untraceable = false;
#endif
    };

    // How the child ended: its exit status and, where it did not end by itself, how it crashed
    // ("crashed (signal 11, Segmentation fault)"); empty where it did.
    struct Ending {
        int status = 0;
        std::string crash;
    };

    ChildProcess();
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Starts program with the arguments, under the build's emulator where the system cannot run
    // it, and waits until deadline at most for it to run. Returns why it could not start, or
    // nothing. Once per object.
    std::string Start(const std::filesystem::path &program,
                      const std::vector<std::string> &arguments, const Options &options,
                      Clock::time_point deadline);

    // False when the child no longer reads.
    bool Send(std::string_view line);
    // The end of the child's input.
    void CloseInput();

    // Reads what the child writes until it has ended, then what is left in its pipes, so much at
    // most: whatever it left behind may hold them open and keep writing. False when the deadline
    // came first.
    bool ReadUntilEnded(Clock::time_point deadline);
    // The next line of standard output, without its line break; nullopt when the child has ended
    // or closed its output without one, the deadline passed or cancel was set (looked at every
    // tenth of a second).
    std::optional<std::string> ReadLine(Clock::time_point deadline,
                                        const std::atomic<bool> *cancel = nullptr);
    // What is kept of standard output, but the lines ReadLine took, and of standard error, with the
    // count of the bytes of standard error that were not kept.
    const std::string &Output() const
    {
        return output_.text;
    }
    const std::string &Errors() const
    {
        return errors_.text;
    }
    std::size_t ErrorsLeftOut() const
    {
        return errors_.leftOut;
    }

    // Waits until the child has ended, until deadline at most; true when it has.
    bool WaitForEnd(Clock::time_point deadline);
    // Kills the child's group, the child with it, and reaps the child.
    void Kill();
    // How the child ended, once killed.
    Ending HowEnded() const;

#ifndef _WIN32
    // Reads the size bytes the child wrote to Options::reportFd; false when it wrote fewer.
    bool Report(void *data, std::size_t size);
    // The child's wait status, once killed, and what such a status tells.
    int WaitStatus() const;
    static Ending EndingOf(int waitStatus);
#endif

private:
    enum class Stream { Output, Errors };
    // What is kept of one stream the child writes.
    struct Capture {
        Kept kept;
        std::string text;
        std::size_t leftOut = 0;
        bool open = false;
        void Add(std::string_view more);
    };
    struct Handles; // the platform's process and pipes

    // The platform's part.
    bool hasEnded();
    // Until a stream has something to read or has closed, the child has ended, or until; false
    // when waiting itself failed.
    bool waitForStreams(Clock::time_point until);
    // One read of at most most bytes; false once the stream has closed.
    bool readFrom(Stream stream, std::string &more, std::size_t most);

    // One read of each open stream, at most budget bytes in all where given.
    void readStreams(std::size_t *budget = nullptr);
    // What is left in the pipes of a child that has ended.
    void drain();
    std::optional<std::string> takeLine();

    std::unique_ptr<Handles> handles_;
    Capture output_;
    Capture errors_;
};

} // namespace cpugauge
