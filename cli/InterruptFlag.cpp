#include "InterruptFlag.h"

#include <csignal>

namespace cpugauge {

namespace {

// Set from the handler: it must be lock-free to be touched there.
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<bool> interrupted{false};

extern "C" void onInterrupt(int signal)
{
    interrupted.store(true);
    // The work ends at its next look; one that does not look is still ended by another Ctrl+C.
    std::signal(signal, SIG_DFL);
}

} // namespace

InterruptFlag::InterruptFlag()
{
    interrupted.store(false);
    previous_ = std::signal(SIGINT, onInterrupt);
    // A program started with Ctrl+C ignored, as in the background, keeps ignoring it.
    if (previous_ == SIG_IGN)
        std::signal(SIGINT, SIG_IGN);
}

InterruptFlag::~InterruptFlag()
{
    std::signal(SIGINT, previous_ == SIG_ERR ? SIG_DFL : previous_);
}

const std::atomic<bool> &InterruptFlag::Flag() const
{
    return interrupted;
}

} // namespace cpugauge
