#pragma once
// A tiny map folder written into a fresh temporary directory, removed again at the end.

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>

class VelkoraFixture
{
public:
    VelkoraFixture()
    {
        std::random_device rd;
        m_dir = std::filesystem::temp_directory_path() /
                ("velkora-vm-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(m_dir);
    }
    ~VelkoraFixture()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    VelkoraFixture(const VelkoraFixture&) = delete;
    VelkoraFixture& operator=(const VelkoraFixture&) = delete;

    // Writes a table: its header line, then the records.
    void Write(const std::string& name, const std::string& header, std::initializer_list<std::string> records)
    {
        std::ofstream f(m_dir / name, std::ios::binary);
        f << header << "\n";
        for (const std::string& r : records)
            f << r << "\n";
    }

    const std::filesystem::path& Dir() const { return m_dir; }
    std::wstring Folder() const { return m_dir.wstring(); }

private:
    std::filesystem::path m_dir;
};
