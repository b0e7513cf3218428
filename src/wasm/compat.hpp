// What the WebAssembly build's C++ library (libc++ for wasm32-wasi, built without threads and without a file
// system) leaves out and the libraries use: threads that never start, a std::async that runs at once, and
// std::ifstream and is_directory over the in-memory files the module is handed (mem_files.hpp). Included ahead of
// every source of this build only, so the libraries' own code is the same as on the native build.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <streambuf>
#include <string_view>
#include <system_error>
#include <utility>

namespace orvel_wasm {
// The bytes of the in-memory file of that name, or false when there is none.
bool find_file(std::string_view name, const char*& data, std::size_t& size) noexcept;
[[noreturn]] void no_thread();
}  // namespace orvel_wasm

_LIBCPP_BEGIN_NAMESPACE_STD

// A thread cannot be started here: its constructor fails as a system out of threads would, which the callers
// already answer by doing the work on the calling thread. With one core they never ask.
class thread {
public:
    thread() noexcept = default;
    template <typename F, typename... Args>
    explicit thread(F&&, Args&&...) {
        orvel_wasm::no_thread();
    }
    bool joinable() const noexcept { return false; }
    void join() {}
    static unsigned hardware_concurrency() noexcept { return 1; }
};
class jthread : public thread {
public:
    using thread::thread;
};

// A barrier no two threads ever meet at, since none starts here: the readers that would wait at one read on the
// calling thread alone.
template <typename Completion = void (*)()>
class barrier {
public:
    explicit barrier(std::ptrdiff_t, Completion completion = Completion()) : completion_(std::move(completion)) {}
    void arrive_and_wait() { orvel_wasm::no_thread(); }
    void arrive_and_drop() { orvel_wasm::no_thread(); }

private:
    Completion completion_;
};

class mutex {
public:
    void lock() noexcept {}
    bool try_lock() noexcept { return true; }
    void unlock() noexcept {}
};
template <typename M>
class unique_lock {
public:
    explicit unique_lock(M& m) : m_(&m) { m_->lock(); }
    ~unique_lock() {
        if (m_ != nullptr) m_->unlock();
    }
    unique_lock(const unique_lock&) = delete;
    unique_lock& operator=(const unique_lock&) = delete;
    void lock() { m_->lock(); }
    void unlock() { m_->unlock(); }

private:
    M* m_;
};
enum class cv_status { no_timeout, timeout };
// With one thread a wait whose condition is false would wait forever; callers only wait for other threads.
class condition_variable {
public:
    void notify_one() noexcept {}
    void notify_all() noexcept {}
    template <typename Lock, typename Duration>
    cv_status wait_for(Lock&, const Duration&) {
        orvel_wasm::no_thread();
    }
    template <typename Lock, typename Predicate>
    void wait(Lock&, Predicate ready) {
        if (!ready()) orvel_wasm::no_thread();
    }
};

enum class launch { async = 1, deferred = 2 };
// Futures of work done at once: ready when made.
template <typename T>
class future;
template <>
class future<void> {
public:
    future() noexcept = default;
    bool valid() const noexcept { return valid_; }
    void get() { valid_ = false; }
    void wait() const noexcept {}

private:
    template <typename>
    friend class promise;
    template <typename F>
    friend future<void> async(launch, F&&);
    explicit future(bool valid) noexcept : valid_(valid) {}
    bool valid_ = false;
};
template <typename T>
class promise;
template <>
class promise<void> {
public:
    void set_value() noexcept {}
    future<void> get_future() noexcept { return future<void>(true); }
};
template <typename F>
future<void> async(launch, F&& work) {
    std::forward<F>(work)();
    return future<void>(true);
}

// std::ifstream over an in-memory file: the module reads no other files.
template <>
class basic_ifstream<char, char_traits<char>> : public basic_istream<char> {
public:
    basic_ifstream() : basic_istream<char>(&buffer_) {}
    explicit basic_ifstream(const filesystem::path& path, ios_base::openmode mode = ios_base::in) : basic_ifstream() {
        open(path, mode);
    }
    void open(const filesystem::path& path, ios_base::openmode = ios_base::in) {
        const char* data = nullptr;
        std::size_t size = 0;
        if (orvel_wasm::find_file(path.native(), data, size)) {
            buffer_.view(data, size);
            clear();
        } else {
            setstate(ios_base::failbit);
        }
    }
    bool is_open() const noexcept { return buffer_.open; }

private:
    struct MemoryBuffer : basic_streambuf<char> {
        bool open = false;
        void view(const char* data, std::size_t size) {
            char* begin = const_cast<char*>(data);  // only read through the get area
            setg(begin, begin, begin + size);
            open = true;
        }
    };
    MemoryBuffer buffer_;
};

_LIBCPP_END_NAMESPACE_STD

_LIBCPP_BEGIN_NAMESPACE_FILESYSTEM
// Only the in-memory files exist, and none of them is a folder.
inline bool is_directory(const path&, std::error_code& error) noexcept {
    error.clear();
    return false;
}
_LIBCPP_END_NAMESPACE_FILESYSTEM
