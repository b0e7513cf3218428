// The extension module orvel._orvel: the codec and the import for Python programs, with plain values in and out.
// The package orvel re-exports it and adds the pandas accessor.
//
// The functions over many values read any iterable by position, convert without the interpreter lock and let the
// repeats of a recent value share its conversion and its Python object, as the lines of one object in a column of
// observations do.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "mpc_io/input.hpp"
#include "mpc_io/io.hpp"
#include "mpc_messages/catalogue.hpp"
#include "mpc_messages/names.hpp"
#include "mpc_packed/codec.hpp"
#include "orvel/version.hpp"

namespace py = pybind11;

namespace {

using mpc_io::ConversionResult;
using mpc_io::Language;
using mpc_io::Mode;

constexpr const char* RESULT_FIELDS[6] = {"input", "status", "direction", "object_type", "output", "note"};
constexpr const char* RESULT_FIELD_DOCS[6] = {
    "The value in its normal form (white space trimmed and collapsed); empty for a missing value.",
    "'ok', 'ambiguous' or 'error'.",
    "'pack' or 'unpack'; empty on an error.",
    "The kind of object, in the language of the conversion; empty on an error.",
    "The other form; empty on an error.",
    "The note, or the reasons of an error, in the language of the conversion.",
};

// orvel.Result (a collections.namedtuple class) and orvel.ConversionError, made when the module is imported and
// kept for the life of the interpreter.
PyObject* result_type = nullptr;
PyObject* codes_type = nullptr;  // orvel.Codes, the named tuple of orvel.codes()
PyObject* conversion_error = nullptr;

std::string type_name(py::handle value) {
    return Py_TYPE(value.ptr())->tp_name;
}

Language language(std::string_view lang) {
    if (lang == "de") return Language::de;
    if (lang == "en") return Language::en;
    throw py::value_error("lang must be 'de' or 'en', not '" + std::string(lang) + "'");
}

Mode mode_of(std::string_view mode) {
    if (const std::optional<Mode> chosen = mpc_packed::parse_mode(mode)) return *chosen;
    throw py::value_error("mode must be 'auto', 'pack' or 'unpack', not '" + std::string(mode) + "'");
}

// The conversion that a function's mode and its extended=True or False ask for.
mpc_packed::ConvertOptions conversion_of(Mode mode, bool extended) {
    return {mode, extended ? mpc_packed::RuleSet::extended : mpc_packed::RuleSet::standard};
}

// The reason of the result a missing value (None, NaN, pandas.NA) gets.
std::string_view missing_reason(Language lang) {
    return mpc_messages::text(lang, mpc_messages::Message::missing_value);
}

// None, a float NaN (NumPy's included) and pandas' NA and NaT, the missing values of Python's data tools. pandas'
// two are told by their type's name, so that nothing needs pandas imported.
bool is_missing(PyObject* value) {
    if (value == Py_None) return true;
    if (PyFloat_Check(value)) return std::isnan(PyFloat_AS_DOUBLE(value));
    const std::string_view name = Py_TYPE(value)->tp_name;
    if (!name.ends_with("NAType") && !name.ends_with("NaTType")) return false;
    PyObject* module = PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(value)), "__module__");
    if (module == nullptr) {
        PyErr_Clear();
        return false;
    }
    const char* module_name = PyUnicode_Check(module) ? PyUnicode_AsUTF8(module) : nullptr;
    const bool pandas = module_name != nullptr && std::string_view(module_name).starts_with("pandas.");
    Py_DECREF(module);
    return pandas;
}

