// A folder of its own for a test's files, named for the running test, removed with everything in it afterwards.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include <gtest/gtest.h>

namespace orvel_test {

class ScratchDir {
public:
    // `prefix` tells the test programs apart in the temporary folder.
    explicit ScratchDir(std::string_view prefix = "orvel_") {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(prefix) +
                           (test != nullptr ? std::string(test->test_suite_name()) + "_" + test->name() : "test") +
                           "_" + std::to_string(std::random_device{}());
        std::replace(name.begin(), name.end(), '/', '_');  // parameterised tests name themselves "Rows/Case"
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(path_);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir() {
        // A test may have taken the write permission of a folder away; it is given back so that all goes.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
            if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
                std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
        }
        std::filesystem::remove_all(path_, ignored);
    }

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
    [[nodiscard]] std::filesystem::path operator/(std::string_view name) const { return path_ / std::string(name); }
    // Writes `bytes` as they are into the file `name` of the folder and gives its path.
    std::filesystem::path write(std::string_view name, std::string_view bytes) const {
        const auto file = path_ / std::string(name);
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

private:
    std::filesystem::path path_;
};

// The bytes of a file, or nothing when it cannot be read.
inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace orvel_test
