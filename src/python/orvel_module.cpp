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
#include <vector>

#include "mpc_io/input.hpp"
#include "mpc_io/io.hpp"
#include "mpc_packed/codec.hpp"

namespace py = pybind11;

namespace {

// One converted value and the language its texts are shown in.
struct Result {
    mpc_io::ConversionResult result;
    std::string lang;

    [[nodiscard]] std::string cell(std::size_t column) const { return mpc_io::cell_text(result, column, lang); }
};

mpc_io::Converter converter_for(const std::string& mode) {
    if (mode != "auto" && mode != "pack" && mode != "unpack")
        throw py::value_error("mode must be 'auto', 'pack' or 'unpack', not '" + mode + "'");
    return mpc_io::converter_for_mode(mode);
}

void require_default_rules(bool extended) {
    if (extended) {
        PyErr_SetString(PyExc_NotImplementedError, "the extended rules are not available in this build of orvel");
        throw py::error_already_set();
    }
}

// The language code as the rest of Orvel reads it: "en" English, anything else German.
std::string language(const std::string& lang) {
    return mpc_io::is_english(lang) ? "en" : "de";
}

mpc_io::ConversionResult convert_one(const std::string& text, mpc_io::Converter convert) {
    return convert(mpc_io::normalize_designation_text(text));
}

// The converted text, or ValueError with the reasons.
std::string convert_or_raise(const std::string& text, const std::string& mode) {
    const mpc_io::Converter convert = converter_for(mode);
    mpc_io::ConversionResult result;
    {
        py::gil_scoped_release unlocked;
        result = convert_one(text, convert);
    }
    if (!result.ok()) throw py::value_error(mpc_io::cell_text(result, 5, "en"));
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

    py::register_exception_translator([](std::exception_ptr error) {
        try {
            if (error) std::rethrow_exception(error);
        } catch (const std::filesystem::filesystem_error& e) {
            // OSError(errno, text, filename) becomes FileNotFoundError, PermissionError, ... by the number.
            const py::object os_error = py::reinterpret_borrow<py::object>(PyExc_OSError)(
                e.code().value(), e.code().message(), e.path1().string());
            PyErr_SetObject(PyExc_OSError, os_error.ptr());
        } catch (const mpc_io::ImportError& e) {
            PyErr_SetString(PyExc_ValueError, e.message("en").c_str());
        }
    });

    py::class_<Result>(m, "Result",
                       "One converted value: the six fields of a result row, in the language convert() was given.")
        .def_property_readonly(
            "input", [](const Result& r) { return r.cell(0); }, "The value in its normal form.")
        .def_property_readonly(
            "status", [](const Result& r) { return r.cell(1); }, "'ok', 'ambiguous' or 'error'.")
        .def_property_readonly(
            "direction", [](const Result& r) { return r.cell(2); }, "'pack' or 'unpack'; empty on an error.")
        .def_property_readonly(
            "object_type", [](const Result& r) { return r.cell(3); }, "The kind of object, in the language.")
        .def_property_readonly(
            "output", [](const Result& r) { return r.cell(4); }, "The other form; empty on an error.")
        .def_property_readonly(
            "note", [](const Result& r) { return r.cell(5); }, "The note, or the reasons of an error.")
        .def_property_readonly(
            "ok", [](const Result& r) { return r.result.ok(); }, "True for status 'ok' and 'ambiguous'.")
        .def(
            "as_dict",
            [](const Result& r) {
                py::dict row;
                const auto& columns = mpc_io::output_columns(r.lang);
                for (std::size_t i = 0; i < columns.size(); ++i)
                    row[py::str(std::string(columns[i]))] = r.cell(i);
                return row;
            },
            "The row as a dict keyed by the column names of the language.")
        .def("__repr__",
             [](const Result& r) {
                 return "Result(input=" + py::repr(py::str(r.cell(0))).cast<std::string>() +
                        ", status=" + py::repr(py::str(r.cell(1))).cast<std::string>() +
                        ", output=" + py::repr(py::str(r.cell(4))).cast<std::string>() + ")";
             })
        .def("__eq__", [](const Result& a, const Result& b) { return a.result == b.result && a.lang == b.lang; });

    m.def(
        "convert",
        [](const std::vector<std::string>& values, const std::string& mode, bool extended, const std::string& lang) {
            require_default_rules(extended);
            const mpc_io::Converter convert = converter_for(mode);
            const std::string code = language(lang);
            std::vector<Result> results(values.size());
            {
                py::gil_scoped_release unlocked;
                for (std::size_t i = 0; i < values.size(); ++i)
                    results[i] = Result{convert_one(values[i], convert), code};
            }
            return results;
        },
        py::arg("values"), py::arg("mode") = "auto", py::arg("extended") = false, py::arg("lang") = "de",
        "convert(values, mode='auto', extended=False, lang='de') -> list[Result]\n\n"
        "Converts each value (white space trimmed and collapsed) in the mode 'auto', 'pack' or 'unpack' and\n"
        "gives one Result per value, in order, repeats included. Values that do not convert are Results with\n"
        "status 'error'; nothing is raised for them. lang='en' gives English texts.");

    m.def(
        "pack", [](const std::string& text) { return convert_or_raise(text, "pack"); }, py::arg("text"),
        "pack(text) -> str\n\nThe packed form of a designation ('2007 TA418' gives 'K07Tf8A'); a packed one\n"
        "comes back unchanged. Raises ValueError with the reasons when the text is no designation.");
    m.def(
        "unpack", [](const std::string& text) { return convert_or_raise(text, "unpack"); }, py::arg("text"),
        "unpack(text) -> str\n\nThe unpacked form of a designation ('K07Tf8A' gives '2007 TA418'); an unpacked\n"
        "one comes back unchanged. Raises ValueError with the reasons when the text is no designation.");

    py::class_<mpc_io::ImportReport>(m, "ImportReport", "What an import found.")
        .def_readonly("source_name", &mpc_io::ImportReport::source_name)
        .def_readonly("format_key", &mpc_io::ImportReport::format_key)
        .def_readonly("rows_read", &mpc_io::ImportReport::rows_read)
        .def_readonly("candidates_found", &mpc_io::ImportReport::candidates_found)
        .def_readonly("recognized_count", &mpc_io::ImportReport::recognized_count)
        .def_readonly("duplicates_removed", &mpc_io::ImportReport::duplicates_removed)
        .def_readonly("rejected_count", &mpc_io::ImportReport::rejected_count)
        .def_readonly("rejected_examples", &mpc_io::ImportReport::rejected_examples)
        .def("format_name", &mpc_io::ImportReport::format_name, py::arg("lang") = "de",
             "The label of the file's kind in a language.")
        .def("summary", &mpc_io::ImportReport::summary, py::arg("lang") = "de",
             "The report as one sentence in a language.")
        .def("__repr__", [](const mpc_io::ImportReport& r) { return "<ImportReport " + r.summary("en") + ">"; });

    struct Imported {
        std::vector<std::string> designations;
        mpc_io::ImportReport report;
        std::string lang;
    };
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
        [](const std::filesystem::path& path, const std::string& lang, const std::optional<std::string>& read_as) {
            mpc_io::ReadAs kind = mpc_io::ReadAs::judged;
            if (read_as) {
                const auto named = mpc_io::read_as_from_name(*read_as);
                if (!named) throw py::value_error("read_as must be one of json, xml, obs80, table, text, mpcorb");
                kind = *named;
            }
            py::gil_scoped_release unlocked;
            mpc_io::ImportResult imported = mpc_io::read_designations_with_report(path, kind);
            return Imported{std::move(imported.designations), std::move(imported.report), language(lang)};
        },
        py::arg("path"), py::arg("lang") = "de", py::arg("read_as") = py::none(),
        "read_designations(path, lang='de', read_as=None) -> Import\n\n"
        "Reads the designations of a file as the console's --input does: the kind by its name and content,\n"
        "or as read_as says ('json', 'xml', 'obs80', 'table', 'text', 'mpcorb'); .gz, .bz2, .xz and .zst files\n"
        "are decompressed. Raises OSError when the file cannot be read and ValueError when it is malformed.");

    m.def(
        "write_table",
        [](const std::filesystem::path& path, const std::vector<Result>& results, const std::string& lang) {
            std::vector<mpc_io::ConversionResult> plain;
            plain.reserve(results.size());
            for (const Result& r : results)
                plain.push_back(r.result);
            py::gil_scoped_release unlocked;
            mpc_io::write_table(path, plain, language(lang));
        },
        py::arg("path"), py::arg("results"), py::arg("lang") = "de",
        "write_table(path, results, lang='de')\n\n"
        "Writes Results from convert() as the path's extension says: .json, .csv, .xml, .ods, .xls, or\n"
        "tab-separated text. The file is replaced whole or not at all.");
}