// A new reference to the Python string of valid UTF-8.
PyObject* new_str(std::string_view text) {
    bool ascii = true;
    for (const char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    PyObject* str = nullptr;
    if (ascii) {
        // The common case, without the decoder's checks: the bytes are the characters.
        str = PyUnicode_New(static_cast<Py_ssize_t>(text.size()), 127);
        if (str != nullptr) std::memcpy(PyUnicode_DATA(str), text.data(), text.size());
    } else {
        str = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    }
    if (str == nullptr) throw py::error_already_set();
    return str;
}

// Reads `values` by position into a new list, which holds them while the lock is released and takes the result of
// each in its place. pandas, NumPy and pyarrow objects are asked for their values as a list, which is by
// position whatever a pandas index says; any other iterable is read to its end. Raises TypeError for a value that
// is neither a str nor missing.
py::list gather(py::handle values) {
    if (PyUnicode_Check(values.ptr()) || PyBytes_Check(values.ptr())) {
        throw py::type_error("values must be an iterable of str, not a single " + type_name(values) +
                             " (put it in a list)");
    }
    py::object sequence;
    if (PyList_Check(values.ptr()) || PyTuple_Check(values.ptr())) {
        sequence = py::reinterpret_borrow<py::object>(values);
    } else if (py::hasattr(values, "to_pylist")) {
        sequence = values.attr("to_pylist")();
    } else if (py::hasattr(values, "tolist")) {
        sequence = values.attr("tolist")();
    } else {
        sequence = py::reinterpret_borrow<py::object>(values);
    }
    if (!PyList_Check(sequence.ptr()) && !PyTuple_Check(sequence.ptr())) {
        if (PyUnicode_Check(sequence.ptr())) throw py::type_error("values must be an iterable of str, not a str");
        sequence = py::reinterpret_steal<py::object>(PySequence_List(sequence.ptr()));
        if (!sequence) throw py::error_already_set();
    }
    const Py_ssize_t size = PySequence_Fast_GET_SIZE(sequence.ptr());
    PyObject** items = PySequence_Fast_ITEMS(sequence.ptr());
    py::list out(size);
    for (Py_ssize_t i = 0; i < size; ++i) {
        PyObject* item = items[i];
        if (PyUnicode_Check(item)) {
#if PY_VERSION_HEX < 0x030C0000
            if (PyUnicode_READY(item) != 0) throw py::error_already_set();
#endif
        } else if (!is_missing(item)) {
            throw py::type_error("the value at position " + std::to_string(i) + " is " + type_name(py::handle(item)) +
                                 ", not str (or None, NaN, pandas.NA when missing)");
        }
        Py_INCREF(item);
        PyList_SET_ITEM(out.ptr(), i, item);
    }
    return out;
}

// The characters of a ready str as UTF-8: a view of its own bytes when it is ASCII, otherwise encoded into
// `scratch` (a lone surrogate as U+FFFD, as every text of the codec is valid UTF-8). Reads only the immutable
// string, so it may run without the lock while the string is held alive.
std::string_view utf8_of(PyObject* str, std::string& scratch) {
    const auto length = static_cast<std::size_t>(PyUnicode_GET_LENGTH(str));
    if (PyUnicode_IS_ASCII(str)) return {static_cast<const char*>(PyUnicode_DATA(str)), length};
    scratch.clear();
    const int kind = PyUnicode_KIND(str);
    const void* data = PyUnicode_DATA(str);
    for (std::size_t i = 0; i < length; ++i) {
        char32_t c = PyUnicode_READ(kind, data, static_cast<Py_ssize_t>(i));
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        mpc_packed::append_utf8(scratch, c);
    }
    return scratch;
}

// True when a text is plainly its own normal form: printable ASCII without blanks at its ends or two in a row.
bool plainly_normal(std::string_view text) noexcept {
    if (text.empty()) return true;
    if (text.front() == ' ' || text.back() == ' ') return false;
    char previous = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || (c == ' ' && previous == ' ')) return false;
        previous = c;
    }
    return true;
}

// Values that repeat a recent one share its conversion and its Python object: a small table by hash, which stays
// in the processor's cache, catches the repeats of a column of observations (an object's lines come together)
// at the cost of one lookup, without the misses of an index over every distinct value. Each slot holds a copy of
// its text, so that it never reads a value the call may have let go.
class RecentValues {
public:
    static constexpr std::uint32_t NONE = UINT32_MAX;

    // The object index of an earlier value equal to `text` whose slot it still holds, or NONE.
    [[nodiscard]] std::uint32_t find(std::string_view text, std::size_t hash) const noexcept {
        const Slot& slot = slots_[hash & (SLOTS - 1)];
        return slot.hash == hash && slot.view() == text ? slot.index : NONE;
    }
    // Remembers `text` as object number `index`; a text too long for a slot is not remembered.
    void remember(std::string_view text, std::size_t hash, std::uint32_t index) noexcept {
        if (text.size() > Slot::CAPACITY) return;
        Slot& slot = slots_[hash & (SLOTS - 1)];
        slot.hash = hash;
        slot.index = index;
        slot.size = static_cast<std::uint8_t>(text.size());
        std::memcpy(slot.text, text.data(), text.size());
    }

private:
    static constexpr std::size_t SLOTS = 4096;
    struct Slot {
        static constexpr std::size_t CAPACITY = 19;  // designations are shorter; the slot is 32 bytes
        [[nodiscard]] std::string_view view() const noexcept { return {text, size}; }
        std::size_t hash = 0;
        std::uint32_t index = NONE;
        std::uint8_t size = 0;
        char text[CAPACITY] = {};
    };
    static_assert(sizeof(Slot) == 32);
    std::vector<Slot> slots_ = std::vector<Slot>(SLOTS);
};

// Values are converted in chunks: the lock is released for each chunk's conversions and taken for its objects,
// so that threads converting at once overlap one's conversions with another's objects.
constexpr std::size_t CHUNK = 16384;

// The object number of a missing value.
constexpr std::uint32_t MISSING = UINT32_MAX;

