// A text file written record by record (one line per record).
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kestor {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { close(); }

    // Creates or replaces the file; false when it cannot be opened.
    bool open(const std::string& path) {
        close();
        failed_ = false;
        error_ = 0;
        errno = 0;
        f_ = std::fopen(path.c_str(), "wb");
        if (f_ == nullptr) fail();
        return f_ != nullptr;
    }
    void record(std::string_view line) {
        if (f_ == nullptr) return;
        errno = 0;
        if (std::fwrite(line.data(), 1, line.size(), f_) != line.size() || std::fputc('\n', f_) == EOF) fail();
    }
    void records(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) record(l);
    }
    // Closes the file; false when any write or the close failed.
    bool close() {
        if (f_ == nullptr) return !failed_;
        errno = 0;
        if (std::fclose(f_) != 0) fail();
        f_ = nullptr;
        return !failed_;
    }
    bool is_open() const { return f_ != nullptr; }
    // Why the first open, write or close failed, for a message; empty
    // when nothing failed.
    std::string error() const {
        if (!failed_) return {};
        return error_ != 0 ? std::strerror(error_) : "write error";
    }

private:
    // Keeps the reason of the first failure.
    void fail() {
        if (!failed_) error_ = errno;
        failed_ = true;
    }

    std::FILE* f_ = nullptr;
    bool failed_ = false;
    int error_ = 0;  // errno of the first failure, 0 when unknown
};

}  // namespace kestor
