// A temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <string>
#include <vector>

// Creates a uniquely named folder under the system's temporary directory and deletes its whole
// tree on destruction, so the paths it hands out hold only during the object's lifetime. Copying
// is deleted because two owners would remove the same folder.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrel-test-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        // mkdtemp fills in the X's in place and needs a terminated, writable buffer.
        buf.push_back('\0');
        char* made = ::mkdtemp(buf.data());
        path_ = made != nullptr ? made : pattern;
    }
    ~TempDir()
    {
        // With an error code, remove_all reports failure without throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file(name);
    }
    std::string write(const std::string& name, const std::string& text) const
    {
        std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
        out << text;
        return file(name);
    }

private:
    std::filesystem::path path_;
};
