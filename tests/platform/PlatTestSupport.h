#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/KitSys.h"
#include "platform/PlatBackend.h"
#include "platform/PlatConfig.h"
#include "platform/audio/MovieInternal.h"

// Sets environment variables for one test and puts everything back afterwards,
// ending the kit so the next test starts from nothing.
class PlatEnv {
public:
    void Set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::string(old) : std::string(), old != nullptr});
        setenv(name, value.c_str(), 1);
    }
    ~PlatEnv() {
        KitSys_End();
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->had) setenv(it->name.c_str(), it->value.c_str(), 1);
            else unsetenv(it->name.c_str());
        }
        Plat_State() = PlatState();
        Plat_ReloadConfig();
        // As a process that never started the kit: movies decode.
        Movie_StartDecoders();
    }

private:
    struct Saved {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> saved_;
};

// A fresh folder under the system's temporary folder, named for the test and the process.
inline std::filesystem::path PlatTempDir(const char* name) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / (std::string("vorn_") + name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
