// vantrel-skin: draws the skin into the build tree, or a contact sheet of a drawn skin.
//   vantrel-skin --table T --icons D --data D --out SKIN [--hicolor D] [--stamp FILE]
//   vantrel-skin --sheet PNG --table T --out SKIN
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "skin/contact_sheet.h"
#include "skin/generate.h"
#include "skin/picture_table.h"

namespace {

// Exit code 2 marks a bad command line. main returns 1 instead when reading the table, writing the
// sheet or generating fails.
int Usage() {
    std::fprintf(stderr,
                 "usage: vantrel-skin --table FILE --icons DIR --data DIR --out SKIN_DIR [--hicolor DIR] [--stamp FILE]\n"
                 "       vantrel-skin --sheet PNG --table FILE --out SKIN_DIR\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> args;
    // Every argument must be a "--key value" pair; a bare word, or a key with nothing after it,
    // ends in the usage text. A repeated key keeps its last value, so "--out a --out b" writes to
    // b.
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        if (key.rfind("--", 0) != 0 || i + 1 >= argc) return Usage();
        args[key.substr(2)] = argv[++i];
    }
    if (!args.count("table") || !args.count("out")) return Usage();
    std::string error;
    // With --sheet, only the table and the output folder are needed; --icons and --data are
    // required only on the drawing path.
    if (args.count("sheet")) {
        std::vector<vantrel::skin::PictureEntry> table;
        if (!vantrel::skin::ReadPictureTable(args["table"], &table, &error) ||
            !vantrel::skin::WriteContactSheet(table, args["out"], args["sheet"], &error)) {
            std::fprintf(stderr, "vantrel-skin: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (!args.count("icons") || !args.count("data")) return Usage();
    const auto start = std::chrono::steady_clock::now();
    // args["hicolor"] inserts an empty string when the option is absent, so the request then
    // carries an empty hicolor folder.
    vantrel::skin::GenerateRequest request{args["table"], args["icons"], args["data"], args["out"], args["hicolor"]};
    vantrel::skin::GenerateReport report;
    const bool ok = vantrel::skin::GenerateSkin(request, &report, &error);
    // Warnings are printed before the result is checked, so they show even when generation fails.
    for (const std::string& w : report.warnings) std::fprintf(stderr, "vantrel-skin: warning: %s\n", w.c_str());
    if (!ok) {
        std::fprintf(stderr, "vantrel-skin: %s\n", error.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Bytes are shown in whole kilobytes, rounded: 1600 bytes is 1.5625 KB and prints as 2 KB.
    std::printf("vantrel-skin: %d files, %.0f KB, %.2f s\n", report.pictures, report.bytes / 1024.0, seconds);
    // The stamp is written only after a successful run, holding the same file count as the summary
    // line.
    if (args.count("stamp")) std::ofstream(args["stamp"]) << report.pictures << " files\n";
    return 0;
}
