// The Python module `orvel`: the codec and the import for Python programs, with plain values in and out.
// Conversions run without the interpreter lock, so other Python threads go on meanwhile.
#include <cerrno>
#include <filesystem>
#include <optional>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "mpc_io/input.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

namespace py = pybind11;

namespace {

// The type of the results: a named tuple made in C (like os.stat_result), so that a million of them cost a
// million tuples of six strings and nothing more.
PyTypeObject* result_type = nullptr;

// The order must follow the column numbers of mpc_io::cell_text, because ResultMaker::make puts
// column i into field i. The null entry ends the list.
PyStructSequence_Field RESULT_FIELDS[] = {
    {"input", "The value in its normal form."},
    {"status", "'ok', 'ambiguous' or 'error'."},
    {"direction", "'pack' or 'unpack'; empty on an error."},
    {"object_type", "The kind of object, in the language of the conversion."},
    {"output", "The other form; empty on an error."},
    {"note", "The note, or the reasons of an error."},
    {nullptr, nullptr},
};
PyStructSequence_Desc RESULT_DESC = {
    "orvel.Result",
    "One converted value: the six fields of a result row, in the language convert() was given.",
    RESULT_FIELDS,
    6,
};

// Makes Result tuples. Status, direction, object type and note come from small vocabularies, so their Python
// strings are made once and shared: a million results then cost a million tuples and their inputs and outputs.
class ResultMaker {
public:
    // The language is fixed for the life of a maker, so the shared strings of one maker are all in
    // one language.
    explicit ResultMaker(mpc_io::Language lang) : lang_(lang) {}

    // Creates Python objects, so the caller must hold the interpreter lock, and result_type must
    // already have been set by the module's start-up code.
    py::object make(const mpc_io::ConversionResult& result) {
        // PyStructSequence_New returns a new reference, which the object takes over without
        // counting it again. If a later cell throws, the half-filled tuple is released with it.
        py::object tuple = py::reinterpret_steal<py::object>(PyStructSequence_New(result_type));
        if (!tuple) throw py::error_already_set();
        for (std::size_t column = 0; column < 6; ++column) {
            // Input and output, columns 0 and 4, differ from row to row, so keeping them in the
            // table would only fill it.
            const bool shared = column != 0 && column != 4;
            // PyStructSequence_SetItem takes over the reference it is given, which is why text()
            // has to return one that the caller owns.
            PyStructSequence_SetItem(tuple.ptr(), static_cast<Py_ssize_t>(column),
                                     text(mpc_io::cell_text(result, column, lang_), shared));
        }
        return tuple;
    }

private:
    // A new reference to the Python string of `value`.
    PyObject* text(const std::string& value, bool shared) {
        if (shared) {
            // The table keeps its own reference, so another is added for the tuple. Without it,
            // releasing the tuples would free a string that the table still points to.
            if (const auto found = shared_.find(value); found != shared_.end()) return found->second.inc_ref().ptr();
        }
        // Decodes the bytes as UTF-8. Bytes that are not valid UTF-8 give null with a Python error
        // set, which the next line passes on.
        PyObject* item = PyUnicode_FromStringAndSize(value.data(), static_cast<Py_ssize_t>(value.size()));
        if (item == nullptr) throw py::error_already_set();
        // Notes that quote a value differ from row to row; the table stays small all the same.
        if (shared && shared_.size() < MAX_SHARED) shared_.emplace(value, py::reinterpret_borrow<py::object>(item));
        return item;
    }

