// A temporary map folder that a test fills with tables.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "VelkoraText.h"

class MapFolder
{
public:
    MapFolder()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        m_path = std::filesystem::path(VELKORA_TEST_BINARY_DIR) / "fixtures" / name;
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~MapFolder() { std::filesystem::remove_all(m_path); }

    // Writes bytes to a file named by raw bytes under the folder.
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(m_path / name, std::ios::binary) << bytes;
    }
    const std::filesystem::path& Path() const { return m_path; }
    std::wstring WPath() const { return VelkoraDecodeText(m_path.native()); }
    std::wstring WFile(const std::string& name) const { return VelkoraDecodeText((m_path / name).native()); }

private:
    std::filesystem::path m_path;
};
