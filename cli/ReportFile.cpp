/*
 * Turns a failed atomic replace into one error line on err. Only std::system_error is caught, with
 * its message escaped and backslashes kept; any other exception goes on to the caller.
 */
#include "ReportFile.h"

#include "base/EscapedText.h"
#include "export/AtomicFile.h"

#include <ostream>
#include <system_error>

namespace cpugauge {

bool WriteReportFile(const std::filesystem::path &file, std::string_view content, std::ostream &err)
{
    try {
        ReplaceFileAtomically(file, content);
        return true;
    } catch (const std::system_error &error) {
        err << "cpugauge-cli: write error: " << EscapedText(error.what(), Backslashes::Kept)
            << '\n';
        return false;
    }
}

} // namespace cpugauge
