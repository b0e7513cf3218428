// The two text containers of a result: Text (a constant or an owned sentence) and NoteList (ordered notes, the
// first held inline).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mpc_packed {

// A text that is either a view of a constant with static storage (no allocation) or an owned copy. Messages and
// notes are nearly always one of the codec's fixed sentences; only a message that quotes a value owns its text.
class Text {
public:
    constexpr Text() noexcept = default;
    // A view of `constant`, which must outlive every copy (a literal or a static table entry).
    static Text constant(std::string_view constant) noexcept {
        Text text;
        text.data_ = constant.data();
        text.size_ = static_cast<std::uint32_t>(constant.size());
        return text;
    }
    // An owned copy of `text`.
    explicit Text(std::string_view text);
    Text(const Text& other);
    Text(Text&& other) noexcept : data_(other.data_), size_(other.size_), owned_(other.owned_) { other.owned_ = false; }
    Text& operator=(const Text& other);
    Text& operator=(Text&& other) noexcept {
        if (this != &other) {
            release();
            data_ = other.data_;
            size_ = other.size_;
            owned_ = other.owned_;
            other.owned_ = false;
        }
        return *this;
    }
    ~Text() { release(); }

    [[nodiscard]] std::string_view view() const noexcept { return {data_, size_}; }
    operator std::string_view() const noexcept { return view(); }  // NOLINT(google-explicit-constructor)
    [[nodiscard]] std::string str() const { return std::string(view()); }
    [[nodiscard]] bool empty() const noexcept { return size_ == 0; }

    friend bool operator==(const Text& a, const Text& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const Text& a, std::string_view b) noexcept { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& out, const Text& text);

private:
    friend class NoteList;
    // No text at all, which only a NoteList holds (its missing first note); every other Text has data.
    static Text none() noexcept {
        Text text;
        text.data_ = nullptr;
        return text;
    }
    [[nodiscard]] bool is_none() const noexcept { return data_ == nullptr; }
    void release() noexcept {
        if (owned_) delete[] data_;
    }
    const char* data_ = "";
    std::uint32_t size_ = 0;  // messages are sentences, far below 4 GB
    bool owned_ = false;      // data_ was allocated with new[] and belongs to this text
};

// The ordered notes of a result. The codec never gives a result more than one note, so the first is held inline
// and a note costs no allocation; further notes go to the heap.
class NoteList {
public:
    class Iterator {
    public:
        using value_type = Text;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(const NoteList* list, std::size_t index) : list_(list), index_(index) {}
        const Text& operator*() const noexcept { return (*list_)[index_]; }
        const Text* operator->() const noexcept { return &(*list_)[index_]; }
        Iterator& operator++() noexcept {
            ++index_;
            return *this;
        }
        Iterator operator++(int) noexcept {
            Iterator old = *this;
            ++index_;
            return old;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) noexcept { return a.index_ == b.index_; }

    private:
        const NoteList* list_ = nullptr;
        std::size_t index_ = 0;
    };

    NoteList() = default;
    NoteList(std::initializer_list<Text> notes);

    NoteList(const NoteList& other);
    NoteList(NoteList&&) noexcept = default;
    NoteList& operator=(const NoteList& other);
    NoteList& operator=(NoteList&&) noexcept = default;
    ~NoteList() = default;

    void push_back(Text note);
    [[nodiscard]] std::size_t size() const noexcept { return first_.is_none() ? 0 : 1 + (rest_ ? rest_->size() : 0); }
    [[nodiscard]] bool empty() const noexcept { return first_.is_none(); }
    [[nodiscard]] Iterator begin() const noexcept { return {this, 0}; }
    [[nodiscard]] Iterator end() const noexcept { return {this, size()}; }
    [[nodiscard]] const Text& operator[](std::size_t i) const noexcept { return i == 0 ? first_ : (*rest_)[i - 1]; }

    friend bool operator==(const NoteList& a, const NoteList& b) noexcept;

private:
    // A result is made by the million: the missing first note is a Text without data rather than an optional,
    // which would add a flag and padding to every result.
    Text first_ = Text::none();
    std::unique_ptr<std::vector<Text>> rest_;  // the second note onwards
};

}  // namespace mpc_packed
