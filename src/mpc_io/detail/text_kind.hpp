// What an input is before any reader sees it: text (UTF-8, or UTF-16 with its byte-order mark, decoded to UTF-8 on
// the way in) or no text at all (an executable, an image, random bytes), which is refused instead of being read
// leniently into "designations" made of stray bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "source.hpp"

namespace mpc_io::detail {

// How many bytes from the start of an input decide whether it is text: a NUL byte among them makes it none. Text
// editors never write NUL; executables, images and compressed data hold one within their first few hundred bytes.
inline constexpr std::size_t TEXT_TEST_BYTES = std::size_t{64} << 10;

// The byte-order marks of UTF-16, which Windows editors write before text they save as "Unicode".
inline constexpr std::string_view UTF16LE_BOM = "\xFF\xFE";
inline constexpr std::string_view UTF16BE_BOM = "\xFE\xFF";

enum class TextEncoding { utf8, utf16le, utf16be };

// UTF-16 when `start`, the first bytes of an input, opens with a UTF-16 byte-order mark; UTF-8 otherwise.
TextEncoding encoding_of(std::string_view start) noexcept;

// Throws ImportError (not_text) naming `name` when the first TEXT_TEST_BYTES of `text` hold a NUL byte.
void require_text(std::string_view text, const std::string& name);

// Decodes UTF-16 handed over in pieces of any size, the byte-order mark first, into UTF-8 without one. An unpaired
// surrogate and an odd last byte become U+FFFD, as ill-formed UTF-8 does in the lenient reading; line ends are
// left as they are for the readers.
class Utf16Decoder {
public:
    explicit Utf16Decoder(TextEncoding encoding) noexcept : big_endian_(encoding == TextEncoding::utf16be) {}
    // Appends the UTF-8 of `bytes`, which follow the bytes given before.
    void decode(std::string_view bytes, std::string& out);
    // Appends what the input's end leaves undecoded.
    void finish(std::string& out);

private:
    void unit(char16_t value, std::string& out);
    bool big_endian_;
    int bom_left_ = 2;   // bytes of the byte-order mark still to pass over
    int odd_byte_ = -1;  // the first byte of a unit whose second is still to come
    char16_t high_ = 0;  // a high surrogate waiting for its low one
};

// The bytes of a whole input as the readers take them: `bytes` themselves when they are UTF-8, or UTF-16 and
// `keep_utf16` (the XML parser reads UTF-16 by its byte-order mark itself); otherwise their UTF-8 decoding,
// written into `decoded`. Throws ImportError (not_text) naming `name` when they are no text.
std::string_view readable_text(std::string_view bytes, const std::string& name, bool keep_utf16, std::string& decoded);

// The same for a stream: its first bytes are judged before anything is read, and UTF-16 is decoded as it is read.
std::unique_ptr<ByteStream> readable_stream(std::unique_ptr<ByteStream> raw, const std::string& name, bool keep_utf16);

// Up to `size` bytes from the start of `stream`, fewer only at its end.
std::string read_head(ByteStream& stream, std::size_t size);
// `head`, then the rest of `stream`: a stream whose first bytes were looked at, whole again.
std::unique_ptr<ByteStream> prefixed_stream(std::string head, std::unique_ptr<ByteStream> stream);

}  // namespace mpc_io::detail
