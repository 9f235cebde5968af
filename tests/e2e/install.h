// A private installation of the host for one end-to-end test: build/bin
// copied into a temporary folder (the host finds its libraries and the
// module's resources beside itself), from which a test removes or damages
// files before it runs tvrl there.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "shell/tempdir.h"

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
    std::string landscape;  // what the landscape module was told

    bool has(const std::string& piece) const { return out.find(piece) != std::string::npos; }
    std::size_t at(const std::string& piece) const { return out.find(piece); }
    // The output of the index-th input line (from 0): what follows its
    // "Command: " echo up to the next one.
    std::string line(int index) const
    {
        std::size_t p = 0;
        for (int i = 0; i <= index; ++i) {
            p = out.find("Command: ", p);
            if (p == std::string::npos)
                return {};
            p += 9;
        }
        std::size_t end = out.find("Command: ", p);
        return out.substr(p, end == std::string::npos ? std::string::npos : end - p);
    }
    // The value the index-th line printed: its last line that is not a
    // line of the host's trace.
    std::string value(int index) const
    {
        std::string l = line(index);
        std::string last;
        std::size_t p = 0;
        while (p < l.size()) {
            std::size_t end = l.find('\n', p);
            std::string one = l.substr(p, end == std::string::npos ? std::string::npos : end - p);
            p = end == std::string::npos ? l.size() : end + 1;
            if (!one.empty() && one.rfind("[host] ", 0) != 0)
                last = one;
        }
        return last;
    }
    int count(const std::string& piece) const
    {
        int n = 0;
        for (std::size_t p = out.find(piece); p != std::string::npos; p = out.find(piece, p + 1))
            ++n;
        return n;
    }
};

class Install {
public:
    Install()
    {
        namespace fs = std::filesystem;
        fs::create_directories(bin());
        for (const auto& entry : fs::directory_iterator(TAVREL_BIN_DIR))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), bin() / entry.path().filename(), fs::copy_options::overwrite_existing);
        fs::create_directories(profile());
        fs::create_directories(work());
    }

    std::filesystem::path bin() const { return dir_.path() / "bin"; }
    std::filesystem::path profile() const { return dir_.path() / "profile"; }
    std::filesystem::path work() const { return dir_.path() / "work"; }

    void remove(const std::string& file) const { std::filesystem::remove(bin() / file); }
    void write(const std::string& file, const std::string& text) const
    {
        std::ofstream out(bin() / file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::string writeWork(const std::string& file, const std::string& text) const
    {
        std::ofstream out(work() / file, std::ios::binary | std::ios::trunc);
        out << text;
        return (work() / file).string();
    }

    // Runs tvrl with the options and the lines as its script.
    RunResult run(const std::vector<std::string>& options, const std::vector<std::string>& lines = {}) const
    {
        std::string script = (work() / "input.scr").string();
        {
            std::ofstream s(script, std::ios::trunc);
            for (const std::string& line : lines)
                s << line << "\n";
        }
        std::string command = "cd '" + work().string() + "' && TVLSOBJ_LOG='" + (work() / "lsobj.log").string() +
                              "' '" + (bin() / "tvrl").string() + "' --profile '" + profile().string() + "'";
        for (const std::string& o : options)
            command += " '" + o + "'";
        command += " --script '" + script + "' > out.txt 2> err.txt < /dev/null";
        RunResult r;
        int raw = std::system(command.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = read(work() / "out.txt");
        r.err = read(work() / "err.txt");
        r.landscape = read(work() / "lsobj.log");
        return r;
    }

    static std::string read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    TempDir dir_;
};
