// The window's texts by key: the catalogues of mpc_messages hold them (mpc_messages/window.hpp names the keys),
// the letters of the Alt keys and the built-in examples are here.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "mpc_io/language.hpp"

namespace orvel_app {

// The twenty built-in examples; exactly one (the last) does not convert.
inline constexpr std::array<std::string_view, 20> EXAMPLE_LINES = {
    "00001",   "1491",    "C3456",      "~0100",        "800000",    "~0kpE",    "1500000",
    "~3gvY",   "K07Tf8A", "2007 TA418", "K20RB8X",      "C/2023 S3", "CK23S030", "1994 P1-B",
    "J94P01b", "67P",     "0067P",      "Jupiter XIII", "J013S",     "ABC1861"};

// The text of `key` in a language; "title" and "info_text" included. A key without text is a fault of the
// program: it throws std::out_of_range naming the key, so that every test that reaches it fails.
std::string window_text(mpc_io::Language lang, std::string_view key);
// The text of `key`, or of its singular `key`_one when `count` is 1 and the key has one.
std::string plural_text(mpc_io::Language lang, std::string_view key, std::uint64_t count);
// The help of a column heading, or empty.
std::string_view header_help(mpc_io::Language lang, std::string_view column);
// The text of `key` with "&" before its Alt-key letter (the catalogue's mnemonic), and any "&" of the text itself
// doubled.
std::string window_text_with_mnemonic(mpc_io::Language lang, std::string_view key);
// `text` with every "{name}" replaced by its value, in one pass: a value is never searched for names itself,
// and a name without value stays as it is.
std::string fill(std::string text, std::initializer_list<std::pair<std::string_view, std::string>> values);

}  // namespace orvel_app