// Converts every value of `items` (made by gather()) with `convert` into an Entry (made by `make_entry`), chunk by
// chunk, then calls `place(i, item, number, fresh, own)` for each value in order, with the lock: `number` is the
// value's object number (MISSING for a missing value, the same for a recent value's repeats), `fresh` the Entry
// for the first value of a number (nullptr for its repeats), `own` true when the value is a plain str that is its
// own normal form.
template <typename Entry, typename MakeEntry, typename Place>
void convert_all(const py::list& items, mpc_io::Converter convert, MakeEntry&& make_entry, Place&& place) {
    const auto size = static_cast<std::size_t>(PyList_GET_SIZE(items.ptr()));
    // Object numbers are 32 bits wide, the last one marking a missing value.
    if (size >= MISSING) throw py::value_error("at most 4294967294 values can be converted in one call");
    RecentValues recent;
    std::vector<Entry> entries;  // the conversions of the chunk, object numbers `first` on
    std::vector<bool> own_text;  // per entry: the value is its own normal form
    entries.reserve(std::min(size, CHUNK));
    std::size_t first = 0;
    std::vector<std::uint32_t> index(std::min(size, CHUNK));
    std::string scratch;
    for (std::size_t start = 0; start < size; start += CHUNK) {
        const std::size_t end = std::min(size, start + CHUNK);
        {
            py::gil_scoped_release unlocked;
            for (std::size_t i = start; i < end; ++i) {
                PyObject* item = PyList_GET_ITEM(items.ptr(), static_cast<Py_ssize_t>(i));
                // gather() let through str and missing values only.
                if (!PyUnicode_Check(item)) {
                    index[i - start] = MISSING;
                    continue;
                }
                std::string_view text = utf8_of(item, scratch);
                bool own = text.data() != scratch.data();
                std::string normal;
                if (!plainly_normal(text)) {
                    normal = mpc_io::normalize_designation_text(text);
                    text = normal;
                    own = false;
                }
                const std::size_t hash = std::hash<std::string_view>{}(text);
                std::uint32_t at = recent.find(text, hash);
                if (at == RecentValues::NONE) {
                    at = static_cast<std::uint32_t>(first + entries.size());
                    entries.push_back(make_entry(convert(text)));
                    own_text.push_back(own);
                    recent.remember(text, hash, at);
                }
                index[i - start] = at;
            }
        }
        // The numbers of a chunk's entries follow each other from `first`, in the order of their first values.
        std::size_t placed = first;
        for (std::size_t i = start; i < end; ++i) {
            const std::uint32_t at = index[i - start];
            PyObject*& item = PyList_GET_ITEM(items.ptr(), static_cast<Py_ssize_t>(i));
            if (at != MISSING && at == placed) {
                ++placed;
                place(i, item, at, &entries[at - first], own_text[at - first] && PyUnicode_CheckExact(item));
            } else {
                place(i, item, at, static_cast<const Entry*>(nullptr), false);
            }
        }
        first += entries.size();
        entries.clear();
        own_text.clear();
    }
}

// The objects of convert_all's values in a list, each in its value's place: made by `make_object(entry, value)`
// (value: the value's str when `own`, else nullptr) for the first value of a number and shared by its repeats,
// `missing` for a missing value. The list owns each object; the call keeps borrowed ones for the repeats.
template <typename Entry, typename MakeEntry, typename MakeObject>
py::list convert_in_place(py::handle values, mpc_io::Converter convert, MakeEntry&& make_entry, PyObject* missing,
                          MakeObject&& make_object) {
    py::list items = gather(values);
    std::vector<PyObject*> objects;  // by object number
    convert_all<Entry>(items, convert, make_entry,
                       [&](std::size_t, PyObject*& item, std::uint32_t at, const Entry* fresh, bool own) {
                           PyObject* object = nullptr;
                           if (at == MISSING) {
                               object = missing;
                               Py_INCREF(object);
                           } else if (fresh == nullptr) {
                               object = objects[at];
                               Py_INCREF(object);
                           } else {
                               object = make_object(*fresh, own ? item : nullptr);
                               objects.push_back(object);
                           }
                           Py_DECREF(std::exchange(item, object));
                       });
    return items;
}

// What the vectorised functions keep of a conversion.
struct Converted {
    std::string output;
    bool ok = false;
};

// The converted texts of `values`, None where a value does not convert or is missing.
py::list convert_texts(py::handle values, mpc_packed::ConvertOptions conversion) {
    return convert_in_place<Converted>(
        values, mpc_io::converter_for(conversion),
        [](ConversionResult&& result) {
            return Converted{std::move(result.output_text), result.ok()};
        },
        Py_None,
        [](const Converted& converted, PyObject*) {
            if (!converted.ok) return py::none().release().ptr();
            return new_str(converted.output);
        });
}