    static constexpr std::size_t MAX_SHARED = 4096;
    mpc_io::Language lang_;
    // Keyed by the text alone, not by column: Python strings cannot change, so equal texts in
    // different columns may share one object.
    std::unordered_map<std::string, py::object> shared_;
};

mpc_packed::RuleSet rules_for(bool extended) {
    return extended ? mpc_packed::RuleSet::extended : mpc_packed::RuleSet::standard;
}

// Callers use this before they convert anything, so a wrong mode fails the whole call with
// ValueError instead of giving error rows.
mpc_io::Converter converter_for(const std::string& mode, bool extended = false) {
    const std::optional<mpc_io::Mode> chosen = mpc_packed::parse_mode(mode);
    if (!chosen) throw py::value_error("mode must be 'auto', 'pack' or 'unpack', not '" + mode + "'");
    return mpc_io::converter_for_mode(*chosen, rules_for(extended));
}

// The language of a code as the rest of Orvel reads it: "en" English, anything else German.
mpc_io::Language language(std::string_view lang) {
    return mpc_io::parse_language(lang);
}

// Runs while the interpreter lock is released, so it must work on C++ values only and never touch
// a Python object.
mpc_io::ConversionResult convert_one(const std::string& text, mpc_io::Converter convert) {
    return convert(mpc_io::normalize_designation_text(text));
}

// The converted text, or ValueError with the reasons.
std::string convert_or_raise(const std::string& text, const std::string& mode, bool extended) {
    const mpc_io::Converter convert = converter_for(mode, extended);
    // Declared outside the block so that it outlives the unlocked part; the lock is held again by
    // the time the result is checked.
    mpc_io::ConversionResult result;
    {
        py::gil_scoped_release unlocked;
        result = convert_one(text, convert);
    }
    // Column 5 is the note, which holds the reasons of an error. The message is in English, as
    // pack() and unpack() take no language.
    if (!result.ok()) throw py::value_error(mpc_io::cell_text(result, 5, mpc_io::Language::en));
    return result.output_text;
}

}  // namespace

