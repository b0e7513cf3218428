// Import speed and memory on large generated files: an OBS80 observation file (1 GiB by default), an ADES PSV
// table, an ADES XML document and an ADES JSON document (200 MiB each), each read through
// import_designations.
//
//   build/bin/import_bench [--dir DIR] [--size-mb N] [--keep] [--gzip] [--bytes] [--only KIND]
//
//   --dir DIR      where the files are generated (default: a folder in the system's temporary directory); a file
//                  of the expected size that is already there is reused, since writing 1 GiB takes longer than
//                  reading it
//   --size-mb N    size of the OBS80 file in MiB (default 1024); the PSV file stays at 200 MiB
//   --keep         keep the files afterwards (otherwise they are removed at the end)
//   --gzip         also read the OBS80 file gzip-compressed (written once with gzip -6 beside it), against
//                  `zcat FILE | wc -l`, what decompressing alone costs
//   --bytes        also read three text files of N MiB whose lines are 80 bytes of one kind: the control byte
//                  U+0001 ("control"), "é" ("latin") and "A" ("letter"); control and non-ASCII bytes against
//                  plain letters (NUL bytes would make the file no text, which the import refuses at once)
//   --only KIND    generate and read only one file: obs80, psv, xml, json, control, latin or letter
//
// For each file it prints its size and lines, the time of `wc -l` on it (what reading the bytes alone costs), the
// import time and throughput, the report's summary, and the memory: the peak resident set (VmHWM) and, sampled
// while the import runs, the peak of the file-backed pages (RssFile, mostly the mapped input) apart from the peak
// of the heap (RssAnon). It measures and prints; it asserts nothing.
#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "mpc_io/io.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t MIB = 1024 * 1024;
constexpr std::size_t OBS_LINE_BYTES = 81;  // 80 columns and LF
constexpr std::uint64_t PSV_SIZE_MIB = 200;
constexpr std::uint64_t DOCUMENT_SIZE_MIB = 200;
// Objects the generated files cycle through: far more distinct designations than fit in a cache line table, as
// in a real observation archive.
constexpr std::uint64_t DISTINCT_OBJECTS = 100'000;
constexpr std::uint64_t OBSERVATIONS_PER_TRACKLET = 4;

// ---------------------------------------------------------------------------------------------------------------
// Designations

constexpr std::string_view BASE62 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::string_view HALF_MONTHS = "ABCDEFGHJKLMNOPQRSTUVWXY";
constexpr std::string_view SECOND_LETTERS = "ABCDEFGHJKLMNOPQRSTUVWXYZ";

