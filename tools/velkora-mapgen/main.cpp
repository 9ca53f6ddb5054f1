/*
 * Turns the command line into options, writes the town and prints a one-line summary; the exit
 * code is 0 for success or help, 1 when generation fails and 2 for bad arguments.
 */
#include <iostream>

#include "MapGen.h"

int main(int argc, char** argv)
{
    MapGenOptions options;
    std::string message;
    const int parsed = ParseMapGenArgs(std::vector<std::string>(argv + 1, argv + argc), options, message);
    if (parsed == 1) {
        std::cout << message;
        return 0;
    }
    if (parsed != 0) {
        std::cerr << "velkora-mapgen: " << message << "\n" << MapGenUsage();
        return 2;
    }
    MapGenStats stats;
    if (!GenerateTown(options, message, &stats)) {
        std::cerr << "velkora-mapgen: " << message << "\n";
        return 1;
    }
    long long total = 0;
    for (const auto& [id, n] : stats.records)
        total += n;
    // operator[] gives 0 points if no id 1 was recorded.
    std::cout << "wrote " << stats.files.size() << " tables, " << total << " records, " << stats.records[1]
              << " points to " << options.out.string() << "\n";
    return 0;
}
