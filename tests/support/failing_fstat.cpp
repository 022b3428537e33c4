// Preloaded into a program under test, this makes fstat fail with EIO on
// every descriptor of the file whose name is in ZF_FSTAT_FAILS_FOR, as on a
// medium that stops answering while the file is open. Linux only.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Fails(int fd)
{
    const char* name = std::getenv("ZF_FSTAT_FAILS_FOR");
    if (!name || !*name)
        return false;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t n = ::readlink(self, path, sizeof path - 1);
    if (n <= 0)
        return false;
    path[n] = '\0';
    const char* slash = std::strrchr(path, '/');
    return std::strcmp(slash ? slash + 1 : path, name) == 0;
}

template <class Stat> int Forward(const char* call, int fd, Stat* st)
{
    if (Fails(fd)) {
        errno = EIO;
        return -1;
    }
    const auto next = reinterpret_cast<int (*)(int, Stat*)>(dlsym(RTLD_NEXT, call));
    return next(fd, st);
}

} // namespace

extern "C" {

int fstat(int fd, struct stat* st)
{
    return Forward("fstat", fd, st);
}

int fstat64(int fd, struct stat64* st)
{
    return Forward("fstat64", fd, st);
}
}
