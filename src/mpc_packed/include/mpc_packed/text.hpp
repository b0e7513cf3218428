// What a result says, as codes: the values a reason quotes (QuotedValues), the message with the reasons it quotes
// (Message) and the notes (NoteList). The catalogues of mpc_messages render them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>

#include "mpc_messages/codec.hpp"
#include "mpc_messages/language.hpp"

namespace mpc_packed {

using mpc_messages::Language;
using mpc_messages::Note;
using mpc_messages::Reason;
using MessageCode = mpc_messages::Message;

// The values that a reason's text names, in its order, each ended by a NUL byte. Nearly every reason names none:
// then nothing is allocated and the holder is one null pointer.
class QuotedValues {
public:
    QuotedValues() noexcept = default;
    // Copies of `values`, in order.
    QuotedValues(std::initializer_list<std::string_view> values);
    QuotedValues(const QuotedValues& other) : data_(other.data_ == nullptr ? nullptr : copy_of(other.data_)) {}
    QuotedValues(QuotedValues&& other) noexcept : data_(other.data_) { other.data_ = nullptr; }
    QuotedValues& operator=(const QuotedValues& other) {
        if (this != &other) *this = QuotedValues(other);
        return *this;
    }
    QuotedValues& operator=(QuotedValues&& other) noexcept {
        if (this != &other) {
            release();
            data_ = other.data_;
            other.data_ = nullptr;
        }
        return *this;
    }
    ~QuotedValues() { release(); }

    // The first values, then these: an error message quotes the values of both of its reasons.
    [[nodiscard]] QuotedValues followed_by(const QuotedValues& more) const {
        if (more.empty()) return *this;
        if (empty()) return more;
        return joined(more);
    }
    // The values, each ended by a NUL byte.
    [[nodiscard]] std::string_view view() const noexcept;
    [[nodiscard]] bool empty() const noexcept { return data_ == nullptr; }

    friend bool operator==(const QuotedValues& a, const QuotedValues& b) noexcept { return a.view() == b.view(); }

private:
    explicit QuotedValues(std::string_view joined);
    static char* copy_of(const char* data);
    [[nodiscard]] QuotedValues joined(const QuotedValues& more) const;
    // Inline, as a result is destroyed by the million and nearly never holds values.
    void release() noexcept {
        if (data_ != nullptr) delete[] data_;
        data_ = nullptr;
    }
    char* data_ = nullptr;  // a 32-bit size, then the bytes
};

// The message of a result: a code, and for an error the reasons of both checks in the order the mode ran them.
struct Message {
    MessageCode code = MessageCode::none;
    Reason first = Reason::none;
    Reason second = Reason::none;

    constexpr Message() noexcept = default;
    constexpr Message(MessageCode message) noexcept : code(message) {}  // NOLINT(google-explicit-constructor)
    constexpr Message(MessageCode message, Reason first_reason, Reason second_reason) noexcept
        : code(message), first(first_reason), second(second_reason) {}

    [[nodiscard]] constexpr bool empty() const noexcept { return code == MessageCode::none; }
    friend constexpr bool operator==(Message, Message) noexcept = default;
};

// The ordered notes of a result. A result has each note at most once, so the notes are held inline and cost no
// allocation.
class NoteList {
public:
    static constexpr std::size_t CAPACITY = static_cast<std::size_t>(Note::last_) + 1;

    constexpr NoteList() noexcept = default;
    NoteList(std::initializer_list<Note> notes);

    // Adds `note`; throws std::length_error past CAPACITY notes.
    void push_back(Note note);
    [[nodiscard]] std::size_t size() const noexcept { return size_; }
    [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
    [[nodiscard]] const Note* begin() const noexcept { return notes_.data(); }
    [[nodiscard]] const Note* end() const noexcept { return notes_.data() + size_; }
    [[nodiscard]] Note operator[](std::size_t i) const noexcept { return notes_[i]; }

    friend bool operator==(const NoteList& a, const NoteList& b) noexcept;

private:
    std::array<Note, CAPACITY> notes_{};
    std::uint8_t size_ = 0;
};

}  // namespace mpc_packed
