// The single-instance lock on Linux: an exclusive flock on a file in the
// user's runtime folder (or, without one, the temporary folder under a name
// that carries the user id). The kernel drops the lock when the process ends.
#include "host/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/host_error.h"

namespace host {

namespace {

class FileLock : public InstanceLock {
public:
    explicit FileLock(int fd) : m_fd(fd) {}
    ~FileLock() override { ::close(m_fd); }

private:
    int m_fd;
};

std::string lockPath(const std::string& scope) {
    const std::string name = "quelvo-zereraz-" + std::to_string(::getuid()) + "-" +
                             instanceLockTag(scope) + ".lock";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && ::access(runtime, W_OK) == 0) return std::string(runtime) + "/" + name;
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name;
}

}  // namespace

std::unique_ptr<InstanceLock> InstanceLock::acquire(const std::string& scope) {
    const std::string path = lockPath(scope);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw HostError(path + ": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return nullptr;
        throw HostError(path + ": " + std::strerror(error));
    }
    return std::unique_ptr<InstanceLock>(new FileLock(fd));
}

}  // namespace host
