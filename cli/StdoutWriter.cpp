/*
 * Buffers std::cout's text in pending_ and writes it to descriptor 1 with plain write calls. It
 * flushes at each newline on a terminal and at kBlock bytes otherwise, keeps the first failure's
 * errno in error_, and Close turns that into the message.
 */
#include "StdoutWriter.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cpugauge {

namespace {
constexpr std::size_t kBlock = 4096;
}

StdoutWriter::StdoutWriter() : lineByLine_(::isatty(STDOUT_FILENO) == 1) {}

StdoutWriter::~StdoutWriter()
{
    if (!closed_)
        Flush();
}

StdoutWriter::int_type StdoutWriter::overflow(int_type c)
{
    // An end-of-file value writes no character and only flushes, answering eof when the flush
    // failed.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return Flush() ? traits_type::not_eof(c) : traits_type::eof();
    const char character = traits_type::to_char_type(c);
    pending_ += character;
    if ((lineByLine_ && character == '\n') || pending_.size() >= kBlock)
        Flush();
    return c;
}

std::streamsize StdoutWriter::xsputn(const char *text, std::streamsize count)
{
    pending_.append(text, static_cast<std::size_t>(count));
    // Any newline in the chunk flushes everything pending, including the text after that newline.
    if ((lineByLine_ && std::memchr(text, '\n', static_cast<std::size_t>(count))) ||
        pending_.size() >= kBlock)
        Flush();
    return count;
}

int StdoutWriter::sync()
{
    return Flush() ? 0 : -1;
}

bool StdoutWriter::Flush()
{
    std::size_t done = 0;
    // Partial writes go on from where they stopped, and EINTR retries. After the first other
    // failure the loop stops and the clear below drops the rest; later flushes write nothing
    // either, since error_ stays set.
    while (done < pending_.size() && error_ == 0) {
        const ssize_t written =
            ::write(STDOUT_FILENO, pending_.data() + done, pending_.size() - done);
        if (written < 0 && errno != EINTR)
            error_ = errno;
        else if (written > 0)
            done += static_cast<std::size_t>(written);
    }
    pending_.clear();
    return error_ == 0;
}

std::string StdoutWriter::Close()
{
    Flush();
    closed_ = true;
    // A descriptor closed from the start is no error for a program that had nothing to write.
    if (::close(STDOUT_FILENO) != 0 && errno != EBADF && errno != EINTR && error_ == 0)
        error_ = errno;
    return error_ ? std::string("write error: ") + std::strerror(error_) : std::string();
}

} // namespace cpugauge
