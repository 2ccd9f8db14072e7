#include "tests/support/SmallStack.h"

#include <cstdint>
#include <exception>
#include <stdexcept>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace zqtest {

namespace {

struct Job {
    const std::function<void()>* pfn;
    std::exception_ptr pError;
};

void RunJob(Job& job) {
    try {
        (*job.pfn)();
    } catch (...) {
        job.pError = std::current_exception();
    }
}

#ifdef _WIN32
unsigned __stdcall ThreadBody(void* pv) {
    RunJob(*static_cast<Job*>(pv));
    return 0;
}
#else
void* ThreadBody(void* pv) {
    RunJob(*static_cast<Job*>(pv));
    return nullptr;
}
#endif

}  // namespace

void RunOnSmallStack(size_t nStackBytes, const std::function<void()>& fn) {
    Job job{&fn, nullptr};
#ifdef _WIN32
    // The size is the thread's whole reservation, not only its first commit.
    const uintptr_t h = _beginthreadex(nullptr, static_cast<unsigned>(nStackBytes), ThreadBody,
                                       &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (h == 0) throw std::runtime_error("_beginthreadex failed");
    WaitForSingleObject(reinterpret_cast<HANDLE>(h), INFINITE);
    CloseHandle(reinterpret_cast<HANDLE>(h));
#else
    pthread_attr_t stAttr;
    if (pthread_attr_init(&stAttr) != 0) throw std::runtime_error("pthread_attr_init failed");
    pthread_t thread;
    const bool bStarted = pthread_attr_setstacksize(&stAttr, nStackBytes) == 0 &&
                          pthread_create(&thread, &stAttr, ThreadBody, &job) == 0;
    pthread_attr_destroy(&stAttr);
    if (!bStarted) throw std::runtime_error("cannot start a thread with that stack size");
    pthread_join(thread, nullptr);
#endif
    if (job.pError) std::rethrow_exception(job.pError);
}

}  // namespace zqtest