PYBIND11_MODULE(orvel, m) {
    m.doc() =
        "Pack and unpack Minor Planet Center (MPC) designations.\n\n"
        "    >>> import orvel\n"
        "    >>> orvel.pack('2007 TA418')\n"
        "    'K07Tf8A'\n"
        "    >>> [r.output for r in orvel.convert(['K07Tf8A', '00001'])]\n"
        "    ['2007 TA418', '1']\n\n"
        "convert() gives one Result per value; pack() and unpack() give the text or raise ValueError;\n"
        "read_designations() imports a file (plain or .gz/.bz2/.xz/.zst) and write_table() writes results\n"
        "as TXT, CSV, JSON, XML, ODS or XLS by the file's extension.";

    // Turns C++ exceptions that leave a bound function into Python ones. An exception that neither
    // handler catches leaves the lambda again, and pybind11 passes it on to its other translators.
    py::register_exception_translator([](std::exception_ptr error) {
        try {
            if (error) std::rethrow_exception(error);
        } catch (const std::filesystem::filesystem_error& e) {
            // OSError(errno, text, filename) becomes FileNotFoundError, PermissionError, ... by the number.
            const py::object os_error = py::reinterpret_borrow<py::object>(PyExc_OSError)(
                e.code().value(), e.code().message(), e.path1().string());
            PyErr_SetObject(PyExc_OSError, os_error.ptr());
        } catch (const mpc_io::ImportError& e) {
            // This handler catches the import's own error type, which is unrelated to Python's
            // ImportError and arrives in Python as ValueError. PyErr_SetString copies the text, so
            // the temporary string may go.
            PyErr_SetString(PyExc_ValueError, e.message(mpc_io::Language::en).c_str());
        }
    });

    // The static pointer keeps the reference made here for the life of the process, and the module
    // attribute below adds its own. Results can thus still be made if a program deletes
    // orvel.Result.
    result_type = PyStructSequence_NewType(&RESULT_DESC);
    if (result_type == nullptr) throw py::error_already_set();
    m.attr("Result") = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(result_type));

    // Works in three steps: check the mode, convert with the lock released, then build the Python
    // objects with it held. The values are already C++ strings when the lambda starts, which is
    // what makes the unlocked step possible.
    m.def(
        "convert",
        [](const std::vector<std::string>& values, const std::string& mode, bool extended, const std::string& lang) {
            const mpc_io::Converter convert = converter_for(mode, extended);
            const mpc_io::Language chosen = language(lang);
            // Sized in advance, so each result goes to the index of its value; order and repeats
            // are kept.
            std::vector<mpc_io::ConversionResult> converted(values.size());
            {
                // The block ends the release before the first Python object is made below.
                py::gil_scoped_release unlocked;
                for (std::size_t i = 0; i < values.size(); ++i)
                    converted[i] = convert_one(values[i], convert);
            }
            // A million new tuples would start the cyclic collector again and again over all of them; none of
            // them can be part of a cycle, so it waits until the list is made.
            const bool collecting = PyGC_Disable() != 0;
            // A destructor does this so that the collector also comes back when making a tuple
            // throws. It is declared before the maker and the list and so runs after the maker is
            // gone.
            struct Reenable {
                bool collecting;
                ~Reenable() {
                    if (collecting) PyGC_Enable();
                }
            } reenable{collecting};
            ResultMaker maker(chosen);
            py::list results(converted.size());
            for (std::size_t i = 0; i < converted.size(); ++i)
                results[i] = maker.make(converted[i]);
            return results;
        },
        py::arg("values"), py::arg("mode") = "auto", py::arg("extended") = false, py::arg("lang") = "de",
        "convert(values, mode='auto', extended=False, lang='de') -> list[Result]\n\n"
        "Converts each value (white space trimmed and collapsed) in the mode 'auto', 'pack' or 'unpack' and\n"
        "gives one Result per value, in order, repeats included: a named tuple (input, status, direction,\n"
        "object_type, output, note). Values that do not convert are Results with status 'error'; nothing is\n"
        "raised for them. lang='en' gives English texts. extended=True adds the MPC's newer forms (for\n"
        "example '2026 CA620', '1I', '2040 P-L'); it only ever turns an error into a conversion, noted as such.");

    m.def(
        "pack", [](const std::string& text, bool extended) { return convert_or_raise(text, "pack", extended); },
        py::arg("text"), py::arg("extended") = false,
        "pack(text, extended=False) -> str\n\nThe packed form of a designation ('2007 TA418' gives 'K07Tf8A'); a "
        "packed one\n"
        "comes back unchanged. Raises ValueError with the reasons when the text is no designation.");
    m.def(
        "unpack", [](const std::string& text, bool extended) { return convert_or_raise(text, "unpack", extended); },
        py::arg("text"), py::arg("extended") = false,
        "unpack(text, extended=False) -> str\n\nThe unpacked form of a designation ('K07Tf8A' gives '2007 TA418'); an "
        "unpacked\n"
        "one comes back unchanged. Raises ValueError with the reasons when the text is no designation.");

    // The fields are read-only in Python. format_name() and summary() take a language at each
    // call, while the repr is always in English.
    py::class_<mpc_io::ImportReport>(m, "ImportReport", "What an import found.")
        .def_readonly("source_name", &mpc_io::ImportReport::source_name)
        .def_readonly("format_key", &mpc_io::ImportReport::format_key)
        .def_readonly("rows_read", &mpc_io::ImportReport::rows_read)
        .def_readonly("candidates_found", &mpc_io::ImportReport::candidates_found)
        .def_readonly("recognized_count", &mpc_io::ImportReport::recognized_count)
        .def_readonly("duplicates_removed", &mpc_io::ImportReport::duplicates_removed)
        .def_readonly("rejected_count", &mpc_io::ImportReport::rejected_count)
        .def_readonly("rejected_examples", &mpc_io::ImportReport::rejected_examples)
        .def(
            "format_name",
            [](const mpc_io::ImportReport& r, std::string_view lang) { return r.format_name(language(lang)); },
            py::arg("lang") = "de", "The label of the file's kind in a language.")
        .def(
            "summary", [](const mpc_io::ImportReport& r, std::string_view lang) { return r.summary(language(lang)); },
            py::arg("lang") = "de", "The report as one sentence in a language.")
        .def("__repr__",
             [](const mpc_io::ImportReport& r) { return "<ImportReport " + r.summary(mpc_io::Language::en) + ">"; });

    // Bundles the language given to read_designations with its outcome, so that the `summary`
    // property needs no argument.
    struct Imported {
        std::vector<std::string> designations;
        mpc_io::ImportReport report;
        mpc_io::Language lang;
    };
    // Reading `designations` converts the whole vector into a new Python list each time, so a loop
    // over a long import should keep the list in a variable.
    py::class_<Imported>(m, "Import", "The designations a file gave, and its report.")
        .def_readonly("designations", &Imported::designations, "Recognised designations, distinct, in file order.")
        .def_readonly("report", &Imported::report, "The ImportReport.")
        .def_property_readonly(
            "summary", [](const Imported& i) { return i.report.summary(i.lang); }, "The report's sentence.")
        .def("__repr__", [](const Imported& i) {
            return "<Import of " + i.report.source_name + ": " + std::to_string(i.designations.size()) +
                   " designations>";
        });

    m.def(
        "read_designations",
        [](const std::filesystem::path& path, const std::string& lang, const std::optional<std::string>& read_as,
           bool extended) {
            // Stays at this value when read_as is None; a given name replaces it.
            mpc_io::ReadAs kind = mpc_io::ReadAs::judged;
            if (read_as) {
                const auto named = mpc_io::read_as_from_name(*read_as);
                // Checked before the file is read, so an unknown name gives ValueError even when
                // the path does not exist.
                if (!named) throw py::value_error("read_as must be one of json, xml, obs80, table, text, mpcorb");
                kind = *named;
            }
            // Released until the lambda returns: the path and the options are C++ values, and
            // Imported is built without Python objects. If reading throws, the lock is taken back
            // on the way out, before the translator above sets a Python error.
            py::gil_scoped_release unlocked;
            const mpc_io::ImportOptions options{.rules = rules_for(extended), .progress = {}};
            mpc_io::ImportResult imported = mpc_io::read_designations_with_report(path, kind, options);
            // The list and the report are moved, so a long import is not copied. The language is
            // only stored for the summary and has no effect on what is read.
            return Imported{std::move(imported.designations), std::move(imported.report), language(lang)};
        },
        py::arg("path"), py::arg("lang") = "de", py::arg("read_as") = py::none(), py::arg("extended") = false,
        "read_designations(path, lang='de', read_as=None, extended=False) -> Import\n\n"
        "Reads the designations of a file as the console's --input does: the kind by its name and content,\n"
        "or as read_as says ('json', 'xml', 'obs80', 'table', 'text', 'mpcorb'); .gz, .bz2, .xz and .zst files\n"
        "are decompressed. Raises OSError when the file cannot be read and ValueError when it is malformed.");

    // A Result is a tuple of six strings, so it converts to a row here just as a plain list or
    // tuple of six strings does.
    m.def(
        "write_table",
        [](const std::filesystem::path& path, const std::vector<std::vector<std::string>>& results,
           const std::string& lang) {
            // All rows are checked before the file is opened, so one short row leaves an existing
            // file as it was. The cell callback below relies on this, as it indexes the fields
            // without a check.
            for (const auto& row : results) {
                if (row.size() != 6) throw py::value_error("every result must have six fields");
            }
            py::gil_scoped_release unlocked;
            // The table holds no cells of its own; the callback reads them from `results` by
            // reference, so it must not be used after this call ends.
            const mpc_io::TableSource table{mpc_io::output_columns(language(lang)), results.size(),
                                            [&](std::size_t row, std::size_t column) { return results[row][column]; }};
            // The whole output is rendered in memory before the writer is made, so a rendering
            // error comes before the writer exists. commit() has to stay last, after all bytes are
            // written.
            std::string bytes = mpc_io::render_format(table, mpc_io::result_format_of(path));
            mpc_io::SafeFileWriter file(path);
            file.write(bytes);
            file.commit();
        },
        py::arg("path"), py::arg("results"), py::arg("lang") = "de",
        "write_table(path, results, lang='de')\n\n"
        "Writes Results from convert() as the path's extension says: .json, .csv, .xml, .ods, .xls, or\n"
        "tab-separated text. lang names the column headings; the cells are written as they are, so give\n"
        "the lang the results were converted with. The file is replaced whole or not at all.");
}
