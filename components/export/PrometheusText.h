#pragma once

#include "export/PrometheusFleet.h"
#include "measure/Measurement.h"

#include <string>
#include <string_view>
#include <vector>

namespace cpugauge {

// The results in Prometheus's text exposition format, as node_exporter's textfile collector
// reads it: each metric once with its HELP and TYPE lines, its samples together, and no
// timestamps (the collector skips a file that has any). Numbers in the C locale.
//   cpugauge_generation_info{cpu_type="P15"} 1
//   cpugauge_speed_index, cpugauge_whetstone_kwips             the figures (medians when repeated)
//   cpugauge_figure_doubtful{measurement="speed"}              1 when the conditions made it so
//   cpugauge_answer_wrong{measurement="whetstone"}             1 when the Whetstone's answer was
//                                                              wrong, and then no KWIPS
//   cpugauge_measurement_duration_seconds{measurement="speed"} every repetition included
// and after them, where fleet gives them:
//   cpugauge_machine_info{cpu_vendor=…,cpu_family=…,cpu_model=…,cpu_stepping=…,microcode=…,
//                         kernel=…} 1
//   cpugauge_step_percent{measurement="whetstone"}             the latest step in the runs
//   cpugauge_step_time_seconds{measurement="whetstone"}        and when it came
std::string PrometheusTextOf(const std::vector<MeasurementResult> &results,
                             const PrometheusFleet &fleet = {});

// A label value as it stands between the quotes: backslash, double quote and line feed escaped,
// bytes that are not UTF-8 replaced by U+FFFD (the format is UTF-8).
std::string PrometheusLabelValue(std::string_view text);

} // namespace cpugauge
