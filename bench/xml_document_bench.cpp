// Indexing a 1 MB document with XmlDocument, against pugixml parsing the same bytes.
#include "app/core/text_encoding.h"
#include "app/device/xml_document.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A description-file-like document: nested layouts of keys with several attributes each.
const std::string& Document() {
    // Built once, on the first call, by a lambda in a static initializer. Layouts of 100 keys are
    // appended until the text reaches 1,000,000 bytes, so it ends somewhat over that size.
    static const std::string doc = [] {
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<device.info name=\"Bench\">\r\n";
        int layout = 0;
        while (s.size() < 1000 * 1000) {
            s += "<layout id=\"" + std::to_string(layout++) + "\" width=\"1200\" height=\"400\">\r\n";
            for (int k = 0; k < 100; ++k) {
                // Each key carries seven attributes, an &amp; entity and escaped non-ASCII bytes,
                // with CRLF line ends, so entity, multi-byte and line-end handling are all
                // exercised.
                s += "  <key code=\"0x" + std::to_string(4 + k) + "\" name=\"Key &amp; " + std::to_string(k) +
                     "\" desc=\"Tecla n\xC3\xBAmero " + std::to_string(k) + "\" key_index=\"" + std::to_string(k) +
                     "\" light_index=\"" + std::to_string(k) + "\" row_col=\"" + std::to_string(k / 20) + "," +
                     std::to_string(k % 20) + "\" rect=\"10,20,50,50\"/>\r\n";
            }
            s += "  <!-- end of layout -->\r\n</layout>\r\n";
        }
        s += "</device.info>\r\n";
        return s;
    }();
    return doc;
}

void BM_XmlDocumentSetText(benchmark::State& state) {
    // Converted once, outside the loop, so only the indexing is timed.
    const std::u16string wide = vantrel::Utf8ToWide(Document());
    for (auto _ : state) {
        vantrel::XmlDocument doc;
        bool ok = doc.SetText(wide);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("not well-formed");
    }
    // Counted in UTF-8 bytes of the source text, the same figure the pugixml benchmark uses, so
    // the throughputs compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Document().size()));
}
BENCHMARK(BM_XmlDocumentSetText)->Unit(benchmark::kMillisecond);

// The same with the UTF-8 to UTF-16 conversion that loading a file adds.
void BM_XmlDocumentFromUtf8(benchmark::State& state) {
    for (auto _ : state) {
        vantrel::XmlDocument doc;
        // Converts inside the loop, so the difference from BM_XmlDocumentSetText is the cost of
        // the conversion.
        bool ok = doc.SetText(vantrel::Utf8ToWide(Document()));
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Document().size()));
}
BENCHMARK(BM_XmlDocumentFromUtf8)->Unit(benchmark::kMillisecond);

// LoadFile of the document saved as a UTF-8 file: read, decode and index.
void BM_XmlDocumentLoadFile(benchmark::State& state) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "vantrel-bench.xml";
    // Written in binary mode so the CRLF line ends reach the file unchanged.
    std::ofstream(file, std::ios::binary) << Document();
    for (auto _ : state) {
        vantrel::XmlDocument doc;
        bool ok = doc.LoadFile(file).ok();
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("load failed");
    }
    std::filesystem::remove(file);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Document().size()));
}
BENCHMARK(BM_XmlDocumentLoadFile)->Unit(benchmark::kMillisecond);

void BM_PugixmlParse(benchmark::State& state) {
    for (auto _ : state) {
        pugi::xml_document doc;
        // pugixml parses the UTF-8 bytes directly, with its default options.
        pugi::xml_parse_result result = doc.load_buffer(Document().data(), Document().size());
        benchmark::DoNotOptimize(result);
        if (!result) state.SkipWithError("pugixml failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Document().size()));
}
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);

// A hostile document of about `kilobytes` KB: N start tags, then N end tags that match none of them.
void BM_XmlDocumentLoneEndTags(benchmark::State& state) {
    // Each pair takes 3 + 4 = 7 characters, so Arg(100) gives 100000 / 7 = 14285 pairs and a text
    // of 99995 characters.
    const size_t pairs = static_cast<size_t>(state.range(0)) * 1000 / 7;
    std::u16string text;
    text.reserve(pairs * 7);
    for (size_t k = 0; k < pairs; ++k) text += u"<a>";
    for (size_t k = 0; k < pairs; ++k) text += u"</b>";
    for (auto _ : state) {
        vantrel::XmlDocument doc;
        bool ok = doc.SetText(text);
        benchmark::DoNotOptimize(ok);
        // The text must be rejected; an iteration that accepts it is reported as an error.
        if (ok) state.SkipWithError("taken as well-formed");
    }
    // Counts char16_t units, not bytes; each character here takes one unit.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_XmlDocumentLoneEndTags)->Arg(100)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