// The six fields of a Result.
using Cells = std::array<PyObject*, 6>;

// Makes Result tuples in one language. Status, direction, object type and note come from small vocabularies, so
// their Python strings are made once and shared.
class ResultMaker {
public:
    explicit ResultMaker(Language lang) : lang_(lang) {}
    ResultMaker(const ResultMaker&) = delete;
    ResultMaker& operator=(const ResultMaker&) = delete;
    ~ResultMaker() {
        for (auto& [text, str] : shared_)
            Py_DECREF(str);
    }

    // The six fields of the Result of `result`, new references; `input`, when given, is a str of its input text
    // to share.
    Cells cells(const ConversionResult& result, PyObject* input = nullptr) {
        Cells made{};
        try {
            for (std::size_t column = 0; column < 6; ++column) {
                if (column == 0 && input != nullptr) {
                    Py_INCREF(input);
                    made[column] = input;
                } else if (column == 0 || column == 4) {
                    made[column] = new_str(column == 0 ? result.input_text : result.output_text);
                } else {
                    buffer_.clear();
                    mpc_io::append_cell_text(buffer_, result, column, lang_);
                    made[column] = shared_str(buffer_);
                }
            }
        } catch (...) {
            for (PyObject* cell : made)
                Py_XDECREF(cell);
            throw;
        }
        return made;
    }

    // The six fields of the Result of a missing value, new references.
    Cells missing_cells() {
        const std::string_view texts[6] = {"", mpc_packed::STATUS_ERROR, "", "", "", missing_reason(lang_)};
        Cells made{};
        for (std::size_t column = 0; column < 6; ++column)
            made[column] = shared_str(texts[column]);
        return made;
    }

    // A new reference to the Result of `result`.
    PyObject* make(const ConversionResult& result, PyObject* input = nullptr) { return tuple_of(cells(result, input)); }
    // A new reference to the Result of a missing value.
    PyObject* make_missing() { return tuple_of(missing_cells()); }

private:
    // A Result of six new references, which it takes. Its layout is that of its base class tuple, as in tuple's own
    // __new__ for subclasses.
    static PyObject* tuple_of(const Cells& cells) {
        auto* type = reinterpret_cast<PyTypeObject*>(result_type);
        PyObject* tuple = type->tp_alloc(type, 6);
        if (tuple == nullptr) {
            for (PyObject* cell : cells)
                Py_DECREF(cell);
            throw py::error_already_set();
        }
        for (std::size_t column = 0; column < 6; ++column)
            PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(column), cells[column]);
        return tuple;
    }

    PyObject* shared_str(std::string_view text) {
        if (const auto found = shared_.find(text); found != shared_.end()) {
            Py_INCREF(found->second);
            return found->second;
        }
        PyObject* str = new_str(text);
        // Notes that quote a value differ from row to row; the table stays small all the same.
        if (shared_.size() < MAX_SHARED) {
            Py_INCREF(str);
            shared_.emplace(std::string(text), str);
        }
        return str;
    }

    // Looks texts up by view, without making a std::string for each.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    static constexpr std::size_t MAX_SHARED = 4096;
    Language lang_;
    std::string buffer_;
    std::unordered_map<std::string, PyObject*, Hash, std::equal_to<>> shared_;
};

// Holds the cyclic collector off while a call makes many tuples: none of them can be part of a cycle, and
// otherwise the collector would walk all of them again and again.
class CollectorPaused {
public:
    CollectorPaused() : collecting_(PyGC_Disable() != 0) {}
    CollectorPaused(const CollectorPaused&) = delete;
    CollectorPaused& operator=(const CollectorPaused&) = delete;
    ~CollectorPaused() {
        if (collecting_) PyGC_Enable();
    }

private:
    bool collecting_;
};

py::list convert_results(py::handle values, mpc_packed::ConvertOptions conversion, Language lang) {
    const mpc_io::Converter convert = mpc_io::converter_for(conversion);
    const CollectorPaused paused;
    ResultMaker maker(lang);
    const py::object missing = py::reinterpret_steal<py::object>(maker.make_missing());
    return convert_in_place<ConversionResult>(
        values, convert, [](ConversionResult&& result) { return std::move(result); }, missing.ptr(),
        [&](const ConversionResult& result, PyObject* value) { return maker.make(result, value); });
}

