#include "PrometheusReport.h"

#include "base/EscapedText.h"
#include "export/AtomicFile.h"
#include "export/PrometheusText.h"

#include <ostream>
#include <system_error>

namespace cpugauge {

bool WritePrometheusReport(const std::filesystem::path &file,
                           const std::vector<MeasurementResult> &results, std::ostream &err)
{
    try {
        ReplaceFileAtomically(file, PrometheusTextOf(results));
        return true;
    } catch (const std::system_error &error) {
        err << "cpugauge-cli: write error: " << EscapedText(error.what(), Backslashes::Kept)
            << '\n';
        return false;
    }
}

} // namespace cpugauge
