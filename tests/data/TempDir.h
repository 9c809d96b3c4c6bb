#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vorn-test-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data()) != nullptr ? tmpl : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(std::string_view rel) const { return path_ + "/" + std::string(rel); }

    // Writes a file (creating its folders) with exactly these bytes.
    std::string Write(std::string_view rel, std::string_view bytes) const {
        const std::string full = *this / rel;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream(full, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return full;
    }

    static std::string Read(const std::string& full) {
        std::ifstream in(full, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string path_;
};

// A fresh folder that is the current folder while the object lives, for code
// that writes beside itself (the error log goes to the current folder).
class TempCurrentFolder {
public:
    TempCurrentFolder() : old_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.Path()); }
    ~TempCurrentFolder() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
    }
    TempCurrentFolder(const TempCurrentFolder&) = delete;
    TempCurrentFolder& operator=(const TempCurrentFolder&) = delete;

    const std::string& Path() const { return dir_.Path(); }

private:
    TempDir dir_;
    std::filesystem::path old_;
};
