/*
 * Turns the command line into options and runs them; help goes to stdout with exit 0, bad
 * arguments to stderr with exit 2.
 */
#include <iostream>

#include "Inspect.h"

int main(int argc, char** argv)
{
    InspectOptions options;
    std::string message;
    const int parsed = ParseInspectArgs(std::vector<std::string>(argv + 1, argv + argc), options, message);
    if (parsed == 1) {
        std::cout << message;
        return 0;
    }
    if (parsed != 0) {
        std::cerr << "velkora-inspect: " << message << "\n" << InspectUsage();
        return 2;
    }
    return RunInspect(options, std::cout, std::cerr);
}
