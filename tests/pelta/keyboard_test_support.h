// Helpers of the keyboard controls' tests: the shipped key layouts read from data/layouts (only
// what the view needs: code, names, rectangle) and a plain keyboard picture drawn for a layout.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pelta/core/render.h"
#include "pelta/core/text.h"

namespace Pelta::testing {

struct LayoutKey {
    unsigned code = 0;
    std::u16string name;
    std::u16string desc;
    CRect rect;
};

struct KeyLayout {
    int width = 0;
    int height = 0;
    std::vector<LayoutKey> keys;
};

inline std::string DecodeEntities(std::string s) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : kEntities)
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) s.replace(at, strlen(from), to);
    return s;
}

// The keys of data/layouts/<model>.xml in file order; empty when the file does not read.
inline KeyLayout ReadKeyLayout(const std::string& model) {
    std::ifstream in(std::string(PELTA_DATA_DIR) + "/layouts/" + model + ".xml");
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    KeyLayout layout;
    std::smatch m;
    if (std::regex_search(s, m, std::regex(R"re(<Keyboard [^>]*width="(\d+)" height="(\d+)")re")))
        layout.width = std::stoi(m[1]), layout.height = std::stoi(m[2]);
    const std::regex key(R"re(<key code="0x([0-9A-Fa-f]+)" name="([^"]*)" desc="([^"]*)"[^>]*rect="(-?\d+)#(-?\d+)#(\d+)#(\d+)")re");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), key); it != std::sregex_iterator(); ++it) {
        const std::smatch& k = *it;
        layout.keys.push_back({static_cast<unsigned>(std::stoul(k[1], nullptr, 16)), FromUtf8(DecodeEntities(k[2])),
                               FromUtf8(DecodeEntities(k[3])),
                               CRect::FromSize(std::stoi(k[4]), std::stoi(k[5]), std::stoi(k[6]), std::stoi(k[7]))});
    }
    return layout;
}

// A plain keyboard picture: a dark case with a lighter cap at every key's rectangle.
inline void WriteKeyboardPicture(const std::filesystem::path& file, const KeyLayout& layout) {
    SurfacePtr s = CreateArgbSurface(layout.width, layout.height);
    ContextPtr cr(cairo_create(s.get()));
    MRender::DrawRoundRectange(cr.get(), 0.f, 0.f, float(layout.width), float(layout.height), 40.f, 0xFF30343A, 1.f,
                               true, 0xFF1C1F24);
    for (const LayoutKey& k : layout.keys)
        MRender::DrawRoundRectange(cr.get(), k.rect.left + 2.f, k.rect.top + 2.f, k.rect.Width() - 4.f,
                                   k.rect.Height() - 4.f, 8.f, 0xFF4A505A, 1.f, true, 0xFF2E333B);
    std::filesystem::create_directories(file.parent_path());
    cairo_surface_write_to_png(s.get(), file.c_str());
}

} // namespace Pelta::testing