// Fills six NumPy object arrays, one per field of Result and each as long as `values`, with the fields of
// convert()'s Results: a DataFrame is then made of them without a Python object per row. The arrays must be new
// (numpy.empty(n, dtype=object)), as the repeats of a value take the objects of its first from them.
void convert_into(py::handle values, const py::sequence& arrays, mpc_packed::ConvertOptions conversion, Language lang) {
    py::list items = gather(values);
    const Py_ssize_t size = PyList_GET_SIZE(items.ptr());
    if (py::len(arrays) != 6) throw py::value_error("six arrays are needed, one per field of Result");
    std::array<PyObject**, 6> columns{};
    for (std::size_t column = 0; column < 6; ++column) {
        const py::dict interface = arrays[column].attr("__array_interface__");
        const py::tuple data = interface["data"];
        if (py::str(interface["typestr"]).cast<std::string>() != "|O" ||
            !py::object(interface["shape"]).equal(py::make_tuple(size)) ||
            !interface.attr("get")("strides").is_none() || data[1].cast<bool>()) {
            throw py::value_error("the arrays must be writable one-dimensional object arrays as long as the values");
        }
        columns[column] = reinterpret_cast<PyObject**>(data[0].cast<std::uintptr_t>());
    }
    ResultMaker maker(lang);
    std::vector<Cells> objects;  // by object number, borrowed from the arrays
    convert_all<ConversionResult>(
        items, mpc_io::converter_for(conversion), [](ConversionResult&& result) { return std::move(result); },
        [&](std::size_t i, PyObject*& item, std::uint32_t at, const ConversionResult* fresh, bool own) {
            Cells cells{};
            if (at == MISSING) {
                cells = maker.missing_cells();
            } else if (fresh == nullptr) {
                cells = objects[at];
                for (PyObject* cell : cells)
                    Py_INCREF(cell);
            } else {
                cells = maker.cells(*fresh, own ? item : nullptr);
                objects.push_back(cells);
            }
            for (std::size_t column = 0; column < 6; ++column)
                Py_XDECREF(std::exchange(columns[column][i], cells[column]));
        });
}

// The codes of a result beside its texts: the message's, its reasons' (an error's two checks) and its notes'.
struct Codes {
    std::string_view message;
    std::vector<std::string_view> reasons;
    std::vector<std::string_view> notes;
};

Codes codes_of(const ConversionResult& result) {
    Codes codes{mpc_messages::code_name(result.message.code), {}, {}};
    for (const mpc_messages::Reason reason : {result.message.first, result.message.second}) {
        if (reason != mpc_messages::Reason::none) codes.reasons.push_back(mpc_messages::code_name(reason));
    }
    for (const mpc_messages::Note note : result.notes)
        codes.notes.push_back(mpc_messages::code_name(note));
    return codes;
}

py::tuple names_tuple(const std::vector<std::string_view>& names) {
    py::tuple tuple(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        tuple[i] = py::str(std::string(names[i]));
    return tuple;
}

// Raises orvel.ConversionError with `message`, its attribute `result` the Result and its codes beside it.
[[noreturn]] void raise_conversion_error(std::string_view message, py::object result, const Codes& codes) {
    py::object error = py::reinterpret_borrow<py::object>(conversion_error)(py::str(std::string(message)));
    error.attr("result") = std::move(result);
    error.attr("message_code") = py::str(std::string(codes.message));
    error.attr("reason_codes") = names_tuple(codes.reasons);
    error.attr("note_codes") = names_tuple(codes.notes);
    PyErr_SetObject(conversion_error, error.ptr());
    throw py::error_already_set();
}

// Sets ValueError with the message of `error` in `lang`, its attribute code naming the problem ("invalid_json",
// "not_text", ...).
void set_import_error(const mpc_io::ImportError& error, Language lang) {
    const py::object value_error = py::reinterpret_borrow<py::object>(PyExc_ValueError)(error.message(lang));
    value_error.attr("code") = py::str(std::string(mpc_messages::code_name(error.kind())));
    PyErr_SetObject(PyExc_ValueError, value_error.ptr());
}
[[noreturn]] void raise_import_error(const mpc_io::ImportError& error, Language lang) {
    set_import_error(error, lang);
    throw py::error_already_set();
}

// The converted text of one value, or ConversionError with the reasons in `lang`. One conversion is far quicker
// than giving the lock away and taking it back, so it keeps the lock.
py::object convert_one(py::handle value, mpc_packed::ConvertOptions conversion, std::string_view lang,
                       const char* function) {
    const Language chosen = language(lang);
    ResultMaker maker(chosen);
    if (!PyUnicode_Check(value.ptr())) {
        if (is_missing(value.ptr())) {
            raise_conversion_error(missing_reason(chosen), py::reinterpret_steal<py::object>(maker.make_missing()),
                                   {mpc_messages::code_name(mpc_messages::Message::missing_value), {}, {}});
        }
        throw py::type_error(std::string(function) + "() takes a str, not " + type_name(value));
    }
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(value.ptr(), &size);
    if (data == nullptr) throw py::error_already_set();
    const std::string normal =
        mpc_io::normalize_designation_text(std::string_view(data, static_cast<std::size_t>(size)));
    const ConversionResult result = mpc_io::converter_for(conversion)(normal);
    if (result.ok()) return py::reinterpret_steal<py::object>(new_str(result.output_text));
    raise_conversion_error(mpc_io::cell_text(result, 5, chosen), py::reinterpret_steal<py::object>(maker.make(result)),
                           codes_of(result));
}

// orvel.Result: a named tuple class, so that pandas and other tools name its columns.
PyObject* make_result_type() {
    py::list fields;
    for (const char* field : RESULT_FIELDS)
        fields.append(field);
    py::object type =
        py::module_::import("collections").attr("namedtuple")("Result", fields, py::arg("module") = "orvel");
    type.attr("__doc__") =
        "Result(input, status, direction, object_type, output, note)\n\n"
        "One converted value: the six fields of a result row, in the language convert() was given. A named\n"
        "tuple: pandas.DataFrame(results) names its columns, r._asdict() gives a dict.";
    for (std::size_t i = 0; i < 6; ++i)
        type.attr(RESULT_FIELDS[i]).attr("__doc__") = RESULT_FIELD_DOCS[i];
    return type.release().ptr();
}

}  // namespace

