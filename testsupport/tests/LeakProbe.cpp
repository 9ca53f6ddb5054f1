// Leaks one block of its own on purpose: the sanitized suite must report it (the test is
// passes only when the report names a leak), so the leak suppressions cannot hide our own leaks.
#include <QGuiApplication>

#include <cstdio>

namespace {

int* LeakOnce() { return new int[64]{7}; }

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    int* block = LeakOnce();
    std::printf("probe %d\n", block[0]);
    block = nullptr;
    return 0;
}
