// A disk that fills, for tests of writers: files longer than a bound cannot be written.
#pragma once

#include <signal.h>
#include <sys/resource.h>

// The process may write files of at most `bytes` while it lives; a longer write fails as on a
// full disk (EFBIG instead of ENOSPC, with SIGXFSZ ignored).
struct FileSizeLimit {
    rlimit saved{};
    void (*savedHandler)(int) = nullptr;
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        savedHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, savedHandler);
    }
};