PYBIND11_MODULE(_orvel, m) {
    // The docstrings below start with the text signature, which inspect.signature() and help() read.
    py::options options;
    options.disable_function_signatures();

    m.doc() = "The compiled part of the package orvel; use orvel itself.";
    m.attr("__version__") = std::string(orvel::VERSION);

    result_type = make_result_type();
    m.attr("Result") = py::handle(result_type);
    codes_type =
        py::module_::import("collections")
            .attr("namedtuple")("Codes", py::make_tuple("message", "reasons", "notes"), py::arg("module") = "orvel")
            .release()
            .ptr();
    m.attr("Codes") = py::handle(codes_type);
    conversion_error = PyErr_NewExceptionWithDoc(
        "orvel.ConversionError",
        "A value that does not convert, raised by pack() and unpack(). A ValueError; its attribute result is\n"
        "the Result with the status 'error' and the reasons in its note, message_code, reason_codes and\n"
        "note_codes their codes (as orvel.codes() gives them).",
        PyExc_ValueError, nullptr);
    if (conversion_error == nullptr) throw py::error_already_set();
    m.attr("ConversionError") = py::handle(conversion_error);

    py::register_exception_translator([](std::exception_ptr error) {
        try {
            if (error) std::rethrow_exception(error);
        } catch (const std::filesystem::filesystem_error& e) {
            // OSError(errno, text, filename) becomes FileNotFoundError, PermissionError, ... by the number.
            const py::object os_error = py::reinterpret_borrow<py::object>(PyExc_OSError)(
                e.code().value(), e.code().message(), e.path1().string());
            PyErr_SetObject(PyExc_OSError, os_error.ptr());
        } catch (const mpc_io::ImportError& e) {
            set_import_error(e, Language::en);
        }
    });

    m.def(
        "convert",
        [](py::handle values, std::string_view mode, bool extended, std::string_view lang) {
            return convert_results(values, conversion_of(mode_of(mode), extended), language(lang));
        },
        py::arg("values"), py::arg("mode") = "auto", py::arg("extended") = false, py::arg("lang") = "de",
        "convert(values, mode='auto', extended=False, lang='de')\n--\n\n"
        "One Result per value of values, in order, repeats included: a named tuple (input, status, direction,\n"
        "object_type, output, note).\n\n"
        "values is any iterable of str read by position: a list, a tuple, a generator, a NumPy array, a pandas\n"
        "Series or Index (whatever its index), a pyarrow array. Each value is trimmed and its inner white space\n"
        "collapsed, then converted in mode 'auto' (the direction detected), 'pack' or 'unpack'. A value that\n"
        "does not convert, and a missing one (None, NaN, pandas.NA), gives a Result with status 'error' and the\n"
        "reasons in its note; nothing is raised for them. Any other value that is no str raises TypeError naming\n"
        "its position. lang is 'de' or 'en', the language of object_type and note. extended=True adds the MPC's\n"
        "newer forms ('2026 CA620', '1I', '2040 P-L'); it only ever turns an error into a conversion, noted as\n"
        "such. Raises ValueError for another mode or lang. Repeats of a recent value share one Result object.");

    m.def(
        "_convert_into",
        [](py::handle values, const py::sequence& arrays, std::string_view mode, bool extended, std::string_view lang) {
            convert_into(values, arrays, conversion_of(mode_of(mode), extended), language(lang));
        },
        py::arg("values"), py::arg("arrays"), py::arg("mode") = "auto", py::arg("extended") = false,
        py::arg("lang") = "de",
        "_convert_into(values, arrays, mode='auto', extended=False, lang='de')\n--\n\n"
        "Fills six new NumPy object arrays (numpy.empty(len(values), dtype=object)), one per field of Result,\n"
        "with the fields of convert(values, mode, extended, lang). For the pandas accessor.");

    m.def(
        "pack_many",
        [](py::handle values, bool extended) { return convert_texts(values, conversion_of(Mode::pack, extended)); },
        py::arg("values"), py::kw_only(), py::arg("extended") = false,
        "pack_many(values, *, extended=False)\n--\n\n"
        "The packed form of each value, in order, None where a value does not pack or is missing: the outputs of\n"
        "convert(values, mode='pack') with None for its errors. values as for convert().");
    m.def(
        "unpack_many",
        [](py::handle values, bool extended) { return convert_texts(values, conversion_of(Mode::unpack, extended)); },
        py::arg("values"), py::kw_only(), py::arg("extended") = false,
        "unpack_many(values, *, extended=False)\n--\n\n"
        "The unpacked form of each value, in order, None where a value does not unpack or is missing: the\n"
        "outputs of convert(values, mode='unpack') with None for its errors. values as for convert().");
    m.def(
        "convert_many",
        [](py::handle values, std::string_view mode, bool extended) {
            return convert_texts(values, conversion_of(mode_of(mode), extended));
        },
        py::arg("values"), py::arg("mode") = "auto", py::kw_only(), py::arg("extended") = false,
        "convert_many(values, mode='auto', *, extended=False)\n--\n\n"
        "The converted form of each value in the mode 'auto', 'pack' or 'unpack', in order, None where a value\n"
        "does not convert or is missing: the outputs of convert(values, mode) with None for its errors.");

    m.def(
        "codes",
        [](py::handle text, std::string_view mode, bool extended) {
            if (!PyUnicode_Check(text.ptr())) throw py::type_error("codes() takes a str, not " + type_name(text));
            const std::string normal = mpc_io::normalize_designation_text(text.cast<std::string_view>());
            const Codes codes = codes_of(mpc_io::converter_for(conversion_of(mode_of(mode), extended))(normal));
            return py::reinterpret_borrow<py::object>(codes_type)(std::string(codes.message),
                                                                  names_tuple(codes.reasons), names_tuple(codes.notes));
        },
        py::arg("text"), py::arg("mode") = "auto", py::arg("extended") = false,
        "codes(text, mode='auto', extended=False)\n--\n\n"
        "The codes of a conversion beside its texts, which stay the same when a wording changes: a named tuple\n"
        "(message, reasons, notes). message is 'success', 'identical', 'already_packed', 'not_convertible', ...;\n"
        "reasons holds the two checks' reasons of an error ('no_known_packed', 'survey_designation', ...),\n"
        "notes the notes' codes ('not_a_packed_designation', 'extended_form', ...).");
    m.def(
        "pack",
        [](py::handle text, bool extended, std::string_view lang) {
            return convert_one(text, conversion_of(Mode::pack, extended), lang, "pack");
        },
        py::arg("text"), py::kw_only(), py::arg("extended") = false, py::arg("lang") = "en",
        "pack(text, *, extended=False, lang='en')\n--\n\n"
        "The packed form of a designation ('2007 TA418' gives 'K07Tf8A'); a packed one comes back unchanged.\n"
        "Raises ConversionError (a ValueError) with the reasons in lang when the text is no designation or is\n"
        "missing (None, NaN); its attribute result is the Result. Raises TypeError for a value that is no str.");
    m.def(
        "unpack",
        [](py::handle text, bool extended, std::string_view lang) {
            return convert_one(text, conversion_of(Mode::unpack, extended), lang, "unpack");
        },
        py::arg("text"), py::kw_only(), py::arg("extended") = false, py::arg("lang") = "en",
        "unpack(text, *, extended=False, lang='en')\n--\n\n"
        "The unpacked form of a designation ('K07Tf8A' gives '2007 TA418'); an unpacked one comes back\n"
        "unchanged. Raises ConversionError (a ValueError) with the reasons in lang when the text is no\n"
        "designation or is missing (None, NaN); its attribute result is the Result. Raises TypeError for a value\n"
        "that is no str.");

    py::class_<mpc_io::ImportReport>(m, "ImportReport", "What an import found.")
        .def_readonly("source_name", &mpc_io::ImportReport::source_name, "The file's name as given.")
        .def_readonly("format_key", &mpc_io::ImportReport::format_key,
                      "The kind of file: 'json', 'xml', 'obs80', 'ades_table', 'table', 'text' or 'mpcorb'.")
        .def_readonly("rows_read", &mpc_io::ImportReport::rows_read, "Rows (records, lines) read.")
        .def_readonly("candidates_found", &mpc_io::ImportReport::candidates_found, "Texts that may be designations.")
        .def_readonly("recognized_count", &mpc_io::ImportReport::recognized_count, "Distinct designations found.")
        .def_readonly("duplicates_removed", &mpc_io::ImportReport::duplicates_removed, "Repeats dropped.")
        .def_readonly("rejected_count", &mpc_io::ImportReport::rejected_count, "Candidates that are no designation.")
        .def_readonly("rejected_examples", &mpc_io::ImportReport::rejected_examples,
                      "Up to three of the rejected candidates.")
        .def(
            "format_name",
            [](const mpc_io::ImportReport& r, std::string_view lang) { return r.format_name(language(lang)); },
            py::arg("lang") = "de",
            "format_name(self, lang='de')\n--\n\nThe label of the file's kind in a language ('de' or 'en').")
        .def(
            "summary", [](const mpc_io::ImportReport& r, std::string_view lang) { return r.summary(language(lang)); },
            py::arg("lang") = "de", "summary(self, lang='de')\n--\n\nThe report as one sentence in a language.")
        .def("__repr__",
             [](const mpc_io::ImportReport& r) { return "<ImportReport " + r.summary(Language::en) + ">"; });

    struct Imported {
        std::vector<std::string> designations;
        mpc_io::ImportReport report;
        Language lang;
    };
    py::class_<Imported>(m, "Import", "The designations a file gave, and its report.")
        .def_readonly("designations", &Imported::designations, "Recognised designations, distinct, in file order.")
        .def_readonly("report", &Imported::report, "The ImportReport.")
        .def_property_readonly(
            "summary", [](const Imported& i) { return i.report.summary(i.lang); },
            "The report's sentence in the language read_designations() was given.")
        .def("__repr__", [](const Imported& i) {
            return "<Import of " + i.report.source_name + ": " + std::to_string(i.designations.size()) +
                   " designations>";
        });

    for (const char* name : {"ImportReport", "Import"})
        m.attr(name).attr("__module__") = "orvel";

    m.def(
        "read_designations",
        [](const std::filesystem::path& path, std::string_view lang, const std::optional<std::string>& read_as,
           bool extended) {
            const Language chosen = language(lang);
            mpc_io::ReadAs kind = mpc_io::ReadAs::judged;
            if (read_as) {
                const auto named = mpc_io::read_as_from_name(*read_as);
                if (!named) {
                    std::string choices;
                    for (const std::string_view name : mpc_io::READ_AS_NAMES)
                        choices += (choices.empty() ? "'" : ", '") + std::string(name) + "'";
                    throw py::value_error("read_as must be None or one of " + choices + ", not '" + *read_as + "'");
                }
                kind = *named;
            }
            mpc_io::Import imported;
            std::optional<mpc_io::ImportError> failed;
            {
                py::gil_scoped_release unlocked;
                try {
                    imported = mpc_io::import_designations(
                        {.source = path, .kind = kind, .conversion = conversion_of(Mode::auto_, extended)});
                } catch (const mpc_io::ImportError& e) {
                    failed = e;  // raised once the lock is taken back
                }
            }
            if (failed) raise_import_error(*failed, chosen);
            return Imported{std::move(imported.designations), std::move(imported.report), chosen};
        },
        py::arg("path"), py::arg("lang") = "de", py::arg("read_as") = py::none(), py::arg("extended") = false,
        "read_designations(path, lang='de', read_as=None, extended=False)\n--\n\n"
        "Reads the designations of a file as the console's --input does and gives an Import: the kind by its\n"
        "name and content, or as read_as says ('json', 'xml', 'obs80', 'table', 'text', 'mpcorb'); .gz, .bz2,\n"
        ".xz and .zst files are decompressed. Raises OSError when the file cannot be read, ValueError when it is\n"
        "malformed (the message in lang) and for another lang or read_as.");

    m.def(
        "write_table",
        [](const std::filesystem::path& path, const std::vector<std::vector<std::string>>& results,
           std::string_view lang) {
            const Language chosen = language(lang);
            for (const auto& row : results) {
                if (row.size() != 6) throw py::value_error("every result must have six fields");
            }
            py::gil_scoped_release unlocked;
            const mpc_io::TableSource table{mpc_io::output_columns(chosen), results.size(),
                                            [&](std::size_t row, std::size_t column) { return results[row][column]; }};
            mpc_io::write_table(path, table);
        },
        py::arg("path"), py::arg("results"), py::arg("lang") = "de",
        "write_table(path, results, lang='de')\n--\n\n"
        "Writes Results from convert() as the path's extension says: .json, .csv, .xml, .ods, .xls, or\n"
        "tab-separated text; a name ending in .gz, .bz2, .xz or .zst is compressed (res.csv.gz: gzip of\n"
        "CSV). lang names the column headings; the cells are written as they are, so give\n"
        "the lang the results were converted with. The file is replaced whole or not at all.");
}
