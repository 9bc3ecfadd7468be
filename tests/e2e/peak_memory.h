// A run of kestor whose peak resident memory is measured (read from
// wait4), with its standard input fed through a pipe by a writer process
// of its own, so that an input of any size needs no file of that size.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_util.h"

namespace kestor::test {

// Standard input: `head`, then `count` copies of `fill`, then `tail`.
struct Feed {
    std::string head;
    std::string fill;
    std::size_t count = 0;
    std::string tail;
};

struct Measured {
    int exit_status = -1;
    long peak_kib = 0;
};

inline bool write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w <= 0) return false;  // the reader has gone
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Writes the feed into `fd`, in blocks of whole copies of the fill.
inline void write_feed(int fd, const Feed& feed) {
    if (!write_all(fd, feed.head.data(), feed.head.size())) return;
    if (!feed.fill.empty()) {
        constexpr std::size_t kBlock = std::size_t{1} << 16;
        const std::size_t per_block = kBlock / feed.fill.size() + 1;
        std::string block;
        for (std::size_t k = 0; k < per_block; ++k) block += feed.fill;
        for (std::size_t left = feed.count; left > 0;) {
            const std::size_t copies = left < per_block ? left : per_block;
            if (!write_all(fd, block.data(), copies * feed.fill.size())) return;
            left -= copies;
        }
    }
    write_all(fd, feed.tail.data(), feed.tail.size());
}

// Runs kestor in `dir` with `args`, standard input fed from `feed`; its
// exit status and peak resident memory.
inline Measured run_measured(const TempDir& dir, const std::vector<std::string>& args, const Feed& feed = {}) {
    const RunOutcome r = run_child(dir, ChildSetup(args).stdin_from_writer([&feed](int fd) { write_feed(fd, feed); }));
    return {r.exit_status, r.usage.ru_maxrss};
}

}  // namespace kestor::test
