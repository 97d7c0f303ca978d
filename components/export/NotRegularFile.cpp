/*
 * Builds the error thrown when a path holds something other than a regular file: a private error
 * category turns a NotRegularFile value into its message, and NotRegularFileError pairs it with
 * the path text.
 */
#include "export/NotRegularFile.h"

namespace cpugauge {

namespace {

class NotRegularFileCategory : public std::error_category {
public:
    const char *name() const noexcept override { return "not a regular file"; }
    // Other has no words, so it reads "not a regular file; it was left as it is", without
    // parentheses; NamedPipe reads "not a regular file (a named pipe); it was left as it is".
    std::string message(int kind) const override
    {
        const char *const kindText = what(static_cast<NotRegularFile>(kind));
        return std::string("not a regular file") + (*kindText ? " (" : "") + kindText +
               (*kindText ? ")" : "") + "; it was left as it is";
    }

private:
    static const char *what(NotRegularFile kind)
    {
        switch (kind) {
        case NotRegularFile::Link:
            return "a symbolic link";
        case NotRegularFile::Folder:
            return "a folder";
        case NotRegularFile::NamedPipe:
            return "a named pipe";
        case NotRegularFile::Device:
            return "a device";
        case NotRegularFile::Socket:
            return "a socket";
        case NotRegularFile::Other:
            break;
        }
        return "";
    }
};

} // namespace

std::system_error NotRegularFileError(NotRegularFile kind, const std::string &pathText)
{
    // One category object serves every call and is made once; errors compare their category by the
    // object's identity.
    static const NotRegularFileCategory category;
    return std::system_error(static_cast<int>(kind), category, pathText);
}

} // namespace cpugauge