// The packed form of a permanent number from 1 to 15396335, five characters.
std::string packed_number(std::uint64_t number) {
    std::string text(5, '0');
    if (number < 100'000) {
        for (int i = 4; i >= 0; --i, number /= 10)
            text[static_cast<std::size_t>(i)] = static_cast<char>('0' + number % 10);
    } else if (number < 620'000) {
        text[0] = BASE62[number / 10'000];
        number %= 10'000;
        for (int i = 4; i >= 1; --i, number /= 10)
            text[static_cast<std::size_t>(i)] = static_cast<char>('0' + number % 10);
    } else {
        number -= 620'000;
        text[0] = '~';
        for (int i = 4; i >= 1; --i, number /= 62)
            text[static_cast<std::size_t>(i)] = BASE62[number % 62];
    }
    return text;
}

// A packed provisional designation, seven characters, for object `k`: years 1990 to 2029, every half-month,
// cycles 0 to 99.
std::string packed_provisional(std::uint64_t k) {
    const std::uint64_t year = 1990 + k % 40;
    k /= 40;
    const char half_month = HALF_MONTHS[k % HALF_MONTHS.size()];
    k /= HALF_MONTHS.size();
    const char second = SECOND_LETTERS[k % SECOND_LETTERS.size()];
    k /= SECOND_LETTERS.size();
    const std::uint64_t cycle = k % 100;
    std::string text;
    text += year < 2000 ? 'J' : 'K';
    text += static_cast<char>('0' + year / 10 % 10);
    text += static_cast<char>('0' + year % 10);
    text += half_month;
    text += static_cast<char>('0' + cycle / 10);
    text += static_cast<char>('0' + cycle % 10);
    text += second;
    return text;
}

// What stands in the designation columns of object `k`: mostly numbered objects, many provisional ones, and a few
// that no converter accepts (the half-month letter "I" does not exist, "00000" is no number).
struct Object {
    std::string number;       // columns 1 to 5, or empty
    std::string provisional;  // columns 6 to 12, or empty
    // ADES cells for the same object: unpacked permID, provID, or a tracklet id only.
    std::string perm_id;
    std::string prov_id;
    std::string trk_sub;
};

std::string unpacked_provisional(std::uint64_t k) {
    const std::uint64_t year = 1990 + k % 40;
    k /= 40;
    const char half_month = HALF_MONTHS[k % HALF_MONTHS.size()];
    k /= HALF_MONTHS.size();
    const char second = SECOND_LETTERS[k % SECOND_LETTERS.size()];
    k /= SECOND_LETTERS.size();
    const std::uint64_t cycle = k % 100;
    std::string text = std::to_string(year) + ' ' + half_month + second;
    if (cycle != 0) text += std::to_string(cycle);
    return text;
}

Object object_for(std::uint64_t k) {
    Object object;
    switch (k % 20) {
        case 0:  // no valid designation: a tracklet id or an impossible half-month
            if (k % 40 == 0) {
                object.provisional = "K07I" + std::to_string(10 + k % 90) + "A";
                object.prov_id = "2007 IA" + std::to_string(10 + k % 90);
            } else {
                object.number = "00000";
                object.trk_sub = "T" + std::to_string(1'000'000 + k % 9'000'000);
            }
            break;
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7: {
            const std::uint64_t key = k / 20 * 7 + (k % 20 - 1);
            object.provisional = packed_provisional(key);
            object.prov_id = unpacked_provisional(key);
            break;
        }
        default: {
            // Numbers spread over the five-digit, block-letter and tilde ranges.
            const std::uint64_t number = 1 + (k * 2'654'435'761ULL) % 1'500'000;
            object.number = packed_number(number);
            object.perm_id = std::to_string(number);
            break;
        }
    }
    return object;
}

// ---------------------------------------------------------------------------------------------------------------
// Generating the files

// Writes `value` right-aligned in `width` digits with leading zeros.
void put_digits(std::string& line, std::size_t column, std::size_t width, std::uint64_t value) {
    for (std::size_t i = width; i-- > 0; value /= 10)
        line[column - 1 + i] = static_cast<char>('0' + value % 10);
}

void put_text(std::string& line, std::size_t column, std::string_view text) {
    std::copy(text.begin(), text.end(), line.begin() + static_cast<std::ptrdiff_t>(column - 1));
}

// One 80-column optical observation, built column by column as the MPC lays it out.
std::string obs80_line(const Object& object, std::uint64_t observation) {
    std::string line(80, ' ');
    put_text(line, 1, object.number);              // columns 1-5: packed number
    put_text(line, 6, object.provisional);         // columns 6-12: packed provisional designation
    if (observation % 997 == 0) line[12] = '*';    // column 13: discovery asterisk, now and then
    line[14] = observation % 50 == 0 ? 'B' : 'C';  // column 15: note 2, CCD or photographic
    // Columns 16-32: date of observation, YYYY MM DD.dddddd.
    put_digits(line, 16, 4, 2000 + observation % 25);
    put_digits(line, 21, 2, 1 + observation % 12);
    put_digits(line, 24, 2, 1 + observation % 28);
    line[25] = '.';
    put_digits(line, 27, 6, (observation * 7919) % 1'000'000);
    // Columns 33-44: right ascension HH MM SS.sss; columns 45-56: declination sDD MM SS.ss.
    put_digits(line, 33, 2, observation % 24);
    put_digits(line, 36, 2, observation % 60);
    put_digits(line, 39, 2, (observation / 7) % 60);
    line[40] = '.';
    put_digits(line, 42, 3, observation % 1000);
    line[44] = observation % 2 == 0 ? '+' : '-';
    put_digits(line, 46, 2, observation % 90);
    put_digits(line, 49, 2, (observation / 3) % 60);
    put_digits(line, 52, 2, (observation / 11) % 60);
    line[53] = '.';
    put_digits(line, 55, 2, observation % 100);
    // Columns 66-70: magnitude, 71: band; 78-80: observatory code.
    put_digits(line, 66, 2, 15 + observation % 8);
    line[67] = '.';
    put_digits(line, 69, 1, observation % 10);
    line[70] = 'V';
    put_text(line, 78, observation % 3 == 0 ? "G96" : (observation % 3 == 1 ? "F51" : "568"));
    return line;
}

// Files are written through a large buffer: the generator should not dominate the run.
class BufferedFile {
public:
    explicit BufferedFile(const fs::path& path) : out_(path, std::ios::binary | std::ios::trunc) {
        if (!out_) throw std::runtime_error("cannot write " + path.string());
        buffer_.reserve(CAPACITY);
    }
    ~BufferedFile() { flush(); }
    void append(std::string_view text) {
        buffer_ += text;
        if (buffer_.size() >= CAPACITY - 1024) flush();
    }
    void flush() {
        out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
    }

private:
    static constexpr std::size_t CAPACITY = 8 * MIB;
    std::ofstream out_;
    std::string buffer_;
};

struct Generated {
    fs::path path;
    std::uint64_t bytes = 0;
    std::uint64_t lines = 0;
    bool reused = false;
};

Generated generate_obs80(const fs::path& dir, std::uint64_t size_mib) {
    Generated file;
    file.path = dir / ("orvel_bench_" + std::to_string(size_mib) + "mib.obs");
    file.lines = size_mib * MIB / OBS_LINE_BYTES;
    file.bytes = file.lines * OBS_LINE_BYTES;
    std::error_code error;
    if (fs::file_size(file.path, error) == file.bytes && !error) {
        file.reused = true;
        return file;
    }
    BufferedFile out(file.path);
    for (std::uint64_t i = 0; i < file.lines; ++i) {
        const auto object = object_for((i / OBSERVATIONS_PER_TRACKLET) % DISTINCT_OBJECTS);
        out.append(obs80_line(object, i));
        out.append("\n");
    }
    return file;
}

// Lines of 80 bytes of `unit` repeated, each ending in LF: text whose every byte is of one kind.
Generated generate_filled(const fs::path& dir, std::uint64_t size_mib, std::string_view kind, std::string_view unit) {
    Generated file;
    file.path = dir / ("orvel_bench_" + std::string(kind) + "_" + std::to_string(size_mib) + "mib.txt");
    std::string line;
    while (line.size() + unit.size() <= 80)
        line += unit;
    line += '\n';
    file.lines = size_mib * MIB / line.size();
    file.bytes = file.lines * line.size();
    std::error_code error;
    if (fs::file_size(file.path, error) == file.bytes && !error) {
        file.reused = true;
        return file;
    }
    BufferedFile out(file.path);
    for (std::uint64_t i = 0; i < file.lines; ++i)
        out.append(line);
    return file;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 3> FILLED_KINDS = {{
    {"control", "\x01"},
    {"latin", "\xC3\xA9"},
    {"letter", "A"},
}};

// A padded cell of an ADES PSV row.
std::string pad(std::string_view text, std::size_t width) {
    std::string cell(text);
    cell.resize(std::max(width, text.size()), ' ');
    return cell;
}

constexpr std::string_view PSV_PREAMBLE =
    "# version=2017\n"
    "# observatory\n"
    "! mpcCode 568\n"
    "# submitter\n"
    "! name J. Doe\n"
    "permID |provID     |trkSub    |mode|stn |obsTime                 |ra         |dec        |astCat|mag  |band\n";

std::string psv_row(const Object& object, std::uint64_t observation) {
    std::string row;
    row.reserve(110);
    row += pad(object.perm_id, 7) + '|';
    row += pad(object.prov_id, 11) + '|';
    row += pad(object.trk_sub, 10) + '|';
    row += " CCD|";
    row += observation % 3 == 0 ? "G96 |" : "F51 |";
    std::string time = "2023-01-15T12:00:00.000Z";
    put_digits(time, 9, 2, 1 + observation % 28);
    put_digits(time, 12, 2, observation % 24);
    put_digits(time, 15, 2, observation % 60);
    put_digits(time, 21, 3, observation % 1000);
    row += time + '|';
    std::string angle = "123.456789 ";
    put_digits(angle, 1, 3, observation % 360);
    put_digits(angle, 5, 6, (observation * 7919) % 1'000'000);
    row += angle + '|';
    std::string dec = "+12.345678 ";
    dec[0] = observation % 2 == 0 ? '+' : '-';
    put_digits(dec, 2, 2, observation % 90);
    put_digits(dec, 5, 6, (observation * 104'729) % 1'000'000);
    row += dec + '|';
    row += " Gaia2|";
    std::string mag = "18.5 ";
    put_digits(mag, 1, 2, 15 + observation % 8);
    put_digits(mag, 4, 1, observation % 10);
    row += mag + '|';
    row += "   G\n";
    return row;
}

Generated generate_psv(const fs::path& dir) {
    Generated file;
    file.path = dir / ("orvel_bench_" + std::to_string(PSV_SIZE_MIB) + "mib.psv");
    const std::size_t row_bytes = psv_row(object_for(1), 0).size();  // every row has the same width
    const std::uint64_t rows = (PSV_SIZE_MIB * MIB - PSV_PREAMBLE.size()) / row_bytes;
    file.lines = rows + 6;  // five comment lines and the header
    file.bytes = PSV_PREAMBLE.size() + rows * row_bytes;
    std::error_code error;
    if (fs::file_size(file.path, error) == file.bytes && !error) {
        file.reused = true;
        return file;
    }
    BufferedFile out(file.path);
    out.append(PSV_PREAMBLE);
    for (std::uint64_t i = 0; i < rows; ++i)
        out.append(psv_row(object_for((i / OBSERVATIONS_PER_TRACKLET) % DISTINCT_OBJECTS), i));
    return file;
}

// The values of observation `observation` in an ADES document: time, right ascension, declination, magnitude.
struct ObservationValues {
    std::string time = "2023-01-15T12:00:00.000Z";
    std::string ra = "123.456789";
    std::string dec = "+12.345678";
    std::string mag = "18.5";
    std::string_view station;
};

ObservationValues observation_values(std::uint64_t observation) {
    ObservationValues values;
    put_digits(values.time, 9, 2, 1 + observation % 28);
    put_digits(values.time, 12, 2, observation % 24);
    put_digits(values.time, 15, 2, observation % 60);
    put_digits(values.time, 21, 3, observation % 1000);
    put_digits(values.ra, 1, 3, observation % 360);
    put_digits(values.ra, 5, 6, (observation * 7919) % 1'000'000);
    values.dec[0] = observation % 2 == 0 ? '+' : '-';
    put_digits(values.dec, 2, 2, observation % 90);
    put_digits(values.dec, 5, 6, (observation * 104'729) % 1'000'000);
    put_digits(values.mag, 1, 2, 15 + observation % 8);
    put_digits(values.mag, 4, 1, observation % 10);
    values.station = observation % 3 == 0 ? "G96" : "F51";
    return values;
}

// The identifying element of an object in an ADES document: permID, provID or trkSub, as its kind has.
std::pair<std::string_view, std::string_view> ades_id(const Object& object) {
    if (!object.perm_id.empty()) return {"permID", object.perm_id};
    if (!object.prov_id.empty()) return {"provID", object.prov_id};
    return {"trkSub", object.trk_sub};
}

// A generated ADES document of about DOCUMENT_SIZE_MIB: a head, observations until the size is reached, a tail.
template <typename Observation>
Generated generate_document(const fs::path& dir, std::string_view extension, std::string_view head,
                            std::string_view tail, Observation&& observation_text) {
    Generated file;
    file.path = dir / ("orvel_bench_" + std::to_string(DOCUMENT_SIZE_MIB) + "mib." + std::string(extension));
    // Written anew each time: a few seconds, against the risk of reading an older generator's file.
    auto out = std::make_unique<BufferedFile>(file.path);
    std::uint64_t bytes = head.size();
    out->append(head);
    for (std::uint64_t i = 0; bytes + tail.size() < DOCUMENT_SIZE_MIB * MIB; ++i) {
        const std::string text =
            observation_text(object_for((i / OBSERVATIONS_PER_TRACKLET) % DISTINCT_OBJECTS), i, i == 0);
        bytes += text.size();
        file.lines += static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
        out->append(text);
    }
    out->append(tail);
    file.bytes = bytes + tail.size();
    file.lines += static_cast<std::uint64_t>(std::count(head.begin(), head.end(), '\n') +
                                             std::count(tail.begin(), tail.end(), '\n'));
    return file;
}

Generated generate_xml(const fs::path& dir) {
    constexpr std::string_view HEAD =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<ades version=\"2017\">\n"
        "  <obsBlock>\n"
        "    <obsContext>\n"
        "      <observatory><mpcCode>568</mpcCode></observatory>\n"
        "      <submitter><name>J. Doe</name></submitter>\n"
        "    </obsContext>\n"
        "    <obsData>\n";
    constexpr std::string_view TAIL = "    </obsData>\n  </obsBlock>\n</ades>\n";
    return generate_document(dir, "xml", HEAD, TAIL, [](const Object& object, std::uint64_t i, bool) {
        const auto values = observation_values(i);
        const auto [id, value] = ades_id(object);
        std::string text = "      <optical>\n        <";
        text.append(id).append(">").append(value).append("</").append(id).append(">\n");
        text.append("        <mode>CCD</mode>\n        <stn>").append(values.station).append("</stn>\n");
        text.append("        <obsTime>").append(values.time).append("</obsTime>\n");
        text.append("        <ra>").append(values.ra).append("</ra>\n");
        text.append("        <dec>").append(values.dec).append("</dec>\n");
        text.append("        <astCat>Gaia2</astCat>\n");
        text.append("        <mag>").append(values.mag).append("</mag>\n");
        text.append("        <band>G</band>\n      </optical>\n");
        return text;
    });
}

Generated generate_json(const fs::path& dir) {
    constexpr std::string_view HEAD =
        "{\n"
        "  \"ades\": {\n"
        "    \"@version\": \"2022\",\n"
        "    \"obsBlock\": {\n"
        "      \"obsContext\": {\"observatory\": {\"mpcCode\": \"568\"}, \"submitter\": {\"name\": \"J. Doe\"}},\n"
        "      \"obsData\": {\n"
        "        \"optical\": [\n";
    constexpr std::string_view TAIL = "\n        ]\n      }\n    }\n  }\n}\n";
    return generate_document(dir, "json", HEAD, TAIL, [](const Object& object, std::uint64_t i, bool first) {
        const auto values = observation_values(i);
        const auto [id, value] = ades_id(object);
        // Numbers as numbers, as ADES JSON writers give them: no "+", no leading zeros.
        const auto number = [](std::string_view text) {
            std::string digits(text.starts_with('+') ? text.substr(1) : text);
            const std::size_t sign = digits.starts_with('-') ? 1 : 0;
            while (digits.size() > sign + 1 && digits[sign] == '0' && digits[sign + 1] != '.')
                digits.erase(sign, 1);
            return digits;
        };
        std::string text = first ? "          {\"" : ",\n          {\"";
        text.append(id).append("\": \"").append(value).append("\", \"mode\": \"CCD\", \"stn\": \"");
        text.append(values.station).append("\", \"obsTime\": \"").append(values.time);
        text.append("\", \"ra\": ").append(number(values.ra)).append(", \"dec\": ").append(number(values.dec));
        text.append(", \"mag\": ").append(number(values.mag)).append(", \"band\": \"G\"}");
        return text;
    });
}

// ---------------------------------------------------------------------------------------------------------------
// Measuring

// A "Name:   1234 kB" field of /proc/self/status, in kB.
std::optional<std::uint64_t> status_kib(std::string_view name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ':') continue;
        const auto digits = line.find_first_of("0123456789");
        if (digits == std::string::npos) return std::nullopt;
        std::uint64_t value = 0;
        std::from_chars(line.data() + digits, line.data() + line.size(), value);
        return value;
    }
    return std::nullopt;
}

std::string mib_text(std::optional<std::uint64_t> kib) {
    if (!kib) return "n/a";
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << static_cast<double>(*kib) / 1024.0 << " MiB";
    return text.str();
}

// Resets the peak resident set, so that VmHWM tells the import's peak and not the generator's (Linux 4.0 on).
bool reset_peak_resident_set() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// Samples the file-backed and the anonymous resident pages while it lives; the status fields hold only current
// values, and the mapping of the input is gone once the import returns.
class ResidentSampler {
public:
    ResidentSampler() : thread_([this] { run(); }) {}
    ResidentSampler(const ResidentSampler&) = delete;
    ResidentSampler& operator=(const ResidentSampler&) = delete;
    ~ResidentSampler() { stop(); }
    void stop() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
    }
    [[nodiscard]] std::uint64_t peak_file_kib() const { return peak_file_; }
    [[nodiscard]] std::uint64_t peak_anon_kib() const { return peak_anon_; }

private:
    void run() {
        while (!done_) {
            peak_file_ = std::max(peak_file_.load(), status_kib("RssFile").value_or(0));
            peak_anon_ = std::max(peak_anon_.load(), status_kib("RssAnon").value_or(0));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::atomic<bool> done_{false};
    std::atomic<std::uint64_t> peak_file_{0};
    std::atomic<std::uint64_t> peak_anon_{0};
    std::thread thread_;
};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string shell_quote(const fs::path& path) {
    std::string quoted = "'";
    for (const char c : path.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs `wc -l` on the file (or `zcat FILE | wc -l` for a compressed one): the time it takes and the count.
std::pair<double, std::string> time_wc(const fs::path& path) {
    const std::string command =
        path.extension() == ".gz" ? "zcat " + shell_quote(path) + " | wc -l" : "wc -l " + shell_quote(path);
    const auto start = Clock::now();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {0.0, "n/a"};
    std::string output;
    std::array<char, 256> chunk{};
    while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), pipe) != nullptr)
        output += chunk.data();
    ::pclose(pipe);
    const double seconds = seconds_since(start);
    return {seconds, output.substr(0, output.find(' '))};
}

void measure(const Generated& file) {
    const double mib = static_cast<double>(file.bytes) / static_cast<double>(MIB);
    std::cout << "\nfile:           " << file.path.string() << (file.reused ? "  (reused)" : "") << '\n'
              << "size:           " << std::fixed << std::setprecision(1) << mib << " MiB (" << file.bytes
              << " bytes)\n"
              << "lines:          " << file.lines << '\n';

    const auto [wc_seconds, wc_count] = time_wc(file.path);
    std::cout << (file.path.extension() == ".gz" ? "zcat | wc -l:   " : "wc -l:          ") << std::setprecision(3)
              << wc_seconds << " s, " << std::setprecision(0) << mib / wc_seconds << " MiB/s (counted " << wc_count
              << ")\n";

    const auto hwm_before = status_kib("VmHWM");
    const bool reset = reset_peak_resident_set();
    const auto hwm_after_reset = status_kib("VmHWM");
    ResidentSampler sampler;
    const auto start = Clock::now();
    const auto result = mpc_io::import_designations({.source = file.path});
    const double seconds = seconds_since(start);
    sampler.stop();
    const auto hwm_after = status_kib("VmHWM");

    std::cout << "import:         " << std::setprecision(3) << seconds << " s, " << std::setprecision(0)
              << mib / seconds << " MiB/s, " << std::setprecision(2) << seconds / wc_seconds << " x the reference\n"
              << "report:         " << result.report.summary(mpc_io::Language::en) << '\n'
              << "VmHWM before:   " << mib_text(hwm_before)
              << (reset ? ", reset to " + mib_text(hwm_after_reset) : std::string(", could not be reset")) << '\n'
              << "VmHWM after:    " << mib_text(hwm_after) << '\n'
              << "peak RssFile:   " << mib_text(sampler.peak_file_kib())
              << " (file-backed pages: the mapped input and the program)\n"
              << "peak RssAnon:   " << mib_text(sampler.peak_anon_kib()) << " (heap: designations, tables)\n"
              << "designations:   " << result.designations.size() << '\n';
}

struct Options {
    fs::path dir = fs::temp_directory_path() / "orvel_import_bench";
    std::uint64_t size_mib = 1024;
    bool keep = false;
    bool gzip = false;
    bool bytes = false;
    std::string only;  // one kind of file, or every kind
};

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--keep") {
            options.keep = true;
        } else if (arg == "--gzip") {
            options.gzip = true;
        } else if (arg == "--bytes") {
            options.bytes = true;
        } else if (arg == "--only" && i + 1 < argc) {
            options.only = argv[++i];
            const bool filled =
                std::ranges::any_of(FILLED_KINDS, [&](const auto& k) { return k.first == options.only; });
            if (options.only != "obs80" && options.only != "psv" && options.only != "xml" && options.only != "json" &&
                !filled)
                return std::nullopt;
        } else if (arg == "--dir" && i + 1 < argc) {
            options.dir = argv[++i];
        } else if (arg == "--size-mb" && i + 1 < argc) {
            const std::string_view value = argv[++i];
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), options.size_mib);
            if (error != std::errc{} || end != value.data() + value.size() || options.size_mib == 0)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) {
        std::cerr << "usage: import_bench [--dir DIR] [--size-mb N] [--keep] [--gzip] [--bytes] "
                     "[--only obs80|psv|xml|json|control|latin|letter]\n";
        return 2;
    }
    try {
        const bool created_dir = fs::create_directories(options->dir);
        std::cout << "generating in " << options->dir.string() << " (" << DISTINCT_OBJECTS
                  << " objects in tracklets of " << OBSERVATIONS_PER_TRACKLET << ")\n";
        const auto wanted = [&](std::string_view kind) { return options->only.empty() || options->only == kind; };
        std::vector<Generated> files;
        const auto generate = [&](std::string_view kind, auto&& make) {
            if (!wanted(kind)) return;
            const auto start = Clock::now();
            files.push_back(make());
            std::cout << kind << ": " << files.back().lines << " lines, "
                      << (files.back().reused ? "reused" : "written in " + std::to_string(seconds_since(start)) + " s")
                      << '\n';
        };
        generate("obs80", [&] { return generate_obs80(options->dir, options->size_mib); });
        generate("psv", [&] { return generate_psv(options->dir); });
        generate("xml", [&] { return generate_xml(options->dir); });
        generate("json", [&] { return generate_json(options->dir); });
        for (const auto& [kind, unit] : FILLED_KINDS) {
            if (options->bytes || options->only == kind)
                generate(kind, [&] { return generate_filled(options->dir, options->size_mib, kind, unit); });
        }
        for (const Generated& file : files)
            measure(file);

        std::optional<Generated> gz;
        if (options->gzip && wanted("obs80")) {
            // The sizes stay those of the uncompressed text, so that MiB/s compare with the plain file's.
            gz = files.front();
            gz->path += ".gz";
            gz->reused = fs::exists(gz->path);
            if (!gz->reused &&
                std::system(
                    ("gzip -6 -c " + shell_quote(files.front().path) + " > " + shell_quote(gz->path)).c_str()) != 0)
                throw std::runtime_error("gzip failed");
            std::cout << "\ncompressed:     " << fs::file_size(gz->path) / MIB << " MiB of gzip\n";
            measure(*gz);
            files.push_back(*gz);
        }

        if (!options->keep) {
            for (const Generated& file : files)
                fs::remove(file.path);
            std::error_code not_empty;
            if (created_dir) fs::remove(options->dir, not_empty);
        }
    } catch (const std::exception& error) {
        std::cerr << "import_bench: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
