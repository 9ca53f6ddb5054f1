// Helpers shared by the benchmark programs.
#pragma once

#include <sys/resource.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// Peak resident memory of this process so far, in MiB (ru_maxrss is in kilobytes on Linux).
inline double BenchPeakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The maps of an environment variable "SCALE=FOLDER;SCALE=FOLDER;...", as (scale, folder).
inline std::vector<std::pair<std::string, std::string>> BenchMaps(const char* variable)
{
    std::vector<std::pair<std::string, std::string>> maps;
    const char* value = std::getenv(variable);
    std::string rest = value ? value : "";
    while (!rest.empty()) {
        const size_t end = rest.find(';');
        const std::string entry = rest.substr(0, end);
        rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
        const size_t eq = entry.find('=');
        if (eq != std::string::npos && eq > 0)
            maps.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
    }
    return maps;
}
