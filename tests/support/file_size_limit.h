// A limit on the size of the files this process writes, while it lives: writes past it fail
// as on a full disk, or kill the process (SIGXFSZ) when kill is set.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace test_support {

class FileSizeLimit {
public:
    FileSizeLimit(rlim_t limit, bool kill) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        saved_signal_ = signal(SIGXFSZ, kill ? SIG_DFL : SIG_IGN);
        rlimit r = saved_;
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, saved_signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    sighandler_t saved_signal_;
};

}  // namespace test_support
