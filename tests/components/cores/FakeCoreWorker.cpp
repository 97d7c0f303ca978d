// Stands in for the program started as a worker (CoreWorker.h) in CoresMeasurer's tests, and
// answers as the file "script" beside it says. Each line of the script is one start of one
// processor's worker: "CPU.START reply...", the starts of each processor counted from 1 in the
// file "started-CPU" beside it. The first reply is given at the start, each further one to a
// "go". A reply is "ready"; a sample's KWIPS, with "/DIGEST" (hexadecimal) for an answer other
// than everyone's; "error:REASON"; "junk", a line that is none of the protocol's; "exit", which
// ends it without a word; or "hang", which leaves the file "hanging" and answers nothing more.
// Out of replies, it ends at the next "go". A sustained run's line takes the next reply too:
// "slices=KWIPS,KWIPS,..." gives a slice of a tenth of a second for each, with another program's
// task running through it, then the end. A first reply "real" makes it the real worker.
#include "cores/CoreWorker.h"
#include "sustained/SustainedSliceLine.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace cpugauge;

namespace {

// What every worker computes unless its script says otherwise.
constexpr std::uint64_t kAnswer = 0x5;

int countStart(const fs::path &dir, const std::string &cpu)
{
    const fs::path counter = dir / ("started-" + cpu);
    int starts = 0;
    std::ifstream(counter) >> starts;
    std::ofstream(counter) << ++starts;
    return starts;
}

std::vector<std::string> repliesFor(const fs::path &dir, const std::string &start)
{
    std::ifstream script(dir / "script");
    for (std::string line; std::getline(script, line);) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first != start)
            continue;
        std::vector<std::string> replies;
        for (std::string word; words >> word;)
            replies.push_back(word);
        return replies;
    }
    return {"error:no-script-for-" + start};
}

void say(const std::string &line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string sampleLine(const std::string &reply)
{
    const auto slash = reply.find('/');
    CoreWorker::Sample sample;
    sample.kwips = std::stod(reply.substr(0, slash));
    sample.answer =
        slash == std::string::npos ? kAnswer : std::stoull(reply.substr(slash + 1), nullptr, 16);
    return CoreWorker::SampleLine(sample);
}

// A slice for each figure, back to back, as a sustained run on the clock gives them.
void giveSlices(const std::string &figures)
{
    std::istringstream list(figures);
    int i = 0;
    for (std::string kwips; std::getline(list, kwips, ','); ++i) {
        SustainedSlice slice;
        slice.startSeconds = i * 0.1;
        slice.seconds = 0.1;
        slice.kwips = std::stod(kwips);
        slice.runs = 8;
        slice.answer = kAnswer;
        slice.conditions.elapsedMs = 100;
        slice.conditions.otherRunnableThroughout = 1;
        say(std::string(CoreWorker::kSlice) + SliceToLine(slice));
    }
    say(std::string(CoreWorker::kDone));
}

// False when the worker ends with it.
bool give(const std::string &reply, const fs::path &dir)
{
    if (reply == "exit")
        return false;
    if (reply.starts_with("error:")) {
        say(std::string(CoreWorker::kError) + reply.substr(6));
        return false;
    }
    if (reply == "hang") {
        std::ofstream(dir / "hanging");
        for (std::string line; std::getline(std::cin, line);) {
        }
        return false;
    }
    if (reply.starts_with("slices="))
        giveSlices(reply.substr(7));
    else
        say(reply == "ready" || reply == "junk" ? reply : sampleLine(reply));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || argv[1] != CoreWorker::kWorkerOption)
        return 2;
    const fs::path dir = fs::absolute(argv[0]).parent_path();
    const std::string cpu = argv[2];
    const auto replies = repliesFor(dir, cpu + "." + std::to_string(countStart(dir, cpu)));
    if (replies == std::vector<std::string>{"real"})
        return CoreWorker::Run(cpu, stdin, stdout);
    std::size_t next = 0;
    if (!replies.empty() && !give(replies[next++], dir))
        return 0;
    for (std::string line; std::getline(std::cin, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line != CoreWorker::kGo && !line.starts_with(CoreWorker::kSustained))
            continue;
        if (next == replies.size() || !give(replies[next++], dir))
            return 0;
    }
    return 0;
}
