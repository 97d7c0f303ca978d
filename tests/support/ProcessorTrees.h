#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace cpugauge::test {

// Copies of the kernel's files about the processor, by their path below the root.
using KernelFiles = std::map<std::string, std::string>;

inline void WriteKernelFiles(const std::filesystem::path &root, const KernelFiles &files)
{
    for (const auto &[path, text] : files) {
        std::filesystem::create_directories((root / path).parent_path());
        std::ofstream(root / path, std::ios::binary) << text;
    }
}

// A laptop's two cores of two threads each in one package: per core a 32K L1 for data and one
// for instructions and a 256K L2, one 3072K L3 for all, and cpufreq clocking them between
// 800 MHz and 3,100 MHz. Its name has the runs of blanks the kernel passes on.
inline KernelFiles X86KernelFiles()
{
    KernelFiles files{{"sys/devices/system/cpu/online", "0-3\n"}};
    std::string cpuinfo;
    const char *currentKHz[] = {"800000", "2500000", "1200000", "3100000"};
    for (int cpu = 0; cpu < 4; ++cpu) {
        const std::string core = std::to_string(cpu / 2);
        const std::string siblings = cpu < 2 ? "0-1" : "2-3";
        cpuinfo += "processor\t: " + std::to_string(cpu) +
                   "\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 142\n"
                   "model name\t: Intel(R) Core(TM) i5-7200U CPU   @ 2.50GHz\n"
                   "cpu MHz\t\t: 2712.345\ncache size\t: 3072 KB\ncore id\t\t: " +
                   core + "\n\n";
        const std::string dir = "sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/";
        files[dir + "topology/physical_package_id"] = "0\n";
        files[dir + "topology/core_id"] = core + "\n";
        files[dir + "topology/thread_siblings_list"] = siblings + "\n";
        files[dir + "cpufreq/cpuinfo_max_freq"] = "3100000\n";
        files[dir + "cpufreq/scaling_cur_freq"] = std::string(currentKHz[cpu]) + "\n";
        const struct {
            const char *level, *type, *size, *shared;
        } caches[] = {{"1", "Data", "32K", siblings.c_str()},
                      {"1", "Instruction", "32K", siblings.c_str()},
                      {"2", "Unified", "256K", siblings.c_str()},
                      {"3", "Unified", "3072K", "0-3"}};
        for (int index = 0; index < 4; ++index) {
            const std::string cache = dir + "cache/index" + std::to_string(index) + "/";
            files[cache + "level"] = std::string(caches[index].level) + "\n";
            files[cache + "type"] = std::string(caches[index].type) + "\n";
            files[cache + "size"] = std::string(caches[index].size) + "\n";
            files[cache + "shared_cpu_list"] = std::string(caches[index].shared) + "\n";
        }
    }
    files["proc/cpuinfo"] = cpuinfo;
    return files;
}

// A 64-bit ARM board's four cores as its kernel tells them: no model name, no caches, no
// cpufreq.
inline KernelFiles ArmKernelFiles()
{
    KernelFiles files{{"sys/devices/system/cpu/online", "0-3\n"}};
    std::string cpuinfo;
    for (int cpu = 0; cpu < 4; ++cpu) {
        cpuinfo += "processor\t: " + std::to_string(cpu) +
                   "\nBogoMIPS\t: 108.00\nFeatures\t: fp asimd evtstrm crc32 cpuid\n"
                   "CPU implementer\t: 0x41\nCPU architecture: 8\nCPU variant\t: 0x0\n"
                   "CPU part\t: 0xd08\nCPU revision\t: 3\n\n";
        const std::string dir = "sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/";
        files[dir + "topology/physical_package_id"] = "0\n";
        files[dir + "topology/core_id"] = std::to_string(cpu) + "\n";
        files[dir + "topology/thread_siblings_list"] = std::to_string(cpu) + "\n";
    }
    files["proc/cpuinfo"] = cpuinfo;
    return files;
}

} // namespace cpugauge::test
