// The two system calls the PC stand-in makes that the browser's system library
// lacks. The browser has no signals to mask, so ppoll is poll; no child is ever
// started there (fork fails), so prctl, called only in a child, is refused.
#include <poll.h>
#include <sys/prctl.h>

#include <cerrno>
#include <csignal>
#include <ctime>

extern "C" int ppoll(struct pollfd* descriptors, nfds_t count, const struct timespec* timeout,
                     const sigset_t*) {
    int milliseconds =
        timeout ? static_cast<int>(timeout->tv_sec * 1000 + timeout->tv_nsec / 1000000) : -1;
    return poll(descriptors, count, milliseconds);
}

extern "C" int prctl(int, ...) {
    errno = ENOSYS;
    return -1;
}
