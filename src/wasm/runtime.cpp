// The pieces of the C++ runtime that the WebAssembly build's libc++abi leaves out, and the in-memory files.
//
// Debian's libc++abi for wasm32-wasi is built without exception support and there is no libunwind for the
// target, so the module is built without exception handling: a throw ends the exported call with a trap, after
// its message was put where the JavaScript side reads it (api.cpp) and before anything could catch it. The
// libraries throw only for input they refuse (a malformed document, bytes that are not UTF-8, an XML document
// that needs the full parser), never on the way of a conversion, so nothing is lost that a catch would have
// saved: the caller makes a fresh instance for its next call.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <typeinfo>

#include "error.hpp"
#include "mpc_io/import_error.hpp"
#include "mpc_messages/names.hpp"

namespace orvel_wasm {

namespace {
std::string file_name;
const char* file_data = nullptr;
std::size_t file_size = 0;
}  // namespace

void set_file(std::string_view name, const char* data, std::size_t size) {
    file_name = name;
    file_data = data;
    file_size = size;
}

bool find_file(std::string_view name, const char*& data, std::size_t& size) noexcept {
    if (file_data == nullptr || name != file_name) return false;
    data = file_data;
    size = file_size;
    return true;
}

[[noreturn]] void no_thread() {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "no threads");
}

}  // namespace orvel_wasm

namespace {

// What a throw says, by the type thrown.
void describe(void* object, const std::type_info& type) {
    using orvel_wasm::Failure;
    if (type == typeid(mpc_io::ImportError)) {
        const auto& error = *static_cast<mpc_io::ImportError*>(object);
        orvel_wasm::fail(Failure::input, error.message(orvel_wasm::language));
        orvel_wasm::fail_with_code(mpc_messages::code_name(error.kind()));
    } else if (type == typeid(std::filesystem::filesystem_error)) {
        orvel_wasm::fail(Failure::input, static_cast<std::filesystem::filesystem_error*>(object)->what());
    } else if (type == typeid(std::bad_alloc) || type == typeid(std::bad_array_new_length) ||
               type == typeid(std::length_error)) {
        orvel_wasm::fail(Failure::memory, {});
    } else if (std::strstr(type.name(), "TooManyCandidates") != nullptr) {
        // More distinct candidates than the import keeps (an ImportError of the kind too_large on the desktop).
        orvel_wasm::fail(Failure::memory, {});
    } else if (std::strstr(type.name(), "Unsure") != nullptr) {
        // The quick XML reader met what only the full parser decides.
        orvel_wasm::fail(Failure::needs_xml_parser, {});
    } else {
        orvel_wasm::fail(Failure::internal, type.name());
    }
}

}  // namespace

extern "C" {

void* __cxa_allocate_exception(std::size_t size) noexcept {
    void* object = std::malloc(size);
    if (object == nullptr) {
        orvel_wasm::fail(orvel_wasm::Failure::memory, {});
        __builtin_trap();
    }
    return object;
}

void __cxa_free_exception(void* object) noexcept {
    std::free(object);
}

[[noreturn]] void __cxa_throw(void* object, std::type_info* type, void (*)(void*)) {
    describe(object, *type);
    __builtin_trap();
}

// The destructors of thread_local objects: the module's one thread lives as long as the instance, which is
// dropped whole.
int __cxa_thread_atexit(void (*)(void*), void*, void*) noexcept {
    return 0;
}

}  // extern "C"
