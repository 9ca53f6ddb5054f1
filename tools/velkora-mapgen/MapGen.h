// Synthetic town maps: a grid of roads with every feature kind, deterministic per arguments.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct MapGenOptions
{
    std::filesystem::path out;
    std::string format = "1.10"; // "1.00", "1.10" or "names"
    int scale = 1;
    std::string encoding = "utf8"; // "utf8" or "cp932"
    uint64_t seed = 1;
    bool faults = false; // add one instance of every map fault and write faults.txt (1.10 only)
};

// 0: options ready; 1: help was asked for (usage in message); 2: bad arguments (reason in message).
int ParseMapGenArgs(const std::vector<std::string>& args, MapGenOptions& options, std::string& message);
std::string MapGenUsage();

struct MapGenStats
{
    std::map<int, long long> records; // file type id -> records written
    std::vector<std::string> files;   // file names written (as bytes on disk)
    std::vector<std::string> faults;  // with --faults: the problem line each fault must give
};

// Writes the town into options.out (created when missing). False with a reason on failure.
bool GenerateTown(const MapGenOptions& options, std::string& error, MapGenStats* stats = nullptr);
