// SANE's test backend stops its reader thread with asynchronous cancellation the moment
// an image's last bytes are read; a reader caught freeing its buffer dies holding the
// allocator's lock and hangs the process. The scan code holds an image's last bytes back
// until the reader has ended, but an image of unknown length cannot be held back. In
// the tests the backend's threads are cancelled only at cancellation points (its reader
// blocks in write and usleep), so no run hangs on that race.
#include <dlfcn.h>
#include <pthread.h>

extern "C" __attribute__((visibility("default"))) int pthread_setcanceltype(int, int* old) {
    static const auto next = reinterpret_cast<int (*)(int, int*)>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    return next(PTHREAD_CANCEL_DEFERRED, old);
}
