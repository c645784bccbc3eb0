#pragma once

namespace zintrova {

// Qt's event queue hands a queued call to the window's thread under Qt's own lock, which the
// thread sanitizer cannot see in a Qt built without it. These two tell it about the hand-over;
// in every other build they are nothing.
#if defined(__SANITIZE_THREAD__)
#define ZINTROVA_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZINTROVA_TSAN 1
#endif
#endif
#ifdef ZINTROVA_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
inline void handOver(void* from) {
    __tsan_release(from);
}
inline void takeOver(void* from) {
    __tsan_acquire(from);
}
#else
inline void handOver(void*) {}
inline void takeOver(void*) {}
#endif

} // namespace zintrova
