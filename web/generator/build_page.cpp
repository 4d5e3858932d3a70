// Builds tarven.html from its template. Each @NAME@ in the template gives
// way to the file NAME beside it (the page's style, and its scripts without
// their comment lines), or to what is generated here: the WebAssembly
// module in base64, and the rows of the sense key and error code tables
// with their fallback texts, from the very definitions that the program's
// lookups use, so that the tables a user browses cannot drift from the
// texts the program prints; and the release with the build's version, a
// digest of what the page is made of, which the page shows.
//
// Given a folder as well, it also makes there the page as a web host
// serves it: index.html, whose policy lets in what the folder holds, the
// service worker that keeps it offline, the web app manifest and the icons
// that a phone's home screen shows. There the version is a digest of all
// of these, and names the copies that the service worker keeps.
//
// Usage: build_page TEMPLATE.html MODULE.wasm RELEASE OUTPUT.html [SITE-FOLDER]
#include "sense/sense_tables.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

namespace {

using namespace tarven;

std::optional<std::string> read_file(const std::filesystem::path& path)
{
    std::FILE* const in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        return std::nullopt;
    }
    std::string bytes;
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), in)) > 0) {
        bytes.append(chunk.data(), got);
    }
    const bool failed = std::ferror(in) != 0;
    static_cast<void>(std::fclose(in));
    if (failed) {
        return std::nullopt;
    }
    return bytes;
}

bool write_file(const std::filesystem::path& path, std::string_view bytes)
{
    std::FILE* const out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // A half-written file must not pass for the built one.
    if (std::fclose(out) != 0 || !written) {
        std::perror(path.c_str());
        static_cast<void>(std::remove(path.c_str()));
        return false;
    }
    return true;
}

std::string base64(std::string_view bytes)
{
    static constexpr std::string_view digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t left = bytes.size() - at;
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]))
                              << 16U;
        if (left > 1) {
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8U;
        }
        if (left > 2) {
            group |= static_cast<unsigned char>(bytes[at + 2]);
        }
        out += digits[(group >> 18U) & 63U];
        out += digits[(group >> 12U) & 63U];
        out += left > 1 ? digits[(group >> 6U) & 63U] : '=';
        out += left > 2 ? digits[group & 63U] : '=';
    }
    return out;
}

// The zlib stream of the bytes, at the best compression, for the icons.
std::optional<std::string> compress(std::string_view bytes)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<Bytef> out(size);
    if (compress2(out.data(), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(out.data()), size);
}

// The CRC-32 of the bytes, or of what came before them and them, given the
// CRC of what came before.
std::uint32_t crc_of(std::string_view bytes, std::uint32_t before = 0)
{
    return static_cast<std::uint32_t>(crc32(before, reinterpret_cast<const Bytef*>(bytes.data()),
                                            static_cast<uInt>(bytes.size())));
}

void append_big_endian(std::string& out, std::uint32_t value)
{
    for (unsigned shift = 24;; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFFU);
        if (shift == 0) {
            break;
        }
    }
}

void append_png_chunk(std::string& out, std::string_view type, std::string_view data)
{
    append_big_endian(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type).append(data);
    out.append(typed);
    append_big_endian(out, crc_of(typed));
}

