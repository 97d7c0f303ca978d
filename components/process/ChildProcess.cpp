#include "process/ChildProcess.h"

#include <algorithm>

namespace cpugauge {

namespace {

// A pipe's whole capacity at once: a child flooding a stream costs one read per 64 KiB, not
// sixteen.
constexpr std::size_t kChunk = std::size_t(1) << 16;
// Once the child has ended, what is still in its pipes is read up to this much: a process it left
// behind that keeps writing must not keep this one reading.
constexpr std::size_t kMaxDrain = std::size_t(1) << 20;
// How often a line's reader looks at its cancel flag.
constexpr std::chrono::milliseconds kCancelLook{100};

} // namespace

void ChildProcess::Capture::Add(std::string_view more)
{
    if (kept.part == Kept::Part::First) {
        const std::size_t room = kept.bytes - std::min(kept.bytes, text.size());
        text.append(more.substr(0, room));
        leftOut += more.size() - std::min(room, more.size());
        return;
    }
    text.append(more);
    if (text.size() > kept.bytes) {
        leftOut += text.size() - kept.bytes;
        text.erase(0, text.size() - kept.bytes);
    }
}

void ChildProcess::readStreams(std::size_t *budget)
{
    for (const auto &[stream, capture] :
         {std::pair{Stream::Output, &output_}, std::pair{Stream::Errors, &errors_}}) {
        if (!capture->open || (budget && *budget == 0))
            continue;
        std::string more;
        capture->open = readFrom(stream, more, budget ? std::min(*budget, kChunk) : kChunk);
        if (budget)
            *budget -= more.size();
        capture->Add(more);
    }
}

void ChildProcess::drain()
{
    for (std::size_t budget = kMaxDrain, before = 0; budget > 0 && budget != before;) {
        before = budget;
        readStreams(&budget);
    }
}

std::optional<std::string> ChildProcess::takeLine()
{
    const auto end = output_.text.find('\n');
    if (end == std::string::npos)
        return std::nullopt;
    std::string line = output_.text.substr(0, end);
    output_.text.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

bool ChildProcess::ReadUntilEnded(Clock::time_point deadline)
{
    // Once it has ended, whatever it left behind may still hold the pipes: they are not waited on.
    while (!hasEnded()) {
        // Should waiting itself fail, the child is given up on as if its time were up: waiting
        // for it could take forever.
        if (Clock::now() >= deadline || !waitForStreams(deadline))
            return false;
        readStreams();
    }
    drain();
    return true;
}

std::optional<std::string> ChildProcess::ReadLine(Clock::time_point deadline,
                                                  const std::atomic<bool> *cancel)
{
    for (;;) {
        if (auto line = takeLine())
            return line;
        if (!output_.open || (cancel && *cancel) || Clock::now() >= deadline)
            return std::nullopt;
        if (hasEnded()) {
            drain();
            return takeLine();
        }
        if (!waitForStreams(std::min(deadline, Clock::now() + kCancelLook)))
            return std::nullopt;
        readStreams();
    }
}

} // namespace cpugauge
