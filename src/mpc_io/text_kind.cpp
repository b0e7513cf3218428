// Telling text from other data at the start of an input, and UTF-16 text read as the UTF-8 it stands for.
#include "detail/text_kind.hpp"

#include <algorithm>
#include <cstring>

#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_io::detail {

TextEncoding encoding_of(std::string_view start) noexcept {
    if (start.starts_with(UTF16LE_BOM)) return TextEncoding::utf16le;
    if (start.starts_with(UTF16BE_BOM)) return TextEncoding::utf16be;
    return TextEncoding::utf8;
}

void require_text(std::string_view text, const std::string& name) {
    const std::string_view tested = text.substr(0, std::min(text.size(), TEXT_TEST_BYTES));
    if (!tested.empty() && std::memchr(tested.data(), '\0', tested.size()) != nullptr)
        throw ImportError(ImportError::Kind::not_text, name, 0, 0, {});
}

void Utf16Decoder::decode(std::string_view bytes, std::string& out) {
    std::size_t i = 0;
    // The byte-order mark is the first unit; it only told the byte order.
    for (; bom_left_ > 0 && i < bytes.size(); --bom_left_)
        ++i;
    if (odd_byte_ >= 0 && i < bytes.size()) {
        const auto first = static_cast<unsigned char>(odd_byte_);
        const auto second = static_cast<unsigned char>(bytes[i++]);
        odd_byte_ = -1;
        unit(static_cast<char16_t>(big_endian_ ? first << 8 | second : second << 8 | first), out);
    }
    for (; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        unit(static_cast<char16_t>(big_endian_ ? a << 8 | b : b << 8 | a), out);
    }
    if (i < bytes.size()) odd_byte_ = static_cast<unsigned char>(bytes[i]);
}

void Utf16Decoder::finish(std::string& out) {
    if (high_ != 0) mpc_packed::append_utf8(out, U'\uFFFD');
    if (odd_byte_ >= 0) mpc_packed::append_utf8(out, U'\uFFFD');
    high_ = 0;
    odd_byte_ = -1;
}

void Utf16Decoder::unit(char16_t value, std::string& out) {
    if (value < 0x80 && high_ == 0) {
        out.push_back(static_cast<char>(value));
        return;
    }
    if (value >= 0xDC00 && value <= 0xDFFF && high_ != 0) {
        mpc_packed::append_utf8(out, 0x10000 + ((char32_t{high_} - 0xD800) << 10) + (value - 0xDC00));
        high_ = 0;
        return;
    }
    if (high_ != 0) {
        mpc_packed::append_utf8(out, U'\uFFFD');  // a high surrogate that no low one followed
        high_ = 0;
    }
    if (value >= 0xD800 && value <= 0xDBFF) {
        high_ = value;
    } else if (value >= 0xDC00 && value <= 0xDFFF) {
        mpc_packed::append_utf8(out, U'\uFFFD');  // a low surrogate on its own
    } else {
        mpc_packed::append_utf8(out, value);
    }
}

namespace {

// The bytes of UTF-16 that hold as many characters as the text test looks at in UTF-8, the byte-order mark included.
constexpr std::size_t UTF16_TEST_BYTES = 2 * TEXT_TEST_BYTES + UTF16LE_BOM.size();

// UTF-16 of text holds NUL bytes, its decoding none: a NUL character among the first is no text either (UTF-32,
// whose byte-order mark starts like UTF-16's, is caught so).
void require_utf16_text(std::string_view bytes, TextEncoding encoding, const std::string& name) {
    Utf16Decoder decoder(encoding);
    std::string decoded;
    decoder.decode(bytes.substr(0, std::min(bytes.size(), UTF16_TEST_BYTES)), decoded);
    require_text(decoded, name);
}

}  // namespace

std::string_view readable_text(std::string_view bytes, const std::string& name, bool keep_utf16, std::string& decoded) {
    const TextEncoding encoding = encoding_of(bytes);
    if (encoding == TextEncoding::utf8) {
        require_text(bytes, name);
        return bytes;
    }
    require_utf16_text(bytes, encoding, name);
    if (keep_utf16) return bytes;
    Utf16Decoder decoder(encoding);
    decoded.clear();
    decoded.reserve(bytes.size() / 2);
    decoder.decode(bytes, decoded);
    decoder.finish(decoded);
    return decoded;
}

namespace {

class PrefixedStream final : public ByteStream {
public:
    PrefixedStream(std::string head, std::unique_ptr<ByteStream> rest)
        : head_(std::move(head)), rest_(std::move(rest)) {}
    std::size_t read(char* data, std::size_t size) override {
        if (given_ < head_.size()) {
            const std::size_t n = std::min(size, head_.size() - given_);
            std::memcpy(data, head_.data() + given_, n);
            given_ += n;
            return n;
        }
        return rest_->read(data, size);
    }
    // The file's bytes are the wrapped stream's.
    void require_unchanged() const override { rest_->require_unchanged(); }

private:
    std::string head_;
    std::size_t given_ = 0;
    std::unique_ptr<ByteStream> rest_;
};

class Utf16Stream final : public ByteStream {
public:
    Utf16Stream(std::unique_ptr<ByteStream> raw, TextEncoding encoding) : raw_(std::move(raw)), decoder_(encoding) {}
    std::size_t read(char* data, std::size_t size) override {
        while (given_ == out_.size() && !ended_) {
            out_.clear();
            given_ = 0;
            const std::size_t n = raw_->read(input_.data(), input_.size());
            if (n == 0) {
                decoder_.finish(out_);
                ended_ = true;
            } else {
                decoder_.decode(std::string_view(input_.data(), n), out_);
            }
        }
        const std::size_t n = std::min(size, out_.size() - given_);
        std::memcpy(data, out_.data() + given_, n);
        given_ += n;
        return n;
    }
    void require_unchanged() const override { raw_->require_unchanged(); }

private:
    std::unique_ptr<ByteStream> raw_;
    Utf16Decoder decoder_;
    std::string input_ = std::string(std::size_t{1} << 16, '\0');
    std::string out_;
    std::size_t given_ = 0;
    bool ended_ = false;
};

}  // namespace

std::string read_head(ByteStream& stream, std::size_t size) {
    std::string head(size, '\0');
    std::size_t filled = 0;
    while (filled < size) {
        const std::size_t n = stream.read(head.data() + filled, size - filled);
        if (n == 0) break;
        filled += n;
    }
    head.resize(filled);
    return head;
}

std::unique_ptr<ByteStream> prefixed_stream(std::string head, std::unique_ptr<ByteStream> stream) {
    return std::make_unique<PrefixedStream>(std::move(head), std::move(stream));
}

std::unique_ptr<ByteStream> readable_stream(std::unique_ptr<ByteStream> raw, const std::string& name, bool keep_utf16) {
    std::string head = read_head(*raw, TEXT_TEST_BYTES);
    const TextEncoding encoding = encoding_of(head);
    if (encoding == TextEncoding::utf8) {
        require_text(head, name);
        return prefixed_stream(std::move(head), std::move(raw));
    }
    head += read_head(*raw, UTF16_TEST_BYTES - head.size());
    require_utf16_text(head, encoding, name);
    std::unique_ptr<ByteStream> whole = prefixed_stream(std::move(head), std::move(raw));
    if (keep_utf16) return whole;
    return std::make_unique<Utf16Stream>(std::move(whole), encoding);
}

}  // namespace mpc_io::detail