// The home screen's icon, SIZE pixels square: a white "t" on the page's
// accent colour, within the middle that a maskable icon keeps.
std::optional<std::string> icon_png(unsigned size)
{
    constexpr std::array<char, 3> accent{0x0B, 0x4F, static_cast<char>(0x8A)};
    constexpr std::array<char, 3> white{static_cast<char>(0xFF), static_cast<char>(0xFF),
                                        static_cast<char>(0xFF)};
    const auto within = [size](unsigned at, unsigned from, unsigned to) {
        return at * 100 >= from * size && at * 100 < to * size;
    };
    std::string rows;
    for (unsigned y = 0; y < size; ++y) {
        rows += '\0';  // no filter
        for (unsigned x = 0; x < size; ++x) {
            const bool stem = within(x, 43, 57) && within(y, 22, 72);
            const bool bar = within(x, 30, 70) && within(y, 36, 46);
            const bool foot = within(x, 43, 66) && within(y, 64, 74);
            const auto& color = stem || bar || foot ? white : accent;
            rows.append(color.data(), color.size());
        }
    }
    const std::optional<std::string> compressed = compress(rows);
    if (!compressed) {
        return std::nullopt;
    }
    std::string header;
    append_big_endian(header, size);
    append_big_endian(header, size);
    header.append("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
    std::string png("\x89PNG\r\n\x1A\n", 8);
    append_png_chunk(png, "IHDR", header);
    append_png_chunk(png, "IDAT", *compressed);
    append_png_chunk(png, "IEND", "");
    return png;
}

std::string escape_html(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A number as the BIOS shows it and as the command line takes it: 0x11 = 17.
std::string both_forms(unsigned value)
{
    std::array<char, 16> text{};
    static_cast<void>(std::snprintf(text.data(), text.size(), "0x%02X = %u", value, value));
    return text.data();
}

// One row a line; the cells' closing tags, which HTML implies, are left
// out to keep the page small.
std::string sense_key_rows()
{
    std::string out;
    for (std::size_t key = 0; key < sense_key_names.size(); ++key) {
        out.append("<tr><td>").append(both_forms(static_cast<unsigned>(key)));
        out.append("<td>").append(escape_html(sense_key_names[key])).append("</tr>\n");
    }
    return out;
}

std::string error_code_rows_html()
{
    std::string out;
    for (const ErrorCodeRow& row : error_code_rows) {
        out.append("<tr><td>").append(both_forms(row.code));
        out.append("<td>").append(both_forms(row.qualifier));
        out.append("<td>").append(escape_html(row.text)).append("</tr>\n");
    }
    return out;
}

// Either page's policy lets in its own style and script and runs its
// module; what else each lets in follows that.
constexpr std::string_view shared_policy = "default-src 'none'; style-src 'unsafe-inline'; "
                                           "script-src 'unsafe-inline' 'wasm-unsafe-eval'; ";

// What differs between the page alone, which opens from a file and lets
// in nothing at all, and the page as a web host serves it.
struct Variant {
    std::string_view policy_rest;
    std::string_view head;
    std::string_view script_file;
};

constexpr Variant single_page{"img-src data:", "", ""};
// For the home screen: the bar above the page in the page's own background,
// in either scheme, and the name under the icon on an iPhone, which would
// take the page's long title otherwise.
constexpr Variant site_page{
    "img-src 'self' data:; manifest-src 'self'; worker-src 'self'",
    "\n<link rel=\"manifest\" href=\"manifest.webmanifest\">"
    "\n<link rel=\"apple-touch-icon\" href=\"icon-180.png\">"
    "\n<meta name=\"apple-mobile-web-app-title\" content=\"tarven\">"
    "\n<meta name=\"theme-color\" media=\"(prefers-color-scheme: light)\" content=\"#ffffff\">"
    "\n<meta name=\"theme-color\" media=\"(prefers-color-scheme: dark)\" content=\"#121212\">",
    "keep_offline.js"};

// Stands in the page until the digest of what the page is made of is
// known; the service worker's template holds it too.
constexpr std::string_view version_mark = "@version@";

// What every page of a build is made of, beside its template.
struct Build {
    std::filesystem::path template_folder;
    std::string_view module;
    std::string_view release;
};

// A script as the page carries it: without the lines that hold only a
// comment, which are for the readers of the source and would take a tenth
// of the page.
std::string without_comment_lines(std::string_view script)
{
    std::string out;
    for (std::size_t at = 0; at < script.size();) {
        const std::size_t end = std::min(script.find('\n', at), script.size() - 1) + 1;
        const std::string_view line = script.substr(at, end - at);
        const std::size_t text = line.find_first_not_of(" \t");
        if (text == std::string_view::npos || !line.substr(text).starts_with("//")) {
            out.append(line);
        }
        at = end;
    }
    return out;
}

// The script file NAME beside the template, as the page carries it.
std::optional<std::string> read_script(const Build& build, std::string_view name)
{
    std::optional<std::string> script = read_file(build.template_folder / name);
    if (script) {
        *script = without_comment_lines(*script);
    }
    return script;
}

// What stands for @NAME@: generated, or the file NAME beside the template.
std::optional<std::string> replacement(std::string_view name, const Build& build,
                                       const Variant& variant)
{
    if (name == "policy") {
        return std::string(shared_policy).append(variant.policy_rest);
    }
    if (name == "release") {
        return std::string(build.release);
    }
    if (name == "version") {
        return std::string(version_mark);
    }
    if (name == "site-head") {
        return std::string(variant.head);
    }
    if (name == "site-script") {
        return variant.script_file.empty() ? std::string()
                                           : read_script(build, variant.script_file);
    }
    if (name == "module") {
        return base64(build.module);
    }
    if (name == "sense-key-rows") {
        return sense_key_rows();
    }
    if (name == "error-code-rows") {
        return error_code_rows_html();
    }
    if (name == "unknown-text") {
        return escape_html(unknown_text);
    }
    if (name == "vendor-unique-text") {
        return escape_html(vendor_unique_text);
    }
    if (name.find('.') == std::string_view::npos || name.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    if (name.ends_with(".js")) {
        return read_script(build, name);
    }
    return read_file(build.template_folder / name);
}

bool is_name_character(char c)
{
    return (c >= 'a' && c <= 'z') || c == '-' || c == '.';
}

// Fills in the template; an @ that does not begin a name stays as it is
// (CSS's @media). Gives no page when a name is unknown or its file unread.
std::optional<std::string> fill_in(std::string_view page_template, const Build& build,
                                   const Variant& variant)
{
    std::string out;
    std::size_t at = 0;
    while (at < page_template.size()) {
        const std::size_t sign = page_template.find('@', at);
        if (sign == std::string_view::npos) {
            out.append(page_template.substr(at));
            break;
        }
        std::size_t end = sign + 1;
        while (end < page_template.size() && is_name_character(page_template[end])) {
            ++end;
        }
        out.append(page_template.substr(at, sign - at));
        if (end == sign + 1 || end == page_template.size() || page_template[end] != '@') {
            out += '@';
            at = sign + 1;
            continue;
        }
        const std::string_view name = page_template.substr(sign + 1, end - sign - 1);
        std::optional<std::string> text = replacement(name, build, variant);
        if (!text) {
            static_cast<void>(std::fprintf(stderr, "build_page: nothing to put for @%.*s@\n",
                                           static_cast<int>(name.size()), name.data()));
            return std::nullopt;
        }
        out.append(*text);
        at = end + 1;
    }
    return out;
}

// The version of a build: a digest of the files it is made of, so that
// each new build of any of them replaces the copies of the old.
std::string version_of(std::span<const std::string_view> files)
{
    const std::uint32_t digest = std::accumulate(
        files.begin(), files.end(), std::uint32_t{0},
        [](std::uint32_t before, std::string_view file) { return crc_of(file, before); });
    std::array<char, 16> text{};
    static_cast<void>(
        std::snprintf(text.data(), text.size(), "%08lx", static_cast<unsigned long>(digest)));
    return text.data();
}

// Puts the version in each place that the mark holds.
void stamp(std::string& text, std::string_view version)
{
    for (std::size_t at = text.find(version_mark); at != std::string::npos;
         at = text.find(version_mark, at + version.size())) {
        text.replace(at, version_mark.size(), version);
    }
}

bool write_site(const std::filesystem::path& folder, std::string_view page_template,
                const Build& build)
{
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    if (failed) {
        static_cast<void>(
            std::fprintf(stderr, "build_page: %s: %s\n", folder.c_str(), failed.message().c_str()));
        return false;
    }
    const std::optional<std::string> page = fill_in(page_template, build, site_page);
    const std::optional<std::string> worker =
        read_file(build.template_folder / "service-worker.js");
    const std::optional<std::string> manifest =
        read_file(build.template_folder / "manifest.webmanifest");
    if (!page || !worker || !manifest) {
        static_cast<void>(std::fputs("build_page: the site's files are not all there\n", stderr));
        return false;
    }
    if (worker->find(version_mark) == std::string::npos) {
        static_cast<void>(std::fputs("build_page: service-worker.js has no @version@\n", stderr));
        return false;
    }
    struct SiteFile {
        std::string name;
        std::string bytes;
    };
    std::vector<SiteFile> files{
        {"index.html", *page}, {"service-worker.js", *worker}, {"manifest.webmanifest", *manifest}};
    for (const unsigned size : {180U, 192U, 512U}) {
        std::optional<std::string> icon = icon_png(size);
        if (!icon) {
            return false;
        }
        files.push_back({"icon-" + std::to_string(size) + ".png", std::move(*icon)});
    }
    std::vector<std::string_view> made_of(files.size());
    std::ranges::transform(files, made_of.begin(), &SiteFile::bytes);
    const std::string version = version_of(made_of);
    for (SiteFile& file : files) {
        if (file.name.ends_with(".html") || file.name.ends_with(".js")) {
            stamp(file.bytes, version);
        }
        if (!write_file(folder / file.name, file.bytes)) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
    if (arguments.size() != 5 && arguments.size() != 6) {
        static_cast<void>(std::fputs(
            "usage: build_page TEMPLATE.html MODULE.wasm RELEASE OUTPUT.html [SITE-FOLDER]\n",
            stderr));
        return 1;
    }
    const std::filesystem::path template_path = arguments[1];
    const std::optional<std::string> page_template = read_file(template_path);
    const std::optional<std::string> module = read_file(arguments[2]);
    if (!page_template || !module) {
        std::perror(page_template ? arguments[2] : arguments[1]);
        return 1;
    }
    const Build build{template_path.parent_path(), *module, arguments[3]};
    std::optional<std::string> page = fill_in(*page_template, build, single_page);
    if (!page) {
        return 1;
    }
    stamp(*page, version_of(std::array<std::string_view, 1>{*page}));
    if (!write_file(arguments[4], *page)) {
        return 1;
    }
    if (arguments.size() == 6 && !write_site(arguments[5], *page_template, build)) {
        return 1;
    }
    return 0;
}
