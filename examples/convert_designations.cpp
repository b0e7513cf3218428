// Converts the designations given as arguments (or read one per line from standard input) with the Orvel
// libraries and prints each result as "input → output (status)"; a file named with --file is imported instead.
//
//   convert_designations "2007 TA418" K07Tf8A 67P
//   convert_designations --file observations.obs
#include <iostream>
#include <mpc_io/batch.hpp>
#include <mpc_io/import.hpp>
#include <mpc_packed/convert.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace {

void print(const mpc_packed::ConversionResult& result) {
    std::cout << result.input_text << " → " << result.output_text << " (" << result.status.view() << ")\n";
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--file") {
        // A file's designations, recognised, de-duplicated and converted in one pass, with the import's report.
        try {
            const auto imported = mpc_io::import_designations(
                {.source = std::filesystem::path(args[1]), .gives = mpc_io::ImportGives::conversions});
            for (const auto& result : imported.results)
                print(result);
            std::cerr << imported.report.summary(mpc_io::Language::en) << '\n';
        } catch (const std::exception& error) {
            std::cerr << error.what() << '\n';
            return 1;
        }
        return 0;
    }
    if (!args.empty()) {
        // One designation at a time: the codec never throws, an unknown text is a result with status "error".
        for (const auto& arg : args)
            print(mpc_packed::convert_auto(arg));
        return 0;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(std::cin, line);)
        lines.push_back(line);
    // Many at once: repeats and blank lines dropped, the order of first appearance kept.
    for (const auto& result : mpc_io::convert_designations(lines, {mpc_packed::Mode::auto_}))
        print(result);
    return 0;
}
